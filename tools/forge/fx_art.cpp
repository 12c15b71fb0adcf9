#include "tools/forge/fx_art.h"

#include <algorithm>
#include <cmath>

#include "engine/core/stable_hash.h"
#include "game/combat/blast.h"
#include "game/combat/gun_effects.h"
#include "tools/forge/palette.h"
#include "tools/forge/pixel_canvas.h"

namespace qrv::forge {

namespace {

// Fire and flash ramp, darkest first, and the smoke it turns into.
constexpr Rgb FIRE[4] = {hex(0xe9773a), hex(0xffb268), hex(0xffd171), hex(0xfff0cd)};
constexpr Rgb FIRE_EDGE = hex(0x8a3a1a);
constexpr Rgb SMOKE[3] = {hex(0x4a463c), hex(0x6e6a5c), hex(0x8e897a)};

float noise(int x, int y, int salt) {
    return float(hash_ints({x, y, salt}) % 1000u) / 999.0f;
}

// Smooth value noise on a grid of `cell` pixels.
float smooth_noise(float x, float y, float cell, int salt) {
    float gx = x / cell, gy = y / cell;
    int ix = int(std::floor(gx)), iy = int(std::floor(gy));
    float fx = gx - float(ix), fy = gy - float(iy);
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = noise(ix, iy, salt), b = noise(ix + 1, iy, salt);
    float c = noise(ix, iy + 1, salt), d = noise(ix + 1, iy + 1, salt);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

Color rgb(Rgb c, float a = 1.0f) {
    return Color(float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, a);
}

void put(Image& img, int x, int y, Rgb c, float a = 1.0f) {
    if (x >= 0 && y >= 0 && x < img.get_width() && y < img.get_height()) img.set_pixel(x, y, rgb(c, a));
}

bool opaque(const Image& img, int x, int y) {
    return x >= 0 && y >= 0 && x < img.get_width() && y < img.get_height() && img.get_pixel(x, y).a > 0.5f;
}

// A one-pixel outline around whatever is opaque in the rectangle.
void outline(Image& img, int x0, int y0, int w, int h, Rgb edge) {
    std::vector<std::pair<int, int>> ring;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            if (opaque(img, x, y)) continue;
            if (opaque(img, x - 1, y) || opaque(img, x + 1, y) || opaque(img, x, y - 1) || opaque(img, x, y + 1))
                ring.push_back({x, y});
        }
    for (auto [x, y] : ring)
        if (x >= x0 && y >= y0 && x < x0 + w && y < y0 + h) put(img, x, y, edge);
}

// One ball of fire (or smoke) of radius r at (cx, cy) inside a frame; lit from the upper left.
void fire_ball(Image& img, float cx, float cy, float r, int salt, bool smoke, float heat) {
    for (int y = int(cy - r - 2); y <= int(cy + r + 2); ++y)
        for (int x = int(cx - r - 2); x <= int(cx + r + 2); ++x) {
            float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
            float d = std::sqrt(dx * dx + dy * dy) / r;
            float edge = 1.0f + (smooth_noise(float(x), float(y), 3.0f, salt) - 0.5f) * 0.5f;
            if (d > edge) continue;
            // Hotter toward the middle and toward the light.
            float lit = (1.0f - d / edge) + (-dx * 0.52f - dy * 0.85f) / r * 0.35f;
            if (smoke) {
                int step = lit > 0.55f ? 2 : lit > 0.2f ? 1 : 0;
                put(img, x, y, SMOKE[step]);
            } else {
                float hot = lit * heat + (noise(x, y, salt + 7) - 0.5f) * 0.12f;
                int step = hot > 0.75f ? 3 : hot > 0.5f ? 2 : hot > 0.25f ? 1 : 0;
                put(img, x, y, FIRE[step]);
            }
        }
}

}  // namespace

Image FxArt::explosion() {
    Image img(128, 64, Image::Format::RGBA8);
    // Frame 0: the fireball, a bright core with lobes bursting out.
    fire_ball(img, 32, 34, 17, 11, false, 1.3f);
    const float lobes[6][3] = {{18, 30, 9}, {46, 30, 9}, {24, 18, 8}, {41, 19, 8}, {32, 13, 7}, {32, 46, 8}};
    for (int i = 0; i < 6; ++i) fire_ball(img, lobes[i][0], lobes[i][1], lobes[i][2], 20 + i, false, 0.9f);
    fire_ball(img, 31, 32, 9, 30, false, 1.8f);
    // Sparks thrown clear of the ball.
    for (int i = 0; i < 14; ++i) {
        float a = float(i) * 0.449f + noise(i, 0, 3);
        float d = 23.0f + 7.0f * noise(i, 1, 3);
        put(img, int(32 + std::cos(a) * d), int(33 + std::sin(a) * d * 0.8f), FIRE[2 + (i % 2)]);
    }
    outline(img, 0, 0, 64, 64, FIRE_EDGE);
    // Frame 1: smoke rolling up over the dying fire.
    const float puffs[7][3] = {{96, 38, 13}, {84, 30, 10}, {108, 30, 10}, {90, 20, 9}, {103, 19, 9}, {96, 12, 7}, {96, 48, 9}};
    for (int i = 0; i < 7; ++i) fire_ball(img, puffs[i][0], puffs[i][1], puffs[i][2], 40 + i, true, 1.0f);
    fire_ball(img, 95, 40, 8, 50, false, 0.8f);
    fire_ball(img, 100, 44, 4, 51, false, 1.2f);
    outline(img, 64, 0, 64, 64, hex(0x2e2b24));
    return img;
}

Image FxArt::mortar_flash() {
    Image img(128, 32, Image::Format::RGBA8);
    // The tube's mouth sits at (16, 24) of each frame; the flash leaves upward.
    for (int f = 0; f < 4; ++f) {
        float ox = float(f * 32) + 16.0f;
        if (f < 3) {
            float len = f == 0 ? 8.0f : f == 1 ? 16.0f : 11.0f;
            float width = f == 0 ? 4.0f : f == 1 ? 6.0f : 4.0f;
            for (int y = 0; y < 32; ++y)
                for (int x = f * 32; x < f * 32 + 32; ++x) {
                    float u = (24.0f - (float(y) + 0.5f)) / len;  // 0 at the mouth, 1 at the tip
                    if (u < -0.15f || u > 1.0f) continue;
                    float half = width * (1.0f - u * u) + (noise(x, y, f) - 0.5f) * 1.2f;
                    float dx = std::fabs(float(x) + 0.5f - ox);
                    if (dx > half) continue;
                    float hot = (1.0f - dx / std::max(half, 0.5f)) * (1.0f - u * 0.6f) * (f == 2 ? 0.6f : 1.0f);
                    int step = hot > 0.7f ? 3 : hot > 0.45f ? 2 : hot > 0.2f ? 1 : 0;
                    put(img, x, y, FIRE[step]);
                }
        }
        if (f >= 2) {
            fire_ball(img, ox - 3.0f, 14.0f - float(f - 2) * 4.0f, 4.0f + float(f - 2) * 2.0f, 60 + f, true, 1.0f);
            fire_ball(img, ox + 3.0f, 11.0f - float(f - 2) * 4.0f, 3.0f + float(f - 2) * 2.0f, 70 + f, true, 1.0f);
        }
        outline(img, f * 32, 0, 32, 32, f < 2 ? FIRE_EDGE : hex(0x2e2b24));
    }
    return img;
}

Image FxArt::mortar_shell() {
    PixelCanvas c(8, 8);
    // A finned bomb seen falling nose first, its body grey steel, the fins dark.
    c.ellipse(3.5f, 4.5f, 2.2f, 2.6f, Mat::GREY_STEEL);
    c.rect(3, 1, 4, 2, Mat::STEEL, 1);
    c.rect(2, 0, 5, 0, Mat::STEEL, 1);
    return c.render();
}

Image FxArt::clods() {
    PixelCanvas c(64, 64);
    for (int cell = 0; cell < 16; ++cell) {
        float cx = float(cell % 4) * 16.0f + 8.0f, cy = float(cell / 4) * 16.0f + 8.0f;
        float r = 2.5f + float(cell % 5) * 0.9f;
        // A lump with a ragged edge: a few overlapping blobs.
        for (int b = 0; b < 3; ++b) {
            float ox = (noise(cell, b, 90) - 0.5f) * r, oy = (noise(cell, b, 91) - 0.5f) * r * 0.8f;
            c.ellipse(cx + ox, cy + oy, r * (0.6f + 0.4f * noise(cell, b, 92)), r * (0.5f + 0.3f * noise(cell, b, 93)),
                      Mat::EARTH);
        }
        // Some carry a tuft of grass or a stone.
        if (cell % 3 == 0) c.detail(int(cx) - 1, int(cy - r * 0.6f), hex(0x56682f));
        if (cell % 3 == 0) c.detail(int(cx), int(cy - r * 0.6f) - 1, hex(0x74873d));
        if (cell % 4 == 1) c.detail(int(cx) + 1, int(cy), hex(0x8a9099));
    }
    return c.render();
}

Image FxArt::crater(bool heavy) {
    const int w = heavy ? 180 : 54, h = heavy ? 114 : 44;
    const float cx = heavy ? 90.0f : 27.0f, cy = heavy ? 58.0f : 28.0f;
    const float rx = heavy ? 60.0f : 19.0f, ry = heavy ? 33.0f : 10.5f;
    Image img(w, h, Image::Format::RGBA8);
    const Rgb mud[4] = {hex(0x2e2b1e), hex(0x4a4630), hex(0x656344), hex(0x7d7a55)};
    const Rgb burnt[2] = {hex(0x1e1b14), hex(0x2e2a20)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float dx = (float(x) + 0.5f - cx) / rx, dy = (float(y) + 0.5f - cy) / ry;
            float d = std::sqrt(dx * dx + dy * dy);
            float ragged = (smooth_noise(float(x), float(y), heavy ? 6.0f : 3.0f, heavy ? 5 : 4) - 0.5f) * 0.35f;
            float e = d + ragged;
            if (e < 0.72f) {
                // The pit: deepest and darkest toward the upper left, where the rim hides the light;
                // its far (lower right) wall catches the light.
                float wall = (dx * 0.52f + dy * 0.85f);
                int step = e < 0.35f ? 0 : wall > 0.25f ? 2 : 1;
                Rgb c = step == 0 ? burnt[0] : step == 1 ? burnt[1] : mud[1];
                if (e < 0.35f && noise(x, y, 12) > 0.8f) c = mud[0];
                put(img, x, y, c);
            } else if (e < 1.0f) {
                // The thrown-up rim, lit on its upper-left slope.
                float slope = -(dx * 0.52f + dy * 0.85f);
                int step = slope > 0.3f ? 3 : slope > -0.3f ? 2 : 1;
                if (noise(x, y, 13) > 0.86f) step = std::max(0, step - 1);
                put(img, x, y, mud[step]);
            } else if (e < 1.5f) {
                // Ejecta spattered around, thinning outward; alpha stays whole, the spatter thins.
                float chance = (1.5f - e) / 0.5f * (heavy ? 0.55f : 0.45f);
                if (noise(x, y, 14) < chance) put(img, x, y, noise(x, y, 15) > 0.5f ? mud[1] : mud[2]);
            }
        }
    return img;
}

std::map<std::string, Image> FxArt::all() {
    std::map<std::string, Image> files;
    files[combat::GunEffects::BLAST_ATLAS] = explosion();
    files[combat::GunEffects::MORTAR_FLASH] = mortar_flash();
    files[combat::GunEffects::MORTAR_SHELL] = mortar_shell();
    files[combat::Blast::CLODS] = clods();
    files[combat::Blast::CRATER] = crater(false);
    files[combat::Blast::HEAVY_CRATER] = crater(true);
    return files;
}

}  // namespace qrv::forge
