// The relay process seen from outside: matching, starts, forwarding and leaving.
#include "relay_harness.h"

namespace relay_e2e {
namespace {

// The third member completes a campaign room, so the match begins without a "start" request. Seats
// follow the order of arrival, and "weapons" lists the requested roles by seat: 1, 12 and 7.
TEST_F(RelayTest, ThreeCampaignClientsAreMatched) {
    Client& host = client();
    Client& a = client();
    Client& b = client();
    host.send(request("host", {{"role", 1}, {"map", "port_infantry"}}));
    json waiting = host.next_control();
    EXPECT_EQ(waiting["type"], "waiting");
    EXPECT_EQ(waiting["count"], 1);
    EXPECT_EQ(waiting["host"], true);
    EXPECT_EQ(waiting["version"], 2);
    a.send(request("join", {{"role", 12}}));
    EXPECT_EQ(a.next_control()["count"], 2);
    // The host's "waiting" for the second member has to be read here, or the loop below would take
    // it for the host's "matched".
    EXPECT_EQ(host.next_control()["count"], 2);
    b.send(request("join", {{"role", 7}}));
    Client* seats[] = {&host, &a, &b};
    for (int seat = 0; seat < 3; ++seat) {
        // For b this is the first control it gets at all: the join that fills the room is answered
        // with "matched", not with a "waiting" of count 3.
        json m = seats[seat]->next_control();
        EXPECT_EQ(m["type"], "matched");
        EXPECT_EQ(m["seat"], seat);
        EXPECT_EQ(m["weapons"], json({1, 12, 7}));
        EXPECT_EQ(m["teams"], json({-1, -1, -1}));
        EXPECT_EQ(m["count"], 3);
        EXPECT_EQ(m["map"], "port_infantry");
        EXPECT_EQ(m["mode"], "coop");
    }
    // The full room has started and takes no fourth member; "empty" names the mode that was
    // searched.
    Client& late = client();
    late.send(request("join"));
    json empty = late.next_control();
    EXPECT_EQ(empty["type"], "empty");
    EXPECT_EQ(empty["mode"], "coop");
}

TEST_F(RelayTest, FramesAreForwardedWithTheSeatAndWrongKindsVanish) {
    auto room = started_room(3);
    Client& host = *room[0];
    // Host frames reach both clients as kind, seat 0, payload.
    host.send_frame({2, 0x91, 0x01});
    host.send_frame({5, 0x02});
    for (int i = 1; i < 3; ++i) {
        // The relay puts the sender's seat in as the second byte, so {2, 0x91, 0x01} arrives one
        // byte longer as {2, 0, 0x91, 0x01}.
        EXPECT_EQ(room[i]->next_frame(), (Bytes{2, 0, 0x91, 0x01}));
        EXPECT_EQ(room[i]->next_frame(), (Bytes{5, 0, 0x02}));
    }
    // Wrong kinds from the host are dropped: the next frame a client sees is the marker after them.
    for (uint8_t kind : {0, 1, 3, 4, 6, 200})
        host.send_frame({kind, 0xEE});
    host.send_frame({2, 0x42});
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ(room[i]->next_frame(), (Bytes{2, 0, 0x42}));

    // Client frames reach the host alone with the client's seat.
    // (Frames of different clients have no order among themselves: one sender at a time.)
    room[2]->send_frame({1, 0x11});
    // The sender never states its seat: {1, 0x11} from room[2] becomes {1, 2, 0x11}.
    EXPECT_EQ(host.next_frame(), (Bytes{1, 2, 0x11}));
    room[1]->send_frame({3, 0x01});
    room[1]->send_frame({4, 0x92, 0x01, 0xA7});
    EXPECT_EQ(host.next_frame(), (Bytes{3, 1, 0x01}));
    EXPECT_EQ(host.next_frame(), (Bytes{4, 1, 0x92, 0x01, 0xA7}));
    for (uint8_t kind : {0, 2, 5, 6, 200})
        room[1]->send_frame({kind, 0xEE});
    // Client frames have a much lower limit than host snapshots: 256 bytes pass, 257 are dropped
    // without removing the sender. Both frames here are of kind 1, so the size tells them apart:
    // 256 plus the seat byte gives 257, while the longer one would have come first with 258.
    Bytes too_long(257, 0);
    too_long[0] = 1;
    room[1]->send_frame(too_long);
    Bytes longest(256, 0x33);
    longest[0] = 1;
    room[1]->send_frame(longest);
    auto got = host.next_frame();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->size(), 257u);
    EXPECT_EQ((*got)[1], 1);
    EXPECT_EQ(room[2]->pending_frames(), 0u);  // clients never hear each other

    // Nobody was dropped for any of it.
    room[1]->send(request("ping"));
    // The ping follows the bad frames on the same connection, so its answer shows that they were
    // taken in and the client kept.
    EXPECT_EQ(room[1]->next_type(), "pong");
    EXPECT_FALSE(host.closed());
}

TEST_F(RelayTest, FramesBeforeTheStartGoNowhere) {
    Client& host = client();
    Client& joiner = client();
    host.send(request("host"));
    EXPECT_EQ(host.next_type(), "waiting");
    joiner.send(request("join"));
    EXPECT_EQ(joiner.next_type(), "waiting");
    EXPECT_EQ(host.next_type(), "waiting");
    joiner.send_frame({1, 5});
    host.send_frame({2, 5});
    // Each ping is sent after the frame on its own connection, so a pong means the relay is
    // already past that sender's frame.
    joiner.send(request("ping"));
    host.send(request("ping"));
    EXPECT_EQ(joiner.next_type(), "pong");
    EXPECT_EQ(host.next_type(), "pong");
    EXPECT_EQ(host.pending_frames() + joiner.pending_frames(), 0u);
}

TEST_F(RelayTest, EarlyStartByTheHostOnly) {
    Client& host = client();
    Client& joiner = client();
    host.send(request("host", {{"role", 2}}));
    EXPECT_EQ(host.next_type(), "waiting");
    host.send(request("start"));  // alone: nothing
    joiner.send(request("join", {{"role", 12}}));
    EXPECT_EQ(joiner.next_type(), "waiting");
    // The lone "start" drew no reply and was not remembered: the host's next control is the
    // "waiting" for the join.
    EXPECT_EQ(host.next_type(), "waiting");
    joiner.send(request("start"));  // not the host: nothing
    joiner.send(request("ping"));
    // A reply to the joiner's "start" would have come before this pong.
    EXPECT_EQ(joiner.next_type(), "pong");
    host.send(request("start"));
    json m = joiner.next_control();
    EXPECT_EQ(m["type"], "matched");
    // "weapons" keeps three entries even with two members: 2 and 12 as requested, then 1 for the
    // seat nobody took. "teams" and "count" cover the two members only.
    EXPECT_EQ(m["weapons"], json({2, 12, 1}));
    EXPECT_EQ(m["teams"], json({-1, -1}));
    EXPECT_EQ(m["count"], 2);
    EXPECT_EQ(host.next_control()["seat"], 0);
}

TEST_F(RelayTest, PvpSidesDuoAndBots) {
    Client& host = client();
    Client& same_side = client();
    Client& rival = client();
    host.send(request("host", {{"mode", "pvp"}, {"team", 0}, {"role", 0}, {"pvp_bots", true}}));
    json w = host.next_control();
    // In "waiting", "teams" counts the members on each side, here one on side 0 and none on side
    // 1. In "matched" the same key gives the side of each seat.
    EXPECT_EQ(w["teams"], json({1, 0}));
    EXPECT_EQ(w["can_start_duo"], false);
    rival.send(request("join", {{"mode", "pvp"}, {"team", 1}, {"role", 1}, {"pvp_bots", true}}));
    json duo = rival.next_control();
    EXPECT_EQ(duo["teams"], json({1, 1}));
    // One member on each side makes a duo possible; with the host alone it was false.
    EXPECT_EQ(duo["can_start_duo"], true);
    EXPECT_EQ(host.next_control()["can_start_duo"], true);
    host.send(request("start"));
    for (Client* c : {&host, &rival}) {
        json m = c->next_control();
        EXPECT_EQ(m["type"], "matched");
        // Seats 2 and 3 have no client, yet both arrays cover them while "count" stays 2. Sides
        // alternate by seat, and each side ends up with weapons 0 and 1: seats 0 and 2 on side 0,
        // seats 1 and 3 on side 1.
        EXPECT_EQ(m["weapons"], json({0, 1, 1, 0}));
        EXPECT_EQ(m["teams"], json({0, 1, 0, 1}));
        EXPECT_EQ(m["count"], 2);
        EXPECT_EQ(m["mode"], "pvp");
    }

    // A second room: two on side 0 take no third there, but one on side 1.
    Client& h2 = client();
    h2.send(request("host", {{"mode", "pvp"}, {"team", 0}}));
    EXPECT_EQ(h2.next_type(), "waiting");
    same_side.send(request("join", {{"mode", "pvp"}, {"team", 0}}));
    EXPECT_EQ(same_side.next_control()["teams"], json({2, 0}));
    Client& third = client();
    third.send(request("join", {{"mode", "pvp"}, {"team", 0}}));
    // The side decides, not the room's total: this join is refused at two members, and the next
    // one, for side 1, gets into the same room.
    json empty = third.next_control();
    EXPECT_EQ(empty["type"], "empty");
    EXPECT_EQ(empty["mode"], "pvp");
    Client& fourth = client();
    fourth.send(request("join", {{"mode", "pvp"}, {"team", 1}, {"role", 3}}));
    EXPECT_EQ(fourth.next_control()["teams"], json({2, 1}));
    fourth.send(request("start"));  // not the host
    h2.send(request("start"));      // three members: no duo, no start
    h2.send(request("ping"));
    json reply;
    // The joins of same_side and fourth left "waiting" messages that h2 has not read yet. Only
    // those are skipped, so a wrong "matched" would end the loop and fail the check.
    do {
        reply = h2.next_control();
    } while (reply.value("type", "") == "waiting");
    EXPECT_EQ(reply["type"], "pong");
}

TEST_F(RelayTest, TrialsMixExceptStandaloneOnes) {
    Client& host = client();
    host.send(request("host", {{"mode", "fields"}, {"field", 1}}));
    EXPECT_EQ(host.next_type(), "waiting");
    Client& rear_life = client();
    rear_life.send(request("join", {{"mode", "fields"}, {"field", 5}}));
    // Trial 5 does not share a room with trial 1, whereas a join for trial 0 is let in below. The
    // refusal leaves the connection usable, and rear_life tries again at the end.
    EXPECT_EQ(rear_life.next_type(), "empty");
    Client& ordinary = client();
    ordinary.send(request("join", {{"mode", "fields"}, {"field", 0}}));
    EXPECT_EQ(ordinary.next_type(), "waiting");
    host.send(request("start"));
    // This is the "waiting" for the join, queued ahead of the host's "matched".
    EXPECT_EQ(host.next_type(), "waiting");
    json m = ordinary.next_control();
    EXPECT_EQ(m["type"], "matched");
    // The host's trial counts for the room: the joiner asked for 0 and is given 1.
    EXPECT_EQ(m["field"], 1);
    EXPECT_EQ(m["weapons"], json({0, 0, 1}));

    Client& standalone_host = client();
    standalone_host.send(request("host", {{"mode", "fields"}, {"field", 5}}));
    EXPECT_EQ(standalone_host.next_type(), "waiting");
    rear_life.send(request("join", {{"mode", "fields"}, {"field", 5}}));
    EXPECT_EQ(rear_life.next_type(), "waiting");
}

TEST_F(RelayTest, MalformedRequestsAreIncompatibleAndTheConnectionStays) {
    Client& c = client();
    // The client is in no room, so "start" draws "incompatible" here, unlike the silence a member
    // gets above. The last case is valid JSON but not an object.
    const json cases[] = {
        request("host", {{"version", 3}}),
        request("host", {{"role", 13}}),
        request("host", {{"role", 2.5}}),
        request("host", {{"mode", "arena"}}),
        request("host", {{"mode", "pvp"}, {"pvp_rules", 1}}),
        request("host", {{"mode", "pvp"}, {"team", 2}}),
        request("host", {{"mode", "pvp"}, {"team", 1}, {"role", 5}}),
        request("host", {{"role", 4}, {"expanded_loadouts", false}}),
        request("host", {{"map", "moon"}}),
        request("host", {{"mode", "fields"}, {"field", 8}}),
        request("host", {{"mode", "fields"}, {"field_rules", 1}}),
        request("leave"),
        request("start"),
        json::array({"host"}),
    };
    // One connection carries all the cases, so each reply also shows that the refusal before it
    // did not close the connection.
    for (const json& message : cases) {
        SCOPED_TRACE(message.dump());
        c.send(message);
        json reply = c.next_control();
        EXPECT_EQ(reply["type"], "incompatible");
        // The role is -1 whatever the request held, be it 13, 2.5 or 5.
        EXPECT_EQ(reply["role"], -1);
    }
    c.send_text("{\"version\": 2, \"type\": ");
    EXPECT_EQ(c.next_type(), "incompatible");
    EXPECT_TRUE(c.open());
    // Numbers written as 12.0 and 2.0 count as whole, unlike 2.5 above; the role coming back as 12
    // instead of -1 shows the request was accepted.
    c.send(request("host", {{"role", 12.0}, {"version", 2.0}}));
    EXPECT_EQ(c.next_control()["role"], 12);
}

TEST_F(RelayTest, LeavingAWaitingRoom) {
    Client& host = client();
    host.send(request("host"));
    EXPECT_EQ(host.next_type(), "waiting");
    auto joiner = std::make_unique<Client>(io);
    ASSERT_TRUE(joiner->connect(port));
    joiner->send(request("join"));
    EXPECT_EQ(joiner->next_type(), "waiting");
    EXPECT_EQ(host.next_control()["count"], 2);
    // No "leave" request is sent: the closed connection alone takes the joiner out, and the room
    // stays open for the next join.
    joiner->peer().close_now();
    json w = host.next_control();
    EXPECT_EQ(w["type"], "waiting");
    EXPECT_EQ(w["count"], 1);

    Client& second = client();
    second.send(request("join"));
    EXPECT_EQ(second.next_type(), "waiting");
    EXPECT_EQ(host.next_type(), "waiting");
    host.peer().close_now();
    // The host's departure ends even a waiting room. The remaining member does not inherit it, so
    // the third client finds nothing to join.
    EXPECT_EQ(second.next_type(), "left");
    Client& third = client();
    third.send(request("join"));
    EXPECT_EQ(third.next_type(), "empty");
}

TEST_F(RelayTest, LeavingAStartedRoomEndsItForEveryone) {
    auto room = started_room(3);
    // Once started, a room does not outlive a client's departure either, whereas a waiting room
    // merely counts down.
    room[1]->peer().close_now();
    EXPECT_EQ(room[0]->next_type(), "left");
    EXPECT_EQ(room[2]->next_type(), "left");
    room[0]->send_frame({2, 1});
    room[2]->send(request("ping"));
    // Only the room is gone; the connections of its former members stay open and are still
    // answered.
    EXPECT_EQ(room[2]->next_type(), "pong");
    EXPECT_EQ(room[2]->pending_frames(), 0u);
}

}  // namespace
}  // namespace relay_e2e
