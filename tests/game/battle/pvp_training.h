#pragma once
// A PvP training round in a game of its own: the session, the battle scenes, silent audio, and the
// arena found inside its pixel-camera frame. A renderer, when given, draws it for real.
#include <memory>
#include <string>

#include "engine/audio/audio_server.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_tree.h"
#include "game/battle/battle_scenes.h"
#include "game/battle/pvp_arena.h"
#include "game/battle/session_fixture.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/pixel_battle.h"
#include "game/shell/coop.h"
#include "game/shell/placeholder_scene.h"
#include "game/shell/project_theme.h"

namespace battle_test {

using namespace qrv;

constexpr double STEP = 1.0 / 60.0;

struct Training {
    Game game{options()};
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    shell::Coop* coop = nullptr;
    Renderer* renderer = nullptr;

    static GameOptions options() {
        GameOptions o;
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        return o;
    }

    // A negative loadout starts nothing: the game waits on the menu.
    explicit Training(int loadout = 0, int side = 0, std::unique_ptr<Renderer> drawing = nullptr) {
        if (drawing) renderer = game.set_service(std::move(drawing));
        game.tree().get_root()->as_viewport()->set_size({1280, 720});
        shell::PlaceholderScene::register_all(game.registry());
        combat::register_combat_scenes(game.registry());
        battle::register_battle_scenes(game.registry());
        game.set_service(std::make_unique<Input>(game.tree()));
        AudioServer* audio = game.set_service(std::make_unique<AudioServer>(std::make_unique<NullAudioBackend>()));
        audio->attach_to(game.tree());
        coop = open_menu(game, "pvp_arena");
        if (loadout >= 0) {
            coop->start_pvp_training(loadout, side);
            steps(2);
        }
    }

    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            game.iterate(STEP);
            if (renderer) renderer->draw_frame(*game.tree().get_root()->as_viewport());
        }
    }
    void seconds(double s) { steps(int(s / STEP + 0.5)); }

    battle::pvp_arena* arena() const {
        auto* frame = dynamic_cast<combat::pixel_battle*>(game.tree().get_current_scene());
        return frame ? dynamic_cast<battle::pvp_arena*>(frame->get_level()) : nullptr;
    }
    // No bots and no crews: a test's fighters stand where it puts them.
    void still() const {
        arena()->bot_controller.reset();
        for (Node* crew : arena()->emplacements()->get_children()) crew->set_physics_process(false);
    }
    void key(Key k) {
        auto event = InputEventKey::make(k, true);
        game.tree().push_input(event);
        game.iterate(STEP);
    }
};

}  // namespace battle_test
