#pragma once
// The death run's race strip: a bar across the top of the screen with a marker per racer, showing
// how far each has come, who leads (the track filled in the leader's colour), who has finished (a
// tick) and who has fallen (a cross). The race configures it and feeds it; it keeps nothing else.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/color.h"
#include "engine/ui/control.h"

namespace qrv::trials {

class RaceProgress : public Control {
  public:
    static constexpr float TRACK_Y = 27.0f;
    static constexpr float TRACK_MARGIN = 22.0f;
    static constexpr float TRACK_HEIGHT = 5.0f;
    static constexpr float MARKER_Y = 29.0f;
    static constexpr const char* INK = "#142425";
    static constexpr const char* BACKGROUND = "#142425ef";
    static constexpr const char* EDGE = "#af9160";
    static constexpr const char* TRACK = "#344742";
    static constexpr const char* HALO = "#fff0cd";
    static constexpr float LEADER_DARKEN = 0.12f;
    // The running figure in marker space, and its head.
    static constexpr std::array<std::array<Vector2, 2>, 7> RUNNER_LIMBS = {{{{{0, -12}, {-5, -9}}},
                                                                           {{{0, -12}, {5, -10}}},
                                                                           {{{0, -12}, {-2, -6}}},
                                                                           {{{-2, -6}, {3, -3}}},
                                                                           {{{3, -3}, {6, 0}}},
                                                                           {{{-2, -6}, {-5, -2}}},
                                                                           {{{-5, -2}, {-8, -2}}}}};
    static constexpr Vector2 HEAD{3.0f, -16.0f};
    static constexpr std::array<Vector2, 3> TICK = {{{4, -7}, {6, -5}, {10, -10}}};
    static constexpr std::array<std::array<Vector2, 2>, 2> CROSS = {{{{{-5, -14}, {5, -4}}}, {{{5, -14}, {-5, -4}}}}};

    RaceProgress();
    std::string_view get_class() const override { return "RaceProgress"; }

    // Takes the racers' colours and the local seat; every racer at the start, running.
    void configure(std::span<const Color> palette, int seat);
    // Takes the three tables only when each has one entry per colour; otherwise nothing changes.
    void present(std::span<const float> progress, std::span<const uint8_t> alive, std::span<const uint8_t> crossed);

    // The active racer furthest on (the lowest seat on a tie), or −1 when none is active.
    int leader() const;
    // Seats in drawing order: the others by seat, the local racer last (on top).
    std::vector<int> marker_order() const;
    // Where a seat's marker stands in the strip.
    Vector2 marker_at(int seat) const;
    float track_width() const;

    std::vector<Color> colors;
    std::vector<float> positions;
    std::vector<uint8_t> active;
    std::vector<uint8_t> finished;
    int local_seat = 0;

  protected:
    void _draw() override;

  private:
    void draw_runner(Vector2 at, const Color& color, bool local, bool crossed);
    void draw_cross(Vector2 at, const Color& color, bool local);
};

}  // namespace qrv::trials
