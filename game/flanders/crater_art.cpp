/*
 * Paints each crater pixel by pixel from a distance value and a noise value, then packs the
 * variants into one texture. The distance is that of an ellipse with a disturbed edge; it decides
 * both where the picture ends and how floor, wall and rim colours blend, and one variant gets
 * water laid over the result. The atlas is filled and cut through the same region function, so the
 * two cannot drift apart.
 */
#include "game/flanders/crater_art.h"

#include <algorithm>
#include <cmath>

#include "engine/core/color.h"
#include "engine/render/image_texture.h"
#include "engine/render/region_texture.h"
#include "game/combat/blast.h"

namespace qrv::flanders {

namespace {

// Rises from 0 at a to 1 at b and is flat at both ends. a and b must differ, because their
// difference is the divisor.
double smoothstep(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

struct Rgb {
    double r, g, b;
};

Rgb rgb(const char* html) {
    const Color c = Color::html(html);
    return {c.r, c.g, c.b};
}

Rgb mix(const Rgb& a, const Rgb& b, double w) {
    return {a.r + (b.r - a.r) * w, a.g + (b.g - a.g) * w, a.b + (b.b - a.b) * w};
}

// The reflection streaks on the pool, by row and column.
double reflection(int x, int y) {
    if ((y == 34 && x >= 39 && x <= 53) || (y == 37 && x >= 52 && x <= 66)) return 0.49;
    if (y == 40 && x >= 42 && x <= 49) return 0.25;
    return 0.0;
}

}  // namespace

Image CraterArt::paint(int variant) {
    const int k = std::clamp(variant, 0, VARIANTS - 1);
    Image image(SIZE.x, SIZE.y, Image::Format::RGBA8);
    const Rgb dry = rgb(DRY_BOTTOM), dark_wall = rgb(DARK_WALL), lit_wall = rgb(LIT_WALL);
    const Rgb rim_dark = rgb(RIM_DARK), rim_lit = rgb(RIM_LIT), bank = rgb(WET_BANK);
    const Rgb deep = rgb(WATER_DEEP), shallow = rgb(WATER_SHALLOW), shine = rgb(WATER_REFLECTION);
    for (int y = 0; y < SIZE.y; ++y)
        for (int x = 0; x < SIZE.x; ++x) {
            // Offset of the pixel centre from the picture's middle (53, 32), in units of the half
            // axes 48 and 27. Length 1 is the plain ellipse, which leaves 5 pixels on each side
            // for the ragged edge.
            const double px = (x + 0.5 - 53.0) / 48.0, py = (y + 0.5 - 32.0) / 27.0;
            const double a = std::atan2(py, px);
            // Halving the coordinates gives each 2 by 2 block one noise value, so the grit is two
            // pixels wide; k + 6 gives each variant its own pattern.
            const double pebble = double(combat::Blast::sample(x / 2, y / 2, k + 6));
            // The angle is multiplied by whole numbers, so the outline meets itself where atan2
            // jumps from π to −π. A fractional factor would leave a notch on the left side.
            const double outline = 0.034 * std::sin(5.0 * a + k) + 0.043 * std::cos(9.0 * a - 0.86 * k);
            const double length = std::sqrt(px * px + py * py);
            const double distance = length + outline + 0.094 * (pebble - 0.5);
            const double opacity =
                1.0 - smoothstep(0.96, 1.1, distance + 0.13 * std::max(0.0, pebble - 0.34));
            if (opacity <= 0.0) continue;

            const double ux = length > 0.0 ? px / length : 0.0, uy = length > 0.0 ? py / length : 0.0;
            // Near 1 towards the upper left and near −1 towards the lower right. The rim brightens
            // with d and the wall with −d, which makes the shape read as a hollow.
            const double d = ux * -0.52 + uy * -0.85;
            const Rgb rim = mix(rim_dark, rim_lit, smoothstep(-0.38, 0.74, d));
            // The far wall catches the light.
            const Rgb wall = mix(dark_wall, lit_wall, smoothstep(-0.53, 0.7, -d));
            Rgb tone = mix(dry, wall, smoothstep(0.22, 0.66, distance));
            tone = mix(tone, rim, smoothstep(0.65, 0.87, distance));

            double wet = 0.0;
            if (k == FLOODED) {
                const double bx = (px - 0.015) / 0.47, by = (py - 0.19) / 0.3;
                const double pool =
                    std::sqrt(bx * bx + by * by) + 0.055 * std::sin(5.0 * std::atan2(by, bx)) + 0.065 * (pebble - 0.5);
                wet = 1.0 - smoothstep(0.93, 1.02, pool);
                // The bank tint goes on before the water, which covers it inside the pool; from
                // pool 1.02 outwards only the bank shows, fading out at 1.19.
                tone = mix(tone, bank, 0.85 * (1.0 - smoothstep(1.0, 1.19, pool)));
                const Rgb water = mix(deep, shallow, 0.68 * smoothstep(0.4, 1.0, pool));
                tone = mix(tone, mix(water, shine, reflection(x, y)), wet);
            }

            double grain = 0.82 + (1.12 - 0.82) * pebble;
            if (distance > 0.74 && pebble > 0.91) grain += 0.18;  // bright pebbles on the rim
            // Pulls the grain towards 1 as the pixel gets wetter, so pebbles do not show through
            // the water: a grain of 0.9 at wet 0.5 becomes 0.95.
            grain = grain + (1.0 - grain) * wet;
            auto channel = [grain](double c) { return float(std::clamp(c * grain, 0.0, 1.0)); };
            image.set_pixel(x, y, Color(channel(tone.r), channel(tone.g), channel(tone.b),
                                        float(std::min(1.0, opacity))));
        }
    return image;
}

Rect2 CraterArt::region(int variant) {
    const int k = std::clamp(variant, 0, VARIANTS - 1);
    // Variant 2 starts at 2 × (106 + 2) = 216.
    return Rect2(float(k * (SIZE.x + GAP)), 0.0f, float(SIZE.x), float(SIZE.y));
}

Image CraterArt::atlas() {
    Image out(VARIANTS * SIZE.x + (VARIANTS - 1) * GAP, SIZE.y, Image::Format::RGBA8);
    for (int k = 0; k < VARIANTS; ++k) {
        const Image one = paint(k);
        const Rect2 at = region(k);
        out.blit_rect(one, Rect2i({0, 0}, SIZE), {int(at.position.x), 0});
    }
    return out;
}

std::array<TextureRef, CraterArt::VARIANTS> CraterArt::make_variants() {
    const TextureRef sheet = ImageTexture::create_from_image(atlas());
    std::array<TextureRef, VARIANTS> out;
    for (int k = 0; k < VARIANTS; ++k) out[size_t(k)] = RegionTexture::create(sheet, region(k));
    return out;
}

}  // namespace qrv::flanders
