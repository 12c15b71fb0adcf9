/*
 * Alpha compositing and conversion between float colours and 8-bit or hex forms. Text parsing
 * returns an optional, and the literal helper wraps it with a fallback.
 */
#include "engine/core/color.h"

#include <algorithm>
#include <cmath>

namespace qrv {

Color Color::blend_over(const Color& under) const {
    float out_a = a + under.a * (1.0f - a);
    // Both layers fully transparent: return early, since mix would divide by zero.
    if (out_a <= 0.0f) return {0, 0, 0, 0};
    // Channels are weighted by alpha, then divided by the result's alpha. White at alpha 0.5 over
    // opaque black gives (1*0.5 + 0*1*0.5) / 1 = 0.5.
    auto mix = [&](float top, float bottom) { return (top * a + bottom * under.a * (1.0f - a)) / out_a; };
    return {mix(r, under.r), mix(g, under.g), mix(b, under.b), out_a};
}

bool Color::is_finite() const {
    return std::isfinite(r) && std::isfinite(g) && std::isfinite(b) && std::isfinite(a);
}

uint32_t Color::to_rgba32() const {
    // Clamping keeps each channel within its 8 bits; 0.5 becomes 127.5, rounded to 128.
    auto q = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return (q(r) << 24) | (q(g) << 16) | (q(b) << 8) | q(a);
}

std::optional<Color> Color::from_html(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    int digits[8];
    for (size_t i = 0; i < text.size() && i < 8; ++i) {
        digits[i] = hex(text[i]);
        if (digits[i] < 0) return std::nullopt;
    }
    switch (text.size()) {
        case 3:
        case 4: {
            float c[4] = {1, 1, 1, 1};
            // Times 17 doubles a digit: 8 becomes 136, which is 0x88. Without an alpha digit, c[3]
            // stays 1.
            for (size_t i = 0; i < text.size(); ++i) c[i] = float(digits[i] * 17) / 255.0f;
            return Color{c[0], c[1], c[2], c[3]};
        }
        case 6:
        case 8: {
            float c[4] = {1, 1, 1, 1};
            for (size_t i = 0; i < text.size() / 2; ++i) c[i] = float(digits[2 * i] * 16 + digits[2 * i + 1]) / 255.0f;
            return Color{c[0], c[1], c[2], c[3]};
        }
        default:
            return std::nullopt;
    }
}

Color Color::html(std::string_view text) { return from_html(text).value_or(Color{0, 0, 0, 1}); }

}  // namespace qrv
