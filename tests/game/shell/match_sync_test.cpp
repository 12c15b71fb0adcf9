// The rules of a running match: seats, rounds, readiness, clocks, advances.
#include "game/shell/match_sync.h"

#include <gtest/gtest.h>

#include <cmath>

#include "coop_fixture.h"

namespace coop_test {
namespace {

using qrv::Array;
using qrv::Dictionary;
using qrv::Variant;
using qrv::shell::MatchSync;
using Event = MatchSync::Event;

// One frame as a peer would read it. The kinds used in this file are 1 input, 2 snapshot, 3
// readiness, 4 request and 5 advance. The defaulted comparison lets tests compare whole lists of
// frames at once.
struct Sent {
    int kind;
    Variant payload;
    bool operator==(const Sent&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Sent;
// otherwise a failed comparison prints raw bytes.
void PrintTo(const Sent& s, std::ostream* os) {
    *os << "kind " << s.kind << " " << s.payload.to_string();
}

class MatchSyncFixture : public CoopFixture {
  public:
    // An open connection and a running match of `humans` seats, without any level of its own.
    void playing(int own_seat, int humans, int64_t round) {
        // The connection comes from the base fixture; the match state is then written straight
        // into coop, so no lobby steps are needed. Seat 0 is the host and holds authority.
        connected("join", 1);
        coop->online = true;
        coop->busy = false;
        coop->seat = own_seat;
        coop->authority = own_seat == 0;
        coop->human_count = humans;
        coop->epoch = round;
        // Drops whatever connecting wrote, so the first sent() returns only what MatchSync put on
        // the wire.
        wire().take_frames();
    }
    // Takes the frames off the wire, so each call returns only those written since the last one.
    // Tests rely on this when they expect an empty list after a short update.
    std::vector<Sent> sent() {
        std::vector<Sent> out;
        for (const auto& frame : wire().take_frames()) {
            // The first byte is the packet kind and is not part of the encoded value, so decoding
            // starts after it.
            qrv::DecodeResult d = qrv::decode(std::span(frame).subspan(1));
            EXPECT_TRUE(d.ok());
            out.push_back({frame[0], d.value});
        }
        return out;
    }
};

TEST(MatchSyncEpoch, EveryPayloadShapeCarriesItsRound) {
    struct Case {
        const char* name;
        Variant payload;
        std::optional<int64_t> round;
    };
    // The round is a bare integer, the first element of an array or the "epoch" entry of a
    // dictionary. It must be an integer by type: 3.0 is refused here, although role and scenario
    // checks accept whole reals.
    const std::vector<Case> cases = {
        {"bare integer", Variant(int64_t(3)), 3},
        {"whole real", Variant(3.0), std::nullopt},
        {"fractional real", Variant(3.5), std::nullopt},
        {"infinite real", Variant(INFINITY), std::nullopt},
        {"array", Variant(Array{int64_t(4), "move"}), 4},
        {"array led by a text", Variant(Array{"4", int64_t(4)}), std::nullopt},
        {"empty array", Variant(Array{}), std::nullopt},
        {"dictionary", Variant(Dictionary{{"epoch", int64_t(5)}, {"hp", 2}}), 5},
        {"dictionary without it", Variant(Dictionary{{"round", int64_t(5)}}), std::nullopt},
        {"text", Variant("3"), std::nullopt},
        {"boolean", Variant(true), std::nullopt},
        {"nil", Variant(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MatchSync::payload_epoch(c.payload), c.round);
    }
}

TEST_F(MatchSyncFixture, TheHostCountsOnlyClientsOfItsOwnRound) {
    // Three humans with the host in seat 0 leave seats 1 and 2 as clients, so the match goes live
    // at a ready count of 2.
    playing(0, 3, 3);
    MatchSync sync(*coop, {});
    struct Case {
        const char* name;
        int kind;
        Variant payload;
        int sender;
        Event event;
        int ready_after;
    };
    // The rows run in order against one MatchSync, so each depends on those before it. Input is
    // ignored until the second client is ready, then accepted. LIVE is reported once, on the
    // readiness that completes the set; a repeat gives READY and leaves the count at 2.
    const std::vector<Case> cases = {
        {"ready from seat 1", 3, Variant(int64_t(3)), 1, Event::READY, 1},
        {"ready of an older round", 3, Variant(int64_t(2)), 2, Event::IGNORED, 1},
        {"ready from the host's own seat", 3, Variant(int64_t(3)), 0, Event::IGNORED, 1},
        {"ready from beyond the humans", 3, Variant(int64_t(3)), 3, Event::IGNORED, 1},
        {"input before play", 1, Variant(Array{int64_t(3)}), 1, Event::IGNORED, 1},
        {"a snapshot sent to the host", 2, Variant(Dictionary{{"epoch", int64_t(3)}}), 1, Event::IGNORED, 1},
        {"an advance sent to the host", 5, Variant(int64_t(4)), 1, Event::IGNORED, 1},
        {"the last client, as a whole real", 3, Variant(3.0), 2, Event::IGNORED, 1},
        {"the last client", 3, Variant(int64_t(3)), 2, Event::LIVE, 2},
        {"ready again", 3, Variant(int64_t(3)), 2, Event::READY, 2},
        {"input", 1, Variant(Array{int64_t(3), "fire"}), 2, Event::INPUT, 2},
        {"input of an older round", 1, Variant(Array{int64_t(2), "fire"}), 2, Event::IGNORED, 2},
        {"restart request", 4, Variant(int64_t(3)), 1, Event::REQUEST, 2},
        {"request with a command", 4, Variant(Array{int64_t(3), "restart"}), 1, Event::REQUEST, 2},
        {"request of three parts", 4, Variant(Array{int64_t(3), "a", "b"}), 1, Event::IGNORED, 2},
        {"request of another round", 4, Variant(int64_t(4)), 1, Event::IGNORED, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchSync::Received r = sync.receive(qrv::shell::PacketKind(c.kind), c.payload, c.sender);
        EXPECT_EQ(r.event, c.event);
        EXPECT_EQ(sync.get_ready_count(), c.ready_after);
    }
    EXPECT_TRUE(sync.is_live());
    EXPECT_TRUE(sync.is_ready(1));
    // The host's own seat is not marked ready even in a live match; only clients are counted.
    EXPECT_FALSE(sync.is_ready(0));
    EXPECT_EQ(sync.receive(qrv::shell::PacketKind::REQUEST, Variant(Array{int64_t(3), "restart"}), 1).argument, Variant("restart"));
}

TEST_F(MatchSyncFixture, AClientTakesOnlyTheNextRoundFromTheHost) {
    playing(1, 2, 3);
    MatchSync sync(*coop, {});
    // Judges the map named in an advance. The last row shows that a bare advance carries no map
    // and passes without this check's approval.
    sync.accepts_advance_argument = [](const Variant& map) { return map == Variant("flanders"); };
    struct Case {
        const char* name;
        int kind;
        Variant payload;
        int sender;
        Event event;
        int64_t epoch_after;
        bool live_after;
    };
    // State carries over from row to row. Only the current round plus one is taken: 5 is refused
    // while the client is at 3 and accepted once it is at 4. An advance also ends the live state,
    // so the client must wait for a snapshot of the new round.
    const std::vector<Case> cases = {
        {"advance to its own round", 5, Variant(int64_t(3)), 0, Event::IGNORED, 3, false},
        {"advance two rounds on", 5, Variant(int64_t(5)), 0, Event::IGNORED, 3, false},
        {"advance from another client", 5, Variant(int64_t(4)), 1, Event::IGNORED, 3, false},
        {"snapshot of an older round", 2, Variant(Dictionary{{"epoch", int64_t(2)}}), 0, Event::IGNORED, 3,
         false},
        {"snapshot from another client", 2, Variant(Dictionary{{"epoch", int64_t(3)}}), 2, Event::IGNORED, 3,
         false},
        {"readiness sent to a client", 3, Variant(int64_t(3)), 0, Event::IGNORED, 3, false},
        {"snapshot", 2, Variant(Dictionary{{"epoch", int64_t(3)}}), 0, Event::SNAPSHOT, 3, true},
        {"advance to a map not next", 5, Variant(Array{int64_t(4), "port"}), 0, Event::IGNORED, 3, true},
        {"advance as a dictionary", 5, Variant(Dictionary{{"epoch", int64_t(4)}}), 0, Event::IGNORED, 3,
         true},
        {"advance to the next map", 5, Variant(Array{int64_t(4), "flanders"}), 0, Event::ADVANCE, 4, false},
        {"the same advance again", 5, Variant(Array{int64_t(4), "flanders"}), 0, Event::IGNORED, 4, false},
        {"a bare advance as a whole real", 5, Variant(5.0), 0, Event::IGNORED, 4, false},
        {"a bare advance", 5, Variant(int64_t(5)), 0, Event::ADVANCE, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchSync::Received r = sync.receive(qrv::shell::PacketKind(c.kind), c.payload, c.sender);
        EXPECT_EQ(r.event, c.event);
        // receive() itself moves coop->epoch on; the test does not touch it between rows.
        EXPECT_EQ(coop->epoch, c.epoch_after);
        EXPECT_EQ(sync.is_live(), c.live_after);
    }
}

TEST_F(MatchSyncFixture, AClientSendsReadinessUntilItsFirstSnapshotThenInput) {
    playing(2, 3, 1);
    MatchSync::Timing timing;
    MatchSync sync(*coop, timing);
    sync.update(0.0);
    EXPECT_EQ(sent(), (std::vector<Sent>{{3, Variant(int64_t(1))}})) << "at once";
    sync.update(0.2);
    EXPECT_TRUE(sent().empty());
    // 0.2 + 0.16 = 0.36 s since the first send, so the default repeat interval lies between 0.2
    // and 0.36 s.
    sync.update(0.16);
    EXPECT_EQ(sent(), (std::vector<Sent>{{3, Variant(int64_t(1))}}));
    sync.update(5.0);
    EXPECT_EQ(sent().size(), 1u) << "a long frame sends once, not a burst";

    // The first snapshot of the current round makes the client live, which stops the readiness
    // packets and starts input.
    sync.receive(qrv::shell::PacketKind::SNAPSHOT, Variant(Dictionary{{"epoch", int64_t(1)}}), 0);
    sync.make_input = [this] { return Variant(Array{coop->epoch, "left"}); };
    sync.update(0.01);
    EXPECT_EQ(sent(), (std::vector<Sent>{{1, Variant(Array{int64_t(1), "left"})}}));
    sync.update(0.02);
    EXPECT_TRUE(sent().empty());
    // 0.02 + 0.015 = 0.035 s since the last input, enough for the next one, while 0.02 s was not.
    sync.update(0.015);
    EXPECT_EQ(sent().size(), 1u);
    sync.update(30.0);
    EXPECT_TRUE(coop->online) << "a live member has no load time-out";
}

TEST_F(MatchSyncFixture, TheHostSendsSnapshotsOnlyOnceEveryClientIsReady) {
    playing(0, 2, 1);
    MatchSync sync(*coop, {});
    sync.update(1.0);
    EXPECT_TRUE(sent().empty());
    // Two humans mean a single client, so its readiness alone completes the set and gives LIVE
    // straight away.
    EXPECT_EQ(sync.receive(qrv::shell::PacketKind::READY, Variant(int64_t(1)), 1).event, Event::LIVE);
    sync.update(0.001);
    // The test supplies no content, so the snapshot holds just the round, which is what a client
    // needs to accept it.
    EXPECT_EQ(sent(), (std::vector<Sent>{{2, Variant(Dictionary{{"epoch", int64_t(1)}})}}));
    sync.update(0.03);
    EXPECT_TRUE(sent().empty());
    sync.update(0.03);
    EXPECT_EQ(sent().size(), 1u);
}

TEST_F(MatchSyncFixture, AMemberNotLiveByTheLoadTimeOutEndsTheMatch) {
    playing(1, 2, 1);
    MatchSync::Timing timing;
    timing.load_timeout = 15.0;
    timing.timeout_text = "Не все игроки загрузили «Тыловую жизнь».";
    MatchSync sync(*coop, timing);
    // The time adds up over updates: 14.9 s is still under the 15 s limit, and 0.2 more makes 15.1
    // and ends the match.
    sync.update(14.9);
    EXPECT_TRUE(coop->online);
    sync.update(0.2);
    EXPECT_FALSE(coop->online);
    EXPECT_EQ(coop->status, "Не все игроки загрузили «Тыловую жизнь».");
    // Once the match has ended, even a snapshot that would have made the client live is ignored.
    EXPECT_EQ(sync.receive(qrv::shell::PacketKind::SNAPSHOT, Variant(Dictionary{{"epoch", int64_t(1)}}), 0).event, Event::IGNORED);
}

TEST_F(MatchSyncFixture, RestartsAndAdvancesCarryTheRound) {
    playing(0, 2, 4);
    MatchSync host(*coop, {});
    host.receive(qrv::shell::PacketKind::READY, Variant(int64_t(4)), 1);
    ASSERT_TRUE(host.is_live());
    host.advance();
    EXPECT_EQ(coop->epoch, 5);
    EXPECT_FALSE(host.is_live()) << "the next round waits for readiness again";
    // An argument turns the payload from a bare round into an array of round and argument. This
    // second advance also works before anyone is ready for round 5.
    host.advance(Variant(int64_t(2)));
    EXPECT_EQ(sent(),
              (std::vector<Sent>{{5, Variant(int64_t(5))}, {5, Variant(Array{int64_t(6), int64_t(2)})}}));
    host.request_restart();
    EXPECT_TRUE(sent().empty()) << "the host does not ask itself";

    // Reuses the same coop as a client in round 7 and empties the wire, so the host's frames
    // cannot mix with the client's.
    playing(1, 2, 7);
    MatchSync client(*coop, {});
    client.request_restart();
    client.request_restart(Variant("restart"));
    // Only the host can advance: for a client this sends nothing and leaves the round at 7.
    client.advance();
    EXPECT_EQ(sent(),
              (std::vector<Sent>{{4, Variant(int64_t(7))}, {4, Variant(Array{int64_t(7), "restart"})}}));
    EXPECT_EQ(coop->epoch, 7);
}

}  // namespace
}  // namespace coop_test
