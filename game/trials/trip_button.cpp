/*
 * Shows a cooldown as a filling ring and blocks the button while it runs. `update_state` stores
 * the time left and requests a redraw; `_draw` then derives the arc, the number and the glyph from
 * `remaining` and `duration`. Nothing here counts time down, so the owner must keep calling
 * `update_state`.
 */
#include "game/trials/trip_button.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace qrv::trials {

TripButton::TripButton() {
    set_name("TripButton");
}

void TripButton::_enter_tree() {
    set_custom_minimum_size(touch_mode ? TOUCH_MIN_SIZE : MIN_SIZE);
    set_tooltip_text(TOOLTIP);
    set_accessibility_name(CAPTION);
    set_default_cursor_shape(CursorShape::POINTING_HAND);
}

void TripButton::update_state(double left, bool available) {
    // A negative, infinite or NaN time counts as no cooldown, so then `available` alone decides
    // whether the button is enabled.
    remaining = std::isfinite(left) ? std::max(0.0, left) : 0.0;
    set_disabled(!available || remaining > 0.0);
    queue_redraw();
}

float TripButton::magnification() const {
    const Vector2 size = get_size();
    // The smaller ratio keeps the picture undistorted: 104 × 96 gives min(1.37, 1.41) = 1.37. A
    // zero size falls back to 1, since `logical_size` divides by this.
    const float m = std::min(size.x / LOGICAL.x, size.y / LOGICAL.y);
    return m > 0.0f && std::isfinite(m) ? m : 1.0f;
}

Vector2 TripButton::logical_size() const {
    return get_size() / magnification();
}

Vector2 TripButton::ring_center() const {
    return {logical_size().x * 0.5f, RING_Y};
}

int TripButton::shown_seconds() const {
    return remaining > 0.0 ? int(std::ceil(remaining)) : 0;
}

float TripButton::fill() const {
    // With 2.5 s left of 10 the ring is 0.75 full and shows 3; a zero `duration` yields an empty
    // ring instead of a division by zero.
    if (!(remaining > 0.0) || !(duration > 0.0)) return 0.0f;
    return float(std::clamp(1.0 - remaining / duration, 0.0, 1.0));
}

void TripButton::_draw() {
    const float m = magnification();
    draw_set_transform({}, 0.0f, {m, m});
    const Vector2 c = ring_center();
    const Color ink = Color::html(is_disabled() ? INK_DISABLED : INK);
    constexpr float TAU = 2.0f * std::numbers::pi_v<float>;
    draw_arc(c, RING_RADIUS, 0.0f, TAU, RING_SEGMENTS, Color::html(RING), 3.0f, true);
    FontRef font = get_theme_default_font();
    if (remaining > 0.0) {
        // From the top of the ring, clockwise (y grows downwards).
        const float start = -std::numbers::pi_v<float> * 0.5f;
        draw_arc(c, RING_RADIUS, start, start + fill() * TAU, RING_SEGMENTS, Color::html(FILL), 4.0f, true);
        if (font)
            draw_string(font, {0.0f, c.y + 6.0f}, std::to_string(shown_seconds()), HorizontalAlignment::CENTER,
                        logical_size().x, 18, ink);
    } else {
        const std::array<Vector2, 3> hook = {c + Vector2{-11, -8}, c + Vector2{-3, 7}, c + Vector2{12, 7}};
        draw_polyline(hook, ink, 3.5f, true);
        draw_line(c + Vector2{6, -8}, c + Vector2{11, 2}, ink, 2.0f, true);
    }
    if (font)
        draw_string(font, {0.0f, CAPTION_BASELINE}, CAPTION, HorizontalAlignment::CENTER, logical_size().x, 12, ink);
}

}  // namespace qrv::trials
