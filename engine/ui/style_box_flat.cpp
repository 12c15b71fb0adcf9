/*
 * Builds a box as one indexed triangle mesh and records it into a canvas item. The integer and
 * margin setters bound or replace bad input when it is stored, so build_mesh works from limited
 * widths and radii. build_mesh grows the rectangle, scales radii and borders to fit it, samples
 * outlines with make_ring, then fills them with add_fan and joins pairs of them with add_band. The
 * order of those appends is the paint order, since later triangles lie over earlier ones. The
 * content margins feed only the size and content queries, not the mesh.
 */
#include "engine/ui/style_box_flat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qrv {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float AA_SIZE = 1.0f;

float finite_or_zero(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

// One ring of a rounded rectangle, corner by corner (top-left, top-right, bottom-right, bottom-left,
// clockwise on screen). Every corner gets `per_corner` points so that rings built from the same
// radii can be stitched point for point.
struct Ring {
    // The three lists run in parallel: entry i of each describes the same point.
    std::vector<Vector2> points;
    std::vector<Vector2> normals;  // outward direction at each point
    std::vector<int8_t> corner;    // which corner a point belongs to
};

// Returns 4 * per_corner points whatever the radii and insets are. add_band relies on this when it
// pairs point i of one ring with point i of another.
Ring make_ring(const Rect2& outer, const std::array<float, 4>& radius, const std::array<float, 4>& inset,
               int32_t per_corner) {
    // inset: how far this ring lies inside `outer` on each side (left, top, right, bottom).
    Ring ring;
    const float x0 = outer.position.x, y0 = outer.position.y;
    const float x1 = outer.end().x, y1 = outer.end().y;
    // Corner centres are shared by all rings; each ring's radii are the outer ones less its inset.
    const Vector2 centre[4] = {{x0 + radius[0], y0 + radius[0]},
                               {x1 - radius[1], y0 + radius[1]},
                               {x1 - radius[2], y1 - radius[2]},
                               {x0 + radius[3], y1 - radius[3]}};
    const Side side_x[4] = {SIDE_LEFT, SIDE_RIGHT, SIDE_RIGHT, SIDE_LEFT};
    const Side side_y[4] = {SIDE_TOP, SIDE_TOP, SIDE_BOTTOM, SIDE_BOTTOM};
    const Vector2 diag[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int c = 0; c < 4; ++c) {
        // The two axes shrink separately, so unequal borders give an elliptical inner corner:
        // radius 10 with a left inset of 4 and a top inset of 2 leaves rx 6 and ry 8.
        const float rx = std::max(0.0f, radius[c] - inset[side_x[c]]);
        const float ry = std::max(0.0f, radius[c] - inset[side_y[c]]);
        // Where the ring's corner sits when it has no rounding left.
        const Vector2 sharp{c == 0 || c == 3 ? x0 + inset[SIDE_LEFT] : x1 - inset[SIDE_RIGHT],
                            c < 2 ? y0 + inset[SIDE_TOP] : y1 - inset[SIDE_BOTTOM]};
        // With y pointing down, corner 0 starts at PI (pointing left) and turns a quarter circle
        // to point up. Each later corner starts where the one before it ended, which makes the
        // ring clockwise.
        const float start = PI + float(c) * PI * 0.5f;
        for (int32_t i = 0; i < per_corner; ++i) {
            // A single point per corner takes the middle of the arc, which also avoids dividing by
            // zero.
            const float t = per_corner > 1 ? float(i) / float(per_corner - 1) : 0.5f;
            const float a = start + t * PI * 0.5f;
            const Vector2 dir{std::cos(a), std::sin(a)};
            Vector2 p;
            if (rx > 0.0f && ry > 0.0f) {
                p = centre[c] + Vector2{dir.x * rx, dir.y * ry};
            } else {
                // The inset has used up the rounding, so the whole corner collapses onto one spot:
                // radius 4 with insets of 6 puts it 6 pixels in on both axes. The point is still
                // repeated per_corner times to keep the ring's length.
                p = sharp;
            }
            ring.points.push_back(p);
            // A square corner uses the unnormalized diagonal on purpose: moving it by 5 shifts the
            // point 5 pixels on both axes, so a square shadow is equally wide along the sides and
            // reaches its full corner.
            ring.normals.push_back(radius[c] > 0.0f ? dir : diag[c]);
            ring.corner.push_back(int8_t(c));
        }
    }
    return ring;
}

// All triangles share the first point, so the outline has to be convex. Indices are offset by the
// vertices already in the mesh, which lets several shapes share it.
void add_fan(StyleBoxFlat::Mesh& m, const std::vector<Vector2>& pts, const Color& color) {
    const int32_t base = int32_t(m.points.size());
    for (const Vector2& p : pts) {
        m.points.push_back(p);
        m.colors.push_back(color);
    }
    for (int32_t i = 1; i + 1 < int32_t(pts.size()); ++i) {
        m.indices.push_back(base);
        m.indices.push_back(base + i);
        m.indices.push_back(base + i + 1);
    }
}

// Quads between two rings of equal length; `use(i)` picks which segments i -> i+1 are filled.
template <class Use>
void add_band(StyleBoxFlat::Mesh& m, const std::vector<Vector2>& outer,
              const std::vector<Color>& outer_colors, const std::vector<Vector2>& inner,
              const std::vector<Color>& inner_colors, Use use) {
    // The vertices go in as n outer points followed by n inner ones, so the partner of outer point
    // base + i is base + n + i. Both color lists need n entries too.
    const int32_t n = int32_t(outer.size());
    const int32_t base = int32_t(m.points.size());
    for (int32_t i = 0; i < n; ++i) {
        m.points.push_back(outer[size_t(i)]);
        m.colors.push_back(outer_colors[size_t(i)]);
    }
    for (int32_t i = 0; i < n; ++i) {
        m.points.push_back(inner[size_t(i)]);
        m.colors.push_back(inner_colors[size_t(i)]);
    }
    for (int32_t i = 0; i < n; ++i) {
        if (!use(i)) continue;
        // The last segment wraps to the first point and closes the ring: with n = 4 and base 0, i
        // = 3 gives the triangles (3, 0, 4) and (3, 4, 7).
        const int32_t j = (i + 1) % n;
        const int32_t o0 = base + i, o1 = base + j, i0 = base + n + i, i1 = base + n + j;
        m.indices.insert(m.indices.end(), {o0, o1, i1, o0, i1, i0});
    }
}

}  // namespace

StyleBoxFlat::StyleBoxFlat(const Color& bg, const Color& border, int32_t border_width, int32_t corner_radius)
    : bg_color_(bg), border_color_(border) {
    // Going through the setters applies their clamping to the constructor's arguments as well.
    set_border_width_all(border_width);
    set_corner_radius_all(corner_radius);
}

void StyleBoxFlat::set_border_width(Side side, int32_t width) {
    border_[side] = std::clamp(width, 0, MAX_BORDER);
}

void StyleBoxFlat::set_border_width_all(int32_t width) {
    for (int s = 0; s < 4; ++s)
        set_border_width(Side(s), width);
}

void StyleBoxFlat::set_corner_radius(Corner corner, int32_t radius) {
    radius_[corner] = std::clamp(radius, 0, MAX_RADIUS);
}

void StyleBoxFlat::set_corner_radius_all(int32_t radius) {
    for (int c = 0; c < 4; ++c)
        set_corner_radius(Corner(c), radius);
}

void StyleBoxFlat::set_corner_detail(int32_t detail) {
    // At least one segment means a rounded corner gets two or more points, its arc's start and end
    // included.
    corner_detail_ = std::clamp(detail, 1, MAX_CORNER_DETAIL);
}

void StyleBoxFlat::set_expand_margin(Side side, float margin) {
    expand_[side] = finite_or_zero(margin);
}

void StyleBoxFlat::set_expand_margin_all(float margin) {
    for (int s = 0; s < 4; ++s)
        set_expand_margin(Side(s), margin);
}

void StyleBoxFlat::set_content_margin(Side side, float margin) {
    // NaN and infinity become -1, which get_margin reads as "use the border width".
    content_[side] = std::isfinite(margin) ? margin : -1.0f;
}

void StyleBoxFlat::set_content_margin_all(float margin) {
    for (int s = 0; s < 4; ++s)
        set_content_margin(Side(s), margin);
}

float StyleBoxFlat::get_margin(Side side) const {
    // Zero counts as an explicit margin: with a border of 3, a stored -1 gives 3 but a stored 0
    // gives 0.
    return content_[side] >= 0.0f ? content_[side] : float(border_[side]);
}

Vector2 StyleBoxFlat::get_minimum_size() const {
    return {get_margin(SIDE_LEFT) + get_margin(SIDE_RIGHT), get_margin(SIDE_TOP) + get_margin(SIDE_BOTTOM)};
}

Rect2 StyleBoxFlat::get_content_rect(const Rect2& rect) const {
    const Vector2 tl{get_margin(SIDE_LEFT), get_margin(SIDE_TOP)};
    // Margins larger than the rectangle leave an empty area, not a negative one: width 10 with
    // margins of 8 and 8 gives width 0, still placed 8 pixels in.
    return {rect.position + tl, (rect.size - get_minimum_size()).clamp({0, 0}, {1e30f, 1e30f})};
}

void StyleBoxFlat::set_shadow_size(int32_t size) {
    shadow_size_ = std::clamp(size, 0, MAX_BORDER);
}

StyleBoxFlat::Mesh StyleBoxFlat::build_mesh(const Rect2& rect_in) const {
    Mesh m;
    if (!rect_in.is_finite()) return m;
    const Rect2 rect{rect_in.position - Vector2{expand_[SIDE_LEFT], expand_[SIDE_TOP]},
                     rect_in.size + Vector2{expand_[SIDE_LEFT] + expand_[SIDE_RIGHT],
                                            expand_[SIDE_TOP] + expand_[SIDE_BOTTOM]}};
    // Tested after expanding, because negative expand margins can use up the box: width 10 with -6
    // on both sides comes to -2.
    if (!rect.has_area()) return m;

    // Radii that do not fit their sides shrink together, keeping the shape's proportions.
    std::array<float, 4> radius;
    for (int c = 0; c < 4; ++c)
        radius[size_t(c)] = float(radius_[size_t(c)]);
    // One factor serves all four corners, set by the tightest side. Radii of 30 and 30 on a side
    // of 40 give 40 / 60, so both become 20 and the other corners shrink by the same third.
    float fit = 1.0f;
    const float w = rect.size.x, h = rect.size.y;
    auto limit = [&](float a, float b, float len) {
        if (a + b > len) fit = std::min(fit, len / (a + b));
    };
    limit(radius[0], radius[1], w);
    limit(radius[3], radius[2], w);
    limit(radius[0], radius[3], h);
    limit(radius[1], radius[2], h);
    bool rounded = false;
    for (float& r : radius) {
        r *= fit;
        rounded = rounded || r > 0.0f;
    }
    // All corners share one count so that the rings stay equal in length. In a box with mixed
    // corners the square ones just repeat their point; a box with no rounding needs only four
    // points in all.
    const int32_t per_corner = rounded ? corner_detail_ + 1 : 1;

    // Borders wider than the box meet in the middle.
    std::array<float, 4> border;
    for (int s = 0; s < 4; ++s)
        border[size_t(s)] = float(border_[size_t(s)]);
    // Left and right are scaled as a pair, and top and bottom as another. Widths of 30 and 10 in a
    // box 20 wide become 15 and 5, while the other axis keeps its widths.
    auto squeeze = [](float& a, float& b, float len) {
        if (a + b > len) {
            const float k = len / (a + b);
            a *= k;
            b *= k;
        }
    };
    squeeze(border[SIDE_LEFT], border[SIDE_RIGHT], w);
    squeeze(border[SIDE_TOP], border[SIDE_BOTTOM], h);
    // A fully transparent border counts as no border, so the fill then reaches the outer edge.
    const bool has_border = border_color_.a > 0.0f &&
                            (border[0] > 0.0f || border[1] > 0.0f || border[2] > 0.0f || border[3] > 0.0f);
    const bool has_fill = draw_center_ && bg_color_.a > 0.0f;

    const std::array<float, 4> none{0, 0, 0, 0};
    if (shadow_size_ > 0 && shadow_color_.a > 0.0f) {
        const Rect2 srect{rect.position + shadow_offset_, rect.size};
        // The shadow is the box's own shape moved by the offset and filled solid, with a band
        // around it that fades to zero alpha over shadow_size_ pixels.
        Ring core = make_ring(srect, radius, none, per_corner);
        add_fan(m, core.points, shadow_color_);
        std::vector<Vector2> outer(core.points.size());
        for (size_t i = 0; i < outer.size(); ++i)
            outer[i] = core.points[i] + core.normals[i] * float(shadow_size_);
        add_band(m, outer, std::vector<Color>(outer.size(), shadow_color_.with_alpha(0.0f)), core.points,
                 std::vector<Color>(outer.size(), shadow_color_), [](int32_t) { return true; });
    }
    // This comes after the shadow, so a box with neither fill nor border can still cast one.
    if (!has_fill && !has_border) return m;

    const Ring outer = make_ring(rect, radius, none, per_corner);
    if (has_fill) {
        if (has_border) {
            // The fill stops at the border's inner edge, so a translucent border is not tinted by
            // the background color.
            const Ring inner = make_ring(rect, radius, border, per_corner);
            add_fan(m, inner.points, bg_color_);
        } else {
            add_fan(m, outer.points, bg_color_);
        }
    }
    if (has_border) {
        const Ring inner = make_ring(rect, radius, border, per_corner);
        const std::vector<Color> c(outer.points.size(), border_color_);
        // Sides without a border need no special case: both rings coincide there and the quads
        // have no area.
        add_band(m, outer.points, c, inner.points, c, [](int32_t) { return true; });
    }
    if (anti_aliased_ && rounded) {
        // A soft pixel around the rounded corners only: straight edges stay crisp.
        const Side side_x[4] = {SIDE_LEFT, SIDE_RIGHT, SIDE_RIGHT, SIDE_LEFT};
        const Side side_y[4] = {SIDE_TOP, SIDE_TOP, SIDE_BOTTOM, SIDE_BOTTOM};
        const size_t n = outer.points.size();
        std::vector<Vector2> fringe(n);
        std::vector<Color> edge(n), clear(n);
        bool shown[4];
        for (int c = 0; c < 4; ++c) {
            const bool bordered = has_border && (border[side_x[c]] > 0.0f || border[side_y[c]] > 0.0f);
            // A corner with no border beside it and no fill has nothing to soften, so its fringe
            // is left out.
            shown[c] = radius[size_t(c)] > 0.0f && (bordered || has_fill);
        }
        for (size_t i = 0; i < n; ++i) {
            const int c = outer.corner[i];
            const bool bordered = has_border && (border[side_x[c]] > 0.0f || border[side_y[c]] > 0.0f);
            // The fringe continues the color found at the corner's outer edge: the border's if
            // either adjoining side has one, otherwise the fill's.
            edge[i] = bordered ? border_color_ : bg_color_;
            clear[i] = edge[i].with_alpha(0.0f);
            fringe[i] = outer.points[i] + outer.normals[i] * AA_SIZE;
        }
        add_band(m, fringe, clear, outer.points, edge, [&](int32_t i) {
            const size_t j = (size_t(i) + 1) % n;
            const int c = outer.corner[size_t(i)];
            // A segment whose ends belong to different corners is a straight edge and is skipped.
            // With 9 points per corner, i = 8 joins the top-left corner to the top-right one.
            return outer.corner[j] == c && shown[c];
        });
    }
    return m;
}

}  // namespace qrv

#include "engine/render/canvas_item.h"

namespace qrv {

void StyleBoxFlat::draw(CanvasItem& item, const Rect2& rect) const {
    const Mesh m = build_mesh(rect);
    if (m.empty()) return;
    item.draw_triangles(m.points, {}, m.colors, m.indices, nullptr);
}

}  // namespace qrv
