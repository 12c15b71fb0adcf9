/*
 * Layers flat shapes into a stump or a log: a darker bark outline, the bark inside it, then the
 * cut face last so that it lies over the bark's end. The drawing pass looks up both colours by
 * variant, branches on the kind and hands the face to a shared helper. That helper replaces the
 * current draw transform and leaves it at identity, so nothing drawn afterwards is squashed.
 */
#include "game/flanders/wood_art.h"

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/core/color.h"

namespace qrv::flanders {

namespace {

// Keeps the palette and width lookups inside their four entries: -1 and 4 both give 0.
int clamp_variant(int v) {
    return v >= 0 && v < 4 ? v : 0;
}

// Scales the channels towards black and keeps alpha: with f = 0.25 a channel of 0.8 becomes 0.6.
Color darkened(const Color& c, float f) {
    return Color(c.r * (1.0f - f), c.g * (1.0f - f), c.b * (1.0f - f), c.a);
}
Color lightened(const Color& c, float f) {
    return Color(c.r + (1.0f - c.r) * f, c.g + (1.0f - c.g) * f, c.b + (1.0f - c.b) * f, c.a);
}

}  // namespace

WoodArt::WoodArt() {
    set_name("WoodArt");
}

Color WoodArt::bark(int variant) {
    return Color::html(BARK[size_t(clamp_variant(variant))]);
}
Color WoodArt::wood(int variant) {
    return Color::html(WOOD[size_t(clamp_variant(variant))]);
}

// Both radii must be non-zero, because their ratio is used as a scale and as a divisor.
void WoodArt::draw_cut_face(Vector2 centre, Vector2 radii, const Color& c) {
    const float rx = radii.x, ry = radii.y;
    // Drawn in a space squashed by ry / rx about the centre, so the circles become the face's ellipse.
    const float squash = ry / rx;
    draw_set_transform_matrix(Transform2D({1.0f, 0.0f}, {0.0f, squash}, {0.0f, 0.0f}));
    // Dividing y by the squash cancels it for the centre: the variant 0 stump has radii 12 and 4,
    // so -14 becomes -42 here and lands on -14 again.
    const Vector2 at(centre.x, centre.y / squash);
    draw_circle(at, rx + 1.0f, darkened(c, 0.43f));
    draw_circle(at, rx - 0.5f, c);
    std::vector<Vector2> ring;
    // The growth ring stays open, with a gap of 0.65 radians between its last and first points.
    const float from = 0.25f, to = 2.0f * std::numbers::pi_v<float> - 0.4f;
    for (int i = 0; i < 10; ++i) {
        const float a = from + (to - from) * float(i) / 9.0f;
        ring.push_back(at + Vector2(std::cos(a), std::sin(a)) * (0.66f * rx));
    }
    draw_polyline(ring, darkened(c, 0.22f), 1.1f);
    draw_rect(Rect2(at - Vector2(1, 1), Vector2(2, 2)), darkened(c, 0.27f));
    draw_set_transform_matrix(Transform2D());
}

void WoodArt::_draw() {
    const Color b = bark(variant), c = wood(variant);
    if (kind == Kind::STUMP) {
        const float w = STUMP_HALF_WIDTH[size_t(clamp_variant(variant))];
        // Ground shadow: a circle of radius w + 6 squashed to 0.42 in y, centred at (0, 4).
        draw_set_transform_matrix(Transform2D({1.0f, 0.0f}, {0.0f, 0.42f}, {0.0f, 0.0f}));
        draw_circle({0.0f, 4.0f / 0.42f}, w + 6.0f, Color::html("#342e2259"));
        // Without this reset the bark would be flattened to 0.42 of its height as well.
        draw_set_transform_matrix(Transform2D());
        const std::vector<Vector2> outer = {{-w - 5, 3}, {-w, -5},   {-w + 2, -15}, {w - 2, -15},
                                            {w, -7},     {w + 4, 2}, {1, 7}};
        draw_colored_polygon(outer, darkened(b, 0.35f));
        const std::vector<Vector2> inner = {{-w + 1, -13}, {-w + 4, -9}, {w - 3, -9},
                                            {w - 2, -1},   {0, 4},       {-w - 1, 1}};
        draw_colored_polygon(inner, b);
        for (float x : {-4.0f, 1.0f, 5.0f})
            draw_line({x, -10.0f}, {x - 1.0f, 2.0f}, darkened(b, 0.25f), 2.0f);
        draw_cut_face({0.0f, -14.0f}, {w - 1.0f, 4.0f}, c);
        return;
    }
    const std::vector<Vector2> outer = {{-15, 1}, {8, -7}, {18, -4}, {18, 4}, {-6, 11}, {-14, 9}};
    draw_colored_polygon(outer, darkened(b, 0.28f));
    const std::vector<Vector2> lit = {{-14, 1}, {9, -7}, {15, -5}, {12, -2}, {-10, 6}};
    draw_colored_polygon(lit, lightened(b, 0.17f));
    draw_line({-9, 7}, {15, 0}, b, 2.0f);
    // Equal radii give a squash of 1, so the log's end is a true circle.
    draw_cut_face({14.0f, -1.0f}, {5.0f, 5.0f}, c);
}

}  // namespace qrv::flanders
