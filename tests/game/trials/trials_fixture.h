#pragma once
// A solo trial in a game of its own, started the way the menus start it: the session, the shell's
// stand-ins, the combat, battle and trials scenes, silent audio, and the trials controller found
// inside its pixel-camera frame. A renderer, when given, draws it for real.
#include <functional>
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
#include "game/battle/bots.h"
#include "game/battle/session_fixture.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/pixel_battle.h"
#include "game/combat/runner.h"
#include "game/shell/coop.h"
#include "game/shell/core/rules.h"
#include "game/shell/placeholder_scene.h"
#include "game/trials/field_battle.h"
#include "game/trials/trials_scenes.h"
#include "game/shell/project_theme.h"

namespace trials_test {

using namespace qrv;

constexpr double STEP = 1.0 / 60.0;

struct TrialSetup {
    bool audio = true;
    std::unique_ptr<Renderer> drawing;
    // Runs before the session starts (a device service, say).
    std::function<void(Game&)> prepare;
};

struct Trial {
    Game game{options()};
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    shell::Coop* coop = nullptr;
    Renderer* renderer = nullptr;

    static GameOptions options() {
        GameOptions o;
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        return o;
    }

    // Builds the game on the menu; `start` begins a trial from it.
    Trial() : Trial(TrialSetup()) {}
    explicit Trial(TrialSetup setup) {
        if (setup.drawing) renderer = game.set_service(std::move(setup.drawing));
        game.tree().get_root()->as_viewport()->set_size({1280, 720});
        shell::PlaceholderScene::register_all(game.registry());
        combat::register_combat_scenes(game.registry());
        battle::register_battle_scenes(game.registry());
        trials::register_trials_scenes(game.registry());
        game.set_service(std::make_unique<Input>(game.tree()));
        if (setup.audio) {
            AudioServer* audio =
                game.set_service(std::make_unique<AudioServer>(std::make_unique<NullAudioBackend>()));
            audio->attach_to(game.tree());
        }
        if (setup.prepare) setup.prepare(game);
        coop = battle_test::open_menu(game, "trials");
    }

    // A solo trial as the main menu starts it: loadout, trial, companions, the screen to return to.
    void start(shell::Rules::Scenario scenario = shell::Rules::OFFENSE, int companions = 2, int loadout = 0,
               std::string_view back = shell::Coop::MENU) {
        coop->start_field_solo(loadout, shell::Rules::index(scenario), companions, back);
        steps(2);
    }

    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            game.iterate(STEP);
            if (renderer) renderer->draw_frame(*game.tree().get_root()->as_viewport());
        }
    }
    void seconds(double s) { steps(int(s / STEP + 0.5)); }

    Node* hosted() const {
        auto* frame = dynamic_cast<combat::pixel_battle*>(game.tree().get_current_scene());
        return frame ? frame->get_level() : nullptr;
    }
    trials::FieldBattle* battle() const { return dynamic_cast<trials::FieldBattle*>(hosted()); }

    void key(Key k) {
        auto event = InputEventKey::make(k, true);
        game.tree().push_input(event);
        game.iterate(STEP);
    }
    // No bots and no crew fire: a test's fighters stand where it puts them.
    void still() const {
        battle()->bots.reset();
        for (battle::Defense* crew : battle()->crew_list()) crew->set_physics_process(false);
    }
    static void kill(Node2D* unit) {
        if (auto* r = combat::HitReceiver::of(unit)) r->receive_hit(10000.0f, false);
    }
};

}  // namespace trials_test
