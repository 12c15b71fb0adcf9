// One British rig with the Enfield, drawn by the real renderer on the offscreen GL context. The
// picture is kept under the build folder (rig_render/) for people to look at, and compared loosely
// with the reference kept beside this test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/render/renderer.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "game/rig/attachment.h"
#include "game/rig/clips.h"
#include "game/rig/manual.h"
#include "game/rig/rig.h"
#include "game/rig/rig_pictures.h"
#include "game/rig/rig_render_fixtures.h"
#include "game/rig/stances.h"
#include "offscreen_renderer.h"
#include "gl_required.h"

using namespace qrv;
using namespace qrv::rig;
namespace fs = std::filesystem;

namespace {

constexpr Vector2i VIEW_SIZE{96, 80};
constexpr Vector2 RIG_PLACE{40, 70};

}  // namespace

TEST(RigRender, BritishSoldierAimingTheEnfield) {
    std::unique_ptr<Renderer> renderer = testing_support::offscreen_renderer();
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";

    fixtures::RigStage stage(VIEW_SIZE, RIG_PLACE);
    Rig* rig = stage.rig;
    ASSERT_TRUE(rig->is_assembled());
    Clips::sample_pose(*rig, Clips::clip(*rig, 0.42, false, {Stances::frame(*rig, 0.42, Stances::AIM)}),
                       0.42);
    ASSERT_TRUE(Attachment::equip(*rig, "enfield"));

    Image shot = stage.shoot(*renderer);
    ASSERT_EQ(shot.get_size(), VIEW_SIZE);

    const fs::path out_dir = fs::path(QRV_BINARY_DIR) / "rig_render";
    fs::create_directories(out_dir);
    ASSERT_TRUE(shot.save_png((out_dir / "british_enfield_aim.png").string()));
    ASSERT_TRUE(fixtures::enlarged(shot, 6).save_png((out_dir / "british_enfield_aim_x6.png").string()));
    ASSERT_TRUE(fixtures::enlarged(shot, 3).save_png((out_dir / "british_enfield_aim_x3.png").string()));

    // The muzzle of the held rifle is drawn; the corners are empty; the boots stand on the root's
    // line (the atlas draws the soles in the row just above the root pivot).
    Transform2D weapon = rig->rig_transform(WEAPON);
    Vector2 muzzle = RIG_PLACE + weapon.xform(Manual::rifle_anchor("muzzle"));
    EXPECT_TRUE(fixtures::opaque_near(shot, muzzle, 1)) << muzzle.x << ", " << muzzle.y;
    Vector2 grip = RIG_PLACE + weapon.xform(Manual::rifle_anchor("grip"));
    EXPECT_TRUE(fixtures::opaque_near(shot, grip, 0));
    EXPECT_EQ(shot.get_pixel(0, 0).a, 0.0f);
    EXPECT_EQ(shot.get_pixel(VIEW_SIZE.x - 1, VIEW_SIZE.y - 1).a, 0.0f);
    int lowest = -1, highest = VIEW_SIZE.y;
    for (int y = 0; y < VIEW_SIZE.y; ++y)
        for (int x = 0; x < VIEW_SIZE.x; ++x)
            if (shot.get_pixel(x, y).a > 0.0f) {
                lowest = std::max(lowest, y);
                highest = std::min(highest, y);
            }
    EXPECT_EQ(lowest, int(RIG_PLACE.y) - 1);
    EXPECT_GE(lowest - highest, 36);  // a whole soldier, helmet to boots

    // Loosely the reference: the same silhouette almost everywhere and close colours.
    fixtures::expect_like_reference(shot, "british_enfield_aim");
}
