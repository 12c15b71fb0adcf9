// A PvP training round drawn by the real renderer on the offscreen GL context through the
// pixel-camera frame: the quay around the player's spawn, and the score panel over it.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <unistd.h>

#include "engine/audio/audio_server.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_tree.h"
#include "game/battle/battle_scenes.h"
#include "game/battle/pvp_arena.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/pixel_battle.h"
#include "game/combat/runner.h"
#include "game/shell/coop.h"
#include "game/shell/placeholder_scene.h"
#include "offscreen_renderer.h"

namespace {

using namespace qrv;

TEST(PvpArenaRender, TheQuayTheFightersAndTheScorePanelShow) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Renderer::Options ro;
    ro.headless = true;
    ro.window.size = {960, 540};
    ro.window.hidden = true;
    ro.window.vsync = false;
    std::unique_ptr<Renderer> owned = Renderer::create(ro);
    if (owned->is_null()) GTEST_SKIP() << "no GLES 3 context";

    GameOptions options;
    options.make_root = [] { return std::make_unique<Viewport>("root"); };
    Game game(std::move(options));
    Renderer* renderer = game.set_service(std::move(owned));
    shell::PlaceholderScene::register_all(game.registry());
    combat::register_combat_scenes(game.registry());
    battle::register_battle_scenes(game.registry());
    game.set_service(std::make_unique<Input>(game.tree()));
    AudioServer* audio = game.set_service(std::make_unique<AudioServer>(std::make_unique<NullAudioBackend>()));
    audio->attach_to(game.tree());
    shell::CoopOptions co;
    co.settings_file = std::filesystem::temp_directory_path() / ("pvp_render_" + std::to_string(getpid())) /
                       "absent" / "game_settings.cfg";
    shell::Coop* coop = shell::Coop::install(game, std::move(co));
    ASSERT_TRUE(game.start(shell::Coop::MENU));
    coop->start_pvp_training(0, 0);

    Viewport* root = game.tree().get_root()->as_viewport();
    Image shot;
    for (int i = 0; i < 40; ++i) {
        game.iterate(1.0 / 60.0);
        renderer->draw_frame(*root);
    }
    auto* frame = dynamic_cast<combat::pixel_battle*>(game.tree().get_current_scene());
    ASSERT_NE(frame, nullptr);
    auto* arena = dynamic_cast<battle::pvp_arena*>(frame->get_level());
    ASSERT_NE(arena, nullptr);
    // The player walks toward the tank for a moment, so the picture shows the middle of the quay.
    arena->local_fighter()->set_global_position(arena->center + Vector2{-330.0f, 40.0f});
    for (int i = 0; i < 30; ++i) {
        game.iterate(1.0 / 60.0);
        renderer->draw_frame(*root);
    }
    shot = renderer->capture_screen();
    testing_support::save_picture(shot, "pvp_arena", "training");

    // A ground of many colours (tiles, props, soldiers), not one flat fill.
    std::set<uint32_t> colours;
    for (int y = 100; y < 500; y += 7)
        for (int x = 0; x < 960; x += 7) {
            Color c = shot.get_pixel(x, y);
            colours.insert(uint32_t(c.r * 31) << 10 | uint32_t(c.g * 31) << 5 | uint32_t(c.b * 31));
        }
    EXPECT_GT(colours.size(), 40u);
}

}  // namespace
