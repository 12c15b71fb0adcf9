// The replication node's rules, with the session put online by hand: the handshake, which input and
// requests the host takes, which snapshots and advances a client takes, the load time-out, the
// input rate and the oversized snapshot. Frames reach the node directly; nothing goes on a wire.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "engine/core/log_capture.h"
#include "engine/input/input.h"
#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_tree.h"
#include "game/battle/battle_input.h"
#include "game/battle/battle_root_fixture.h"
#include "game/battle/barbed_wire.h"
#include "game/battle/coop_battle.h"
#include "game/battle/destructible_crates.h"
#include "game/battle/explosive_barrel.h"
#include "game/battle/session_fixture.h"
#include "game/combat/depot_camera.h"
#include "game/shell/coop.h"
#include "game/shell/core/relay.h"
#include "game/shell/placeholder_scene.h"
#include "game/shell/project_theme.h"

namespace {

using battle_test::FixtureBattle;
using qrv::Array;
using qrv::Dictionary;
using qrv::Variant;
using qrv::Vector2;
using qrv::battle::BattleInput;
using qrv::battle::CoopBattle;
using qrv::shell::Coop;
using Relay = qrv::shell::Relay;

// Records what the node would send instead of sending it.
class RecordingBattle : public CoopBattle {
  public:
    std::vector<Array> inputs;
    // Runs parallel to inputs: entry i is the time at which row i was handed over, read from the
    // clock that now points to, or 0 without a clock.
    std::vector<double> input_times;
    std::vector<qrv::shell::PacketKind> sent;  // every frame's kind, in order
    size_t snapshot_bytes = 0;  // a snapshot of this many bytes of text, when set
    double* now = nullptr;

    // Notes the kind and then passes the frame on, so the base class still does its own work,
    // including its handling of a frame that is too large.
    void send_packet(qrv::shell::PacketKind kind, std::span<const uint8_t> payload) override {
        sent.push_back(kind);
        CoopBattle::send_packet(kind, payload);
    }
    // Does not call the base, so an input row ends here and adds nothing to sent.
    void send_player_input(const Array& packet) override {
        inputs.push_back(packet);
        input_times.push_back(now ? *now : 0.0);
    }
    qrv::battle::SnapshotRecord write_snapshot() override {
        qrv::battle::SnapshotRecord d = CoopBattle::write_snapshot();
        // Adds padding to a real snapshot, so the rest of the record stays as the base class wrote
        // it.
        if (snapshot_bytes) d.set("rows", Variant(std::string(snapshot_bytes, 'x')));
        return d;
    }
};

// One peer of a session, host or client, with a battle and a clock moved by hand. The sync node
// holds a pointer to now, and the lambdas capture this, so a Match must not be copied or moved
// after it is built.
struct Match {
    qrv::Game game;
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    Coop* coop = nullptr;
    FixtureBattle* battle = nullptr;
    RecordingBattle* sync = nullptr;
    double now = 0.0;

    explicit Match(bool host, int human_count = 3, std::string mode = "coop",
                   const std::function<void(qrv::Node& root)>& furnish = {}) {
        qrv::shell::PlaceholderScene::register_all(game.registry());
        game.set_service(std::make_unique<qrv::Input>(game.tree()));
        coop = battle_test::open_menu(game, "coop_battle");
        // The session is put online before the battle is added to the tree, since the battle and
        // its sync node are built for a host or for a client.
        battle_test::go_online(*coop, host, human_count, mode);
        // Props are added to the root before the battle exists, so they are already there when the
        // battle's sync node gathers them.
        if (furnish) furnish(*game.tree().get_root());
        auto made = std::make_unique<FixtureBattle>();
        // The factory has to be set before add_child, as the battle's sync node is already there
        // when that call returns. The cast below is sound because this factory makes nothing but
        // RecordingBattle.
        made->make_sync = [this] {
            auto s = std::make_unique<RecordingBattle>();
            s->now = &now;
            s->real_clock = [this] { return now; };
            return s;
        };
        battle = game.tree().get_root()->add_child(std::move(made));
        sync = static_cast<RecordingBattle*>(battle->sync);
    }
    // Moves the hand-driven clock and the game forward together, one physics step at a time. The
    // step is read from the tree on each call, so a test can change the tick rate after building
    // the Match.
    void steps(int n) {
        const double step = game.tree().get_physics_step();
        for (int i = 0; i < n; ++i) {
            now += step;
            game.iterate(step);
        }
    }
    // Emits the session's own signal, as if the frame had just come in from the given seat. The
    // handlers run before this returns, so results can be checked on the next line.
    void frame(qrv::shell::PacketKind kind, Variant payload, int sender) { coop->packet_received.emit(kind, payload, sender); }
    // Builds an input row in the form a client sends. No range is enforced here, so tests can pass
    // moves longer than 1 and aims off the map.
    Variant input(int64_t epoch, Vector2 move, Vector2 aim, bool tap = false) {
        BattleInput row;
        row.epoch = epoch;
        row.move = move;
        row.aim = aim;
        row.tap_shot = tap;
        return row.to_variant();
    }
};

TEST(CoopBattle, TheHostGoesLiveWhenEveryClientOfThisRoundIsReady) {
    // Three humans: the host in seat 0 and clients in seats 1 and 2, so two reports are needed
    // before the battle is let go.
    Match m(true);
    ASSERT_NE(m.sync, nullptr);
    EXPECT_TRUE(m.battle->hold);
    m.frame(Relay::READY_PACKET, Variant(int64_t(0)), 1);  // another round
    m.frame(Relay::READY_PACKET, Variant(int64_t(1)), 0);  // the host's own seat
    m.frame(Relay::READY_PACKET, Variant(int64_t(1)), 3);  // no such human seat
    m.frame(Relay::READY_PACKET, Variant("1"), 2);         // not a number
    EXPECT_TRUE(m.sync->ready_seats.empty());
    m.frame(Relay::READY_PACKET, Variant(int64_t(1)), 1);
    m.frame(Relay::READY_PACKET, Variant(int64_t(1)), 1);
    EXPECT_EQ(m.sync->ready_seats.size(), 1u) << "a seat reporting twice counts once";
    EXPECT_FALSE(m.sync->is_live);
    m.frame(Relay::READY_PACKET, Variant(int64_t(1)), 2);
    EXPECT_TRUE(m.sync->is_live);
    EXPECT_FALSE(m.battle->hold);
}

// Peers write every round as an integer: a frame naming it any other way, or naming a round that
// only matches when cut short, changes nothing, while the same frame with the integer works.
TEST(CoopBattle, EveryFrameNamesItsRoundByAnInteger) {
    auto bare = [](const Variant& round) { return round; };
    // One kind of frame, with a way to build it around a given round, a counter that goes up by
    // one when it is taken, and the setup in which it would be taken. Without that setup a refusal
    // would prove nothing about the round.
    struct Case {
        const char* what;
        bool host;
        qrv::shell::PacketKind kind;
        int64_t round;  // the one the frame must carry
        std::function<Variant(const Variant& round)> payload;
        std::function<int(Match&)> taken;
        std::function<void(Match&)> prepare;
    };
    const std::function<void(Match&)> live = [](Match& m) {
        m.frame(Relay::READY_PACKET, Variant(int64_t(1)), 1);
        m.frame(Relay::READY_PACKET, Variant(int64_t(1)), 2);
    };
    const Case cases[] = {
        {"a ready report", true, Relay::READY_PACKET, 1, bare,
         [](Match& m) { return int(m.sync->ready_seats.size()); }, [](Match&) {}},
        {"a restart request", true, Relay::REQUEST_PACKET, 1, bare, [](Match& m) { return m.battle->restarts; },
         [live](Match& m) {
             // The order matters: the match goes live first and only then ends, because a restart
             // counts only for a finished battle.
             live(m);
             m.battle->finished = true;
         }},
        {"an input row", true, Relay::INPUT_PACKET, 1,
         [](const Variant& round) {
             BattleInput row;
             row.move = {1, 0};
             Array entries = row.to_variant().get<Array>();
             // The round is the first entry of an input row. The rest of the row stays valid, so
             // the round alone can be the reason for a refusal.
             entries[0] = round;
             return Variant(entries);
         },
         [](Match& m) { return m.sync->get_inputs_applied(); }, live},
        {"a snapshot", false, Relay::SNAPSHOT_PACKET, 1,
         [](const Variant& round) { return Variant(Dictionary{{Variant("epoch"), round}}); },
         [](Match& m) { return m.sync->get_snapshots_applied(); }, [](Match&) {}},
        {"an advance", false, Relay::ADVANCE_PACKET, 2, bare, [](Match& m) { return int(m.coop->epoch - 1); },
         [](Match&) {}},
        {"an advance to the next map", false, Relay::ADVANCE_PACKET, 2,
         [](const Variant& round) { return Variant(Array{round, Variant("flanders")}); },
         [](Match& m) { return int(m.coop->epoch - 1); }, [](Match& m) { m.battle->next_map = "flanders"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Match m(c.host);
        c.prepare(m);
        const int sender = c.host ? 1 : 0;
        const int before = c.taken(m);
        const Variant wrong[] = {
            Variant(double(c.round)),                    // a whole real
            Variant(std::to_string(c.round)),            // a text
            Variant(true),                               // a boolean
            Variant(c.round + (int64_t(1) << 32)),       // the round only when cut to 32 bits
            Variant(std::numeric_limits<int64_t>::min()),
            Variant(Array{Variant(c.round)}),
        };
        // All the wrong rounds go to the same match, and the counter is compared with its starting
        // value each time, so a single one taken by mistake shows under its own text.
        for (const Variant& round : wrong) {
            m.frame(c.kind, c.payload(round), sender);
            EXPECT_EQ(c.taken(m), before) << round.to_string();
        }
        // The same frame with the right integer must be taken. This also shows that the refusals
        // before it left the match in a working state.
        m.frame(c.kind, c.payload(Variant(c.round)), sender);
        EXPECT_EQ(c.taken(m), before + 1);
    }
}

TEST(CoopBattle, TheHostTakesInputOnlyFromLiveClientSeatsOfThisRoundAndBoundsIt) {
    // With two humans the one client sits in seat 1, so a single ready report is enough to go
    // live.
    Match m(true, 2);
    qrv::combat::Runner* remote = m.battle->seats[1];
    m.frame(Relay::INPUT_PACKET, m.input(1, {1, 0}, {0, 0}), 1);
    EXPECT_EQ(m.sync->get_inputs_applied(), 0) << "not live yet";
    m.frame(Relay::READY_PACKET, Variant(int64_t(1)), 1);
    ASSERT_TRUE(m.sync->is_live);

    m.frame(Relay::INPUT_PACKET, m.input(1, {1, 0}, {0, 0}), 0);
    m.frame(Relay::INPUT_PACKET, m.input(1, {1, 0}, {0, 0}), 2);  // at human_count
    m.frame(Relay::INPUT_PACKET, m.input(2, {1, 0}, {0, 0}), 1);  // another round
    EXPECT_EQ(m.sync->get_inputs_applied(), 0);

    // An aim far outside the camera's bounds arrives on them; a tap aims there.
    m.frame(Relay::INPUT_PACKET, m.input(1, {5, 0}, {1.0e9f, -1.0e9f}, true), 1);
    // The move of 5 arrives as a direction of length 1, so a client cannot run faster by sending a
    // longer one. The aim's x is held to the right edge and its y to the top edge.
    ASSERT_EQ(m.sync->get_inputs_applied(), 1);
    const qrv::Rect2 bounds = qrv::combat::DepotCamera::WORLD_BOUNDS;
    EXPECT_EQ(remote->remote.aim, (Vector2{bounds.end().x, bounds.position.y}));
    EXPECT_EQ(remote->remote.direction, (Vector2{1, 0}));
    EXPECT_TRUE(remote->weapon.tap_pending);
    EXPECT_EQ(remote->weapon.tap_target, remote->remote.aim);

    // With input stopped the fighter keeps walking for 0.45 s, then stands.
    m.steps(2);
    const float x0 = remote->get_global_position().x;
    // 0.45 s is 27 steps. After 2 + 12 steps the fighter is still walking; after 30 more, 44 in
    // all or 0.73 s, it must have stopped, so x2 is its resting place.
    m.steps(12);  // 0.2 s
    const float x1 = remote->get_global_position().x;
    EXPECT_GT(x1, x0 + 20.0f);
    m.steps(30);
    const float x2 = remote->get_global_position().x;
    m.steps(12);
    EXPECT_NEAR(remote->get_global_position().x, x2, 0.01f) << "still after the input ran out";

    // No input after the end of the battle.
    m.battle->finished = true;
    m.frame(Relay::INPUT_PACKET, m.input(1, {1, 0}, {0, 0}), 1);
    EXPECT_EQ(m.sync->get_inputs_applied(), 1);
}

TEST(CoopBattle, ARestartIsTakenOnlyAfterTheEndAndOnce) {
    Match m(true);
    m.frame(Relay::READY_PACKET, Variant(int64_t(1)), 1);
    m.frame(Relay::READY_PACKET, Variant(int64_t(1)), 2);
    m.frame(Relay::REQUEST_PACKET, Variant(int64_t(1)), 1);
    EXPECT_EQ(m.battle->restarts, 0) << "the battle is still running";
    m.battle->finished = true;
    m.frame(Relay::REQUEST_PACKET, Variant(int64_t(2)), 1);
    EXPECT_EQ(m.battle->restarts, 0) << "another round";
    m.frame(Relay::REQUEST_PACKET, Variant(int64_t(1)), 1);
    // The first request has already moved the session to round 2, so this one, still naming round
    // 1, comes too late to restart again.
    m.frame(Relay::REQUEST_PACKET, Variant(int64_t(1)), 2);
    EXPECT_EQ(m.battle->restarts, 1);
    EXPECT_EQ(m.coop->epoch, 2);
}

TEST(CoopBattle, AClientTakesOnlyTheHostsSnapshotsOfItsRoundAndTheNextRound) {
    // A client that has not had a snapshot yet. It goes live on the first one it accepts, not on a
    // ready report as the host does.
    Match m(false);
    m.battle->next_map = "flanders";
    EXPECT_FALSE(m.battle->is_physics_processing()) << "a client's own simulation is off";
    Dictionary own{{Variant("epoch"), Variant(int64_t(1))}};
    Dictionary old{{Variant("epoch"), Variant(int64_t(0))}};
    m.frame(Relay::SNAPSHOT_PACKET, Variant(own), 1);
    m.frame(Relay::SNAPSHOT_PACKET, Variant(old), 0);
    // The payload holds the right number but is an array, where a snapshot has to be a dictionary.
    m.frame(Relay::SNAPSHOT_PACKET, Variant(Array{Variant(int64_t(1))}), 0);
    EXPECT_FALSE(m.sync->is_live);
    m.frame(Relay::SNAPSHOT_PACKET, Variant(own), 0);
    EXPECT_TRUE(m.sync->is_live);
    EXPECT_EQ(m.sync->get_snapshots_applied(), 1);

    const Variant refused[] = {
        Variant(int64_t(3)),                                          // two rounds ahead
        Variant(int64_t(1)),                                          // this round
        Variant(2.5),                                                 // not a round
        Variant(Array{Variant(int64_t(2)), Variant("port")}),         // not its next map
        Variant(Array{Variant(int64_t(3)), Variant("flanders")}),     // two rounds ahead
        Variant(Array{Variant(int64_t(2)), Variant("flanders"), 1}),  // three entries
    };
    // Sent one after another to the same match; if one were taken, the epoch would move on and the
    // check after the loop would fail.
    for (const Variant& v : refused)
        m.frame(Relay::ADVANCE_PACKET, v, 0);
    m.frame(Relay::ADVANCE_PACKET, Variant(int64_t(2)), 1);  // not from the host
    EXPECT_EQ(m.coop->epoch, 1);
    m.frame(Relay::ADVANCE_PACKET, Variant(Array{Variant(int64_t(2)), Variant("flanders")}), 0);
    EXPECT_EQ(m.coop->epoch, 2);
    // Taking the advance changes the round and the campaign map together, so the next battle is
    // loaded on the map the host named.
    EXPECT_EQ(m.coop->campaign_map, "flanders");
}

TEST(CoopBattle, APvpClientIgnoresAnAdvanceWithAMap) {
    Match m(false, 4, "pvp");
    m.battle->next_map = "flanders";
    // This same frame is taken in coop, where the map matches next_map. In pvp only the bare
    // integer moves the round on.
    m.frame(Relay::ADVANCE_PACKET, Variant(Array{Variant(int64_t(2)), Variant("flanders")}), 0);
    EXPECT_EQ(m.coop->epoch, 1);
    m.frame(Relay::ADVANCE_PACKET, Variant(int64_t(2)), 0);
    EXPECT_EQ(m.coop->epoch, 2);
}

TEST(CoopBattle, AMatchNotLiveWithinTwelveSecondsEndsTheSession) {
    Match m(false);
    // 660 steps are 11 s, still within the limit. The 61 after them reach 721 steps, one past 12
    // s, so that rounding in the summed time cannot decide the result.
    m.steps(60 * 11);
    EXPECT_TRUE(m.coop->online);
    m.steps(61);
    EXPECT_FALSE(m.coop->online);
    EXPECT_EQ(m.coop->status, "Не все игроки загрузили поле.");
}

TEST(CoopBattle, QueuedShotsStayUnderTheRelaysRateAtAnyPhysicsRate) {
    for (int ticks : {30, 60, 120, 240, 1000}) {
        Match m(false);
        m.game.tree().set_physics_ticks_per_second(ticks);
        m.frame(Relay::SNAPSHOT_PACKET, Variant(Dictionary{{Variant("epoch"), Variant(int64_t(1))}}), 0);
        ASSERT_TRUE(m.sync->is_live);
        const int steps = ticks * 3;
        for (int i = 0; i < steps; ++i) {
            // A new shot is queued before every step, the heaviest load a player could cause. The
            // aim's x changes with each press while y stays at 7.
            m.sync->last_aim = {float(i), 7.0f};
            m.sync->queued_fire = true;
            m.steps(1);
        }
        // In every second of real time, at most 100 frames (the relay's limit), with room to spare.
        const auto& t = m.sync->input_times;
        ASSERT_FALSE(t.empty());
        size_t most = 0;
        // A sliding window over the send times: b takes each row in turn, and a moves up until
        // both lie less than a second apart, so b - a + 1 is the number of rows in that second.
        for (size_t a = 0, b = 0; b < t.size(); ++b) {
            while (t[b] - t[a] >= 1.0) ++a;
            most = std::max(most, b - a + 1);
        }
        EXPECT_LE(most, 81u) << ticks << " steps a second";
        // The lower bound stops the limit from being met by sending too little. At 30 steps a
        // second at least 29 rows must go out, and from 60 steps upward at least 59.
        EXPECT_GE(most, std::min(ticks, 60) - 1) << "a queued shot still goes out at once at " << ticks;
        // Each row carries the aim of its press and no assist.
        const Array& last = m.sync->inputs.back();
        // In a row, entry 2 is the aim, entry 4 the shot and entry 6 the assist.
        EXPECT_EQ(last[2].get<Vector2>().y, 7.0f);
        EXPECT_EQ(last[4], Variant(true));
        EXPECT_EQ(last[6], Variant(false));
    }
}

TEST(CoopBattle, SnapshotsGoOutTwentyTimesASecondAndReadinessEveryThirtyFiveHundredths) {
    auto count = [](const RecordingBattle& sync, qrv::shell::PacketKind kind) {
        return std::count(sync.sent.begin(), sync.sent.end(), kind);
    };
    for (int ticks : {60, 120}) {
        SCOPED_TRACE(ticks);
        Match host(true, 2);
        host.game.tree().set_physics_ticks_per_second(ticks);
        host.frame(Relay::READY_PACKET, Variant(int64_t(1)), 1);
        ASSERT_TRUE(host.sync->is_live);
        host.steps(ticks * 10);
        // Ten seconds at 20 a second, one in 3 steps at 60 and one in 6 at 120. The count is
        // exact, so a timer that slipped by one step each time would fail: 600 / 4 gives only 150.
        EXPECT_EQ(count(*host.sync, Relay::SNAPSHOT_PACKET), 200);

        // At once, then every 0.35 s: 22 by 7.7 s (the 23rd is due at 7.71 s).
        Match client(false, 2);
        client.game.tree().set_physics_ticks_per_second(ticks);
        // Integer arithmetic gives whole steps at both rates: 462 at 60 and 924 at 120. The 22nd
        // report comes 21 * 0.35 = 7.35 s after the first, well before the end.
        client.steps(ticks * 77 / 10);
        EXPECT_EQ(count(*client.sync, Relay::READY_PACKET), 22);
        EXPECT_EQ(count(*client.sync, Relay::SNAPSHOT_PACKET), 0);
    }
}

TEST(CoopBattle, AnOversizedSnapshotGoesOutAsItsRoundAloneAndIsLogged) {
    Match m(true, 2);
    m.frame(Relay::READY_PACKET, Variant(int64_t(1)), 1);
    // The padding alone is as long as the largest frame, so with the rest of the record around it
    // the snapshot must go over the limit.
    m.sync->snapshot_bytes = Relay::MAX_FRAME;
    qrv::LogCapture log;
    // Three steps are 0.05 s, one snapshot interval. The log capture has to exist before them, or
    // the warning would not be caught.
    m.steps(3);
    EXPECT_GE(m.sync->get_snapshots_shrunk(), 1);
    EXPECT_TRUE(log.contains(qrv::LogLevel::WARNING, "exceeds the 131072-byte frame limit"));
    // Going over the limit costs one snapshot's contents, not the session.
    EXPECT_TRUE(m.coop->online);
}

TEST(CoopBattle, EscapeLeavesTheSession) {
    Match m(false);
    auto key = std::make_shared<qrv::InputEventKey>();
    key->keycode = qrv::Key::ESCAPE;
    key->pressed = true;
    qrv::Input::of(&m.game.tree())->parse_input_event(key);
    // The key event is buffered by the input service, so it takes a step before the battle sees
    // it.
    m.steps(1);
    EXPECT_FALSE(m.coop->online);
    EXPECT_EQ(m.coop->status, "Вы вышли из сессии.");
}

TEST(CoopBattle, PropsAreGatheredGroupByGroupAndAClientsPickupsStayIdle) {
    // Declared before the Match because the furnish lambda fills it through a reference while the
    // Match is being constructed.
    std::vector<qrv::ObjectId> made;
    Match m(false, 3, "coop", [&made](qrv::Node& root) {
        // Placed out of order: wire, crates, barrel, crates.
        auto* wire = root.add_child(qrv::battle::barbed_wire::make(1));
        auto* crates_a = root.add_child(qrv::battle::destructible_crates::make());
        auto* barrel = root.add_child(qrv::battle::explosive_barrel::make());
        auto* crates_b = root.add_child(qrv::battle::destructible_crates::make());
        // The expected order is crates, barrel, wire, and the two crates in the order they were
        // added. Snapshots of props can refer to a place in this list only if host and client
        // build it alike.
        made = {crates_a->get_instance_id(), crates_b->get_instance_id(), barrel->get_instance_id(),
                wire->get_instance_id()};
    });
    EXPECT_EQ(m.sync->props, made);
    qrv::Node* drops = m.battle->get_node("MedkitDrops");
    ASSERT_EQ(drops->get_child_count(), 1);
    // On a client the drops and effects do not run by themselves, while on the host, checked
    // below, they do.
    EXPECT_FALSE(drops->get_child(0)->is_physics_processing());
    EXPECT_FALSE(m.battle->effects->is_processing());

    Match host(true);
    EXPECT_TRUE(host.battle->get_node("MedkitDrops")->get_child(0)->is_physics_processing());
    EXPECT_TRUE(host.battle->effects->is_physics_processing());
}

TEST(CoopBattle, AClientQueuesAThrowOnReleaseAndAShotOnPress) {
    Match m(false);
    qrv::Input* input = qrv::Input::of(&m.game.tree());
    qrv::combat::Runner* local = m.battle->local_fighter();
    ASSERT_EQ(local, m.battle->seats[1]);
    // Not live yet: nothing is captured.
    input->parse_input_event(qrv::InputEventAction::make("fire", true));
    m.steps(1);
    EXPECT_FALSE(m.sync->queued_fire);
    m.frame(Relay::SNAPSHOT_PACKET, Variant(Dictionary{{Variant("epoch"), Variant(int64_t(1))}}), 0);
    ASSERT_TRUE(m.sync->is_live);
    // This empty row only goes into the recording. It makes the list non-empty, so the size taken
    // next is a known starting point for the row that should follow.
    m.sync->send_player_input(Array{});  // the row count below starts here
    const size_t sent = m.sync->inputs.size();

    input->parse_input_event(qrv::InputEventAction::make("throw_grenade", true));
    // Flushing hands the buffered events over at once, without a step, so the state between the
    // press and the release can be checked before a row is sent.
    input->flush_buffered_events();
    EXPECT_TRUE(local->throws.throw_held);
    input->parse_input_event(qrv::InputEventAction::make("throw_grenade", false));
    input->flush_buffered_events();
    EXPECT_FALSE(local->throws.throw_held);
    EXPECT_TRUE(m.sync->queued_grenade);
    // Moves real time on without simulating anything, so that the limit on the input rate cannot
    // hold back the row carrying the throw.
    m.now += 1.0;
    m.steps(1);
    ASSERT_GT(m.sync->inputs.size(), sent);
    // Entry 5 of a row is the throw. The flag is cleared once the row is out, so one release gives
    // one grenade.
    EXPECT_EQ(m.sync->inputs.back()[5], Variant(true));
    EXPECT_FALSE(m.sync->queued_grenade);

    // A fighter whose grenades are locked throws nothing; its weapons off, nothing at all.
    local->throws.grenade_unlocked = false;
    input->parse_input_event(qrv::InputEventAction::make("throw_grenade", true));
    input->flush_buffered_events();
    EXPECT_FALSE(local->throws.throw_held);
    local->gate.weapons_enabled = false;
    input->parse_input_event(qrv::InputEventAction::make("fire", true));
    input->flush_buffered_events();
    EXPECT_FALSE(m.sync->queued_fire);
    local->gate.weapons_enabled = true;
    // The action is still down from the press made while the weapons were off, so it is released
    // first to make the next one a fresh press.
    input->parse_input_event(qrv::InputEventAction::make("fire", false));
    input->parse_input_event(qrv::InputEventAction::make("fire", true));
    input->flush_buffered_events();
    EXPECT_TRUE(m.sync->queued_fire);
}

TEST(CoopBattle, AClientEasesActorsTowardTheirReplicatedPlaces) {
    Match m(false);
    qrv::combat::Runner* actor = m.battle->seats[2];
    actor->set_global_position({0, 0});
    m.sync->locations[actor->get_instance_id()] = {100, 0};
    // A default id belongs to no living object, and its entry has to be dropped from the map while
    // the real one stays.
    m.sync->locations[qrv::ObjectId()] = {5, 5};  // an actor that is gone
    m.game.iterate(1.0 / 60.0);
    const float x = actor->get_global_position().x;
    // One step covers 1 - exp(-25 / 60), about 0.34 of the way, so the actor stands near x = 34.
    // The exponential keeps the speed the same at any frame rate: two half steps leave the same
    // remainder as one whole step.
    EXPECT_NEAR(x, 100.0f * float(1.0 - std::exp(-25.0 / 60.0)), 0.5f);
    EXPECT_EQ(m.sync->locations.size(), 1u);
}

}  // namespace
