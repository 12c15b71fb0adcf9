#include "tools/forge/flanders_tile_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "engine/core/stable_hash.h"
#include "game/flanders/landscape.h"
#include "tools/forge/palette.h"

namespace qrv::forge {

namespace {

using flanders::Landscape;

constexpr int W = Landscape::TILE_SIZE.x;
constexpr int H = Landscape::TILE_SIZE.y;
constexpr float TAU = 2.0f * std::numbers::pi_v<float>;

// The ground ramps, darkest first.
constexpr Rgb MUD[4] = {hex(0x2e2b1e), hex(0x4a4630), hex(0x656344), hex(0x7d7a55)};
constexpr Rgb GRASS[4] = {hex(0x3c4a26), hex(0x56682f), hex(0x74873d), hex(0x93a650)};
constexpr Rgb WATER[4] = {hex(0x2e4a4f), hex(0x3f6468), hex(0x5f8a86), hex(0x86aea4)};
constexpr Rgb FLOWER_WHITE = hex(0xe4e6cf);
constexpr Rgb FLOWER_YELLOW = hex(0xd9bf63);

// A pixel on the tile lattice: k = x − 2y and l = x + 2y, both taken modulo 80, name the same point
// on every tile; a and b are its layout offsets from the tile's centre (within ±20 inside).
struct Pixel {
    int k, l;
    float a, b;
};

int wrap(int v, int period) {
    int r = v % period;
    return r < 0 ? r + period : r;
}

Pixel at(int x, int y) {
    Pixel p;
    p.k = wrap(x - 2 * y, 80);
    p.l = wrap(x + 2 * y, 80);
    const float dx = float(x) + 0.5f - float(W) * 0.5f, dy = float(y) + 0.5f - float(H) * 0.5f;
    p.a = dx * 0.5f - dy;
    p.b = dx * 0.5f + dy;
    return p;
}

bool inside(const Pixel& p) {
    return std::fabs(p.a) <= 20.0f && std::fabs(p.b) <= 20.0f;
}

// The pixel one row up, on the lattice.
Pixel above(const Pixel& p) {
    return {wrap(p.k + 2, 80), wrap(p.l - 2, 80), p.a + 1.0f, p.b - 1.0f};
}

uint32_t hash(int a, int b, int c = 0, int d = 0) {
    return hash_ints32({int64_t(a), int64_t(b), int64_t(c), int64_t(d)});
}

float unit(uint32_t h) {
    return float(h & 0xffffu) / 65535.0f;
}

// Slow waves that repeat every tile: the meadow's lighter and darker swathes.
float swathe(const Pixel& p) {
    const float a = float(p.k) * 0.5f, b = float(p.l) * 0.5f;
    return std::sin(TAU * a / 40.0f + 0.6f) * std::sin(TAU * b / 40.0f + 1.9f) +
           0.6f * std::sin(TAU * (a - 2.0f * b) / 40.0f + 0.3f);
}

// A 4 × 4 ordered threshold on the lattice, for stepping between two ramp colours.
float bayer(const Pixel& p) {
    static constexpr int M[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const int x = wrap((p.k + p.l) / 2, 4), y = wrap((p.l - p.k) / 4, 4);
    return (float(M[y][x]) + 0.5f) / 16.0f;
}

// Blade tops: a lit tip, its body one pixel down, a dark root under it.
bool blade_tip(const Pixel& p, int seed) {
    return hash(p.k, p.l, seed) % 19u == 0u;
}

Rgb grass(const Pixel& p) {
    if (blade_tip(p, 3)) return GRASS[3];
    if (blade_tip(above(p), 3)) return GRASS[2];
    if (blade_tip(above(above(p)), 3)) return GRASS[0];
    if (hash(p.k, p.l, 5) % 29u == 0u) return GRASS[2];
    if (hash(p.k, p.l, 7) % 71u == 0u) return MUD[2];  // bare earth between the stems
    const float s = swathe(p);
    if (s > 0.95f + 0.4f * bayer(p)) return GRASS[2];
    if (s < -1.4f + 0.3f * bayer(p)) return GRASS[0];
    return GRASS[1];
}

// Distance (layout units) of the pixel to a wobbly blob round a point of the tile.
float blob(const Pixel& p, float ca, float cb, float radius, int variant) {
    const float da = p.a - ca, db = p.b - cb;
    const float angle = std::atan2(db, da);
    const float r = radius * (1.0f + 0.22f * std::sin(3.0f * angle + float(variant)) +
                              0.12f * std::sin(5.0f * angle + 2.0f * float(variant)));
    return std::sqrt(da * da + db * db) - r;
}

// Small things a meadow tile may show inside its diamond.
Rgb meadow_tile(const Pixel& p, int variant) {
    Rgb c = grass(p);
    switch (variant) {
        case 2:  // a dark tussock
        case 6: {
            const float d = blob(p, variant == 2 ? -5.0f : 6.0f, variant == 2 ? 4.0f : -6.0f, 4.5f, variant);
            if (d < 0.0f) return d < -2.5f || hash(p.k, p.l, 11) % 3u == 0u ? GRASS[0] : GRASS[1];
            if (d < 1.0f && p.a + p.b > 0.0f) return GRASS[0];  // its shade, down and right
            break;
        }
        case 3:  // a few white and yellow field flowers
            for (int i = 0; i < 5; ++i) {
                const uint32_t h = hash(i, variant, 13);
                const float ca = float(int(h % 26u)) - 13.0f, cb = float(int((h >> 8) % 26u)) - 13.0f;
                if (std::fabs(p.a - ca) + std::fabs(p.b - cb) < 1.1f)
                    return i % 2 ? FLOWER_YELLOW : FLOWER_WHITE;
            }
            break;
        case 5: {  // a worn bare spot
            const float d = blob(p, 3.0f, 2.0f, 3.5f, variant);
            if (d < 0.0f) return hash(p.k, p.l, 17) % 4u == 0u ? MUD[1] : MUD[2];
            break;
        }
        case 7: {  // clover, a lighter patch
            const float d = blob(p, -4.0f, -3.0f, 6.0f, variant);
            if (d < 0.0f && hash(p.k, p.l, 19) % 3u != 0u) return d < -3.0f ? GRASS[3] : GRASS[2];
            break;
        }
        default:
            break;
    }
    return c;
}

// Churned mud in the middle of the grass: wet hollows, lit clods and, on some, standing water.
Rgb rough_tile(const Pixel& p, int variant) {
    const float ca = -3.0f + 2.0f * float(variant % 4), cb = 2.0f - 1.5f * float(variant % 3);
    const float d = blob(p, ca, cb, 7.0f + float(variant % 3), variant);
    if (d > 2.5f) return grass(p);
    // The fringe: grass broken by mud, thinning out.
    if (d > 0.0f) return unit(hash(p.k, p.l, 23, variant)) * 2.5f > d ? MUD[1] : grass(p);
    const bool puddle = variant == 1 || variant == 4 || variant == 6;
    if (puddle) {
        const float w = blob(p, ca + 1.0f, cb - 1.0f, 3.5f, variant + 3);
        if (w < 0.0f) return w > -1.0f ? WATER[0] : (p.a + p.b < ca + cb - 2.0f ? WATER[3] : WATER[1]);
        if (w < 1.0f) return MUD[0];  // the wet rim
    }
    // Clods: a lit upper-left pixel with the shade one down and right.
    const uint32_t h = hash(p.k, p.l, 29, variant);
    if (h % 13u == 0u) return MUD[3];
    if (hash(above(p).k, above(p).l, 29, variant) % 13u == 0u) return MUD[0];
    if (variant % 2 == 0 && hash(p.k, p.l, 31) % 9u == 0u) return GRASS[0];  // a trampled tuft
    // Hollows darker toward the middle, broken by the dither.
    const float depth = std::clamp(-d / 8.0f, 0.0f, 1.0f);
    if (depth > 0.55f + 0.4f * bayer(p)) return MUD[1];
    return MUD[2];
}

}  // namespace

Image FlandersTileArt::atlas() {
    Image img(W * Landscape::ATLAS_COLUMNS, H * Landscape::ATLAS_ROWS, Image::Format::RGBA8);
    for (int row : {Landscape::ROUGH_ROW, Landscape::PLAIN_ROW})
        for (int variant = 0; variant < Landscape::ATLAS_COLUMNS; ++variant)
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const Pixel p = at(x, y);
                    if (!inside(p)) continue;
                    const Rgb c =
                        row == Landscape::ROUGH_ROW ? rough_tile(p, variant) : meadow_tile(p, variant);
                    img.set_pixel(variant * W + x, row * H + y, to_color(c));
                }
    return img;
}

std::map<std::string, Image> FlandersTileArt::all() {
    return {{std::string(Landscape::ATLAS), atlas()}};
}

}  // namespace qrv::forge
