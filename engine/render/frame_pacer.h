#pragma once
// How long a shown frame lasts at least. Where the buffer swap does not wait for the display
// (vertical sync refused or not honoured: software GL, a virtual display, the offscreen driver) a
// loop would otherwise draw as fast as it can, so it sleeps out the rest of one display refresh (60 Hz
// when the display does not say). Where the swap does wait, a frame already lasts a refresh and the
// rest to sleep is nil. A frame-rate cap applies on top; pacing can be lifted for measurements.
#include <cstdint>

namespace qrv {

class FramePacer {
  public:
    static constexpr double DEFAULT_REFRESH_RATE = 60.0;

    // Hz; 0, a negative or a non-finite rate means "unknown" (the default rate).
    void set_refresh_rate(double hz);
    double get_refresh_rate() const { return refresh_rate_; }
    void set_pacing(bool on) { pacing_ = on; }
    bool is_pacing() const { return pacing_; }
    // 0 (no cap) or frames per second, clamped to 0..1000.
    void set_max_fps(int32_t fps);
    int32_t get_max_fps() const { return max_fps_; }

    // The shortest time a frame should take, in seconds (0: as fast as it comes).
    double get_frame_budget() const;
    // What to sleep after a frame that took `frame_seconds` from its start to its picture.
    double get_sleep(double frame_seconds) const;

  private:
    double refresh_rate_ = DEFAULT_REFRESH_RATE;
    bool pacing_ = true;
    int32_t max_fps_ = 0;
};

}  // namespace qrv
