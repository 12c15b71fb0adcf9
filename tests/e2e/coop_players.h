#pragma once
// Several games in one process, each with its session and the stand-in scenes, playing through a
// real relay over loopback. Frames run with the real time that passed; every wait is bounded and
// ends as soon as its condition holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_server.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/input/input.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_registry.h"
#include "game/battle/battle_scenes.h"
#include "game/combat/combat_scenes.h"
#include "game/shell/coop.h"
#include "game/shell/core/relay.h"
#include "game/shell/placeholder_scene.h"
#include "game/shell/project_theme.h"

namespace coop_e2e {

using qrv::shell::Coop;
using qrv::shell::PlaceholderScene;
using namespace std::chrono_literals;

class Player {
  public:
    explicit Player(std::string name, qrv::shell::CoopOptions options = {}) : name_(std::move(name)) {
        options.settings_file = std::filesystem::temp_directory_path() /
                                ("coop_e2e_" + std::to_string(getpid()) + "_absent") / "game_settings.cfg";
        options.getenv = [this](const char* variable) -> const char* {
            auto it = env.find(variable);
            return it == env.end() ? nullptr : it->second.c_str();
        };
        game = std::make_unique<qrv::Game>();
        qrv::shell::ProjectTheme::install(*game);
        PlaceholderScene::register_all(game->registry());
        coop = Coop::install(*game, std::move(options));
        coop->packet_received.connect([this](qrv::shell::PacketKind kind, const qrv::Variant&, int seat) {
            if (size_t(kind) < received.size()) received[size_t(kind)] += 1;
            last_sender = seat;
        });
        EXPECT_TRUE(game->start(Coop::MENU));
    }

    void frame(double seconds) { game->iterate(seconds); }

    std::string scene() const { return game->tree().get_current_scene_id(); }
    PlaceholderScene* level() const {
        qrv::Node* current = game->tree().get_current_scene();
        if (!current || current->get_child_count() == 0) return nullptr;
        return dynamic_cast<PlaceholderScene*>(current->get_child(0));
    }
    bool live() const { return level() && level()->get_sync() && level()->get_sync()->is_live(); }

    std::map<std::string, std::string> env;
    std::unique_ptr<qrv::Game> game;
    Coop* coop = nullptr;
    std::array<int, 6> received{};  // game frames by kind
    int last_sender = -1;

  private:
    std::string name_;
};

// What a player's game needs to play a battle: input, silent audio, the combat and battle scenes,
// and the scenes `more` registers (the trials', the Flanders').
inline void install_play(Player& p, const std::function<void(qrv::SceneRegistry&)>& more = {}) {
    p.game->set_service(std::make_unique<qrv::Input>(p.game->tree()));
    auto* audio = p.game->set_service(std::make_unique<qrv::AudioServer>(std::make_unique<qrv::NullAudioBackend>()));
    audio->attach_to(p.game->tree());
    qrv::combat::register_combat_scenes(p.game->registry());
    qrv::battle::register_battle_scenes(p.game->registry());
    if (more) more(p.game->registry());
}

// Runs frames of every player (and any other per-frame work) until `done` holds.
class Loop {
  public:
    std::vector<Player*> players;
    std::function<void()> also;  // e.g. an in-process relay's step

    bool until(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
        auto start = std::chrono::steady_clock::now();
        auto last = start;
        while (!done()) {
            auto now = std::chrono::steady_clock::now();
            if (now - start > limit) return false;
            double delta = std::chrono::duration<double>(now - last).count();
            last = now;
            if (also) also();
            for (Player* p : players)
                p->frame(delta);
            usleep(1000);
        }
        return true;
    }
    // Frames for a while, whatever happens.
    void run_for(std::chrono::milliseconds span) {
        until([] { return false; }, span);
    }
};

// Matches a trials room through the relay: the host asks for one, the joiners join in turn, and a
// room of two is started by the host (a room of three starts when full). False when a step does
// not happen in time.
inline bool open_field_room(Loop& loop, Player& host, const std::vector<Player*>& joiners) {
    host.coop->begin("host", 0, false, qrv::shell::Relay::FIELD_MODE);
    for (size_t i = 0; i < joiners.size(); ++i) {
        if (!loop.until([&] { return host.coop->waiting_count == int(i) + 1; })) return false;
        joiners[i]->coop->begin("join", int(i) + 1, false, qrv::shell::Relay::FIELD_MODE);
    }
    if (joiners.size() + 1 >= size_t(qrv::shell::Relay::ROOM_SIZE)) return true;
    if (!loop.until([&] { return host.coop->can_start_room(); })) return false;
    host.coop->start_room();
    return true;
}

}  // namespace coop_e2e
