#pragma once
// A Game with its session, the stand-in scenes and a clock the test moves; every connection the
// session opens is a scripted fake that the test plays the relay on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/codec.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_registry.h"
#include "game/shell/coop.h"
#include "game/shell/core/fake_peer.h"
#include "game/shell/placeholder_scene.h"
#include "game/shell/project_theme.h"

namespace coop_test {

using nlohmann::json;
using qrv::shell::Coop;
using qrv::shell::PlaceholderScene;
using shell_test::FakePeer;
using shell_test::FakeWire;
using State = qrv::MessagePeer::State;

inline constexpr double FRAME = 1.0 / 60.0;

// A relay message as the relay words it: version 2 and the addressee's fields, plus `fields`.
inline json relay_message(const std::string& type, const json& fields = json::object()) {
    json m = {{"type", type}, {"version", 2}, {"host", false}, {"role", 0}};
    for (auto& [key, value] : fields.items()) {
        if (value.is_null()) {
            m.erase(key);
        } else {
            m[key] = value;
        }
    }
    return m;
}

class CoopFixture : public ::testing::Test {
  public:
    double now = 1000.0;
    std::map<std::string, std::string> env;
    std::vector<std::string> urls;  // every connection the session started, in order
    std::vector<std::shared_ptr<FakeWire>> wires;
    bool refuse_connect = false;  // the next connections cannot even be started
    int64_t build = 0;
    std::vector<json> offered;  // what reached the update offer
    std::unique_ptr<qrv::Game> game;
    Coop* coop = nullptr;
    std::vector<std::string> statuses;

    CoopFixture() { make_game(); }

    qrv::shell::CoopOptions options() {
        qrv::shell::CoopOptions o;
        o.settings_file = std::filesystem::temp_directory_path() /
                          ("coop_test_" + std::to_string(getpid()) + "_absent") / "game_settings.cfg";
        o.clock = [this] { return now; };
        o.getenv = [this](const char* name) -> const char* {
            auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        };
        o.connect = [this](boost::asio::io_context&,
                           std::string_view url) -> std::unique_ptr<qrv::MessagePeer> {
            urls.emplace_back(url);
            if (refuse_connect) return nullptr;
            auto wire = std::make_shared<FakeWire>();
            wire->state = State::CONNECTING;
            wires.push_back(wire);
            return std::make_unique<FakePeer>(wire);
        };
        o.current_build = [this] { return build; };
        o.offer_update = [this](const json& release) { offered.push_back(release); };
        // Nothing of the machine's own network is touched unless a test asks for it.
        // Port 0: the system picks free ones when a test hosts, and the test reads them back.
        o.lan_relay_port = 0;
        o.lan_discovery_port = 0;
        o.lan_broadcast_address = "127.0.0.1";
        return o;
    }

    // What the next make_game registers, and whether its root is a view of that window size.
    std::function<void(qrv::SceneRegistry&)> register_scenes = PlaceholderScene::register_all;
    std::optional<qrv::Vector2i> window;
    // The user arguments of the next make_game's game.
    std::vector<std::string> game_args;

    void make_game(qrv::shell::CoopOptions o) {
        coop = nullptr;
        game.reset();
        qrv::GameOptions game_options;
        game_options.clock = [this] { return now; };
        game_options.args = game_args;
        if (window) game_options.make_root = [] { return std::make_unique<qrv::Viewport>("root"); };
        game = std::make_unique<qrv::Game>(std::move(game_options));
        qrv::shell::ProjectTheme::install(*game);
        register_scenes(game->registry());
        coop = Coop::install(*game, std::move(o));
        if (window) tree().get_root()->as_viewport()->set_size(*window);
        coop->status_changed.connect([this](const std::string& s) { statuses.push_back(s); });
        ASSERT_TRUE(game->start(Coop::MENU));
    }
    void make_game() { make_game(options()); }

    qrv::SceneTree& tree() { return game->tree(); }
    std::string scene() { return tree().get_current_scene_id(); }
    // The stand-in level hosted by the current frame (or the current scene itself).
    PlaceholderScene* level() {
        qrv::Node* current = tree().get_current_scene();
        if (!current) return nullptr;
        if (auto* direct = dynamic_cast<PlaceholderScene*>(current)) return direct;
        return current->get_child_count() ? dynamic_cast<PlaceholderScene*>(current->get_child(0)) : nullptr;
    }

    void frame(double seconds = FRAME) {
        now += seconds;
        game->iterate(seconds);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            frame();
    }
    // Moves the clock on in frames until `seconds` have passed.
    void wait(double seconds) {
        double until = now + seconds;
        while (now + 1e-9 < until)
            frame(std::min(FRAME, until - now));
    }

    FakeWire& wire() { return *wires.back(); }
    std::string loopback_url() { return "ws://127.0.0.1:" + std::to_string(coop->get_lan_relay_port()); }
    // The last connection opens; the next frame sends the request.
    void open() {
        wire().state = State::OPEN;
        frame();
    }
    void say(const json& message) {
        wire().push_json(message);
        frame();
    }
    std::vector<std::string> sent_types() {
        std::vector<std::string> out;
        for (const json& m : wire().take_controls())
            out.push_back(m.value("type", ""));
        return out;
    }

    // A connected attempt on the public relay (PELLIDOR_COOP_URL set, so no local fall-back), its
    // request and first ping taken.
    void connected(const std::string& request, int loadout, const std::string& mode = "coop", int side = 0) {
        env["PELLIDOR_COOP_URL"] = "ws://relay.test:9040/pellidor-coop/";
        coop->begin(request, loadout, false, mode, side);
        open();
        wire().take_controls();
    }

    // A running match: a "matched" that the session takes.
    void matched(const std::string& request, int loadout, int seat, const json& fields,
                 const std::string& mode = "coop", int side = 0) {
        connected(request, loadout, mode, side);
        json m = relay_message("matched", {{"role", loadout}, {"seat", seat}, {"mode", mode}});
        for (auto& [key, value] : fields.items())
            m[key] = value;
        say(m);
        frame();
    }

    // A game frame as the relay forwards it.
    static std::vector<uint8_t> relayed(int kind, int seat, const qrv::Variant& payload) {
        std::vector<uint8_t> frame{uint8_t(kind), uint8_t(seat)};
        qrv::encode_into(payload, frame);
        return frame;
    }
};

}  // namespace coop_test
