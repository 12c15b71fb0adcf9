// The trials sync headless: a host and a client game in one process, the host's records handed to
// the client's node as the relay would; the requests the host drops, the troop roster's pages, the
// round state and the next-trial vote.
#include "game/trials/field_network.h"

#include <gtest/gtest.h>

#include "engine/io/compression.h"
#include "engine/net/codec.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/shell/core/relay.h"
#include "game/trials/hud.h"
#include "game/trials/wall_battle.h"
#include "trials_fixture.h"

namespace {

using namespace qrv;
using qrv::trials::FieldBattle;
using qrv::trials::FieldCommand;
using qrv::trials::FieldNetwork;
using qrv::trials::TroopPage;
using shell::Relay;
using shell::Rules;
using trials_test::Trial;

// A peer of an online offense: seat 0 hosts, the others are clients.
struct Peer : Trial {
    // Sets the online state first and then fixes the seat and the epoch, so the round that loads
    // is round 4. Nearly every payload below names that number. The clock is a closure over this
    // very object, so a Peer has to stay where it was built; copying or moving it would leave the
    // tree reading the old one.
    explicit Peer(int seat, int humans = 3, Rules::Scenario scenario = Rules::OFFENSE) {
        battle_test::go_online(*coop, seat == 0, humans, std::string(Relay::FIELD_MODE));
        coop->seat = seat;
        coop->epoch = 4;
        game.tree().set_clock([this] { return now; });
        coop->load_field_round(Rules::index(scenario));
        steps(2);
    }
    // Seconds read by the tree's clock. Trial cannot see this field, so stepping frames leaves it
    // at 100; time for the vote passes only when a test adds to it.
    double now = 100.0;
    // Looks the node up on each call instead of keeping it, since the battle can go away, as it
    // does when a peer leaves the match. Null then, so tests that go on to use it need a battle.
    FieldNetwork* net() const { return battle() ? battle()->network() : nullptr; }
    // Emits the packet signal directly, with no transport between. The sender is whatever the test
    // states, which is how a frame can come from a seat that does not exist.
    void frame(shell::PacketKind kind, Variant payload, int sender) {
        coop->packet_received.emit(kind, payload, sender);
    }
};

// The host goes live once both clients are ready; a client once it applies a snapshot.
void go_live(Peer& host, std::vector<Peer*> clients) {
    // With three humans the host waits for seats 1 and 2, and 4 is the epoch every Peer loads
    // with. An empty client list makes only the host live.
    host.frame(Relay::READY_PACKET, Variant(int64_t(4)), 1);
    host.frame(Relay::READY_PACKET, Variant(int64_t(4)), 2);
    // Each client gets a snapshot taken for it alone. The 18 troopers of an offense fit one page,
    // so no client misses a part of the roster.
    for (Peer* c : clients) c->frame(Relay::SNAPSHOT_PACKET, Variant(host.net()->snapshot()), 0);
}

// Follows one match through all its stages on three peers. Nothing is wired between them: the test
// carries each snapshot from the host to the clients, so a client's screen can only be as new as
// the last record handed to it.
TEST(FieldNetwork, TheOffenseOnlineFromReadyToResultOnEveryPeer) {
    Peer host(0);
    Peer one(1), two(2);
    for (Peer* p : {&host, &one, &two}) {
        ASSERT_NE(p->battle(), nullptr);
        ASSERT_NE(p->net(), nullptr);
        EXPECT_EQ(p->net()->snapshot_interval(), 0.1);
        EXPECT_EQ(p->battle()->hud()->objective->get_text(), FieldBattle::LOADING_TEXT);
    }
    // The host musters the offense's 18 troopers at load, before anyone is ready; the clients get
    // theirs from the snapshot's troop page.
    EXPECT_EQ(host.battle()->troopers().size(), 18u);
    EXPECT_TRUE(one.battle()->troopers().empty()) << "a client musters nobody of its own";

    // One of two clients reports, which must not be enough. The call to go_live then repeats seat
    // 1's readiness and adds seat 2's.
    host.frame(Relay::READY_PACKET, Variant(int64_t(4)), 1);
    EXPECT_FALSE(host.net()->is_live) << "one client still loads";
    go_live(host, {&one, &two});
    EXPECT_TRUE(host.net()->is_live);
    // Lets the host's battle run on, so the texts compared below come from play under way and not
    // from the first snapshot.
    host.seconds(0.5);
    for (Peer* c : {&one, &two}) {
        c->frame(Relay::SNAPSHOT_PACKET, Variant(host.net()->snapshot()), 0);
        EXPECT_TRUE(c->net()->is_live);
        EXPECT_TRUE(c->battle()->online_ready);
        EXPECT_EQ(c->battle()->troopers().size(), 18u) << "one page holds the whole roster";
        EXPECT_EQ(c->battle()->hud()->metrics->get_text(), host.battle()->hud()->metrics->get_text());
        EXPECT_EQ(c->battle()->hud()->objective->get_text(), host.battle()->hud()->objective->get_text());
    }

    // The squad falls on the host: every client shows the host's result line and its vote.
    for (combat::Runner* r : host.battle()->squad()) Trial::kill(r);
    // The host needs frames to notice that its squad is gone. The clients learn of it only from
    // the snapshot taken afterwards.
    host.seconds(0.5);
    ASSERT_TRUE(host.battle()->battle_finished());
    EXPECT_EQ(host.battle()->result_title()->get_text(), FieldBattle::OFFENSE_LOST_TEXT);
    for (Peer* c : {&one, &two}) {
        c->frame(Relay::SNAPSHOT_PACKET, Variant(host.net()->snapshot()), 0);
        EXPECT_TRUE(c->battle()->battle_finished());
        EXPECT_EQ(c->battle()->result_title()->get_text(), FieldBattle::OFFENSE_LOST_TEXT);
        ASSERT_NE(c->battle()->vote_panel(), nullptr);
        EXPECT_TRUE(c->battle()->vote_panel()->is_visible());
        // The half seconds stepped above did not move `now`, so the full ten seconds are still on
        // the clock.
        EXPECT_EQ(c->battle()->vote_clock()->get_text(), "Следующее испытание · 10 с");
    }
    // Online there is no restart, by key or by a bare-epoch request.
    host.key(Key::R);
    host.frame(Relay::REQUEST_PACKET, Variant(int64_t(4)), 1);
    // Gives a restart time to happen if either path had started one; the epoch and the finished
    // battle below would then differ.
    host.steps(2);
    EXPECT_EQ(host.coop->epoch, 4);
    EXPECT_TRUE(host.battle()->battle_finished());
}

// Sends one unfit request per case to a fresh host and checks three things: no command was
// counted, no ballot was stored and the round did not change. The last part sends a request that
// fits, which shows that the setup itself is not what stops the others.
TEST(FieldNetwork, TheHostDropsRequestsThatDoNotFit) {
    struct Case {
        const char* what;
        Variant payload;
        int sender;
        // True takes the host live and ends the battle before the request, as a vote needs. The
        // payload or the sender is then the sole reason for the drop. False leaves the host still
        // loading.
        bool finished_first;
    };
    // Payloads are a pair of epoch and command. Trial 2 is the offense being played and 8 names no
    // trial. The epoch 4 + 2^32 is 4294967300, which cut to 32 bits would read as 4, so the range
    // has to be checked before narrowing. Reals such as 4.0 and 3.0 are refused even though they
    // are whole.
    const std::vector<Case> cases = {
        {"a bare epoch (the battle's restart)", Variant(int64_t(4)), 1, true},
        {"a vote of another round", Variant(Array{Variant(int64_t(3)), Variant(int64_t(1))}), 1, true},
        {"a vote from the host's own seat", Variant(Array{Variant(int64_t(4)), Variant(int64_t(1))}), 0, true},
        {"a vote from a seat past the humans", Variant(Array{Variant(int64_t(4)), Variant(int64_t(1))}), 3, true},
        {"a vote for the trial being played", Variant(Array{Variant(int64_t(4)), Variant(int64_t(2))}), 1, true},
        {"a vote for no trial", Variant(Array{Variant(int64_t(4)), Variant(int64_t(8))}), 1, true},
        {"a vote before the end", Variant(Array{Variant(int64_t(4)), Variant(int64_t(1))}), 1, false},
        {"a whistle before live", Variant(Array{Variant(int64_t(4)), Variant("whistle")}), 1, false},
        {"a real epoch", Variant(Array{Variant(4.5), Variant(int64_t(1))}), 1, true},
        {"a whole real epoch", Variant(Array{Variant(4.0), Variant(int64_t(1))}), 1, true},
        {"an epoch past 32 bits", Variant(Array{Variant(int64_t(4) + (int64_t(1) << 32)), Variant(int64_t(1))}), 1,
         true},
        {"a vote for a real trial", Variant(Array{Variant(int64_t(4)), Variant(3.0)}), 1, true},
        {"a vote for a text", Variant(Array{Variant(int64_t(4)), Variant("3")}), 1, true},
        {"a vote for a boolean", Variant(Array{Variant(int64_t(4)), Variant(true)}), 1, true},
        {"three entries", Variant(Array{Variant(int64_t(4)), Variant(int64_t(1)), Variant(int64_t(1))}), 1, true},
        {"a recruit of text", Variant(Array{Variant(int64_t(4)), Variant(Array{Variant("recruit"), Variant("x")})}), 1,
         true},
        {"a dictionary", Variant(Dictionary{}), 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new host for each case, so a ballot or a count left by one case cannot hide or cause a
        // result in the next.
        Peer host(0);
        if (c.finished_first) {
            go_live(host, {});
            host.battle()->finish("x");
        }
        host.frame(Relay::REQUEST_PACKET, c.payload, c.sender);
        // The counter covers commands of every kind, such as the whistle and the recruit, which
        // would leave no trace among the ballots.
        EXPECT_EQ(host.net()->get_commands_taken(), 0);
        EXPECT_TRUE(host.battle()->ballots.empty());
        EXPECT_EQ(host.coop->epoch, 4);
    }
    // And the one that fits.
    Peer host(0);
    go_live(host, {});
    host.battle()->finish("x");
    // Seat 2 votes for trial 3, which is the arcade: the epoch is the current one, the seat is
    // among the three humans and the battle is over.
    host.frame(Relay::REQUEST_PACKET, Variant(Array{Variant(int64_t(4)), Variant(int64_t(3))}), 2);
    EXPECT_EQ(host.net()->get_commands_taken(), 1);
    EXPECT_EQ(host.battle()->ballots.at(2), Rules::index(Rules::ARCADE));
}

// The round and the trial travel as integers: readiness, a snapshot or the next trial that names
// either any other way changes nothing, and the same frame with integers works.
TEST(FieldNetwork, RoundsAndTrialsAreIntegersInEveryFrame) {
    // Values that a loose conversion could take for round 4: a whole real, a digit in text, a
    // number equal to 4 in its low 32 bits, and an array around the right integer. The boolean
    // checks that no other type passes for a number.
    const Variant wrong_rounds[] = {Variant(4.0), Variant("4"), Variant(true), Variant(int64_t(4) + (int64_t(1) << 32)),
                                    Variant(Array{Variant(int64_t(4))})};
    {
        // Two humans mean a single client, so one bad readiness frame wrongly accepted would be
        // enough to make the host live.
        Peer host(0, 2);
        for (const Variant& round : wrong_rounds) host.frame(Relay::READY_PACKET, round, 1);
        EXPECT_FALSE(host.net()->is_live);
        host.frame(Relay::READY_PACKET, Variant(int64_t(4)), 1);
        EXPECT_TRUE(host.net()->is_live);

        Peer client(1, 2);
        // Taken from a live host, so all but the epoch is good. The same dictionary is reused with
        // the integer at the end, which proves that the epoch alone kept it out.
        Dictionary record = host.net()->snapshot();
        for (const Variant& round : wrong_rounds) {
            record.set(Variant("epoch"), round);
            client.frame(Relay::SNAPSHOT_PACKET, Variant(record), 0);
        }
        EXPECT_FALSE(client.net()->is_live);
        // Checked beside is_live because a record must be dropped whole, before any of it is
        // applied.
        EXPECT_EQ(client.net()->get_snapshots_applied(), 0);
        record.set(Variant("epoch"), Variant(int64_t(4)));
        client.frame(Relay::SNAPSHOT_PACKET, Variant(record), 0);
        EXPECT_TRUE(client.net()->is_live);
    }
    // A new client that never gets a snapshot: moving to the next trial does not depend on being
    // live.
    Peer client(1, 2);
    const Variant next = Variant(int64_t(5)), trial = Variant(int64_t(Rules::index(Rules::ARCADE)));
    // Each pair has one good half and one bad, so both halves are seen to be checked.
    // SCENARIO_COUNT is one past the last valid index, and the last entry is the bare round number
    // with no trial beside it.
    const Variant advances[] = {
        Variant(Array{Variant(5.0), trial}),
        Variant(Array{Variant("5"), trial}),
        Variant(Array{Variant(int64_t(5) + (int64_t(1) << 32)), trial}),
        Variant(Array{next, Variant(double(Rules::index(Rules::ARCADE)))}),
        Variant(Array{next, Variant("3")}),
        Variant(Array{next, Variant(true)}),
        Variant(Array{next, Variant(int64_t(Rules::SCENARIO_COUNT))}),
        next,
    };
    for (const Variant& advance : advances) {
        client.frame(Relay::ADVANCE_PACKET, advance, 0);
        EXPECT_EQ(client.coop->epoch, 4) << advance.to_string();
    }
    // The same round and trial as integers: 5 follows the client's 4, and the trial comes along
    // with it.
    client.frame(Relay::ADVANCE_PACKET, Variant(Array{next, trial}), 0);
    EXPECT_EQ(client.coop->epoch, 5);
    EXPECT_EQ(client.coop->field_scenario, Rules::ARCADE);
}

// Uses one and the same input record throughout, so what changes between the frames is the state
// of the seat or of the battle.
TEST(FieldNetwork, InputBeforeTheStartOrFromAFallenSeatIsDropped) {
    Peer host(0);
    go_live(host, {});
    const Variant input = Variant(Array{Variant(int64_t(4)), Variant(Vector2(1, 0)), Variant(Vector2(10, 10)),
                                        Variant(false), Variant(false), Variant(false)});
    host.frame(Relay::INPUT_PACKET, input, 1);
    // The count after the first frame is the mark that the two later frames must not move.
    const int taken = host.net()->get_inputs_applied();
    // Index 1 of the squad is the runner of seat 1, the sender of the next frame.
    Trial::kill(host.battle()->squad()[1]);
    host.frame(Relay::INPUT_PACKET, input, 1);
    EXPECT_EQ(host.net()->get_inputs_applied(), taken);
    // The next frame comes from seat 2, whose runner still stands, so the battle not having
    // started is the one reason left to drop it.
    host.battle()->started = false;
    host.frame(Relay::INPUT_PACKET, input, 2);
    EXPECT_EQ(host.net()->get_inputs_applied(), taken);
}

// Runs for both roles, since host and client must leave in the same way: offline, with the
// session's own status text, without a battle and back in the menu.
TEST(FieldNetwork, EscapeOnlineLeavesTheMatchOnceWithTheSessionsStatus) {
    for (int seat : {0, 1}) {
        SCOPED_TRACE(seat == 0 ? "host" : "client");
        Peer peer(seat);
        // With no clients given, a peer on seat 1 receives readiness frames but no snapshot, so
        // for the client this is leaving before it is live.
        go_live(peer, {});
        int changes = 0;
        // Counts the changes of status and not just the last text, as leaving twice would end with
        // the same text.
        peer.coop->status_changed.connect([&changes](const std::string&) { ++changes; });
        peer.key(Key::ESCAPE);
        peer.steps(2);
        EXPECT_FALSE(peer.coop->online);
        EXPECT_EQ(peer.coop->status, battle::CoopBattle::LEFT_TEXT);
        EXPECT_EQ(changes, 1) << "the replication takes the key; the controller never leaves a second time";
        EXPECT_EQ(peer.battle(), nullptr);
        EXPECT_EQ(peer.game.tree().get_current_scene_id(), shell::Coop::MENU);
    }
}

// Hands a live client one damaged record after another and checks that the battle goes on, the
// roster keeps its size and the round stays. The second half does the same for the ballots, where
// good and bad entries arrive in one dictionary.
TEST(FieldNetwork, AClientIgnoresHostileRecords) {
    Peer host(0);
    Peer client(1);
    go_live(host, {&client});
    const size_t troopers = client.battle()->troopers().size();
    // Takes a fresh snapshot and replaces one entry, so the rest of the record is what a client
    // accepts.
    auto with = [&](const char* key, Variant value) {
        Dictionary d = host.net()->snapshot();
        d.set(Variant(key), std::move(value));
        return Variant(std::move(d));
    };
    // The page of 5 lacks its packed bytes, and the last page claims 2000000 bytes for a single
    // byte of data. Both state revision 99, newer than any real one here. The nil in the last
    // entry is a mark for the loop, which sends an advance from seat 2 in its place.
    const std::vector<std::pair<const char*, Variant>> records = {
        {"fighters of another squad", with("fighters", Variant(Array{}))},
        {"round state of 3 entries", with("field", Variant(Array{Variant(true), Variant(true), Variant(true)}))},
        {"a finished flag of text", with("field", Variant(Array{Variant(true), Variant("a"), Variant("b"), Variant("yes"),
                                                                 Variant("c"), Variant(int64_t(0)), Variant(Dictionary{})}))},
        {"a troop page of 5", with("troops", Variant(Array{Variant(int64_t(99)), Variant(int64_t(0)), Variant(int64_t(0)),
                                                             Variant(true), Variant(int64_t(1))}))},
        {"a page stating 2 MB", with("troops", Variant(Array{Variant(int64_t(99)), Variant(int64_t(0)),
                                                               Variant(int64_t(0)), Variant(true),
                                                               Variant(int64_t(2000000)), Variant(PackedByteArray{1})}))},
        {"an advance from a client", Variant()},
    };
    for (const auto& [what, record] : records) {
        SCOPED_TRACE(what);
        if (record.is_nil()) {
            // The round and the trial are both good; only the sender is wrong, since seat 0 is the
            // one that may move the round on.
            client.frame(Relay::ADVANCE_PACKET, Variant(Array{Variant(int64_t(5)), Variant(int64_t(1))}), 2);
        } else {
            client.frame(Relay::SNAPSHOT_PACKET, record, 0);
        }
        EXPECT_FALSE(client.battle()->battle_finished());
        EXPECT_EQ(client.battle()->troopers().size(), troopers);
        EXPECT_EQ(client.coop->epoch, 4);
    }
    // Ballots for seats past the humans, for no trial, or more than three, are not taken.
    host.battle()->finish("x");
    Dictionary state = host.net()->snapshot();
    // A copy, so changing it does nothing until it is set back into the record.
    Array field = state.find(Variant("field"))->get<Array>();
    // Seat to trial. With three humans, seats run from 0 to 2: seat 1 for trial 3 is good, seat 5
    // does not exist and trial 9 does not exist. Bad entries are dropped singly, so one ballot of
    // the three remains.
    Dictionary votes;
    votes.set(Variant(int64_t(1)), Variant(int64_t(3)));
    votes.set(Variant(int64_t(5)), Variant(int64_t(3)));
    votes.set(Variant(int64_t(2)), Variant(int64_t(9)));
    field[6] = Variant(votes);
    state.set(Variant("field"), Variant(field));
    client.frame(Relay::SNAPSHOT_PACKET, Variant(state), 0);
    EXPECT_TRUE(client.battle()->battle_finished());
    EXPECT_EQ(client.battle()->ballots, (std::map<int, int>{{1, 3}}));
    // Seat 0 for trial 1 would be a good ballot by itself, but it makes four entries. The whole
    // dictionary is then refused and the client keeps the ballots it had.
    votes.set(Variant(int64_t(0)), Variant(int64_t(1)));
    field[6] = Variant(votes);
    state.set(Variant("field"), Variant(field));
    client.frame(Relay::SNAPSHOT_PACKET, Variant(state), 0);
    EXPECT_EQ(client.battle()->ballots, (std::map<int, int>{{1, 3}})) << "four ballots are one too many";
}

// A page written by hand, as a host (or a hostile one) would send it.
Variant page(int64_t revision, int64_t first, int64_t end, bool complete, const std::vector<std::string>& names) {
    // One row per name: the name, an integer, the pose and a flag. The bounds `first` and `end`
    // are passed on as given, so a caller keeps their difference equal to the number of names.
    Array rows;
    for (const std::string& name : names) {
        // Twelve entries: a position followed by eleven zeros.
        Array pose;
        pose.push_back(Variant(Vector2(100, 100)));
        for (int i = 1; i < 12; ++i) pose.push_back(Variant(int64_t(0)));
        rows.push_back(Variant(Array{Variant(StringName(name)), Variant(int64_t(1)), Variant(pose), Variant(true)}));
    }
    // The length before packing travels in the page beside the packed bytes, so it has to be taken
    // from the encoded rows and not from the result of the compression.
    std::vector<uint8_t> raw = encode(Variant(rows));
    CompressionResult packed = compress_bytes(raw);
    EXPECT_TRUE(packed.ok());
    return Variant(Array{Variant(revision), Variant(first), Variant(end), Variant(complete),
                         Variant(int64_t(raw.size())), Variant(PackedByteArray(packed.bytes))});
}

// The upper bound is left out: troops(1, 4) gives Troop1, Troop2 and Troop3.
std::vector<std::string> troops(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i < to; ++i) out.push_back("Troop" + std::to_string(i));
    return out;
}

// A pass is the run of pages that names the whole roster once under one revision. The pages are
// handed straight to the client's node, without a snapshot around them, so each call to troop_page
// is one step of the pass.
TEST(FieldNetwork, TroopPagesCarryARosterOfHundreds) {
    Peer host(0);
    Peer client(1);
    host.battle()->muster(FieldBattle::RED, 582, 271.0f);  // 600 in all
    ASSERT_EQ(host.battle()->troopers().size(), 600u);
    // A page holds at most 256 troopers, so 600 make two full pages and a last one of 88.
    const std::vector<std::pair<int64_t, int64_t>> spans = {{0, 256}, {256, 512}, {512, 600}};
    for (size_t i = 0; i < spans.size(); ++i) {
        SCOPED_TRACE(i);
        Array p = host.net()->troop_page();
        EXPECT_EQ(p[0].get<int64_t>(), 0) << "the revision";
        EXPECT_EQ(p[1].get<int64_t>(), spans[i].first);
        EXPECT_EQ(p[2].get<int64_t>(), spans[i].second);
        // Only the third page closes the pass; this flag is what lets a client remove those it was
        // not told of.
        EXPECT_EQ(p[3].get<bool>(), i == 2);
        EXPECT_LE(p[4].get<int64_t>(), int64_t(TroopPage::MAX_PAGE_BYTES));
        client.net()->apply_troops(Variant(p));
    }
    EXPECT_EQ(client.battle()->troopers().size(), 600u);

    // A trooper freed on the host between two passes goes on the client at the end of the next.
    host.battle()->remove_force(*host.battle()->troopers()[300]);
    // The freed trooper leaves the list at the frame's end, so a step comes before the next page
    // is built.
    host.steps(1);
    Array next = host.net()->troop_page();
    // The last pass was complete, so a new one opens with the next revision and starts again at 0.
    EXPECT_EQ(next[0].get<int64_t>(), 1);
    EXPECT_EQ(next[1].get<int64_t>(), 0);
    client.net()->apply_troops(Variant(next));
    // The second page of the three, up to 512. The trooper that went is missing from what was
    // named, but the client cannot know that until it has the third.
    client.net()->apply_troops(Variant(host.net()->troop_page()));
    client.steps(1);
    EXPECT_EQ(client.battle()->troopers().size(), 600u) << "not before the pass ends";
    client.net()->apply_troops(Variant(host.net()->troop_page()));
    client.steps(1);
    EXPECT_EQ(client.battle()->troopers().size(), 599u);
}

// A client removes a trooper only after a pass it has seen from 0 to its end without a gap. The
// pages here are made by hand to break that rule in several ways, and the names tell which
// troopers each pass kept.
TEST(FieldNetwork, ABrokenOrAbandonedPassRemovesNobody) {
    Peer client(1);
    FieldNetwork* net = client.net();
    // A whole pass in a single page, which gives the client Troop1 to Troop3.
    net->apply_troops(page(0, 0, 3, true, troops(1, 4)));
    client.steps(1);
    ASSERT_EQ(client.battle()->troopers().size(), 3u);

    // The first page of the next pass is lost: its later page still adds, but removes nobody.
    net->apply_troops(page(1, 2, 3, true, troops(4, 5)));
    client.steps(1);
    EXPECT_EQ(client.battle()->troopers().size(), 4u);
    // A newer revision abandons a pass midway: still nobody goes.
    net->apply_troops(page(2, 0, 1, false, troops(1, 2)));
    // Starts at 0 under a higher revision, so the count of named troopers begins anew and what
    // revision 2 had named is forgotten.
    net->apply_troops(page(3, 0, 1, false, troops(1, 2)));
    net->apply_troops(page(2, 1, 2, true, troops(2, 3))) ;  // an old revision: ignored
    client.steps(1);
    EXPECT_EQ(client.battle()->troopers().size(), 4u);
    // The late page did not set the scan back to 2, so revision 3 can still go on below.
    EXPECT_EQ(net->troop_scan, 3);
    // The next unbroken pass ends: what it did not name goes.
    net->apply_troops(page(3, 1, 2, true, troops(3, 4)));
    client.steps(1);
    std::vector<std::string> left;
    for (combat::Runner* t : client.battle()->troopers()) left.push_back(t->get_name());
    EXPECT_EQ(left, (std::vector<std::string>{"Troop1", "Troop3"}));

    // Names a client does not take.
    for (const char* name : {"Runner", "Squad1", "Troop", "Troop1234567890", "Troop-1", "troop5", "Troop5x"}) {
        EXPECT_FALSE(TroopPage::valid_name(name)) << name;
        // A new revision with an incomplete page: it could add a trooper but not remove one, so an
        // unchanged count of two means that the name was refused.
        net->apply_troops(page(9, 0, 1, false, {name}));
    }
    // Nine digits are the most that a name may have; the name with ten is among those refused
    // above.
    EXPECT_TRUE(TroopPage::valid_name("Troop123456789"));
    client.steps(1);
    EXPECT_EQ(client.battle()->troopers().size(), 2u);
    EXPECT_NE(client.battle()->player(), nullptr);
}

TEST(FieldNetwork, CommandsAreReadInTheirOrder) {
    // Wraps the command in a pair whose round, 2, is the round asked for, so a refusal can come
    // only from the command.
    auto read = [](Variant command) { return FieldCommand::read(Variant(Array{Variant(int64_t(2)), command}), 2); };
    EXPECT_EQ(read(Variant("whistle"))->kind, FieldCommand::Kind::WHISTLE);
    EXPECT_EQ(read(Variant("trip"))->kind, FieldCommand::Kind::TRIP);
    std::optional<FieldCommand> recruit = read(Variant(Array{Variant("recruit"), Variant(int64_t(10))}));
    ASSERT_TRUE(recruit);
    EXPECT_EQ(recruit->kind, FieldCommand::Kind::RECRUIT);
    EXPECT_EQ(recruit->amount, 10);
    std::optional<FieldCommand> buy = read(Variant(Array{Variant("defense"), Variant(int64_t(1)), Variant(Vector2(3, 4))}));
    ASSERT_TRUE(buy);
    EXPECT_EQ(buy->kind, FieldCommand::Kind::DEFENSE);
    EXPECT_EQ(buy->point, Vector2(3, 4));
    std::optional<FieldCommand> vote = read(Variant(int64_t(5)));
    ASSERT_TRUE(vote);
    EXPECT_EQ(vote->kind, FieldCommand::Kind::VOTE);
    EXPECT_EQ(vote->trial, 5);
    // The integer 5 is a vote, but 5.0 is not, nor does true count as 1. The others fail on letter
    // case, a negative trial, a point that is not a number and a recruit without its amount.
    for (Variant bad : {Variant("Whistle"), Variant(5.5), Variant(5.0), Variant(true), Variant(int64_t(-1)),
                        Variant(Array{Variant("defense"), Variant(int64_t(1)), Variant(Vector2(NAN, 0))}),
                        Variant(Array{Variant("recruit")})})
        EXPECT_FALSE(read(bad));
}

// Runs the vote once for each of three trials, each time with new peers, from the ballots through
// the deadline to the next round on both sides.
TEST(FieldNetwork, TheVoteMovesEveryPeerToThePickTogether) {
    for (int pick : {Rules::index(Rules::ARCADE), Rules::index(Rules::REAR_LIFE), Rules::index(Rules::ZOMBIE_ATTACK)}) {
        SCOPED_TRACE(pick);
        Peer host(0);
        Peer client(1);
        go_live(host, {&client});
        host.battle()->finish("x");
        client.frame(Relay::SNAPSHOT_PACKET, Variant(host.net()->snapshot()), 0);
        FieldBattle* b = host.battle();
        // Buttons: the current trial has none shown, the artillery range none at all.
        EXPECT_EQ(b->vote_buttons[size_t(Rules::index(Rules::OFFENSE))]->is_visible(), false);
        EXPECT_EQ(b->vote_buttons.size(), 7u);
        // The client's own vote goes to the host; a second vote replaces the first.
        client.battle()->request_vote(Rules::index(Rules::OFFENSE));
        EXPECT_EQ(client.battle()->own_vote, -1) << "the current trial is refused";
        client.battle()->request_vote(Rules::index(Rules::DEFENSE));
        EXPECT_EQ(client.battle()->own_vote, Rules::index(Rules::DEFENSE));
        // The peers are not joined, so the client's request does not reach the host; the test
        // casts seat 1's ballot there itself.
        EXPECT_TRUE(b->cast_vote(1, Rules::index(Rules::DEFENSE)));
        EXPECT_TRUE(b->cast_vote(1, pick));
        b->request_vote(pick);
        // Seat 1 voted twice and is held once, with the later pick. Seat 0 is the host's own
        // request.
        EXPECT_EQ(b->ballots, (std::map<int, int>{{0, pick}, {1, pick}}));
        EXPECT_EQ(b->vote_buttons[size_t(pick)]->get_text(), std::string(Rules::TITLES[size_t(pick)]) + "   2");
        // Pressed marks the choice of the host's own seat, apart from the count of two in the
        // text.
        EXPECT_TRUE(b->vote_buttons[size_t(pick)]->is_pressed());

        // Just past the ten seconds of the vote. Seat 2 has not voted, so it is the deadline that
        // ends the vote.
        host.now += 10.2;
        host.steps(2);
        EXPECT_EQ(host.coop->epoch, 5);
        EXPECT_EQ(Rules::index(host.coop->field_scenario), pick);
        client.frame(Relay::ADVANCE_PACKET, Variant(Array{Variant(int64_t(5)), Variant(int64_t(pick))}), 0);
        EXPECT_EQ(client.coop->epoch, 5);
        EXPECT_EQ(Rules::index(client.coop->field_scenario), pick);
        // A second advance of the same round changes nothing.
        client.frame(Relay::ADVANCE_PACKET, Variant(Array{Variant(int64_t(6)), Variant(int64_t(1))}), 0);
        EXPECT_EQ(client.coop->epoch, 5);
    }
}

TEST(FieldNetwork, AtZeroTheButtonsAreDisabledAndLateVotesRefused) {
    Peer host(0, 2);
    go_live(host, {});
    host.frame(Relay::READY_PACKET, Variant(int64_t(4)), 1);
    host.battle()->finish("x");
    FieldBattle* b = host.battle();
    // The Peer's clock stands at 100, so a deadline of 1 is over and the time shown stops at 0
    // instead of going below it.
    b->vote_end = 1;  // long past
    // Called directly, with no frame stepped, so the buttons are read before the host can move on
    // to the next round.
    b->update_ballot();
    EXPECT_EQ(b->vote_clock()->get_text(), "Следующее испытание · 0 с");
    EXPECT_TRUE(b->vote_buttons[0]->is_disabled());
    // The test above shows the same ballot being taken in time, so here the deadline alone refuses
    // it.
    EXPECT_FALSE(b->cast_vote(1, Rules::index(Rules::DEFENSE)));
}

// Checks the limit on recruits for each seat apart, then the amounts allowed, then how the count
// of attack orders reaches a client.
TEST(FieldNetwork, TheMassAssaultTakesASeatsRecruitsAFewTimesASecondAndCountsOrdersUpOnly) {
    Peer host(0, 3, Rules::MASS_ASSAULT);
    Peer client(1, 3, Rules::MASS_ASSAULT);
    go_live(host, {&client});
    trials::WallBattle* wall = host.battle()->wall_battle();
    ASSERT_NE(wall, nullptr);
    const Variant recruit = Variant(Array{Variant(int64_t(4)), Variant(Array{Variant("recruit"), Variant(int64_t(25))})});
    // A flood of orders from one seat within a frame: one is taken; the other seat has its own.
    for (int i = 0; i < 10; ++i) host.frame(Relay::REQUEST_PACKET, recruit, 1);
    // The army starts at 10, so 35 means that one order of 25 was taken out of ten.
    EXPECT_EQ(wall->army_count, 35);
    host.frame(Relay::REQUEST_PACKET, recruit, 2);
    EXPECT_EQ(wall->army_count, 60);
    // Long enough for seat 1 to be allowed another order: 60 becomes 85.
    host.seconds(0.3);
    host.frame(Relay::REQUEST_PACKET, recruit, 1);
    EXPECT_EQ(wall->army_count, 85);
    const Variant odd = Variant(Array{Variant(int64_t(4)), Variant(Array{Variant("recruit"), Variant(int64_t(24))})});
    // Waits once more, so that the limit on the rate cannot be the reason why 24 is refused.
    host.seconds(0.3);
    host.frame(Relay::REQUEST_PACKET, odd, 1);
    EXPECT_EQ(wall->army_count, 85) << "only the buttons' amounts";

    // The attack order count: a client takes only a higher int, and plays the whistle for it.
    trials::WallBattle* seen = client.battle()->wall_battle();
    ASSERT_NE(seen, nullptr);
    EXPECT_TRUE(client.battle()->troopers().size() > 0);
    // A text, a real, a negative number, a 0 that is not higher than the present 0, and 2^40,
    // which does not fit 32 bits.
    for (const Variant& v : {Variant("3"), Variant(2.0), Variant(int64_t(-1)), Variant(int64_t(0)),
                             Variant(int64_t(1) << 40)}) {
        seen->apply_snapshot(v);
        EXPECT_EQ(seen->attack_orders, 0);
        EXPECT_EQ(client.battle()->whistle(), nullptr);
    }
    host.frame(Relay::REQUEST_PACKET, Variant(Array{Variant(int64_t(4)), Variant("whistle")}), 1);
    EXPECT_EQ(wall->attack_orders, 1);
    // The host's count is now 1, higher than the client's 0, so the client takes it, sounds the
    // whistle and counts the battle as started.
    client.frame(Relay::SNAPSHOT_PACKET, Variant(host.net()->snapshot()), 0);
    EXPECT_EQ(seen->attack_orders, 1);
    EXPECT_NE(client.battle()->whistle(), nullptr);
    EXPECT_TRUE(client.battle()->started);
    EXPECT_TRUE(client.battle()->troopers().empty() == false);
    // The client does have troopers, but they came in the host's pages; the wall battle's own list
    // is filled by recruiting, which the host alone does.
    EXPECT_EQ(seen->troops.size(), 0u) << "a client recruits nobody of its own";
}

}  // namespace
