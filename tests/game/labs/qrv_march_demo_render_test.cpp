// The march demo drawn by the real renderer on the offscreen GL context: the sheet row and the rig
// row of a marcher cover the same leg pixels, and the skeleton and direction guides are drawn over
// the rigs. The pictures are kept under the build folder (labs_render/).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "game/labs/direction_guides.h"
#include "game/labs/qrv_march_demo.h"
#include "game/rig/manual.h"
#include "game/rig/march.h"
#include "game/rig/rifle.h"
#include "game/rig/rig.h"
#include "offscreen_renderer.h"
#include "gl_required.h"
#include "engine/scene/game.h"
#include "game/shell/project_theme.h"

using namespace qrv;
using namespace qrv::labs;
using Demo = qrv_march_demo;

namespace {

constexpr Vector2i SCREEN{1280, 720};

bool inked(const Image& shot, Vector2 p) {
    Color c = shot.get_pixel(int(std::floor(p.x)), int(std::floor(p.y)));
    return c.r < 0.93f || c.g < 0.93f || c.b < 0.93f;
}

// Share of the leg pixels of a walk frame where the sheet row at `upper_x` and the rig row at
// `lower_x` differ in being drawn, sampled once per art pixel.
double leg_mismatch(const Image& shot, int frame, float upper_x, float lower_x) {
    int differ = 0, total = 0;
    for (const Rect2i& cut : rig::March::LEG_CUTS[size_t(frame)])
        for (int y = cut.position.y; y < cut.position.y + cut.size.y; ++y)
            for (int x = cut.position.x; x < cut.position.x + cut.size.x; ++x) {
                Vector2 art = (Vector2(float(x), float(y)) + Vector2(0.5f, 0.5f) - rig::Rifle::ART_ORIGIN) *
                              Demo::ART_SCALE;
                bool sheet = inked(shot, Vector2(upper_x, Demo::UPPER_ROW) + art);
                bool rig = inked(shot, Vector2(lower_x, Demo::LOWER_ROW) + art);
                if (!sheet && !rig) continue;
                ++total;
                if (sheet != rig) ++differ;
            }
    return total ? double(differ) / total : 1.0;
}

int count_near(const Image& shot, Vector2 centre, int radius, const Color& want) {
    int n = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            Color c = shot.get_pixel(int(centre.x) + dx, int(centre.y) + dy);
            if (std::fabs(c.r - want.r) < 0.06f && std::fabs(c.g - want.g) < 0.06f && std::fabs(c.b - want.b) < 0.06f)
                ++n;
        }
    return n;
}

TEST(MarchDemoRender, BothRowsShowOnePoseAndTheGuidesAreDrawn) {
    auto renderer = testing_support::offscreen_renderer(SCREEN);
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    Game game{GameOptions{.make_root = [] { return std::make_unique<Viewport>("root"); }}};
    shell::ProjectTheme::install(game);
    Viewport* root = game.tree().get_root()->as_viewport();
    root->set_size(SCREEN);
    Demo* demo = root->make_child<Demo>();

    // First without the guides, so that only the art is compared.
    demo->guide()->hide();
    renderer->draw_frame(*root);
    Image art = renderer->capture_screen();
    art.convert(Image::Format::RGBA8);
    testing_support::save_picture(art, "labs_render", "march_demo_art");
    for (int i = 2; i < Demo::COUNT; ++i) {
        SCOPED_TRACE(::testing::Message() << "marcher " << i);
        const float x = Demo::marcher_x(i, 0);
        const double same = leg_mismatch(art, demo->frame_of(i), x, x);
        EXPECT_LT(same, 0.12);
        // The measure tells frames apart: the sheet beside the neighbour's rig (another frame).
        const float other = Demo::marcher_x(i == 2 ? 3 : i - 1, 0);
        EXPECT_GT(leg_mismatch(art, demo->frame_of(i), x, other), same + 0.1);
    }

    demo->guide()->show();
    renderer->draw_frame(*root);
    Image shot = renderer->capture_screen();
    shot.convert(Image::Format::RGBA8);
    testing_support::save_picture(shot, "labs_render", "march_demo");
    for (int i = 2; i < Demo::COUNT; ++i) {
        SCOPED_TRACE(::testing::Message() << "marcher " << i);
        const rig::Rig& rig = *demo->marcher_rig(i);
        auto shapes = DirectionGuides::shapes(*demo->guide(), rig, Demo::toe_offsets(demo->frame_of(i)));
        ASSERT_TRUE(shapes.nose.has_value());
        EXPECT_GT(count_near(shot, shapes.nose->tip.lerp(shapes.nose->base, 0.3f), 1, DirectionGuides::NOSE_COLOR), 0);
        EXPECT_GT(count_near(shot, shapes.toes[1].tip, 1, DirectionGuides::NEAR_TOE_COLOR), 0);
        EXPECT_GT(count_near(shot, shapes.toes[0].tip, 1, DirectionGuides::FAR_TOE_COLOR), 0);
        // A bone stroke on the spine and the dot on the pelvis.
        Vector2 pelvis = demo->guide()->to_local(rig.joint(rig::PELVIS)->get_global_position());
        EXPECT_GT(count_near(shot, pelvis, 1, Demo::BONE), 0);
        // The barrel line halfway along the rifle.
        const rig::Bone& weapon = *rig.joint(rig::WEAPON);
        Vector2 mid = weapon.to_global(rig::Manual::rifle_anchor("muzzle") * 0.5f +
                                       Vector2(rig::Manual::rifle_anchor("grip").x, rig::Manual::rifle_anchor("muzzle").y) * 0.5f);
        EXPECT_GT(count_near(shot, demo->guide()->to_local(mid), 1, Demo::WEAPON_BONE), 0);
    }
    // The white background and the captions' ink.
    EXPECT_FALSE(inked(shot, {1270, 10}));
    EXPECT_GT(count_near(shot, {40, 45}, 10, Demo::INK), 0);
}

}  // namespace
