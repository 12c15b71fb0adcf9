/*
 * Exercises the wave and sentry rifleman through a small battle world: a helper adds a soldier,
 * the test places targets, walls or sandbags around it, runs frames, and then reads the soldier's
 * state and the rounds, sounds and smoke kept by the shared effects. Most cases build a fresh
 * world, so rounds, shot counts and positions do not leak between them. Timing tests keep their
 * own clock beside the frames, and some tests write timers or hooks directly to single out one
 * behaviour.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "battle_world.h"
#include "engine/scene/scene_registry.h"
#include "game/combat/combat_scenes.h"
#include "engine/render/sprite2d.h"
#include "game/combat/ally_rifleman.h"
#include "game/combat/rifleman.h"
#include "game/shell/core/arena.h"
#include "game/shell/project_theme.h"

using namespace combat_test;
using qrv::shell::Arena;

namespace {

// Seconds per frame as these tests count them. int(4.7 / STEP) gives about 282 frames; the cast
// cuts off any fraction, so waits should not end exactly on a limit.
constexpr double STEP = 1.0 / 60.0;

// Turns an offset in layout units into a world offset by mapping ORIGIN plus the offset and taking
// ORIGIN away again. It is a pure offset only while to_world leaves ORIGIN where it is.
Vector2 ground_offset(Vector2 layout) {
    return Arena::to_world(Arena::ORIGIN + layout) - Arena::ORIGIN;
}

// The position and seed are set before the soldier enters the battle. The fixed seed keeps its
// random draws the same from run to run. The battle owns the soldier, so the returned pointer is
// valid only until the battle removes it.
Rifleman* rifleman(BattleWorld& w, Vector2 at) {
    std::unique_ptr<Rifleman> made = Rifleman::make();
    made->set_position(at);
    made->set_seed(7);
    return w.battle->add_child(std::move(made));
}

// A wave soldier whose rally point is where it stands, so it acts at once.
Rifleman* wave_soldier(BattleWorld& w, Vector2 at, Node2D* hero, int index = 0) {
    Rifleman* r = rifleman(w, at);
    r->configure(hero, w.effects, index, {}, at);
    return r;
}

}  // namespace

TEST(RiflemanHealth, HitsToDownInTheOpenAndInCover) {
    struct Case {
        int cover_level;  // 0: in the open
        int hits;
    };
    // Three default hits down a soldier in the open; behind level 3 bags it takes twelve, four
    // times as many.
    for (Case c : {Case{0, 3}, Case{3, 12}}) {
        BattleWorld w;
        Vector2 spot{300, 300};
        if (c.cover_level > 0) {
            SandbagCover* post = w.sandbags({300, 300}, c.cover_level);
            // The soldier stands 15 layout units to the left of the post, converted to world units
            // because positions are in world space.
            spot = post->get_position() + ground_offset({-15.0f, 0.0f});
        }
        Rifleman* r = rifleman(w, spot);
        int wounded = 0, defeated = 0;
        r->wounded.connect([&] { ++wounded; });
        r->defeated.connect([&] { ++defeated; });
        w.frames(1);
        // Stops one hit short, after 2 or 11 hits, so the next call is the one that must down the
        // soldier.
        for (int i = 0; i < c.hits - 1; ++i) r->receive_hit();
        EXPECT_FALSE(r->vitals.downed()) << "level " << c.cover_level;
        r->receive_hit();
        EXPECT_TRUE(r->vitals.downed()) << "level " << c.cover_level;
        r->receive_hit();  // a downed soldier takes nothing more
        // The downing hit also counts as a wound: three hits give three wounded signals and one
        // defeated. The extra hit on the downed body raises neither.
        EXPECT_EQ(wounded, c.hits);
        EXPECT_EQ(defeated, 1);
        w.frames(2);  // the body and its hit area leave the physics after the step
        EXPECT_EQ(r->get_collision_layer(), 0u);
        EXPECT_EQ(r->hit_area->get_collision_layer(), 0u);
    }
}

TEST(RiflemanHealth, OneFighterRifleShotDownsItInTheOpen) {
    BattleWorld w;
    Runner* fighter = w.runner({100, 300});  // the Enfield
    Rifleman* r = rifleman(w, {300, 300});
    w.frames(2);
    // A single rifle round must do what takes three default hits. The frames after it give the
    // round time to cross the 200 units before the result is read.
    fighter->shoot(r->hit_area->get_global_position());
    w.frames(30);
    EXPECT_TRUE(r->vitals.downed());
}

TEST(RiflemanHealth, BlastFallFromSixteenDamageUp) {
    struct Case {
        float damage;
        bool blast;
    };
    // 15 and 16 sit on either side of the limit: 16 must give the blast fall, 15 an ordinary one.
    // All four amounts are enough to down the soldier.
    for (Case c : {Case{16.0f, true}, Case{32.0f, true}, Case{15.0f, false}, Case{3.0f, false}}) {
        BattleWorld w;
        Rifleman* r = rifleman(w, {300, 300});
        w.frames(1);
        r->receive_hit(c.damage);
        ASSERT_TRUE(r->vitals.downed());
        if (c.blast) {
            EXPECT_EQ(r->fall_sheet, Rifleman::BLAST_FALL) << c.damage;
        } else {
            // Which ordinary fall is played is a random draw, so the test asks only that the sheet
            // is one of FALLS.
            EXPECT_NE(std::find(Rifleman::FALLS.begin(), Rifleman::FALLS.end(), r->fall_sheet), Rifleman::FALLS.end())
                << c.damage;
        }
    }
    // A grenade at its feet plays the blast fall too.
    BattleWorld w;
    Rifleman* r = rifleman(w, {300, 300});
    w.frames(1);
    // Here the damage comes from the effects and not from a direct call, so this also checks that
    // a blast at zero distance reaches the soldier hard enough for the blast fall.
    w.effects->grenade_blast({300, 300});
    ASSERT_TRUE(r->vitals.downed());
    EXPECT_EQ(r->fall_sheet, Rifleman::BLAST_FALL);
}

TEST(RiflemanHealth, FallFadesAndRemovesTheSoldierAfterSixSeconds) {
    BattleWorld w;
    Rifleman* r = rifleman(w, {300, 300});
    // The id is kept because the soldier is freed during the test; looking it up then gives null,
    // while the raw pointer would dangle.
    ObjectId id = r->get_instance_id();
    w.frames(1);
    r->receive_hit(3.0f);
    // The three waits add up to about 6.1 s: at 4.7 s the body is opaque on its last frame, at 5.4
    // s it is partly faded, and at 6.1 s it is gone.
    w.frames(int(4.7 / STEP));
    ASSERT_NE(ObjectDB::get_as<Rifleman>(id), nullptr);
    EXPECT_FLOAT_EQ(r->art->get_modulate().a, 1.0f);
    EXPECT_EQ(r->sprite->get_frame(), 3);
    w.frames(int(0.7 / STEP));
    EXPECT_LT(r->art->get_modulate().a, 1.0f);
    w.frames(int(0.7 / STEP));
    EXPECT_EQ(ObjectDB::get_as<Rifleman>(id), nullptr);
}

TEST(RiflemanAim, HitChanceFallsWithDistance) {
    struct Case {
        float distance;
        float chance;
    };
    // The chance is flat at 0.82 up to 31 units and at 0.22 from 370 on. Halfway between, at (31 +
    // 370) / 2 = 200.5, it is (0.82 + 0.22) / 2 = 0.52.
    for (Case c : {Case{0.0f, 0.82f}, Case{31.0f, 0.82f}, Case{200.5f, 0.52f}, Case{370.0f, 0.22f},
                   Case{900.0f, 0.22f}})
        EXPECT_NEAR(Rifleman::hit_chance(c.distance), c.chance, 1e-5f) << c.distance;
}

TEST(RiflemanAim, AWallStopsTheShotExceptABreakablePropTakesIt) {
    for (bool crates : {false, true}) {
        BattleWorld w;
        Soldier* victim = w.soldier({300, 300});
        Rifleman* r = wave_soldier(w, {100, 300}, victim);
        // Just behind the victim's feet: the sight to its feet is clear, rounds that would land
        // beyond stop at its face.
        StaticBody2D* solid = w.wall({331.5f, 300.0f}, {57.0f, 200.0f});
        if (crates) solid->add_to_group("destructible_crates");
        w.frames(1);
        // With its own processing off, the soldier fires only when the loop calls shoot, so the
        // last round in the list belongs to that call.
        r->set_physics_process(false);
        // The near face of the solid: centre 331.5 minus half its width, 28.5. That is 3 units
        // behind the victim.
        constexpr float FACE = 303.0f;
        int stopped = 0, struck = 0;
        for (int i = 0; i < 120; ++i) {
            // A shot starts the reload, so it is cleared before each of the 120 shots instead of
            // being waited out.
            r->reload_remaining = 0.0f;
            ASSERT_TRUE(r->shoot());
            const Round& round = *w.effects->get_rounds().back();
            const Vector2 sight = round.end + Vector2{0.0f, 27.0f};
            EXPECT_LE(sight.x, FACE + 0.1f);
            if (std::abs(sight.x - FACE) < 0.1f) {
                ++stopped;
                EXPECT_TRUE(round.impact);
                // A breakable prop is recorded as the round's victim; a plain wall stops the round
                // but leaves the victim id empty.
                EXPECT_EQ(round.victim, crates ? solid->get_instance_id() : ObjectId());
            } else if (round.victim == victim->get_instance_id()) {
                ++struck;
            }
        }
        // At 200 units the hit chance is about 0.52, so 120 shots should give plenty of both
        // results. The low bound only proves that each one occurs.
        EXPECT_GT(stopped, 5) << (crates ? "crates" : "wall");
        EXPECT_GT(struck, 5) << (crates ? "crates" : "wall");
    }
}

TEST(RiflemanAim, AShotWithoutItsOwnReportTakesTheEffectsRifleReport) {
    struct Case {
        const char* report;  // visual_report
        const char* played;
        float gain;
        float puff_life;  // the effects' own rifle puff is the smaller one
    };
    for (const Case& c : {Case{"", GunEffects::RIFLE_REPORT, -20.5f, 0.36f},
                          Case{"assets/qrv/sfx/mauser_shot.wav", "assets/qrv/sfx/mauser_shot.wav", -19.0f, 0.45f}}) {
        SCOPED_TRACE(c.report);
        BattleWorld w;
        // Registers a stream of 400 samples, each with the value 800, under the path that the
        // second case plays.
        w.effects->set_sound("assets/qrv/sfx/mauser_shot.wav", AudioStream::create(1, 8000, std::vector<int16_t>(400, 800)));
        Soldier* hero = w.soldier({300, 300});
        Rifleman* r = wave_soldier(w, {500, 300}, hero);
        r->visual_report = c.report;
        w.frames(1);
        std::vector<std::pair<std::string, float>> played;
        w.effects->sound_played.connect([&](std::string path, Vector2, float gain) { played.push_back({path, gain}); });
        // Counted before the shot, so the check below proves that one shot adds exactly one puff
        // and that the last entry is its own.
        const size_t puffs = w.effects->get_smoke().size();
        ASSERT_TRUE(r->shoot());
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].first, c.played);
        EXPECT_FLOAT_EQ(played[0].second, c.gain);
        ASSERT_EQ(w.effects->get_smoke().size(), puffs + 1);
        EXPECT_FLOAT_EQ(w.effects->get_smoke().back().life, c.puff_life);
    }
}

TEST(RiflemanAim, NoShotAtAUnitBehindAWallOrOutOfRange) {
    BattleWorld w;
    Soldier* hidden = w.soldier({300, 300});
    w.wall({200, 300}, {10, 200});
    Soldier* far = w.soldier({100, 700});  // 400 away
    Rifleman* r = wave_soldier(w, {100, 300}, hidden);
    w.frames(1);
    // The configured target is within range but the wall at x 200 blocks the sight, and the other
    // soldier is 400 away, so there is nothing to shoot at.
    EXPECT_EQ(r->rifle_target(), nullptr);
    far->set_position({100, 660});  // 360 away, in the clear
    // The rifle may pick a soldier other than the configured target. With 400 refused and 360
    // accepted, the range limit lies between them.
    EXPECT_EQ(r->rifle_target(), far);
    EXPECT_TRUE(r->shoot());
    EXPECT_FLOAT_EQ(r->reload_remaining, Rifleman::RELOAD_TIME);
}

TEST(RiflemanBehaviour, StandsStillAndHoldsFireWhenEveryFighterIsDown) {
    BattleWorld w;
    Soldier* hero = w.soldier({300, 300});
    Soldier* backup = w.soldier({320, 320});
    Rifleman* r = wave_soldier(w, {150, 300}, hero);
    r->backup_targets = {backup->get_instance_id()};
    hero->downed = true;
    w.frames(30);
    EXPECT_EQ(r->get_target(), backup);  // the backup takes over
    backup->downed = true;
    // Taken before any frame runs with both fighters down, so even one step of drift in the next
    // three seconds fails the exact comparison.
    const Vector2 at = r->get_position();
    const int shots = w.effects->shot_count;
    w.frames(int(3.0 / STEP));
    EXPECT_EQ(r->get_target(), nullptr);
    EXPECT_EQ(r->get_position(), at);
    EXPECT_EQ(w.effects->shot_count, shots);
}

TEST(RiflemanBehaviour, GivesUpAPostNotReachedInSevenSecondsAndSearchesAgainAfterTwo) {
    BattleWorld w;
    Soldier* hero = w.soldier({900, 300});
    SandbagCover* post = w.sandbags({600, 500}, 2);
    Rifleman* r = wave_soldier(w, {100, 300}, hero);
    r->approach_speed = 0.0f;  // never gets there
    std::vector<double> searches;
    double clock = 0.0;
    // Notes the time of each search and offers the post only the first time, so the soldier ends
    // without cover after the second search.
    r->cover_search = [&](Vector2, Vector2) -> SandbagCover* {
        searches.push_back(clock);
        return searches.size() == 1 ? post : nullptr;
    };
    for (int i = 0; i < int(9.5 / STEP); ++i) {
        w.frames(1);
        // The clock moves after the frame, so a search in the first frame is recorded at 0.
        clock += STEP;
        if (clock > 3.0 && clock < 6.9) { EXPECT_EQ(r->get_cover(), post); }
    }
    ASSERT_GE(searches.size(), 2u);
    EXPECT_LT(searches[0], 0.05);
    EXPECT_NEAR(searches[1], 9.0, 0.05);  // 7 s of trying, then 2 s of waiting
    EXPECT_EQ(r->get_cover(), nullptr);
    // Giving up must also free the post, or no other soldier could take it.
    EXPECT_TRUE(post->available());
}

TEST(RiflemanBehaviour, WalksToItsPostAndPlantsItsFeetThere) {
    BattleWorld w;
    Soldier* hero = w.soldier({1000, 300});  // out of range: no shots
    SandbagCover* post = w.sandbags({300, 300}, 2);
    Rifleman* r = wave_soldier(w, {100, 300}, hero);
    // Offers the post only while it is free, so a search after the soldier has claimed it finds
    // nothing.
    r->cover_search = [&](Vector2, Vector2) -> SandbagCover* { return post->available() ? post : nullptr; };
    w.frames(int(4.0 / STEP));
    EXPECT_TRUE(r->at_cover);
    EXPECT_EQ(post->get_occupant(), r);
    EXPECT_LE(r->get_global_position().distance_to(post->get_station()->get_global_position()),
              Rifleman::COVER_ARRIVAL);
    const Vector2 at = r->get_position();
    w.frames(60);
    EXPECT_EQ(r->get_position(), at);
}

TEST(RiflemanBehaviour, SentryShotsComeTwoPointFourToThreePointFourSecondsApart) {
    BattleWorld w;
    Soldier* hero = w.soldier({300, 300});
    // Enough health for the target to outlast every shot; if it went down the sentry would stop
    // firing and the intervals would be lost.
    hero->health = 1e9f;
    hero->max_health = 1e9f;
    SandbagCover* post = w.sandbags({100, 300}, 2);
    Rifleman* r = rifleman(w, post->get_station()->get_global_position());
    r->configure_sentry(hero, w.effects, 0, post, {});
    std::vector<double> shots;
    double clock = 0.0;
    r->visual_shot_started = [&](Vector2, bool) { shots.push_back(clock); };
    const Vector2 at = r->get_position();
    for (int i = 0; i < int(14.0 / STEP); ++i) {
        // The clock moves before the frame here, so a shot in the first frame is recorded at 1/60
        // s.
        clock += STEP;
        w.frames(1);
    }
    // Even at the longest pauses the fourth shot falls at 0.3 + 3 × 3.4 = 10.5 s, well inside the
    // 14 s.
    ASSERT_GE(shots.size(), 4u);
    EXPECT_NEAR(shots[0], 0.3, 0.04);
    for (size_t i = 1; i < shots.size(); ++i) {
        // Shots can fall only on whole frames, so the bounds are widened by a little more than one
        // frame below and two frames above.
        EXPECT_GE(shots[i] - shots[i - 1], 2.4 - 0.02);
        EXPECT_LE(shots[i] - shots[i - 1], 3.4 + 0.04);
    }
    EXPECT_EQ(r->get_position(), at);  // sentries never walk
}

TEST(RiflemanBehaviour, BayonetLandsAtTwoTenthsAndRestsBetweenThrusts) {
    BattleWorld w;
    Soldier* hero = w.soldier({320, 300});
    hero->health = 1e9f;
    hero->max_health = 1e9f;
    Rifleman* r = wave_soldier(w, {300, 300}, hero);
    // Holds back the rifle for longer than the test runs, so the hits recorded on the target come
    // from the bayonet.
    r->fire_timer = 100.0f;
    std::vector<double> thrusts;
    double clock = 0.0;
    size_t seen = 0;
    for (int i = 0; i < int(3.2 / STEP); ++i) {
        clock += STEP;
        w.frames(1);
        if (hero->hits.size() > seen) {
            seen = hero->hits.size();
            thrusts.push_back(clock);
            EXPECT_FLOAT_EQ(hero->hits.back(), Rifleman::MELEE_DAMAGE);
        }
    }
    ASSERT_GE(thrusts.size(), 2u);
    // The extra STEP is the first frame, in which the thrust begins; the blade lands 0.2 s later,
    // at about 0.217 s.
    EXPECT_NEAR(thrusts[0], 0.2 + STEP, 0.04);
    EXPECT_NEAR(thrusts[1] - thrusts[0], 1.45, 0.04);
    // Out of reach at the strike: the thrust misses.
    hero->hits.clear();
    // Puts a thrust in progress by hand, with a cooldown long enough that no second one starts.
    // The target moves 100 units off before the strike, and the 20 frames, about 0.33 s, run past
    // it.
    r->swing = Rifleman::SWING_TIME;
    r->melee_cooldown = 10.0f;
    hero->set_position({400, 300});
    w.frames(20);
    EXPECT_TRUE(hero->hits.empty());
}

TEST(RiflemanBehaviour, SeparationPushesOnlyFromSoldiersStillUp) {
    BattleWorld w;
    Rifleman* r = rifleman(w, {300, 300});
    // Props, effects and plain nodes near it do not push.
    w.barrel({310, 300});
    w.wall({290, 300}, {4, 4});
    w.battle->make_child<Node2D>("Marker")->set_position({300, 310});
    w.frames(1);
    EXPECT_EQ(r->separation(), Vector2{});
    Soldier* down = w.soldier({300, 290});
    down->downed = true;
    EXPECT_EQ(r->separation(), Vector2{});
    Soldier* up = w.soldier({310, 300});
    Vector2 push = r->separation();
    // The push grows as the gap closes below 34 units: at 10 units to the right it is (34 - 10) ×
    // 2.4 = 57.6 to the left.
    EXPECT_NEAR(push.x, -(34.0f - 10.0f) * 2.4f, 1e-3f);
    EXPECT_NEAR(push.y, 0.0f, 1e-3f);
    Rifleman* other = rifleman(w, {300, 320});
    push = r->separation();
    // Pushes add up per neighbour. The soldier to the right is level with this one and adds
    // nothing to y, so y comes from the one 20 below: (34 - 20) × 2.4 = 33.6 upwards.
    EXPECT_NEAR(push.y, -(34.0f - 20.0f) * 2.4f, 1e-3f);
    (void)up;
    (void)other;
}

TEST(RiflemanScene, SceneBuildsTheSoldierInItsGroups) {
    Game game;
    qrv::shell::ProjectTheme::install(game);
    // The scenes must be in the registry before one can be instantiated by its id.
    register_combat_scenes(game.registry());
    std::unique_ptr<Node> made = game.registry().instantiate(Rifleman::SCENE_ID, game);
    ASSERT_NE(made, nullptr);
    auto* r = dynamic_cast<Rifleman*>(made.get());
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->is_in_group("hostile_infantry"));
    EXPECT_TRUE(r->is_in_group("grenade_targets"));
    EXPECT_NE(r->get_node("Artwork/Character"), nullptr);
    EXPECT_NE(r->get_node("AimTarget"), nullptr);
    EXPECT_NE(r->get_node("Shadow"), nullptr);
}

TEST(RiflemanBehaviour, ASentryHitFromAfarHuntsAndATargetSwitchGivesUpThePost) {
    BattleWorld w;
    Soldier* hero = w.soldier({700, 300});
    SandbagCover* post = w.sandbags({200, 300}, 2);
    Rifleman* sentry = rifleman(w, post->get_station()->get_global_position());
    sentry->configure_sentry(hero, w.effects, 0, post, {});
    w.frames(2);
    sentry->receive_hit();  // from 500 px: out of its range
    // A hit from a target 500 units away, beyond its rifle, ends sentry duty; the post is released
    // with it.
    EXPECT_FALSE(sentry->sentry);
    EXPECT_TRUE(post->available());
    EXPECT_FALSE(sentry->vitals.downed());

    // A wave soldier on its way to a post drops it when its target changes.
    Soldier* backup = w.soldier({700, 500});
    SandbagCover* other = w.sandbags({500, 600}, 2);
    Rifleman* r = wave_soldier(w, {100, 600}, hero, 1);
    r->backup_targets = {backup->get_instance_id()};
    r->cover_search = [&](Vector2, Vector2) -> SandbagCover* { return other->available() ? other : nullptr; };
    w.frames(3);
    ASSERT_EQ(r->get_cover(), other);
    // Without a search the soldier cannot claim the same post again in the frame it drops it,
    // which would hide the release.
    r->cover_search = {};
    hero->downed = true;
    w.frames(1);
    EXPECT_EQ(r->get_target(), backup);
    EXPECT_EQ(r->get_cover(), nullptr);
    EXPECT_TRUE(other->available());
}

// Every soldier's draws (hit rolls, reload pauses, falls, the machine-gun spread) are seeded by its
// place in its own battle: soldiers built before, in another battle of the process, change nothing.
TEST(BattleSeeds, ASoldierDrawsByItsPlaceInItsBattleNotByWhatWasBuiltBefore) {
    struct Drawn {
        std::vector<uint64_t> seeds;
        Vector2 lewis_shot;
    };
    // Builds and destroys an earlier battle in an inner scope, then reads seeds and a shot from a
    // new one. With 5, fifteen soldiers have been built before; with 0, none.
    auto battle = [](int built_before) {
        {
            BattleWorld other;
            for (int i = 0; i < built_before; ++i) {
                other.battle->add_child(Rifleman::make());
                other.battle->add_child(AllyRifleman::make());
                other.runner({100, 100}, 0);
            }
        }
        BattleWorld w;
        Drawn d;
        // Uses make directly, not the helper above, because the helper would overwrite the seed
        // that the battle gives. The seed is read after the soldier has joined.
        for (int i = 0; i < 3; ++i) d.seeds.push_back(w.battle->add_child(Rifleman::make())->random().get_seed());
        d.seeds.push_back(w.battle->add_child(AllyRifleman::make())->random().get_seed());
        Runner* lewis = w.runner({300, 300}, 0);
        w.frames(1);
        lewis->shoot({700, 300});
        // The direction includes the machine gun's random spread, so equal directions show that
        // the draws match as well as the seeds.
        d.lewis_shot = w.effects->get_rounds().back()->direction;
        return d;
    };
    const Drawn first = battle(0);
    const Drawn later = battle(5);
    EXPECT_EQ(first.seeds, later.seeds);
    EXPECT_EQ(first.lewis_shot, later.lewis_shot);
    // Within one battle each soldier has a sequence of its own.
    for (size_t i = 0; i < first.seeds.size(); ++i)
        for (size_t j = i + 1; j < first.seeds.size(); ++j) EXPECT_NE(first.seeds[i], first.seeds[j]);
}
