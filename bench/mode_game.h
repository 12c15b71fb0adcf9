#pragma once
// The game a mode's benchmarks play: a root view of the given size, silent audio and input, the
// stand-in, combat and battle scenes with the mode's own, and the co-op shell on its menu. Its
// settings file lies under a fresh folder that does not exist, so nothing on disk is read or kept.
// Given a renderer it draws every frame.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/audio_server.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_tree.h"
#include "game/battle/battle_scenes.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/pixel_battle.h"
#include "game/shell/coop.h"
#include "game/shell/placeholder_scene.h"
#include "game/shell/project_theme.h"

namespace qrv::bench {

struct ModeGame {
    static constexpr double STEP = 1.0 / 60.0;

    Game game{options()};
    shell::ProjectTheme& look = shell::ProjectTheme::install(game);
    shell::Coop* coop = nullptr;
    Renderer* renderer = nullptr;

    static GameOptions options() {
        GameOptions o;
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        return o;
    }

    // `tag` names the settings folder; `register_mode` adds the mode's scenes.
    ModeGame(std::string_view tag, const std::function<void(SceneRegistry&)>& register_mode,
             Vector2i view = {1280, 720}, std::unique_ptr<Renderer> drawing = nullptr) {
        if (drawing) renderer = game.set_service(std::move(drawing));
        game.tree().get_root()->as_viewport()->set_size(view);
        shell::PlaceholderScene::register_all(game.registry());
        combat::register_combat_scenes(game.registry());
        battle::register_battle_scenes(game.registry());
        if (register_mode) register_mode(game.registry());
        game.set_service(std::make_unique<Input>(game.tree()));
        AudioServer* audio = game.set_service(std::make_unique<AudioServer>(std::make_unique<NullAudioBackend>()));
        audio->attach_to(game.tree());
        shell::CoopOptions o;
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        o.settings_file = std::filesystem::temp_directory_path() /
                          ("qrv_bench_" + std::string(tag) + "_" + std::to_string(getpid()) + "_" +
                           std::to_string(stamp)) /
                          "absent" / "game_settings.cfg";
        coop = shell::Coop::install(game, std::move(o));
        (void)game.start(shell::Coop::MENU);
    }

    // A drawing that shares the program's GL window (see render_bench.h).
    static std::unique_ptr<Renderer> drawing_on(Renderer* gl) {
        return gl ? std::make_unique<Renderer>(gl->get_device(), gl->get_window()) : nullptr;
    }

    void frame() {
        game.iterate(STEP);
        if (renderer) renderer->draw_frame(*game.tree().get_root()->as_viewport());
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }

    // The level of the battle frame on screen, as `Level`; null on any other scene.
    template <class Level>
    Level* level() const {
        auto* battle = dynamic_cast<combat::pixel_battle*>(game.tree().get_current_scene());
        return battle ? dynamic_cast<Level*>(battle->get_level()) : nullptr;
    }
};

}  // namespace qrv::bench
