#pragma once
// Rear life in a game of its own, started as the trials menu starts it (solo), or as one peer of an
// online match with the relay's part played by the test: the session, the stand-in screens, the
// combat and battle scenes, silent audio, and the field found inside its pixel-camera frame.
#include <functional>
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
#include "game/combat/runner.h"
#include "game/flanders/fields.h"
#include "game/flanders/harvest_tree.h"
#include "game/flanders/train.h"
#include "game/shell/coop.h"
#include "game/shell/core/relay.h"
#include "game/shell/core/rules.h"
#include "game/shell/placeholder_scene.h"
#include "game/shell/project_theme.h"

namespace rear_test {

using namespace qrv;

constexpr double STEP = 1.0 / 60.0;

struct Rear {
    Game game{options()};
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    shell::Coop* coop = nullptr;

    static GameOptions options() {
        GameOptions o;
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        return o;
    }

    // `prepare` runs before the session starts (a device service, say).
    explicit Rear(const std::function<void(Game&)>& prepare = {}) {
        game.tree().get_root()->as_viewport()->set_size({1280, 720});
        shell::PlaceholderScene::register_all(game.registry());
        combat::register_combat_scenes(game.registry());
        battle::register_battle_scenes(game.registry());
        flanders::Fields::register_scenes(game.registry());
        game.set_service(std::make_unique<Input>(game.tree()));
        AudioServer* audio = game.set_service(std::make_unique<AudioServer>(std::make_unique<NullAudioBackend>()));
        audio->attach_to(game.tree());
        if (prepare) prepare(game);
        coop = battle_test::open_menu(game, "rear_life");
    }

    // Solo, as the trials menu (or `back`) starts it.
    void start_solo(std::string_view back = "dev/field_tests/menu") {
        coop->start_field_solo(0, shell::Rules::index(shell::Rules::REAR_LIFE), 1, back);
        steps(2);
    }
    // One peer of an online match of `humans` players.
    void start_online(int seat, int humans, int64_t epoch = 3) {
        battle_test::go_online(*coop, seat == 0, humans, std::string(shell::Relay::FIELD_MODE));
        coop->seat = seat;
        coop->epoch = epoch;
        coop->load_field_round(shell::Rules::index(shell::Rules::REAR_LIFE));
        steps(2);
    }

    void steps(int n) {
        for (int i = 0; i < n; ++i) game.iterate(STEP);
    }
    void seconds(double s) { steps(int(s / STEP + 0.5)); }

    flanders::Fields* field() const {
        auto* frame = dynamic_cast<combat::pixel_battle*>(game.tree().get_current_scene());
        return frame ? dynamic_cast<flanders::Fields*>(frame->get_level()) : nullptr;
    }
    flanders::Train* train() const { return field() ? field()->station() : nullptr; }
    combat::Runner* me() const { return field() ? field()->player(0) : nullptr; }

    void key(Key k) {
        auto event = InputEventKey::make(k, true);
        game.tree().push_input(event);
        game.iterate(STEP);
    }
    // Puts a seat's player at a world point, at rest.
    void place(int seat, Vector2 at) const {
        combat::Runner* p = field()->player(seat);
        p->set_position(at);
        p->set_velocity({});
    }
    void frame(shell::PacketKind kind, Variant payload, int sender) { coop->packet_received.emit(kind, payload, sender); }
};

}  // namespace rear_test
