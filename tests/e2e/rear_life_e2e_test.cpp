// Rear life played online through the relay process: a host and two clients load the field, go
// live, a client's keys walk its player on the host, the host's strikes and falls reach the
// clients, and a host that sends hostile rows changes nothing it should not; a client that never
// loads ends the host's match with the load time-out's text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "coop_players.h"
#include "e2e/relay_harness.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/input/input.h"
#include "engine/scene/scene_tree.h"
#include "game/battle/battle_scenes.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/pixel_battle.h"
#include "game/combat/runner.h"
#include "game/flanders/fields.h"
#include "game/flanders/harvest_tree.h"
#include "game/flanders/rear_life_network.h"
#include "game/flanders/train.h"
#include "game/shell/core/relay.h"
#include "game/shell/core/rules.h"

namespace coop_e2e {
namespace {

using qrv::flanders::Fields;
using qrv::flanders::HarvestTree;
using Relay = qrv::shell::Relay;
using Rules = qrv::shell::Rules;

Fields* field_of(Player& p) {
    auto* frame = dynamic_cast<qrv::combat::pixel_battle*>(p.game->tree().get_current_scene());
    return frame ? dynamic_cast<Fields*>(frame->get_level()) : nullptr;
}

bool live(Player& p) {
    Fields* f = field_of(p);
    return f && f->network() && f->network()->is_live();
}

void install_rear_life(Player& p, const std::string& url) {
    p.env["PELLIDOR_COOP_URL"] = url;
    install_play(p, Fields::register_scenes);
    p.coop->field_scenario = Rules::REAR_LIFE;
}

TEST(RearLifeOnline, AHostAndTwoClientsPlayTheFieldThroughTheRelayProcess) {
    relay_e2e::RelayProcess process;
    const uint16_t port = relay_e2e::start_on_free_port(process);
    ASSERT_TRUE(process.ready()) << process.ready_line();
    const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/pellidor-coop/";

    Player host("host"), one("one"), two("two");
    for (Player* p : {&host, &one, &two}) install_rear_life(*p, url);
    Loop loop{{&host, &one, &two}, {}};
    host.coop->begin("host", 0, false, "fields");
    ASSERT_TRUE(loop.until([&] { return host.coop->waiting_count == 1; })) << host.coop->status;
    one.coop->begin("join", 1, false, "fields");
    ASSERT_TRUE(loop.until([&] { return host.coop->waiting_count == 2; })) << host.coop->status;
    // The third seat fills the room, and the match starts by itself.
    two.coop->begin("join", 2, false, "fields");
    ASSERT_TRUE(loop.until([&] { return live(host) && live(one) && live(two); }))
        << host.coop->status << " / " << one.coop->status << " / " << two.coop->status;

    Fields* h = field_of(host);
    Fields* c1 = field_of(one);
    Fields* c2 = field_of(two);
    ASSERT_TRUE(h && c1 && c2);
    for (Fields* f : {h, c1, c2}) ASSERT_EQ(f->player_count(), 3);
    EXPECT_EQ(c1->local_fighter(), c1->player(1));
    EXPECT_EQ(c2->local_fighter(), c2->player(2));
    EXPECT_TRUE(h->player(1)->is_physics_processing()) << "the host runs every player once live";
    EXPECT_FALSE(c1->player(1)->is_physics_processing()) << "a client runs none";

    // Client one holds "move_right": its player walks on the host and on both clients; let go, it stops.
    const qrv::Vector2 start = h->player(1)->get_position();
    qrv::Input* keys = qrv::Input::of(&one.game->tree());
    ASSERT_NE(keys, nullptr);
    keys->action_press("move_right");
    ASSERT_TRUE(loop.until([&] { return h->player(1)->get_position().x > start.x + 60.0f; }));
    ASSERT_TRUE(loop.until([&] { return c2->player(1)->get_position().x > start.x + 40.0f; }))
        << "the other client sees it walk";
    keys->action_release("move_right");
    loop.run_for(std::chrono::milliseconds(700));
    const qrv::Vector2 stopped = h->player(1)->get_position();
    loop.run_for(std::chrono::milliseconds(400));
    EXPECT_EQ(h->player(1)->get_position(), stopped) << "the input ended: the player stands";

    // Five strikes between two snapshots reach a client in one: its health goes 5 → 0. The first tree
    // is emptied on the host before any log lies; the second keeps its logs.
    const qrv::Vector2 at = h->player(0)->get_global_position();
    std::vector<int> healths;
    for (int id : {4, 5}) {
        h->tree(id)->set_global_position(at + qrv::Vector2(40.0f, id == 4 ? -20.0f : 20.0f));
        for (int i = 0; i < 5; ++i) h->strike(id, at);
        ASSERT_EQ(h->tree(id)->get_health(), 0);
    }
    h->changed_trees.at(4).taken = 7;
    loop.also = [&] { healths.push_back(c1->tree(4)->get_health()); };
    ASSERT_TRUE(loop.until([&] { return c1->tree(5)->is_felled() && c2->tree(5)->is_felled(); }));
    loop.also = {};
    for (int hp : healths) EXPECT_TRUE(hp == 5 || hp == 0) << "no strike in between: " << hp;
    for (Fields* f : {c1, c2}) {
        EXPECT_TRUE(f->tree(4)->is_felled());
        EXPECT_EQ(f->tree(4)->get_fall_direction(), h->changed_trees.at(4).direction);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(f->log_pickup(4 * 3 + i), nullptr) << "the emptied tree lays no log";
            EXPECT_NE(f->log_pickup(5 * 3 + i), nullptr);
        }
    }

    // Hostile rows from the host: its own sync is quiet, the test's frames speak in its place.
    h->network()->set_physics_process(false);
    loop.run_for(std::chrono::milliseconds(300));
    qrv::Array good = h->network()->snapshot();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto with_player = [&](qrv::Array row) {
        qrv::Array s = good;
        qrv::Array players = s[1].get<qrv::Array>();
        players[0] = qrv::Variant(std::move(row));
        s[1] = qrv::Variant(players);
        return s;
    };
    const qrv::Vector2 seen = c1->network()->received_positions[0];
    struct Hostile {
        const char* what;
        qrv::Array snapshot;
    };
    const Hostile hostile[] = {
        {"a non-finite position", with_player({qrv::Variant(qrv::Vector2(nan, 0.0f)), qrv::Variant(1.0),
                                               qrv::Variant(int64_t(0)), qrv::Variant(0.0)})},
        {"a row of the wrong shape", with_player({qrv::Variant(qrv::Vector2(10.0f, 10.0f))})},
        {"facing a third way", with_player({qrv::Variant(qrv::Vector2(10.0f, 10.0f)), qrv::Variant(0.0),
                                            qrv::Variant(int64_t(0)), qrv::Variant(0.0)})},
    };
    for (const Hostile& c : hostile) {
        SCOPED_TRACE(c.what);
        const int before = one.received[size_t(Relay::SNAPSHOT_PACKET)];
        host.coop->send(Relay::SNAPSHOT_PACKET, qrv::Variant(c.snapshot));
        ASSERT_TRUE(loop.until([&] { return one.received[size_t(Relay::SNAPSHOT_PACKET)] > before; }));
        EXPECT_EQ(c1->network()->received_positions[0], seen);
    }
    // Far positions and seats out of range are clamped: the player to the camera, the shovel to the
    // last seat.
    qrv::Array far = with_player({qrv::Variant(qrv::Vector2(5.0e5f, 5.0e5f)), qrv::Variant(1.0),
                                  qrv::Variant(int64_t(0)), qrv::Variant(0.0)});
    qrv::Array train = far[3].get<qrv::Array>();
    train[2] = qrv::Variant(int64_t(9));
    train[3] = qrv::Variant(0.5);
    far[3] = qrv::Variant(train);
    const int before = one.received[size_t(Relay::SNAPSHOT_PACKET)];
    host.coop->send(Relay::SNAPSHOT_PACKET, qrv::Variant(far));
    ASSERT_TRUE(loop.until([&] { return one.received[size_t(Relay::SNAPSHOT_PACKET)] > before; }));
    EXPECT_EQ(c1->network()->received_positions[0], Fields::CAMERA_BOUNDS.end());
    EXPECT_EQ(c1->station()->shoveler, 2);

    for (Player* p : {&host, &one, &two}) p->coop->leave_battle();
    EXPECT_EQ(process.stop(), 0) << process.stderr_text();
}

TEST(RearLifeOnline, AClientThatNeverLoadsEndsTheMatchWithTheLoadTimeOut) {
    relay_e2e::RelayProcess process;
    const uint16_t port = relay_e2e::start_on_free_port(process);
    ASSERT_TRUE(process.ready()) << process.ready_line();
    const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/pellidor-coop/";

    Player host("host"), guest("guest");
    for (Player* p : {&host, &guest}) install_rear_life(*p, url);
    Loop both{{&host, &guest}, {}};
    host.coop->begin("host", 0, false, "fields");
    ASSERT_TRUE(both.until([&] { return host.coop->waiting_count == 1; })) << host.coop->status;
    guest.coop->begin("join", 1, false, "fields");
    ASSERT_TRUE(both.until([&] { return host.coop->can_start_room(); })) << host.coop->status;
    host.coop->start_room();
    // The guest's game stops here: it never opens the field nor says it is ready.
    Loop alone{{&host}, {}};
    ASSERT_TRUE(alone.until([&] { return field_of(host) != nullptr; }));
    EXPECT_FALSE(live(host));
    ASSERT_TRUE(alone.until([&] { return field_of(host) == nullptr; }, std::chrono::seconds(25)));
    EXPECT_EQ(host.coop->status, qrv::flanders::rear_life_network::TIMEOUT_TEXT);
    EXPECT_FALSE(host.coop->online);
    EXPECT_EQ(process.stop(), 0) << process.stderr_text();
}

}  // namespace
}  // namespace coop_e2e
