#pragma once
// An artillery range in a game of its own, opened the way the menus open it: the session, the
// shell's stand-ins, the combat, battle and Flanders scenes, silent audio, and the range found inside
// its pixel-camera frame. Online peers are several such games in one process, their frames handed
// from one to another as the relay would.
#include <memory>
#include <string>

#include "engine/audio/audio_server.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/input/input.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_tree.h"
#include "game/battle/battle_scenes.h"
#include "game/battle/session_fixture.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/pixel_battle.h"
#include "game/flanders/artillery.h"
#include "game/flanders/artillery_network.h"
#include "game/flanders/flanders_scenes.h"
#include "game/shell/coop.h"
#include "game/shell/core/relay.h"
#include "game/shell/core/rules.h"
#include "game/shell/placeholder_scene.h"
#include "game/shell/scene_ids.h"
#include "game/shell/project_theme.h"

namespace artillery_test {

using namespace qrv;

constexpr double STEP = 1.0 / 60.0;

struct Range {
    Game game{options()};
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    shell::Coop* coop = nullptr;

    static GameOptions options() {
        GameOptions o;
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        return o;
    }

    Range() {
        game.tree().get_root()->as_viewport()->set_size({1280, 720});
        shell::PlaceholderScene::register_all(game.registry());
        combat::register_combat_scenes(game.registry());
        battle::register_battle_scenes(game.registry());
        flanders::register_flanders_scenes(game.registry());
        game.set_service(std::make_unique<Input>(game.tree()));
        AudioServer* audio = game.set_service(std::make_unique<AudioServer>(std::make_unique<NullAudioBackend>()));
        audio->attach_to(game.tree());
        coop = battle_test::open_menu(game, "artillery");
    }

    // Alone, as the trials menu starts it.
    void start() {
        coop->start_field_solo(0, shell::Rules::index(shell::Rules::ARTILLERY_LANDSCAPE), 1,
                               shell::scene_ids::TRIAL_MENU);
        steps(2);
    }

    void steps(int n) {
        for (int i = 0; i < n; ++i) game.iterate(STEP);
    }
    void seconds(double s) { steps(int(s / STEP + 0.5)); }

    flanders::Artillery* range() const {
        auto* frame = dynamic_cast<combat::pixel_battle*>(game.tree().get_current_scene());
        return frame ? dynamic_cast<flanders::Artillery*>(frame->get_level()) : nullptr;
    }
    flanders::artillery_network* net() const { return range() ? range()->network() : nullptr; }

    void key(Key k) {
        auto event = InputEventKey::make(k, true);
        game.tree().push_input(event);
        game.iterate(STEP);
    }
};

// One peer of an online range: seat 0 hosts.
struct Peer : Range {
    explicit Peer(int seat, int humans = 3) {
        battle_test::go_online(*coop, seat == 0, humans, std::string(shell::Relay::FIELD_MODE));
        coop->seat = seat;
        coop->epoch = 4;
        coop->load_field_round(shell::Rules::index(shell::Rules::ARTILLERY_LANDSCAPE));
        steps(2);
    }
    void frame(shell::PacketKind kind, const Variant& payload, int sender) {
        coop->packet_received.emit(kind, payload, sender);
    }
};

}  // namespace artillery_test
