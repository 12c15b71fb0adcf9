/*
 * Paints four tree pictures pixel by pixel and returns them keyed by output path. Each tree starts
 * as a Painting, which holds the picture beside a map of the material on each pixel. Tapered limbs
 * go on first, then a crown of leaf clusters, then a piece of trunk again in front, and the
 * outline last. The order matters because later steps read the map that earlier ones wrote: the
 * fringe looks for leaves, the outline for empty pixels beside painted ones. Scatter and speckle
 * come from seeds fixed by the variant number.
 */
#include "tools/forge/flanders_tree_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/random_number_generator.h"
#include "engine/core/stable_hash.h"
#include "tools/forge/palette.h"

namespace qrv::forge {

namespace {

constexpr int W = FlandersTreeArt::TREE_SIZE.x;
constexpr int H = FlandersTreeArt::TREE_SIZE.y;

// Reddish-brown bark and two leaf ramps, darkest first; index 0 is the outline.
constexpr Rgb BARK[5] = {hex(0x24170f), hex(0x3f291b), hex(0x5f3d27), hex(0x7e5436), hex(0x9c6c45)};
constexpr Rgb WILLOW[6] = {hex(0x1f2a16), hex(0x32421f), hex(0x4a5e2a),
                           hex(0x65793a), hex(0x849746), hex(0xa3b05a)};
constexpr Rgb POPLAR[6] = {hex(0x1a2717), hex(0x2b3d22), hex(0x3f562d),
                           hex(0x58703a), hex(0x738a47), hex(0x90a355)};

enum class Stuff : uint8_t { NONE, BARK, LEAF };

// The picture and its material map, kept in step by set, which writes both. Reading outside gives
// NONE and writing outside does nothing, so the painters may run past the edges without checking.
struct Painting {
    Image image{W, H, Image::Format::RGBA8};
    std::vector<Stuff> stuff = std::vector<Stuff>(size_t(W * H), Stuff::NONE);

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < W && y < H; }
    Stuff at(int x, int y) const { return inside(x, y) ? stuff[size_t(y * W + x)] : Stuff::NONE; }
    void set(int x, int y, Rgb c, Stuff s) {
        if (!inside(x, y)) return;
        image.set_pixel(x, y, Color(float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, 1.0f));
        stuff[size_t(y * W + x)] = s;
    }
};

uint32_t hash(int a, int b, int c) {
    return hash_ints32({int64_t(a), int64_t(b), int64_t(c)});
}
float unit(uint32_t h) {
    return float(h & 0xffffu) / 65535.0f;
}

// Points toward the light; y grows downward, so the negative y is up. A positive dot product with
// it means the lit side.
const Vector2 LIGHT = Vector2(-0.52f, -0.85f).normalized();

// One radius for each point, in the same order: paint_limb reads the radii by point index, so the
// two lists must be equally long.
struct Limb {
    std::vector<Vector2> points;
    std::vector<float> radii;
};

// A tapering limb: lit on its left, shaded on its right, with vertical bark streaks.
void paint_limb(Painting& p, const Limb& limb, int seed) {
    for (size_t k = 0; k + 1 < limb.points.size(); ++k) {
        const Vector2 a = limb.points[k], b = limb.points[k + 1];
        const float ra = limb.radii[k], rb = limb.radii[k + 1];
        const float r = std::max(ra, rb) + 1.0f;
        const int x0 = int(std::floor(std::min(a.x, b.x) - r)), x1 = int(std::ceil(std::max(a.x, b.x) + r));
        const int y0 = int(std::floor(std::min(a.y, b.y) - r)), y1 = int(std::ceil(std::max(a.y, b.y) + r));
        const Vector2 d = b - a;
        const float len2 = std::max(1e-6f, d.length_squared());
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                // Trunks stand flat on the ground: nothing below the foot's row.
                if (y > FlandersTreeArt::FOOT.y + 1) continue;
                const Vector2 q(float(x) + 0.5f, float(y) + 0.5f);
                // Clamping to the segment's ends rounds them off, which closes the joint where the
                // next segment bends away.
                const float t = std::clamp((q - a).dot(d) / len2, 0.0f, 1.0f);
                const Vector2 off = q - (a + d * t);
                const float w = ra + (rb - ra) * t;
                if (off.length() > w) continue;
                // Only the sideways offset counts. With a radius of 8, a pixel 4 left of the axis
                // gives 0.5 and step 4, one on the axis gives 0 and step 3, and one 6 to the right
                // gives -0.75 and step 1.
                const float lit = -off.x / std::max(w, 0.5f);
                int step = lit > 0.45f ? 4 : lit > -0.05f ? 3 : lit > -0.6f ? 2 : 1;
                // Dividing y by 3 gives three rows the same hash, so a darker mark runs downward.
                // The floor of 1 keeps the outline colour out of the bark.
                if (w >= 2.5f && hash(x, y / 3, seed) % 7u == 0u) step = std::max(1, step - 1);
                p.set(x, y, BARK[step], Stuff::BARK);
            }
    }
}

struct Cluster {
    Vector2 centre;
    Vector2 radius;
};

// The crown: a shaded underlayer over every cluster's area, then each cluster lit from the upper left
// toward its own centre and the crown's, with leaf speckles; the gaps between clusters stay dark.
void paint_crown(Painting& p, std::vector<Cluster> clusters, const Rgb* ramp, Vector2 crown_centre,
                 Vector2 crown_radius, int seed) {
    // Tells whether a pixel lies in the cluster's ellipse after grow is added to both radii, which
    // must stay above zero. The edge is pulled in by up to 12 percent, by one amount for each
    // ninth of a radian, so the rim comes out notched.
    auto ragged = [&](const Cluster& c, int x, int y, float grow) {
        const Vector2 n =
            (Vector2(float(x) + 0.5f, float(y) + 0.5f) - c.centre) / (c.radius + Vector2(grow, grow));
        const float angle = std::atan2(n.y, n.x);
        const float edge = 1.0f - 0.12f * unit(hash(int(std::floor(angle * 9.0f)), int(c.centre.x), seed));
        return n.length_squared() < edge * edge;
    };
    // The whole underlayer goes down before the first lit pixel. Done cluster by cluster together
    // with the lighting, a later dark area would cover its neighbours' lit leaves.
    for (const Cluster& c : clusters) {
        const int x0 = int(c.centre.x - c.radius.x - 3), x1 = int(c.centre.x + c.radius.x + 3);
        const int y0 = int(c.centre.y - c.radius.y - 3), y1 = int(c.centre.y + c.radius.y + 3);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (ragged(c, x, y, 2.0f)) p.set(x, y, ramp[1], Stuff::LEAF);
    }
    // Painted from the top down, so lower clusters overlap the undersides of those above; ties
    // keep their given order. The list is taken by value because it is reordered here.
    std::stable_sort(clusters.begin(), clusters.end(),
                     [](const Cluster& a, const Cluster& b) { return a.centre.y < b.centre.y; });
    for (const Cluster& c : clusters) {
        const int x0 = int(c.centre.x - c.radius.x - 2), x1 = int(c.centre.x + c.radius.x + 2);
        const int y0 = int(c.centre.y - c.radius.y - 2), y1 = int(c.centre.y + c.radius.y + 2);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                // This is one pixel inside the cluster, while the underlayer reached two outside,
                // so a dark rim about three pixels wide stays wherever no neighbour covers it.
                if (!ragged(c, x, y, -1.0f)) continue;
                const Vector2 q(float(x) + 0.5f, float(y) + 0.5f);
                const Vector2 own = (q - c.centre) / c.radius;
                const Vector2 whole = (q - crown_centre) / crown_radius;
                const float speckle = unit(hash(x / 2, y / 2, seed + 7)) - 0.5f;
                // The cluster's own roundness weighs more than the crown's. At the centre of both,
                // with no speckle, v is 0 and gives step 3; on the lit rim of a cluster in
                // mid-crown, a dot product of 0.9 adds about 0.68 and gives step 5.
                const float v = 0.75f * own.dot(LIGHT) + 0.55f * whole.dot(LIGHT) + 0.45f * speckle;
                const int step = v > 0.62f ? 5 : v > 0.22f ? 4 : v > -0.2f ? 3 : v > -0.62f ? 2 : 1;
                p.set(x, y, ramp[step], Stuff::LEAF);
            }
    }
}

// A one-pixel outline around everything, in each material's darkest step.
void outline(Painting& p, const Rgb* leaf) {
    // New outline pixels wait in a list until the scan ends. Painted at once, they would count as
    // neighbours of the next empty pixel and the line would spread.
    std::vector<std::pair<int, Stuff>> add;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (p.at(x, y) != Stuff::NONE) continue;
            Stuff s = Stuff::NONE;
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                if (Stuff n = p.at(x + dx, y + dy); n != Stuff::NONE) s = s == Stuff::LEAF ? s : n;
            if (s != Stuff::NONE) add.push_back({y * W + x, s});
        }
    for (auto [i, s] : add)
        p.set(i % W, i / W, s == Stuff::LEAF ? leaf[0] : BARK[0], s);
}

// Willow fringe: short strands hanging from the crown's lower edge.
void paint_fringe(Painting& p, const Rgb* ramp, int seed) {
    // Each column is worked on its own. This must run before the outline, whose leaf pixels are
    // marked LEAF too and would be taken for the crown's edge.
    for (int x = 0; x < W; ++x) {
        int bottom = -1;
        for (int y = H - 1; y >= 0; --y)
            if (p.at(x, y) == Stuff::LEAF) {
                bottom = y;
                break;
            }
        if (bottom < 0) continue;
        // Weeping streaks down the lower crown, catching the light on every third column.
        const int streak = 10 + int(unit(hash(x, 5, seed)) * 16.0f);
        for (int y = bottom - streak; y <= bottom; ++y)
            if (p.at(x, y) == Stuff::LEAF && x % 3 == 0)
                p.set(x, y, ramp[(y + x) % 7 < 3 ? 3 : 2], Stuff::LEAF);
        if (x % 2 != 0) continue;
        // From 4 to 24 pixels. A length of 10 gives four lighter pixels and then six darker ones.
        // Painted pixels are passed over, so a strand hangs behind the trunk.
        const int length = 4 + int(unit(hash(x, 3, seed)) * 20.0f);
        for (int k = 1; k <= length; ++k)
            if (p.at(x, bottom + k) == Stuff::NONE)
                p.set(x, bottom + k, ramp[k < length / 2 ? 3 : 2], Stuff::LEAF);
    }
}

Image poplar(int variant) {
    Painting p;
    const bool lean = variant == 2;
    const int seed = 40 + variant;
    // The skeleton the leaf-loss art paints its bare branches on.
    const Vector2 base = lean ? Vector2(163, 260) : Vector2(182, 274);
    const Vector2 fork = lean ? Vector2(160, 203) : Vector2(180, 220);
    const Vector2 upper = lean ? Vector2(149, 161) : Vector2(189, 168);
    const Vector2 tip = lean ? Vector2(153, 116) : Vector2(185, 124);
    const Vector2 foot(float(FlandersTreeArt::FOOT.x), float(FlandersTreeArt::FOOT.y));
    // The round end of radius 8.5 would reach below the ground; paint_limb cuts it off one row
    // under the foot, which leaves a flat base.
    paint_limb(p, {{foot + Vector2(0, 1), base, fork, upper, tip}, {8.5f, 6.6f, 5.2f, 3.6f, 1.2f}}, seed);
    // Root flare.
    paint_limb(p, {{foot + Vector2(-11, 1), foot + Vector2(-3, -9)}, {2.2f, 3.5f}}, seed);
    paint_limb(p, {{foot + Vector2(11, 1), foot + Vector2(3, -9)}, {2.2f, 3.5f}}, seed);
    const float side = lean ? -1.0f : 1.0f;
    paint_limb(p, {{fork, fork + Vector2(-24, -24), fork + Vector2(-46, -44)}, {4.0f, 2.4f, 1.2f}}, seed);
    paint_limb(
        p, {{fork + Vector2(0, -13), fork + Vector2(18, -22), fork + Vector2(39, -50)}, {3.4f, 2.0f, 0.9f}},
        seed);
    paint_limb(
        p, {{upper, upper + Vector2(19 * side, -13), upper + Vector2(29 * side, -42)}, {3.0f, 1.8f, 0.8f}},
        seed);

    // The crown: a tall flame along the upper trunk, over the four leaf clusters the leaf-loss art keeps.
    std::vector<Cluster> clusters;
    if (lean)
        clusters = {
            {{131, 111}, {27, 29}}, {{182, 136}, {20, 29}}, {{117, 181}, {24, 25}}, {{155, 201}, {22, 15}}};
    else
        // The last two fill the crown's left flank, where the crown debris is cut from.
        clusters = {{{197, 124}, {26, 28}}, {{164, 159}, {19, 22}}, {{208, 188}, {20, 28}},
                    {{151, 215}, {18, 16}}, {{140, 140}, {24, 26}}, {{138, 168}, {22, 18}}};
    // Seeded by the variant alone. The clusters share one sequence of draws, so an extra draw in
    // the loop moves the clusters after it.
    RandomNumberGenerator random(uint64_t(7100 + variant));
    const Vector2 top = tip + Vector2(lean ? -8.0f : 0.0f, -44.0f);
    for (int k = 0; k < 30; ++k) {
        const float t = float(k) / 29.0f;  // 0 at the top, 1 at the crown's foot
        const Vector2 spine = t < 0.5f ? top + (upper - top) * (t / 0.5f)
                                       : upper + (fork + Vector2(0, 16) - upper) * ((t - 0.5f) / 0.5f);
        // The crown's half-width is 12 at the top and grows to about 55.7 at t = 0.8, where the
        // min holds it level. With the factor 0.75 below, centres stray at most about 42 pixels
        // sideways.
        const float half = 12.0f + 44.0f * std::sin(std::min(1.0f, t * 1.25f) * 1.45f);
        const Vector2 at =
            spine + Vector2(random.randf_range(-half, half) * 0.75f, random.randf_range(-6.0f, 6.0f));
        const float r = 9.0f + 9.0f * t + random.randf_range(-2.0f, 3.0f);
        clusters.push_back({at, {r, r * random.randf_range(1.05f, 1.3f)}});
    }
    // Centre and radii only steer the shading across the whole crown; they clip nothing, so
    // clusters may reach past them.
    const Vector2 centre = (top + fork) * 0.5f + Vector2(0, -6);
    paint_crown(p, clusters, POPLAR, centre, {52, 80}, seed);
    // Trunk glimpses inside the crown's lower half.
    paint_limb(p, {{fork + Vector2(0, 6), fork}, {4.6f, 4.4f}}, seed);
    outline(p, POPLAR);
    // A member of a local is not moved on return by itself; without the move the picture would be
    // copied.
    return std::move(p.image);
}

Image willow(int variant) {
    Painting p;
    const int seed = 20 + variant;
    const float side = variant == 0 ? 1.0f : -1.0f;
    const Vector2 foot(float(FlandersTreeArt::FOOT.x), float(FlandersTreeArt::FOOT.y));
    // A short, thick pollard trunk forking into a few limbs under a round head.
    const Vector2 knee = foot + Vector2(3 * side, -52);
    paint_limb(p, {{foot + Vector2(0, 1), foot + Vector2(1 * side, -26), knee}, {12.0f, 10.0f, 9.0f}}, seed);
    paint_limb(p, {{foot + Vector2(-16, 1), foot + Vector2(-5, -12)}, {2.6f, 4.5f}}, seed);
    paint_limb(p, {{foot + Vector2(15, 1), foot + Vector2(5, -12)}, {2.6f, 4.5f}}, seed);
    paint_limb(p, {{knee, knee + Vector2(-30, -42), knee + Vector2(-58, -66)}, {6.5f, 4.0f, 1.5f}}, seed);
    paint_limb(p, {{knee, knee + Vector2(6 * side, -50), knee + Vector2(2 * side, -96)}, {7.0f, 4.4f, 1.6f}},
               seed);
    paint_limb(p, {{knee, knee + Vector2(34, -38), knee + Vector2(64, -58)}, {6.0f, 3.6f, 1.4f}}, seed);

    RandomNumberGenerator random(uint64_t(7000 + variant));
    const Vector2 centre = foot + Vector2(4 * side, -146);
    const Vector2 radius(variant == 0 ? 106.0f : 94.0f, variant == 0 ? 74.0f : 80.0f);
    std::vector<Cluster> clusters;
    // A round head: clusters over the whole ellipse, its underside flattened a little.
    for (int k = 0; k < 54; ++k) {
        const float a = random.randf_range(-3.1416f, 3.1416f);
        // The square root spreads the clusters evenly over the area, where a plain random distance
        // would crowd them round the middle. A draw of 0.25 lands halfway out.
        const float d = std::sqrt(random.randf());
        Vector2 at = centre + Vector2(std::cos(a) * radius.x * 0.8f, std::sin(a) * radius.y * 0.78f) * d;
        // Clusters that fall lower are lifted to this line, 37 pixels below the centre for variant
        // 0 and 40 for variant 1.
        at.y = std::min(at.y, centre.y + radius.y * 0.5f);
        const float r = random.randf_range(14.0f, 24.0f) * (at.y > centre.y ? 0.85f : 1.0f);
        clusters.push_back({at, {r * 1.15f, r}});
    }
    paint_crown(p, clusters, WILLOW, centre, radius, seed);
    paint_fringe(p, WILLOW, seed);
    // The trunk shows under the crown again where the head is thin.
    paint_limb(p,
               {{foot + Vector2(0, 1), foot + Vector2(1 * side, -26), foot + Vector2(2 * side, -40)},
                {12.0f, 10.0f, 9.5f}},
               seed);
    outline(p, WILLOW);
    return std::move(p.image);
}

}  // namespace

Image FlandersTreeArt::tree(int variant) {
    // Numbers below 2 give a willow and the rest a poplar, of which only 2 leans.
    return variant < 2 ? willow(variant) : poplar(variant);
}

std::map<std::string, Image> FlandersTreeArt::all() {
    std::map<std::string, Image> out;
    for (int v = 0; v < 4; ++v)
        out["dev/flanders/foliage_tree_" + std::to_string(v) + ".png"] = tree(v);
    return out;
}

}  // namespace qrv::forge
