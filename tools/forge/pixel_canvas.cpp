/*
 * Stores each pixel as a cell of material, ramp step, group and optional exact colour, and turns
 * the grid into RGBA bytes on request. The shape calls write through px, so clipping lives there
 * and a later shape replaces the one beneath it. Automatic steps are resolved only in render, by
 * comparing neighbouring cells, so shading depends on the finished grid and not on the state at
 * each call.
 */
#include "tools/forge/pixel_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qrv::forge {

// cells_ is sized from the clamped members, so it must stay declared after width_ and height_. A
// negative size gives an empty canvas.
PixelCanvas::PixelCanvas(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), cells_(size_t(width_) * size_t(height_)) {}

void PixelCanvas::px(int x, int y, Mat m, int8_t step, uint8_t group) {
    if (!inside(x, y)) return;
    Cell& c = cells_[index(x, y)];
    // Only these three fields change, so a detail set earlier survives repainting.
    c.mat = m;
    c.step = step;
    c.group = group;
}

void PixelCanvas::rect(int x0, int y0, int x1, int y1, Mat m, int8_t step, uint8_t group) {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
        for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
            px(x, y, m, step, group);
}

void PixelCanvas::poly(std::initializer_list<Vector2> points, Mat m, int8_t step, uint8_t group) {
    poly(std::vector<Vector2>(points), m, step, group);
}

void PixelCanvas::poly(const std::vector<Vector2>& p, Mat m, int8_t step, uint8_t group) {
    if (p.size() < 3) return;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
            bool in = false;
            for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
                const Vector2 a = p[i], b = p[j];
                // Horizontal edges fail this test, so the division below never meets zero. A
                // square from 0 to 4 fills columns 0 to 3, as centre 4.5 lies past its right edge,
                // while rect(0, 0, 4, 4) fills five.
                if ((a.y > cy) != (b.y > cy)) {
                    float t = (cy - a.y) / (b.y - a.y);
                    if (cx < a.x + t * (b.x - a.x)) in = !in;
                }
            }
            if (in) px(x, y, m, step, group);
        }
}

void PixelCanvas::ellipse(float cx, float cy, float rx, float ry, Mat m, int8_t step, uint8_t group) {
    if (rx <= 0.0f || ry <= 0.0f) return;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            float dx = (float(x) + 0.5f - cx) / rx, dy = (float(y) + 0.5f - cy) / ry;
            if (dx * dx + dy * dy <= 1.0f) px(x, y, m, step, group);
        }
}

void PixelCanvas::capsule(Vector2 a, Vector2 b, float r, Mat m, int8_t step, uint8_t group) {
    Vector2 ab = b - a;
    float len2 = ab.length_squared();
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            Vector2 p{float(x) + 0.5f, float(y) + 0.5f};
            // Clamping to the segment rounds the ends. When a equals b, t stays 0 and the shape is
            // a disc.
            float t = len2 > 0.0f ? std::clamp((p - a).dot(ab) / len2, 0.0f, 1.0f) : 0.0f;
            Vector2 q = a + ab * t;
            if ((p - q).length_squared() <= r * r) px(x, y, m, step, group);
        }
}

void PixelCanvas::line(int x0, int y0, int x1, int y1, Mat m, int8_t step, uint8_t group) {
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        px(x0, y0, m, step, group);
        if (x0 == x1 && y0 == y1) break;
        // Both tests use the error from before either update, so one pass can step diagonally.
        // From (0, 0) to (2, 1), err starts at 1, both steps fire to reach (1, 1), then only x
        // moves.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void PixelCanvas::erase(int x, int y) {
    // Resets the whole cell, so its detail goes too.
    if (inside(x, y)) cells_[index(x, y)] = Cell{};
}

void PixelCanvas::erase_rect(int x0, int y0, int x1, int y1) {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
        for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
            erase(x, y);
}

void PixelCanvas::tone(int x, int y, int8_t step) {
    if (inside(x, y) && cells_[index(x, y)].mat != Mat::NONE) cells_[index(x, y)].step = step;
}

void PixelCanvas::tone_rect(int x0, int y0, int x1, int y1, int8_t step) {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
        for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
            tone(x, y, step);
}

void PixelCanvas::detail(int x, int y, Rgb c) {
    if (!inside(x, y)) return;
    Cell& cell = cells_[index(x, y)];
    cell.has_detail = true;
    cell.detail = c;
}

// Off-canvas counts as a different shape, so a shape cut by the border is still edge-lit there.
bool PixelCanvas::same_shape(int x, int y, const Cell& c) const {
    if (!inside(x, y)) return false;
    const Cell& o = cells_[index(x, y)];
    return o.mat == c.mat && o.group == c.group;
}

// Whole cells move, details and fixed steps included. Automatic light is worked out later, so it
// still comes from the left.
void PixelCanvas::flip_x() {
    for (int y = 0; y < height_; ++y)
        std::reverse(cells_.begin() + std::ptrdiff_t(index(0, y)),
                     cells_.begin() + std::ptrdiff_t(index(0, y)) + width_);
}

Image PixelCanvas::render(bool outline, Mat lifted) const {
    Image out(width_, height_, Image::Format::RGBA8);
    uint8_t* data = out.data();
    auto put = [&](int x, int y, Rgb c) {
        uint8_t* p = data + index(x, y) * 4;
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = 255;
    };
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const Cell& c = cells_[index(x, y)];
            if (c.mat == Mat::NONE) continue;
            Ramp ramp = ramp_of(c.mat);
            int n = ramp.count;
            int step = c.step;
            // With four steps, light is 3, base 2 and shadow 1. A cell open on both sides, as in a
            // one-pixel line, takes the base. The lifted bonus applies only to automatic steps.
            if (step == AUTO) {
                int light = n - 1, base = std::max(n - 2, 0), shadow = std::max(n - 3, 0);
                bool lit = !same_shape(x - 1, y, c) || !same_shape(x, y - 1, c);
                bool shaded = !same_shape(x + 1, y, c) || !same_shape(x, y + 1, c);
                step = (lit == shaded ? base : (lit ? light : shadow)) + (c.mat == lifted ? 1 : 0);
            }
            // The clamp absorbs a lifted edge that would pass the lightest step, such as 4 of 0 to
            // 3.
            put(x, y, ramp.steps[size_t(std::clamp(step, 0, n - 1))]);
        }
    if (outline) {
        // The outline takes the material of the first painted neighbour, looking up, left, down,
        // right, so a seam between two materials outlines consistently.
        const int nx[4] = {0, -1, 0, 1}, ny[4] = {-1, 0, 1, 0};
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                // Tests the cells, not the output, so outline pixels never grow outlines of their
                // own.
                if (cells_[index(x, y)].mat != Mat::NONE) continue;
                for (int k = 0; k < 4; ++k) {
                    Mat m = material(x + nx[k], y + ny[k]);
                    if (m == Mat::NONE) continue;
                    put(x, y, outline_of(m));
                    break;
                }
            }
    }
    // Runs last so details cover both fill and outline.
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const Cell& c = cells_[index(x, y)];
            if (c.has_detail) put(x, y, c.detail);
        }
    return out;
}

}  // namespace qrv::forge
