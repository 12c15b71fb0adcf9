#include "tools/forge/weapon_art.h"

#include "game/rig/catalog.h"
#include "game/rig/rig_art.h"
#include "tools/forge/pixel_canvas.h"

namespace qrv::forge {

namespace {

using V = Vector2;
constexpr int8_t AUTO = PixelCanvas::AUTO;

// Lee-Enfield: long wood to the snub nose cap with its sight "ears", the box magazine standing out
// below, the bolt knob turned down over the wrist. `oy` lowers the rifle under a scope.
void enfield(PixelCanvas& c, int oy, bool bayonet) {
    const float y = float(oy);
    // The butt drops from the wrist: a flat comb, the toe well below the line of the bore.
    c.poly({V(4, 5 + y), V(14, 4.6f + y), V(14.5f, 9 + y), V(11, 9.2f + y), V(4, 10.7f + y)}, Mat::WOOD);
    c.rect(13, 6 + oy, 18, 8 + oy, Mat::WOOD);
    c.rect(18, 3 + oy, 30, 5 + oy, Mat::WOOD);
    c.rect(31, 3 + oy, 37, 4 + oy, Mat::WOOD);
    c.rect(22, 2 + oy, 37, 2 + oy, Mat::WOOD, AUTO, 1);  // handguard over the barrel
    c.rect(4, 5 + oy, 4, 10 + oy, Mat::STEEL, 2);        // butt plate
    c.px(28, 6 + oy, Mat::STEEL, 1);                     // sling swivel
    // Receiver, the bolt knob turned down over the wrist, the magazine standing out below.
    c.rect(15, 2 + oy, 21, 4 + oy, Mat::STEEL);
    c.px(14, 5 + oy, Mat::STEEL, 2);
    c.px(13, 5 + oy, Mat::STEEL, 3);
    // The box magazine stands well out below the stock, raked a little forward.
    c.rect(19, 6 + oy, 22, 8 + oy, Mat::STEEL, AUTO, 1);
    c.rect(20, 9 + oy, 22, 9 + oy, Mat::STEEL, AUTO, 1);
    c.rect(15, 9 + oy, 18, 9 + oy, Mat::STEEL, 1);  // trigger guard
    // Rear sight, middle band, nose cap with the sight ears, the muzzle just showing.
    c.rect(23, 1 + oy, 24, 1 + oy, Mat::STEEL, 2);
    c.rect(30, 2 + oy, 30, 5 + oy, Mat::STEEL, 2);
    c.rect(38, 2 + oy, 40, 4 + oy, Mat::STEEL);
    c.px(39, 1 + oy, Mat::STEEL, 2);
    c.px(40, 1 + oy, Mat::STEEL, 2);
    c.px(41, 3 + oy, Mat::STEEL, 3);
    if (bayonet) {
        // Pattern 1907 sword bayonet: hilt under the nose, a long blade past the muzzle.
        c.rect(35, 5 + oy, 40, 5 + oy, Mat::STEEL, 1);
        c.rect(42, 3 + oy, 56, 4 + oy, Mat::STEEL);
        c.px(57, 3 + oy, Mat::STEEL, 3);
        for (int x = 42; x <= 55; ++x)
            c.tone(x, 3 + oy, 3);
    }
}

// Gewehr 98: shorter handguard and two bands, a bare barrel with the cleaning rod under it past the
// wood, a flush magazine, a pistol grip and the straight bolt standing back over the wrist.
void mauser(PixelCanvas& c, int oy, bool bayonet) {
    const float y = float(oy);
    c.poly({V(3, 4 + y), V(5, 4 + y), V(14, 6 + y), V(14, 9 + y), V(10, 9 + y), V(3, 10 + y)}, Mat::WOOD);
    c.rect(13, 6 + oy, 18, 8 + oy, Mat::WOOD);
    c.rect(14, 9 + oy, 15, 10 + oy, Mat::WOOD);  // pistol grip
    c.rect(18, 3 + oy, 28, 6 + oy, Mat::WOOD);
    c.rect(29, 3 + oy, 30, 4 + oy, Mat::WOOD);
    c.rect(22, 2 + oy, 25, 2 + oy, Mat::WOOD, AUTO, 1);
    c.rect(3, 4 + oy, 3, 9 + oy, Mat::STEEL, 2);
    c.rect(15, 2 + oy, 21, 4 + oy, Mat::STEEL);
    c.rect(12, 3 + oy, 14, 3 + oy, Mat::STEEL, 2);  // straight bolt standing back
    c.px(12, 2 + oy, Mat::STEEL, 3);
    c.rect(19, 7 + oy, 22, 7 + oy, Mat::STEEL, 1);  // flush floor plate
    c.rect(16, 9 + oy, 17, 9 + oy, Mat::STEEL, 1);
    c.rect(21, 1 + oy, 23, 1 + oy, Mat::STEEL, 2);  // tall ramp sight
    c.rect(26, 2 + oy, 26, 6 + oy, Mat::STEEL, 2);
    c.rect(31, 2 + oy, 32, 5 + oy, Mat::STEEL);
    // The long bare barrel past the nose band: the Enfield has none.
    c.rect(33, 3 + oy, 40, 3 + oy, Mat::STEEL, 2);
    c.px(39, 2 + oy, Mat::STEEL, 2);
    if (bayonet) {
        // Butcher blade, widening toward its point.
        c.rect(35, 5 + oy, 39, 5 + oy, Mat::WOOD, 1);
        c.rect(40, 4 + oy, 41, 5 + oy, Mat::STEEL, 1);
        c.poly({V(42, 3.2f + y), V(50, 3.2f + y), V(54, 4.5f + y), V(51, 6.9f + y), V(42, 5.9f + y)},
               Mat::STEEL);
        for (int x = 42; x <= 50; ++x)
            c.tone(x, 3 + oy, 3);
    }
}

// A telescope on two rings over the receiver.
void scope(PixelCanvas& c, int top) {
    c.rect(12, top + 1, 24, top + 2, Mat::STEEL);
    c.rect(24, top, 26, top + 3, Mat::STEEL);
    c.rect(10, top, 12, top + 3, Mat::STEEL);
    c.px(26, top + 1, Mat::STEEL, 3);
    c.px(14, top + 3, Mat::STEEL, 1);
    c.px(20, top + 3, Mat::STEEL, 1);
    c.rect(14, top + 4, 14, top + 4, Mat::STEEL, 1);
    c.rect(20, top + 4, 20, top + 4, Mat::STEEL, 1);
}

Image enfield_picture(bool scoped, bool bayonet) {
    int oy = scoped ? 3 : 0;
    PixelCanvas c(bayonet ? 60 : 44, 12 + oy);
    if (scoped) scope(c, 0);
    enfield(c, oy, bayonet);
    return c.render();
}

Image mauser_picture(bool scoped, bool bayonet) {
    int oy = scoped ? 2 : 0;
    PixelCanvas c(bayonet ? 57 : 43, 12 + oy + (scoped ? 1 : 0));
    if (scoped) scope(c, -1);
    mauser(c, oy, bayonet);
    return c.render();
}

// Lewis gun: the flat pan magazine on top, the fat barrel shroud tapering to the muzzle, a slim butt
// and a pistol grip.
Image lewis() {
    PixelCanvas c(56, 16);
    c.poly({V(1, 6.5f), V(4, 6.5f), V(13, 7), V(13, 10), V(4, 10.5f), V(1, 11.5f)}, Mat::WOOD);
    c.rect(1, 7, 1, 10, Mat::STEEL, 2);
    c.poly({V(11.5f, 9), V(14.5f, 9), V(15, 14), V(12, 14)}, Mat::WOOD);
    c.rect(12, 6, 25, 9, Mat::STEEL);
    c.rect(15, 10, 17, 10, Mat::STEEL, 1);
    c.px(17, 11, Mat::STEEL, 1);
    // The pan magazine: a wide flat drum seen nearly edge-on, ribbed, on a short post.
    c.ellipse(20.0f, 2.6f, 9.6f, 2.1f, Mat::GREY_STEEL, AUTO, 1);
    for (int x = 13; x <= 27; x += 2)
        c.tone(x, 3, 1);
    c.rect(19, 1, 21, 1, Mat::GREY_STEEL, 3, 1);
    c.rect(19, 5, 21, 5, Mat::STEEL, 1);
    // The fat barrel shroud, its front cone and the thin muzzle.
    c.rect(25, 3, 46, 8, Mat::STEEL, AUTO, 2);
    c.rect(26, 4, 45, 4, Mat::STEEL, 3, 2);
    c.poly({V(46, 3.5f), V(51, 4.5f), V(51, 7.5f), V(46, 8.5f)}, Mat::STEEL, AUTO, 3);
    c.rect(51, 5, 53, 5, Mat::STEEL, 2);
    c.px(45, 2, Mat::STEEL, 2);
    c.rect(24, 9, 27, 9, Mat::STEEL, 1);  // front clamp, where the far hand holds
    return c.render();
}

// MG 08/15: a tall receiver, the big water jacket with its filler cap, the muzzle booster, a short
// butt, a pistol grip and the folded bipod under the jacket.
Image mg08() {
    PixelCanvas c(46, 14);
    c.poly({V(1, 5), V(3, 5), V(8.5f, 6), V(8.5f, 9), V(3, 10.5f), V(1, 10.5f)}, Mat::WOOD);
    c.poly({V(8, 7.5f), V(10.5f, 7.5f), V(11.5f, 12), V(9, 12)}, Mat::WOOD);
    c.rect(8, 2, 21, 7, Mat::STEEL);
    c.rect(10, 1, 14, 1, Mat::STEEL, 2);  // the feed block's cover
    // The belt of brass rounds hanging from the feed.
    c.rect(14, 8, 16, 10, Mat::CANVAS, 1, 1);
    c.px(15, 8, Mat::BRASS, 2);
    c.px(15, 10, Mat::BRASS, 2);
    // The water jacket with its filler cap and steam valve, the muzzle booster.
    c.rect(21, 2, 39, 7, Mat::GREY_STEEL);
    c.rect(24, 1, 25, 1, Mat::GREY_STEEL, 3);
    c.px(36, 1, Mat::GREY_STEEL, 2);
    c.tone_rect(22, 3, 38, 3, 3);
    c.rect(40, 4, 42, 6, Mat::STEEL);
    c.px(43, 5, Mat::STEEL, 3);
    // The folded bipod under the jacket.
    c.line(27, 8, 37, 8, Mat::STEEL, 1);
    c.px(12, 8, Mat::STEEL, 1);
    return c.render();
}

// Mills bomb: the grooved body, the fuse plug, the lever down its side and the ring.
Image grenade() {
    PixelCanvas c(10, 12);
    c.ellipse(5.0f, 7.0f, 3.2f, 3.9f, Mat::GREY_STEEL);
    c.tone_rect(2, 5, 7, 5, 1);
    c.tone_rect(2, 8, 7, 8, 1);
    c.rect(4, 2, 5, 2, Mat::STEEL, 2);
    c.px(6, 2, Mat::STEEL, 2);
    c.px(7, 3, Mat::STEEL, 2);
    c.rect(8, 4, 8, 8, Mat::STEEL, 2);
    c.px(3, 1, Mat::BRASS, 2);
    c.px(2, 2, Mat::BRASS, 1);
    return c.render();
}

// Dressing pouch: canvas with a flap and a red cross, hanging by its strap tab. Painted one art
// pixel to three picture pixels.
Image medkit() {
    PixelCanvas art(11, 11);
    art.rect(1, 2, 9, 9, Mat::CANVAS);
    art.rect(1, 2, 9, 3, Mat::CANVAS, AUTO, 1);
    art.rect(4, 0, 6, 1, Mat::LEATHER);
    art.px(5, 5, Mat::RED, 2);
    art.px(4, 6, Mat::RED, 1);
    art.px(5, 6, Mat::RED, 2);
    art.px(6, 6, Mat::RED, 1);
    art.px(5, 7, Mat::RED, 1);
    Image small = art.render();
    Image out(34, 34, Image::Format::RGBA8);
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 33; ++x)
            out.set_pixel(x, y, small.get_pixel(x / 3, y / 3));
    return out;
}

// Webley top-break revolver: the ribbed barrel, the round cylinder, the hammer, the bird's-head grip
// with its lanyard ring.
Image webley() {
    PixelCanvas c(21, 12);
    c.rect(9, 2, 18, 3, Mat::STEEL);
    c.px(19, 3, Mat::STEEL, 2);
    c.px(18, 1, Mat::STEEL, 2);
    c.rect(9, 4, 12, 4, Mat::STEEL, 1);
    c.rect(6, 2, 10, 6, Mat::STEEL, AUTO, 1);
    c.tone_rect(7, 4, 9, 4, 1);
    c.rect(4, 1, 5, 2, Mat::STEEL, 2);
    c.poly({V(3.5f, 5), V(7, 5), V(6.5f, 10), V(3, 10), V(2, 8)}, Mat::WOOD, 1);
    c.px(3, 10, Mat::STEEL, 2);
    c.px(8, 7, Mat::STEEL, 1);
    c.px(9, 7, Mat::STEEL, 1);
    return c.render();
}

// Luger: the toggle with its knurled knobs on top, the slim barrel, the raked walnut grip.
Image luger() {
    PixelCanvas c(20, 12);
    c.rect(11, 3, 18, 3, Mat::STEEL, 2);
    c.rect(11, 4, 13, 4, Mat::STEEL, 1);
    c.px(17, 2, Mat::STEEL, 2);
    c.rect(5, 3, 11, 5, Mat::STEEL);
    c.rect(4, 2, 9, 2, Mat::STEEL, 2);
    c.rect(4, 1, 5, 1, Mat::STEEL, 3);
    c.poly({V(3.5f, 5), V(7.5f, 5), V(6.5f, 10), V(2, 10)}, Mat::WOOD);
    c.rect(8, 7, 9, 7, Mat::STEEL, 1);
    c.px(9, 6, Mat::STEEL, 1);
    return c.render();
}

// Mauser C96: the tall receiver box, the fixed magazine in front of the trigger, the ring hammer and
// the round "broomhandle" grip. (dx, dy) moves the pistol inside a larger picture.
void c96(PixelCanvas& c, int dx, int dy, int barrel_end) {
    c.rect(4 + dx, 1 + dy, 12 + dx, 4 + dy, Mat::STEEL);
    c.rect(13 + dx, 2 + dy, barrel_end, 3 + dy, Mat::STEEL, 2);
    c.px(barrel_end - 1, 1 + dy, Mat::STEEL, 2);
    c.rect(9 + dx, 5 + dy, 12 + dx, 7 + dy, Mat::STEEL, 1);
    c.px(3 + dx, 1 + dy, Mat::STEEL, 2);
    c.px(3 + dx, 2 + dy, Mat::STEEL, 2);
    c.rect(6 + dx, 6 + dy, 7 + dx, 6 + dy, Mat::STEEL, 1);
    c.poly({V(2.6f + float(dx), 4 + float(dy)), V(6 + float(dx), 4 + float(dy)),
            V(5.5f + float(dx), 9 + float(dy)), V(2 + float(dx), 9 + float(dy))},
           Mat::WOOD, 1);
}

Image c96_picture() {
    PixelCanvas c(21, 11);
    c96(c, 0, 0, 19);
    return c.render();
}

// The C96 in its wooden holster stock.
Image c96_stock() {
    PixelCanvas c(33, 14);
    c.rect(15, 1, 23, 4, Mat::STEEL);
    c.rect(24, 2, 30, 3, Mat::STEEL, 2);
    c.px(29, 1, Mat::STEEL, 2);
    c.rect(19, 5, 23, 7, Mat::STEEL, 1);
    c.px(14, 1, Mat::STEEL, 2);
    c.px(14, 2, Mat::STEEL, 2);
    c.poly({V(12, 4), V(16.5f, 4), V(15.5f, 9.5f), V(12, 9.5f)}, Mat::WOOD, 1, 1);
    c.poly({V(1, 6), V(4, 4.5f), V(12, 5), V(12, 9.5f), V(4, 12), V(1, 12)}, Mat::WOOD);
    c.rect(11, 6, 11, 8, Mat::STEEL, 2);
    return c.render();
}

// Stick grenade standing on end: the head, its collar, the long wooden handle and the end cap.
Image stick_grenade() {
    PixelCanvas c(9, 22);
    c.rect(1, 2, 7, 6, Mat::GREY_STEEL);
    c.rect(2, 1, 6, 1, Mat::GREY_STEEL);
    c.tone_rect(1, 4, 7, 4, 1);
    c.rect(2, 7, 6, 7, Mat::STEEL, 1);
    c.rect(3, 8, 5, 19, Mat::WOOD);
    c.rect(3, 20, 5, 20, Mat::STEEL, 2);
    return c.render();
}

// Enamel mug of tea: dark rim, tea showing at the top, the handle to the left where the hand holds.
Image tea_mug() {
    PixelCanvas c(14, 12);
    c.rect(4, 3, 11, 10, Mat::ENAMEL);
    c.rect(4, 3, 11, 3, Mat::STEEL, 1);
    c.rect(5, 4, 10, 4, Mat::TEA);
    c.rect(1, 5, 1, 8, Mat::ENAMEL, 1);
    c.px(2, 4, Mat::ENAMEL, 1);
    c.px(3, 4, Mat::ENAMEL, 1);
    c.px(2, 9, Mat::ENAMEL, 1);
    c.px(3, 9, Mat::ENAMEL, 1);
    c.detail(7, 1, hex(0xe4ece0));
    c.detail(8, 0, hex(0xe4ece0));
    return c.render();
}

// The woodcutter's axe, handle pointing back along +x: the near hand closes on (5, 9), the far hand
// 7 px further up the handle, the head and its bit at the far end.
Image wood_axe() {
    PixelCanvas c(30, 16);
    c.rect(1, 8, 24, 9, Mat::WOOD);
    c.px(0, 9, Mat::WOOD, 1);  // the swell at the end of the handle
    c.poly({V(22, 5), V(26, 5), V(26, 12), V(22, 12)}, Mat::STEEL);
    c.poly({V(26, 3), V(29, 1.5f), V(29.5f, 15), V(26, 14)}, Mat::STEEL, AUTO, 1);  // the bit
    c.tone_rect(29, 2, 29, 14, 3);  // the honed edge
    return c.render();
}

// The entrenching shovel: a D-grip, the shaft and the flat blade at the far end.
Image shovel() {
    PixelCanvas c(32, 16);
    c.rect(0, 6, 1, 11, Mat::WOOD, 1);  // the D-grip
    c.rect(2, 6, 3, 6, Mat::WOOD);
    c.rect(2, 11, 3, 11, Mat::WOOD);
    c.rect(2, 8, 21, 9, Mat::WOOD);
    c.rect(20, 7, 22, 10, Mat::STEEL, 1);  // the socket
    c.poly({V(22, 4), V(29, 4.5f), V(31.5f, 8.5f), V(29, 12.5f), V(22, 13)}, Mat::GREY_STEEL);
    return c.render();
}

}  // namespace

Image WeaponArt::paint(std::string_view id) {
    if (id == "enfield") return enfield_picture(false, false);
    if (id == "enfield_bayonet") return enfield_picture(false, true);
    if (id == "enfield_scoped") return enfield_picture(true, false);
    if (id == "enfield_scoped_bayonet") return enfield_picture(true, true);
    if (id == "mauser") return mauser_picture(false, false);
    if (id == "mauser_bayonet") return mauser_picture(false, true);
    if (id == "mauser_scoped") return mauser_picture(true, false);
    if (id == "mauser_scoped_bayonet") return mauser_picture(true, true);
    if (id == "lewis") return lewis();
    if (id == "mg08") return mg08();
    if (id == "grenade") return grenade();
    if (id == "medkit") return medkit();
    if (id == "webley") return webley();
    if (id == "captured_dark") return c96_picture();
    if (id == "captured_wood") return luger();
    if (id == "captured_stock") return c96_stock();
    if (id == "stick_grenade") return stick_grenade();
    if (id == "tea") return tea_mug();
    if (id == "axe") return wood_axe();
    if (id == "shovel") return shovel();
    return {};
}

std::vector<std::pair<std::string, Image>> WeaponArt::all() {
    std::vector<std::pair<std::string, Image>> out;
    for (const rig::CatalogItem& item : rig::Catalog::ITEMS)
        for (const rig::WeaponView& view : item.views)
            out.emplace_back(std::string(view.texture), paint(item.id));
    // The tools the rig art puts in the hands; they are no catalog items.
    out.emplace_back(std::string(rig::RigArt::AXE), paint("axe"));
    out.emplace_back(std::string(rig::RigArt::SHOVEL), paint("shovel"));
    return out;
}

}  // namespace qrv::forge
