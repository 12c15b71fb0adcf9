/*
 * Holds the timing and spawning arithmetic of the zombie mode as functions without state of their
 * own. Times run through wave_at_time, wave_card and spawn_interval. For places, spawn_sites lists
 * candidates, plausible_view and peer_view settle which areas count as seen, and choose_spawn
 * scores the candidates with the help of bank_of, spawn_sector and crowding. The caller keeps the
 * recent sectors, oldest first, and passes in the generator, the one argument that choose_spawn's
 * random draws advance.
 */
#include "game/zombies/zombie_waves.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/core/random_number_generator.h"
#include "game/flanders/landscape.h"

namespace qrv::zombies {

using flanders::Landscape;

namespace {

constexpr double TAU = 2.0 * 3.14159265358979323846;
// Seconds of slack for rounding in summed times: 24.99995 already counts as 25. wave_at_time and
// wave_card must both apply it, or the card would change at another moment than the wave.
constexpr double ALLOWANCE = 0.0001;

// The % operator keeps the sign of its left operand, so -2 % 8 is -2; adding b and reducing again
// gives 6. b must be positive.
int posmod(int a, int b) { return ((a % b) + b) % b; }

bool away_from_banks(Vector2 cell) { return Landscape::bank_distance(cell, false) > ZombieWaves::BANK_CLEARANCE; }

}  // namespace

int64_t ZombieWaves::wave_at_time(double time) {
    if (!std::isfinite(time) || time + ALLOWANCE < FIRST_WAVE_SECONDS) return 1;
    // At 70 seconds, 45.0001 / 45 floors to 1, which makes wave 3.
    return 2 + int64_t(std::floor((time + ALLOWANCE - FIRST_WAVE_SECONDS) / WAVE_SECONDS));
}

std::string ZombieWaves::wave_card(int64_t wave, double elapsed) {
    // Wave 2 ends at 25 + 45 = 70, so at 30 seconds 39.9999 are left and the card shows 0:40. Once
    // the end has passed it stays at 0:00.
    const double ends = FIRST_WAVE_SECONDS + double(wave - 1) * WAVE_SECONDS;
    const double left = std::clamp(ends - elapsed - ALLOWANCE, 0.0, WAVE_SECONDS);
    const int seconds = int(std::ceil(left));
    char text[64];
    std::snprintf(text, sizeof text, CARD_FORMAT, int(wave), seconds / 60, seconds % 60);
    return text;
}

double ZombieWaves::spawn_interval(int64_t wave, int fighters) {
    // Wave 4 gives 6.4 * 0.74^3, about 2.59 seconds, and 1.92 with two fighters. The ceiling holds
    // waves 1 to 3, and the floor of 0.58 applies from wave 9 on, before the division by fighters.
    const double base = 6.4 * std::pow(0.74, double(std::max<int64_t>(1, wave) - 1));
    const double ceiling = wave <= 1 ? 3.65 : 3.5;
    return std::clamp(base, 0.58, ceiling) / (1.0 + 0.35 * double(std::max(1, fighters) - 1));
}

int ZombieWaves::spawn_sector(Vector2 direction) {
    const double angle = std::atan2(double(direction.y), double(direction.x));
    // Straight up is (0, -1): the angle is a quarter turn negative, which rounds to -2 and wraps
    // to sector 6. A zero direction falls into sector 0.
    return posmod(int(std::lround(angle * 8.0 / TAU)), 8);
}

ZombieWaves::Sites ZombieWaves::spawn_sites() {
    Sites s;
    for (int u = -22; u <= 22; u += 4)
        for (int v = -15; v <= 13; v += 4) {
            const Vector2 cell{float(u), float(v)};
            // The bank test works in cells, so it has to come before the projection to world
            // points.
            if (away_from_banks(cell)) s.all.push_back(Landscape::project(cell));
        }
    for (int side : {-1, 1}) {
        const float row = float(side * (Landscape::HALF_V - EDGE_INSET));
        for (int u = -24; u <= 24; u += 3) {
            const Vector2 cell{float(u), row};
            if (away_from_banks(cell)) s.edge.push_back(Landscape::project(cell));
        }
        const float column = float(side * (Landscape::HALF_U - EDGE_INSET));
        for (int v = -16; v <= 14; v += 3) s.edge.push_back(Landscape::project({column, float(v)}));
    }
    s.all.insert(s.all.end(), s.edge.begin(), s.edge.end());
    return s;
}

bool ZombieWaves::plausible_view(const Rect2& view, Vector2 fighter, const Rect2& camera_bounds, Vector2 own_view) {
    const bool finite = std::isfinite(view.position.x) && std::isfinite(view.position.y) &&
                        std::isfinite(view.size.x) && std::isfinite(view.size.y);
    if (!finite || !(view.size.x > 0.0f) || !(view.size.y > 0.0f)) return false;
    if (view.size.x > VIEW_LIMIT * camera_bounds.size.x || view.size.y > VIEW_LIMIT * camera_bounds.size.y) return false;
    if (view.size.x < 0.5f * own_view.x || view.size.y < 0.5f * own_view.y) return false;
    return view.grow(PEER_VIEW_REACH).has_point(fighter);
}

Rect2 ZombieWaves::peer_view(const std::optional<Rect2>& reported, Vector2 fighter, Vector2 local_view_size) {
    if (reported && reported->size.x > 0.0f && reported->size.y > 0.0f &&
        reported->grow(PEER_VIEW_REACH).has_point(fighter))
        return reported->grow(SPAWN_VIEW_PADDING);
    // The rectangle is built from its corner, hence half the size taken off the centre, which lies
    // 34 above the fighter.
    const Vector2 size = local_view_size * ESTIMATED_VIEW;
    const Vector2 centre = fighter + FOLLOW_OFFSET;
    return Rect2(centre - size * 0.5f, size).grow(SPAWN_VIEW_PADDING);
}

double ZombieWaves::crowding(int sector, const std::vector<int>& recent) {
    double cost = 0.0;
    for (int past : recent) {
        // Measures the shorter way round the eight sectors, so 7 and 0 are neighbours. For sector
        // 0 after {7, 0} the cost is 170 + 630, plus 760 because the last spawn was there too:
        // 1560.
        const int d = std::min(posmod(past - sector, 8), posmod(sector - past, 8));
        if (d == 0) cost += SAME_SECTOR;
        if (d == 1) cost += NEAR_SECTOR;
    }
    if (!recent.empty() && recent.back() == sector) cost += REPEATED_SECTOR;
    return cost;
}

int ZombieWaves::bank_of(Vector2 world) {
    const Vector2 cell = Landscape::cell_at(world);
    const double side = double(cell.x) - Landscape::river_center(double(cell.y));
    return side > 0.0 ? 1 : side < 0.0 ? -1 : 0;
}

std::optional<Vector2> ZombieWaves::choose_spawn(const std::vector<Vector2>& sites, const std::vector<Vector2>& living,
                                                 Vector2 target, const std::vector<Rect2>& views,
                                                 const std::vector<int>& recent, RandomNumberGenerator& random,
                                                 const std::function<bool(Vector2)>& free_at) {
    const int bank = bank_of(target);
    const float near2 = SPAWN_DISTANCE * SPAWN_DISTANCE;
    double best = std::numeric_limits<double>::infinity();
    std::optional<Vector2> choice;
    for (Vector2 site : sites) {
        bool crowded = false;
        for (Vector2 f : living) crowded = crowded || (site - f).length_squared() < near2;
        if (crowded) continue;
        bool seen = false;
        for (const Rect2& v : views) seen = seen || v.has_point(site);
        if (seen) continue;
        // Noise is drawn only for sites that passed both tests above, so moving this line would
        // change the generator's sequence. A site 400 away on the other bank with noise 50 and no
        // recent spawns scores 535.
        const double score = double((site - target).length()) + double(random.randf_range(0.0f, SCORE_NOISE)) +
                             (bank_of(site) != bank ? OTHER_BANK : 0.0) + crowding(spawn_sector(site - target), recent);
        if (!(score < best)) continue;
        // A blocked site must leave best untouched; otherwise its low score would shut out free
        // sites that score worse. An empty free_at skips the test.
        if (free_at && !free_at(site)) continue;
        best = score;
        choice = site;
    }
    return choice;
}

}  // namespace qrv::zombies
