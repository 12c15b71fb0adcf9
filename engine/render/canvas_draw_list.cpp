/*
 * Turns rectangles, circles, lines, polygons and textures into one vertex array and one index
 * array, divided into commands that hold one texture each. A shape checks its input, calls
 * begin_shape to continue or open a command, then pushes vertices and triangles, which are counted
 * on the last command, so begin_shape has to come before the first push. Vertices pass through the
 * current transform as they are stored, and the arrays are therefore already in the item's space.
 * Chunks group runs of commands with their own bounds, and split_ keeps a command from reaching
 * across the start of a chunk.
 */
#include "engine/render/canvas_draw_list.h"

#include "engine/core/geometry2d.h"
#include "engine/render/region_texture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qrv {

namespace {

constexpr float PI = std::numbers::pi_v<float>;

Vector2 perp(Vector2 v) {
    return {-v.y, v.x};
}

bool finite_points(std::span<const Vector2> points) {
    for (const Vector2& p : points)
        if (!p.is_finite()) return false;
    return true;
}

}  // namespace

// Commands hold offsets into the arrays, so both are emptied together. The transform returns to
// its default, and the next recording does not inherit the last one set.
void CanvasDrawList::clear() {
    commands_.clear();
    chunks_.clear();
    chunk_open_ = false;
    split_ = false;
    vertices_.clear();
    indices_.clear();
    transform_ = {};
}

uint32_t CanvasDrawList::begin_shape(const TextureRef& texture) {
    // A multimesh command cannot be extended with vertices, and split_ forces a new command at the
    // start of a chunk even when the texture stays the same. Commands own consecutive slices of
    // both arrays, so only the last one can grow.
    if (split_ || commands_.empty() || commands_.back().multimesh || commands_.back().texture != texture) {
        split_ = false;
        Command c;
        c.texture = texture;
        c.texture_size = texture ? texture->get_size() : Vector2i{};
        c.first_vertex = uint32_t(vertices_.size());
        c.first_index = uint32_t(indices_.size());
        commands_.push_back(std::move(c));
    }
    return uint32_t(vertices_.size());
}

void CanvasDrawList::push_vertex(Vector2 p, Vector2 uv, const Color& c) {
    // The transform is applied once, at recording, so a later set_transform leaves stored vertices
    // alone. Line widths and feathers are worked out before this step and scale with it.
    Vector2 q = transform_.xform(p);
    vertices_.push_back({q.x, q.y, uv.x, uv.y, c.r, c.g, c.b, c.a});
    commands_.back().vertex_count++;
}

// Takes absolute positions in vertices_ and stores them relative to the command. With first_vertex
// 100, the triangle 104, 105, 106 is stored as 4, 5, 6.
void CanvasDrawList::push_triangle(uint32_t a, uint32_t b, uint32_t c) {
    Command& cmd = commands_.back();
    indices_.push_back(a - cmd.first_vertex);
    indices_.push_back(b - cmd.first_vertex);
    indices_.push_back(c - cmd.first_vertex);
    cmd.index_count += 3;
}

void CanvasDrawList::push_quad(Vector2 a, Vector2 b, Vector2 c, Vector2 d, const Color& ca, const Color& cb,
                               const Color& cc, const Color& cd) {
    uint32_t base = uint32_t(vertices_.size());
    push_vertex(a, {}, ca);
    push_vertex(b, {}, cb);
    push_vertex(c, {}, cc);
    push_vertex(d, {}, cd);
    push_triangle(base, base + 1, base + 2);
    push_triangle(base, base + 2, base + 3);
}

void CanvasDrawList::add_triangles(const TextureRef& texture, std::span<const Vector2> points,
                                   std::span<const Vector2> uvs, std::span<const Color> colors,
                                   std::span<const int32_t> indices) {
    // The checks run before begin_shape, so a rejected call adds no command and no vertices.
    if (points.empty() || !finite_points(points)) return;
    if (uvs.size() > 1 && uvs.size() != points.size()) return;
    if (colors.size() > 1 && colors.size() != points.size()) return;
    if (indices.empty() ? points.size() % 3 != 0 : indices.size() % 3 != 0) return;
    // push_triangle does not check its arguments, so an index past the points would reach into
    // another shape's vertices.
    for (int32_t i : indices)
        if (i < 0 || size_t(i) >= points.size()) return;
    // A region draws its atlas, its coordinates mapped into the region.
    const RegionTexture* region =
        texture && texture->kind() == Texture2D::Kind::REGION ? static_cast<const RegionTexture*>(texture.get()) : nullptr;
    // Regions cut from one atlas can share a command, because the command is opened on the atlas
    // and not on the region.
    uint32_t base = begin_shape(region ? region->get_atlas() : texture);
    const Color white;
    for (size_t i = 0; i < points.size(); ++i) {
        Vector2 uv = uvs.empty() ? Vector2{} : uvs[uvs.size() == 1 ? 0 : i];
        if (region) uv = region->atlas_uv(uv);
        const Color& c = colors.empty() ? white : colors[colors.size() == 1 ? 0 : i];
        push_vertex(points[i], uv, c);
    }
    if (indices.empty()) {
        for (uint32_t i = 0; i < points.size(); i += 3)
            push_triangle(base + i, base + i + 1, base + i + 2);
    } else {
        for (size_t i = 0; i < indices.size(); i += 3)
            push_triangle(base + uint32_t(indices[i]), base + uint32_t(indices[i + 1]),
                          base + uint32_t(indices[i + 2]));
    }
}

std::vector<int32_t> CanvasDrawList::triangulate(std::span<const Vector2> points) {
    // Repeated neighbours (a closing point equal to the first, a doubled click) are dropped for the
    // cut and the indices mapped back to the caller's points.
    std::vector<Vector2> kept;
    std::vector<int32_t> origin;
    kept.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        if (!kept.empty() && kept.back() == points[i]) continue;
        kept.push_back(points[i]);
        origin.push_back(int32_t(i));
    }
    while (kept.size() > 1 && kept.front() == kept.back()) {
        kept.pop_back();
        origin.pop_back();
    }
    std::vector<int32_t> tris = Geometry2D::triangulate_polygon(kept);
    // The cut numbers only the kept points. For A, A, B, C, A these are A, B, C with origin 0, 2,
    // 3, so a triangle 0, 1, 2 comes back as 0, 2, 3.
    for (int32_t& i : tris)
        i = origin[size_t(i)];
    return tris;
}

void CanvasDrawList::add_polygon(std::span<const Vector2> points, std::span<const Color> colors,
                                 std::span<const Vector2> uvs, const TextureRef& texture) {
    if (!finite_points(points)) return;
    std::vector<int32_t> tris = triangulate(points);
    if (tris.empty()) return;
    add_triangles(texture, points, uvs, colors, tris);
}

void CanvasDrawList::add_rect(const Rect2& rect, const Color& color, bool filled, float width,
                              bool antialiased) {
    if (!rect.is_finite()) return;
    Vector2 a = rect.position, b = rect.position + Vector2{rect.size.x, 0}, c = rect.end(),
            d = rect.position + Vector2{0, rect.size.y};
    if (!filled) {
        const Vector2 outline[4] = {a, b, c, d};
        add_polyline(outline, color, width, antialiased, JointMode::SHARP, CapMode::NONE, CapMode::NONE,
                     true);
        return;
    }
    begin_shape(nullptr);
    push_quad(a, b, c, d, color, color, color, color);
    if (antialiased) {
        const Color clear = color.with_alpha(0.0f);
        const Vector2 corners[4] = {a, b, c, d};
        const Vector2 out[4] = {
            {-FEATHER, -FEATHER}, {FEATHER, -FEATHER}, {FEATHER, FEATHER}, {-FEATHER, FEATHER}};
        // Four quads around the rectangle fade from the full colour at the edge to zero alpha
        // FEATHER further out. Neighbours share the moved corner, so a rectangle from (0, 0) to
        // (10, 10) fades out at (-1, -1) and (11, 11) with no gap at the corners.
        for (int k = 0; k < 4; ++k) {
            int j = (k + 1) % 4;
            push_quad(corners[k], corners[j], corners[j] + out[j], corners[k] + out[k], color, color, clear,
                      clear);
        }
    }
}

void CanvasDrawList::add_texture_rect_region(const TextureRef& texture, const Rect2& dst, const Rect2& src,
                                             const Color& modulate, bool transpose) {
    if (!texture || !dst.is_finite() || !src.is_finite()) return;
    if (texture->kind() == Texture2D::Kind::REGION) {
        const auto& region = static_cast<const RegionTexture&>(*texture);
        add_texture_rect_region(region.get_atlas(), dst, region.to_atlas(src), modulate, transpose);
        return;
    }
    const Vector2 ts = texture->get_sizev();
    if (ts.x <= 0 || ts.y <= 0) {
        // Still recorded, so the item records again once the texture has a size.
        begin_shape(texture);
        return;
    }
    // Pixels become fractions of the texture: on a 64 by 32 texture, a src at (16, 8) of size (16,
    // 8) gives uv0 (0.25, 0.25) and uv1 (0.5, 0.5).
    Vector2 uv0 = src.position / ts, uv1 = src.end() / ts;
    // A negative size mirrors the picture inside the same rectangle.
    Rect2 r = dst;
    if (r.size.x < 0) {
        r.size.x = -r.size.x;
        std::swap(uv0.x, uv1.x);
    }
    if (r.size.y < 0) {
        r.size.y = -r.size.y;
        std::swap(uv0.y, uv1.y);
    }
    Vector2 tl{uv0.x, uv0.y}, tr{uv1.x, uv0.y}, br{uv1.x, uv1.y}, bl{uv0.x, uv1.y};
    // With these two corners exchanged, u runs down the rectangle and v across it, while the top
    // left and bottom right corners keep their coordinates.
    if (transpose) std::swap(tr, bl);
    uint32_t base = begin_shape(texture);
    push_vertex(r.position, tl, modulate);
    push_vertex(r.position + Vector2{r.size.x, 0}, tr, modulate);
    push_vertex(r.end(), br, modulate);
    push_vertex(r.position + Vector2{0, r.size.y}, bl, modulate);
    push_triangle(base, base + 1, base + 2);
    push_triangle(base, base + 2, base + 3);
}

void CanvasDrawList::add_texture(const TextureRef& texture, Vector2 position, const Color& modulate) {
    if (!texture) return;
    const Vector2 size = texture->get_sizev();
    add_texture_rect_region(texture, {position, size}, {{0, 0}, size}, modulate);
}

void CanvasDrawList::push_segment(Vector2 a, Vector2 b, float hw, const Color& color, bool antialiased) {
    Vector2 d = b - a;
    if (d.length_squared() == 0.0f) return;
    Vector2 u = perp(d.normalized());
    Vector2 n = u * hw;
    push_quad(a + n, b + n, b - n, a - n, color, color, color, color);
    if (antialiased) {
        const Color clear = color.with_alpha(0.0f);
        Vector2 f = u * FEATHER;
        push_quad(a + n, b + n, b + n + f, a + n + f, color, color, clear, clear);
        push_quad(a - n, b - n, b - n - f, a - n - f, color, color, clear, clear);
    }
}

// A fan of steps triangles uses steps + 2 vertices: the centre, then steps + 1 points on the arc
// with both ends included. With 8 steps that is 10 vertices.
void CanvasDrawList::push_fan(Vector2 center, float radius, float from, float to, int32_t steps,
                              const Color& color) {
    if (steps < 1) return;
    uint32_t c = uint32_t(vertices_.size());
    push_vertex(center, {}, color);
    for (int32_t k = 0; k <= steps; ++k) {
        float t = from + (to - from) * float(k) / float(steps);
        push_vertex(center + Vector2{std::cos(t), std::sin(t)} * radius, {}, color);
        if (k > 0) push_triangle(c, c + uint32_t(k), c + uint32_t(k) + 1);
    }
}

int32_t CanvasDrawList::circle_segments(float radius) {
    if (!(radius > 0)) return 8;
    // Larger circles get more segments: radius 10 gives 8 + 8 = 16, radius 2 gives 10 and is
    // raised to 12, radius 200 gives 158 and is cut to 96.
    return std::clamp(int32_t(std::ceil(radius * 0.75f)) + 8, 12, 96);
}

void CanvasDrawList::add_line(Vector2 from, Vector2 to, const Color& color, float width, bool antialiased) {
    if (!from.is_finite() || !to.is_finite()) return;
    // Half the width, as the corners lie on both sides of the line. The default of -1, zero, NaN
    // and infinity end up as a width of 1, so hw is 0.5.
    const float hw = (width > 0 && std::isfinite(width) ? width : 1.0f) * 0.5f;
    begin_shape(nullptr);
    push_segment(from, to, hw, color, antialiased);
}

void CanvasDrawList::add_polyline(std::span<const Vector2> in_points, const Color& color, float width,
                                  bool antialiased, JointMode joint, CapMode begin, CapMode end,
                                  bool closed) {
    if (!finite_points(in_points)) return;
    std::vector<Vector2> pts;
    pts.reserve(in_points.size());
    for (const Vector2& p : in_points)
        if (pts.empty() || pts.back() != p) pts.push_back(p);
    if (closed && pts.size() > 2 && pts.front() == pts.back()) pts.pop_back();
    if (pts.size() < 2) return;
    // With only two points left the line is treated as open, as the way back would cover the same
    // segment again.
    closed = closed && pts.size() > 2;
    const float hw = (width > 0 && std::isfinite(width) ? width : 1.0f) * 0.5f;
    begin_shape(nullptr);
    const size_t n = pts.size();
    const size_t segs = closed ? n : n - 1;
    auto dir = [&](size_t i) { return (pts[(i + 1) % n] - pts[i]).normalized(); };
    auto length = [&](size_t i) { return (pts[(i + 1) % n] - pts[i]).length(); };

    // Each segment is a quad: corners at its start and end on the +perp side [0] and the other [1].
    // Where two segments turn, their inner edges are cut at the point where they cross, so no
    // pixel is covered twice and a translucent line blends once at its joints too.
    struct Quad {
        Vector2 start[2], end[2];
        Vector2 side;  // unit normal towards [0]
    };
    std::vector<Quad> quads(segs);
    for (size_t i = 0; i < segs; ++i) {
        const Vector2 a = pts[i], b = pts[(i + 1) % n], nrm = perp(dir(i)) * hw;
        quads[i] = {{a + nrm, a - nrm}, {b + nrm, b - nrm}, perp(dir(i))};
    }
    struct Fill {
        Vector2 apex;  // the inner crossing, or the joint's own point where the cut cannot be made
        Vector2 p, n0, n1;
    };
    std::vector<Fill> fills;
    for (size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
        const size_t in = (i + n - 1) % n, out = i;
        const Vector2 p = pts[i], d0 = dir(in), d1 = dir(out);
        const float cr = d0.cross(d1);
        if (std::fabs(cr) < 1e-6f && d0.dot(d1) > 0) continue;  // straight on: the quads meet
        // Take width 2, a line from (0, 0) that turns at p (10, 0) towards (10, 10). d0 is (1, 0)
        // and d1 is (0, 1), so cr is 1 and side is -1. That gives n0 (0, -1) and n1 (1, 0), both
        // on the outer side, and inner picks side [0].
        const float side = cr > 0 ? -1.0f : 1.0f;              // the outer side of the turn
        const int inner = side > 0 ? 1 : 0;
        const Vector2 n0 = perp(d0) * (hw * side), n1 = perp(d1) * (hw * side);
        Fill f{p, p, n0, n1};
        const Vector2 mid = (n0 + n1).normalized();
        const float c = mid.dot(n1) / hw;  // cosine of half the turn's outer angle
        // c nears zero as the line doubles back, and hw / c would grow without bound.
        if (c > 1e-4f) {
            // The same turn has mid (0.707, -0.707) and c 0.707, so the distance is 1.414 and q is
            // (9, 1). Both quads get this corner, which lets their inner edges meet there.
            const Vector2 q = p - mid * (hw / c);
            // Only when the crossing lies within half of each segment (a sharp turn on short
            // segments keeps the overlap rather than folding a quad over itself).
            if (std::fabs((p - q).dot(d0)) <= length(in) * 0.5f && std::fabs((q - p).dot(d1)) <= length(out) * 0.5f) {
                quads[in].end[inner] = q;
                quads[out].start[inner] = q;
                f.apex = q;
            }
        }
        // Recorded even when no cut was made; the apex then stays at p and the wedge still closes
        // the outer gap.
        fills.push_back(f);
    }
    for (const Quad& q : quads) {
        push_quad(q.start[0], q.end[0], q.end[1], q.start[1], color, color, color, color);
        if (antialiased) {
            const Color clear = color.with_alpha(0.0f);
            const Vector2 f = q.side * FEATHER;
            push_quad(q.start[0], q.end[0], q.end[0] + f, q.start[0] + f, color, color, clear, clear);
            push_quad(q.start[1], q.end[1], q.end[1] - f, q.start[1] - f, color, color, clear, clear);
        }
    }
    // The outer wedge of each turn, as a fan from the apex: o0, then a miter point or an arc, o1.
    for (const Fill& f : fills) {
        const Vector2 o0 = f.p + f.n0, o1 = f.p + f.n1;
        const uint32_t base = uint32_t(vertices_.size());
        push_vertex(f.apex, {}, color);
        push_vertex(o0, {}, color);
        // last is the newest rim vertex. The next one is pushed right behind it at last + 1, so
        // the triangles apex, last, last + 1 walk along the rim. A bevel adds nothing in between
        // and ends as one triangle.
        uint32_t last = base + 1;
        if (joint == JointMode::ROUND) {
            // remainder brings the difference into -PI to PI, so the arc takes the short way: from
            // 170 to -170 degrees, the difference of -340 becomes 20.
            const float a0 = f.n0.angle(), delta = std::remainder(f.n1.angle() - a0, 2.0f * PI);
            // A step covers at most 22.5 degrees: a turn of 80 degrees takes 4 steps, so 3 points
            // between o0 and o1.
            const int32_t steps = std::max(1, int32_t(std::ceil(std::fabs(delta) / (PI / 8))));
            for (int32_t k = 1; k < steps; ++k) {
                const float t = a0 + delta * float(k) / float(steps);
                push_vertex(f.p + Vector2{std::cos(t), std::sin(t)} * hw, {}, color);
                push_triangle(base, last, last + 1);
                ++last;
            }
        } else if (joint == JointMode::SHARP) {
            const Vector2 mid = (f.n0 + f.n1).normalized();
            const float c = mid.dot(f.n1) / hw;
            // hw / c is the distance from p to the tip. The limit works out as 4 * hw, so c must
            // be at least 0.25. A right angle with 0.707 keeps its tip; a turn beyond about 151
            // degrees becomes a bevel.
            if (c > 1e-4f && hw / c <= MITER_LIMIT * hw * 2.0f) {
                push_vertex(f.p + mid * (hw / c), {}, color);
                push_triangle(base, last, last + 1);
                ++last;
            }
        }
        push_vertex(o1, {}, color);
        push_triangle(base, last, last + 1);
    }

    auto cap = [&](Vector2 p, Vector2 outward, CapMode mode) {
        Vector2 nrm = perp(outward) * hw;
        if (mode == CapMode::BOX) {
            Vector2 e = outward * hw;
            push_quad(p + nrm, p + nrm + e, p - nrm + e, p - nrm, color, color, color, color);
        } else if (mode == CapMode::ROUND) {
            float a = nrm.angle();
            // nrm lies a quarter turn ahead of outward, so going back by PI sweeps through outward
            // and fills the half circle beyond the end.
            push_fan(p, hw, a, a - PI, 8, color);
        }
    };
    if (!closed) {
        cap(pts.front(), -dir(0), begin);
        cap(pts.back(), dir(n - 2), end);
    }
}

void CanvasDrawList::add_circle(Vector2 center, float radius, const Color& color, bool filled, float width,
                                bool antialiased) {
    if (!center.is_finite() || !std::isfinite(radius) || radius <= 0) return;
    const int32_t segs = circle_segments(radius);
    if (!filled) {
        std::vector<Vector2> ring(static_cast<size_t>(segs));
        for (int32_t k = 0; k < segs; ++k) {
            float t = 2.0f * PI * float(k) / float(segs);
            ring[size_t(k)] = center + Vector2{std::cos(t), std::sin(t)} * radius;
        }
        add_polyline(ring, color, width, antialiased, JointMode::SHARP, CapMode::NONE, CapMode::NONE, true);
        return;
    }
    begin_shape(nullptr);
    push_fan(center, radius, 0.0f, 2.0f * PI, segs, color);
    if (antialiased) {
        const Color clear = color.with_alpha(0.0f);
        for (int32_t k = 0; k < segs; ++k) {
            float t0 = 2.0f * PI * float(k) / float(segs), t1 = 2.0f * PI * float(k + 1) / float(segs);
            Vector2 u0{std::cos(t0), std::sin(t0)}, u1{std::cos(t1), std::sin(t1)};
            push_quad(center + u0 * radius, center + u1 * radius, center + u1 * (radius + FEATHER),
                      center + u0 * (radius + FEATHER), color, color, clear, clear);
        }
    }
}

void CanvasDrawList::add_arc(Vector2 center, float radius, float start_angle, float end_angle,
                             int32_t point_count, const Color& color, float width, bool antialiased) {
    if (!center.is_finite() || !std::isfinite(radius) || !std::isfinite(start_angle) ||
        !std::isfinite(end_angle))
        return;
    // At least 2 points keep the division by point_count - 1 defined. Both end angles get a point,
    // so 5 points from 0 to 90 degrees lie 22.5 degrees apart.
    point_count = std::clamp(point_count, 2, 4096);
    std::vector<Vector2> pts(static_cast<size_t>(point_count));
    for (int32_t k = 0; k < point_count; ++k) {
        float t = start_angle + (end_angle - start_angle) * float(k) / float(point_count - 1);
        pts[size_t(k)] = center + Vector2{std::cos(t), std::sin(t)} * radius;
    }
    add_polyline(pts, color, width, antialiased);
}

void CanvasDrawList::add_multimesh(const std::shared_ptr<MultiMesh>& multimesh, const TextureRef& texture) {
    if (!multimesh) return;
    Command c;
    // Instanced quads take their coordinates from the instances: a region samples its whole atlas.
    c.texture = texture && texture->kind() == Texture2D::Kind::REGION
                    ? static_cast<const RegionTexture&>(*texture).get_atlas()
                    : texture;
    c.first_vertex = uint32_t(vertices_.size());
    c.first_index = uint32_t(indices_.size());
    c.texture_size = c.texture ? c.texture->get_size() : Vector2i{};
    c.multimesh = multimesh;
    c.multimesh_transform = transform_;
    commands_.push_back(std::move(c));
    // The command just pushed already opens the chunk, so the next shape need not be forced apart
    // from what came before. begin_shape starts a new command after a multimesh anyway.
    split_ = false;
}

void CanvasDrawList::begin_chunk() {
    end_chunks();
    Chunk c;
    c.first_command = uint32_t(commands_.size());
    chunks_.push_back(c);
    chunk_open_ = true;
    // Without this the first shape could extend the last command of the chunk before, and
    // first_command would point past it.
    split_ = true;
}

// Does nothing without an open chunk, so begin_chunk can call it unconditionally. The bounds are
// taken here, once, so the chunk's vertices have to be complete. A chunk that recorded no command
// is dropped again.
void CanvasDrawList::end_chunks() {
    if (!chunk_open_) return;
    chunk_open_ = false;
    Chunk& c = chunks_.back();
    c.command_count = uint32_t(commands_.size()) - c.first_command;
    bool any = false;
    c.bounds = bounds_of(c.first_command, c.command_count, any);
    if (c.command_count == 0) chunks_.pop_back();
}

Rect2 CanvasDrawList::get_bounds() const {
    bool any = false;
    return bounds_of(0, commands_.size(), any);
}

// Covers the vertices of the given commands, even ones no index uses, then merges the multimesh
// boxes. any tells a box still unset from one that holds a point: without it, a single point at
// (50, 50) would stretch the default rectangle instead of replacing it.
Rect2 CanvasDrawList::bounds_of(size_t first_command, size_t command_count, bool& any) const {
    Rect2 out;
    for (size_t k = first_command; k < first_command + command_count; ++k) {
        const Command& c = commands_[k];
        const CanvasVertex* v = vertices_.data() + c.first_vertex;
        for (uint32_t i = 0; i < c.vertex_count; ++i, ++v) {
            Vector2 p{v->x, v->y};
            out = any ? out.expand(p) : Rect2{p, {}};
            any = true;
        }
    }
    for (size_t k = first_command; k < first_command + command_count; ++k) {
        const Command& c = commands_[k];
        if (!c.multimesh || c.multimesh->drawn_instance_count() == 0) continue;
        Rect2 r = c.multimesh_transform.xform(c.multimesh->get_aabb());
        out = any ? out.merge(r) : r;
        any = true;
    }
    return out;
}

}  // namespace qrv
