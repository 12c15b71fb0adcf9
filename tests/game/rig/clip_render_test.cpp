// The rig in each art-matched clip, drawn by the real renderer on the offscreen GL context: firing
// standing, kneeling and lying with the rifle overlay, marching on the walking sheet's legs,
// reloading the machine gun, winding up a grenade throw, and the lying Lewis gunner with his patches.
// Each picture is kept under the build folder (rig_render/) and compared loosely with its reference.
#include <gtest/gtest.h>

#include <functional>

#include "engine/render/renderer.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "game/rig/attachment.h"
#include "game/rig/class_reload.h"
#include "game/rig/clips.h"
#include "game/rig/march.h"
#include "game/rig/parts.h"
#include "game/rig/prone_mg.h"
#include "game/rig/prone_mg_art.h"
#include "game/rig/rifle.h"
#include "game/rig/rig.h"
#include "game/rig/rig_pictures.h"
#include "game/rig/rig_render_fixtures.h"
#include "offscreen_renderer.h"
#include "gl_required.h"

using namespace qrv;
using namespace qrv::rig;
namespace fs = std::filesystem;

namespace {

constexpr Vector2i VIEW_SIZE{112, 80};
constexpr Vector2 RIG_PLACE{44, 70};

struct Case {
    const char* name;
    // Dresses and poses the rig; returns the weapon point that must be drawn (muzzle or grip).
    std::function<Vector2(Rig&, std::vector<std::unique_ptr<Parts>>&)> dress;
};

Vector2 muzzle_of(Rig& rig) {
    return rig.rig_transform(WEAPON).xform(Manual::rifle_anchor("muzzle"));
}

Vector2 fire(Rig& rig, std::vector<std::unique_ptr<Parts>>& keep, std::string_view id, int frame) {
    rig.fit_enfield_art_to_qrv(true, id == "qrv_fire_prone");
    ClipLibrary library = Clips::defaults(rig);
    const Rifle::Clip* clip = Rifle::find(id);
    keep.push_back(std::make_unique<Parts>(rig, id));
    Clips::sample_pose(rig, *library.find(id), frame * clip->ms / 1000.0);
    keep.back()->seek(Rifle::frame_number(id, frame * clip->ms / 1000.0));
    return muzzle_of(rig);
}

// An item in the near hand through a reload or throw clip; the grip point must be drawn.
Vector2 held(Rig& rig, std::string_view item, std::string_view clip, double time) {
    EXPECT_TRUE(Attachment::equip(rig, item));
    Clips::sample_pose(rig, *Clips::defaults(rig).find(clip), time);
    ClassReload::keep_grip(rig);
    return rig.rig_transform(WEAPON).xform(Manual::RIFLE_GRIP);
}

// The lying Lewis gunner: prone torso, the prone overlay without sleeves, the shoulder cloth and the
// replacement far forearm.
Vector2 prone_gunner(Rig& rig, std::vector<std::unique_ptr<Parts>>& keep, std::string_view clip,
                     double time) {
    rig.fit_enfield_art_to_qrv(true, true);
    keep.push_back(std::make_unique<Parts>(rig, ProneMG::BODY_REFERENCE, false, true));
    ProneMGArt::attach(rig);
    ProneMGArt::attach_forearm(rig);
    EXPECT_TRUE(Attachment::fit(rig, "lewis", "lewis", false));
    Clips::sample_pose(rig, *Clips::defaults(rig).find(clip), time);
    return rig.rig_transform(WEAPON).xform(Manual::RIFLE_GRIP);
}

const Case CASES[] = {
    {"fire_standing_0", [](Rig& r, auto& k) { return fire(r, k, "qrv_fire_standing", 0); }},
    {"fire_standing_2", [](Rig& r, auto& k) { return fire(r, k, "qrv_fire_standing", 2); }},
    {"fire_kneeling_0", [](Rig& r, auto& k) { return fire(r, k, "qrv_fire_kneeling", 0); }},
    {"fire_prone_1", [](Rig& r, auto& k) { return fire(r, k, "qrv_fire_prone", 1); }},
    {"march_1",
     [](Rig& r, auto&) {
         r.fit_enfield_art_to_qrv(true, false);
         std::vector<ClipKey> keys = March::keys(r);
         auto legs = March::attach_leg_parts(r, keys, *r.pictures().image(March::SHEET));
         Clips::sample_pose(r, Clips::clip(r, March::DURATION, true, keys), 0.2);
         March::show_leg_frame(legs, 1);
         return muzzle_of(r);
     }},
    {"reload_hip", [](Rig& r, auto&) { return held(r, "lewis", "reload_hip", 0.54); }},
    {"reload_sidearm", [](Rig& r, auto&) { return held(r, "webley", "reload_sidearm", 0.46); }},
    {"throw_underhand", [](Rig& r, auto&) { return held(r, "medkit", "throw_underhand", 0.24); }},
    {"throw_overhand", [](Rig& r, auto&) { return held(r, "grenade", "throw_overhand", 0.33); }},
    {"prone_lewis", [](Rig& r, auto& k) { return prone_gunner(r, k, "fire_hip_prone", 0.035); }},
    {"prone_lewis_reload", [](Rig& r, auto& k) { return prone_gunner(r, k, "reload_hip_prone", 0.53); }},
};

}  // namespace

TEST(ClipRender, EachClipDrawsASoldier) {
    std::unique_ptr<Renderer> renderer = testing_support::offscreen_renderer();
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    const fs::path out_dir = fs::path(QRV_BINARY_DIR) / "rig_render";
    fs::create_directories(out_dir);

    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        fixtures::RigStage stage(VIEW_SIZE, RIG_PLACE);
        Rig* rig = stage.rig;
        ASSERT_TRUE(rig->is_assembled());
        std::vector<std::unique_ptr<Parts>> overlays;
        const Vector2 weapon_point = RIG_PLACE + c.dress(*rig, overlays);

        Image shot = stage.shoot(*renderer);
        ASSERT_EQ(shot.get_size(), VIEW_SIZE);
        ASSERT_TRUE(shot.save_png((out_dir / (std::string(c.name) + ".png")).string()));
        ASSERT_TRUE(
            fixtures::enlarged(shot, 5).save_png((out_dir / (std::string(c.name) + "_x5.png")).string()));

        EXPECT_TRUE(fixtures::opaque_near(shot, weapon_point, 1)) << weapon_point.x << ", " << weapon_point.y;
        EXPECT_EQ(shot.get_pixel(0, 0).a, 0.0f);
        int opaque = 0, lowest = -1;
        for (int y = 0; y < VIEW_SIZE.y; ++y)
            for (int x = 0; x < VIEW_SIZE.x; ++x)
                if (shot.get_pixel(x, y).a > 0.5f) ++opaque, lowest = std::max(lowest, y);
        EXPECT_GT(opaque, 250);               // a whole soldier, not a scrap
        EXPECT_NEAR(lowest, RIG_PLACE.y, 4);  // standing, kneeling or lying on the ground line
        fixtures::expect_like_reference(shot, std::string("clip_") + c.name);
    }
}
