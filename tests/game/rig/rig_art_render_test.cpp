// The rig art drawn by the real renderer on the offscreen GL context: the feet on the floor line, an
// opaque pixel at the muzzle it reports, and a fallen soldier lying on the floor where he fell. Every
// picture is kept under the build folder (rig_art/) for people to look at.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/physics/rigid_body2d.h"
#include "game/rig/pose_bank.h"
#include "game/rig/ragdoll.h"
#include "game/rig/rig.h"
#include "game/rig/rig_art.h"
#include "game/rig/rig_art_fixtures.h"
#include "game/rig/rig_render_fixtures.h"
#include "offscreen_renderer.h"
#include "gl_required.h"

using namespace qrv;
using namespace qrv::rig;
using fixtures::ArtStage;
using Pose = RigArt::Pose;
namespace fs = std::filesystem;

namespace {

struct Bounds {
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};

Bounds opaque_bounds(const Image& img) {
    Bounds b;
    for (int y = 0; y < img.get_height(); ++y)
        for (int x = 0; x < img.get_width(); ++x)
            if (img.get_pixel(x, y).a > 0.5f) {
                b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
            }
    return b;
}

Image shot_of(const RigArt& art) {
    Image img = art.get_canvas()->get_image();
    img.convert(Image::Format::RGBA8);
    return img;
}

void keep(const Image& img, const std::string& name) {
    fs::create_directories("rig_art");
    ASSERT_TRUE(fixtures::enlarged(img, 3).save_png("rig_art/" + name + ".png"));
}

}  // namespace

TEST(RigArtPictures, FeetOnTheFloorLineAndAnOpaqueMuzzle) {
    auto renderer = testing_support::offscreen_renderer();
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    ArtStage stage(std::move(renderer));
    struct Case {
        const char* weapon;
        bool rifle;
        Pose pose;
        int frame;
        bool muzzle;
    } cases[] = {{"enfield", true, Pose::STAND, 0, true},   {"enfield", true, Pose::STAND, 1, true},
                 {"enfield", true, Pose::STAND, 3, true},   {"enfield", true, Pose::RUN, 0, true},
                 {"mauser", true, Pose::STAND, 0, true},    {"lewis", false, Pose::STAND, 0, true},
                 {"lewis", false, Pose::RUN, 1, true},      {"webley", false, Pose::STAND, 0, true},
                 {"webley", false, Pose::RUN, 2, true},     {"unarmed", false, Pose::STAND, 1, false},
                 {"unarmed_ger", false, Pose::RUN, 0, false}, {"axe", false, Pose::STAND, 0, false},
                 {"tea", false, Pose::STAND, 0, false}};
    for (const Case& c : cases) {
        const std::string name = std::string(c.weapon) + "_" + std::to_string(int(c.pose)) + "_" +
                                 std::to_string(c.frame);
        SCOPED_TRACE(name);
        RigArt* art = stage.add_art();
        art->present(c.rifle, c.pose, c.frame, c.frame, c.weapon, float(c.frame) / 3.0f);
        stage.frame();
        const Image shot = shot_of(*art);
        keep(shot, name);
        const Bounds b = opaque_bounds(shot);
        ASSERT_GE(b.x1, 0);
        // The soles stand on the line the clips put the feet on (the rig's root, 3 px above the
        // sheets' feet point): the last opaque row is the one on it.
        // The walk's legs, cut from the walking sheet, reach down to the floor point itself.
        if (c.pose == Pose::STAND)
            EXPECT_EQ(b.y1, int(RigArt::RIG_ORIGIN.y));
        else
            EXPECT_TRUE(b.y1 >= int(RigArt::RIG_ORIGIN.y) && b.y1 <= int(RigArt::FLOOR_ORIGIN.y) + 1) << b.y1;
        EXPECT_GT(b.height(), 32);
        if (c.muzzle) { EXPECT_TRUE(fixtures::opaque_near(shot, art->point_in_art("muzzle") + RigArt::FLOOR_ORIGIN, 1)); }
        art->queue_free();
        stage.frame();
    }
}

TEST(RigArtPictures, TheFallenSoldierLiesOnTheFloor) {
    auto renderer = testing_support::offscreen_renderer();
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    ArtStage stage(std::move(renderer));
    RigArt* art = stage.add_art();
    art->present(true, Pose::STAND, 0, 0, "enfield");
    stage.frame();
    const Bounds standing = opaque_bounds(shot_of(*art));
    ASSERT_TRUE(art->start_fall());
    stage.frame(400);
    const Image shot = shot_of(*art);
    keep(shot, "fallen");
    const Bounds lying = opaque_bounds(shot);
    // Down on the floor (nothing below it), his top well below where it stood.
    EXPECT_LE(lying.y1, int(RigArt::FLOOR_ORIGIN.y));
    EXPECT_GE(lying.y1, int(RigArt::FLOOR_ORIGIN.y) - 3);
    EXPECT_GT(lying.y0, standing.y0 + 4);
    // Where the pelvis body lies the picture shows him.
    const Vector2 pelvis = art->ragdoll->bodies[PELVIS]->get_position();
    EXPECT_TRUE(fixtures::opaque_near(shot, pelvis, 2));

    // The pose bank's last fall frame: tipped back almost flat on the floor, lying behind the feet
    // point with the rifle pointing up.
    PoseBank* bank = stage.root().make_child<PoseBank>("Bank");
    RigArt* fall = bank->fall_renderer_for("enfield", 3);
    stage.frame();
    const Image tipped = shot_of(*fall);
    keep(tipped, "bank_fall_3");
    const Bounds b = opaque_bounds(tipped);
    EXPECT_LT(b.x0, int(RigArt::FLOOR_ORIGIN.x) - 20);
    EXPECT_LT(b.x1, int(RigArt::FLOOR_ORIGIN.x) + 20);
    EXPECT_NEAR(b.y1, int(RigArt::FLOOR_ORIGIN.y), 4);
    EXPECT_TRUE(fixtures::opaque_near(tipped, fall->point_in_art("muzzle") + RigArt::FLOOR_ORIGIN, 1));
    EXPECT_LT(fall->point_in_art("muzzle").y, -30.0f);
}
