#include "tools/forge/tank_art.h"

#include <cmath>

#include "game/battle/tank_boss.h"
#include "tools/forge/palette.h"
#include "tools/forge/pixel_canvas.h"

namespace qrv::forge {

namespace {

using V = Vector2;
using Tank = battle::tank_boss;

V at(V tank_point) { return Tank::PICTURE_ORIGIN + tank_point; }

int ix(float v) { return int(std::floor(v)); }

}  // namespace

Image TankArt::tank() {
    PixelCanvas c(192, 128);
    const V o = Tank::PICTURE_ORIGIN;
    // Tracks: a long low run of plates under the hull, road wheels showing through the skirt.
    c.poly({o + V(-84, -2), o + V(-74, -16), o + V(78, -16), o + V(88, -2), o + V(80, 6), o + V(-78, 6)}, Mat::STEEL,
           PixelCanvas::AUTO, 1);
    for (float x = -70.0f; x <= 74.0f; x += 12.0f) c.ellipse(o.x + x, o.y - 4.0f, 4.0f, 4.0f, Mat::STEEL, 0, 2);
    for (float x = -78.0f; x <= 82.0f; x += 4.0f) c.tone(ix(o.x + x), ix(o.y + 5.0f), 0);
    // The box hull in field grey, its front sloped toward the left where the cannon sits.
    c.poly({o + V(-70, -16), o + V(-76, -36), o + V(-60, -60), o + V(64, -60), o + V(76, -36), o + V(70, -16)},
           Mat::FIELD_GREY, PixelCanvas::AUTO, 3);
    // The lower hull's shaded band and rivets along the plate seams.
    c.tone_rect(ix(o.x - 68), ix(o.y - 24), ix(o.x + 68), ix(o.y - 17), 1);
    for (float x = -62.0f; x <= 62.0f; x += 8.0f) {
        c.tone(ix(o.x + x), ix(o.y - 56), 3);
        c.tone(ix(o.x + x), ix(o.y - 27), 0);
    }
    for (float x = -40.0f; x <= 60.0f; x += 34.0f) c.line(ix(o.x + x), ix(o.y - 58), ix(o.x + x), ix(o.y - 18), Mat::FIELD_GREY, 1, 3);
    // The commander's cabin on the roof, with vision slits, carrying the upper gun.
    c.poly({o + V(-46, -60), o + V(-40, -80), o + V(10, -80), o + V(16, -60)}, Mat::FIELD_GREY, 2, 4);
    c.rect(ix(o.x - 30), ix(o.y - 74), ix(o.x - 22), ix(o.y - 73), Mat::STEEL, 0, 5);
    c.rect(ix(o.x - 12), ix(o.y - 74), ix(o.x - 4), ix(o.y - 73), Mat::STEEL, 0, 5);
    // The near cannon low in the nose and the far cannon from the cabin, muzzles on the code's points.
    const V near = at(Tank::NEAR_CANNON), far = at(Tank::FAR_CANNON);
    c.capsule(near + V(14, 0), near + V(1, 0), 2.6f, Mat::STEEL, PixelCanvas::AUTO, 6);
    c.rect(ix(near.x + 12), ix(near.y - 5), ix(near.x + 18), ix(near.y + 5), Mat::STEEL, 1, 7);  // mantlet
    c.capsule(far + V(12, 0), far + V(1, 0), 2.0f, Mat::STEEL, PixelCanvas::AUTO, 8);
    c.rect(ix(far.x + 10), ix(far.y - 3), ix(far.x + 14), ix(far.y + 3), Mat::STEEL, 1, 9);
    // The hull machine gun's ball mount and barrel, below and behind the near cannon.
    const V mg = at(Tank::HULL_GUN);
    c.ellipse(mg.x + 1.0f, mg.y - 1.0f, 3.0f, 3.0f, Mat::STEEL, 2, 10);
    c.line(ix(mg.x), ix(mg.y - 1), ix(mg.x - 14), ix(mg.y - 3), Mat::STEEL, 1, 11);
    // The black-and-white cross on the flank.
    const V cross = o + V(30, -40);
    c.rect(ix(cross.x - 6), ix(cross.y - 2), ix(cross.x + 6), ix(cross.y + 2), Mat::STEEL, 0, 12);
    c.rect(ix(cross.x - 2), ix(cross.y - 6), ix(cross.x + 2), ix(cross.y + 6), Mat::STEEL, 0, 12);
    Image img = c.render();
    for (int y = int(cross.y) - 1; y <= int(cross.y) + 1; ++y)
        for (int x = int(cross.x) - 5; x <= int(cross.x) + 5; ++x) img.set_pixel(x, y, Color::html("#e4ece0"));
    for (int y = int(cross.y) - 5; y <= int(cross.y) + 5; ++y)
        for (int x = int(cross.x) - 1; x <= int(cross.x) + 1; ++x) img.set_pixel(x, y, Color::html("#e4ece0"));
    return img;
}

Image TankArt::shadow() {
    Image img(200, 48, Image::Format::RGBA8);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 200; ++x) {
            float dx = (float(x) + 0.5f - 100.0f) / 100.0f, dy = (float(y) + 0.5f - 24.0f) / 24.0f;
            float d = dx * dx + dy * dy;
            img.set_pixel(x, y, Color(0.07f, 0.06f, 0.04f, d < 1.0f ? 0.4f * std::fmin(1.0f, (1.0f - d) * 3.0f) : 0.0f));
        }
    return img;
}

std::map<std::string, Image> TankArt::all() { return {{Tank::PICTURE, tank()}, {Tank::SHADOW_PICTURE, shadow()}}; }

}  // namespace qrv::forge
