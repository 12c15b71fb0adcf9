#include "tools/forge/port_scenery_art.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/battle/port_scenery.h"
#include "tools/forge/palette.h"
#include "tools/forge/pixel_canvas.h"

namespace qrv::forge {

namespace {

using V = Vector2;
using Kind = battle::PortScenery::Kind;

V lerp(V a, V b, float t) { return a + (b - a) * t; }

void seg(PixelCanvas& c, V a, V b, Mat m, int8_t step = PixelCanvas::AUTO, uint8_t group = 0) {
    c.line(int(std::floor(a.x)), int(std::floor(a.y)), int(std::floor(b.x)), int(std::floor(b.y)), m, step, group);
}

// A quadrilateral face from a foot edge a → b raised by `height`.
void wall(PixelCanvas& c, V a, V b, float height, Mat m, int8_t step, uint8_t group) {
    c.poly({a, b, b + V(0, -height), a + V(0, -height)}, m, step, group);
}

struct Canvas {
    PixelCanvas c;
    V o;
    Canvas(int w, int h, V origin) : c(w, h), o(origin) {}
    V at(float x, float y) const { return o + V(x, y); }
};

Canvas canvas_for(Kind kind, int w, int h) {
    return Canvas(w, h, battle::PortScenery::picture(kind).origin);
}

// ---- the contact shadow: the ground outline grown and softened, nudged away from the light ----

float segment_distance(V p, V a, V b) {
    V ab = b - a;
    float t = std::clamp((p - a).dot(ab) / std::max(ab.length_squared(), 1e-6f), 0.0f, 1.0f);
    return (p - (a + ab * t)).length();
}

bool inside_polygon(V p, const std::vector<V>& poly) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const V a = poly[i], b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x)) in = !in;
    }
    return in;
}

Image soft_shadow(Kind kind, int w, int h, const std::vector<V>& outline, float grow, float strength) {
    Image img(w, h, Image::Format::RGBA8);
    const V o = battle::PortScenery::picture(kind).shadow_origin;
    std::vector<V> poly;
    for (V p : outline)
        poly.push_back(o + p + V(4.0f, 2.0f));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            V p(float(x) + 0.5f, float(y) + 0.5f);
            float d = 1e9f;
            for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
                d = std::min(d, segment_distance(p, poly[j], poly[i]));
            float signed_d = inside_polygon(p, poly) ? d : -d;
            float t = (signed_d + grow) / (2.0f * grow);
            if (t <= 0.0f) continue;
            // Stepped, so the soft edge still reads as pixel art: three bands of alpha.
            float a = t >= 1.0f ? strength : (t > 0.6f ? strength * 0.72f : (t > 0.3f ? strength * 0.45f : strength * 0.2f));
            img.set_pixel(x, y, Color(0.07f, 0.07f, 0.05f, a));
        }
    return img;
}

// ---- shed ----

// The brick shed has a corrugated iron roof; the timber one weatherboards and a clay-tiled roof.
Image paint_shed(bool timber) {
    Canvas k = canvas_for(Kind::SHED, 240, 268);
    const Mat WALL = timber ? Mat::TIMBER : Mat::BRICK;
    const Mat ROOF = timber ? Mat::BRICK : Mat::GREY_STEEL;
    PixelCanvas& c = k.c;
    const V L = k.at(-108, -34), T = k.at(2, -87), R = k.at(108, -40), B = k.at(-3, 7);
    const float WH = 88.0f, RIDGE = 48.0f;
    const V up(0, -WH);
    const V ridge_back = lerp(L, T, 0.5f) + up + V(0, -RIDGE), ridge_front = lerp(B, R, 0.5f) + up + V(0, -RIDGE);
    // Brick walls: the long front lit, the gable end in shade.
    wall(c, L, B, WH, WALL, 2, 0);
    wall(c, B, R, WH, WALL, 1, 1);
    c.poly({B + up, R + up, ridge_front}, WALL, 1, 1);
    // Courses of brick with staggered joints, a darker plinth and a pale painted band.
    for (int face = 0; face < 2; ++face) {
        V a = face == 0 ? L : B, b = face == 0 ? B : R;
        uint8_t g = uint8_t(face);
        int8_t dark = int8_t(face == 0 ? 1 : 0);
        const float course_height = timber ? 6.0f : 4.0f;
        for (float hgt = course_height; hgt < WH - 1.0f; hgt += course_height)
            seg(c, a + V(0, -hgt), b + V(0, -hgt), WALL, dark, g);
        int course = 0;
        float len = b.x - a.x;
        if (!timber)
            for (float hgt = 0.0f; hgt < WH - 4.0f; hgt += 4.0f, ++course)
                for (float x = (course % 2 ? 3.0f : 7.0f); x < len - 1.0f; x += 8.0f) {
                    V p = lerp(a, b, x / len) + V(0, -hgt - 2.0f);
                    c.tone(int(p.x), int(p.y), dark);
                    c.tone(int(p.x), int(p.y) - 1, dark);
                }
        // Corner posts of the timber shed.
        if (timber)
            for (V post : {a, b}) seg(c, post, post + V(0, -WH), Mat::WOOD, int8_t(face == 0 ? 2 : 1), 20);
        for (float hgt = 0.0f; hgt < 5.0f; hgt += 1.0f) seg(c, a + V(0, -hgt), b + V(0, -hgt), Mat::STONE, int8_t(2 - face), 6);
    }
    // The pale band under the eaves of the front, where a painted name has long faded.
    for (float hgt = WH - 12.0f; hgt < WH - 5.0f; hgt += 1.0f)
        seg(c, lerp(L, B, 0.08f) + V(0, -hgt), lerp(L, B, 0.92f) + V(0, -hgt), Mat::CANVAS, 2, 7);
    for (float t = 0.14f; t < 0.86f; t += 0.09f) {
        V p = lerp(L, B, t) + V(0, -WH + 8.5f);
        c.rect(int(p.x), int(p.y) - 1, int(p.x) + 3, int(p.y), Mat::CANVAS, 0, 7);
    }
    // The sliding cargo door on the front: planks in a frame with a diagonal brace.
    {
        V a = lerp(L, B, 0.3f), b = lerp(L, B, 0.7f);
        const float DH = 58.0f;
        wall(c, a, b, DH, Mat::TIMBER, 1, 8);
        wall(c, a + V(2, 0), b + V(-2, 0), DH - 3.0f, Mat::WOOD, 2, 9);
        for (float t = 0.125f; t < 1.0f; t += 0.125f) seg(c, lerp(a, b, t) + V(0, -1), lerp(a, b, t) + V(0, -DH + 3), Mat::WOOD, 1, 9);
        seg(c, a + V(3, -2), b + V(-3, -DH + 3), Mat::WOOD, 3, 9);
        seg(c, a + V(3, -DH + 4), b + V(-3, -2), Mat::WOOD, 3, 9);
        // The rail the door hangs from.
        seg(c, a + V(-8, -DH - 2), b + V(8, -DH - 2), Mat::STEEL, 1, 10);
        seg(c, a + V(-8, -DH - 3), b + V(8, -DH - 3), Mat::STEEL, 2, 10);
    }
    // Small windows either side of the door, and a row under the gable.
    auto window = [&](V foot, V along, float w, float h) {
        V a = foot, b = foot + along * w;
        c.poly({a, b, b + V(0, -h), a + V(0, -h)}, Mat::STONE, 3, 11);
        c.poly({a + along * 1.5f + V(0, -1), b - along * 1.5f + V(0, -1), b - along * 1.5f + V(0, -h + 2),
                a + along * 1.5f + V(0, -h + 2)},
               Mat::STEEL, 0, 12);
        seg(c, lerp(a, b, 0.5f) + V(0, -2), lerp(a, b, 0.5f) + V(0, -h + 2), Mat::STONE, 3, 11);
        // A glint on the upper pane.
        V g = a + along * 2.5f + V(0, -h + 4);
        c.detail(int(g.x), int(g.y), ramp_of(Mat::SEA).steps[3]);
    };
    V lb = (B - L) / (B - L).length(), br = (R - B) / (R - B).length();
    for (float t : {0.1f, 0.8f}) {
        window(lerp(L, B, t) + V(0, -30), lb, 11, 18);
        window(lerp(L, B, t) + V(0, -64), lb, 11, 12);
    }
    for (float t : {0.3f, 0.55f, 0.8f}) window(lerp(B, R, t) + V(0, -64), br, 11, 12);
    window(lerp(B, R, 0.6f) + V(0, -30), br, 11, 18);
    window(lerp(B, R, 0.8f) + V(0, -30), br, 11, 18);
    window(lerp(B + up, R + up, 0.44f) + V(0, -14), br, 12, 14);
    // A plain door in the gable end.
    {
        V a = lerp(B, R, 0.2f), b = lerp(B, R, 0.36f);
        wall(c, a, b, 40, Mat::WOOD, 1, 13);
        wall(c, a + br * 2.0f, b - br * 2.0f, 38, Mat::LEATHER, 2, 14);
        V knob = lerp(a, b, 0.78f) + V(0, -19);
        c.detail(int(knob.x), int(knob.y), ramp_of(Mat::BRASS).steps[2]);
    }
    // Corrugated iron roof: the front plane lit, the rear sliver and the verge in shade.
    c.poly({ridge_back + V(-2, -1), ridge_front + V(3, 0), R + up + V(4, 1), T + up + V(0, 0)}, ROOF, 1, 15);
    c.poly({L + up + V(-5, 3), B + up + V(2, 5), ridge_front + V(2, 0), ridge_back + V(-3, 0)}, ROOF, 2, 16);
    if (timber) {
        // Clay tiles: courses across the slope, each tile's lower edge in shade, joints staggered.
        const V eave_a = L + up + V(-5, 3), eave_b = B + up + V(2, 5);
        for (int row = 1; row < 12; ++row) {
            float h = float(row) / 12.0f;
            V a = lerp(eave_a, ridge_back + V(-3, 0), h), b = lerp(eave_b, ridge_front + V(2, 0), h);
            seg(c, a, b, ROOF, 1, 16);
            for (float t = (row % 2 ? 0.02f : 0.045f); t < 1.0f; t += 0.05f) {
                V p = lerp(a, b, t);
                c.tone(int(p.x), int(p.y) - 1, 1);
                c.tone(int(p.x), int(p.y) - 2, 3);
            }
        }
    } else {
        for (int i = 1; i < 28; ++i) {
            float t = float(i) / 28.0f;
            seg(c, lerp(L + up + V(-5, 3), B + up + V(2, 5), t), lerp(ridge_back + V(-3, 0), ridge_front + V(2, 0), t),
                ROOF, int8_t(i % 2 == 0 ? 1 : 3), 16);
        }
    }
    // Rust streaks running down from the ridge.
    for (float t : {0.23f, 0.57f, 0.81f}) {
        if (timber) break;
        V top = lerp(ridge_back, ridge_front, t), foot = lerp(L + up + V(-5, 3), B + up + V(2, 5), t);
        for (float s = 0.05f; s < 0.55f; s += 0.05f) {
            V p = lerp(top, foot, s);
            if (c.material(int(p.x), int(p.y)) == Mat::GREY_STEEL) c.detail(int(p.x), int(p.y), ramp_of(Mat::RUST).steps[2]);
        }
    }
    seg(c, ridge_back + V(-3, 0), ridge_front + V(2, 0), ROOF, 3, 17);
    // A roof ventilator halfway along the ridge, or the timber shed's brick chimney.
    V vent = lerp(ridge_back, ridge_front, timber ? 0.3f : 0.5f);
    if (timber) {
        c.rect(int(vent.x) - 4, int(vent.y) - 16, int(vent.x) + 4, int(vent.y) + 2, Mat::STONE, PixelCanvas::AUTO, 18);
        c.rect(int(vent.x) - 5, int(vent.y) - 18, int(vent.x) + 5, int(vent.y) - 16, Mat::STONE, 3, 19);
    } else {
        c.rect(int(vent.x) - 5, int(vent.y) - 9, int(vent.x) + 5, int(vent.y) + 1, Mat::GREY_STEEL, 2, 18);
        c.rect(int(vent.x) - 7, int(vent.y) - 12, int(vent.x) + 7, int(vent.y) - 9, Mat::GREY_STEEL, 3, 19);
    }
    return c.render();
}

// ---- loading crane: stone pedestal, turning cab, lattice jib out over the water ----

Image paint_crane() {
    Canvas k = canvas_for(Kind::LOADING_CRANE, 192, 232);
    PixelCanvas& c = k.c;
    // Pedestal: a dressed-stone block on the footprint's diamond.
    const V pl = k.at(-38, -13), pt = k.at(0, -32), pr = k.at(38, -13), pb = k.at(0, 6);
    const float PH = 12.0f;
    wall(c, pl, pb, PH, Mat::STONE, 2, 0);
    wall(c, pb, pr, PH, Mat::STONE, 1, 1);
    c.poly({pl + V(0, -PH), pb + V(0, -PH), pr + V(0, -PH), pt + V(0, -PH)}, Mat::STONE, 3, 2);
    seg(c, lerp(pl, pb, 0.5f), lerp(pl, pb, 0.5f) + V(0, -PH), Mat::STONE, 1, 0);
    seg(c, lerp(pb, pr, 0.5f), lerp(pb, pr, 0.5f) + V(0, -PH), Mat::STONE, 0, 1);
    // The slewing ring and the tower.
    c.ellipse(k.o.x, k.o.y - 13 - PH, 17, 8.5f, Mat::STEEL, 1, 3);
    c.ellipse(k.o.x, k.o.y - 15 - PH, 15, 7.5f, Mat::STEEL, 2, 4);
    c.poly({k.at(-8, -26), k.at(8, -26), k.at(7, -78), k.at(-7, -78)}, Mat::RUST, 2, 5);
    c.poly({k.at(1, -26), k.at(8, -26), k.at(7, -78), k.at(1, -78)}, Mat::RUST, 1, 6);
    for (float y = -32.0f; y > -76.0f; y -= 11.0f) {
        seg(c, k.at(-6, y), k.at(6, y - 9), Mat::RUST, 0, 5);
        seg(c, k.at(-6, y - 9), k.at(6, y), Mat::RUST, 3, 5);
    }
    // Counterweight behind the cab.
    c.poly({k.at(12, -78), k.at(34, -89), k.at(34, -105), k.at(12, -94)}, Mat::STONE, 1, 7);
    c.poly({k.at(12, -94), k.at(34, -105), k.at(26, -109), k.at(4, -98)}, Mat::STONE, 3, 8);
    // Cab: a timber house with an iron roof and a stove pipe.
    const V cl = k.at(-22, -84), cb = k.at(-2, -74), cr = k.at(20, -85), ct = k.at(0, -95);
    const float CH = 30.0f;
    wall(c, cl, cb, CH, Mat::TIMBER, 2, 9);
    wall(c, cb, cr, CH, Mat::TIMBER, 1, 10);
    for (float t = 0.2f; t < 1.0f; t += 0.2f) {
        seg(c, lerp(cl, cb, t), lerp(cl, cb, t) + V(0, -CH), Mat::TIMBER, 1, 9);
        seg(c, lerp(cb, cr, t), lerp(cb, cr, t) + V(0, -CH), Mat::TIMBER, 0, 10);
    }
    // Its window, looking out along the jib.
    c.poly({lerp(cl, cb, 0.2f) + V(0, -14), lerp(cl, cb, 0.75f) + V(0, -14), lerp(cl, cb, 0.75f) + V(0, -25),
            lerp(cl, cb, 0.2f) + V(0, -25)},
           Mat::STEEL, 0, 11);
    {
        V g = lerp(cl, cb, 0.3f) + V(0, -23);
        c.detail(int(g.x), int(g.y), ramp_of(Mat::SEA).steps[3]);
        c.detail(int(g.x) + 1, int(g.y), ramp_of(Mat::SEA).steps[2]);
    }
    const V up(0, -CH);
    c.poly({cl + up + V(-4, 1), cb + up + V(0, 4), cr + up + V(4, 0), ct + up + V(0, -4)}, Mat::GREY_STEEL, 2, 12);
    seg(c, cl + up + V(-4, 1), cb + up + V(0, 4), Mat::GREY_STEEL, 3, 12);
    c.rect(int(k.o.x) + 8, int(k.o.y) - 136, int(k.o.x) + 11, int(k.o.y) - 118, Mat::STEEL, 1, 13);
    c.rect(int(k.o.x) + 7, int(k.o.y) - 138, int(k.o.x) + 12, int(k.o.y) - 136, Mat::STEEL, 2, 13);
    // The A-frame on the roof that holds the jib's tie.
    const V mast = k.at(-2, -150);
    seg(c, k.at(-10, -122), mast, Mat::RUST, 2, 14);
    seg(c, k.at(6, -126), mast, Mat::RUST, 1, 14);
    // The jib: two chords from the foot by the cab to the head over the water, braced in a zigzag.
    const V head = k.at(-126, -210);
    const V jib_foot = k.at(-12, -94);
    const V along = (head - jib_foot) / (head - jib_foot).length();
    const V across(-along.y, along.x);
    const V foot_a = jib_foot - across * 7.0f, foot_b = jib_foot + across * 7.0f;
    const V head_a = head - across * 2.0f, head_b = head + across * 2.0f;
    for (int side = 0; side < 2; ++side) {
        V a = side == 0 ? foot_a : foot_b, b = side == 0 ? head_a : head_b;
        seg(c, a, b, Mat::RUST, int8_t(side == 0 ? 3 : 1), 15);
        seg(c, a + V(0, 1), b + V(0, 1), Mat::RUST, int8_t(side == 0 ? 2 : 0), 15);
    }
    // Lattice: a zigzag of struts between the chords, denser toward the head where they close.
    const int BAYS = 11;
    for (int i = 0; i < BAYS; ++i) {
        float t0 = float(i) / float(BAYS), t1 = float(i + 1) / float(BAYS);
        V a0 = lerp(foot_a, head_a, t0), b1 = lerp(foot_b, head_b, t1), a1 = lerp(foot_a, head_a, t1);
        seg(c, a0, b1, Mat::RUST, 2, 15);
        seg(c, b1, a1, Mat::RUST, 1, 15);
    }
    // The tie from the A-frame to the head, the sheave and the hook block on its cable.
    seg(c, mast, head_a, Mat::STEEL, 1, 16);
    c.ellipse(head.x, head.y + 1, 3.5f, 3.5f, Mat::STEEL, 2, 17);
    const V hook = head + V(0, 64);
    seg(c, head + V(0, 3), hook, Mat::STEEL, 0, 18);
    c.rect(int(hook.x) - 3, int(hook.y), int(hook.x) + 3, int(hook.y) + 6, Mat::STEEL, 2, 19);
    seg(c, hook + V(0, 7), hook + V(0, 10), Mat::STEEL, 1, 20);
    seg(c, hook + V(0, 10), hook + V(3, 12), Mat::STEEL, 1, 20);
    seg(c, hook + V(3, 12), hook + V(4, 9), Mat::STEEL, 1, 20);
    return c.render();
}

// ---- palm: a leaning ringed trunk and a crown of drooping fronds ----

Image paint_palm() {
    Canvas k = canvas_for(Kind::PALM, 128, 196);
    PixelCanvas& c = k.c;
    const V base = k.o, control = k.at(-14, -80), crown = k.at(14, -150);
    auto trunk_at = [&](float t) {
        float u = 1.0f - t;
        return base * (u * u) + control * (2.0f * u * t) + crown * (t * t);
    };
    for (int i = 0; i <= 72; ++i) {
        float t = float(i) / 72.0f;
        V p = trunk_at(t);
        float r = 4.2f - 1.6f * t;
        c.ellipse(p.x, p.y, r, r, Mat::BARK, PixelCanvas::AUTO, 0);
    }
    // Growth rings.
    for (int i = 2; i < 72; i += 4) {
        V p = trunk_at(float(i) / 72.0f);
        float r = 4.0f - 1.6f * float(i) / 72.0f;
        seg(c, p + V(-r, 0), p + V(r - 1.0f, 1), Mat::BARK, 1, 0);
    }
    // Coconuts under the crown.
    for (V d : {V(-3, 3), V(2, 4), V(-1, 6)}) c.ellipse(crown.x + d.x, crown.y + d.y, 2.4f, 2.4f, Mat::WOOD, PixelCanvas::AUTO, 1);
    // Fronds: arcs out of the crown that droop toward their tips, leaflets hanging off each side.
    struct Frond {
        float angle, length, droop;
    };
    const Frond fronds[] = {{-2.9f, 50, 28}, {-2.3f, 46, 20}, {-1.7f, 36, 10}, {-1.25f, 36, 10},
                            {-0.6f, 46, 20}, {-0.1f, 52, 28}, {0.45f, 38, 26}, {2.6f, 36, 26}};
    uint8_t group = 2;
    for (const Frond& f : fronds) {
        V dir(std::cos(f.angle), std::sin(f.angle) * 0.7f);
        V prev = crown + V(0, -2);
        for (int i = 1; i <= 16; ++i) {
            float t = float(i) / 16.0f;
            V p = crown + V(0, -2) + dir * (f.length * t) + V(0, f.droop * t * t);
            seg(c, prev, p, Mat::FROND, PixelCanvas::AUTO, group);
            // Leaflets: short strokes hanging down and out from the rib.
            if (i > 2 && i < 16) {
                float len = 6.5f * (1.0f - 0.6f * t);
                V side(-dir.y, dir.x);
                if (side.y < 0.0f) side = side * -1.0f;
                seg(c, p, p + side * len + V(0, len * 0.6f), Mat::FROND, PixelCanvas::AUTO, group);
                seg(c, p, p - side * (len * 0.6f) + V(0, len * 0.9f), Mat::FROND, PixelCanvas::AUTO, group);
            }
            prev = p;
        }
        ++group;
    }
    // The heart of the crown.
    c.ellipse(crown.x, crown.y - 2, 4, 3, Mat::FROND, 3, 1);
    return c.render();
}

// ---- rails: a 100-unit piece of double track on ballast, drawn for the pieces' laying scale ----

Image paint_rails() {
    const battle::PortScenery::Picture& pic = battle::PortScenery::picture(Kind::RAILS);
    PixelCanvas c(152, 96);
    const V o = pic.origin;
    const V scale = battle::PortScenery::RAIL_SCALE;
    // Layout (along, across) → picture pixels, undoing the laying scale.
    auto p = [&](float s, float t) { return o + V((s + t) / scale.x, ((t - s) * 0.5f) / scale.y); };
    const float half = battle::PortScenery::RAIL_PIECE * 0.5f;
    c.poly({p(-half, -13), p(half, -13), p(half, 13), p(-half, 13)}, Mat::STONE, 1, 0);
    for (float s = -half + 5.0f; s < half; s += 10.0f) {
        c.poly({p(s - 2.4f, -11), p(s + 2.4f, -11), p(s + 2.4f, 11), p(s - 2.4f, 11)}, Mat::WOOD, 2, 1);
        c.poly({p(s + 1.0f, -11), p(s + 2.4f, -11), p(s + 2.4f, 11), p(s + 1.0f, 11)}, Mat::WOOD, 1, 1);
    }
    for (float t : {-7.0f, 7.0f}) {
        c.poly({p(-half, t - 1.4f), p(half, t - 1.4f), p(half, t + 1.4f), p(-half, t + 1.4f)}, Mat::STEEL, 1, 2);
        c.poly({p(-half, t - 1.4f), p(half, t - 1.4f), p(half, t - 0.2f), p(-half, t - 0.2f)}, Mat::STEEL, 3, 2);
    }
    Image img = c.render(false);
    // Gravel: a scatter of lighter and darker stones in the ballast.
    uint32_t seed = 2917;
    for (int y = 0; y < img.get_height(); ++y)
        for (int x = 0; x < img.get_width(); ++x) {
            if (c.material(x, y) != Mat::STONE) continue;
            seed = seed * 1103515245U + 12345U;
            int r = int((seed >> 16) % 7);
            if (r == 0) img.set_pixel(x, y, to_color(ramp_of(Mat::STONE).steps[3]));
            if (r == 1) img.set_pixel(x, y, to_color(ramp_of(Mat::STONE).steps[0]));
            if (r == 2) img.set_pixel(x, y, to_color(ramp_of(Mat::STONE).steps[2]));
        }
    return img;
}

// ---- fuel platform: a timber stage with a tank in saddles, drums and a ladder ----

const std::vector<V> FUEL_OUTLINE{{-142, -67}, {-110, -106}, {124, -37}, {141, 8}, {103, 13}};
const std::vector<V> WAGON_OUTLINE{{-95, 28}, {56, -48}, {94, -29}, {-56, 47}};

Image paint_fuel_platform() {
    Canvas k = canvas_for(Kind::FUEL_PLATFORM, 320, 200);
    PixelCanvas& c = k.c;
    const float DECK = 18.0f;
    std::vector<V> foot, deck;
    for (V p : FUEL_OUTLINE) {
        foot.push_back(k.o + p);
        deck.push_back(k.o + p + V(0, -DECK));
    }
    // Visible faces along the near edges (from the right end round to the left end).
    wall(c, foot[3], foot[4], DECK, Mat::TIMBER, 1, 0);
    wall(c, foot[4], foot[0], DECK, Mat::TIMBER, 2, 1);
    wall(c, foot[2], foot[3], DECK, Mat::TIMBER, 1, 2);
    // Cross bracing and posts under the deck.
    for (float t = 0.0f; t <= 1.001f; t += 0.2f) {
        V a = lerp(foot[4], foot[0], t);
        seg(c, a, a + V(0, -DECK), Mat::WOOD, 0, 1);
        if (t < 0.95f) {
            V b = lerp(foot[4], foot[0], t + 0.2f);
            seg(c, a + V(0, -2), b + V(0, -DECK + 2), Mat::WOOD, 1, 1);
        }
    }
    c.poly(deck, Mat::TIMBER, 3, 3);
    for (float t = 0.06f; t < 1.0f; t += 0.06f) seg(c, lerp(deck[0], deck[1], t), lerp(deck[4], deck[2], t), Mat::TIMBER, 2, 3);
    // The tank: a capsule along the platform's long axis, in its saddles.
    const V ta = k.o + V(-92, -96), tb = k.o + V(84, -46);
    const float TR = 21.0f;
    for (float t : {0.2f, 0.8f}) {
        V s = lerp(ta, tb, t) + V(0, TR - 4.0f);
        c.poly({s + V(-9, 6), s + V(9, 6), s + V(7, -6), s + V(-7, -6)}, Mat::WOOD, 1, 4);
    }
    c.capsule(ta, tb, TR, Mat::GREY_STEEL, 2, 5);
    // Its lit upper side and shaded belly.
    c.capsule(ta + V(-2, -TR * 0.55f), tb + V(-2, -TR * 0.55f), TR * 0.35f, Mat::GREY_STEEL, 3, 5);
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            if (c.material(x, y) != Mat::GREY_STEEL) continue;
            V p(float(x) + 0.5f, float(y) + 0.5f);
            V ab = tb - ta;
            float t = std::clamp((p - ta).dot(ab) / ab.length_squared(), 0.0f, 1.0f);
            V q = ta + ab * t;
            if (p.y - q.y > TR * 0.45f) c.tone(x, y, 1);
        }
    // Bands round the tank, the filler dome on top and the valve at its end.
    for (float t : {0.08f, 0.36f, 0.64f, 0.92f}) {
        V m = lerp(ta, tb, t);
        for (float a = -1.5f; a <= 1.5f; a += 0.06f) {
            V q = m + V(std::sin(a) * 6.0f, -std::cos(a) * TR);
            if (c.material(int(q.x), int(q.y)) == Mat::GREY_STEEL) c.tone(int(q.x), int(q.y), 1);
        }
    }
    V dome = lerp(ta, tb, 0.5f) + V(0, -TR);
    c.ellipse(dome.x, dome.y, 6, 3.5f, Mat::STEEL, 2, 6);
    c.rect(int(tb.x) + 16, int(tb.y) + 4, int(tb.x) + 22, int(tb.y) + 10, Mat::BRASS, PixelCanvas::AUTO, 7);
    // Stencilled warning: a red band.
    for (float s = 0.3f; s < 0.55f; s += 0.01f) {
        V q = lerp(ta, tb, s) + V(0, -4);
        c.detail(int(q.x), int(q.y), ramp_of(Mat::RED).steps[1]);
        c.detail(int(q.x), int(q.y) + 1, ramp_of(Mat::RED).steps[1]);
    }
    // Drums at the near end and a ladder up the front edge.
    for (int i = 0; i < 3; ++i) {
        V d = k.o + V(40.0f + 15.0f * float(i), -12.0f + 4.0f * float(i)) + V(0, -DECK);
        c.rect(int(d.x) - 6, int(d.y) - 16, int(d.x) + 6, int(d.y), Mat::OLIVE, PixelCanvas::AUTO, uint8_t(8 + i));
        c.ellipse(d.x, d.y - 16, 6, 2.5f, Mat::OLIVE, 3, uint8_t(8 + i));
        seg(c, d + V(-6, -6), d + V(6, -6), Mat::OLIVE, 0, uint8_t(8 + i));
    }
    {
        V a = lerp(foot[4], foot[0], 0.55f), b = a + V(6, 2);
        seg(c, a + V(0, 2), a + V(0, -DECK - 2), Mat::STEEL, 2, 12);
        seg(c, b + V(0, 2), b + V(0, -DECK - 2), Mat::STEEL, 1, 12);
        for (float h = 2.0f; h < DECK; h += 4.0f) seg(c, a + V(0, -h), b + V(0, -h), Mat::STEEL, 2, 12);
    }
    // A hand rail along the far edge.
    for (float t = 0.0f; t <= 1.001f; t += 0.125f) seg(c, lerp(deck[1], deck[2], t), lerp(deck[1], deck[2], t) + V(0, -12), Mat::WOOD, 2, 13);
    seg(c, deck[1] + V(0, -12), deck[2] + V(0, -12), Mat::WOOD, 3, 13);
    return c.render();
}

// ---- freight wagon: a covered goods van on two axles, along the track ----

Image paint_wagon() {
    Canvas k = canvas_for(Kind::FREIGHT_WAGON, 208, 184);
    PixelCanvas& c = k.c;
    const V u = V(150, -75) / V(150, -75).length();  // along the track
    const V w = V(39, 19) / V(39, 19).length();       // across it
    const float HL = 80.0f, HW = 19.0f, WHEEL = 13.0f, BODY = 54.0f;
    auto g = [&](float s, float t) { return k.o + u * s + w * t; };
    // Underframe and wheels on the near side.
    for (float s : {-56.0f, -36.0f, 36.0f, 56.0f}) {
        V hub = g(s, HW - 2.0f) + V(0, -WHEEL * 0.55f);
        c.ellipse(hub.x, hub.y, 6.5f, 6.5f, Mat::STEEL, 1, 0);
        c.ellipse(hub.x, hub.y, 2.0f, 2.0f, Mat::STEEL, 3, 1);
    }
    c.poly({g(-HL, HW) + V(0, -WHEEL), g(HL, HW) + V(0, -WHEEL), g(HL, HW) + V(0, -WHEEL - 4), g(-HL, HW) + V(0, -WHEEL - 4)},
           Mat::STEEL, 0, 2);
    // Buffers at the near end.
    for (float t : {-11.0f, 11.0f}) {
        V b = g(-HL, t) + V(0, -WHEEL - 6);
        c.capsule(b, b - u * 6.0f, 2.5f, Mat::STEEL, 2, 3);
    }
    // The van's body: long side in shade, end lit, roof lit.
    const V up(0, -BODY);
    const V base_l = g(-HL, HW) + V(0, -WHEEL - 4), base_r = g(HL, HW) + V(0, -WHEEL - 4);
    const V base_e = g(-HL, -HW) + V(0, -WHEEL - 4);
    wall(c, base_l, base_r, BODY, Mat::BRICK, 1, 4);
    wall(c, base_e, base_l, BODY, Mat::BRICK, 2, 5);
    for (float s = 0.05f; s < 1.0f; s += 0.05f) seg(c, lerp(base_l, base_r, s), lerp(base_l, base_r, s) + up, Mat::BRICK, 0, 4);
    for (float s = 0.2f; s < 1.0f; s += 0.2f) seg(c, lerp(base_e, base_l, s), lerp(base_e, base_l, s) + up, Mat::BRICK, 1, 5);
    // Frame irons and the sliding door with its X brace.
    seg(c, base_l + V(0, -1), base_r + V(0, -1), Mat::STEEL, 1, 6);
    seg(c, base_l + up + V(0, 1), base_r + up + V(0, 1), Mat::STEEL, 1, 6);
    {
        V a = lerp(base_l, base_r, 0.38f), b = lerp(base_l, base_r, 0.62f);
        wall(c, a, b, BODY - 4.0f, Mat::BRICK, 2, 7);
        seg(c, a + V(0, -2), b + V(0, -BODY + 6), Mat::BRICK, 3, 7);
        seg(c, a + V(0, -BODY + 6), b + V(0, -2), Mat::BRICK, 3, 7);
        seg(c, a, a + V(0, -BODY + 4), Mat::STEEL, 1, 8);
        seg(c, b, b + V(0, -BODY + 4), Mat::STEEL, 1, 8);
    }
    // A chalked load mark on the side.
    for (int i = 0; i < 7; ++i) {
        V q = lerp(base_l, base_r, 0.14f + 0.012f * float(i)) + V(0, -BODY * 0.6f);
        c.detail(int(q.x), int(q.y), ramp_of(Mat::ENAMEL).steps[1]);
    }
    // Roof: a low arch of boards under tarred canvas.
    const V rl = base_l + up, rr = base_r + up, re = base_e + up, rf = g(HL, -HW) + V(0, -WHEEL - 4) + up;
    c.poly({re + V(-2, 0), rl + V(-2, 2), rr + V(2, 2), rf + V(2, 0), lerp(rf, rr, 0.5f) + V(0, -5), lerp(re, rl, 0.5f) + V(0, -5)},
           Mat::GREY_STEEL, 2, 9);
    seg(c, lerp(re, rl, 0.5f) + V(0, -5), lerp(rf, rr, 0.5f) + V(0, -5), Mat::GREY_STEEL, 3, 9);
    return c.render();
}

// A box standing on the ground: `at` is its corner nearest the sea and the yard's start (layout
// minimum), `depth` and `across` its extent along the layout axes, `height` in pixels.
void box(PixelCanvas& c, V at, float depth, float across, float height, Mat m, uint8_t group) {
    const V along_x(1.0f, -0.5f), along_y(1.0f, 0.5f);
    const V p0 = at, p1 = at + along_x * depth, p2 = p1 + along_y * across, p3 = at + along_y * across;
    const V up(0, -height);
    wall(c, p0, p3, height, m, 2, group);
    wall(c, p3, p2, height, m, 1, uint8_t(group + 1));
    c.poly({p0 + up, p1 + up, p2 + up, p3 + up}, m, 3, uint8_t(group + 2));
    // Plank seams and the lid's edge.
    seg(c, lerp(p0, p3, 0.5f), lerp(p0, p3, 0.5f) + up, m, 1, group);
    seg(c, p0 + up * 0.5f, p3 + up * 0.5f, m, 1, group);
    seg(c, p3 + up * 0.5f, p2 + up * 0.5f, m, 0, uint8_t(group + 1));
}

// ---- cargo on the deck: crates, sacks and a drum waiting for the cranes ----

Image paint_cargo() {
    Canvas k = canvas_for(Kind::CARGO, 96, 80);
    PixelCanvas& c = k.c;
    box(c, k.at(-30, 0), 22, 22, 20, Mat::WOOD, 0);
    box(c, k.at(-8, 10), 20, 20, 18, Mat::TIMBER, 3);
    box(c, k.at(-26, -2), 18, 18, 16, Mat::TIMBER, 6);
    // The upper crate sits on the first.
    box(c, k.at(-27, -18), 17, 17, 15, Mat::WOOD, 9);
    // Sacks heaped beside the crates.
    for (V d : {V(18, 4), V(28, 0), V(22, -6), V(12, -2)}) c.ellipse(k.o.x + d.x, k.o.y + d.y - 4, 7, 4.5f, Mat::SACKING, PixelCanvas::AUTO, uint8_t(12 + int(d.x)));
    // A drum.
    c.rect(int(k.o.x) + 30, int(k.o.y) - 20, int(k.o.x) + 40, int(k.o.y) - 4, Mat::OLIVE, PixelCanvas::AUTO, 40);
    c.ellipse(k.o.x + 35, k.o.y - 20, 5, 2, Mat::OLIVE, 3, 40);
    return c.render();
}

// ---- a rowing boat drawn up on the beach, oars shipped ----

Image paint_boat() {
    Canvas k = canvas_for(Kind::BOAT, 96, 56);
    PixelCanvas& c = k.c;
    const V along = V(1.0f, -0.5f) / V(1.0f, -0.5f).length();
    const V across = V(1.0f, 0.5f) / V(1.0f, 0.5f).length();
    // The hull: pointed at the bow (toward the sea's end), a transom at the stern, on its keel.
    auto hull_at = [&](float s, float side, float lift) {
        float half = 11.0f * std::sqrt(std::max(0.0f, 1.0f - std::pow(std::max(0.0f, s) / 34.0f, 2.0f)));
        if (s < 0.0f) half = 11.0f - 2.0f * (-s / 30.0f);
        return k.o + along * s + across * (side * half) + V(0, -lift);
    };
    std::vector<V> outer, inner;
    for (int i = 0; i <= 16; ++i) outer.push_back(hull_at(-30.0f + 64.0f * float(i) / 16.0f, 1.0f, 2.0f));
    for (int i = 16; i >= 0; --i) outer.push_back(hull_at(-30.0f + 64.0f * float(i) / 16.0f, -1.0f, 2.0f));
    for (int i = 0; i <= 16; ++i) inner.push_back(hull_at(-27.0f + 58.0f * float(i) / 16.0f, 0.75f, 9.0f));
    for (int i = 16; i >= 0; --i) inner.push_back(hull_at(-27.0f + 58.0f * float(i) / 16.0f, -0.75f, 9.0f));
    // The near side of the hull, planked and tarred at the waterline, then the gunwale and the inside.
    std::vector<V> side;
    for (int i = 0; i <= 16; ++i) side.push_back(hull_at(-30.0f + 64.0f * float(i) / 16.0f, 1.0f, 2.0f));
    for (int i = 16; i >= 0; --i) side.push_back(hull_at(-30.0f + 64.0f * float(i) / 16.0f, 1.0f, 11.0f));
    c.poly(outer, Mat::TIMBER, 1, 0);
    c.poly(side, Mat::TIMBER, 1, 1);
    for (float h : {5.0f, 8.0f}) {
        for (int i = 0; i < 16; ++i)
            seg(c, hull_at(-30.0f + 4.0f * float(i), 1.0f, h), hull_at(-26.0f + 4.0f * float(i), 1.0f, h), Mat::TIMBER, 0, 1);
    }
    for (int i = 0; i < 16; ++i)
        seg(c, hull_at(-30.0f + 4.0f * float(i), 1.0f, 3.0f), hull_at(-26.0f + 4.0f * float(i), 1.0f, 3.0f), Mat::STEEL, 0, 2);
    c.poly(inner, Mat::TIMBER, 2, 3);
    // Thwarts across the inside and a pair of oars laid along it.
    for (float s : {-14.0f, 4.0f, 18.0f}) seg(c, hull_at(s, -0.7f, 9.0f), hull_at(s, 0.7f, 9.0f), Mat::TIMBER, 3, 4);
    seg(c, hull_at(-24.0f, 0.3f, 10.0f), hull_at(28.0f, 0.2f, 10.0f), Mat::WOOD, 3, 5);
    seg(c, hull_at(-22.0f, -0.3f, 10.0f), hull_at(26.0f, -0.4f, 10.0f), Mat::WOOD, 2, 5);
    // A painted band under the gunwale.
    for (int i = 0; i < 16; ++i) {
        V a = hull_at(-28.0f + 4.0f * float(i), 1.0f, 10.0f);
        c.detail(int(a.x), int(a.y), ramp_of(Mat::SEA).steps[2]);
    }
    return c.render();
}

Image paint_bollard() {
    Canvas k = canvas_for(Kind::BOLLARD, 16, 20);
    PixelCanvas& c = k.c;
    c.ellipse(k.o.x, k.o.y - 1, 5.5f, 2.8f, Mat::STEEL, 1, 0);
    c.rect(int(k.o.x) - 3, int(k.o.y) - 10, int(k.o.x) + 2, int(k.o.y) - 1, Mat::STEEL, PixelCanvas::AUTO, 1);
    c.ellipse(k.o.x, k.o.y - 11, 4.5f, 2.5f, Mat::STEEL, 3, 2);
    return c.render();
}

}  // namespace

Image PortSceneryArt::shed() { return paint_shed(false); }
Image PortSceneryArt::timber_shed() { return paint_shed(true); }
Image PortSceneryArt::loading_crane() { return paint_crane(); }
Image PortSceneryArt::palm() { return paint_palm(); }
Image PortSceneryArt::rails() { return paint_rails(); }
Image PortSceneryArt::fuel_platform() { return paint_fuel_platform(); }
Image PortSceneryArt::freight_wagon() { return paint_wagon(); }
Image PortSceneryArt::bollard() { return paint_bollard(); }
Image PortSceneryArt::cargo() { return paint_cargo(); }
Image PortSceneryArt::boat() { return paint_boat(); }

std::map<std::string, Image> PortSceneryArt::all() {
    using P = battle::PortScenery;
    const std::vector<V> shed_outline{{-108, -34}, {2, -87}, {108, -40}, {-3, 7}};
    const std::vector<V> crane_outline{{0, -32}, {38, -13}, {0, 6}, {-38, -13}};
    const std::vector<V> palm_outline{{-9, 0}, {0, -5}, {9, 0}, {0, 5}};
    std::map<std::string, Image> out;
    out[P::picture(Kind::SHED).artwork] = shed();
    out[P::picture(Kind::SHED).shadow] = soft_shadow(Kind::SHED, 256, 128, shed_outline, 6.0f, 0.42f);
    out[P::picture(Kind::TIMBER_SHED).artwork] = timber_shed();
    out[P::picture(Kind::LOADING_CRANE).artwork] = loading_crane();
    out[P::picture(Kind::LOADING_CRANE).shadow] = soft_shadow(Kind::LOADING_CRANE, 112, 64, crane_outline, 5.0f, 0.4f);
    out[P::picture(Kind::PALM).artwork] = palm();
    out[P::picture(Kind::PALM).shadow] = soft_shadow(Kind::PALM, 48, 24, palm_outline, 4.0f, 0.36f);
    out[P::picture(Kind::RAILS).artwork] = rails();
    out[P::picture(Kind::FUEL_PLATFORM).artwork] = fuel_platform();
    out[P::picture(Kind::FUEL_PLATFORM).shadow] = soft_shadow(Kind::FUEL_PLATFORM, 336, 144, FUEL_OUTLINE, 6.0f, 0.4f);
    out[P::picture(Kind::FREIGHT_WAGON).artwork] = freight_wagon();
    out[P::picture(Kind::FREIGHT_WAGON).shadow] = soft_shadow(Kind::FREIGHT_WAGON, 224, 128, WAGON_OUTLINE, 5.0f, 0.42f);
    out[P::picture(Kind::BOLLARD).artwork] = bollard();
    out[P::picture(Kind::CARGO).artwork] = cargo();
    out[P::picture(Kind::BOAT).artwork] = boat();
    out[P::picture(Kind::BOAT).shadow] = soft_shadow(Kind::BOAT, 96, 48, {{-28, 12}, {28, -16}, {36, -14}, {-20, 18}}, 4.0f, 0.36f);
    out[P::picture(Kind::CARGO).shadow] = soft_shadow(Kind::CARGO, 112, 56, {{-36, 2}, {0, -20}, {44, -4}, {10, 16}}, 4.0f, 0.4f);
    return out;
}

}  // namespace qrv::forge
