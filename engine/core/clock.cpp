/*
 * Reads the steady clock as whole microseconds and formats a moment as local time text.
 */
#include "engine/core/clock.h"

#include <chrono>

namespace qrv {

uint64_t MicrosecondClock::now_usec() const {
    using namespace std::chrono;
    return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string local_time_iso8601(std::time_t moment) {
    std::tm parts{};
    // localtime_r fills the caller's own struct, so concurrent calls share no static buffer.
    if (!localtime_r(&moment, &parts)) return {};
    char text[32];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    return std::string(text, n);
}

std::string local_time_iso8601_now() { return local_time_iso8601(std::time(nullptr)); }

}  // namespace qrv
