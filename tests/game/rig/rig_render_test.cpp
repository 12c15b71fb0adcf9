// One British rig with the Enfield, drawn by the real renderer on the offscreen GL context. The
// picture is kept under the build folder (rig_render/) for people to look at, and compared loosely
// with the reference kept beside this test; set QRV_UPDATE_RIG_REFERENCE=1 to replace the reference
// after a deliberate change of the art.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/render/renderer.h"
#include "offscreen_renderer.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "game/rig/attachment.h"
#include "game/rig/clips.h"
#include "game/rig/manual.h"
#include "game/rig/rig.h"
#include "game/rig/rig_pictures.h"
#include "game/rig/stances.h"

using namespace qrv;
using namespace qrv::rig;
namespace fs = std::filesystem;

namespace {

constexpr Vector2i VIEW_SIZE{96, 80};
constexpr Vector2 RIG_PLACE{40, 70};

Image enlarged(const Image& src, int scale) {
    Image out(src.get_width() * scale, src.get_height() * scale, Image::Format::RGBA8);
    out.fill(Color(0.45f, 0.5f, 0.4f, 1));
    for (int y = 0; y < out.get_height(); ++y)
        for (int x = 0; x < out.get_width(); ++x) {
            Color c = src.get_pixel(x / scale, y / scale);
            if (c.a > 0.5f) out.set_pixel(x, y, c);
        }
    return out;
}

bool opaque_near(const Image& img, Vector2 p, int radius) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (img.get_pixel(int(std::floor(p.x)) + dx, int(std::floor(p.y)) + dy).a > 0.99f) return true;
    return false;
}

}  // namespace

TEST(RigRender, BritishSoldierAimingTheEnfield) {
    RigPictures::reset();
    std::unique_ptr<Renderer> renderer = testing_support::offscreen_renderer();
    if (!renderer) GTEST_SKIP() << "no GLES 3 context";

    SceneTree tree(std::make_unique<Viewport>("root"));
    Viewport* root = tree.get_root()->as_viewport();
    root->set_size({64, 48});
    auto* view = root->make_child<SubViewport>("RigView");
    view->set_size(VIEW_SIZE);
    view->set_transparent_background(true);
    view->set_update_mode(SubViewport::UpdateMode::ONCE);
    auto* rig = view->make_child<Rig>("Soldier");
    rig->set_position(RIG_PLACE);
    ASSERT_TRUE(rig->assemble(Rig::MANUAL_ENFIELD));
    Clips::sample_pose(*rig, Clips::clip(*rig, 0.42, false, {Stances::frame(*rig, 0.42, Stances::AIM)}),
                       0.42);
    ASSERT_TRUE(Attachment::equip(*rig, "enfield"));

    renderer->draw_frame(*root);
    Image shot = view->get_image();
    ASSERT_EQ(shot.get_size(), VIEW_SIZE);
    shot.convert(Image::Format::RGBA8);

    const fs::path out_dir = fs::path(QRV_BINARY_DIR) / "rig_render";
    fs::create_directories(out_dir);
    ASSERT_TRUE(shot.save_png((out_dir / "british_enfield_aim.png").string()));
    ASSERT_TRUE(enlarged(shot, 6).save_png((out_dir / "british_enfield_aim_x6.png").string()));
    ASSERT_TRUE(enlarged(shot, 3).save_png((out_dir / "british_enfield_aim_x3.png").string()));

    // The muzzle of the held rifle is drawn; the corners are empty; the boots stand on the root's
    // line (the atlas draws the soles in the row just above the root pivot).
    Transform2D weapon = rig->rig_transform(WEAPON);
    Vector2 muzzle = RIG_PLACE + weapon.xform(Manual::rifle_anchor("muzzle"));
    EXPECT_TRUE(opaque_near(shot, muzzle, 1)) << muzzle.x << ", " << muzzle.y;
    Vector2 grip = RIG_PLACE + weapon.xform(Manual::rifle_anchor("grip"));
    EXPECT_TRUE(opaque_near(shot, grip, 0));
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
    const fs::path reference_path = fs::path(QRV_SOURCE_DIR) / "tests/game/rig/data/british_enfield_aim.png";
    if (const char* update = std::getenv("QRV_UPDATE_RIG_REFERENCE"); update && std::string(update) == "1") {
        ASSERT_TRUE(shot.save_png(reference_path.string()));
    }
    Image reference;
    ASSERT_TRUE(reference.load(reference_path.string())) << reference_path;
    reference.convert(Image::Format::RGBA8);
    ASSERT_EQ(reference.get_size(), shot.get_size());
    int mismatched = 0, opaque = 0;
    double colour_error = 0;
    for (int y = 0; y < VIEW_SIZE.y; ++y)
        for (int x = 0; x < VIEW_SIZE.x; ++x) {
            Color a = shot.get_pixel(x, y), b = reference.get_pixel(x, y);
            if ((a.a > 0.5f) != (b.a > 0.5f)) ++mismatched;
            if (a.a > 0.5f && b.a > 0.5f) {
                ++opaque;
                colour_error += std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
            }
        }
    EXPECT_LT(mismatched, VIEW_SIZE.x * VIEW_SIZE.y / 50);
    ASSERT_GT(opaque, 0);
    EXPECT_LT(colour_error / opaque, 0.1);
}
