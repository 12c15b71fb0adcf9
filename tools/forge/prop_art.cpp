#include "tools/forge/prop_art.h"

#include <algorithm>
#include <cmath>

#include "game/combat/medkit.h"
#include "game/combat/sandbag_cover.h"
#include "tools/forge/palette.h"
#include "tools/forge/pixel_canvas.h"

namespace qrv::forge {

namespace {

using V = Vector2;

}  // namespace

void PropArt::contact_shadow(Image& img, V center, V radius) {
    for (int y = 0; y < img.get_height(); ++y)
        for (int x = 0; x < img.get_width(); ++x) {
            if (img.get_pixel(x, y).a > 0.5f) continue;
            float dx = (float(x) + 0.5f - center.x) / radius.x, dy = (float(y) + 0.5f - center.y) / radius.y;
            float d = dx * dx + dy * dy;
            if (d < 1.0f) img.set_pixel(x, y, Color(0.07f, 0.06f, 0.04f, 0.35f * (1.0f - d)));
        }
}

Image PropArt::sandbags() {
    PixelCanvas c(int(combat::SandbagCover::PICTURE_SIZE.x), int(combat::SandbagCover::PICTURE_SIZE.y));
    const V o = combat::SandbagCover::PICTURE_ORIGIN;
    // The bags lie along the ground's (1, 0.5) direction, two to a course, two courses high; the
    // upper course is set back half a bag so the joints do not line up.
    const V along(1.0f, 0.5f);
    for (int course = 0; course < 2; ++course) {
        float lift = 7.0f * float(course);
        float shift = course == 0 ? 0.0f : 4.0f;
        for (int bag = 0; bag < 2; ++bag) {
            float start = -20.0f + 22.0f * float(bag) + shift;
            float len = course == 1 && bag == 1 ? 14.0f : 18.0f;
            V a = o + along * start - V(0.0f, lift);
            V b = o + along * (start + len) - V(0.0f, lift);
            c.capsule(a, b, 5.2f, Mat::SACKING, PixelCanvas::AUTO, uint8_t(course * 2 + bag));
        }
    }
    // Tied ends and a seam along each bag's top.
    for (int course = 0; course < 2; ++course)
        for (int bag = 0; bag < 2; ++bag) {
            float lift = 7.0f * float(course);
            float shift = course == 0 ? 0.0f : 4.0f;
            float start = -20.0f + 22.0f * float(bag) + shift;
            float len = course == 1 && bag == 1 ? 14.0f : 18.0f;
            for (float t = 3.0f; t < len - 2.0f; t += 3.0f) {
                V p = o + along * (start + t) - V(0.0f, lift + 3.0f);
                c.tone(int(std::floor(p.x)), int(std::floor(p.y)), 2);
            }
            V end = o + along * (start + len + 4.0f) - V(0.0f, lift);
            c.tone(int(end.x), int(end.y), 1);
        }
    Image img = c.render();
    contact_shadow(img, o + V(0.0f, 4.0f), V(32.0f, 12.0f));
    return img;
}

Image PropArt::medkit() {
    PixelCanvas c(14, 11);
    // A canvas first-aid satchel with its flap, a red cross on the flap and a leather strap.
    c.rect(1, 3, 12, 9, Mat::CANVAS);
    c.rect(1, 2, 12, 5, Mat::CANVAS, PixelCanvas::AUTO, 1);
    c.rect(6, 3, 7, 5, Mat::RED, 2);
    c.rect(5, 4, 8, 4, Mat::RED, 2);
    c.rect(3, 1, 10, 1, Mat::LEATHER);
    Image img = c.render();
    contact_shadow(img, V(7.0f, 10.0f), V(7.0f, 1.8f));
    return img;
}

std::map<std::string, Image> PropArt::all() {
    return {{combat::SandbagCover::PICTURE, sandbags()}, {combat::Medkit::PICTURE, medkit()}};
}

}  // namespace qrv::forge
