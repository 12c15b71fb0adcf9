/*
 * Starts rounds, grenades, mortars, shells, medkits and sounds in a BattleWorld, advances it by
 * counted frames and compares the hits its soldiers and barrels recorded with worked numbers. An
 * emit or throw call only sets something flying; its damage lands inside a later w.frames call, so
 * teams, flags and positions can still change until then. A direct grenade_blast takes effect at
 * once. frames(n) alone steps 1/60 s; a second argument sets another step.
 */
#include "game/combat/gun_effects.h"

#include <gtest/gtest.h>

#include <cmath>

#include "battle_world.h"
#include "game/shell/core/arena.h"

using namespace combat_test;
using qrv::shell::Arena;

namespace {

// Maps a layout offset to a world offset by converting ORIGIN + layout and taking ORIGIN off
// again. The result is a pure displacement as long as to_world leaves ORIGIN in place.
Vector2 ground_offset(Vector2 layout) {
    return Arena::to_world(Arena::ORIGIN + layout) - Arena::ORIGIN;
}

// A damage of 0 does not mean a harmless round: the victim then takes its own default hit.
RoundOptions at(Node* victim, int damage = 0) {
    RoundOptions o;
    o.victim = victim;
    o.damage = damage;
    return o;
}

}  // namespace

// Flight time is distance over speed with a floor of 0.016 s, and a round outlives its flight by
// 0.13 s. The scoped round flies 975 / 1950 = 0.5 s, as long as the plain 805 px one, so both must
// leave in the same frame.
TEST(GunEffectsRounds, FlightFlashAndRemovalTimes) {
    BattleWorld w;
    // 10 px: the shortest flight, removed once older than the flash's 0.078 s or flight + 0.13 s.
    auto short_round = w.effects->emit_round({0, 0}, {10, 0}, {1, 0}, {0, 0}, false);
    EXPECT_FLOAT_EQ(short_round->travel_time, 0.016f);
    // 805 px at 1610 px/s; a scoped round at 1950 px/s.
    auto long_round = w.effects->emit_round({0, 0}, {805, 0}, {1, 0}, {0, 0}, false);
    EXPECT_FLOAT_EQ(long_round->travel_time, 0.5f);
    RoundOptions scoped;
    scoped.sniper = true;
    scoped.rifle = true;
    EXPECT_FLOAT_EQ(w.effects->emit_round({0, 0}, {975, 0}, {1, 0}, {0, 0}, false, scoped)->travel_time, 0.5f);
    w.frames(14, 0.01);
    EXPECT_EQ(w.effects->get_rounds().size(), 3u);  // 0.14 s: the short round still shows
    w.frames(1, 0.01);
    EXPECT_EQ(w.effects->get_rounds().size(), 2u);  // 0.15 s > 0.146 s
    w.frames(48, 0.01);
    EXPECT_EQ(w.effects->get_rounds().size(), 2u);  // 0.63 s == 0.5 + 0.13
    w.frames(1, 0.01);
    EXPECT_TRUE(w.effects->get_rounds().empty());
}

// The hit goes to the victim named in the options, not to whoever stands on the path: the target
// is far from the end point at first, and where it stands on arrival decides the cover.
TEST(GunEffectsRounds, DamageLandsOnArrivalCutByTheCoverOfThatMoment) {
    BattleWorld w;
    // The last argument sets how much the post takes: with 3 a hit of 8 lands as 2, with 1 a blast
    // of 32 lands as 24.
    SandbagCover* post = w.sandbags({700, 300}, 3);
    Soldier* target = w.soldier({300, 300});
    Soldier* rifleman = w.soldier({320, 300});
    rifleman->default_hit = 1.0f;
    rifleman->cover_always = true;
    Vector2 cover_spot = post->get_position() + ground_offset({-15.0f, 0.0f});
    // 805 px away: half a second in flight.
    w.effects->emit_round({cover_spot.x - 805.0f, cover_spot.y}, cover_spot, {1, 0}, {0, 0}, true, at(target, 8));
    w.effects->emit_round({0, 300}, {320, 300}, {1, 0}, {0, 0}, true, at(rifleman));
    w.frames(6, 0.05);
    EXPECT_TRUE(target->hits.empty());  // nothing yet at 0.3 s
    ASSERT_EQ(rifleman->hits.size(), 1u);  // 0 means its own default: 1
    EXPECT_FLOAT_EQ(rifleman->hits[0], 1.0f);
    target->set_position(cover_spot);  // into cover while the round flies
    w.frames(5, 0.05);
    ASSERT_EQ(target->hits.size(), 1u);
    EXPECT_FLOAT_EQ(target->hits[0], 2.0f);  // 8 cut by three quarters
}

TEST(GunEffectsRounds, MissesGoneVictimsAndHeadshots) {
    BattleWorld w;
    Soldier* victim = w.soldier({100, 0});
    Soldier* shooter = w.soldier({0, 0});
    Soldier* gone = w.soldier({50, 0});
    std::vector<Vector2> heads;
    w.effects->projectile_headshot.connect([&](Vector2 at, ObjectId who) {
        heads.push_back(at);
        EXPECT_EQ(who, shooter->get_instance_id());
    });
    w.effects->emit_round({0, 0}, {100, 0}, {1, 0}, {0, 0}, false, at(victim, 9));  // hit false: nothing
    auto head = w.effects->emit_round({0, 0}, {100, -30}, {1, 0}, {0, 0}, true, at(victim, 10));
    // Setting the flag and the shooter after emitting works because nothing is resolved before the
    // next frame.
    head->headshot = true;
    head->shooter = shooter->get_instance_id();
    w.effects->emit_round({0, 0}, {50, 0}, {1, 0}, {0, 0}, true, at(gone, 10));
    // The victim is freed before arrival (50 / 1610 is about 0.03 s, the second frame), so the
    // round must notice that it is gone instead of using an old pointer.
    gone->queue_free();
    w.frames(20, 0.02);
    EXPECT_EQ(victim->hits, (std::vector<float>{10.0f}));
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0], (Vector2{100, -30}));
    // A headshot on a victim already down raises nothing.
    victim->downed = true;
    auto late = w.effects->emit_round({0, 0}, {100, -30}, {1, 0}, {0, 0}, true, at(victim, 10));
    late->headshot = true;
    late->shooter = shooter->get_instance_id();
    w.frames(20, 0.02);
    EXPECT_EQ(heads.size(), 1u);
    // Non-finite paths are refused.
    EXPECT_EQ(w.effects->emit_round({NAN, 0}, {1, 0}, {1, 0}, {0, 0}, true), nullptr);
}

// Damage falls evenly from 32 at the centre to 16 at a scaled distance of 80, 1 for every 5 px,
// then holds at 8 up to 120 and is 0 beyond. {0, -45} scales to 60, so 32 - 12 = 20; {0, 61}
// scales to 81.3 and falls into the flat band.
TEST(GunEffectsBlasts, GrenadeBandsOnTheGroundEllipse) {
    struct Case {
        Vector2 offset;
        int damage;
    };
    // Scaled distance: x as it is, y divided by 0.75.
    const Case cases[] = {
        {{0, 0}, 32},   {{20, 0}, 28},  {{40, 0}, 24},  {{60, 0}, 20},   {{80, 0}, 16},  {{80.5f, 0}, 8},
        {{120, 0}, 8},  {{121, 0}, 0},  {{0, 60}, 16},  {{0, 61}, 8},    {{0, 90}, 8},   {{0, 91}, 0},
        {{-30, 0}, 26}, {{0, -45}, 20},
    };
    BattleWorld w;
    std::vector<Soldier*> soldiers;
    for (const Case& c : cases) {
        Soldier* s = w.soldier(Vector2{500, 300} + c.offset, {"grenade_targets"}, 2, false);
        soldiers.push_back(s);
    }
    w.effects->throw_grenade({300, 300}, {500, 300});
    EXPECT_FLOAT_EQ(w.effects->get_grenades().front()->flight_time, std::clamp(200.0f / 525.0f, 0.24f, 0.96f));
    w.frames(30);
    for (size_t i = 0; i < soldiers.size(); ++i) {
        float expected = float(cases[i].damage);
        EXPECT_FLOAT_EQ(soldiers[i]->taken(), expected)
            << "offset " << cases[i].offset.x << ", " << cases[i].offset.y;
    }
    EXPECT_EQ(GunEffects::grenade_damage(79.9f), 16);
    EXPECT_EQ(GunEffects::grenade_damage(10.0f), 30);
}

// The blast carries the thrower's team: 1 spares team 1 in both pvp groups and hurts team 0.
// Leaving the team out, or passing -1, turns this sparing off.
TEST(GunEffectsBlasts, TeamGrenadeSparesTheThrowersSideAndCoverCutsIt) {
    BattleWorld w;
    Soldier* mate = w.soldier({500, 300}, {"grenade_targets", "pvp_fighters"}, 1024, false);
    mate->team = 1;
    Soldier* crew = w.soldier({505, 300}, {"grenade_targets", "pvp_defenses"}, 1024, false);
    crew->team = 1;
    Soldier* enemy = w.soldier({510, 300}, {"grenade_targets", "pvp_fighters"}, 2048, false);
    enemy->team = 0;
    w.effects->grenade_blast({500, 300}, 1);
    EXPECT_TRUE(mate->hits.empty());
    EXPECT_TRUE(crew->hits.empty());
    EXPECT_EQ(enemy->hits.size(), 1u);
    // With no team the blast hurts every member; cover then cuts the hit.
    SandbagCover* post = w.sandbags({900, 300}, 1);
    Soldier* covered = w.soldier(post->get_position() + ground_offset({-15.0f, 0.0f}), {"grenade_targets"});
    w.effects->grenade_blast(covered->get_position());
    // Centred on the soldier the blast is worth 32, and this post takes a quarter of it.
    EXPECT_FLOAT_EQ(covered->hits.at(0), 24.0f);
    w.effects->grenade_blast({500, 300}, -1);
    EXPECT_EQ(mate->hits.size(), 1u);
}

// The ellipse has a radius of 49 with y divided by 0.65, so 33 px down counts as 50.8 and is out.
// same_team stands 5 px from the centre, where nothing but its team can spare it.
TEST(GunEffectsBlasts, MortarTakesItsShareWhateverTheCover) {
    BattleWorld w;
    SandbagCover* post = w.sandbags({500, 300}, 3);
    Soldier* covered = w.soldier(post->get_position() + ground_offset({-15.0f, 0.0f}));
    Soldier* same_team = w.soldier(covered->get_position() + Vector2{5, 0});
    Soldier* outside = w.soldier(covered->get_position() + Vector2{0, 33});  // 33 / 0.65 > 49
    covered->team = 0;
    same_team->team = 1;
    w.effects->emit_mortar({0, 300}, covered->get_position(), 1);
    float flight = w.effects->get_mortar_rounds().front()->flight_time;
    // The x distance over 575 is held between 1.05 and 3.6 before the division by 1.5. Below about
    // 604 px the lower bound applies and the flight lasts 0.7 s.
    EXPECT_NEAR(flight, std::clamp(covered->get_position().x / 575.0f, 1.05f, 3.6f) / 1.5f, 1e-5f);
    EXPECT_EQ(w.effects->get_mortar_flashes().size(), 1u);
    w.frames(int(flight * 60.0f) + 2);
    ASSERT_EQ(covered->hits.size(), 1u);
    EXPECT_FLOAT_EQ(covered->hits[0], 60.0f);
    EXPECT_TRUE(same_team->hits.empty());
    EXPECT_TRUE(outside->hits.empty());
    EXPECT_TRUE(w.effects->get_mortar_flashes().empty());
    // A campaign mortar (no team) spares nobody in its ellipse; its flight is short.
    w.effects->emit_mortar({400, 300}, same_team->get_position());
    EXPECT_NEAR(w.effects->get_mortar_rounds().front()->flight_time, 1.05f / 1.5f, 1e-5f);
    w.frames(60);
    EXPECT_EQ(same_team->hits.size(), 1u);
}

// The ellipse has a radius of 34: near, at {30, 10}, counts as sqrt(900 + 237) = 33.7 and is just
// inside, while far counts as 38.5.
TEST(GunEffectsBlasts, ShellHurtsItsTargetAndFriendliesInItsEllipse) {
    BattleWorld w;
    Soldier* target = w.soldier({600, 300});
    Soldier* near = w.soldier({630, 310});
    Soldier* far = w.soldier({600, 325});  // 25 / 0.65 > 34
    // Stands at the very centre, so being spared shows that the shell chooses by group and not by
    // distance alone.
    Soldier* grenade_only = w.soldier({600, 300}, {"grenade_targets"});
    auto shell = w.effects->emit_shell({300, 300}, {600, 300}, target);
    EXPECT_FLOAT_EQ(shell->flight_time, std::clamp(300.0f / 330.0f, 0.65f, 1.35f));
    target->queue_free();  // a shell whose target has left still hurts the rest
    w.frames(70);
    EXPECT_EQ(near->hits, (std::vector<float>{18.0f}));
    EXPECT_TRUE(far->hits.empty());
    EXPECT_TRUE(grenade_only->hits.empty());
    EXPECT_EQ(w.effects->get_blast_effects()->get_marks().size(), 1u);
}

// The barrels stand 70 px apart and the last one 160 px beyond the third, so each blast reaches
// the next in line but not the far one.
TEST(GunEffectsBlasts, ChainedBarrelsGoOffInOneStep) {
    BattleWorld w;
    Barrel* first = w.barrel({500, 300});
    Barrel* second = w.barrel({570, 300});
    Barrel* third = w.barrel({640, 300});
    Barrel* far = w.barrel({800, 300});
    w.frames(1);
    int explosions = 0;
    w.effects->explosion_started.connect([&](Vector2, float) { ++explosions; });
    w.effects->emit_round({300, 300}, {500, 300}, {1, 0}, {0, 0}, true, at(first));
    w.frames(10);  // the round arrives in a frame and queues the first barrel
    EXPECT_TRUE(first->detonated);
    EXPECT_TRUE(second->detonated);
    EXPECT_TRUE(third->detonated);
    EXPECT_FALSE(far->detonated);
    EXPECT_EQ(explosions, 3);
    EXPECT_TRUE(w.effects->get_barrel_blasts().empty());
}

// Draining until the queue is empty would hang here, so a step handles at most
// MAX_BARREL_BLASTS_PER_STEP blasts and leaves the rest for the next step.
TEST(GunEffectsBlasts, RunawayBarrelChainIsBoundedPerStep) {
    BattleWorld w;
    // Receivers that queue two new blasts for every one: the queue would never drain.
    struct Breeder : Barrel {
        void receive_blast(Vector2 center, Vector2, float, float) override {
            effects->queue_barrel_blast(center);
            effects->queue_barrel_blast(center);
        }
    };
    std::vector<Breeder*> breeders;
    for (int i = 0; i < 4; ++i) {
        auto* b = w.battle->make_child<Breeder>();
        // receive_blast uses effects without a null check, so it has to be set before the first
        // blast.
        b->effects = w.effects;
        b->add_to_group("explosive_barrels");
        breeders.push_back(b);
    }
    // One that leaves in the middle of the drain is not called again.
    Barrel* leaver = w.barrel({0, 0});
    w.effects->queue_barrel_blast({0, 0});
    w.frames(1);
    EXPECT_EQ(w.effects->get_explosions().size(), size_t(GunEffects::MAX_BARREL_BLASTS_PER_STEP));
    EXPECT_FALSE(w.effects->get_barrel_blasts().empty());
    EXPECT_TRUE(leaver->detonated);
    for (Breeder* b : breeders) b->queue_free();
    leaver->queue_free();
    w.frames(12);
    EXPECT_TRUE(w.effects->get_barrel_blasts().empty());
}

// Two lines are in play: bodies are tested along y = 300 from x 200 to 600, while the tracer is
// drawn from {100, 270} towards {600, 269}. Flight time comes from the tested 400 px, and a stop
// is carried over to the tracer as a fraction.
TEST(GunEffectsSweeps, WallStopsTheSweepAndTeamsPickTheirLayers) {
    BattleWorld w;
    // The near face is at x 395, so the sweep stops at 195 / 400 and the tracer ends near x
    // 343.75.
    w.wall({400, 300}, {10, 60});
    Soldier* beyond = w.soldier({500, 300});
    Soldier* before = w.soldier({300, 300});
    before->set_collision_layer(0);  // not on a swept layer: passed over
    auto round = w.effects->emit_machine_gun_round({100, 270}, {200, 300}, {600, 300}, "", nullptr);
    EXPECT_EQ(round->end, (Vector2{600, 269}));
    EXPECT_NEAR(round->travel_time, 400.0f / 1610.0f, 1e-6f);
    w.frames(30);
    EXPECT_TRUE(beyond->hits.empty());
    EXPECT_TRUE(before->hits.empty());
    EXPECT_TRUE(round->impact);
    // Stopped at the wall's face, 195 of 400 px along: the tracer ends as far along its own path.
    EXPECT_NEAR(round->end.x, 100.0f + 500.0f * (195.0f / 400.0f), 0.5f);

    // A team-0 gun sweeps team 1's bodies (layer 2048) and not its own side's (1024).
    Soldier* own = w.soldier({250, 400}, {"friendly_units"}, 1024, false);
    Soldier* other = w.soldier({350, 400}, {"friendly_units"}, 2048, false);
    // The last two arguments are the gun's team and its damage. The line meets own first, so a hit
    // on other proves that layer 1024 was passed over.
    w.effects->emit_machine_gun_round({100, 370}, {200, 400}, {600, 400}, "", nullptr, 0, 7);
    w.frames(30);
    EXPECT_TRUE(own->hits.empty());
    EXPECT_EQ(other->hits, (std::vector<float>{7.0f}));
}

// 30 px gets the shortest flight, 0.16 s, which 11 frames cover. The further 41 frames outlast the
// ring and would also reveal a second landing.
TEST(GunEffectsThrows, MedkitLandsOnceAndItsRingFades) {
    BattleWorld w;
    std::vector<std::pair<Vector2, int>> landed;
    w.effects->medkit_landed.connect([&](Vector2 at, int team) { landed.push_back({at, team}); });
    auto kit = w.effects->throw_medkit({0, 0}, {30, 0}, false, -1.0f, 1);
    EXPECT_FLOAT_EQ(kit->flight_time, 0.16f);
    EXPECT_TRUE(kit->underfoot);
    EXPECT_EQ(kit->throw_side, -1.0f);
    w.frames(11);
    ASSERT_EQ(landed.size(), 1u);
    EXPECT_EQ(landed[0].second, 1);
    EXPECT_EQ(w.effects->get_medkit_pulses().size(), 1u);
    w.frames(41);
    EXPECT_TRUE(w.effects->get_medkit_pulses().empty());
    EXPECT_EQ(landed.size(), 1u);
    EXPECT_FALSE(w.effects->throw_grenade({0, 0}, {10, 0}, -1, true)->underfoot);
}

// The checks run in order: silent stops a sound before it is reported; the voice limit and the
// view come after the report and decide only whether a voice starts here.
TEST(GunEffectsSound, VoiceLimitDropsTheVoiceButStillReports) {
    BattleWorld w;
    w.effects->audio_voice_limit = 6;
    int reported = 0;
    w.effects->sound_played.connect([&](std::string, Vector2, float) { ++reported; });
    // Reported for the peers before this peer's own limit and view: a far client hears its shots.
    for (int i = 0; i < 7; ++i) w.effects->play_sound(GunEffects::GRENADE_REPORT, {640, 360}, -14.0f);
    EXPECT_EQ(reported, 7);
    EXPECT_EQ(w.effects->get_active_sounds(), 6);
    w.effects->play_sound(GunEffects::GRENADE_REPORT, {-500, 360}, -14.0f);  // off screen
    EXPECT_EQ(reported, 8);
    EXPECT_EQ(w.effects->get_active_sounds(), 6);
    w.frames(60);  // the half-second tones end
    EXPECT_EQ(w.effects->get_active_sounds(), 0);
    w.effects->play_sound(GunEffects::GRENADE_REPORT, {640, 360}, -14.0f);
    EXPECT_EQ(reported, 9);
    EXPECT_EQ(w.effects->get_active_sounds(), 1);
    w.effects->silent = true;
    w.effects->play_sound(GunEffects::GRENADE_REPORT, {640, 360}, -14.0f);
    EXPECT_EQ(reported, 9);
    // Automatic shots cycle the machine-gun sounds.
    w.effects->silent = false;
    w.effects->audio_voice_limit = 0;
    std::vector<std::string> paths;
    w.effects->sound_played.connect([&](std::string path, Vector2, float) { paths.push_back(path); });
    // No round was emitted before, so the cycle starts at ROUNDS[0]; it is five long, and the
    // sixth round returns to the start.
    for (int i = 0; i < 6; ++i) w.effects->emit_round({0, 0}, {100, 0}, {1, 0}, {0, 0}, false);
    ASSERT_EQ(paths.size(), 6u);
    EXPECT_EQ(paths[0], GunEffects::ROUNDS[0]);
    EXPECT_EQ(paths[4], GunEffects::ROUNDS[4]);
    EXPECT_EQ(paths[5], GunEffects::ROUNDS[0]);
}

// The round needs 0.31 s and the grenade 0.24 s, yet after two seconds both are still in their
// lists. The marks belong to a separate object whose update was not switched off.
TEST(GunEffectsClient, SwitchedOffUpdatesStayOffWhileTheMarksStillAge) {
    BattleWorld w;
    Soldier* s = w.soldier({500, 300});
    w.effects->set_process(false);
    w.effects->set_physics_process(false);
    w.effects->throw_grenade({400, 300}, {500, 300});
    w.effects->emit_round({0, 300}, {500, 300}, {1, 0}, {0, 0}, true, at(s, 5));
    w.effects->get_blast_effects()->add_impact({100, 100}, Blast::Profile::GRENADE);
    w.frames(120);
    EXPECT_TRUE(s->hits.empty());
    EXPECT_EQ(w.effects->get_grenades().size(), 1u);
    EXPECT_EQ(w.effects->get_rounds().size(), 1u);
    EXPECT_NEAR(w.effects->get_blast_effects()->get_marks().front()->age, 2.0f, 0.02f);
}
