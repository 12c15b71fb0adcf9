// The zombie attack's clock and spawning rules: the waves and their card at their edges, the wait
// between spawns by wave and seats, the sectors, the field's sites, the views counted, the crowding
// of directions and the choice of a site (a table each).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/random_number_generator.h"
#include "game/flanders/landscape.h"
#include "game/zombies/zombie_waves.h"

namespace {

using namespace qrv;
using namespace qrv::zombies;
using flanders::Landscape;

// Wave 1 lasts 25 s and waves 2 and 3 last 45 s each, so the starts checked here fall at 0, 25, 70
// and 115 s.
TEST(ZombieWavesTest, WavesAndTheirCard) {
    struct Wave {
        double time;
        int64_t wave;
    };
    // A time a hair short of a start already counts as the next wave: 24.99995 is 0.00005 s early
    // and gives 2, while 24.9998, 0.0002 s early, still gives 1. NaN falls back to wave 1.
    for (const Wave w : {Wave{0.0, 1}, Wave{24.9998, 1}, Wave{24.99995, 2}, Wave{25.0, 2}, Wave{69.99, 2},
                         Wave{70.0, 3}, Wave{115.0, 4}, Wave{std::numeric_limits<double>::quiet_NaN(), 1}})
        EXPECT_EQ(ZombieWaves::wave_at_time(w.time), w.wave) << w.time;
    struct Card {
        int64_t wave;
        double elapsed;
        const char* text;
    };
    // The card shows the time left in its wave, rounded up to whole seconds: wave 3 ends at 115 s,
    // so at 100.2 s the 14.8 s left read 0:15. It is held between zero and the wave's own length,
    // so wave 2 asked at 10 s shows 0:45, not 1:00.
    for (const Card c : {Card{1, 0.0, "Волна 1  ·  0:25"}, Card{2, 25.0, "Волна 2  ·  0:45"},
                         Card{2, 10.0, "Волна 2  ·  0:45"}, Card{1, 24.5, "Волна 1  ·  0:01"},
                         Card{1, 30.0, "Волна 1  ·  0:00"}, Card{3, 100.2, "Волна 3  ·  0:15"}})
        EXPECT_EQ(ZombieWaves::wave_card(c.wave, c.elapsed), c.text) << c.wave << " at " << c.elapsed;
}

TEST(ZombieWavesTest, SpawnWaitByWaveAndSeats) {
    struct Case {
        int64_t wave;
        int seats;
        double seconds;
    };
    // Wave 1 has its own wait of 3.65 s. Later waits follow 6.4 * 0.74^(wave - 1), held between
    // 0.58 and 3.5: wave 3 would give 3.505 and is cut to 3.5, wave 9 would give 0.576 and is
    // raised to 0.58. Each further seat adds 0.35 to the divisor, applied after the limits, so
    // three seats in wave 9 wait 0.58 / 1.7, about 0.34 s.
    const Case cases[] = {
        {1, 1, 3.65},        {2, 1, 3.5},         {3, 1, 3.5},         {4, 1, 6.4 * 0.74 * 0.74 * 0.74},
        {9, 1, 0.58},        {30, 1, 0.58},       {1, 2, 3.65 / 1.35}, {1, 3, 3.65 / 1.7},
        {9, 3, 0.58 / 1.7},
    };
    for (const Case& c : cases) EXPECT_NEAR(ZombieWaves::spawn_interval(c.wave, c.seats), c.seconds, 1e-9) << c.wave;
    EXPECT_EQ(ZombieWaves::FIRST_SPAWN, 0.9);
}

TEST(ZombieWavesTest, SectorsSitesAndViews) {
    struct Sector {
        Vector2 direction;
        int sector;
    };
    // The eight 45-degree sectors are centred on the axes and diagonals, so a direction slightly
    // to either side of an axis keeps that axis's number. The two -0.01 cases check this where the
    // angle changes sign or wraps round.
    for (const Sector s : {Sector{{1, 0}, 0}, Sector{{0, 1}, 2}, Sector{{-1, 0}, 4}, Sector{{0, -1}, 6},
                           Sector{{1, 1}, 1}, Sector{{1, -1}, 7}, Sector{{1, -0.01f}, 0}, Sector{{-1, -0.01f}, 4}})
        EXPECT_EQ(ZombieWaves::spawn_sector(s.direction), s.sector) << s.direction.x << ", " << s.direction.y;

    const ZombieWaves::Sites sites = ZombieWaves::spawn_sites();
    EXPECT_EQ(sites.all.size(), 135u);
    EXPECT_EQ(sites.edge.size(), 51u);
    for (Vector2 s : sites.all) EXPECT_GT(Landscape::bank_distance(Landscape::cell_at(s), false), 1.09) << s.x;
    EXPECT_EQ(sites.all.back(), sites.edge.back());

    const Rect2 bounds(-2250, -1180, 4500, 2360);
    const Vector2 me(100, 100);
    struct View {
        const char* name;
        Rect2 view;
        bool taken;
    };
    // A claimed view may not exceed the field's 4500 by 2360, and must reach at least half the
    // host's 1280 by 720 on both axes; exactly 640 by 360 still passes. The player may stand a
    // little outside it: 170 px left of the view is accepted.
    const View views[] = {
        {"around the player", Rect2(-500, -300, 1280, 720), true},
        {"just within reach", Rect2(270, 100, 700, 400), true},
        {"too wide", Rect2(-4000, -300, 6100, 720), false},
        {"too tall", Rect2(-500, -2000, 1280, 3200), false},
        {"empty", Rect2(0, 0, 0, 720), false},
        {"not finite", Rect2(std::numeric_limits<float>::infinity(), 0, 10, 10), false},
        {"away from the player", Rect2(900, 900, 1280, 720), false},
        {"under half the host's view across", Rect2(0, 0, 600, 720), false},
        {"under half the host's view down", Rect2(0, 0, 1280, 340), false},
        {"half the host's view", Rect2(0, 0, 640, 360), true},
    };
    const Vector2 own_view(1280, 720);
    for (const View& v : views)
        EXPECT_EQ(ZombieWaves::plausible_view(v.view, me, bounds, own_view), v.taken) << v.name;
    // A view still around the player counts, grown by 75 px; else an estimate around the player.
    const Rect2 kept = ZombieWaves::peer_view(Rect2(-500, -300, 1280, 720), me, {1000, 600});
    EXPECT_EQ(kept.size, Vector2(1280 + 150, 720 + 150));
    const Rect2 estimated = ZombieWaves::peer_view(Rect2(3000, 3000, 100, 100), me, {1000, 600});
    // The estimate is the given size times 1.24, 1240 by 744 here, before the same 75 px margin on
    // each side.
    EXPECT_TRUE(estimated.size.is_equal_approx(Vector2(1240 + 150, 744 + 150), 1e-3f));
    EXPECT_TRUE(estimated.get_center().is_equal_approx(me + Vector2(0, -34), 1e-3f));
    EXPECT_EQ(ZombieWaves::peer_view(std::nullopt, me, {1000, 600}), estimated);
}

TEST(ZombieWavesTest, ChoosingASite) {
    struct Crowd {
        int sector;
        std::vector<int> recent;
        double cost;
    };
    // Each recent spawn in the same sector costs 630 and each in a neighbouring one 170, with
    // sectors 7 and 0 adjacent. The last entry is the newest and adds 760 if it matches: {3, 3}
    // costs 2020, but {3, 5} only 630.
    for (const Crowd& c : {Crowd{3, {}, 0}, Crowd{3, {3}, 630 + 760}, Crowd{3, {3, 3}, 630 * 2 + 760},
                           Crowd{3, {3, 5}, 630}, Crowd{3, {2}, 170}, Crowd{0, {7}, 170}, Crowd{0, {4, 1, 7}, 340}})
        EXPECT_EQ(ZombieWaves::crowding(c.sector, c.recent), c.cost) << c.sector;

    const Vector2 target(0, 0);
    // Distances are 204, 400 and 600 px, in sectors 0, 0 and 2. Two recent spawns in sector 0 add
    // 2020 to the 400 px site, so the one at 600 px wins.
    const std::vector<Vector2> sites = {{204, 0}, {400, 0}, {0, 600}};
    auto always = [](Vector2) { return true; };
    struct Case {
        const char* name;
        std::vector<Vector2> living;
        std::vector<Rect2> views;
        std::vector<int> recent;
        std::function<bool(Vector2)> free_at;
        std::optional<Vector2> want;
    };
    const Case cases[] = {
        // 204 px from the target, who lives: too near; the next nearest wins.
        {"near a living fighter", {target}, {}, {}, always, Vector2(400, 0)},
        // The same site 204 px from a fighter who is down (not among the living) can be used.
        {"near a downed fighter", {}, {}, {}, always, Vector2(204, 0)},
        {"the nearest in view", {target}, {Rect2(300, -50, 200, 100)}, {}, always, Vector2(0, 600)},
        {"every site in view", {target}, {Rect2(-1000, -1000, 2000, 2000)}, {}, always, std::nullopt},
        {"the last spawns came from the right", {target}, {}, {0, 0}, always, Vector2(0, 600)},
        {"something stands on the nearest", {target}, {}, {}, [](Vector2 p) { return p.x != 400.0f; }, Vector2(0, 600)},
    };
    // A fresh generator for each case keeps its draw independent of the cases before it.
    for (const Case& c : cases) {
        RandomNumberGenerator random(1914);
        EXPECT_EQ(ZombieWaves::choose_spawn(sites, c.living, target, c.views, c.recent, random, c.free_at), c.want)
            << c.name;
    }
    // The same generator, the same choice: peers and restarts draw alike.
    const ZombieWaves::Sites field = ZombieWaves::spawn_sites();
    // Two generators are needed, since drawing from a shared one could advance its state between
    // the calls.
    RandomNumberGenerator a(77), b(77);
    const Vector2 at = Landscape::project({0, 0});
    EXPECT_EQ(ZombieWaves::choose_spawn(field.all, {at}, at, {}, {}, a, always),
              ZombieWaves::choose_spawn(field.all, {at}, at, {}, {}, b, always));
}

}  // namespace
