/*
 * Float and integer rectangles stored as a position and a size, with the far corner computed by
 * end(). The tests and combining methods read the position as the smaller corner, so a rectangle
 * with a negative size should go through abs() first. Rect2 methods return new values and leave
 * the original unchanged.
 */
#pragma once
#include <algorithm>

#include "engine/core/vector2.h"

namespace qrv {

// Axis-aligned rectangle: position is the top-left corner (y down), size is never negative once abs()'d.
struct Rect2 {
    Vector2 position;
    Vector2 size;

    constexpr Rect2() = default;
    constexpr Rect2(Vector2 p, Vector2 s) : position(p), size(s) {}
    constexpr Rect2(float x, float y, float w, float h) : position(x, y), size(w, h) {}
    constexpr bool operator==(const Rect2&) const = default;

    constexpr Vector2 end() const { return position + size; }
    constexpr Vector2 get_center() const { return position + size * 0.5f; }
    constexpr float get_area() const { return size.x * size.y; }
    constexpr bool has_area() const { return size.x > 0.0f && size.y > 0.0f; }
    // Half-open like the engine's rectangles: the far edges are outside.
    constexpr bool has_point(Vector2 p) const {
        return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x && p.y < position.y + size.y;
    }
    // Strict comparisons mean rectangles that only share an edge do not intersect.
    constexpr bool intersects(const Rect2& o) const {
        return position.x < o.position.x + o.size.x && o.position.x < position.x + size.x &&
               position.y < o.position.y + o.size.y && o.position.y < position.y + size.y;
    }
    // Shared edges are allowed, so a rectangle encloses itself.
    constexpr bool encloses(const Rect2& o) const {
        return o.position.x >= position.x && o.position.y >= position.y && o.end().x <= end().x &&
               o.end().y <= end().y;
    }
    // Takes the larger near corner and the smaller far corner. (0, 0, 4, 4) and (2, 1, 4, 4) give
    // (2, 1, 2, 3); without overlap the result is the default rectangle, not one placed between
    // them.
    Rect2 intersection(const Rect2& o) const {
        Vector2 a{std::max(position.x, o.position.x), std::max(position.y, o.position.y)};
        Vector2 b{std::min(end().x, o.end().x), std::min(end().y, o.end().y)};
        if (b.x <= a.x || b.y <= a.y) return {};
        return {a, b - a};
    }
    // The other rectangle's position counts even when its size is 0, so merging with a default
    // Rect2 stretches the result to the origin.
    Rect2 merge(const Rect2& o) const {
        Vector2 a{std::min(position.x, o.position.x), std::min(position.y, o.position.y)};
        Vector2 b{std::max(end().x, o.end().x), std::max(end().y, o.end().y)};
        return {a, b - a};
    }
    // A point beyond the far edges ends up on end(), which has_point() treats as outside.
    Rect2 expand(Vector2 p) const {
        Vector2 a{std::min(position.x, p.x), std::min(position.y, p.y)};
        Vector2 b{std::max(end().x, p.x), std::max(end().y, p.y)};
        return {a, b - a};
    }
    // Moves each side out by the amount: growing (10, 10, 4, 4) by 2 gives (8, 8, 8, 8). A
    // negative amount shrinks it and can turn the size negative.
    Rect2 grow(float by) const { return {position - Vector2{by, by}, size + Vector2{by * 2.0f, by * 2.0f}}; }
    // Keeps the covered area while making the size positive: (10, 10, -4, 6) becomes (6, 10, 4,
    // 6).
    Rect2 abs() const {
        return {{std::min(position.x, position.x + size.x), std::min(position.y, position.y + size.y)}, size.abs()};
    }
    bool is_finite() const { return position.is_finite() && size.is_finite(); }
};

// Cell-based counterpart with the same half-open edges: a width of 3 from x = 0 covers 0, 1 and 2.
struct Rect2i {
    Vector2i position;
    Vector2i size;

    constexpr Rect2i() = default;
    constexpr Rect2i(Vector2i p, Vector2i s) : position(p), size(s) {}
    constexpr Rect2i(int32_t x, int32_t y, int32_t w, int32_t h) : position(x, y), size(w, h) {}
    constexpr bool operator==(const Rect2i&) const = default;
    constexpr Vector2i end() const { return position + size; }
    constexpr bool has_point(Vector2i p) const {
        return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x && p.y < position.y + size.y;
    }
    constexpr bool has_area() const { return size.x > 0 && size.y > 0; }
};

}  // namespace qrv
