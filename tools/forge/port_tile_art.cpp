#include "tools/forge/port_tile_art.h"

#include <cmath>
#include <cstdint>
#include <numbers>

#include "engine/core/stable_hash.h"
#include "game/battle/coastal_depot.h"
#include "tools/forge/palette.h"

namespace qrv::forge {

namespace {

using Depot = battle::CoastalDepot;
using Row = battle::CoastalDepot::Row;

constexpr int W = Depot::TILE_SIZE.x;
constexpr int H = Depot::TILE_SIZE.y;
constexpr float HALF = Depot::TILE_LAYOUT * 0.5f;
constexpr float TAU = 2.0f * std::numbers::pi_v<float>;

uint32_t hash(int a, int b, int c = 0, int d = 0) {
    return hash_ints32({int64_t(a), int64_t(b), int64_t(c), int64_t(d)});
}

// A whole number in [0, n) from the hash.
int pick(uint32_t h, int n) { return int(h % uint32_t(n)); }

Rgb step(Mat m, int s) {
    Ramp r = ramp_of(m);
    return r.steps[size_t(std::clamp(s, 0, int(r.count) - 1))];
}

Rgb blend(Rgb a, Rgb b, float t) {
    auto l = [t](uint8_t x, uint8_t y) { return uint8_t(std::lround(float(x) + (float(y) - float(x)) * t)); };
    return {l(a.r, b.r), l(a.g, b.g), l(a.b, b.b)};
}

float wrap(float v, float period) {
    float r = std::fmod(v, period);
    return r < 0.0f ? r + period : r;
}

// A pixel of one tile: its picture coordinates and its layout position against the tile's centre
// (a along the layout's depth axis, b across it; both within ±HALF inside the diamond).
struct Pixel {
    int x, y;
    float a, b;
};

Pixel at(int x, int y) {
    float dx = float(x) + 0.5f - float(W) * 0.5f, dy = float(y) + 0.5f - float(H) * 0.5f;
    return {x, y, dx * 0.5f - dy, dx * 0.5f + dy};
}

bool inside(const Pixel& p) { return std::fabs(p.a) <= HALF && std::fabs(p.b) <= HALF; }

// Distance in layout units from the pixel to a point of the tile, with the across axis squashed
// by `squash` (round blots read round on the 2:1 ground).
float blot(const Pixel& p, float ca, float cb) {
    float da = p.a - ca, db = p.b - cb;
    return std::sqrt(da * da + db * db);
}

// ---- quay setts: granite blocks 20 long and 10 wide in staggered courses ----

struct Sett {
    int course, block;
    bool joint;
    float ua, ub;
};

Sett sett_at(float a, float b) {
    Sett s{};
    s.course = int(std::floor((b + HALF) / 10.0f));
    float offset = (s.course % 2 != 0) ? 10.0f : 0.0f;
    s.block = int(std::floor((a + HALF + offset) / 20.0f));
    s.ua = wrap(a + HALF + offset, 20.0f);
    s.ub = wrap(b + HALF, 10.0f);
    s.joint = s.ua < 1.1f || s.ub < 1.0f;
    return s;
}

int sett_key(const Sett& s) { return s.joint ? -1 : ((s.course & 3) * 8 + (s.block & 1)); }

enum class Wear { NONE, SAND_JOINTS, CRACK, WEEDS, OIL, DRAIN, ROPE, PUDDLE, MISSING, DRIFT };

Rgb quay(const Pixel& p, int variant, Wear wear) {
    Sett s = sett_at(p.a, p.b);
    uint32_t noise = hash(p.x, p.y, variant, 11);
    if (s.joint) {
        // Joints: dark, silted with sand on some tiles, mossy on others.
        if (wear == Wear::SAND_JOINTS && pick(noise, 3) == 0 && p.a + p.b > 0.0f) return step(Mat::SAND, 1);
        if (wear == Wear::DRIFT) return step(Mat::SAND, pick(noise, 4) == 0 ? 1 : 2);
        if (wear == Wear::WEEDS && pick(noise, 4) == 0 && p.b > 4.0f) return step(Mat::FROND, 1 + pick(noise >> 3, 2));
        if (wear == Wear::MISSING && pick(noise, 3) == 0) return step(Mat::FROND, 1 + pick(noise >> 3, 2));
        // Joints stay one step under the stone, so the paving reads as ground, not as a wall.
        return step(Mat::STONE, pick(noise, 5) == 0 ? 0 : 1);
    }
    // One tone per block, lit on its upper-left edges. A block that runs on into the next tile
    // keeps one tone whatever the tile, so it never changes halfway.
    const int key = sett_key(s);
    const bool crosses = (s.course % 2 != 0) && (s.block & 1) == 0;
    int base = 2;
    uint32_t tone = hash(key, crosses ? 5 : 5 + 31 * variant);
    if (pick(tone, 5) == 0) base = 1;
    auto key_at = [&](int dx, int dy) { return sett_key(sett_at(at(p.x + dx, p.y + dy).a, at(p.x + dx, p.y + dy).b)); };
    int k = base;
    if (key_at(0, -1) != key) k = 3;
    else if (key_at(0, 1) != key && pick(noise, 2) == 0) k = 1;
    else if (pick(noise, 11) == 0) k = base - 1;
    else if (pick(noise, 13) == 0) k = base + 1;
    Rgb c = step(Mat::STONE, k);
    if (pick(tone >> 7, 4) == 0) c = blend(c, step(Mat::SAND, 1), 0.18f);  // a warmer granite
    switch (wear) {
        case Wear::CRACK:  // a crack running through one block
            if (s.course == 1 && std::fabs(p.b - (-7.0f + 0.45f * p.a) + 0.0f) < 0.7f && p.a > -6.0f && p.a < 9.0f)
                return step(Mat::STONE, 0);
            break;
        case Wear::DRIFT:  // sand blown over the setts
            // Sand blown over the setts: a block here and there still shows its top.
            if (pick(hash(key, 77), 3) != 0) return step(Mat::SAND, pick(noise >> 9, 6) == 0 ? 1 : 2);
            break;
        case Wear::OIL: {  // an oil stain where a cart stood
            float d = blot(p, -4.0f, 5.0f);
            if (d < 7.5f && (d < 5.0f || pick(noise, 2) == 0)) return blend(c, step(Mat::STEEL, 0), d < 4.0f ? 0.62f : 0.4f);
            break;
        }
        case Wear::DRAIN: {  // an iron drain cover with a cross
            float d = blot(p, 2.0f, 0.0f);
            if (d < 7.0f) {
                if (d > 5.8f) return step(Mat::STEEL, 0);
                if (std::fabs(p.a - 2.0f) < 0.7f || std::fabs(p.b) < 0.7f) return step(Mat::STEEL, 0);
                return step(Mat::STEEL, (p.a - 2.0f) + p.b < -3.0f ? 3 : 2);
            }
            break;
        }
        case Wear::ROPE: {  // a coil of mooring rope
            float d = blot(p, -5.0f, -4.0f);
            if (d < 7.0f) {
                if (d < 1.5f) return step(Mat::STONE, 0);
                float ring = wrap(d, 2.0f);
                return step(Mat::SACKING, ring < 0.8f ? 0 : (p.a + p.b < -9.0f ? 3 : 2));
            }
            if (d < 8.0f && p.a + p.b > -9.0f) return step(Mat::STONE, 0);  // its shadow
            break;
        }
        case Wear::PUDDLE: {  // a puddle showing the sky
            float d = blot(p, 4.0f, 6.0f);
            if (d < 7.0f) return d > 5.6f ? step(Mat::SEA, 2) : step(Mat::SEA, p.b < 4.0f ? 3 : 2);
            break;
        }
        case Wear::MISSING:  // a missing sett, filled with earth and weeds
            if (s.course == 2 && s.block == 1) {
                if (pick(noise, 3) == 0) return step(Mat::FROND, 2 + pick(noise >> 4, 2));
                return step(Mat::EARTH, 1 + pick(noise >> 6, 2));
            }
            break;
        default: break;
    }
    return c;
}

// ---- sand: wind ripples along the shore, grains, and what the tide leaves ----

enum class Litter { NONE, PEBBLES, SHELLS, SEAWEED, DRIFTWOOD, FOOTPRINTS, ROPE };

Rgb sand(const Pixel& p, int variant, Litter litter, Mat m, int base) {
    uint32_t noise = hash(p.x, p.y, variant, 23 + int(m));
    int k = base;
    // Ripples run along the shore (the depth axis) and wave gently; their period divides a tile.
    {
        float v = p.b + 1.6f * std::sin(TAU * p.a / Depot::TILE_LAYOUT + 0.7f) +
                  0.8f * std::sin(TAU * 2.0f * p.a / Depot::TILE_LAYOUT);
        float f = wrap(v, Depot::TILE_LAYOUT / 5.0f) / (Depot::TILE_LAYOUT / 5.0f);
        if (f < 0.13f) k = base - 1;
        else if (f < 0.26f) k = base + 1;
    }
    if (pick(noise, 9) == 0) k -= 1;
    else if (pick(noise, 17) == 0) k += 1;
    Rgb c = step(m, k);
    switch (litter) {
        case Litter::PEBBLES:
            for (int i = 0; i < 4; ++i) {
                uint32_t h = hash(i, variant, 3);  // pebbles
                float ca = float(pick(h, 30)) - 15.0f, cb = float(pick(h >> 8, 30)) - 15.0f;
                float d = blot(p, ca, cb);
                if (d < 1.6f) return step(Mat::STONE, p.a + p.b < ca + cb ? 3 : 1);
            }
            break;
        case Litter::SHELLS:
            for (int i = 0; i < 3; ++i) {
                uint32_t h = hash(i, variant, 5);  // shells
                float ca = float(pick(h, 28)) - 14.0f, cb = float(pick(h >> 8, 28)) - 14.0f;
                if (blot(p, ca, cb) < 1.2f) return i == 1 ? hex(0xd9a99a) : step(Mat::ENAMEL, 2);
            }
            break;
        case Litter::SEAWEED:  // a strand of seaweed
            if (std::fabs(p.b - (2.0f + 3.0f * std::sin(p.a * 0.35f))) < 0.8f && std::fabs(p.a) < 12.0f)
                return step(Mat::FROND, pick(noise, 2));
            break;
        case Litter::DRIFTWOOD:
            if (std::fabs(p.b - (-5.0f + 0.3f * p.a)) < 1.3f && p.a > -11.0f && p.a < 9.0f)
                return step(Mat::TIMBER, p.b < -5.0f + 0.3f * p.a ? 3 : 1);
            if (std::fabs(p.b - (-5.0f + 0.3f * p.a) - 1.8f) < 0.7f && p.a > -11.0f && p.a < 9.0f)
                return step(m, base - 1);  // its shadow
            break;
        case Litter::FOOTPRINTS:  // crossing the tile
            for (int i = 0; i < 4; ++i) {
                float ca = -14.0f + 9.0f * float(i), cb = (i % 2 != 0) ? 3.0f : -2.0f;
                float da = (p.a - ca) / 2.4f, db = (p.b - cb) / 1.4f;
                if (da * da + db * db < 1.0f) return step(m, base - 1);
            }
            break;
        case Litter::ROPE:  // a half-buried rope end
            if (std::fabs(p.a - (6.0f + 4.0f * std::sin(p.b * 0.3f))) < 0.9f && p.b > -10.0f && p.b < 12.0f)
                return step(Mat::SACKING, pick(noise, 2) + 1);
            break;
        default: break;
    }
    return c;
}

// ---- the yard's trodden sand: darker, flattened, rutted by carts ----

constexpr int PACKED_RUTS = Depot::PACKED_RUTS_COLUMN;
constexpr int PACKED_TUFTS = Depot::PACKED_TUFTS_COLUMN;

Rgb packed(const Pixel& p, int variant) {
    uint32_t noise = hash(p.x, p.y, variant, 31);
    // Mottled: two slow waves that repeat every tile, broken by grains.
    float m = std::sin(TAU * p.a / 20.0f + 1.1f) * std::sin(TAU * p.b / 40.0f + 0.4f) +
              0.5f * std::sin(TAU * (p.a - p.b) / 13.3333f);
    int k = m > 0.6f ? 2 : 1;
    if (pick(noise, 7) == 0) k = 0;
    else if (pick(noise, 11) == 0) k = 2;
    // Cart ruts running along the yard (or across it): a groove in shade with a lit lip.
    if (variant == PACKED_RUTS) {
        for (float r : {-7.0f, 7.0f}) {
            float d = p.b - r;
            if (std::fabs(d) < 1.5f) return step(Mat::SAND, 0);
            if (d < -1.5f && d > -2.7f) return step(Mat::SAND, 3);
        }
    }
    // Straw and a stone or two.
    if (variant == 3 && std::fabs(p.b - 0.4f * p.a + 3.0f) < 0.6f && std::fabs(p.a) < 5.0f) return step(Mat::CANVAS, 3);
    if (variant == 2 && blot(p, 5.0f, 3.0f) < 1.5f) return step(Mat::STONE, 3);
    if (variant == PACKED_TUFTS) {
        // Tufts of grass that took hold where no cart runs.
        for (int i = 0; i < 6; ++i) {
            uint32_t h = hash(i, 7, 13);
            float ca = float(pick(h, 30)) - 15.0f, cb = float(pick(h >> 8, 30)) - 15.0f;
            float d = std::fabs(p.a - ca) + std::fabs(p.b - cb);
            if (d < 3.2f && pick(noise, 3) != 0) return step(i % 2 ? Mat::OLIVE : Mat::FROND, d < 1.5f ? 3 : 2);
        }
    }
    return step(Mat::SAND, k);
}

// ---- sea: the picture under the water shader, and what shows where it is off ----

Rgb sea(const Pixel& p, int variant) {
    uint32_t noise = hash(p.x, p.y, variant, 41);
    float v = p.b + 2.0f * std::sin(TAU * p.a / Depot::TILE_LAYOUT + float(variant));
    float f = wrap(v, Depot::TILE_LAYOUT / 4.0f) / (Depot::TILE_LAYOUT / 4.0f);
    int k = 1;
    if (f < 0.12f) k = 2;
    else if (f > 0.8f) k = 0;
    if (pick(noise, 97) == 0) k = 3;
    return step(Mat::SEA, k);
}

// ---- quay deck: planks along the quay, nailed where they butt ----

Rgb planks(const Pixel& p, int variant) {
    constexpr float BOARD = 8.0f;
    uint32_t noise = hash(p.x, p.y, variant, 57);
    if (variant == Depot::DECK_EDGE_COLUMN && p.b < -13.0f) {
        // The deck's seaward edge: a heavy timber kerb, bolted down, its face in shade.
        if (p.b < -18.8f) return step(Mat::TIMBER, 0);
        if (p.b < -17.4f) return step(Mat::TIMBER, 3);
        if (std::fabs(wrap(p.a + HALF, 10.0f) - 5.0f) < 0.8f && std::fabs(p.b + 15.5f) < 0.8f) return step(Mat::STEEL, 2);
        if (p.b > -13.9f) return step(Mat::TIMBER, 0);
        return step(Mat::TIMBER, pick(noise, 9) == 0 ? 1 : 2);
    }
    int board = int(std::floor((p.b + HALF) / BOARD));
    float ub = wrap(p.b + HALF, BOARD);
    if (ub < 1.0f) return step(Mat::TIMBER, 0);
    // Where this board butts against the next one inside the tile.
    float butt = -14.0f + float(pick(hash(board & 7, variant, 3), 27));
    float ua = p.a - butt;
    if (std::fabs(ua) < 0.55f) return step(Mat::TIMBER, 0);
    if (std::fabs(std::fabs(ua) - 2.0f) < 0.5f && (std::fabs(ub - 2.6f) < 0.5f || std::fabs(ub - 6.2f) < 0.5f))
        return step(Mat::STEEL, 1);  // nail heads
    int base = 2;
    uint32_t tone = hash(board & 7, 9);
    if (pick(tone, 4) == 0) base = 1;
    int k = base;
    if (ub < 2.0f) k = 3;
    else if (ub > BOARD - 1.0f) k = 1;
    // Grain: a few darker streaks along each board.
    else if (pick(hash(board & 7, int(std::floor(ub * 2.0f)), int(std::floor((p.a + 40.0f) / 5.0f)), variant), 7) == 0)
        k = base - 1;
    else if (pick(noise, 19) == 0)
        k = base + 1;
    Rgb c = step(Mat::TIMBER, k);
    switch (variant) {
        case 3: {  // a tar stain
            float d = blot(p, 5.0f, -3.0f);
            if (d < 6.0f && (d < 4.0f || pick(noise, 2) == 0)) return blend(c, step(Mat::STEEL, 0), 0.55f);
            break;
        }
        case 6: {  // an iron mooring ring set in the deck
            float d = blot(p, -3.0f, 4.0f);
            if (d > 3.0f && d < 4.4f) return step(Mat::STEEL, p.a + p.b < 1.0f ? 3 : 1);
            break;
        }
        default: break;
    }
    return c;
}

// ---- dune: sand held by tufts of marram grass ----

Rgb dune(const Pixel& p, int variant) {
    // Blades stand up from a few roots: a pixel belongs to a blade when it lies above its root on
    // the screen, within the blade's lean.
    for (int i = 0; i < 5; ++i) {
        uint32_t h = hash(i, variant, 77);
        float ra = float(pick(h, 26)) - 13.0f, rb = float(pick(h >> 8, 26)) - 13.0f;
        // Root in picture pixels.
        float rx = float(W) * 0.5f + (ra + rb), ry = float(H) * 0.5f + (rb - ra) * 0.5f;
        float up = ry - (float(p.y) + 0.5f);
        if (up < 0.0f || up > 7.0f) continue;
        for (int blade = -2; blade <= 2; ++blade) {
            float bx = rx + float(blade) * (0.6f + 0.25f * up);
            if (std::fabs(float(p.x) + 0.5f - bx) < 0.55f && up < 7.0f - std::fabs(float(blade)))
                return step(blade < 0 ? Mat::OLIVE : Mat::FROND, up > 4.0f ? 3 : 2);
        }
    }
    return sand(p, variant, variant == 3 ? Litter::SHELLS : Litter::NONE, Mat::SAND, 2);
}

// The plain rows show small things now and then, so any mix of their eight pictures reads as one
// ground; the worn and littered rows carry the larger marks a level sprinkles in.
constexpr Wear QUAY_WEAR[8] = {Wear::NONE, Wear::NONE, Wear::NONE, Wear::NONE,
                               Wear::NONE, Wear::SAND_JOINTS, Wear::CRACK, Wear::WEEDS};
constexpr Wear WORN_WEAR[8] = {Wear::OIL,     Wear::DRAIN, Wear::ROPE,  Wear::PUDDLE,
                               Wear::MISSING, Wear::DRIFT, Wear::DRAIN, Wear::OIL};
constexpr Litter SAND_LITTER[8] = {Litter::NONE,    Litter::NONE,   Litter::NONE,    Litter::NONE,
                                   Litter::PEBBLES, Litter::SHELLS, Litter::SEAWEED, Litter::FOOTPRINTS};
constexpr Litter BEACH_LITTER[8] = {Litter::DRIFTWOOD, Litter::ROPE,    Litter::SEAWEED,    Litter::SHELLS,
                                    Litter::PEBBLES,   Litter::DRIFTWOOD, Litter::FOOTPRINTS, Litter::SEAWEED};

static_assert(WORN_WEAR[Depot::DRIFT_COLUMN] == Wear::DRIFT);

Rgb paint(Row row, int variant, const Pixel& p) {
    switch (row) {
        case Row::QUAY: return quay(p, variant, QUAY_WEAR[variant]);
        case Row::QUAY_WORN: return quay(p, variant, WORN_WEAR[variant]);
        case Row::SAND: return sand(p, variant, SAND_LITTER[variant], Mat::SAND, 2);
        case Row::BEACH_LITTER: return sand(p, variant, BEACH_LITTER[variant], Mat::SAND, 2);
        case Row::WATER: return sea(p, variant);
        case Row::PLANKS: return planks(p, variant);
        case Row::WET_SAND: {
            Rgb c = sand(p, variant, SAND_LITTER[variant], Mat::SAND, 1);
            // Shallow pools the tide left, showing the sky.
            float d = blot(p, -6.0f + 3.0f * float(variant % 3), 5.0f - 2.0f * float(variant % 4));
            if ((variant == 2 || variant == 6) && d < 3.5f) return step(Mat::SEA, d > 2.5f ? 2 : 3);
            return blend(c, step(Mat::SEA, 1), 0.2f);
        }
        case Row::DUNE: return dune(p, variant);
        case Row::PACKED_SAND: return packed(p, variant);
    }
    return {0, 0, 0};
}

}  // namespace

Image PortTileArt::atlas() {
    Image img(W * Depot::TILE_COLUMNS, H * Depot::TILE_ROWS, Image::Format::RGBA8);
    for (int row = 0; row < Depot::TILE_ROWS; ++row)
        for (int variant = 0; variant < Depot::TILE_COLUMNS; ++variant)
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    Pixel p = at(x, y);
                    if (!inside(p)) continue;
                    Rgb c = paint(Row(row), variant, p);
                    img.set_pixel(variant * W + x, row * H + y, to_color(c));
                }
    return img;
}

std::map<std::string, Image> PortTileArt::all() {
    return {{Depot::TILES_PICTURE, atlas()}};
}

}  // namespace qrv::forge
