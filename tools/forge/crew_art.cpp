/*
 * Paints the machine-gun and mortar crews of two sides as pixel pictures: firing strips, the
 * abandoned gun, the falling mortar men and a ground shadow. Each crew picture picks a Kit for its
 * side and places men and weapon mostly by offsets from one floor point, which is the same in
 * every cell. The strips go through sheet(), which gives each frame its own canvas and sets the
 * rendered cells side by side. Within a cell the order of calls matters, because later shapes
 * cover earlier ones. No state is kept between pictures, and all() pairs each one with its key.
 */
#include "tools/forge/crew_art.h"

#include <algorithm>
#include <cmath>

#include "game/battle/defense.h"
#include "tools/forge/palette.h"
#include "tools/forge/pixel_canvas.h"

namespace qrv::forge {

namespace {

using V = Vector2;
using Defense = battle::Defense;

constexpr int FRAME = Defense::FRAME_SIZE;
// The floor point is cut to whole pixels here, so the float and integer drawing calls below start
// from the same spot.
constexpr int FLOOR_Y = int(Defense::FRAME_FLOOR.y);
constexpr int FLOOR_X = int(Defense::FRAME_FLOOR.x);

// The flag travels with the materials because the two helmets differ in shape as well as colour,
// and helmet() chooses by it.
struct Kit {
    Mat cloth, helmet;
    bool british;
};

Kit kit(bool british) { return british ? Kit{Mat::KHAKI, Mat::BRODIE, true} : Kit{Mat::FIELD_GREY, Mat::PICKEL_LEATHER, false}; }

// Takes the head's centre and builds upward from it, so the helmet follows any pose.
void helmet(PixelCanvas& c, V head, const Kit& k, uint8_t group) {
    if (k.british) {
        // The Brodie's wide flat brim and shallow crown.
        c.ellipse(head.x, head.y - 2.0f, 6.5f, 1.6f, k.helmet, PixelCanvas::AUTO, group);
        c.ellipse(head.x, head.y - 3.5f, 3.6f, 2.2f, k.helmet, PixelCanvas::AUTO, group);
    } else {
        // The spiked helmet's tall dome, brass spike on top.
        c.ellipse(head.x, head.y - 3.0f, 4.0f, 3.4f, k.helmet, PixelCanvas::AUTO, group);
        // The brim reaches 4 px to the left and 5 to the right, the side the kneeling men face.
        c.rect(int(head.x) - 4, int(head.y) - 1, int(head.x) + 5, int(head.y) - 1, k.helmet, 1, group);
        // The dome's top is at 3.0 + 3.4 = 6.4 px above the head's centre, so a spike that ends at
        // 7 px stands right on it.
        c.rect(int(head.x), int(head.y) - 9, int(head.x), int(head.y) - 7, Mat::BRASS, 2, group);
    }
}

// A soldier kneeling on the floor line at x, leaning forward by `lean`, his near hand at `hand`.
void kneeling(PixelCanvas& c, float x, float lean, V hand, const Kit& k, uint8_t group) {
    // The man faces right. His parts take the groups from group to group + 5, so callers must
    // leave at least six numbers between figures; they use 10 and 20, with the gun at 30.
    const float y = float(FLOOR_Y);
    c.capsule({x - 7.0f, y - 1.5f}, {x + 2.0f, y - 1.5f}, 1.6f, Mat::LEATHER, 1, group);  // shin and boot
    c.capsule({x + 2.0f, y - 3.0f}, {x + 8.0f, y - 9.0f}, 2.6f, k.cloth, PixelCanvas::AUTO, group);  // thigh
    c.capsule({x + 8.0f, y - 9.0f}, {x + 9.0f, y - 1.5f}, 2.0f, k.cloth, 1, group);  // front shin
    c.rect(int(x) + 8, int(y) - 2, int(x) + 12, int(y) - 1, Mat::LEATHER, 1, group);  // front boot
    V hip{x + 1.0f, y - 6.0f};
    // Only the shoulder takes the lean, while hip and legs stay put. Head and helmet are placed
    // from the shoulder and go along: a lean of 4 puts the shoulder at x + 6 and the head at x +
    // 7.5.
    V shoulder{x + 2.0f + lean, y - 20.0f};
    c.capsule(hip, shoulder, 4.2f, k.cloth, PixelCanvas::AUTO, uint8_t(group + 1));
    c.line(int(hip.x) - 3, int(hip.y) - 4, int(hip.x) + 4, int(hip.y) - 4, Mat::LEATHER, 1, uint8_t(group + 1));
    V head = shoulder + V(1.5f, -6.0f);
    c.ellipse(head.x + 0.5f, head.y, 2.8f, 3.0f, Mat::SKIN, 2, uint8_t(group + 2));
    helmet(c, head, k, uint8_t(group + 3));
    // One straight arm, stretched to wherever the hand is. The hand is given in picture
    // coordinates and not relative to x, so a caller that moves the man must move his hand as
    // well.
    c.capsule(shoulder + V(0.0f, 1.0f), hand, 1.8f, k.cloth, 1, uint8_t(group + 4));
    c.px(int(hand.x), int(hand.y), Mat::SKIN, 2, uint8_t(group + 5));
}

void flash(PixelCanvas& c, V at, int size) {
    const Rgb fire[3] = {{0xff, 0xf0, 0xcd}, {0xff, 0xd1, 0x71}, {0xe9, 0x77, 0x3a}};
    for (int dx = -size; dx <= size * 2; ++dx)
        for (int dy = -size; dy <= size; ++dy) {
            // A diamond twice as wide as tall, centred size / 2 ahead of the muzzle so that it
            // reaches further right. With size 2, dx 1 has d = 0 and takes the first colour, dx 4
            // has d = 3 and takes the second, and dx 1, dy 2 has d = 4, which is still drawn, in
            // the third. The size divides, so it must be at least 1.
            float d = std::fabs(float(dy)) * 2.0f + std::fabs(float(dx) - float(size) * 0.5f);
            if (d > float(size) * 2.0f) continue;
            c.detail(int(at.x) + dx, int(at.y) + dy, fire[std::min(2, int(d / float(size)))]);
        }
}

// The MG 08 on its sled: water jacket, barrel, feed block and spade grips, muzzle at the right.
V machine_gun(PixelCanvas& c, float x, float kick, bool british, uint8_t group) {
    const float y = float(FLOOR_Y);
    c.capsule({x, y - 2.0f}, {x + 30.0f, y - 2.0f}, 1.5f, Mat::STEEL, 1, group);  // sled runners
    c.line(int(x) + 6, int(y) - 3, int(x) + 12, int(y) - 10, Mat::STEEL, 1, group);
    c.line(int(x) + 24, int(y) - 3, int(x) + 18, int(y) - 10, Mat::STEEL, 1, group);
    // The kick moves everything from here on, but the sled above stays at x, so the gun slides on
    // its mount.
    float gx = x + kick;
    Mat jacket = british ? Mat::BRASS : Mat::GREY_STEEL;
    c.rect(int(gx) + 4, int(y) - 15, int(gx) + 13, int(y) - 10, Mat::STEEL, PixelCanvas::AUTO, uint8_t(group + 1));
    c.rect(int(gx) + 13, int(y) - 15, int(gx) + 30, int(y) - 11, jacket, PixelCanvas::AUTO, uint8_t(group + 2));
    c.rect(int(gx) + 30, int(y) - 14, int(gx) + 34, int(y) - 12, Mat::STEEL, 1, uint8_t(group + 3));
    c.rect(int(gx), int(y) - 14, int(gx) + 3, int(y) - 12, Mat::WOOD, 1, uint8_t(group + 4));  // grips
    c.rect(int(gx) + 6, int(y) - 18, int(gx) + 9, int(y) - 16, Mat::STEEL, 2, uint8_t(group + 1));
    c.rect(int(gx) + 2, int(y) - 9, int(gx) + 7, int(y) - 5, Mat::WOOD, 2, uint8_t(group + 5));  // ammo box
    // Just past the barrel's end at gx + 34 and on its middle row, with the kick included, so the
    // flash stays on the muzzle.
    return {gx + 35.0f, y - 13.0f};
}

// Calls paint once for each frame with a blank canvas and the frame's index. Since only one cell's
// square is copied to FRAME * f, a shape that runs over the edge can't spill into the next frame.
Image sheet(int frames, auto&& paint) {
    Image out(FRAME * frames, FRAME, Image::Format::RGBA8);
    for (int f = 0; f < frames; ++f) {
        PixelCanvas c(FRAME, FRAME);
        paint(c, f);
        Image frame = c.render();
        out.blit_rect(frame, Rect2i(0, 0, FRAME, FRAME), Vector2i(FRAME * f, 0));
    }
    return out;
}

}  // namespace

Image CrewArt::machine_gun_crew(bool british) {
    const Kit k = kit(british);
    return sheet(Defense::SHOOT_FRAMES, [&](PixelCanvas& c, int f) {
        // Frame 1 is the shot: the gun jumps back 1 px with the large flash. On frame 2 it is at
        // rest again with a smaller flash, and the other frames show none.
        float kick = f == 1 ? -1.0f : 0.0f;
        // The loader kneels behind, the gunner at the grips.
        kneeling(c, float(FLOOR_X) - 26.0f, 2.0f, {float(FLOOR_X) - 14.0f, float(FLOOR_Y) - 11.0f}, k, 10);
        V muzzle = machine_gun(c, float(FLOOR_X) - 2.0f, kick, british, 30);
        // Drawn after the gun so that his hand covers the grips. They start at FLOOR_X - 2 + kick
        // and the hand is at FLOOR_X - 1 + kick, so both recoil together.
        kneeling(c, float(FLOOR_X) - 12.0f + kick, 4.0f, {float(FLOOR_X) - 1.0f + kick, float(FLOOR_Y) - 13.0f}, k,
                 20);
        if (f == 1 || f == 2) flash(c, muzzle, f == 1 ? 3 : 2);
    });
}

Image CrewArt::machine_gun_wreck(bool british) {
    PixelCanvas c(FRAME, FRAME);
    // The same position as in the firing frames with no kick, so the gun doesn't jump when this
    // single picture takes their place.
    machine_gun(c, float(FLOOR_X) - 2.0f, 0.0f, british, 30);
    c.capsule({float(FLOOR_X) - 20.0f, float(FLOOR_Y) - 1.0f}, {float(FLOOR_X) - 8.0f, float(FLOOR_Y) - 2.0f}, 1.5f,
              Mat::BRASS, 2, 40);  // spent belt
    return c.render();
}

Image CrewArt::mortar_crew(bool british) {
    const Kit k = kit(british);
    return sheet(Defense::SHOOT_FRAMES, [&](PixelCanvas& c, int f) {
        const float y = float(FLOOR_Y);
        const float x = float(FLOOR_X);
        // The tube on its base plate and bipod, mouth up and right, inside the box the British rig
        // art cuts it from (x 33..64, y 65..91 of the first frame).
        c.rect(34, 89, 46, 91, Mat::STEEL, 1, 50);
        // Fixed picture coordinates, unlike the men, who follow the floor point. If that point is
        // moved, the tube stays in its box and the crew shifts away from it.
        c.capsule({40.0f, 88.0f}, {47.5f, 68.0f}, 2.4f, Mat::STEEL, PixelCanvas::AUTO, 51);
        c.line(50, 75, 62, 90, Mat::STEEL, 1, 52);
        c.line(50, 75, 52, 91, Mat::STEEL, 0, 52);
        // The loader: shell raised on frames 1 and 2, hand lowered to the mouth on 3.
        V hand = f == 0 ? V(x - 24.0f, y - 12.0f) : f == 3 ? V(x - 10.0f, y - 26.0f) : V(x - 16.0f, y - 30.0f - float(f));
        // The hand is 12 px above the floor on frame 0, 31 and 32 on frames 1 and 2, and 26 on
        // frame 3, where he also leans in further.
        kneeling(c, x - 34.0f, f == 3 ? 5.0f : 2.0f, hand, k, 10);
        if (f == 1 || f == 2) c.ellipse(hand.x + 1.0f, hand.y - 2.0f, 1.8f, 3.2f, Mat::BRASS, PixelCanvas::AUTO, 60);
        // The spotter on the far side, watching the fall of shot.
        kneeling(c, x + 12.0f, f == 3 ? 4.0f : 1.0f, {x + 20.0f, y - 24.0f}, k, 20);
        // The tube ends at y 68, so this flash sits 4 px above its mouth, on the frame where the
        // shell has left the hand.
        if (f == 3) flash(c, {47.0f, 64.0f}, 2);
    });
}

Image CrewArt::mortar_fall(bool british) {
    const Kit k = kit(british);
    return sheet(Defense::MORTAR_FALL_FRAMES, [&](PixelCanvas& c, int f) {
        const float y = float(FLOOR_Y);
        const float x = float(FLOOR_X);
        // Two men toppling away from each other, the tube knocked flat.
        c.capsule({x - 2.0f, y - 2.0f}, {x + 14.0f, y - 5.0f + float(f)}, 2.2f, Mat::STEEL, PixelCanvas::AUTO, 50);
        // One pass for each man: side mirrors every horizontal offset, so the left one falls left
        // and the right one right.
        for (int side = -1; side <= 1; side += 2) {
            // Goes from 0 upright to 1 on frame 2. The shoulder starts 4 px out and 17 above the
            // hip, passes 10 and 10 on frame 1 and ends 16 out and 3 above.
            float down = float(f) / 2.0f;
            V hip{x + float(side) * (14.0f + 4.0f * float(f)), y - 4.0f};
            V shoulder = hip + V(float(side) * (4.0f + 12.0f * down), -17.0f + 14.0f * down);
            uint8_t g = uint8_t(side < 0 ? 10 : 20);
            c.capsule(hip + V(-float(side) * 8.0f, 2.0f), hip, 2.4f, k.cloth, 1, g);
            c.capsule(hip, shoulder, 4.0f, k.cloth, PixelCanvas::AUTO, uint8_t(g + 1));
            V head = shoulder + V(float(side) * (2.0f + 4.0f * down), -5.0f + 4.0f * down);
            c.ellipse(head.x, head.y, 2.8f, 3.0f, Mat::SKIN, 2, uint8_t(g + 2));
            helmet(c, head, k, uint8_t(g + 3));
        }
    });
}

Image CrewArt::shadow() {
    Image img(64, 20, Image::Format::RGBA8);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 64; ++x) {
            // Measured from pixel centres and scaled by half the picture's size, so d is 1 on an
            // ellipse that touches all four edges. Alpha falls from nearly 0.38 in the middle to 0
            // there, and the corners stay clear.
            float dx = (float(x) + 0.5f - 32.0f) / 32.0f, dy = (float(y) + 0.5f - 10.0f) / 10.0f;
            float d = dx * dx + dy * dy;
            img.set_pixel(x, y, Color(0.07f, 0.06f, 0.04f, d < 1.0f ? 0.38f * (1.0f - d) : 0.0f));
        }
    return img;
}

std::map<std::string, Image> CrewArt::all() {
    // The bool has to match the key's side, false for GER and true for UK; a mixed-up pair would
    // still compile.
    return {{Defense::GER_MG_SHOOT, machine_gun_crew(false)},  {Defense::UK_MG_SHOOT, machine_gun_crew(true)},
            {Defense::GER_MG_BODY, machine_gun_wreck(false)},  {Defense::UK_MG_BODY, machine_gun_wreck(true)},
            {Defense::GER_MORTAR_SHOOT, mortar_crew(false)},   {Defense::UK_MORTAR_SHOOT, mortar_crew(true)},
            {Defense::GER_MORTAR_DEATH, mortar_fall(false)},   {Defense::UK_MORTAR_DEATH, mortar_fall(true)},
            {Defense::SHADOW_PICTURE, shadow()}};
}

}  // namespace qrv::forge
