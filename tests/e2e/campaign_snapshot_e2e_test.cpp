// The campaign maps played online by a host and two clients through the relay process. The port:
// once the match is live and the fight is on, every client shows the host's fighters, enemies,
// crews, tank, props, pickups and effects, drawn by the real renderer for the first client when a
// GLES 3 context is to be had. The Flanders fields: every client shows the host's objective line and
// the spawn flags its alarms raised.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>

#include "e2e/relay_harness.h"
#include "engine/input/input.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_tree.h"
#include "game/battle/battle_scenes.h"
#include "game/battle/coop_battle.h"
#include "game/battle/defense.h"
#include "game/battle/depot.h"
#include "game/battle/destructible_barracks.h"
#include "game/battle/machine_gun.h"
#include "game/battle/tank_boss.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/depot_camera.h"
#include "game/combat/gun_effects.h"
#include "game/combat/hit_receiver.h"
#include "game/combat/medkit.h"
#include "game/combat/pixel_battle.h"
#include "game/combat/runner.h"
#include "engine/ui/label.h"
#include "game/battle/barracks_spawn_marker.h"
#include "game/combat/rifleman.h"
#include "game/flanders/flanders_battle.h"
#include "game/flanders/flanders_scenes.h"
#include "game/shell/core/arena.h"
#include "game/shell/coop.h"
#include "game/shell/placeholder_scene.h"
#include "gl_required.h"
#include "offscreen_renderer.h"
#include "game/shell/project_theme.h"

namespace {

using namespace std::chrono_literals;
using qrv::Vector2;
using qrv::battle::depot;
using qrv::shell::Coop;

// One whole game of the three that run in this process: its own scene tree, settings file and
// environment. The game owns the Renderer service, so `renderer` is a plain pointer into it, null
// when the peer was not asked to draw or no renderer could be made.
struct Peer {
    std::unique_ptr<qrv::Game> game;
    Coop* coop = nullptr;
    qrv::Renderer* renderer = nullptr;
    std::map<std::string, std::string> env;

    // Builds the game up to the menu. The services, the scene registrations and Coop are all in
    // place before the first scene starts, so the tests only have to set the relay URL and call
    // begin().
    Peer(const std::string& name, bool draws) {
        qrv::GameOptions options;
        options.make_root = [] { return std::make_unique<qrv::Viewport>("root"); };
        game = std::make_unique<qrv::Game>(std::move(options));
        qrv::shell::ProjectTheme::install(*game);
        game->tree().get_root()->as_viewport()->set_size({960, 540});
        if (draws) {
            // SDL reads this variable when its video part starts, so it is set before the renderer
            // is created. With it no display is needed.
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            qrv::Renderer::Options renderer_options;
            renderer_options.headless = true;
            renderer_options.window.size = {960, 540};
            renderer_options.window.hidden = true;
            renderer_options.window.vsync = false;
            std::unique_ptr<qrv::Renderer> made = qrv::Renderer::create(renderer_options);
            // A null renderer is dropped instead of installed. The peer then plays on without
            // drawing, and the port test decides later whether that is acceptable.
            if (!made->is_null()) renderer = game->set_service(std::move(made));
        }
        game->set_service(std::make_unique<qrv::Input>(game->tree()));
        qrv::shell::PlaceholderScene::register_all(game->registry());
        qrv::combat::register_combat_scenes(game->registry());
        qrv::battle::register_battle_scenes(game->registry());
        qrv::flanders::register_flanders_scenes(game->registry());
        qrv::shell::CoopOptions coop_options;
        // The process id and the peer's name keep the settings of the games in this process, and
        // of test processes running side by side, in separate directories.
        coop_options.settings_file = std::filesystem::temp_directory_path() /
                                     ("campaign_snapshot_" + std::to_string(getpid()) + "_" + name) / "game_settings.cfg";
        // Looks the variable up in `env` on each call, so a URL put there after construction is
        // still seen. The lambda holds `this`, so a Peer must stay at its address while its game
        // lives, and the returned text is valid only until that entry changes.
        coop_options.getenv = [this](const char* variable) -> const char* {
            auto it = env.find(variable);
            return it == env.end() ? nullptr : it->second.c_str();
        };
        coop = Coop::install(*game, std::move(coop_options));
        // ASSERT cannot be used in a constructor because it returns a value-less result, so a
        // failed start is recorded here and the test goes on.
        EXPECT_TRUE(game->start(Coop::MENU));
    }
    // Null while the current scene is not a pixel_battle frame, as in the menu, or when the
    // frame's level is not a depot. Callers that run before the match is live have to allow for
    // that.
    depot* level() const {
        auto* frame = dynamic_cast<qrv::combat::pixel_battle*>(game->tree().get_current_scene());
        return frame ? dynamic_cast<depot*>(frame->get_level()) : nullptr;
    }
    bool live() const { return level() && level()->coop_battle && level()->coop_battle->is_live; }
};

// Steps every peer in turn on this one thread until `done` holds, and returns false once the limit
// has passed. `done` is asked before the first step, so a condition that already holds costs no
// step. The limit is wall time and is checked between rounds of steps.
bool run_until(std::vector<Peer*> peers, const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    auto start = std::chrono::steady_clock::now();
    auto last = start;
    while (!done()) {
        auto now = std::chrono::steady_clock::now();
        if (now - start > limit) return false;
        // A slow round is cut to 50 ms of game time: after a 200 ms stall each game advances by
        // 0.05 s, not 0.2 s. On a loaded machine the games therefore run slower than the clock
        // instead of taking large jumps.
        const double delta = std::min(std::chrono::duration<double>(now - last).count(), 0.05);
        last = now;
        for (Peer* p : peers) p->game->iterate(delta);
        // The pause yields the processor, which the relay process needs to pass the frames on.
        usleep(1000);
    }
    return true;
}

// Nodes waiting for deletion are still children until they are freed, so they are left out. The
// result is a set, so the order of the children does not matter in a comparison.
std::set<std::string> names_under(qrv::Node* node) {
    std::set<std::string> names;
    for (qrv::Node* child : node->get_children())
        if (!child->is_queued_for_deletion()) names.insert(child->get_name());
    return names;
}

// Whether a client's level shows the host's, within what 50 ms of movement can open up.
std::string mismatch(depot& host, depot& client) {
    // A missing node counts as far. That makes this the null check too: in the conditions below it
    // stands before health(), which is then reached only when both nodes exist.
    auto far = [](qrv::Node2D* a, qrv::Node2D* b) {
        return !a || !b || a->get_global_position().distance_to(b->get_global_position()) > 12.0f;
    };
    // A node without a HitReceiver gives -1, so two such nodes compare as equal. Health is
    // compared exactly, unlike the positions.
    auto health = [](qrv::Node* n) {
        auto* body = qrv::combat::HitReceiver::of(n);
        return body ? body->get_health() : -1.0f;
    };
    for (int seat = 0; seat < 3; ++seat)
        if (far(host.squad_member(seat), client.squad_member(seat)) ||
            health(host.squad_member(seat)) != health(client.squad_member(seat)))
            return "fighter " + std::to_string(seat);
    if (names_under(host.opponents()) != names_under(client.opponents())) return "enemy names";
    // Twins are found by name, so the name sets are compared first. A host enemy already queued
    // for deletion is still visited here and may have no twin left; the caller simply tries again
    // after the next step.
    for (qrv::Node* enemy : host.opponents()->get_children()) {
        auto* twin = client.opponents()->get_node_as<qrv::Node2D>(enemy->get_name());
        if (far(dynamic_cast<qrv::Node2D*>(enemy), twin) || health(enemy) != health(twin)) return "enemy " + enemy->get_name();
    }
    // Crews are paired by their index, so the counts must agree before the loop reads both lists.
    if (host.emplacements()->get_child_count() != client.emplacements()->get_child_count()) return "crew count";
    for (int i = 0; i < host.emplacements()->get_child_count(); ++i) {
        auto* a = dynamic_cast<qrv::battle::Defense*>(host.emplacements()->get_child(i));
        auto* b = dynamic_cast<qrv::battle::Defense*>(client.emplacements()->get_child(i));
        if (!a || !b || a->vitals.health() != b->vitals.health() || a->vitals.downed() != b->vitals.downed()) return "crew " + std::to_string(i);
    }
    if (host.tank()->vitals.health() != client.tank()->vitals.health() || host.tank()->under_attack != client.tank()->under_attack)
        return "tank";
    for (size_t i = 0; i < host.barracks().size(); ++i)
        if (host.barracks()[i]->health != client.barracks()[i]->health) return "barracks " + std::to_string(i);
    if (names_under(host.medkit_drops()) != names_under(client.medkit_drops())) return "pickups";
    if (host.wave_index() != client.wave_index()) return "wave";
    // Only the client's explosions are looked at, and one must be showing at the moment of the
    // check. The blast has to be set off shortly before the comparison starts.
    if (client.gun_effects()->visual_snapshot().get("explosions").as_array().empty()) return "effects";
    return {};
}

// The host alone changes the battle; the clients must come to show the result through snapshots.
// The test first waits for each client to match once, then checks that the records keep matching
// while the fight goes on.
TEST(CampaignSnapshot, TwoClientsOverTheRelayProcessShowTheHostsPortBattle) {
    relay_e2e::RelayProcess process;
    const uint16_t port = relay_e2e::start_on_free_port(process);
    ASSERT_TRUE(process.ready()) << process.ready_line();
    Peer host("host", false), first("first", true), second("second", false);
    std::vector<Peer*> peers{&host, &first, &second};
    for (Peer* p : peers) p->env["PELLIDOR_COOP_URL"] = "ws://127.0.0.1:" + std::to_string(port) + "/pellidor-coop/";

    host.coop->begin("host", 0);
    // Waiting for the host's count before the next join fixes the order in which the players enter
    // the room.
    ASSERT_TRUE(run_until(peers, [&] { return host.coop->waiting_count == 1; })) << host.coop->status;
    first.coop->begin("join", 5);
    ASSERT_TRUE(run_until(peers, [&] { return host.coop->waiting_count == 2; })) << host.coop->status;
    // The third player fills the squad, and the match starts without a call to start_room().
    second.coop->begin("join", 2);
    ASSERT_TRUE(run_until(peers, [&] { return host.live() && first.live() && second.live(); }))
        << host.coop->status << " / " << first.coop->status << " / " << second.coop->status;
    depot& h = *host.level();
    for (Peer* p : peers) p->level()->gun_effects()->silent = p != &host;

    // The fight is on: a wave leaves the barracks, the tank and a barracks are hit, a blast goes
    // off, a pickup lies on the ground.
    h.start_combat();
    ASSERT_TRUE(run_until(peers, [&] { return h.wave_index() >= 1; }));
    h.tank()->receive_damage(30);
    h.barracks()[0]->receive_hit(7.0f);
    const Vector2 blast = qrv::shell::Arena::to_world({2300, 300});
    h.gun_effects()->explode(blast, 144.0f);
    auto kit = qrv::combat::Medkit::make();
    // mismatch() compares pickups by name, so the kit gets a fixed one that the clients must
    // repeat.
    kit->set_name("Medkit90");
    // A child's position is in its parent's space, so the arena point goes to world space and then
    // into that of medkit_drops().
    kit->set_position(h.medkit_drops()->to_local(qrv::shell::Arena::to_world({1900, 260})));
    h.medkit_drops()->add_child(std::move(kit));
    // Set on the host's fighters alone, since the clients take their health from the host. The
    // squad then survives however long the waits below last.
    for (int seat = 0; seat < 3; ++seat)
        if (auto* fighter = dynamic_cast<qrv::combat::Runner*>(h.squad_member(seat))) fighter->vitals.invulnerable = true;

    // The clients are checked one after the other while all three games keep running, so the
    // second is compared with a later state of the host. `last` keeps the latest difference for
    // the failure message.
    for (Peer* client : {&first, &second}) {
        std::string last;
        EXPECT_TRUE(run_until(peers, [&] {
            last = mismatch(h, *client->level());
            return last.empty();
        })) << "a client differs in " << last;
    }
    // mismatch() proves only that both sides are equal. This proves the value itself: the 30
    // points dealt on the host, and nothing more.
    EXPECT_EQ(first.level()->tank()->vitals.health(), qrv::battle::tank_boss::MAX_HEALTH - 30);
    EXPECT_EQ(first.level()->opponents()->get_child_count(), h.opponents()->get_child_count());
    // While the fight goes on every record the clients receive matches their scene. The count is
    // taken over 1.5 s of the host's battle (its physics steps), however slowly the machine runs it.
    const uint64_t host_steps = host.game->tree().get_physics_frames();
    const int step_rate = host.game->tree().get_physics_ticks_per_second();
    std::map<Peer*, int> applied_before;
    for (Peer* client : {&first, &second}) applied_before[client] = client->level()->coop_battle->get_snapshots_applied();
    // At 60 steps a second this waits for 60 * 3 / 2 = 90 further steps. Multiplying before
    // dividing keeps the half second in whole numbers.
    ASSERT_TRUE(run_until(peers, [&] {
        return host.game->tree().get_physics_frames() >= host_steps + uint64_t(step_rate) * 3 / 2;
    }));
    for (Peer* client : {&first, &second}) {
        const qrv::battle::CoopBattle& sync = *client->level()->coop_battle;
        // More than 10 records in 1.5 s means at least 11, a little over seven a second.
        EXPECT_GT(sync.get_snapshots_applied() - applied_before[client], 10);
        // No earlier count is subtracted here, so this covers every record since the client's sync
        // began, and a single unmatched one fails the test.
        EXPECT_EQ(sync.get_snapshots_matched(), sync.get_snapshots_applied());
    }

    EXPECT_TRUE(first.renderer || !qrv::testing_support::gl_required())
        << "QRV_REQUIRE_GL is set, and the first client could not draw";
    if (first.renderer) {
        // The client's view of the battle at the wave, drawn.
        qrv::combat::DepotCamera* camera = first.level()->camera();
        camera->begin_cinematic();
        camera->show_cinematic(qrv::shell::Arena::to_world({2300, 300}), 0.85f);
        // The condition is never true, so this always runs the full 100 ms and its false result is
        // ignored. It gives the scene time to step with the camera in its new place.
        run_until(peers, [] { return false; }, 100ms);
        first.renderer->draw_frame(*first.game->tree().get_root()->as_viewport());
        qrv::Image shot = first.renderer->capture_screen();
        shot.convert(qrv::Image::Format::RGBA8);
        qrv::testing_support::save_picture(shot, "campaign_snapshot", "client_wave");
        EXPECT_GT(shot.get_pixel(4, 4).a, 0.99f) << "the ground is drawn";
    }
    // The three games are still connected when the relay is told to stop, and it must exit with
    // code 0 all the same.
    EXPECT_EQ(process.stop(), 0) << process.stderr_text();
}

// One Flanders map online: the clients follow the host's objective line and spawn flags through
// both alarms, and every full snapshot matches their scenes.
void play_flanders_online(const std::string& map) {
    using qrv::flanders::flanders_battle;
    relay_e2e::RelayProcess process;
    const uint16_t port = relay_e2e::start_on_free_port(process);
    ASSERT_TRUE(process.ready()) << process.ready_line();
    // Both maps run in the same process, so the map's name in the peer's name keeps their settings
    // files apart.
    Peer host(map + "_host", false), first(map + "_first", false), second(map + "_second", false);
    std::vector<Peer*> peers{&host, &first, &second};
    for (Peer* p : peers) p->env["PELLIDOR_COOP_URL"] = "ws://127.0.0.1:" + std::to_string(port) + "/pellidor-coop/";
    const std::string_view mode = qrv::shell::Relay::COOP_MODE;

    host.coop->begin("host", 0, false, mode, 0, map);
    ASSERT_TRUE(run_until(peers, [&] { return host.coop->waiting_count == 1; })) << host.coop->status;
    first.coop->begin("join", 5, false, mode, 0, map);
    ASSERT_TRUE(run_until(peers, [&] { return host.coop->waiting_count == 2; })) << host.coop->status;
    second.coop->begin("join", 2, false, mode, 0, map);
    ASSERT_TRUE(run_until(peers, [&] { return host.live() && first.live() && second.live(); }))
        << host.coop->status << " / " << first.coop->status << " / " << second.coop->status;
    auto flanders = [](Peer& p) { return dynamic_cast<flanders_battle*>(p.level()); };
    for (Peer* p : peers) {
        ASSERT_NE(flanders(*p), nullptr);
        p->level()->gun_effects()->silent = p != &host;
        EXPECT_EQ(p->game->tree().get_current_scene_id(),
                  map == "flanders" ? "dev/pixel_camera/flanders_battle" : "dev/pixel_camera/flanders_infantry");
    }
    flanders_battle& h = *flanders(host);
    for (int seat = 0; seat < 3; ++seat)
        if (auto* fighter = dynamic_cast<qrv::combat::Runner*>(h.squad_member(seat))) fighter->vitals.invulnerable = true;
    // What a client shows is what the host shows: the line and each barracks' flag.
    auto shows_host = [&](Peer& client) {
        // Anything not there yet counts as not shown, so the wait goes on instead of reading a
        // null pointer.
        flanders_battle* c = flanders(client);
        if (!c || !c->objective || c->objective->get_text() != h.objective->get_text()) return false;
        for (size_t i = 0; i < h.barracks().size(); ++i) {
            const qrv::battle::destructible_barracks* a = h.barracks()[i];
            const qrv::battle::destructible_barracks* b = c->barracks()[i];
            if (a->spawn_marker->is_visible() != b->spawn_marker->is_visible()) return false;
        }
        return true;
    };
    auto every_client_shows_host = [&] { return shows_host(first) && shows_host(second); };
    ASSERT_TRUE(run_until(peers, every_client_shows_host));
    EXPECT_EQ(flanders(first)->objective->get_text(), "Поля Фландрии  ·  Захватите первую переправу");

    // A sentry is hit: the first alarm opens the first camp pair on the host, and the clients
    // follow, the alarm word and both flags included.
    h.opponents()->get_node_as<qrv::combat::Rifleman>("BridgeSentry0")->receive_hit(1.0f, false);
    // Checked with no step in between: the hit itself must raise the alarm, before the call
    // returns.
    ASSERT_TRUE(h.alarms[0]);
    // Equality alone would also hold before the host has raised its flag, with both sides still
    // showing the old state. The visible flag proves that the change has arrived.
    ASSERT_TRUE(run_until(peers, [&] {
        return every_client_shows_host() && flanders(first)->barracks()[0]->spawn_marker->is_visible();
    }));
    // rfind with position 0 tests the beginning of the text only, so the line may carry more after
    // these words.
    EXPECT_EQ(flanders(second)->objective->get_text().rfind("Тревога!  ·  Захватите первую переправу", 0), 0u);
    // Barracks 2 is not in the first pair, so its flag stays hidden until the tank is attacked.
    EXPECT_FALSE(flanders(second)->barracks()[2]->spawn_marker->is_visible());
    EXPECT_FALSE(flanders(second)->alarms[0]) << "clients run no alarms of their own";

    // The tank is attacked: the second pair opens too.
    h.tank()->receive_damage(1);
    ASSERT_TRUE(h.alarms[1]);
    ASSERT_TRUE(run_until(peers, [&] {
        return every_client_shows_host() && flanders(second)->barracks()[3]->spawn_marker->is_visible();
    }));
    // The guards and the waves out of the opened camps stand on every client under their names.
    ASSERT_TRUE(run_until(peers, [&] {
        // Both clients must agree with the host in the same step here, after at least one wave has
        // come out.
        return h.wave_index() >= 1 && names_under(h.opponents()) == names_under(flanders(first)->opponents()) &&
               names_under(h.opponents()) == names_under(flanders(second)->opponents());
    }));
    // Equal sets could both lack the guards, so one guard is looked for by name.
    EXPECT_EQ(names_under(flanders(first)->opponents()).count("BankGuard1"), 1u);
    // Every full snapshot matched the clients' scenes: the same crews, camps, props and tank.
    for (Peer* client : {&first, &second}) {
        const qrv::battle::CoopBattle& sync = *client->level()->coop_battle;
        EXPECT_GT(sync.get_snapshots_applied(), 0);
        EXPECT_EQ(sync.get_snapshots_matched(), sync.get_snapshots_applied());
    }
    EXPECT_EQ(process.stop(), 0) << process.stderr_text();
}

TEST(CampaignSnapshot, TwoClientsOverTheRelayProcessShowTheFlandersHostsObjectiveAndFlags) {
    for (const std::string map : {"flanders", "flanders_infantry"}) {
        SCOPED_TRACE(map);
        // A failed ASSERT returns only from this function, so the second map is still played after
        // the first one fails. Each call starts its own relay process and three new games.
        play_flanders_online(map);
    }
}

}  // namespace
