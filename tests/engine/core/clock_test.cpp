/*
 * Checks the text of local times in a fixed time zone, then the steady and the hand-driven
 * microsecond clocks.
 */
#include "engine/core/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace qrv {
namespace {

TEST(ClockTest, LocalTimeIsIso8601ToTheSecond) {
    // A fixed zone, so the text of a known moment is known.
    const char* old = std::getenv("TZ");
    // Copied, because setenv may invalidate the pointer that getenv returned.
    std::string saved = old ? old : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    EXPECT_EQ(local_time_iso8601(std::time_t(0)), "1970-01-01T00:00:00");
    EXPECT_EQ(local_time_iso8601(std::time_t(1767225599)), "2025-12-31T23:59:59");
    if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
    tzset();
}

TEST(ClockTest, SteadyClockNeverGoesBackAndManualClockMovesOnlyWhenTold) {
    MicrosecondClock steady;
    const uint64_t a = steady.now_usec();
    // Equality is allowed: both reads can fall within the same microsecond.
    EXPECT_GE(steady.now_usec(), a);
    ManualClock manual;
    EXPECT_EQ(manual.now_usec(), 0u);
    manual.advance_usec(16667);
    EXPECT_EQ(manual.now_usec(), 16667u);
}

}  // namespace
}  // namespace qrv
