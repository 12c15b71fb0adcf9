#pragma once
// Time as measurements and records see it: a monotonic microsecond clock that a test can replace
// with one it steps by hand, and the local date and time as ISO 8601 text.
#include <cstdint>
#include <ctime>
#include <string>

namespace qrv {

class MicrosecondClock {
  public:
    virtual ~MicrosecondClock() = default;
    // Microseconds since an arbitrary fixed moment; never goes back.
    virtual uint64_t now_usec() const;
};

// A clock that moves only when told to.
class ManualClock : public MicrosecondClock {
  public:
    uint64_t now_usec() const override { return now; }
    void advance_usec(uint64_t step) { now += step; }
    uint64_t now = 0;
};

// "YYYY-MM-DDTHH:MM:SS" of that moment in the local time zone; empty when it cannot be converted.
std::string local_time_iso8601(std::time_t moment);
std::string local_time_iso8601_now();

}  // namespace qrv
