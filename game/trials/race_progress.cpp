/*
 * Keeps parallel tables with one entry per seat and paints them as a strip of markers over a
 * track. configure() sizes the tables from the palette, so it has to run before present(), which
 * refuses tables of any other length. Both just store values and ask for a redraw; the painting
 * follows in _draw(), which takes the leader, the marker order and the marker places from the
 * const helpers.
 */
#include "game/trials/race_progress.h"

#include <algorithm>

namespace qrv::trials {

RaceProgress::RaceProgress() {
    set_name("RaceProgress");
    set_mouse_filter(MouseFilter::IGNORE);
}

void RaceProgress::configure(std::span<const Color> palette, int seat) {
    colors.assign(palette.begin(), palette.end());
    local_seat = seat;
    positions.assign(colors.size(), 0.0f);
    active.assign(colors.size(), 1);
    finished.assign(colors.size(), 0);
    queue_redraw();
}

void RaceProgress::present(std::span<const float> progress, std::span<const uint8_t> alive,
                           std::span<const uint8_t> crossed) {
    const size_t n = colors.size();
    if (progress.size() != n || alive.size() != n || crossed.size() != n) return;
    positions.assign(progress.begin(), progress.end());
    active.assign(alive.begin(), alive.end());
    finished.assign(crossed.begin(), crossed.end());
    queue_redraw();
}

int RaceProgress::leader() const {
    int best = -1;
    // Finished racers stay active and can still lead. With shares 0.4, 0.7, 0.7 and seat 1
    // inactive, the answer is seat 2.
    for (size_t seat = 0; seat < positions.size() && seat < active.size(); ++seat) {
        if (!active[seat]) continue;
        if (best < 0 || positions[seat] > positions[size_t(best)]) best = int(seat);
    }
    return best;
}

std::vector<int> RaceProgress::marker_order() const {
    std::vector<int> order;
    for (size_t seat = 0; seat < colors.size(); ++seat)
        if (int(seat) != local_seat) order.push_back(int(seat));
    if (local_seat >= 0 && size_t(local_seat) < colors.size()) order.push_back(local_seat);
    return order;
}

float RaceProgress::track_width() const {
    // The floor of 1 keeps the width positive on a control not yet laid out: at size 0 the margins
    // alone would give −44.
    return std::max(get_size().x - 2.0f * TRACK_MARGIN, 1.0f);
}

Vector2 RaceProgress::marker_at(int seat) const {
    // On a strip 1044 wide the track is 1000, so a share of 0.25 stands at x = 22 + 250 = 272. An
    // unknown seat stands at the start.
    const float p = seat >= 0 && size_t(seat) < positions.size() ? std::clamp(positions[size_t(seat)], 0.0f, 1.0f) : 0.0f;
    return {TRACK_MARGIN + track_width() * p, MARKER_Y};
}

void RaceProgress::draw_runner(Vector2 at, const Color& color, bool local, bool crossed) {
    auto limbs = [&](const Color& c, float width, float head) {
        for (const auto& limb : RUNNER_LIMBS) draw_line(at + limb[0], at + limb[1], c, width, true);
        draw_circle(at + HEAD, head, c);
    };
    if (local) limbs(Color::html(HALO), 6.0f, 4.4f);
    // The passes go from widest to narrowest, so each later one leaves a rim of the one before:
    // ink shows (4.2 − 2.5) / 2 = 0.85 on either side of the colour. Reversed, the ink would hide
    // the colour.
    limbs(Color::html(INK), 4.2f, 3.5f);
    limbs(color, 2.5f, 2.4f);
    if (crossed) {
        std::array<Vector2, 3> tick;
        for (size_t i = 0; i < tick.size(); ++i) tick[i] = at + TICK[i];
        draw_polyline(tick, Color::html(HALO), 1.3f, true);
    }
}

void RaceProgress::draw_cross(Vector2 at, const Color& color, bool local) {
    auto lines = [&](const Color& c, float width) {
        for (const auto& line : CROSS) draw_line(at + line[0], at + line[1], c, width, true);
    };
    if (local) lines(Color::html(HALO), 6.8f);
    lines(Color::html(INK), 5.0f);
    lines(color, 2.7f);
}

void RaceProgress::_draw() {
    if (colors.empty()) return;
    const Vector2 size = get_size();
    const float w = track_width();
    draw_rect(Rect2({0, 0}, size), Color::html(BACKGROUND));
    draw_rect(Rect2(0, size.y - 1.0f, size.x, 1.0f), Color::html(EDGE));
    draw_rect(Rect2(TRACK_MARGIN, TRACK_Y, w, TRACK_HEIGHT), Color::html(TRACK));
    if (int lead = leader(); lead >= 0) {
        // present() stores shares as they come, so the fill is clamped here to stay inside the
        // track.
        const float p = std::clamp(positions[size_t(lead)], 0.0f, 1.0f);
        draw_rect(Rect2(TRACK_MARGIN, TRACK_Y, w * p, TRACK_HEIGHT), colors[size_t(lead)].darkened(LEADER_DARKEN));
    }
    for (int seat : marker_order()) {
        const size_t s = size_t(seat);
        const bool local = seat == local_seat;
        const bool alive = s < active.size() && active[s];
        if (alive)
            draw_runner(marker_at(seat), colors[s], local, s < finished.size() && finished[s]);
        else
            draw_cross(marker_at(seat), colors[s], local);
    }
    // A chequered patch of six squares; its left edge is 14 from the right, inside the 22 margin,
    // so it clears the track's end.
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < 3; ++row)
            draw_rect(Rect2(size.x - 14.0f + 3.0f * float(column), 25.0f + 3.0f * float(row), 3.0f, 3.0f),
                      Color::html((row + column) % 2 == 0 ? "#f1e0b0" : "#58645b"));
}

}  // namespace qrv::trials
