#include "tools/forge/soldier_art.h"

#include "engine/core/rect2.h"
#include "game/rig/manual.h"
#include "tools/forge/pixel_canvas.h"

namespace qrv::forge {

namespace {

using V = Vector2;
constexpr int8_t AUTO = PixelCanvas::AUTO;

struct Dress {
    Mat wool;
    Mat legs;   // puttees, or the German marching boots
    Mat strap;  // belt and pouches
    bool german;
};

constexpr Dress BRITISH{Mat::KHAKI, Mat::PUTTEE, Mat::LEATHER, false};
constexpr Dress GERMAN{Mat::FIELD_GREY, Mat::LEATHER, Mat::PICKEL_LEATHER, true};

const rig::ManualPart& part(std::string_view bone, int nth = 0) {
    for (const rig::ManualPart& p : rig::Manual::PARTS)
        if (p.bone == bone && nth-- == 0) return p;
    return rig::Manual::PARTS[0];
}

// Copies a piece painted facing right into its atlas rectangle, flipped when the rig mirrors it.
void store(Image& atlas, const PixelCanvas& piece, const rig::ManualPart& where, Mat lifted = Mat::NONE) {
    Image img = piece.render(true, lifted);
    if (where.mirrored) img.flip_x();
    atlas.blit_rect(img, Rect2i(0, 0, img.get_width(), img.get_height()),
                    Vector2i(int(where.region.position.x), int(where.region.position.y)));
}

// Tunic with its stand collar and skirt below the belt. The British soldier wears the leather
// equipment over it: belt with a brass buckle, braces, the cartridge pouches on the front, the
// haversack high on the back and the bayonet's scabbard hanging from the hip; the German one the
// black leather belt and cartridge pouches without braces or haversack.
PixelCanvas torso(const Dress& d) {
    PixelCanvas c(17, 18);
    // Round shoulders, the chest forward, the back straight, the skirt flaring a little.
    c.poly({V(5, 1.6f), V(8, 0.6f), V(12.5f, 0.6f), V(14.8f, 2.5f), V(15.6f, 6.5f), V(15.2f, 11.5f),
            V(16, 17), V(4.2f, 17), V(4.8f, 11.5f), V(4.2f, 6.5f), V(4.3f, 3)},
           d.wool);
    c.rect(11, 0, 14, 1, d.wool, 1, 1);  // stand collar
    c.tone_rect(5, 14, 15, 17, 1);       // skirt in the belt's shade
    c.tone_rect(5, 17, 16, 17, 0);
    c.tone_rect(9, 15, 12, 15, 2);  // skirt pocket flap
    if (!d.german) {
        // Haversack high on the back, its flap and strap.
        c.rect(1, 3, 4, 10, Mat::CANVAS, AUTO, 2);
        c.poly({V(0.6f, 4.5f), V(2, 3), V(4.5f, 3), V(4.5f, 5.5f), V(0.6f, 5.5f)}, Mat::CANVAS, 1, 2);
        c.px(2, 7, Mat::BRASS, 2);
        // Brace from the shoulder down to the pouches, and its back half to the haversack.
        c.line(9, 1, 12, 7, d.strap, 2);
        c.line(8, 1, 5, 4, d.strap, 1);
    }
    // Cartridge pouches on the front, one row of flaps above, one below.
    c.rect(12, 7, 15, 11, d.strap, AUTO, 1);
    c.tone_rect(12, 9, 15, 9, 0);
    c.px(14, 8, Mat::BRASS, 2);
    c.px(14, 10, Mat::BRASS, 1);
    // The belt, its buckle at the front.
    c.rect(5, 12, 15, 13, d.strap);
    c.rect(15, 12, 15, 13, Mat::BRASS, 2);
    if (!d.german) {
        // Bayonet scabbard and the entrenching tool's helve hanging behind the hip.
        c.line(6, 13, 3, 17, d.strap, 1);
        c.px(6, 12, Mat::STEEL, 3);
    }
    c.px(13, 3, d.german ? Mat::GREY_STEEL : Mat::BRASS, 2);  // tunic buttons
    c.px(14, 5, d.german ? Mat::GREY_STEEL : Mat::BRASS, 1);
    return c;
}

void face(PixelCanvas& c, int dx, int dy) {
    c.rect(6 + dx, 6 + dy, 11 + dx, 11 + dy, Mat::SKIN, 2);
    c.erase(11 + dx, 11 + dy);
    c.erase(6 + dx, 11 + dy);
    c.tone_rect(6 + dx, 6 + dy, 11 + dx, 6 + dy, 1);  // in the shade of the brim
    c.tone_rect(6 + dx, 7 + dy, 7 + dx, 10 + dy, 1);  // the cheek away from the light
    c.px(12 + dx, 8 + dy, Mat::SKIN, 2);              // nose
    c.px(12 + dx, 9 + dy, Mat::SKIN, 1);
    c.rect(5 + dx, 6 + dy, 5 + dx, 9 + dy, Mat::LEATHER, 1);  // short hair at the back
    c.rect(7 + dx, 12 + dy, 9 + dx, 13 + dy, Mat::SKIN, 1);   // neck
    c.detail(10 + dx, 8 + dy, hex(0x121200));                 // eye
    c.detail_step(10 + dx, 7 + dy, Mat::LEATHER, 1);          // brow
    c.detail_step(7 + dx, 8 + dy, Mat::SKIN, 0);              // ear
    c.detail_step(10 + dx, 10 + dy, Mat::SKIN, 1);            // mouth
}

// The British head under the steel helmet: a shallow bowl on a wide flat brim that shades the face,
// its chin strap under the jaw. The German atlas head wears the field cap with its red band.
PixelCanvas head(const Dress& d) {
    PixelCanvas c(15, 14);
    if (!d.german) {
        c.ellipse(7.6f, 5.0f, 4.6f, 4.0f, Mat::BRODIE);
        c.erase_rect(0, 5, 14, 13);
        face(c, 0, 0);
        c.rect(3, 5, 12, 5, Mat::BRODIE);  // the bowl's rim
        // The brim, seen almost edge-on: a long lit edge over its dark underside.
        c.rect(0, 5, 14, 5, Mat::BRODIE, 2, 1);
        c.rect(1, 6, 4, 6, Mat::BRODIE, 0, 1);
        c.rect(12, 6, 13, 6, Mat::BRODIE, 0, 1);
        c.px(9, 11, Mat::LEATHER, 1);  // chin strap under the jaw
        c.px(8, 11, Mat::LEATHER, 1);
        c.tone(5, 2, 2);
        c.tone(6, 1, 2);
    } else {
        face(c, 0, 0);
        // The round field cap: a soft crown, wider than the band, over the red band.
        c.poly({V(4.5f, 6), V(4.2f, 3.6f), V(5.6f, 2.4f), V(11, 2.4f), V(12.8f, 3.6f), V(12, 6)},
               Mat::FIELD_GREY);
        c.rect(5, 5, 11, 5, Mat::RED, 1);
        c.px(8, 4, Mat::RED, 2);
    }
    return c;
}

PixelCanvas upper_arm(const Dress& d) {
    PixelCanvas c(9, 6);
    c.capsule(V(5.8f, 1.6f), V(3.2f, 3.6f), 1.6f, d.wool);
    return c;
}

// Sleeve on the left columns, the fist on columns 7 to 10: the far arm uses the halves apart.
PixelCanvas forearm(const Dress& d) {
    PixelCanvas c(12, 8);
    c.capsule(V(2.4f, 2.0f), V(6.2f, 4.2f), 1.5f, d.wool);
    c.rect(6, 3, 7, 5, d.wool, 1, 1);  // turned-back cuff
    c.rect(8, 3, 10, 6, Mat::SKIN);
    c.erase(10, 6);
    c.px(9, 2, Mat::SKIN);  // the thumb over the grip
    c.px(10, 2, Mat::SKIN);
    c.detail_step(9, 4, Mat::SKIN, 1);  // knuckle crease
    c.detail_step(9, 5, Mat::SKIN, 1);
    return c;
}

PixelCanvas thigh(const Dress& d) {
    PixelCanvas c(11, 6);
    // A full thigh that reads right both as the near thigh (mirrored, upright) and as the far one
    // (turned back from the hip).
    c.ellipse(5.0f, 3.0f, 3.3f, 2.9f, d.wool);
    return c;
}

PixelCanvas shin(const Dress& d) {
    PixelCanvas c(10, 6);
    c.capsule(V(3.6f, 0.6f), V(4.0f, 4.3f), 1.8f, d.legs);
    if (!d.german) {
        // The puttee's bands wound slanting round the calf, the top tape just below the knee.
        for (int y = 1; y < 6; ++y)
            for (int x = 0; x < 10; ++x)
                if (c.filled(x, y) && (x + y) % 3 == 0) c.tone(x, y, 1);
        c.tone_rect(2, 0, 6, 0, 1);
    } else {
        c.tone_rect(2, 0, 6, 0, 1);  // boot top
    }
    return c;
}

PixelCanvas boot(const Dress& d) {
    PixelCanvas c(10, 4);
    c.rect(2, 0, 4, 0, Mat::LEATHER);
    c.rect(1, 1, 8, 1, Mat::LEATHER);
    c.rect(1, 2, 8, 2, Mat::LEATHER, 0);
    c.erase(8, 1);
    c.px(8, 2, Mat::LEATHER, 0);
    return c;
}

Image atlas(const Dress& d) {
    Image out(SoldierArt::ATLAS_WIDTH, SoldierArt::ATLAS_HEIGHT, Image::Format::RGBA8);
    store(out, torso(d), part("Spine"));
    store(out, head(d), part("Head"));
    // The arms are nearer the viewer than the tunic they cross: one step lighter.
    store(out, upper_arm(d), part("Arm"), d.wool);
    store(out, forearm(d), part("Forearm"), d.wool);
    store(out, thigh(d), part("Thigh"));
    store(out, shin(d), part("Shin"));
    // The boot's top row shares the shin's last atlas row; the boot is painted last and keeps it.
    store(out, boot(d), part("Boot"));
    return out;
}

}  // namespace

Image SoldierArt::british_atlas() {
    return atlas(BRITISH);
}

Image SoldierArt::german_atlas() {
    return atlas(GERMAN);
}

Image SoldierArt::german_head() {
    PixelCanvas c(16, 16);
    face(c, 1, 3);
    c.poly({V(3.5f, 9), V(4, 5), V(6, 3.5f), V(10, 3.5f), V(12, 5), V(12.5f, 9)}, Mat::PICKEL_LEATHER);
    c.rect(12, 8, 14, 8, Mat::PICKEL_LEATHER, 1, 1);  // front peak
    c.px(3, 9, Mat::PICKEL_LEATHER, 1, 1);            // neck guard
    c.rect(7, 3, 9, 3, Mat::BRASS);
    c.rect(8, 1, 8, 2, Mat::BRASS, 2);
    c.px(10, 6, Mat::BRASS, 2);  // the plate at the front
    c.px(11, 6, Mat::BRASS, 1);
    c.line(10, 9, 12, 13, Mat::BRASS, 1);    // chin scales
    c.detail_step(12, 13, Mat::LEATHER, 1);  // moustache
    return c.render();
}

Image SoldierArt::prone_torso(bool german_dress) {
    const Rect2 r = rig::Manual::PRONE_TORSO_REGION;
    const Dress& d = german_dress ? GERMAN : BRITISH;
    PixelCanvas c(int(r.size.x), int(r.size.y));
    // The lying body seen from its side, hips low on the left, chest rising to the right, with
    // the pack on the back.
    c.poly({V(1, 12), V(6, 9), V(13, 7), V(14, 12), V(12, 17), V(1, 17)}, d.wool);
    if (!d.german) c.rect(3, 4, 11, 9, d.wool, AUTO, 1);
    c.line(3, 7, 11, 7, d.strap, 1);
    c.line(5, 11, 5, 17, d.strap);
    c.px(5, 13, Mat::BRASS, 2);
    return c.render();
}

}  // namespace qrv::forge
