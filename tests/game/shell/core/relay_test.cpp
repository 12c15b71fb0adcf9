/*
 * Drives the relay as its clients would and checks the replies and forwarded frames: matching
 * players into rooms, starting them, passing packets between seats, limits, leaving and the update
 * gate. Most tests connect fake peers, push messages with say() or frame(), which also run one
 * relay step, and then read the wire with only(), types() or take_frames(). Those readers empty
 * what they read, so a message left unread turns up in the next look. Time moves only when a test
 * adds to `now`. The last two tests call the request and reply readers directly, without a
 * connection.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "game/shell/core/relay_fixture.h"

namespace shell_test {
namespace {

using qrv::MessagePeer;

// ---------------------------------------------------------------------------------------------
// Matching and room start

TEST_F(RelayFixture, CampaignRoomFillsWithThreeAndTellsEverySeat) {
    // Seats follow the order of joining: host 0, a 1, b 2. The third member starts a coop room by
    // itself, with no "start" message.
    Wire host = connect(), a = connect(), b = connect();
    say(host, request("host", {{"role", 5}, {"map", "flanders"}}));
    json waiting = only(host);
    EXPECT_EQ(waiting["type"], "waiting");
    EXPECT_EQ(waiting["count"], 1);
    EXPECT_EQ(waiting["mode"], "coop");
    EXPECT_EQ(waiting["host"], true);
    EXPECT_EQ(waiting["role"], 5);
    EXPECT_EQ(waiting["version"], 2);
    EXPECT_FALSE(waiting.contains("teams"));

    say(a, request("join", {{"role", 2}, {"map", "nowhere"}}));  // a joiner's map is not looked at
    // Each join sends a fresh "waiting" with the new count to the members already there as well,
    // so the host finds one more message.
    EXPECT_EQ(only(host)["count"], 2);
    json joined = only(a);
    EXPECT_EQ(joined["count"], 2);
    EXPECT_EQ(joined["host"], false);

    say(b, request("join", {{"role", 3}}));
    for (int seat = 0; seat < 3; ++seat) {
        json m = only(std::vector<Wire>{host, a, b}[seat]);
        EXPECT_EQ(m["type"], "matched");
        EXPECT_EQ(m["seat"], seat);
        // Weapons are the members' roles in seat order, here 5, 2 and 3. Coop has no sides, so
        // each seat's team is -1, and the map is the one the host asked for.
        EXPECT_EQ(m["weapons"], json({5, 2, 3}));
        EXPECT_EQ(m["count"], 3);
        EXPECT_EQ(m["teams"], json({-1, -1, -1}));
        EXPECT_EQ(m["map"], "flanders");
        EXPECT_EQ(m["field"], 0);
        EXPECT_EQ(m["mode"], "coop");
    }
    EXPECT_TRUE(relay.get_waiting_rooms().empty());

    // The started room no longer counts as waiting, so a further join finds nothing and is told
    // "empty".
    Wire late = connect();
    say(late, request("join"));
    json empty = only(late);
    EXPECT_EQ(empty["type"], "empty");
    EXPECT_EQ(empty["mode"], "coop");
    EXPECT_EQ(empty["role"], 0);  // stored with the accepted request
}

TEST_F(RelayFixture, JoinTakesTheOldestFittingRoom) {
    Wire first = connect(), second = connect(), joiner = connect();
    // The oldest room is a trials room, which a coop join does not fit, so the search has to pass
    // over it and take the second one.
    say(first, request("host", {{"mode", "fields"}, {"field", 2}}));
    say(second, request("host"));
    say(joiner, request("join"));
    EXPECT_EQ(types(first), std::vector<std::string>{"waiting"});
    EXPECT_EQ(types(second), (std::vector<std::string>{"waiting", "waiting"}));
}

TEST_F(RelayFixture, EarlyStartNeedsTheHostAndTwoMembers) {
    Wire host = connect(), joiner = connect();
    say(host, request("host", {{"role", 2}}));
    say(host, request("start"));  // alone: nothing
    EXPECT_EQ(types(host), std::vector<std::string>{"waiting"});

    say(joiner, request("join", {{"role", 12}}));
    say(joiner, request("start"));  // not the host: ignored
    // Drops the "waiting" that the join sent to the host, so the next look at the host shows only
    // what the start brings.
    host->take_controls();
    EXPECT_TRUE(joiner->take_controls().size() == 1);  // the "waiting" of its own join

    say(host, request("start"));
    json m = only(joiner);
    EXPECT_EQ(m["type"], "matched");
    // Weapons keep three entries even for two members: roles 2 and 12, then 1 for the place nobody
    // took. Teams and count cover only the two members.
    EXPECT_EQ(m["weapons"], json({2, 12, 1}));
    EXPECT_EQ(m["teams"], json({-1, -1}));
    EXPECT_EQ(m["count"], 2);
    EXPECT_EQ(m["seat"], 1);
    EXPECT_EQ(only(host)["seat"], 0);

    say(host, request("start"));  // started already: ignored
    EXPECT_TRUE(host->take_controls().empty());
}

TEST_F(RelayFixture, StartOrHostOutsideARoomAndRequestsInsideOne) {
    Wire lone = connect();
    say(lone, request("start"));
    // Outside a room a "start" is answered with "incompatible"; inside one, the requests below get
    // no reply at all.
    EXPECT_EQ(only(lone)["type"], "incompatible");
    say(lone, request("host"));
    only(lone);
    say(lone, request("host"));  // already in a room: ignored without a reply
    say(lone, request("join"));
    say(lone, request("bogus"));
    EXPECT_TRUE(lone->take_controls().empty());
    // Still one room, so the repeated "host" opened no second one.
    EXPECT_EQ(relay.get_waiting_rooms().size(), 1u);
}

TEST_F(RelayFixture, PingIsAnsweredEverywhere) {
    Wire c = connect();
    say(c, request("ping"));
    json pong = only(c);
    EXPECT_EQ(pong["type"], "pong");
    EXPECT_EQ(pong["role"], -1);  // before any valid request
    EXPECT_EQ(pong["host"], false);
    say(c, request("host", {{"role", 1}}));
    c->take_controls();
    // This ping carries no role, so the 1 in the reply comes from the accepted host request. The
    // version 2.0 counts as 2.
    say(c, json{{"type", "ping"}, {"version", 2.0}});
    EXPECT_EQ(only(c)["role"], 1);
}

// ---------------------------------------------------------------------------------------------
// PvP

TEST_F(RelayFixture, PvpRoomsKeepTwoPerSide) {
    json pvp = {{"mode", "pvp"}, {"team", 0}};
    Wire host = connect(), mate = connect(), third = connect(), other = connect();
    say(host, request("host", pvp));
    json w = only(host);
    // In a "waiting" message teams holds the number of members on each side; in "matched" it holds
    // the side of each seat. The host alone on side 0 gives 1 and 0.
    EXPECT_EQ(w["teams"], json({1, 0}));
    EXPECT_EQ(w["can_start_duo"], false);
    say(mate, request("join", pvp));
    say(third, request("join", pvp));
    // Side 0 already has its two members, so the third is turned away but stays connected, and can
    // ask again for side 1 below.
    EXPECT_EQ(only(third)["type"], "empty");
    EXPECT_EQ(only(mate)["teams"], json({2, 0}));
    say(other, request("join", {{"mode", "pvp"}, {"team", 1}}));
    EXPECT_EQ(only(other)["teams"], json({2, 1}));
    say(third, request("join", {{"mode", "pvp"}, {"team", 1}}));
    json m = only(third);
    EXPECT_EQ(m["type"], "matched");
    EXPECT_EQ(m["weapons"], json({0, 0, 0, 0}));
    // Seats keep the order of joining: two members on side 0, then two on side 1. The fourth
    // member starts the room without a "start".
    EXPECT_EQ(m["teams"], json({0, 0, 1, 1}));
    EXPECT_EQ(m["count"], 4);
    EXPECT_EQ(m["seat"], 3);
}

// One try at starting a pvp room with two people; weapons and teams are only compared when
// `starts` is true.
struct DuoCase {
    int host_role, host_team, joiner_role, joiner_team;
    bool host_bots, joiner_bots;
    bool starts;
    json weapons, teams;
};

TEST_F(RelayFixture, PvpDuoStartsOnlyAcrossSidesWithBotsAccepted) {
    // Seats 2 and 3 repeat the sides of seats 0 and 1. In these rows their weapon is 0, or 1 where
    // the person on the same side already has 0: roles 0 and 1 give 0, 1, 1, 0, while 7 and 0 give
    // 7, 0, 0, 1. A start needs both people to accept bots and to stand on different sides.
    const DuoCase cases[] = {
        {0, 0, 1, 1, true, true, true, {0, 1, 1, 0}, {0, 1, 0, 1}},
        {5, 0, 2, 1, true, true, true, {5, 2, 0, 0}, {0, 1, 0, 1}},
        {7, 0, 0, 1, true, true, true, {7, 0, 0, 1}, {0, 1, 0, 1}},
        {3, 1, 0, 0, true, true, true, {3, 0, 0, 1}, {1, 0, 1, 0}},
        {0, 0, 1, 1, true, false, false, {}, {}},
        {0, 0, 1, 0, true, true, false, {}, {}},
    };
    for (const DuoCase& c : cases) {
        SCOPED_TRACE(json({c.host_role, c.host_team, c.joiner_role, c.joiner_team}).dump());
        Wire host = connect(), joiner = connect();
        say(host,
            request(
                "host",
                {{"mode", "pvp"}, {"role", c.host_role}, {"team", c.host_team}, {"pvp_bots", c.host_bots}}));
        say(joiner, request("join", {{"mode", "pvp"},
                                     {"role", c.joiner_role},
                                     {"team", c.joiner_team},
                                     {"pvp_bots", c.joiner_bots}}));
        host->take_controls();
        // Takes the joiner's "waiting" off the wire, so `got` below holds only what the start
        // sent.
        EXPECT_EQ(only(joiner)["can_start_duo"], c.starts);
        say(host, request("start"));
        std::vector<json> got = joiner->take_controls();
        if (c.starts) {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0]["type"], "matched");
            EXPECT_EQ(got[0]["weapons"], c.weapons);
            EXPECT_EQ(got[0]["teams"], c.teams);
            // The count is the two people, although weapons and teams list four seats.
            EXPECT_EQ(got[0]["count"], 2);
        } else {
            EXPECT_TRUE(got.empty());
        }
        // Empties the relay between cases; otherwise a room that did not start would still wait
        // and could take the next joiner.
        relay.shutdown();
    }
}

// Three members are neither a duo nor the full four, so the start has no effect even though all of
// them accept bots.
TEST_F(RelayFixture, PvpStartWithThreeMembersDoesNothing) {
    Wire host = connect(), b = connect(), c = connect();
    say(host, request("host", {{"mode", "pvp"}, {"team", 0}, {"pvp_bots", true}}));
    say(b, request("join", {{"mode", "pvp"}, {"team", 1}, {"pvp_bots", true}}));
    say(c, request("join", {{"mode", "pvp"}, {"team", 1}, {"pvp_bots", true}}));
    host->take_controls();
    say(host, request("start"));
    EXPECT_TRUE(host->take_controls().empty());
    EXPECT_EQ(relay.get_waiting_rooms().size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Trials and loadout families

TEST_F(RelayFixture, TrialRoomsMixOnlyOrdinaryTrials) {
    struct Case {
        int room_field, joiner_field;
        bool joins;
    };
    // In the first row a joiner asking for trial 0 enters a room of trial 1. Trials 5 and 7 take
    // no joiner who asks for another number, and trial 5 does not fit a room of trial 1 either.
    const Case cases[] = {{1, 0, true},  {1, 5, false}, {5, 5, true},
                          {5, 1, false}, {7, 6, false}, {4, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.room_field) + " <- " + std::to_string(c.joiner_field));
        Wire host = connect(), joiner = connect();
        say(host, request("host", {{"mode", "fields"}, {"field", c.room_field}}));
        say(joiner, request("join", {{"mode", "fields"}, {"field", c.joiner_field}}));
        json m = only(joiner);
        EXPECT_EQ(m["type"], c.joins ? "waiting" : "empty");
        // Where the joiner was turned away the host is alone, so this start does nothing.
        say(host, request("start"));
        if (c.joins) {
            json matched = only(joiner);
            // The room's trial is played, not the joiner's: in the first row both get 1 although
            // the joiner asked for 0.
            EXPECT_EQ(matched["field"], c.room_field);
            EXPECT_EQ(matched["weapons"], json({0, 0, 1}));
        }
        relay.shutdown();
    }
}

TEST_F(RelayFixture, JoinersMeetOnlyHostsWithTheSameLoadoutFamily) {
    Wire host = connect(), old_client = connect(), new_client = connect();
    say(host, request("host", {{"expanded_loadouts", true}}));
    say(old_client, request("join", {{"expanded_loadouts", false}}));
    // The request itself is valid, so the reply is "empty" and not "incompatible": the only
    // waiting host has the other loadout family.
    EXPECT_EQ(only(old_client)["type"], "empty");
    say(new_client, request("join", {{"expanded_loadouts", true}}));
    EXPECT_EQ(only(new_client)["type"], "waiting");
}

TEST_F(RelayFixture, MalformedRequestsAreIncompatibleAndKeepTheConnection) {
    // Nearly all rows change one or two keys of a request that would pass, so the changed key is
    // what gets it refused. Some values are wrong only in combination: role 5 does not go with
    // side 1, though it passes on side 0, and role 4 needs expanded_loadouts to be the boolean
    // true, for which the text "true" does not count.
    const json cases[] = {
        request("host", {{"version", 3}}),
        request("host", {{"version", "2"}}),
        request("host", {{"version", nullptr}}),
        request("host", {{"role", 13}}),
        request("host", {{"role", -1}}),
        request("host", {{"role", 2.5}}),
        request("host", {{"role", "1"}}),
        request("host", {{"role", false}}),
        request("host", {{"role", nullptr}}),
        request("host", {{"mode", "deathmatch"}}),
        request("host", {{"mode", 1}}),
        request("host", {{"mode", "pvp"}, {"pvp_rules", 1}}),
        request("host", {{"mode", "pvp"}, {"pvp_rules", nullptr}}),
        request("host", {{"mode", "pvp"}, {"team", 2}}),
        request("host", {{"mode", "pvp"}, {"team", nullptr}}),
        request("host", {{"mode", "pvp"}, {"team", 0.5}}),
        request("host", {{"mode", "pvp"}, {"team", 1}, {"role", 5}}),
        request("join", {{"role", 4}, {"expanded_loadouts", false}}),
        request("join", {{"role", 4}, {"expanded_loadouts", "true"}}),
        request("host", {{"map", "moon"}}),
        request("host", {{"map", 3}}),
        request("host", {{"mode", "fields"}, {"field", 8}}),
        request("join", {{"mode", "fields"}, {"field", -0.5}}),
        request("join", {{"mode", "fields"}, {"field", "1"}}),
        request("host", {{"mode", "fields"}, {"field_rules", 3}}),
        request("host", {{"type", 7}}),
        request("hello"),
        json::array({1, 2}),
        json("host"),
    };
    // One connection sends every case in turn, which shows that a refusal neither closes it nor
    // puts it in a room.
    Wire c = connect();
    for (const json& message : cases) {
        SCOPED_TRACE(message.dump());
        say(c, message);
        json reply = only(c);
        EXPECT_EQ(reply["type"], "incompatible");
        // The role stays -1 throughout, so nothing from a refused request is stored.
        EXPECT_EQ(reply["role"], -1);
    }
    c->push_text("{not json");
    relay.step();
    EXPECT_EQ(only(c)["type"], "incompatible");
    EXPECT_FALSE(c->closed_now);
    EXPECT_EQ(relay.get_connection_count(), 1u);
    EXPECT_TRUE(relay.get_waiting_rooms().empty());
}

TEST_F(RelayFixture, LenientReadingOfValidRequests) {
    struct Case {
        json changes;
        std::string type;
    };
    // Whole numbers written as floats count as integers, and absent keys take their defaults. Keys
    // the chosen mode does not use are not checked: the map "moon" passes in a trials room and the
    // team "any" in a coop room, though each is refused where it matters.
    const Case cases[] = {
        {{{"role", 12.0}, {"version", 2.0}}, "waiting"},
        {{{"mode", nullptr}, {"team", nullptr}, {"map", nullptr}, {"field", nullptr}}, "waiting"},
        {{{"mode", "pvp"}, {"team", 1.0}, {"role", 3}}, "waiting"},
        {{{"mode", "pvp"}, {"team", 0}, {"role", 11}, {"pvp_rules", 2.0}}, "waiting"},
        {{{"mode", "fields"}, {"field", 7.0}, {"map", "moon"}}, "waiting"},
        {{{"map", "flanders_infantry"}, {"team", "any"}}, "waiting"},
        {{{"release_build", "junk"}}, "waiting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.changes.dump());
        Wire w = connect();
        say(w, request("host", c.changes));
        EXPECT_EQ(only(w)["type"], c.type);
    }
}

// ---------------------------------------------------------------------------------------------
// Forwarding

TEST_F(RelayFixture, HostFramesReachEveryOtherSeatWithTheSeatInserted) {
    auto room = started_room(3);
    // However much spare room precedes a received frame, the forwarded one is the same.
    for (size_t headroom : {0, 1, 3}) {
        // The first byte is the packet kind, and the relay puts the sender's seat right after it,
        // so 5, 0x10 from the host leaves as 5, 0, 0x10. Both frames are pushed before one step,
        // so a single step handles both senders.
        room[0]->push_binary({5, 0x10, 0x20, 0x30}, headroom);
        room[1]->push_binary({4, 0x40}, headroom);
        relay.step();
        EXPECT_EQ(room[2]->take_frames(), (std::vector<std::vector<uint8_t>>{{5, 0, 0x10, 0x20, 0x30}}));
        EXPECT_EQ(room[1]->take_frames(), (std::vector<std::vector<uint8_t>>{{5, 0, 0x10, 0x20, 0x30}}));
        EXPECT_EQ(room[0]->take_frames(), (std::vector<std::vector<uint8_t>>{{4, 1, 0x40}}));
    }
    // A host frame goes to every seat but its own.
    frame(room[0], {2, 0xAA, 0xBB});
    EXPECT_TRUE(room[0]->take_frames().empty());
    for (int i = 1; i < 3; ++i) {
        auto frames = room[i]->take_frames();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0], (std::vector<uint8_t>{2, 0, 0xAA, 0xBB}));
    }
    // A client's frame goes to the host alone: 1, 7 from seat 2 arrives as 1, 2, 7, and seat 1
    // sees nothing.
    frame(room[2], {1, 7});
    auto frames = room[0]->take_frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], (std::vector<uint8_t>{1, 2, 7}));
    EXPECT_TRUE(room[1]->take_frames().empty());
    // A frame may be nothing but its kind byte; the seat is still added.
    frame(room[1], {4});
    EXPECT_EQ(room[0]->take_frames(), (std::vector<std::vector<uint8_t>>{{4, 1}}));
}

TEST_F(RelayFixture, FramesOfTheWrongSideSizeOrStageAreDropped) {
    Wire waiting_host = connect();
    say(waiting_host, request("host", {{"mode", "fields"}}));
    Wire waiting_joiner = connect();
    say(waiting_joiner, request("join", {{"mode", "fields"}}));
    // Both kinds are right for their senders, but the room has not started, so neither frame is
    // passed on.
    frame(waiting_joiner, {1, 1});
    frame(waiting_host, {2, 1});
    EXPECT_TRUE(waiting_host->take_frames().empty());
    EXPECT_TRUE(waiting_joiner->take_frames().empty());

    auto room = started_room(3);
    // The host may send kinds 2 and 5, so those are left out here. The clients' list below leaves
    // out 1, 3 and 4 for the same reason.
    for (uint8_t kind : {0, 1, 3, 4, 6, 255})
        frame(room[0], {kind, 9});
    for (uint8_t kind : {0, 2, 5, 6, 255})
        frame(room[1], {kind, 9});
    // An input frame may hold at most 256 bytes as received. This one is a byte over and is
    // dropped, while the one below is just within the limit and leaves with 257 bytes, the seat
    // included.
    std::vector<uint8_t> long_input(257, 0);
    long_input[0] = 1;
    frame(room[1], long_input);
    for (auto& w : room)
        EXPECT_TRUE(w->take_frames().empty());
    // Two connections in the waiting room and three in the started one.
    EXPECT_EQ(relay.get_connection_count(), 5u);  // nobody was removed for it

    std::vector<uint8_t> longest_input(256, 0);
    longest_input[0] = 1;
    frame(room[1], longest_input);
    auto frames = room[0]->take_frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].size(), 257u);
}

TEST_F(RelayFixture, BackloggedReceiversSkipInputAndSnapshotsButNeverReadiness) {
    auto room = started_room(3);
    room[1]->buffered = Relay::MAX_BACKLOG;  // at the limit: still sent
    // One byte over the limit is enough for a snapshot to be skipped for this receiver, without
    // closing it.
    room[2]->buffered = Relay::MAX_BACKLOG + 1;
    frame(room[0], {2, 1});
    EXPECT_EQ(room[1]->take_frames().size(), 1u);
    EXPECT_TRUE(room[2]->take_frames().empty());
    EXPECT_FALSE(room[2]->closed_now);

    // Kind 5 may not be skipped. Seat 2 has no queued frame that could be taken back, since the
    // snapshot never reached its wire, so the relay closes it and the room ends for the others.
    frame(room[0], {5, 2});
    EXPECT_EQ(room[1]->take_frames().size(), 1u);  // seat order: seat 1 got it before seat 2 broke
    EXPECT_TRUE(room[2]->closed_now);
    EXPECT_EQ(types(room[0]), std::vector<std::string>{"left"});
    EXPECT_EQ(types(room[1]), std::vector<std::string>{"left"});
    EXPECT_EQ(relay.get_connection_count(), 2u);
}

TEST_F(RelayFixture, AFullFrameQueueCountsAsBacklog) {
    // All three kinds go from client to host. A lost input is accepted, since the sender goes on
    // as before, but a readiness or request frame that cannot be queued costs the host its
    // connection.
    for (qrv::shell::PacketKind kind : {Relay::INPUT_PACKET, Relay::READY_PACKET, Relay::REQUEST_PACKET}) {
        SCOPED_TRACE(int(kind));
        auto room = started_room(2);
        room[0]->accept_limit = 0;  // the host's queue takes nothing more
        frame(room[1], {uint8_t(kind), 3});
        bool removed = kind != Relay::INPUT_PACKET;
        EXPECT_EQ(room[0]->closed_now, removed);
        EXPECT_EQ(types(room[1]), removed ? std::vector<std::string>{"left"} : std::vector<std::string>{});
        relay.shutdown();
    }
    auto room = started_room(3);
    room[1]->accept_limit = 0;
    // A skipped snapshot does not stop the round: seat 1 misses it and seat 2 still gets it.
    frame(room[0], {2, 1});
    EXPECT_FALSE(room[1]->closed_now);
    EXPECT_EQ(room[2]->take_frames().size(), 1u);
    frame(room[0], {5, 2});
    EXPECT_TRUE(room[1]->closed_now);
    EXPECT_TRUE(room[2]->take_frames().empty());  // forwarding stopped at the removed receiver
}

TEST_F(RelayFixture, ReadinessMakesRoomByTakingBackTheOldestQueuedInput) {
    // Reads the kinds without taking the messages off the wire, because the fake peer treats
    // `sent` as its queue, and taking them would empty what the relay may still withdraw.
    auto kinds = [](const Wire& w) {
        std::vector<int> out;
        for (const qrv::PeerMessage& m : w->sent)
            if (!m.text) out.push_back(m.bytes()[0]);
        return out;
    };
    {
        // A full frame queue: each frame that must arrive takes back one input, until none is left.
        auto room = started_room(2);
        Wire host = room[0];
        // Leaves space for exactly two more messages.
        host->accept_limit = host->sent.size() + 2;
        frame(room[1], {uint8_t(Relay::INPUT_PACKET), 1});
        frame(room[1], {uint8_t(Relay::INPUT_PACKET), 2});
        // The two inputs have filled the queue. Readiness pushes out the older one, leaving kinds
        // 1 and 3; the request then pushes out the last input, leaving 3 and 4. The next readiness
        // frame finds no input to withdraw, and the host is closed.
        frame(room[1], {uint8_t(Relay::READY_PACKET), 3});
        EXPECT_EQ(kinds(host), (std::vector<int>{1, 3}));
        frame(room[1], {uint8_t(Relay::REQUEST_PACKET), 4});
        EXPECT_EQ(kinds(host), (std::vector<int>{3, 4}));
        EXPECT_FALSE(host->closed_now);
        frame(room[1], {uint8_t(Relay::READY_PACKET), 5});
        EXPECT_TRUE(host->closed_now);
        relay.shutdown();
    }
    {
        // A byte backlog: snapshots queued for a client go first, readiness still reaches it.
        auto room = started_room(2);
        Wire client = room[1];
        frame(room[0], {uint8_t(Relay::SNAPSHOT_PACKET), 1});
        frame(room[0], {uint8_t(Relay::SNAPSHOT_PACKET), 2});
        // Each snapshot is three bytes on the wire once the seat is added. Withdrawing the first
        // brings the backlog from 5 over the limit to 2 over, the second to 1 under, and only then
        // can the advance frame be queued.
        client->buffered = Relay::MAX_BACKLOG + 5;  // two three-byte snapshots above the limit
        frame(room[0], {uint8_t(Relay::ADVANCE_PACKET), 2});
        EXPECT_FALSE(client->closed_now);
        EXPECT_EQ(kinds(client), (std::vector<int>{5}));
    }
}

TEST_F(RelayFixture, AControlMessageThatCannotBeQueuedClosesTheReceiver) {
    Wire host = connect(), joiner = connect();
    say(host, request("host"));
    // The limit equals what the host has already been sent, so the next message to it is refused.
    host->accept_limit = host->sent.size();
    say(joiner, request("join"));  // the host cannot take "waiting"
    EXPECT_TRUE(host->closed_now);
    relay.step();  // the closed host is removed like any closed socket
    // The joiner is told "waiting" first and "left" only in the following step, when the relay
    // notices that the host is gone.
    EXPECT_EQ(types(joiner), (std::vector<std::string>{"waiting", "left"}));
    EXPECT_EQ(relay.get_connection_count(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Limits

TEST_F(RelayFixture, SilenceAboveEighteenSecondsRemoves) {
    Wire quiet = connect(), talker = connect();
    say(talker, request("host"));
    // Exactly the limit is still allowed; removal needs one millisecond more.
    now += Relay::SILENCE_MS;
    relay.step();
    EXPECT_EQ(relay.get_connection_count(), 2u);
    say(talker, request("ping"));  // a frame at this moment renews it
    // The quiet peer is now one millisecond over, counted from its connection, as it never sent
    // anything. The talker's time started again with its ping.
    now += 1;
    relay.step();
    EXPECT_TRUE(quiet->closed_now);
    EXPECT_FALSE(talker->closed_now);
    // Together with the millisecond above this is exactly the limit since the ping, so the talker
    // stays; the next one removes it.
    now += Relay::SILENCE_MS - 1;
    relay.step();
    EXPECT_FALSE(talker->closed_now);
    now += 1;
    relay.step();
    EXPECT_TRUE(talker->closed_now);
    EXPECT_EQ(relay.get_connection_count(), 0u);
}

TEST_F(RelayFixture, SilenceCountsWhileTheHandshakeIsPending) {
    Wire pending = connect();
    // The fake peer hands out no message in this state, so nothing can renew the time, which has
    // run since the peer was accepted.
    pending->state = MessagePeer::State::CONNECTING;
    now += Relay::SILENCE_MS + 1;
    relay.step();
    EXPECT_TRUE(pending->closed_now);
}

TEST_F(RelayFixture, TheHundredAndFirstFrameInOneWindowRemoves) {
    auto room = started_room(2);
    now += Relay::RATE_WINDOW_MS;  // a fresh window, clear of the frames that made the room
    // 99 frames open the window. The ping in its last millisecond makes 100, which is still
    // allowed, and one more at the same moment is too many.
    for (int i = 0; i < 99; ++i)
        room[1]->push_binary({1, 0});
    relay.step();
    now += Relay::RATE_WINDOW_MS - 1;
    room[1]->push_json(request("ping"));  // the 100th, control messages included
    relay.step();
    EXPECT_FALSE(room[1]->closed_now);
    room[1]->push_binary({1, 0});
    relay.step();
    EXPECT_TRUE(room[1]->closed_now);
    EXPECT_EQ(types(room[0]), std::vector<std::string>{"left"});
}

TEST_F(RelayFixture, TheRateWindowStartsAnewAfterOneSecond) {
    Wire c = connect();
    for (int i = 0; i < 100; ++i)
        c->push_json(request("ping"));
    relay.step();
    // A full window length later the count starts again from zero, so 100 more are allowed.
    now += Relay::RATE_WINDOW_MS;
    for (int i = 0; i < 100; ++i)
        c->push_json(request("ping"));
    relay.step();
    EXPECT_FALSE(c->closed_now);
    // One pong for each of the 200 pings, so none was dropped along the way.
    EXPECT_EQ(c->take_controls().size(), 200u);
}

// A connection that was quiet for a while is looked at again only when it speaks; the windows that
// passed meanwhile still count, so a burst split across a window's end is not taken as one.
TEST_F(RelayFixture, RateWindowsRunOnWhileAConnectionIsQuiet) {
    auto wire = std::make_shared<FakeWire>();
    // With the activity mark the relay can pass over this peer while nothing arrives, so its
    // window is not brought up to date in between.
    relay.accept_peer(std::make_unique<FakePeer>(wire, true));
    relay.step();
    now += Relay::RATE_WINDOW_MS + 500;  // halfway through the second window
    for (int i = 0; i < 60; ++i)
        wire->push_json(request("ping"));
    relay.step();
    // The bursts fall 1500 and 2100 ms after the start, on either side of the window's end at
    // 2000. Had a window been opened at the first burst, both would fall into it, and 120 frames
    // would remove the connection.
    now += 600;  // into the third window
    for (int i = 0; i < 60; ++i)
        wire->push_json(request("ping"));
    relay.step();
    EXPECT_FALSE(wire->closed_now);
    EXPECT_EQ(wire->take_controls().size(), 120u);
    now += 300;  // still the third window: 60 + 41 frames
    for (int i = 0; i < 41; ++i)
        wire->push_json(request("ping"));
    relay.step();
    EXPECT_TRUE(wire->closed_now);
}

TEST_F(RelayFixture, FrameSizeLimits) {
    struct Case {
        size_t size;
        bool text;
        bool removed;
    };
    // An empty frame removes its sender whether text or binary. Text may have up to 256 bytes and
    // binary up to MAX_FRAME, both inclusive.
    const Case cases[] = {
        {0, false, true},  {0, true, true},    {Relay::MAX_FRAME + 1, false, true},
        {257, true, true}, {256, true, false}, {Relay::MAX_FRAME, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.text ? " text" : " binary"));
        auto room = started_room(2);
        if (c.text) {
            // A ping padded with blanks to the size asked for.
            std::string text = request("ping").dump();
            // Blanks after a JSON value are allowed, so the padded text is still a valid ping and
            // only its size is tested.
            if (c.size > 0) text += std::string(c.size - text.size(), ' ');
            if (c.size == 0) text.clear();
            room[1]->push_text(text);
            relay.step();
            if (!c.removed) {
                EXPECT_EQ(only(room[1])["type"], "pong");
            }
        } else {
            std::vector<uint8_t> bytes(c.size, 0);
            // The host's frame needs a kind it may send; otherwise the largest one would be
            // dropped and never reach the client.
            if (!bytes.empty()) bytes[0] = uint8_t(Relay::SNAPSHOT_PACKET);
            frame(room[0], bytes);
            if (!c.removed) {
                auto frames = room[1]->take_frames();
                ASSERT_EQ(frames.size(), 1u);
                // The limit holds for the frame as received; the added seat makes the forwarded
                // one a byte longer.
                EXPECT_EQ(frames[0].size(), c.size + 1);
            }
        }
        // Text cases are sent by the client and binary ones by the host, since snapshots go from
        // host to client.
        Wire sender = c.text ? room[1] : room[0];
        EXPECT_EQ(sender->closed_now, c.removed);
        relay.shutdown();
    }
}

TEST_F(RelayFixture, TheSixtyFifthConnectionIsClosedAtOnce) {
    std::vector<Wire> wires;
    for (size_t i = 0; i < Relay::MAX_CONNECTIONS; ++i)
        wires.push_back(connect());
    Wire extra = connect();
    // No step has run since the connect, so the refusal comes from accept_peer itself.
    EXPECT_TRUE(extra->closed_now);
    EXPECT_EQ(relay.get_connection_count(), Relay::MAX_CONNECTIONS);
    for (auto& w : wires)
        EXPECT_FALSE(w->closed_now);
    wires[0]->state = MessagePeer::State::CLOSED;
    // The place becomes free in the step that removes the closed connection, so a new peer fits
    // only after it.
    relay.step();
    Wire next = connect();
    EXPECT_FALSE(next->closed_now);
    EXPECT_EQ(relay.get_connection_count(), Relay::MAX_CONNECTIONS);
}

// ---------------------------------------------------------------------------------------------
// Leaving

TEST_F(RelayFixture, LeavingAWaitingRoom) {
    Wire host = connect(), joiner = connect(), other = connect();
    say(host, request("host"));
    say(joiner, request("join"));
    // Being told "empty" leaves this connection in no room, which lets it join the coop room
    // further down.
    say(other, request("join", {{"mode", "fields"}}));  // no trials room: empty
    host->take_controls();
    other->take_controls();
    // When a joiner leaves, a waiting room lives on and the host hears the lower count.
    joiner->state = MessagePeer::State::CLOSED;
    relay.step();
    json w = only(host);
    EXPECT_EQ(w["type"], "waiting");
    EXPECT_EQ(w["count"], 1);

    say(other, request("join"));
    host->take_controls();
    other->take_controls();
    // When the host leaves, the waiting room ends and the remaining member is told "left".
    host->state = MessagePeer::State::CLOSED;
    relay.step();
    EXPECT_EQ(types(other), std::vector<std::string>{"left"});
    EXPECT_TRUE(relay.get_waiting_rooms().empty());
    // After "left" the connection is in no room: a new request is heard.
    say(other, request("host"));
    EXPECT_EQ(only(other)["type"], "waiting");
}

TEST_F(RelayFixture, LeavingAStartedRoomDissolvesItForAll) {
    auto room = started_room(3);
    // In a started room a joiner's leaving is enough to end it, unlike in a waiting one.
    room[2]->state = MessagePeer::State::CLOSED;
    relay.step();
    EXPECT_EQ(types(room[0]), std::vector<std::string>{"left"});
    EXPECT_EQ(types(room[1]), std::vector<std::string>{"left"});
    // The kind would be valid for a host, so its absence at the other end shows that the room no
    // longer forwards.
    frame(room[0], {2, 0});
    EXPECT_TRUE(room[1]->take_frames().empty());
}

TEST_F(RelayFixture, ShutdownClosesEveryoneWithoutLeft) {
    auto room = started_room(2);
    Wire waiting = connect();
    say(waiting, request("host"));
    // Empties the wire, as started_room() did for the other two, so a "left" sent by shutdown
    // would show in the check below.
    waiting->take_controls();
    relay.shutdown();
    for (auto& w : {room[0], room[1], waiting}) {
        EXPECT_TRUE(w->closed_now);
        EXPECT_TRUE(w->take_controls().empty());
    }
    EXPECT_EQ(relay.get_connection_count(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Update gate

class RelayGateTest : public RelayFixture {
  protected:
    // The process id and the test's name keep tests that run at the same time from sharing one
    // manifest file.
    std::filesystem::path manifest =
        std::filesystem::temp_directory_path() /
        ("relay_gate_" + std::to_string(::getpid()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");

    void SetUp() override { relay.set_release_file(manifest.string()); }
    void TearDown() override { std::filesystem::remove(manifest); }
    // The stream is a temporary, so the file is written out and closed at the end of the
    // statement, before the relay next reads it.
    void write_manifest(const std::string& text) { std::ofstream(manifest) << text; }
    void release(int build) {
        write_manifest(json{{"build", build}, {"version", "1.2." + std::to_string(build)}}.dump());
    }
};

TEST_F(RelayGateTest, OutdatedRequestsAreToldToUpdateAndPlacedNowhere) {
    release(120);
    Wire outdated = connect(), fresh = connect(), unversioned = connect();
    // Role 13 alone would bring "incompatible", so this reply shows that the build is checked
    // first.
    say(outdated, request("host", {{"release_build", 119}, {"role", 13}}));  // before any other check
    json m = only(outdated);
    EXPECT_EQ(m["type"], "update_required");
    EXPECT_EQ(m["release"], json({{"build", 120}, {"version", "1.2.120"}}));
    EXPECT_EQ(m["role"], -1);
    EXPECT_TRUE(relay.get_waiting_rooms().empty());

    say(fresh, request("host", {{"release_build", 120}}));
    EXPECT_EQ(only(fresh)["type"], "waiting");
    // The float 119.0 counts as build 119. The connection stayed open after its first refusal and
    // may try again.
    say(outdated, request("join", {{"release_build", 119.0}}));
    EXPECT_EQ(only(outdated)["type"], "update_required");
    // Build 0 stands for a request that states no build, and such a request passes the gate.
    say(unversioned, request("join", {{"release_build", 0}}));
    EXPECT_EQ(only(unversioned)["type"], "waiting");

    // Replacing the file is enough: the relay goes by the new content at the next request, and
    // passes the manifest's extra key on in the reply.
    write_manifest(json{{"build", 130}, {"version", "x"}, {"android_client_revision", 4}}.dump());
    Wire late = connect();
    say(late, request("host", {{"release_build", 129}}));
    EXPECT_EQ(only(late)["release"],
              json({{"build", 130}, {"version", "x"}, {"android_client_revision", 4}}));
}

TEST_F(RelayGateTest, ARaisedManifestReachesWaitingMembers) {
    release(119);
    Wire host = connect(), joiner = connect();
    say(host, request("host", {{"release_build", 119}}));
    host->take_controls();
    release(120);

    // While it waits in a room, an outdated member gets "update_required" in place of the pong.
    say(host, request("ping"));
    EXPECT_EQ(only(host)["type"], "update_required");

    say(joiner, request("join", {{"release_build", 120}}));
    // The joiner is up to date and is not told to update. The waiting host is outdated, so its
    // room is passed over, and the host is reminded instead.
    EXPECT_EQ(only(joiner)["type"], "empty");
    EXPECT_EQ(only(host)["type"], "update_required");

    // The host never left its room, so with the lower build back in the file the same room can be
    // joined.
    release(119);
    say(joiner, request("join", {{"release_build", 120}}));
    EXPECT_EQ(only(joiner)["type"], "waiting");
    host->take_controls();
    release(120);
    say(host, request("start"));
    EXPECT_EQ(only(host)["type"], "update_required");
    // Only the outdated host is told; the joiner with build 120 hears nothing, and the room goes
    // on waiting.
    EXPECT_TRUE(joiner->take_controls().empty());
    EXPECT_EQ(relay.get_waiting_rooms().size(), 1u);
}

TEST_F(RelayGateTest, StartWithAnOutdatedJoinerIsRefused) {
    release(100);
    Wire host = connect(), joiner = connect();
    // Build 125 stays ahead of the 120 written below, so only the joiner with build 100 falls
    // behind.
    say(host, request("host", {{"release_build", 125}}));
    say(joiner, request("join", {{"release_build", 100}}));
    host->take_controls();
    joiner->take_controls();
    release(120);
    say(host, request("start"));
    // The host gets no reply to the refused start; the message goes to the member who has to
    // update.
    EXPECT_TRUE(host->take_controls().empty());
    EXPECT_EQ(only(joiner)["type"], "update_required");
    EXPECT_EQ(relay.get_waiting_rooms().size(), 1u);
    // The refusal left the room as it was, so the same start works once the joiner's build is
    // enough again.
    release(100);
    say(host, request("start"));
    EXPECT_EQ(only(joiner)["type"], "matched");
    // A started room is no longer gated: pings get pongs.
    release(200);
    say(joiner, request("ping"));
    EXPECT_EQ(only(joiner)["type"], "pong");
}

TEST_F(RelayGateTest, AnUnreadableManifestSwitchesTheGateOff) {
    // Besides text that is no JSON, the gate also gives up on a build of 0 and on a file padded to
    // 5000 blanks. With a manifest in force, the request's build 1 would be far too old, so
    // "waiting" shows that no gate applied.
    const std::string cases[] = {"", "not json", "{\"build\": 0, \"version\": \"a\"}",
                                 std::string(5000, ' ') + "{}", "{\"build\": 500, \"version\": \"\"}"};
    for (const std::string& text : cases) {
        write_manifest(text);
        Wire c = connect();
        say(c, request("host", {{"release_build", 1}}));
        EXPECT_EQ(only(c)["type"], "waiting");
    }
    // A file that is not there has the same effect as an unreadable one.
    std::filesystem::remove(manifest);
    Wire c = connect();
    say(c, request("host", {{"release_build", 1}}));
    EXPECT_EQ(only(c)["type"], "waiting");
}

}  // namespace
}  // namespace shell_test

namespace shell_test {

TEST(RelayRequest, EachKeyIsReadOnceByItsRule) {
    // Without keys: the defaults; with wrong kinds or values out of range: the values the checks refuse.
    const Relay::Request none = Relay::read_request(json::object());
    EXPECT_EQ(none.mode, "coop");
    EXPECT_EQ(none.map, "port");
    // An absent team reads as -1 and a wrong one as -2 below, so the checks can tell them apart: a
    // coop request may leave the team out, while a bad side in pvp is refused.
    EXPECT_EQ(none.team, -1);
    EXPECT_EQ(none.role, -1);
    // An absent field means trial 0, while one out of range becomes -1 and is not pulled to the
    // nearest trial.
    EXPECT_EQ(none.field, 0);
    EXPECT_EQ(none.release_build, 0);
    EXPECT_FALSE(none.expanded_loadouts);

    const Relay::Request bad = Relay::read_request({{"mode", 3},
                                                    {"map", true},
                                                    {"team", 2},
                                                    {"role", 1.5},
                                                    {"field", 99},
                                                    {"pvp_rules", 3},
                                                    {"field_rules", "2"},
                                                    {"release_build", -4},
                                                    {"expanded_loadouts", 1},
                                                    {"pvp_bots", "true"}});
    EXPECT_EQ(bad.mode, "");
    EXPECT_EQ(bad.map, "");
    EXPECT_EQ(bad.team, -2);
    EXPECT_EQ(bad.role, -1);
    EXPECT_EQ(bad.field, -1);
    EXPECT_EQ(bad.pvp_rules, -1);
    EXPECT_EQ(bad.field_rules, -1);
    // A negative build reads as 0, the same as none stated, which the update gate lets through.
    EXPECT_EQ(bad.release_build, 0);
    // Only the boolean true turns a flag on; the number 1 and the text "true" both read as false.
    EXPECT_FALSE(bad.expanded_loadouts);
    EXPECT_FALSE(bad.pvp_bots);

    const Relay::Request good = Relay::read_request(request("host", {{"mode", "pvp"},
                                                                      {"team", 1.0},
                                                                      {"role", 4},
                                                                      {"field", 7},
                                                                      {"release_build", 130},
                                                                      {"pvp_bots", true}}));
    EXPECT_EQ(good.mode, "pvp");
    EXPECT_EQ(good.team, 1);
    EXPECT_EQ(good.role, 4);
    EXPECT_EQ(good.field, 7);
    EXPECT_EQ(good.pvp_rules, Relay::PVP_RULES);
    EXPECT_EQ(good.field_rules, Relay::FIELD_RULES);
    EXPECT_EQ(good.release_build, 130);
    EXPECT_TRUE(good.expanded_loadouts);
    EXPECT_TRUE(good.pvp_bots);
}

}  // namespace shell_test

namespace shell_test {

TEST(RelayReply, EachKeyIsReadOnceByItsRule) {
    const Relay::Reply none = Relay::read_reply(json::object());
    // Absent numbers and lists stay empty so that a reader can tell them from 0, while mode and
    // map fall back to the same defaults as in a request.
    EXPECT_FALSE(none.version);
    EXPECT_EQ(none.type, "");
    EXPECT_EQ(none.mode, "coop");
    EXPECT_EQ(none.map, "port");
    EXPECT_FALSE(none.count || none.role || none.seat || none.field || none.teams || none.weapons);
    EXPECT_FALSE(none.can_start_duo);
    EXPECT_TRUE(none.release.is_null());

    // Wrong kinds: a list with one non-number is no list at all, an over-long one is refused whole,
    // and a trial out of the table is none, not a clamped trial.
    json long_list = json::array();
    // The loop includes its upper bound, so the list ends up one entry longer than allowed.
    for (int i = 0; i <= Relay::MAX_REPLY_LIST; ++i) long_list.push_back(0);
    const Relay::Reply bad = Relay::read_reply({{"version", "2"},
                                                {"type", 7},
                                                {"mode", false},
                                                {"count", 2.5},
                                                {"can_start_duo", 1},
                                                {"teams", {0, "1"}},
                                                {"weapons", long_list},
                                                {"role", nullptr},
                                                {"seat", 1e300},
                                                {"map", 3},
                                                {"field", 99}});
    // 2.5 is no whole number, and 1e300 is one but far beyond what a 64-bit integer holds, so
    // count and seat both stay empty.
    EXPECT_FALSE(bad.version || bad.count || bad.role || bad.seat || bad.field || bad.teams || bad.weapons);
    EXPECT_EQ(bad.type, "");
    EXPECT_EQ(bad.mode, "");
    EXPECT_EQ(bad.map, "");
    EXPECT_FALSE(bad.can_start_duo);

    const Relay::Reply good = Relay::read_reply({{"version", Relay::VERSION},
                                                 {"type", "matched"},
                                                 {"mode", "pvp"},
                                                 {"count", 4.0},
                                                 {"can_start_duo", true},
                                                 {"teams", {0, 1, 0, 1}},
                                                 {"weapons", {4, 0, 2.0, 1}},
                                                 {"role", 4},
                                                 {"seat", 0},
                                                 {"map", "port_infantry"},
                                                 {"field", 7},
                                                 {"release", {{"build", 3}}}});
    EXPECT_EQ(good.version, Relay::VERSION);
    EXPECT_EQ(good.type, "matched");
    EXPECT_EQ(good.mode, "pvp");
    EXPECT_EQ(good.count, 4);
    EXPECT_TRUE(good.can_start_duo);
    EXPECT_EQ(good.teams, (std::vector<int64_t>{0, 1, 0, 1}));
    // A whole float inside a list is accepted as well: 2.0 is read as 2.
    EXPECT_EQ(good.weapons, (std::vector<int64_t>{4, 0, 2, 1}));
    EXPECT_EQ(good.role, 4);
    EXPECT_EQ(good.seat, 0);
    EXPECT_EQ(good.map, "port_infantry");
    EXPECT_EQ(good.field, 7);
    // The release object is handed on as JSON, not split into fields of its own.
    EXPECT_EQ(good.release["build"], 3);
}

}  // namespace shell_test
