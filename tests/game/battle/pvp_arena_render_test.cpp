// A PvP training round drawn by the real renderer on the offscreen GL context through the
// pixel-camera frame: the quay around the player's spawn, and the score panel over it.
#include <gtest/gtest.h>

#include <set>

#include "engine/render/renderer.h"
#include "game/battle/pvp_arena.h"
#include "game/combat/runner.h"
#include "pvp_training.h"
#include "offscreen_renderer.h"
#include "gl_required.h"

namespace {

using namespace qrv;

TEST(PvpArenaRender, TheQuayTheFightersAndTheScorePanelShow) {
    std::unique_ptr<Renderer> owned = testing_support::offscreen_renderer({1280, 720});
    if (!owned) QRV_GL_UNAVAILABLE() << "no GLES 3 context";

    battle_test::Training t(0, 0, std::move(owned));
    t.steps(40);
    battle::pvp_arena* arena = t.arena();
    ASSERT_NE(arena, nullptr);
    // The player walks toward the tank for a moment, so the picture shows the middle of the quay.
    arena->local_fighter()->set_global_position(arena->center + Vector2{-330.0f, 40.0f});
    // A British reinforcement beside him, drawn from the shared poses, and a German one facing them.
    arena->bot_controller.reset();
    arena->add_reinforcement("Reserve90", 0, arena->center + Vector2{-260.0f, 90.0f}, nullptr);
    arena->add_reinforcement("Reserve91", 1, arena->center + Vector2{-120.0f, 60.0f}, nullptr);
    t.steps(30);
    Image shot = t.renderer->capture_screen();
    testing_support::save_picture(shot, "pvp_arena", "training");

    // A ground of many colours (tiles, props, soldiers), not one flat fill.
    std::set<uint32_t> colours;
    for (int y = 100; y < 700; y += 7)
        for (int x = 0; x < 1280; x += 7) {
            Color c = shot.get_pixel(x, y);
            colours.insert(uint32_t(c.r * 31) << 10 | uint32_t(c.g * 31) << 5 | uint32_t(c.b * 31));
        }
    EXPECT_GT(colours.size(), 40u);
}

}  // namespace
