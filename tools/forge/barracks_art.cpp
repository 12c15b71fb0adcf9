#include "tools/forge/barracks_art.h"

#include <algorithm>
#include <cmath>

#include "game/battle/destructible_barracks.h"
#include "tools/forge/palette.h"
#include "tools/forge/pixel_canvas.h"

namespace qrv::forge {

namespace {

using V = Vector2;
using Barracks = battle::destructible_barracks;

constexpr int SIZE = 232;

// The ground outline's corners in picture pixels (left, top, right, bottom), then the same corners
// at the eaves and the two ends of the ridge, which runs along the long front wall.
struct Frame {
    V left, top, right, bottom;
    V left_eave, bottom_eave, right_eave;
    V ridge_back, ridge_front;
};

Frame frame() {
    const V o = Barracks::PICTURE_ORIGIN;
    Frame f;
    f.left = o + V(-100, 2);
    f.top = o + V(-4, -46);
    f.right = o + V(100, 2);
    f.bottom = o + V(4, 50);
    const V wall(0, -64);
    f.left_eave = f.left + wall;
    f.bottom_eave = f.bottom + wall;
    f.right_eave = f.right + wall;
    f.ridge_back = (f.left + f.top) * 0.5f + V(0, -130);
    f.ridge_front = (f.bottom + f.right) * 0.5f + V(0, -130);
    return f;
}

V lerp(V a, V b, float t) { return a + (b - a) * t; }

void line(PixelCanvas& c, V a, V b, Mat m, int8_t step, uint8_t group) {
    c.line(int(std::floor(a.x)), int(std::floor(a.y)), int(std::floor(b.x)), int(std::floor(b.y)), m, step, group);
}

// Courses across a wall face from its foot (a → b) up to its eaves: planks, bricks or sheet ribs.
void wall_courses(PixelCanvas& c, V foot_a, V foot_b, float height, Barracks::MaterialStyle style, Mat m,
                  uint8_t group) {
    if (style == Barracks::MaterialStyle::IRON) {
        // Corrugated sheets: a dark rib every 4 pixels along the wall.
        float length = foot_b.x - foot_a.x;
        for (float x = 3.0f; x < length - 1.0f; x += 4.0f) {
            V a = lerp(foot_a, foot_b, x / length);
            line(c, a + V(0, -2), a + V(0, -height + 2), m, 1, group);
        }
        return;
    }
    float spacing = style == Barracks::MaterialStyle::BRICK ? 5.0f : 7.0f;
    for (float h = spacing; h < height - 2.0f; h += spacing) line(c, foot_a + V(0, -h), foot_b + V(0, -h), m, 1, group);
    if (style == Barracks::MaterialStyle::BRICK) {
        // Staggered joints between the bricks of each course.
        float length = foot_b.x - foot_a.x;
        int course = 0;
        for (float h = 0.0f; h < height - 5.0f; h += spacing, ++course)
            for (float x = (course % 2 ? 4.0f : 9.0f); x < length - 2.0f; x += 10.0f) {
                V p = lerp(foot_a, foot_b, x / length) + V(0, -h - 2.0f);
                c.tone(int(p.x), int(p.y), 1);
                c.tone(int(p.x), int(p.y) - 1, 1);
            }
    }
}

Mat wall_material(Barracks::MaterialStyle style) {
    switch (style) {
        case Barracks::MaterialStyle::BRICK: return Mat::RED;
        case Barracks::MaterialStyle::IRON: return Mat::GREY_STEEL;
        case Barracks::MaterialStyle::WOOD: break;
    }
    return Mat::WOOD;
}

Mat roof_material(Barracks::MaterialStyle style) {
    switch (style) {
        case Barracks::MaterialStyle::BRICK: return Mat::STEEL;  // slate
        case Barracks::MaterialStyle::IRON: return Mat::GREY_STEEL;
        case Barracks::MaterialStyle::WOOD: break;
    }
    return Mat::SACKING;  // tarred felt over boards
}

Image paint(Barracks::MaterialStyle style) {
    PixelCanvas c(SIZE, SIZE);
    const Frame f = frame();
    const Mat wall = wall_material(style);
    const Mat roof = roof_material(style);
    // Walls: the long front face lit from the upper left, the short end in shade.
    c.poly({f.left, f.bottom, f.bottom_eave, f.left_eave}, wall, 2, 0);
    c.poly({f.bottom, f.right, f.right_eave, f.bottom_eave}, wall, 1, 1);
    c.poly({f.bottom_eave, f.right_eave, f.ridge_front}, wall, 1, 1);  // gable
    wall_courses(c, f.left, f.bottom, 64.0f, style, wall, 0);
    wall_courses(c, f.bottom, f.right, 64.0f, style, wall, 1);
    // A low stone or timber sill along the foot.
    line(c, f.left + V(0, -1), f.bottom + V(0, -1), Mat::MUD, 1, 4);
    line(c, f.bottom + V(0, -1), f.right + V(0, -1), Mat::MUD, 0, 4);
    // Windows on the front: dark panes in a light frame with a cross bar.
    for (float t : {0.18f, 0.44f, 0.7f}) {
        V foot = lerp(f.left, f.bottom, t) + V(0, -26);
        V a = foot, b = foot + V(14, 7);
        c.poly({a, b, b + V(0, -18), a + V(0, -18)}, Mat::WOOD, 3, 5);
        c.poly({a + V(2, 0), b + V(-2, -2), b + V(-2, -16), a + V(2, -16)}, Mat::STEEL, 0, 6);
        line(c, lerp(a, b, 0.5f) + V(0, -2), lerp(a, b, 0.5f) + V(0, -17), Mat::WOOD, 3, 5);
        line(c, a + V(2, -9), b + V(-2, -10), Mat::WOOD, 3, 5);
    }
    // The door on the end wall, where the soldiers come out.
    {
        V a = lerp(f.bottom, f.right, 0.3f), b = lerp(f.bottom, f.right, 0.47f);
        c.poly({a, b, b + V(0, -40), a + V(0, -40)}, Mat::WOOD, 0, 7);
        c.poly({a + V(2, 0), b + V(-2, 0), b + V(-2, -37), a + V(2, -37)}, Mat::LEATHER, 1, 8);
        for (float t : {0.33f, 0.66f}) line(c, lerp(a, b, t) + V(0, -1), lerp(a, b, t) + V(0, -36), Mat::LEATHER, 0, 8);
    }
    // Roof: the front plane lit, the back plane's sliver in shade, eaves overhanging by 3 pixels.
    c.poly({f.ridge_back + V(-2, -1), f.ridge_front + V(3, 0), f.right_eave + V(3, 1), f.top + V(0, -64)}, roof, 1, 9);
    c.poly({f.left_eave + V(-4, 2), f.bottom_eave + V(2, 4), f.ridge_front + V(2, 0), f.ridge_back + V(-3, 0)}, roof, 2,
           10);
    // Roof courses: boards, slates or sheet joints running up the front plane.
    int strips = style == Barracks::MaterialStyle::IRON ? 14 : 9;
    for (int i = 1; i < strips; ++i) {
        float t = float(i) / float(strips);
        line(c, lerp(f.left_eave, f.bottom_eave, t) + V(0, 2), lerp(f.ridge_back, f.ridge_front, t), roof, 1, 10);
    }
    for (float t : {0.33f, 0.66f})
        line(c, lerp(f.left_eave + V(-4, 2), f.ridge_back, t), lerp(f.bottom_eave + V(2, 4), f.ridge_front, t), roof, 1,
             10);
    // Ridge cap and a stove pipe behind it.
    line(c, f.ridge_back + V(-2, 0), f.ridge_front + V(2, 0), roof, 3, 11);
    V pipe = lerp(f.ridge_back, f.ridge_front, 0.72f);
    c.rect(int(pipe.x) - 2, int(pipe.y) - 16, int(pipe.x) + 2, int(pipe.y) + 2, Mat::STEEL, 1, 12);
    c.rect(int(pipe.x) - 3, int(pipe.y) - 18, int(pipe.x) + 3, int(pipe.y) - 16, Mat::STEEL, 2, 12);
    return c.render();
}

}  // namespace

Image BarracksArt::building(Style style) {
    switch (style) {
        case Style::BRICK: return paint(Barracks::MaterialStyle::BRICK);
        case Style::IRON: return paint(Barracks::MaterialStyle::IRON);
        case Style::FIELD: break;
    }
    return paint(Barracks::MaterialStyle::WOOD);
}

Image BarracksArt::shadow() {
    Image img(248, 120, Image::Format::RGBA8);
    const V c = Barracks::SHADOW_ORIGIN;
    for (int y = 0; y < img.get_height(); ++y)
        for (int x = 0; x < img.get_width(); ++x) {
            // The diamond of the ground outline, grown and softened toward its edge.
            float dx = std::fabs(float(x) + 0.5f - c.x - 6.0f) / 118.0f;
            float dy = std::fabs(float(y) + 0.5f - c.y - 2.0f) / 56.0f;
            float d = dx + dy;
            float a = d < 1.0f ? 0.42f * std::min(1.0f, (1.0f - d) * 4.0f) : 0.0f;
            img.set_pixel(x, y, Color(0.07f, 0.06f, 0.04f, a));
        }
    return img;
}

std::map<std::string, Image> BarracksArt::all() {
    return {{Barracks::FIELD_PICTURE, building(Style::FIELD)},
            {Barracks::BRICK_PICTURE, building(Style::BRICK)},
            {Barracks::IRON_PICTURE, building(Style::IRON)},
            {Barracks::SHADOW_PICTURE, shadow()}};
}

}  // namespace qrv::forge
