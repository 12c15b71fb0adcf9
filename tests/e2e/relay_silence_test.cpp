// The silence limit of the relay process, waited out for real: the one relay test that takes about
// nineteen seconds (skip it with `ctest -E RelaySilence`).
#include "relay_harness.h"

namespace relay_e2e {
namespace {

using SteadyClock = std::chrono::steady_clock;

TEST_F(RelayTest, RelaySilenceOfNineteenSecondsRemovesAndMessagesKeepAlive) {
    Client& host = client();
    Client& joiner = client();
    Client& idle = client();  // never says anything
    // Taken before the request leaves: the relay cannot hear it any earlier, so its eighteen
    // seconds of silence end no sooner than eighteen seconds after this.
    auto host_spoke = SteadyClock::now();
    host.send(request("host"));
    EXPECT_EQ(host.next_type(), "waiting");
    joiner.send(request("join"));
    EXPECT_EQ(joiner.next_type(), "waiting");
    EXPECT_EQ(host.next_type(), "waiting");

    // The joiner pings every four seconds; the host and the idle client stay silent.
    auto next_ping = SteadyClock::now() + 4s;
    auto keep_joiner_alive = [&] {
        if (SteadyClock::now() < next_ping) return;
        next_ping += 4s;
        joiner.send(request("ping"));
        EXPECT_EQ(joiner.next_type(), "pong");
    };
    // Up to a moment safely short of the limit nobody is removed.
    joiner.pump(
        [&] {
            keep_joiner_alive();
            return host.closed() || idle.closed() || SteadyClock::now() - host_spoke > 17s;
        },
        30s);
    EXPECT_TRUE(host.open());
    EXPECT_TRUE(idle.open());
    EXPECT_EQ(joiner.pending_controls(), 0u);

    // Past eighteen seconds both silent connections go, and the host's room with the host.
    joiner.pump(
        [&] {
            keep_joiner_alive();
            return host.closed() && idle.closed();
        },
        5s);
    auto removed_after = SteadyClock::now() - host_spoke;
    EXPECT_TRUE(host.closed());
    EXPECT_TRUE(idle.closed());
    EXPECT_GE(removed_after, 18s);
    EXPECT_LT(removed_after, 21s);
    EXPECT_EQ(joiner.next_type(), "left");

    // The joiner's pings kept it in: it is still served.
    EXPECT_TRUE(joiner.open());
    joiner.send(request("ping"));
    EXPECT_EQ(joiner.next_type(), "pong");
}

}  // namespace
}  // namespace relay_e2e
