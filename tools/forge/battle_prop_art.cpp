#include "tools/forge/battle_prop_art.h"

#include <cmath>
#include <numbers>

#include "game/battle/barbed_wire.h"
#include "game/battle/destructible_crates.h"
#include "game/battle/explosive_barrel.h"
#include "tools/forge/palette.h"
#include "tools/forge/pixel_canvas.h"
#include "tools/forge/prop_art.h"

namespace qrv::forge {

namespace {

using V = Vector2;
using battle::barbed_wire;
using battle::destructible_crates;
using battle::explosive_barrel;

// One crate as an isometric box on the ground point `g` (its front bottom corner): a lit top,
// a left face in the light and a right face in shade, planks and corner battens.
void crate(PixelCanvas& c, V g, float w, float d, float h, uint8_t group) {
    // Ground diamond corners: front g, left g + (-w, -w/2), right g + (d, -d/2), back.
    const V left = g + V(-w, -w * 0.5f), right = g + V(d, -d * 0.5f), back = left + V(d, -d * 0.5f);
    const V up(0.0f, -h);
    c.poly({left + up, g + up, right + up, back + up}, Mat::WOOD, 3, group);  // top
    c.poly({left, g, g + up, left + up}, Mat::WOOD, 2, group);                // left face
    c.poly({g, right, right + up, g + up}, Mat::WOOD, 1, group);              // right face
    // Plank seams across the faces.
    for (float t : {h / 3.0f, 2.0f * h / 3.0f}) {
        V a = left + V(0.0f, -t), b = g + V(0.0f, -t), e = right + V(0.0f, -t);
        c.line(int(a.x) + 1, int(a.y), int(b.x) - 1, int(b.y), Mat::WOOD, 1, group);
        c.line(int(b.x) + 1, int(b.y), int(e.x) - 1, int(e.y), Mat::WOOD, 0, group);
    }
    // Battens down the corners and a diagonal brace on the lit face.
    c.line(int(g.x), int(g.y), int(g.x), int(g.y - h), Mat::WOOD, 0, group);
    c.line(int(left.x) + 1, int(left.y), int(left.x) + 1, int(left.y - h), Mat::WOOD, 1, group);
    c.line(int(right.x) - 1, int(right.y), int(right.x) - 1, int(right.y - h), Mat::WOOD, 0, group);
    V b0 = left + V(2.0f, -2.0f), b1 = g + up + V(-2.0f, 2.0f);
    c.line(int(b0.x), int(b0.y), int(b1.x), int(b1.y), Mat::WOOD, 1, group);
    // Top boards.
    V t0 = left + up + V(d * 0.5f, -d * 0.25f), t1 = g + up + V(d * 0.5f, -d * 0.25f);
    c.line(int(t0.x), int(t0.y), int(t1.x), int(t1.y), Mat::WOOD, 2, group);
}

// One barrel standing with its base centre at `base`: a painted drum shaded round from the left,
// two rolled hoops, a steel lid with its bung, and a pale stencilled band.
void barrel(PixelCanvas& c, V base, Mat paint) {
    const float rx = 10.0f, height = 36.0f;
    const V top = base + V(0.0f, -height);
    c.ellipse(base.x, base.y - 3.0f, rx, 3.5f, paint, 0);
    c.rect(int(base.x - rx), int(top.y), int(base.x + rx) - 1, int(base.y - 3.0f), paint, 2);
    // Round shading: a lit column left of the middle, shade toward the right edge.
    for (int y = int(top.y); y <= int(base.y - 1.0f); ++y) {
        c.tone(int(base.x - rx) + 2, y, paint == Mat::RED ? 2 : 3);
        c.tone(int(base.x - rx) + 3, y, paint == Mat::RED ? 2 : 3);
        for (int x = int(base.x + rx) - 4; x <= int(base.x + rx) - 1; ++x)
            c.tone(x, y, 1);
        c.tone(int(base.x + rx) - 1, y, 0);
    }
    for (float hoop : {9.0f, 26.0f}) {
        int y = int(base.y - hoop);
        for (int x = int(base.x - rx); x < int(base.x + rx); ++x) {
            c.tone(x, y, 0);
            c.tone(x, y - 1, 1);
        }
    }
    c.ellipse(top.x, top.y, rx, 3.5f, Mat::STEEL, 2, 1);
    c.ellipse(top.x, top.y + 0.5f, rx - 2.5f, 2.0f, Mat::STEEL, 1, 1);
    c.rect(int(top.x) + 3, int(top.y) - 1, int(top.x) + 4, int(top.y), Mat::STEEL, 3, 1);
    // The stencilled band between the hoops.
    for (int x = int(base.x - rx) + 3; x <= int(base.x + rx) - 5; x += 2)
        c.detail(x, int(base.y - 17.0f), paint == Mat::RED ? hex(0xd9bf63) : hex(0xe4ece0));
}

// A coil of wire as a chain of loops along a ground line from a to b, `lift` px above it.
void coil(PixelCanvas& c, V a, V b, float lift, float radius, bool flat) {
    const float length = a.distance_to(b);
    const int loops = std::max(2, int(length / 9.0f));
    V prev;
    bool first = true;
    const int steps = loops * 10;
    for (int i = 0; i <= steps; ++i) {
        const float t = float(i) / float(steps);
        const float angle = 2.0f * std::numbers::pi_v<float> * float(loops) * t;
        V along = a.lerp(b, t) + V(std::sin(angle) * radius * 0.8f, 0.0f);
        float up = flat ? (1.2f + 1.2f * std::cos(angle)) : lift + std::cos(angle) * radius;
        V p = along - V(0.0f, up);
        if (!first) c.line(int(std::round(prev.x)), int(std::round(prev.y)), int(std::round(p.x)), int(std::round(p.y)),
                           Mat::STEEL, std::cos(angle) > 0.0f ? 3 : 2, 2);
        prev = p;
        first = false;
        // Barbs: a short tick every so often on the near half of each loop.
        if (i % 5 == 0 && std::cos(angle) < 0.0f)
            c.px(int(std::round(p.x)) + 1, int(std::round(p.y)) - 1, Mat::STEEL, 3, 2);
    }
}

// A wooden stake driven into the ground at `g`, or lying beside it when knocked down.
void stake(PixelCanvas& c, V g, float height, bool down) {
    if (down) {
        c.line(int(g.x) - 6, int(g.y), int(g.x) + 5, int(g.y) - 3, Mat::WOOD, 2, 3);
        c.line(int(g.x) - 6, int(g.y) + 1, int(g.x) + 5, int(g.y) - 2, Mat::WOOD, 1, 3);
        return;
    }
    c.rect(int(g.x) - 1, int(g.y - height), int(g.x), int(g.y), Mat::WOOD, 2, 3);
    c.tone(int(g.x), int(g.y - height), 3);
    for (int y = int(g.y - height) + 1; y <= int(g.y); ++y)
        c.tone(int(g.x), y, 1);
}

}  // namespace

Image BattlePropArt::crates() {
    PixelCanvas c(72, 64);
    const V o = destructible_crates::PICTURE_ORIGIN;
    // Two crates on the ground, one across them on top.
    crate(c, o + V(-6.0f, 10.0f), 22.0f, 14.0f, 18.0f, 0);
    crate(c, o + V(14.0f, 2.0f), 14.0f, 14.0f, 16.0f, 1);
    crate(c, o + V(2.0f, -12.0f), 16.0f, 13.0f, 15.0f, 2);
    return c.render();
}

Image BattlePropArt::crates_shadow() {
    Image img(72, 32, Image::Format::RGBA8);
    PropArt::contact_shadow(img, destructible_crates::SHADOW_ORIGIN + V(0.0f, 2.0f), V(33.0f, 14.0f));
    return img;
}

Image BattlePropArt::barrel_sheet() {
    PixelCanvas c(int(explosive_barrel::SHEET_SIZE.x), int(explosive_barrel::SHEET_SIZE.y));
    // The artwork's corner sits at ARTWORK_UV; its base line is 40 px below that corner.
    const V base = explosive_barrel::ARTWORK_UV - explosive_barrel::ARTWORK.position;
    barrel(c, base, Mat::RED);
    barrel(c, base + V(explosive_barrel::OLIVE_SHIFT, 0.0f), Mat::OLIVE);
    return c.render();
}

Image BattlePropArt::barrel_shadow() {
    Image img(32, 16, Image::Format::RGBA8);
    PropArt::contact_shadow(img, explosive_barrel::SHADOW_ORIGIN, V(14.0f, 5.5f));
    return img;
}

Image BattlePropArt::wire(int rows, bool ruined) {
    const Vector2i size = barbed_wire::picture_size(rows);
    const V o = barbed_wire::picture_origin(rows);
    PixelCanvas c(size.x, size.y);
    // The outline's corners, in picture pixels: the rows run along the long edges' direction.
    const std::vector<Vector2> outline = barbed_wire::outline(rows);
    const V a0 = o + outline[0], a1 = o + outline[1], b0 = o + outline[3], b1 = o + outline[2];
    const int lines = rows >= 3 ? 3 : 1;
    for (int line = 0; line < lines; ++line) {
        const float f = lines == 1 ? 0.5f : (float(line) + 0.5f) / float(lines);
        const V from = a0.lerp(a1, f), to = b0.lerp(b1, f);
        // Far rows first so nearer ones draw over them.
        for (int s = 0; s < 5; ++s)
            stake(c, from.lerp(to, (float(s) + 0.5f) / 5.0f), 22.0f, ruined && (s + line) % 2 == 0);
        coil(c, from, to, 11.0f, 8.0f, ruined);
        if (!ruined) coil(c, from + V(0.0f, 0.0f), to, 20.0f, 3.0f, false);
    }
    Image img = c.render();
    PropArt::contact_shadow(img, o + V(0.0f, 2.0f), V(float(size.x) * 0.42f, float(size.y) * 0.22f));
    return img;
}

Image BattlePropArt::soft_shadow() {
    Image img(96, 48, Image::Format::RGBA8);
    PropArt::contact_shadow(img, V(48.0f, 24.0f), V(44.0f, 20.0f));
    return img;
}

std::map<std::string, Image> BattlePropArt::all() {
    return {{SOFT_SHADOW, soft_shadow()},
            {destructible_crates::PICTURE, crates()},
            {destructible_crates::SHADOW, crates_shadow()},
            {explosive_barrel::SHEET, barrel_sheet()},
            {explosive_barrel::SHADOW, barrel_shadow()},
            {barbed_wire::PICTURE_1X5, wire(1, false)},
            {barbed_wire::PICTURE_3X5, wire(3, false)},
            {barbed_wire::RUINED_1X5, wire(1, true)},
            {barbed_wire::RUINED_3X5, wire(3, true)}};
}

}  // namespace qrv::forge
