// The artillery range online, headless: a host and two clients as three games in one process, the
// host's frames handed to the clients as the relay would. Readiness, the snapshot's replay, a client
// held back across a line's end, requests, restart, the load time-out and the rows the peers drop.
#include <gtest/gtest.h>

#include "artillery_fixture.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/combat/runner.h"
#include "game/flanders/debris.h"
#include "game/flanders/landscape.h"
#include "game/models/zombie_player_art.h"

namespace {

using namespace qrv;
using artillery_test::Peer;
using flanders::Artillery;
using shell::Relay;

// Builds the two-entry payload [epoch, value] used here for input, requests and restarts. The
// default of 4 is the round a Peer sets in its constructor; a test passes 3 to pose as a peer
// still in the round before. Ready and advance packets carry the bare integer instead.
Variant epoch_array(Variant second, int64_t epoch = 4) {
    return Variant(Array{Variant(epoch), std::move(second)});
}

// Takes a three-seat range live. The host needs a ready from each client seat, 1 and 2, so both
// come first; the snapshot is taken only after that and handed over with sender 0, the host's
// seat. A client gets no ready packet here: the host's snapshot is what makes it live.
void go_live(Peer& host, std::vector<Peer*> clients) {
    host.frame(Relay::READY_PACKET, Variant(int64_t(4)), 1);
    host.frame(Relay::READY_PACKET, Variant(int64_t(4)), 2);
    for (Peer* c : clients) c->frame(Relay::SNAPSHOT_PACKET, host.net()->snapshot(), 0);
}

// Each Peer is a separate game whose clock moves only when its own steps or seconds is called, and
// nothing passes between them unless the test hands it over. So the clients stand still while the
// host runs, and the host stands still while they glide.
TEST(ArtilleryNetwork, AHostAndTwoClientsFromReadyToRestart) {
    Peer host(0), one(1), two(2);
    for (Peer* p : {&host, &one, &two}) {
        ASSERT_NE(p->range(), nullptr);
        ASSERT_NE(p->net(), nullptr);
        ASSERT_EQ(p->range()->players.size(), 3u);
        EXPECT_EQ(p->range()->status_label()->get_text(), "Ожидание отряда…");
        EXPECT_TRUE(p->range()->fire_line_button()->is_disabled());
        EXPECT_TRUE(p->range()->restart_button()->is_disabled());
        EXPECT_EQ(p->range()->pause_button(), nullptr) << "no pause online";
        EXPECT_EQ(p->range()->restart_button()->get_text(), "Заново всем");
        const auto fighters = p->range()->player_list();
        // The second seat starts 0.7 cells further in v than the first.
        EXPECT_NEAR(flanders::Landscape::cell_at(fighters[1]->get_global_position()).y -
                        flanders::Landscape::cell_at(fighters[0]->get_global_position()).y,
                    0.7f, 1e-3f);
        for (combat::Runner* f : fighters) EXPECT_FALSE(f->is_physics_processing()) << "nobody moves before live";
    }
    // The local fighter is picked by seat: seat 1 plays the second entry of the player list, which
    // has the same order on each peer.
    EXPECT_EQ(one.range()->local_fighter(), one.range()->player_list()[1]);

    // The first packet names round 3 and is ignored. The second is good but comes from seat 1
    // alone, so seat 2 is still awaited. go_live then sends seat 1's ready again, which must do no
    // harm.
    host.frame(Relay::READY_PACKET, Variant(int64_t(3)), 1);
    host.frame(Relay::READY_PACKET, Variant(int64_t(4)), 1);
    EXPECT_FALSE(host.net()->live) << "a ready of the last round counts for nothing; one client loads";
    go_live(host, {&one, &two});
    ASSERT_TRUE(host.net()->live);
    // Once live, the host runs physics for all three fighters, the remote ones too. On the clients
    // physics stays off even for their own fighter, because positions come from the host's
    // snapshots.
    for (combat::Runner* f : host.range()->player_list()) {
        EXPECT_TRUE(f->is_physics_processing());
        EXPECT_TRUE(f->vitals.invulnerable);
    }
    for (Peer* c : {&one, &two}) {
        EXPECT_TRUE(c->net()->live);
        for (combat::Runner* f : c->range()->player_list()) EXPECT_FALSE(f->is_physics_processing());
    }

    // The host's barrage and the client's input.
    one.frame(Relay::SNAPSHOT_PACKET, host.net()->snapshot(), 0);
    // The vector (3, 4) has length 5, so the host must scale it down to (0.6, 0.8); otherwise a
    // client could ask for five times the normal push.
    host.frame(Relay::INPUT_PACKET, epoch_array(Variant(Vector2(3.0f, 4.0f))), 1);
    combat::Runner* remote = host.range()->player_list()[1];
    EXPECT_NEAR(remote->remote.direction.length(), 1.0f, 1e-5f) << "limited to length 1";
    EXPECT_FLOAT_EQ(remote->remote.time, 0.3f);
    const Vector2 start = remote->get_global_position();
    // These 4 seconds are 240 host steps with no further input packet, long enough for the first
    // shells to land. The single input above must account for the distance checked next.
    host.seconds(4.0);
    EXPECT_GT(remote->get_global_position().distance_to(start), 10.0f) << "moved by the client's input";
    ASSERT_GT(host.range()->impact_count(), 0);
    // The count, clock and mask are compared before the client takes a step, so the replay has to
    // happen while the packet is handled. Only the positions need time: they are checked after
    // half a second of gliding, within 1 unit.
    for (Peer* c : {&one, &two}) {
        c->frame(Relay::SNAPSHOT_PACKET, host.net()->snapshot(), 0);
        EXPECT_EQ(c->range()->impact_count(), host.range()->impact_count());
        EXPECT_DOUBLE_EQ(c->range()->elapsed(), host.range()->elapsed());
        EXPECT_TRUE(c->range()->damage_mask() == host.range()->damage_mask());
        c->seconds(0.5);
        EXPECT_NEAR(c->range()->player_list()[1]->get_global_position().distance_to(remote->get_global_position()),
                    0.0f, 1.0f)
            << "each player glides to where the host has it";
        EXPECT_EQ(c->range()->impact_count(), host.range()->impact_count()) << "a client fires only what it is told";
    }

    // A client's fire line and restart go through the host.
    host.frame(Relay::REQUEST_PACKET, epoch_array(Variant("fire_line")), 2);
    EXPECT_TRUE(host.range()->line_active());
    two.frame(Relay::SNAPSHOT_PACKET, host.net()->snapshot(), 0);
    EXPECT_TRUE(two.range()->line_active());
    EXPECT_EQ(two.range()->line_seed(), host.range()->line_seed());
    // The same request is sent twice, first with round 3 and then with round 4. Only the one
    // naming the current round moves the host on to 5, so a late packet cannot restart a range
    // twice.
    host.frame(Relay::REQUEST_PACKET, epoch_array(Variant("restart"), 3), 1);
    EXPECT_EQ(host.coop->epoch, 4) << "a stale restart does nothing";
    host.frame(Relay::REQUEST_PACKET, epoch_array(Variant("restart")), 1);
    EXPECT_EQ(host.coop->epoch, 5);
    // The new scene takes over as the game iterates, so the fighters and ranges fetched earlier
    // must not be used past this point. The loop below asks range() afresh.
    host.steps(2);
    for (Peer* c : {&one, &two}) {
        // A client at round 4 accepts 5 and nothing else: 6 would skip a round, so it is refused
        // and the epoch stays at 4.
        c->frame(Relay::ADVANCE_PACKET, Variant(int64_t(6)), 0);
        EXPECT_EQ(c->coop->epoch, 4) << "only the next round is taken";
        c->frame(Relay::ADVANCE_PACKET, Variant(int64_t(5)), 0);
        EXPECT_EQ(c->coop->epoch, 5);
        c->steps(2);
    }
    for (Peer* p : {&host, &one, &two}) {
        ASSERT_NE(p->range(), nullptr);
        EXPECT_EQ(p->range()->impact_count(), 0) << "a new range";
        EXPECT_FALSE(p->net()->live);
    }
    // These two packets were enough to go live before the restart. With the round now at 5 they
    // are stale, and readiness has to be gathered again from both seats.
    host.frame(Relay::READY_PACKET, Variant(int64_t(4)), 1);
    host.frame(Relay::READY_PACKET, Variant(int64_t(4)), 2);
    EXPECT_FALSE(host.net()->live) << "the ready packets of the old round";
    host.frame(Relay::READY_PACKET, Variant(int64_t(5)), 1);
    host.frame(Relay::READY_PACKET, Variant(int64_t(5)), 2);
    EXPECT_TRUE(host.net()->live);
}

// With two humans a single ready from seat 1 makes the host live. The client is given three
// snapshots in all, and the last must carry it over the end of one line, a stretch of barrage and
// the start of another.
TEST(ArtilleryNetwork, AClientHeldBackAcrossALinesEndEndsWhereTheHostIs) {
    Peer host(0, 2), late(1, 2);
    host.frame(Relay::READY_PACKET, Variant(int64_t(4)), 1);
    late.frame(Relay::SNAPSHOT_PACKET, host.net()->snapshot(), 0);
    ASSERT_TRUE(late.net()->live);
    host.seconds(3.5);
    // Line shells fall about 0.28 s apart from 0.35 s on, so after 1.5 s four or five of the 30
    // have landed. That leaves the client in the middle of the line, which the two checks on
    // line_hits make sure of.
    host.range()->start_fire_line();
    host.seconds(1.5);
    late.frame(Relay::SNAPSHOT_PACKET, host.net()->snapshot(), 0);
    ASSERT_GT(late.range()->line_hits(), 0);
    ASSERT_LT(late.range()->line_hits(), 30);
    // The host finishes that line, resumes the barrage, and starts another line; none of it reaches
    // the client until the end.
    host.seconds(10.5);
    ASSERT_FALSE(host.range()->line_active());
    host.range()->start_fire_line();
    host.seconds(2.0);
    ASSERT_EQ(host.range()->line_number(), 2);
    late.frame(Relay::SNAPSHOT_PACKET, host.net()->snapshot(), 0);

    Artillery* h = host.range();
    Artillery* c = late.range();
    EXPECT_EQ(c->impact_count(), h->impact_count());
    EXPECT_EQ(c->line_number(), 2);
    EXPECT_EQ(c->line_hits(), h->line_hits());
    EXPECT_TRUE(c->damage_mask() == h->damage_mask()) << "every missed shell fired, in the host's order";
    EXPECT_EQ(c->standing_count(), h->standing_count());
    EXPECT_EQ(c->debris()->get_pieces().size(), h->debris()->get_pieces().size());
    // The strictest of these checks: tree fragments draw from this generator, so a shell left out,
    // repeated or fired out of turn can leave its state different even where the counts agree.
    EXPECT_EQ(c->generator().get_state(), h->generator().get_state()) << "the fragments' generator kept in step";
}

TEST(ArtilleryNetwork, RowsThePeersDrop) {
    Peer host(0, 2), client(1, 2);
    host.frame(Relay::READY_PACKET, Variant(int64_t(4)), 1);
    ASSERT_TRUE(host.net()->live);
    host.seconds(3.5);
    // A good snapshot has five entries: the round, the barrage clock, the impact count, the player
    // rows and the fire-line row. The indices 0 to 4 passed to changed below follow that order.
    const Array good = host.net()->snapshot().get<Array>();
    // Each call starts from the good snapshot and replaces one entry, so a rejected case can be
    // put down to that entry alone. The cases rely on good itself staying as it was taken.
    auto changed = [&good](size_t at, Variant v) {
        Array a = good;
        a[at] = std::move(v);
        return Variant(a);
    };
    struct Whole {
        const char* what;
        Variant snapshot;
        int sender;
    };
    const Array one_row{good[3].get<Array>()[0]};
    // Types are matched exactly, with no conversion between numbers: the clock must be real, so
    // the integer 3 fails, and the count must be an integer, so 3.0 fails. The first case carries
    // an unaltered snapshot, so only its sender, seat 1, can be the ground for dropping it.
    const std::vector<Whole> dropped = {
        {"from a client seat", Variant(good), 1},
        {"of another round", changed(0, Variant(int64_t(3))), 0},
        {"four entries", Variant(Array(std::vector<Variant>(good.begin(), good.begin() + 4))), 0},
        {"an integer clock", changed(1, Variant(int64_t(3))), 0},
        {"a clock not finite", changed(1, Variant(INFINITY)), 0},
        {"a real count", changed(2, Variant(3.0)), 0},
        {"a player list of another length", changed(3, Variant(one_row)), 0},
        {"a fire-line row that is no array", changed(4, Variant(int64_t(1))), 0},
        {"a dictionary", Variant(Dictionary{}), 0},
    };
    // The client has not gone live yet, so a snapshot taken even in part would show as live or as
    // a count above 0. One client serves all the cases, and must be as untouched after the last as
    // after the first.
    for (const Whole& c : dropped) {
        client.frame(Relay::SNAPSHOT_PACKET, c.snapshot, c.sender);
        EXPECT_FALSE(client.net()->live) << c.what;
        EXPECT_EQ(client.range()->impact_count(), 0) << c.what;
    }

    // Fire-line rows of the wrong shape are ignored; the rest of the snapshot still applies.
    host.range()->start_fire_line();
    host.seconds(1.0);
    // In this row entry 0 is the line's number, 1 its seed and 3 its active flag. It is taken from
    // a line really under way, so each case below spoils a row that would otherwise be accepted.
    Array line = host.range()->fire_line_snapshot().get<Array>();
    auto line_with = [&line](size_t at, Variant v) {
        Array a = line;
        a[at] = std::move(v);
        return Variant(a);
    };
    // The seed has to fit an unsigned 32-bit value. 4294967296 is the first that does not and
    // would wrap to 0, while -1 would wrap to 4294967295. Line numbers begin at 1, so 0 cannot
    // name a line.
    const std::vector<std::pair<const char*, Variant>> bad_lines = {
        {"a seed past 32 bits", line_with(1, Variant(int64_t(4294967296)))},
        {"a negative seed", line_with(1, Variant(int64_t(-1)))},
        {"a real seed", line_with(1, Variant(double(line[1].get<int64_t>())))},
        {"a real number", line_with(0, Variant(1.0))},
        {"an active flag that is no boolean", line_with(3, Variant(int64_t(1)))},
        {"line zero", line_with(0, Variant(int64_t(0)))},
        {"three entries", Variant(Array(std::vector<Variant>(line.begin(), line.begin() + 3)))},
    };
    // The barrage part comes from good, taken a second before the host's present state. The counts
    // still agree because the host's barrage is held while its line runs. A line number of 0 means
    // the client has started no line.
    for (const auto& [what, row] : bad_lines) {
        client.frame(Relay::SNAPSHOT_PACKET, changed(4, row), 0);
        EXPECT_EQ(client.range()->line_number(), 0) << what;
        EXPECT_EQ(client.range()->impact_count(), host.range()->impact_count()) << what << ": the barrage applies";
    }
    // A malformed player row is skipped alone.
    Array rows = good[3].get<Array>();
    // A row is a position and a velocity. Row 0 has a NaN position and must leave the old target
    // alone, while row 1 beside it is applied, with its velocity of 900 cut to the run speed.
    rows[0] = Variant(Array{Variant(Vector2(NAN, 0.0f)), Variant(Vector2())});
    rows[1] = Variant(Array{Variant(Vector2(12.0f, 34.0f)), Variant(Vector2(900.0f, 0.0f))});
    const Vector2 before = client.net()->target_positions[0];
    client.frame(Relay::SNAPSHOT_PACKET, changed(3, Variant(rows)), 0);
    EXPECT_EQ(client.net()->target_positions[0], before);
    EXPECT_EQ(client.net()->target_positions[1], Vector2(12.0f, 34.0f));
    const float run = client.range()->player_list()[1]->movement.run_speed;
    EXPECT_NEAR(client.range()->appearance_list()[1]->replicated_velocity.length(), run, 1e-3f)
        << "limited to the fighter's run speed";

    // The host drops what does not fit.
    const Vector2 remote_before = host.range()->player_list()[1]->remote.direction;
    // With two humans the seats are 0 and 1, so sender 2 lies past the players. The bare integer 4
    // is a valid ready payload but not a request, which must be an array naming what is asked.
    const std::vector<std::tuple<const char*, shell::PacketKind, Variant, int>> hostile = {
        {"input from the host's own seat", Relay::INPUT_PACKET, epoch_array(Variant(Vector2(1, 0))), 0},
        {"input from past the players", Relay::INPUT_PACKET, epoch_array(Variant(Vector2(1, 0))), 2},
        {"input not finite", Relay::INPUT_PACKET, epoch_array(Variant(Vector2(NAN, 0))), 1},
        {"input of three entries", Relay::INPUT_PACKET,
         Variant(Array{Variant(int64_t(4)), Variant(Vector2(1, 0)), Variant(int64_t(1))}), 1},
        {"input of text", Relay::INPUT_PACKET, epoch_array(Variant("left")), 1},
        {"a bare restart", Relay::REQUEST_PACKET, Variant(int64_t(4)), 1},
        {"an unknown request", Relay::REQUEST_PACKET, epoch_array(Variant("nuke")), 1},
    };
    // Both the remote direction and the epoch are checked after each packet, so a bad input that
    // moved the fighter or a bad request that restarted the round would be caught under its own
    // name.
    for (const auto& [what, kind, payload, sender] : hostile) {
        host.frame(kind, payload, sender);
        EXPECT_EQ(host.range()->player_list()[1]->remote.direction, remote_before) << what;
        EXPECT_EQ(host.coop->epoch, 4) << what;
    }
}

// No snapshot ever reaches this client, so it never goes live. It is still on the range after 29 s
// and back at the menu after 30.5 s, which puts the limit between the two. The last checks go
// through coop and the tree, as the range is gone by then.
TEST(ArtilleryNetwork, ARangeNotLiveInThirtySecondsEndsTheSession) {
    Peer client(1, 2);
    client.seconds(29.0);
    ASSERT_NE(client.range(), nullptr);
    client.seconds(1.5);
    EXPECT_EQ(client.coop->status, "Не все игроки загрузили полигон.");
    EXPECT_EQ(client.game.tree().get_current_scene_id(), shell::Coop::MENU);
}

}  // namespace
