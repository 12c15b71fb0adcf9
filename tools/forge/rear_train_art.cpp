#include "tools/forge/rear_train_art.h"

#include <algorithm>
#include <cmath>

#include "game/flanders/train.h"
#include "tools/forge/palette.h"
#include "tools/forge/pixel_canvas.h"

namespace qrv::forge {

namespace {

using V = Vector2;
using flanders::Train;


void seg(PixelCanvas& c, V a, V b, Mat m, int8_t step = PixelCanvas::AUTO, uint8_t group = 0) {
    c.line(int(std::floor(a.x)), int(std::floor(a.y)), int(std::floor(b.x)), int(std::floor(b.y)), m, step, group);
}

void wall(PixelCanvas& c, V a, V b, float height, Mat m, int8_t step, uint8_t group) {
    c.poly({a, b, b + V(0, -height), a + V(0, -height)}, m, step, group);
}

// A car's frame of reference: `o` the ground point in the picture (its centre lowered by the lift),
// s along the track (up-right), t across it (down-right).
struct Car {
    PixelCanvas c;
    V o;
    V u = V(2.0f, -1.0f) / std::sqrt(5.0f);
    V w = V(2.0f, 1.0f) / std::sqrt(5.0f);
    Car(int width, int height, float lift) : c(width, height), o(float(width) * 0.5f, float(height) * 0.5f + lift) {}
    V g(float s, float t) const { return o + u * s + w * t; }
};

void wheels(Car& k, std::initializer_list<float> at, float half_width, float radius) {
    for (float s : at) {
        V hub = k.g(s, half_width - 2.0f) + V(0, -radius * 0.55f);
        k.c.ellipse(hub.x, hub.y, radius * 0.5f, radius * 0.5f, Mat::STEEL, 1, 0);
        k.c.ellipse(hub.x, hub.y, 1.8f, 1.8f, Mat::STEEL, 3, 1);
    }
}

// A box along the track from s0 to s1, `hw` either side, raised from `base` by `height`.
// `dim` darkens all three faces by that many steps (a dark paint on a light ramp).
void car_box(Car& k, float s0, float s1, float hw, float base, float height, Mat m, uint8_t group, int dim = 0) {
    const V up(0, -height), lift(0, -base);
    const V nl = k.g(s0, hw) + lift, nr = k.g(s1, hw) + lift, fl = k.g(s0, -hw) + lift, fr = k.g(s1, -hw) + lift;
    auto step = [dim](int s) { return int8_t(std::max(0, s - dim)); };
    wall(k.c, nl, nr, height, m, step(1), group);
    wall(k.c, fl, nl, height, m, step(2), uint8_t(group + 1));
    k.c.poly({fl + up, nl + up, nr + up, fr + up}, m, step(3), uint8_t(group + 2));
}

}  // namespace

Image RearTrainArt::engine() {
    Car k(312, 236, 35.0f);
    PixelCanvas& c = k.c;
    const float HW = 13.0f;
    wheels(k, {-110.0f, -72.0f, -34.0f, 70.0f, 110.0f}, HW, 15.0f);
    // Running plate under the whole engine and its bunker.
    k.c.poly({k.g(-145, HW) + V(0, -12), k.g(145, HW) + V(0, -12), k.g(145, HW) + V(0, -16), k.g(-145, HW) + V(0, -16)},
             Mat::STEEL, 0, 2);
    // The boiler: a row of rings forward of the cab, dark green paint.
    for (float s = -138.0f; s <= 18.0f; s += 2.0f) {
        V centre = k.g(s, 0.0f) + V(0, -31);
        c.ellipse(centre.x, centre.y, 12.0f, 14.0f, Mat::FROND, s < -134.0f ? 3 : 2, 3);
    }
    for (float s : {-100.0f, -60.0f, -20.0f}) {
        V a = k.g(s, 0.0f) + V(0, -45), b = k.g(s, HW) + V(0, -18);
        seg(c, a, b, Mat::BRASS, 2, 4);
    }
    // Side tanks beside the boiler, the chimney at the front, the dome and the filler cap.
    car_box(k, -96.0f, 10.0f, HW + 1.0f, 16.0f, 11.0f, Mat::FROND, 5, 1);
    {
        V base = k.g(-115.0f, 0.0f) + V(0, -44);
        c.rect(int(base.x) - 4, int(base.y) - 22, int(base.x) + 3, int(base.y), Mat::STEEL, 1, 8);
        c.ellipse(base.x, base.y - 23, 5.5f, 2.5f, Mat::STEEL, 0, 9);
        V dome = k.g(-55.0f, 0.0f) + V(0, -46);
        c.ellipse(dome.x, dome.y, 6.0f, 6.0f, Mat::BRASS, 2, 10);
        V filler = k.g(-71.0f, HW) + V(0, -38);
        c.ellipse(filler.x, filler.y, 3.5f, 2.0f, Mat::BRASS, 3, 11);
    }
    // The cab and the coal bunker behind it.
    car_box(k, 14.0f, 60.0f, HW + 2.0f, 16.0f, 52.0f, Mat::FROND, 12, 1);
    {
        V a = k.g(26.0f, HW + 2.0f) + V(0, -46), b = k.g(48.0f, HW + 2.0f) + V(0, -46);
        c.poly({a, b, b + V(0, 16), a + V(0, 16)}, Mat::STEEL, 0, 15);
        const V ra = k.g(10.0f, -HW - 4.0f) + V(0, -70), rb = k.g(64.0f, -HW - 4.0f) + V(0, -70);
        const V rc = k.g(64.0f, HW + 4.0f) + V(0, -70), rd = k.g(10.0f, HW + 4.0f) + V(0, -70);
        c.poly({ra, rb, rc, rd}, Mat::GREY_STEEL, 2, 16);
    }
    car_box(k, 62.0f, 145.0f, HW + 1.0f, 16.0f, 30.0f, Mat::FROND, 17, 1);
    // The coal heaped in the bunker, lumps in two shades.
    for (float s = 66.0f; s < 142.0f; s += 4.0f)
        for (float t = -10.0f; t <= 10.0f; t += 5.0f) {
            V q = k.g(s, t) + V(0, -47.0f - 3.0f * std::cos(t * 0.15f));
            c.ellipse(q.x, q.y, 2.5f, 1.8f, Mat::STEEL, int(s + t) % 3 == 0 ? 1 : 0, uint8_t(20 + int(s) % 2));
        }
    // Buffers at both ends, painted red.
    for (float end : {-146.0f, 146.0f})
        for (float t : {-8.0f, 8.0f}) {
            V b = k.g(end, t) + V(0, -20);
            c.capsule(b, b + k.u * (end < 0 ? -5.0f : 5.0f), 2.5f, Mat::RED, 1, 21);
        }
    return c.render();
}

Image RearTrainArt::ambulance() {
    Car k(200, 172, 27.0f);
    PixelCanvas& c = k.c;
    const float HW = 17.0f;
    wheels(k, {-58.0f, -38.0f, 38.0f, 58.0f}, HW, 13.0f);
    k.c.poly({k.g(-82, HW) + V(0, -12), k.g(82, HW) + V(0, -12), k.g(82, HW) + V(0, -16), k.g(-82, HW) + V(0, -16)},
             Mat::STEEL, 0, 2);
    car_box(k, -80.0f, 80.0f, HW, 16.0f, 46.0f, Mat::CANVAS, 3);
    // The roof's low arch and a red cross on a white field on the near side.
    const V up(0, -62);
    c.poly({k.g(-82, -HW - 1) + up, k.g(-82, HW + 1) + up + V(0, 1), k.g(82, HW + 1) + up + V(0, 1),
            k.g(82, -HW - 1) + up, k.g(82, 0) + up + V(0, -4), k.g(-82, 0) + up + V(0, -4)},
           Mat::GREY_STEEL, 2, 7);
    const V mid = k.g(0.0f, HW) + V(0, -40);
    for (int dy = -9; dy <= 9; ++dy)
        for (int dx = -10; dx <= 10; ++dx) {
            const int x = int(mid.x) + dx, y = int(mid.y) + dy + dx / 2;
            c.detail(x, y, ramp_of(Mat::ENAMEL).steps[2]);
        }
    for (int d = -7; d <= 7; ++d)
        for (int e = -2; e <= 2; ++e) {
            c.detail(int(mid.x) + d, int(mid.y) + e + d / 2, ramp_of(Mat::RED).steps[1]);
            c.detail(int(mid.x) + e, int(mid.y) + d + e / 2, ramp_of(Mat::RED).steps[1]);
        }
    // Door and windows.
    for (float s : {-52.0f, 44.0f}) {
        V a = k.g(s, HW) + V(0, -50), b = k.g(s + 12.0f, HW) + V(0, -50);
        c.poly({a, b, b + V(0, 9), a + V(0, 9)}, Mat::STEEL, 0, 10);
    }
    return c.render();
}

Image RearTrainArt::tower() {
    PixelCanvas c(84, 170);
    const V o(42.0f, 85.0f + 48.0f);
    // Four timber legs with cross braces, then the tank of staves with its iron hoops.
    const V legs[4] = {o + V(-22, -4), o + V(22, -4), o + V(-16, 6), o + V(16, 6)};
    for (int i = 0; i < 4; ++i) seg(c, legs[i], legs[i] + V(0, -70), Mat::TIMBER, i < 2 ? 1 : 2, uint8_t(1 + i));
    for (int i = 0; i < 4; ++i) c.capsule(legs[i], legs[i] + V(0, -70), 1.6f, Mat::TIMBER, i < 2 ? 1 : 2, uint8_t(1 + i));
    for (float h : {-20.0f, -48.0f}) {
        seg(c, legs[2] + V(0, h), legs[3] + V(0, h - 14), Mat::TIMBER, 0, 6);
        seg(c, legs[3] + V(0, h), legs[2] + V(0, h - 14), Mat::TIMBER, 0, 6);
    }
    const V top = o + V(0, -74);
    c.rect(int(top.x) - 30, int(top.y) - 40, int(top.x) + 29, int(top.y), Mat::TIMBER, PixelCanvas::AUTO, 7);
    c.ellipse(top.x, top.y, 30.0f, 8.0f, Mat::TIMBER, 1, 7);
    c.ellipse(top.x, top.y - 40, 30.0f, 8.0f, Mat::TIMBER, 3, 8);
    for (int x = -27; x < 30; x += 6)
        for (int y = -38; y < 0; ++y) c.tone(int(top.x) + x, int(top.y) + y, 1);
    for (float h : {-8.0f, -30.0f})
        for (int x = -30; x < 30; ++x) c.detail(int(top.x) + x, int(top.y + h) + int(std::lround(std::sqrt(std::max(0.0f, 1.0f - float(x * x) / 900.0f)) * 6.0f)), ramp_of(Mat::STEEL).steps[1]);
    // The spout hanging toward the track.
    c.capsule(top + V(-28, -22), top + V(-40, -10), 2.2f, Mat::STEEL, 1, 9);
    return c.render();
}

Image RearTrainArt::stretcher() {
    PixelCanvas c(64, 36);
    const V o(32.0f, 18.0f);
    const V u = V(2.0f, -1.0f) / std::sqrt(5.0f), w = V(2.0f, 1.0f) / std::sqrt(5.0f);
    auto g = [&](float s, float t) { return o + u * s + w * t; };
    for (float t : {-6.0f, 6.0f}) c.capsule(g(-28, t), g(28, t), 1.2f, Mat::WOOD, 1, 1);
    c.poly({g(-21, -6), g(21, -6), g(21, 6), g(-21, 6)}, Mat::CANVAS, 2, 2);
    for (float s : {-21.0f, 21.0f}) seg(c, g(s, -7), g(s, 7), Mat::WOOD, 0, 3);
    return c.render();
}

Image RearTrainArt::barrow() {
    PixelCanvas c(44, 32);
    const V o(22.0f, 16.0f + 8.0f);
    // The wheel leads on the left; the handles trail to the right.
    c.ellipse(o.x - 13, o.y - 4, 4.5f, 4.5f, Mat::STEEL, 1, 1);
    c.ellipse(o.x - 13, o.y - 4, 1.5f, 1.5f, Mat::STEEL, 3, 2);
    c.poly({o + V(-15, -14), o + V(8, -16), o + V(5, -6), o + V(-10, -5)}, Mat::TIMBER, PixelCanvas::AUTO, 3);
    c.poly({o + V(-13, -15), o + V(6, -17), o + V(6, -14), o + V(-12, -12)}, Mat::TIMBER, 0, 4);
    c.capsule(o + V(4, -8), o + V(18, -12), 1.0f, Mat::WOOD, 1, 5);
    c.capsule(o + V(2, -6), o + V(16, -9), 1.0f, Mat::WOOD, 1, 6);
    for (float x : {-2.0f, 5.0f}) c.capsule(o + V(x, -6), o + V(x, 0), 0.8f, Mat::WOOD, 0, 7);
    return c.render();
}

std::map<std::string, Image> RearTrainArt::all() {
    std::map<std::string, Image> out;
    out[Train::ENGINE_PICTURE] = engine();
    out[Train::AMBULANCE_PICTURE] = ambulance();
    out[Train::TOWER_PICTURE] = tower();
    out[Train::STRETCHER_PICTURE] = stretcher();
    out[Train::BARROW_PICTURE] = barrow();
    return out;
}

}  // namespace qrv::forge
