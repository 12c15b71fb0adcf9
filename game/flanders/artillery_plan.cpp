// The artillery range's pure parts: the barrage plan, the fire line, the damage stamp, the status
// line and the checked reading of the fire-line row. Every peer computes the same from the same seeds.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/random_number_generator.h"
#include "game/combat/blast.h"
#include "game/flanders/artillery.h"
#include "game/flanders/foliage.h"
#include "game/flanders/landscape.h"

namespace qrv::flanders {

namespace {

double smoothstep(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// The vertical gap is divided by BLAST_SCALE.y, so points at equal distance from a shell lie on an
// ellipse, not a circle.
double blast_distance(Vector2 a, Vector2 b) {
    const double dx = double(a.x) - b.x, dy = (double(a.y) - b.y) / double(Foliage::BLAST_SCALE.y);
    return std::sqrt(dx * dx + dy * dy);
}

std::string formatted(const char* pattern, int a, int b) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, pattern, a, b);
    return buffer;
}

}  // namespace

// The draws from random form one sequence: cell tries, order, heavy for each shell, then one gap
// per shell after the sort. Adding, removing or moving a draw changes everything that follows it,
// so peers must run the same sequence to hold the same plan.
std::vector<Artillery::Shell> Artillery::make_schedule(RandomNumberGenerator& random) {
    // The inner field, cut across u into three lanes; the middle one takes what the outer two leave.
    constexpr float V_LO = -18.0f, V_HI = 18.0f;
    constexpr std::array<std::array<float, 2>, 3> LANES = {{{-24.5f, -4.0f}, {-4.0f, 4.0f}, {4.0f, 24.5f}}};
    constexpr std::array<int, 3> QUOTAS = {19, INITIAL_SHELLS - 38, 19};
    constexpr double SPACING = 75.0;
    constexpr int ATTEMPTS = 16;
    std::vector<Shell> plan;
    plan.reserve(INITIAL_SHELLS);
    for (size_t lane = 0; lane < LANES.size(); ++lane)
        for (int q = 0; q < QUOTAS[lane]; ++q) {
            Vector2 cell, at;
            // Sixteen tries at a spot 75 away from the shells already placed. When they run out
            // the last try stands, so the spacing can be missed but the quota is still met.
            for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
                const float u = random.randf_range(LANES[lane][0], LANES[lane][1]);
                const float v = random.randf_range(V_LO, V_HI);
                cell = {u, v};
                at = Landscape::project(cell);
                const bool clear = std::none_of(plan.begin(), plan.end(),
                                                [at](const Shell& s) { return blast_distance(s.at, at) < SPACING; });
                if (clear) break;
            }
            Shell s;
            s.at = at;
            // The jitter of up to 9 cells loosens the sweep: a shell at u = 0 sorts anywhere from
            // -9 to 9.
            s.order = double(cell.x) + double(random.randf_range(-9.0f, 9.0f));
            s.heavy = random.randf_range(0.0f, 1.0f) > 0.1f;
            // The salt is taken from the placing order, before the sort, so it is distinct per
            // shell but does not follow the firing order.
            s.salt = int64_t(SEED) + int64_t(plan.size());
            plan.push_back(s);
        }
    // The barrage creeps from the wheat, where the players start, toward the meadow.
    std::stable_sort(plan.begin(), plan.end(), [](const Shell& a, const Shell& b) { return a.order < b.order; });
    double moment = FIRST_IMPACT;
    for (size_t i = 0; i < plan.size(); ++i) {
        plan[i].time = moment;
        double step = double(random.randf_range(0.12f, 0.31f));
        // The first eight gaps run from 0.34 to 0.53. After them shells 14, 23, 32 and so on are
        // followed by a pause of 0.50 to 0.69, while shell 5 falls under the first branch.
        if (i < 8)
            step += 0.22;
        else if (i % 9 == 5)
            step += 0.38;
        moment += step;
    }
    return plan;
}

// The generator is local, so the seed alone decides the line and building it leaves other random
// sequences untouched.
std::vector<Artillery::Shell> Artillery::build_fire_line(uint32_t seed) {
    RandomNumberGenerator random(seed);
    constexpr float INSET = 2.55f;
    const Vector2 corner = FIELD.position + Vector2(INSET, INSET);
    const Vector2 size = FIELD.size - Vector2(2.0f * INSET, 2.0f * INSET);
    std::vector<Shell> line;
    line.reserve(FIRE_LINE_COUNT);
    double across = double(random.randf_range(0.0f, 1.0f));
    for (int i = 0; i < FIRE_LINE_COUNT; ++i) {
        // Runs from 0 at the first shell to 1 at the last, which needs FIRE_LINE_COUNT above 1.
        const double progress = double(i) / double(FIRE_LINE_COUNT - 1);
        // The step wraps at the far edge: 0.8 + 0.5 gives 0.3. Before the scatter, consecutive
        // shells are at least 0.26 of the width apart.
        across = std::fmod(across + double(random.randf_range(0.26f, 0.6f)), 1.0);
        Vector2 cell(float(double(corner.x) + double(size.x) * progress), float(double(corner.y) + double(size.y) * across));
        // Named variables fix the order of the two draws; as arguments of one call their order
        // would be unspecified.
        const float du = random.randf_range(-1.0f, 1.0f), dv = random.randf_range(-1.0f, 1.0f);
        cell += Vector2(du * FIRE_LINE_SCATTER.x, dv * FIRE_LINE_SCATTER.y);
        Shell s;
        s.at = Landscape::project(cell);
        // The first shell falls between 0.275 and 0.425. Times stay ascending as long as
        // FIRE_LINE_INTERVAL exceeds 0.15, twice the jitter.
        s.time = 0.35 + FIRE_LINE_INTERVAL * i + double(random.randf_range(-0.075f, 0.075f));
        s.heavy = random.randf_range(0.0f, 1.0f) < 0.9f;
        s.salt = int64_t(seed) + i;
        s.order = double(i);
        line.push_back(s);
    }
    return line;
}

// Returns true only when a byte of the mask changed, so a hit outside it, or on ground already
// saturated, reports false.
bool Artillery::stamp_damage(Image& mask, Vector2 at, double size, int64_t salt) {
    if (mask.get_format() != Image::Format::L8 || mask.is_empty() || !at.is_finite() || !std::isfinite(size) ||
        !(size > 0.0))
        return false;
    const double px = (double(at.x) - DAMAGE_BOUNDS.position.x) / MASK_SCALE;
    const double py = (double(at.y) - DAMAGE_BOUNDS.position.y) / MASK_SCALE;
    const double r = size * 0.69 / MASK_SCALE;
    const double ex = r, ey = 0.65 * r;
    // The ellipse's box, clipped to the mask; far outside it nothing is visited.
    const double lo_x = std::floor(px - 1.05 * ex), hi_x = std::ceil(px + 1.05 * ex);
    const double lo_y = std::floor(py - 1.05 * ey), hi_y = std::ceil(py + 1.05 * ey);
    const int w = mask.get_width(), h = mask.get_height();
    if (hi_x <= 0.0 || hi_y <= 0.0 || lo_x >= w || lo_y >= h) return false;
    // The bounds are clamped as doubles before the cast, because converting a double outside the
    // range of int is undefined.
    const int x0 = int(std::max(0.0, lo_x)), x1 = int(std::min(double(w), hi_x));
    const int y0 = int(std::max(0.0, lo_y)), y1 = int(std::min(double(h), hi_y));
    uint8_t* data = mask.data();
    bool changed = false;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const double ox = (x + 0.5 - px) / ex, oy = (y + 0.5 - py) / ey;
            // Noise picked by pixel and salt shifts the distance, which makes the rim ragged.
            const double grit = (double(combat::Blast::sample(x, y, salt)) - 0.5) * 0.19;
            const double radial = std::sqrt(ox * ox + oy * oy) + grit;
            // Full strength 0.96 up to distance 0.36, nothing from 1.02 on; halfway, at 0.69, it
            // is 0.48.
            const double amount = (1.0 - smoothstep(0.36, 1.02, radial)) * 0.96;
            if (amount <= 0.0) continue;
            uint8_t& cell = data[size_t(y) * size_t(w) + size_t(x)];
            // Damage combines by what is left undamaged: two hits of 0.48 give 1 - 0.52 * 0.52,
            // about 0.73.
            const double old = cell / 255.0;
            // Repeated hits saturate toward full; one never passes 0.96.
            const double value = 1.0 - (1.0 - old) * (1.0 - amount);
            const auto next = uint8_t(std::clamp(std::lround(value * 255.0), 0L, 255L));
            if (next != cell) changed = true;
            cell = next;
        }
    return changed;
}

// The order of the tests is the priority: waiting hides everything else, and a running fire line
// is reported even after the barrage has finished.
std::string Artillery::status_text(const Status& s) {
    if (s.online && !s.live) return WAITING_TEXT;
    if (s.line_active) return formatted(LINE_FORMAT, s.line_hits, FIRE_LINE_COUNT);
    if (s.finished) return {};
    if (s.impact_count <= 0) return BEFORE_TEXT;
    if (s.impact_count < INITIAL_SHELLS) return formatted(SHELLING_FORMAT, s.impact_count, INITIAL_SHELLS);
    return LAST_TEXT;
}

}  // namespace qrv::flanders
