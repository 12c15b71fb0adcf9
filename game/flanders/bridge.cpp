/*
 * Paints a wooden footbridge pixel by pixel and adds it to the scene as sprites. populate checks
 * the measurements, then draws the shadow and the deck into two pictures of equal size, and each
 * rail and post into a small picture of its own that add_packed gathers into one texture. Shapes
 * are given in cells and height, px turns them into pixels, and Pixels stores them relative to its
 * origin. Later strokes replace earlier ones, so the drawing order decides what is seen. One
 * seeded generator feeds the deck, which makes equal measurements give equal planks.
 */
#include "game/flanders/bridge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random_number_generator.h"
#include "engine/render/image_texture.h"
#include "engine/render/node2d.h"
#include "engine/render/sprite2d.h"

namespace qrv::flanders {

namespace {

// A bridge point in double precision: cells along the span and across the deck, pixels up.
struct P3 {
    double u, v, h;
};

// One cell along u goes 40 right and 20 down, one along v 40 left and 20 down, and height goes
// straight up: u = 1, v = 0, h = 10 lands at (40, 10).
Vector2 px(const P3& p) {
    return {float(40.0 * (p.u - p.v)), float(20.0 * (p.u + p.v) - p.h)};
}

Color hex(const char* text) {
    return Color::html(text);
}

using Quad = std::array<Vector2, 4>;

// The corners run round the outline in order; swapping two would cross the edges and fill would
// leave parts of the plane empty.
Quad plane(double ua, double ub, double va, double vb, double h) {
    return {px({ua, va, h}), px({ub, va, h}), px({ub, vb, h}), px({ua, vb, h})};
}

// A box seen from above-front: its +u end, its +v side, then its top.
void prism(Bridge::Pixels& pixels, double ua, double ub, double va, double vb, double top, double bottom,
           const Color& top_colour, const Color& end_colour, const Color& side_colour) {
    const Quad end = {px({ub, va, top}), px({ub, vb, top}), px({ub, vb, bottom}), px({ub, va, bottom})};
    pixels.fill(end, end_colour);
    const Quad side = {px({ua, vb, top}), px({ub, vb, top}), px({ub, vb, bottom}), px({ua, vb, bottom})};
    pixels.fill(side, side_colour);
    const Quad lid = plane(ua, ub, va, vb, top);
    pixels.fill(lid, top_colour);
}

// v is the centre line and width is half the beam's breadth, so 0.08 makes a beam 0.16 cells wide.
void timber(Bridge::Pixels& pixels, double start, double finish, double v, double width, double top,
            double bottom, const Color& colour) {
    prism(pixels, start, finish, v - width, v + width, top, bottom, Bridge::lightened(colour, 0.14),
          Bridge::darkened(colour, 0.4), colour);
}

// The picture is sized from these points alone, and dot drops whatever falls outside, so the
// points and margin must enclose everything drawn later. The list must not be empty, because the
// starting bounds do not fit an int.
Bridge::Pixels pixels_for(std::initializer_list<P3> points, int margin) {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const P3& p : points) {
        const Vector2 q = px(p);
        x0 = std::min(x0, q.x);
        y0 = std::min(y0, q.y);
        x1 = std::max(x1, q.x);
        y1 = std::max(y1, q.y);
    }
    const int left = int(std::floor(x0)) - margin, top = int(std::floor(y0)) - margin;
    const int right = int(std::ceil(x1)) + margin + 1, bottom = int(std::ceil(y1)) + margin + 1;
    return Bridge::Pixels(Rect2i(left, top, right - left, bottom - top));
}

// Detail made of neighbouring dots starts from a whole pixel. Otherwise dot's rounding could tear
// it apart: -0.5 and 0.5 go to -1 and 1, two pixels apart.
Vector2 snapped(Vector2 p) {
    return {std::round(p.x), std::round(p.y)};
}

void shadows(Bridge::Pixels& out, double s, double d) {
    // The three planes shrink while their alpha rises from 0.1 to 0.175 to 0.25. Pixels are
    // replaced, not blended, so the largest must come first for the shadow to have a soft edge.
    for (int i = 0; i < 3; ++i) {
        const double m = 0.18 - 0.07 * i;
        Quad q = plane(-s - m, s + m, -d - m, d + m, 0.0);
        for (Vector2& p : q)
            p += Vector2(5.0f, 10.0f);
        out.fill(q, Color(0.1f, 0.12f, 0.095f, float(0.1 + 0.075 * i)));
    }
    // A darker patch under each end, drawn last so that it overrides the soft shadow.
    for (double side : {-1.0, 1.0}) {
        const double e = side * (s - 0.13);
        const Quad q = plane(e - 0.3, e + 0.26, -d - 0.15, d + 0.24, -8.0);
        out.fill(q, Color(0.12f, 0.11f, 0.087f, 0.37f));
    }
}

// Works from the bottom up: stones and side beams, then the slab, then planks with their marks,
// then the outline. The number and order of draws from random shape everything after them, so an
// extra draw for one plank alters the following ones too.
void deck(Bridge::Pixels& out, double s, double d, RandomNumberGenerator& random) {
    const Color outline = hex(Bridge::OUTLINE), joist = hex(Bridge::JOIST), iron = hex(Bridge::IRON);
    for (double side : {-1.0, 1.0}) {
        const double e = side * (s - 0.12);
        const double lo = -d - 0.04, hi = d + 0.04;
        // Four stones per end, each cut back by 0.014 cells on both sides to leave a joint.
        for (int k = 0; k < 4; ++k) {
            const double va = lo + (hi - lo) * k / 4.0, vb = lo + (hi - lo) * (k + 1) / 4.0;
            const Color stone =
                Bridge::blended(hex("#8c8270"), hex("#b3a486"), random.randf_range(0.0f, 0.6f));
            prism(out, e - 0.26, e + 0.28, va + 0.014, vb - 0.014, -3.5, -10.0, stone,
                  Bridge::darkened(stone, 0.35), Bridge::darkened(stone, 0.21));
            out.line(px({e + 0.28, va + 0.07, -6.0}), px({e + 0.28, vb - 0.07, -6.0}),
                     Bridge::lightened(stone, 0.1));
        }
        timber(out, -s - 0.06, s + 0.06, side * (d - 0.09), 0.08, -3.0, -8.0, joist);
    }
    // This slab lies under the planks and shows through the narrow gaps between them.
    prism(out, -s, s, -d, d, -0.2, -5.5, joist, outline, hex("#715035"));

    // Rounding up keeps a plank at most 0.23 cells wide: a half span of 1 gives 2 / 0.23 = 8.7, so
    // 9 planks of about 0.222. A positive span gives at least one, which the division below needs.
    const int planks = int(std::ceil(2.0 * s / 0.23));
    const double stride = 2.0 * s / planks;
    for (int k = 0; k < planks; ++k) {
        const double a = -s + k * stride, b = a + stride;
        const Color p = hex(Bridge::PLANKS[size_t(random.randi_range(0, 5))]);
        out.fill(plane(a + 0.014, b - 0.014, -d, d, 0.0), p);
        out.line(px({a + 0.032, -d, 0.0}), px({a + 0.032, d, 0.0}), Bridge::lightened(p, 0.15));
        out.line(px({b - 0.009, -d, 0.0}), px({b - 0.009, d, 0.0}), Bridge::darkened(p, 0.35));
        // Two strokes two pixels apart shade the sawn plank ends on the near side.
        const Vector2 front_a = px({a + 0.04, d, -1.0}), front_b = px({b - 0.03, d, -1.0});
        out.line(front_a, front_b, Bridge::darkened(p, 0.21));
        out.line(front_a + Vector2(0, 2), front_b + Vector2(0, 2), Bridge::darkened(p, 0.4));
        for (int j = 0; j < 6; ++j) {
            const double u = a + stride * random.randf_range(0.23f, 0.81f);
            const double va = random.randf_range(float(-d + 0.07), float(d - 0.07));
            // The cap ends the scratch just short of the deck's edge.
            const double vb = std::min(d - 0.025, va + random.randf_range(0.05f, 0.57f));
            // Scratches 0 and 3 are light and take no random number for their shade, while the
            // other four take one.
            const Color scratch = j % 3 != 0 ? Bridge::darkened(p, random.randf_range(0.08f, 0.27f))
                                             : Bridge::lightened(p, 0.11);
            const double end_u = u + random.randf_range(-0.012f, 0.012f);
            out.line(px({u, va, 0.0}), px({end_u, vb, 0.0}), scratch);
        }
        // Planks 1, 4, 7 and so on get a knot.
        if (k % 3 == 1) {
            const Vector2 knot =
                snapped(px({a + 0.58 * stride, random.randf_range(float(-0.55 * d), float(0.55 * d)), 0.0}));
            out.line(knot + Vector2(-2, 1), knot + Vector2(2, -1), Bridge::darkened(p, 0.35));
            out.dot(knot, Bridge::lightened(p, 0.1));
        }
        // A peg near both edges: an iron dot with a dark pixel to its right and a light one above.
        for (double side : {-1.0, 1.0}) {
            const Vector2 peg = snapped(px({a + 0.54 * stride, side * (d - 0.18), 0.0}));
            out.dot(peg, iron);
            out.dot(peg + Vector2(1, 0), Bridge::darkened(p, 0.31));
            out.dot(peg + Vector2(0, -1), Bridge::lightened(p, 0.21));
        }
    }
    // The outline follows the two edges that face the viewer and comes last so that no plank
    // covers it.
    out.line(px({-s, d, -5.0}), px({s, d, -5.0}), outline);
    out.line(px({s, -d, -5.0}), px({s, d, -5.0}), outline);
}

// One rail or post picture waiting to be packed.
struct Piece {
    std::string label;
    Bridge::Pixels pixels;
    // The point at deck level under the piece. It becomes the sprite's position, and so the height
    // by which the bridge's y-sorting orders it.
    Vector2 foot;
};

void rails_and_posts(std::vector<Piece>& pieces, double s, double d) {
    const Color rail = hex(Bridge::RAIL), light = hex(Bridge::RAIL_LIGHT), shade = hex(Bridge::RAIL_SHADE),
                outline = hex(Bridge::OUTLINE);
    // At least three sections, each at most 1.13 cells long. A half span of 2 gives 4 / 1.13 =
    // 3.5, so 4 sections, with 8 rail pieces and 5 posts on each side.
    const int sections = std::max(3, int(std::ceil(2.0 * s / 1.13)));
    const double r = s - 0.11;
    char label[32];
    // Index 0 is the far side, at negative v, and index 1 the near one.
    for (int index = 0; index < 2; ++index) {
        const double v = (index == 0 ? -1.0 : 1.0) * (d - 0.048);
        // Rails are cut into half sections because a sprite is sorted by a single point; one long
        // slanting rail would sort wrongly against a figure standing near either end.
        for (int k = 0; k < 2 * sections; ++k) {
            const double a = -r + 2.0 * r * k / (2.0 * sections),
                         b = -r + 2.0 * r * (k + 1) / (2.0 * sections);
            Bridge::Pixels p = pixels_for({{a - 0.07, v + 0.09, 28.0},
                                           {b + 0.07, v - 0.09, 8.0},
                                           {a - 0.07, v - 0.09, 8.0},
                                           {b + 0.07, v + 0.09, 28.0}},
                                          6);
            // The lower rail is drawn before the upper one, which may cover it.
            timber(p, a - 0.009, b + 0.009, v, 0.045, 13.0, 10.0, shade);
            timber(p, a - 0.012, b + 0.012, v, 0.065, 25.0, 21.0, rail);
            p.line(px({a, v - 0.045, 25.0}), px({b, v - 0.045, 25.0}), light);
            p.line(px({a, v + 0.066, 21.0}), px({b, v + 0.066, 21.0}), outline);
            std::snprintf(label, sizeof label, "Rail%d_%02d", index, k);
            pieces.push_back({label, std::move(p), px({(a + b) / 2.0, v, 0.0})});
        }
        for (int k = 0; k <= sections; ++k) {
            const double u = -r + 2.0 * r * k / sections;
            // Posts 1, 4, 7 and so on stand one pixel taller.
            const double cap = k % 3 == 1 ? 28.0 : 27.0;
            // The two points span the full width, but the post's far top corner rises about 2.4
            // pixels above them and its near foot about 1.4 below; the margin of 7 takes these in.
            Bridge::Pixels p = pixels_for({{u - 0.16, v + 0.13, cap}, {u + 0.16, v - 0.13, -2.0}}, 7);
            prism(p, u - 0.08, u + 0.08, v - 0.069, v + 0.069, cap, -1.0, light, shade, rail);
            p.line(px({u - 0.07, v + 0.07, cap - 1.0}), px({u - 0.07, v + 0.07, 1.0}), light);
            p.line(px({u + 0.079, v + 0.07, cap - 1.0}), px({u + 0.079, v + 0.07, 0.0}), outline);
            const Vector2 fastener = px({u + 0.01, v + 0.078, 22.0});
            p.dot(fastener, outline);
            p.dot(fastener + Vector2(0, -1), light);
            std::snprintf(label, sizeof label, "Post%d_%02d", index, k);
            pieces.push_back({label, std::move(p), px({u, v, 0.0})});
        }
    }
}

// Packs the pieces in rows into one picture (a pixel of air between them) and adds a sprite per
// piece showing its region, in piece order.
void add_packed(Node2D& bridge, std::vector<Piece>& pieces) {
    std::vector<Vector2i> at(pieces.size());
    int x = 0, y = 0, row_height = 0, width = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Vector2i size = pieces[i].pixels.image.get_size();
        // The test for x > 0 lets a piece wider than PACK_WIDTH take the row it starts, instead of
        // opening an empty row first.
        if (x > 0 && x + size.x > Bridge::PACK_WIDTH) {
            x = 0;
            y += row_height + 1;
            row_height = 0;
        }
        at[i] = {x, y};
        x += size.x + 1;
        width = std::max(width, x);
        row_height = std::max(row_height, size.y);
    }
    // With no pieces the sizes would be zero, so both sides are kept at 1 or more.
    Image atlas(std::max(width, 1), std::max(y + row_height, 1), Image::Format::RGBA8);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Image& img = pieces[i].pixels.image;
        atlas.blit_rect(img, Rect2i({0, 0}, img.get_size()), at[i]);
    }
    auto texture = ImageTexture::create_from_image(std::move(atlas));
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        auto* sprite = bridge.make_child<Sprite2D>();
        sprite->set_name(piece.label);
        sprite->set_texture(texture);
        sprite->set_region_enabled(true);
        sprite->set_region_rect(Rect2(Vector2(at[i]), Vector2(piece.pixels.image.get_size())));
        sprite->set_centered(false);
        sprite->set_texture_filter(CanvasItem::TextureFilterMode::NEAREST);
        sprite->set_position(piece.foot);
        // Position plus offset equals the picture's origin, so choosing the foot changes sorting
        // but not where the piece appears: origin (10, -40) with foot (30, 5) gives offset (-20,
        // -45).
        sprite->set_offset(Vector2(piece.pixels.origin) - piece.foot);
        sprite->set_z_index(0);
    }
}

}  // namespace

Bridge::Pixels::Pixels(const Rect2i& rect)
    : image(std::max(rect.size.x, 1), std::max(rect.size.y, 1), Image::Format::RGBA8),
      origin(rect.position) {}

// Takes bridge coordinates, rounds them and overwrites the pixel, alpha included. Points outside
// the picture are dropped, and the comparison is made in doubles so that a far point is rejected
// before the cast to int.
void Bridge::Pixels::dot(Vector2 point, const Color& color) {
    if (!point.is_finite()) return;
    const double x = std::round(double(point.x)) - origin.x, y = std::round(double(point.y)) - origin.y;
    if (x < 0.0 || y < 0.0 || x >= image.get_width() || y >= image.get_height()) return;
    image.set_pixel(int(x), int(y), color);
}

void Bridge::Pixels::line(Vector2 from, Vector2 to, const Color& color) {
    const Vector2 d = to - from;
    const float longest = std::max(std::fabs(d.x), std::fabs(d.y));
    if (!std::isfinite(longest)) return;
    // One step per pixel of the longer axis leaves no holes: (0, 0) to (4, 2) takes 4 steps and 5
    // dots. The minimum of 1 keeps a line of no length from dividing by zero.
    const int n = std::max(1, int(std::ceil(longest)));
    for (int i = 0; i <= n; ++i)
        dot(from + d * (float(i) / float(n)), color);
}

// A pixel is painted when its centre lies inside by the even-odd rule. One non-finite corner
// cancels the whole shape, since the box could not be turned into integers.
void Bridge::Pixels::fill(std::span<const Vector2> polygon, const Color& color) {
    if (polygon.size() < 3) return;
    float x0 = polygon[0].x, y0 = polygon[0].y, x1 = x0, y1 = y0;
    for (Vector2 p : polygon) {
        if (!p.is_finite()) return;
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // Only the part of the box that falls inside the picture is visited.
    const int left = std::max(int(std::floor(x0)), origin.x), top = std::max(int(std::floor(y0)), origin.y);
    const int right = std::min(int(std::ceil(x1)), origin.x + image.get_width());
    const int bottom = std::min(int(std::ceil(y1)), origin.y + image.get_height());
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
            bool inside = false;
            for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
                const Vector2 a = polygon[i], b = polygon[j];
                // The first test picks edges that cross this row's centre, which also excludes
                // horizontal edges and so a division by zero.
                if ((a.y > cy) != (b.y > cy) && cx < (b.x - a.x) * (cy - a.y) / (b.y - a.y) + a.x)
                    inside = !inside;
            }
            if (inside) dot({float(x), float(y)}, color);
        }
}

// foot sets the sprite's position and the offset undoes it, so the picture stays where it was
// drawn, whatever foot is.
Sprite2D* Bridge::Pixels::sprite(Node2D& parent, std::string_view label, Vector2 foot, int depth) const {
    auto* sprite = parent.make_child<Sprite2D>();
    sprite->set_name(label);
    sprite->set_texture(ImageTexture::create_from_image(image));
    sprite->set_texture_filter(CanvasItem::TextureFilterMode::NEAREST);
    sprite->set_centered(false);
    sprite->set_position(foot);
    sprite->set_offset(Vector2(origin) - foot);
    sprite->set_z_index(depth);
    return sprite;
}

Vector2 Bridge::to_pixels(Vector3 point) {
    return px({point.x, point.y, point.z});
}

// Scales the channels toward black and keeps alpha: 0.5 darkened by 0.4 is 0.3.
Color Bridge::darkened(const Color& c, double f) {
    const float k = float(1.0 - f);
    return {c.r * k, c.g * k, c.b * k, c.a};
}

// Moves each channel part of the way to 1: 0.5 lightened by 0.2 is 0.6.
Color Bridge::lightened(const Color& c, double f) {
    const float t = float(f);
    return {c.r + (1.0f - c.r) * t, c.g + (1.0f - c.g) * t, c.b + (1.0f - c.b) * t, c.a};
}

// Alpha comes from a alone; b adds only its colour.
Color Bridge::blended(const Color& a, const Color& b, double t) {
    const float k = float(t);
    return {a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, a.a};
}

// Both checks come before the first node is made, so a null result leaves parent unchanged. On
// success the bridge is a child of parent, placed at center.
Node2D* Bridge::populate(Node2D& parent, Vector2 center, double half_span, double half_deck) {
    // A zero span would divide by a plank count of 0, and the images are sized from the span.
    if (!(std::isfinite(half_span) && half_span > 0.0 && std::isfinite(half_deck) && half_deck > 0.0)) {
        log_warning("Footbridge: half span %g and half deck %g must be positive and finite; no bridge drawn",
                    half_span, half_deck);
        return nullptr;
    }
    const double extent = half_span + half_deck;
    // Half the picture's size, with room for rails, shadow and stones: half span 2 and half deck
    // 0.5 give (123, 82), so a picture of 246 by 164 centred on the bridge.
    const Vector2i m{int(std::ceil(40.0 * extent)) + 23, int(std::ceil(20.0 * extent)) + 32};
    if (2 * double(m.x) > Image::MAX_SIDE || 2 * double(m.y) > Image::MAX_SIDE || !center.is_finite()) {
        log_warning("Footbridge: half span %g and half deck %g at (%g, %g) cannot be drawn; no bridge drawn",
                    half_span, half_deck, double(center.x), double(center.y));
        return nullptr;
    }
    // The seed is fixed, so a rebuilt bridge of the same size looks the same.
    RandomNumberGenerator random(SEED);
    auto* bridge = parent.make_child<Node2D>(std::string(NODE));
    bridge->set_position(center);
    bridge->set_y_sort_enabled(true);
    const Rect2i area(-m, m * 2);
    Pixels shadow(area);
    shadows(shadow, half_span, half_deck);
    // The shadow at depth -4 lies under the deck at -3. Rails and posts stay at 0, where y-sorting
    // orders them among themselves.
    shadow.sprite(*bridge, SHADOW, {0, 0}, -4);
    Pixels planked(area);
    deck(planked, half_span, half_deck, random);
    planked.sprite(*bridge, DECK, {0, 0}, -3);
    std::vector<Piece> pieces;
    rails_and_posts(pieces, half_span, half_deck);
    add_packed(*bridge, pieces);
    return bridge;
}

}  // namespace qrv::flanders
