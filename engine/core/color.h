#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace qrv {

// Linear RGBA in 0..1 floats (values above 1 are allowed for overbright modulation).
struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;

    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    constexpr Color lerp(const Color& to, float w) const {
        return {r + (to.r - r) * w, g + (to.g - g) * w, b + (to.b - b) * w, a + (to.a - a) * w};
    }
    constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
    Color darkened(float amount) const { return {r * (1 - amount), g * (1 - amount), b * (1 - amount), a}; }
    Color lightened(float amount) const {
        return {r + (1 - r) * amount, g + (1 - g) * amount, b + (1 - b) * amount, a};
    }
    // Alpha-over: this colour drawn over `under`.
    Color blend_over(const Color& under) const;
    float get_luminance() const { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }
    bool is_finite() const;

    static constexpr Color from_rgba8(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    uint32_t to_rgba32() const;  // 0xRRGGBBAA
    // "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa" (the '#' may be left out).
    static std::optional<Color> from_html(std::string_view text);
    // Like from_html, but an invalid text gives opaque black: for literals in code.
    static Color html(std::string_view text);
};

}  // namespace qrv
