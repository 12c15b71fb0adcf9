/*
 * Steps squadmates through a small battle world, sixty frames to the second, and checks how they
 * follow the hero, heal, shoot, fall and come back. One helper places a squadmate with a role,
 * where 0 carries the Lewis, 1 a rifle and 2 the medic's revolver; another places a target that
 * will not die. The world owns these nodes and the tests keep raw pointers to them. Several tests
 * write timers and health directly to reach a state at once, then run a frame or more so the
 * squadmate reacts. The last test builds the scene through the registry, with no battle around it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "battle_world.h"
#include "engine/scene/scene_registry.h"
#include "game/combat/ally_rifleman.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/battle_targets.h"
#include "game/combat/rifleman.h"
#include "game/shell/project_theme.h"

using namespace combat_test;

namespace {

// Seconds turn into frame counts by division, so 2.0 / STEP is about 120 frames. It has to match
// the step the world takes, or the shot times measured below drift.
constexpr double STEP = 1.0 / 60.0;

// The position is set before the node joins the battle, since the tests count on that place being
// its spawn point. The seed repeats its random choices, and `wing`, 1 or -1, picks the side of the
// hero it keeps to.
AllyRifleman* squadmate(BattleWorld& w, Vector2 at, Runner* hero, int role, float wing = 1.0f) {
    std::unique_ptr<AllyRifleman> made = AllyRifleman::make();
    made->set_position(at);
    made->set_seed(11);
    AllyRifleman* mate = w.battle->add_child(std::move(made));
    mate->set_loadout(role);
    mate->configure(hero, w.effects, {}, wing);
    return mate;
}

// A German who soaks up any number of rounds.
Soldier* enemy(BattleWorld& w, Vector2 at) {
    // Squadmates look for targets through this group: a soldier taken out of it is no longer
    // chosen, though rounds can still hit him.
    Soldier* s = w.soldier(at, {"hostile_infantry"}, 4, false);
    s->health = s->max_health = 1e9f;
    return s;
}

}  // namespace

TEST(AllyRiflemanFollow, WaitsAtSpawnWhileTheHeroIsAtHisThenFollowsHim) {
    BattleWorld w;
    Runner* hero = w.runner({600, 300});
    AllyRifleman* right = squadmate(w, {520, 340}, hero, 0, 1.0f);
    AllyRifleman* left = squadmate(w, {520, 260}, hero, 1, -1.0f);
    w.frames(int(2.0 / STEP));
    EXPECT_LT(right->get_position().distance_to({520, 340}), 3.5f);
    EXPECT_LT(left->get_position().distance_to({520, 260}), 3.5f);
    // Moves the hero 300 px off his spawn point, which is what releases the squad from waiting.
    hero->set_position({900, 300});
    w.frames(int(3.0 / STEP));
    for (AllyRifleman* mate : {right, left}) {
        // Both halves are needed: the first shows that the squadmate left home, the second that it
        // went to the hero and not just anywhere.
        EXPECT_GT(mate->get_position().distance_to(mate->spawn_position), 100.0f);
        EXPECT_LT(mate->get_position().distance_to(hero->get_position()), 140.0f);
    }
    // The wings take opposite sides of the hero's line of advance.
    Vector2 a = shell::Arena::to_layout(right->get_position()), b = shell::Arena::to_layout(left->get_position());
    // Compared in layout space, where the sides of the advance are told apart by y; on the world's
    // axes the gap could be mixed with distance along the advance.
    EXPECT_GT(std::abs(a.y - b.y), 40.0f);
    // While the hero is down they fall back home.
    hero->receive_hit(1000.0f, false);
    // The hero stays down throughout, so the whole time goes to the walk back.
    w.frames(int(4.0 / STEP));
    EXPECT_TRUE(right->retreating);
    EXPECT_LT(right->get_position().distance_to(right->spawn_position), 4.0f);
}

TEST(AllyRiflemanFollow, NeverWalksAheadOfTheHerosDepthMargin) {
    // One advance along each layout axis, so that depth is shown to follow `advance_layout` and
    // not a fixed axis.
    for (Vector2 advance : {Vector2{1.0f, 0.0f}, Vector2{0.0f, 1.0f}}) {
        BattleWorld w;
        Runner* hero = w.runner({700, 300});
        AllyRifleman* mate = squadmate(w, {500, 300}, hero, 1);
        mate->advance_layout = advance;
        // Bounds far larger than the field, so that the depth margin is what stops the squadmate.
        mate->formation_bounds = Rect2(-5000, -5000, 10000, 10000);
        // The route says: far ahead of the hero.
        const Vector2 ahead = hero->get_position() + shell::Arena::to_world(shell::Arena::ORIGIN + advance * 400.0f) -
                              shell::Arena::ORIGIN;
        // Gives the same point for every query, whatever is asked. It was worked out from the
        // hero's first position and lies 400 layout units ahead of it, so moving him 20 px leaves
        // it well beyond the limit.
        mate->rear_path = [&](Vector2, Vector2, Vector2, bool) { return ahead; };
        // One frame with the hero still at his spawn, so that the move after it is seen as his
        // leaving.
        w.frames(1);
        hero->set_position({720, 300});  // off his spawn point
        const float start = mate->depth_of(mate->get_position());
        float deepest = -1e9f;
        for (int i = 0; i < int(4.0 / STEP); ++i) {
            w.frames(1);
            // The larger of two depths: the hero's less the margin, or where the squadmate began.
            // One that starts beyond the margin may stay there but may not go deeper.
            const float limit = std::max(mate->depth_of(hero->get_position()) - AllyRifleman::DEPTH_MARGIN, start);
            EXPECT_LE(mate->depth_of(mate->get_position()), limit + 0.05f) << "step " << i;
            deepest = std::max(deepest, mate->depth_of(mate->get_position()));
        }
        // It did come up to the limit.
        EXPECT_GT(deepest, mate->depth_of(hero->get_position()) - AllyRifleman::DEPTH_MARGIN - 1.0f);
    }
}

TEST(AllyRiflemanMedic, HealsItselfByThrowingAtItsOwnFeet) {
    BattleWorld w;
    Runner* hero = w.runner({600, 300});
    AllyRifleman* medic = squadmate(w, {500, 300}, hero, 2);
    EXPECT_EQ(medic->weapon_id, "webley");
    medic->vitals.set_health(66.0f);  // above 65 %: no patient
    std::vector<Vector2> landings;
    // The handler writes to a local list, so the world must not run on after this test's variables
    // are gone.
    w.effects->medkit_landed.connect([&](Vector2 at, int team) {
        landings.push_back(at);
        EXPECT_EQ(team, -1);
    });
    w.frames(int(1.0 / STEP));
    EXPECT_FALSE(medic->is_throwing());
    EXPECT_TRUE(landings.empty());
    // Exactly 65 counts as wounded, so the threshold includes its own value.
    medic->vitals.set_health(65.0f);
    Vector2 feet;
    bool started = false;
    for (int i = 0; i < int(2.0 / STEP); ++i) {
        w.frames(1);
        // Keeps the position from the first frame of the throw, as the medic could move before the
        // kit lands.
        if (!started && medic->is_throwing()) {
            started = true;
            feet = medic->get_position();
        }
    }
    ASSERT_TRUE(started);
    // One kit in two seconds: the cooldown holds back a second, even though the medic's health is
    // still 65.
    ASSERT_EQ(landings.size(), 1u);
    EXPECT_LT(landings[0].distance_to(feet), 0.5f);
    EXPECT_FLOAT_EQ(medic->medkit_cooldown > 0.0f ? 1.0f : 0.0f, 1.0f);
    EXPECT_TRUE(medic->restore_health(20.0f));
    // 65 + 20 = 85, so the landing by itself had given no health.
    EXPECT_FLOAT_EQ(medic->vitals.health(), 85.0f);
}

TEST(AllyRiflemanFire, LewisBurstsOfFiveToNineThenAPause) {
    BattleWorld w;
    Runner* hero = w.runner({400, 300});
    AllyRifleman* gunner = squadmate(w, {330, 300}, hero, 0);
    Soldier* target = enemy(w, {700, 300});
    std::vector<double> shots;
    double clock = 0.0;
    // The handler reads `clock` when the shot is fired. The loop moves it on before each frame, so
    // times are exact to one frame, and only the gaps between them matter.
    gunner->weapon_fired.connect([&] { shots.push_back(clock); });
    for (int i = 0; i < int(10.0 / STEP); ++i) {
        clock += STEP;
        w.frames(1);
    }
    ASSERT_GT(shots.size(), 20u);
    // Starts at one because the first shot has no gap before it; the loop begins with the second.
    std::vector<int> bursts = {1};
    for (size_t i = 1; i < shots.size(); ++i) {
        double gap = shots[i] - shots[i - 1];
        // 0.2 s lies between the two kinds of gap: shots within a burst come one fire interval
        // apart, while the pause between bursts is at least 0.7 s. Each limit gets about a frame
        // of slack because shots fall on frames.
        if (gap < 0.2) {
            EXPECT_NEAR(gap, Runner::FIRE_INTERVAL, STEP + 1e-6);
            ++bursts.back();
        } else {
            EXPECT_GE(gap, 0.7 - 1e-6);
            EXPECT_LE(gap, 1.15 + STEP + 1e-6);
            bursts.push_back(1);
        }
    }
    bursts.pop_back();  // the last may still run
    ASSERT_GE(bursts.size(), 3u);
    for (int n : bursts) {
        EXPECT_GE(n, AllyRifleman::LEWIS_BURST_MIN);
        EXPECT_LE(n, AllyRifleman::LEWIS_BURST_MAX);
    }
    // A failed target search ends the burst and tries again 0.16 s later.
    target->remove_from_group("hostile_infantry");
    // Puts the gunner in mid-burst with a shot due now, so the next frame has to search for a
    // target and finds none.
    gunner->burst_left = 4;
    gunner->next_shot = 0.0f;
    w.frames(1);
    EXPECT_EQ(gunner->burst_left, 0);
    EXPECT_NEAR(gunner->next_shot, 0.16f, STEP);
    // Out of reach (520): no shot.
    Soldier* far = enemy(w, {330 + 530, 300});
    // Taken after the new enemy is placed 530 px off, so the frames that follow must add nothing.
    // At 510 px, inside the reach of 520, a second is long enough for a retry and a shot.
    size_t count = shots.size();
    w.frames(60);
    EXPECT_EQ(shots.size(), count);
    far->set_position({330 + 510, 300});
    w.frames(60);
    EXPECT_GT(shots.size(), count);
}

TEST(AllyRiflemanFire, RifleAndRevolverRoundsGoStraightToTheTarget) {
    for (int role : {1, 2}) {
        BattleWorld w;
        Runner* hero = w.runner({400, 300});
        AllyRifleman* mate = squadmate(w, {330, 300}, hero, role);
        Soldier* target = enemy(w, {600, 300});
        // Another German stands in the line of fire: rifle and revolver rounds still reach the chosen one.
        w.frames(1);
        // Stops the squadmate from acting by itself, so the newest round is the one fired by hand
        // below.
        mate->set_physics_process(false);
        Soldier* between = enemy(w, {450, 300});
        // He is nearer than the target but outside the group, so he is not chosen; he is simply in
        // the way.
        between->remove_from_group("hostile_infantry");
        // An assertion, because taking the last round of an empty list would be undefined.
        ASSERT_TRUE(mate->try_fire());
        const Round& round = *w.effects->get_rounds().back();
        EXPECT_EQ(round.victim, target->get_instance_id()) << role;
        EXPECT_EQ(round.end, BattleTargets::aim_point(*target)) << role;
        EXPECT_EQ(round.damage, role == 1 ? 3 : 2);
        EXPECT_EQ(round.rifle, role == 1);
    }
    // The Lewis's rounds fly on: the first hit area on the way takes them.
    BattleWorld w;
    Runner* hero = w.runner({400, 300});
    AllyRifleman* gunner = squadmate(w, {330, 300}, hero, 0);
    enemy(w, {600, 300});
    w.frames(1);
    gunner->set_physics_process(false);
    Soldier* between = enemy(w, {450, 300});
    between->remove_from_group("hostile_infantry");
    ASSERT_TRUE(gunner->try_fire());
    const Round& round = *w.effects->get_rounds().back();
    EXPECT_EQ(round.victim, between->get_instance_id());
    // The round ends at the man standing at x 450, well short of the chosen target at 600.
    EXPECT_LT(round.end.x, 460.0f);
}

TEST(AllyRiflemanHealth, RespawnBringsItBackWhole) {
    BattleWorld w;
    Runner* hero = w.runner({600, 300});
    AllyRifleman* mate = squadmate(w, {500, 300}, hero, 2);
    int deaths = 0;
    mate->died.connect([&] { ++deaths; });
    w.frames(2);
    // Remembered while alive, to compare with the layer after the respawn.
    const uint32_t layer = mate->get_collision_layer();
    mate->vitals.invulnerable = true;
    mate->receive_hit(500.0f);
    EXPECT_FALSE(mate->vitals.downed());
    mate->vitals.invulnerable = false;
    mate->vitals.set_health(30.0f);
    // Sets the throw's clock by hand, so that the check after the fall shows death ending a throw.
    mate->medkit_elapsed = 0.2;
    mate->receive_hit();  // 5 by default
    EXPECT_FLOAT_EQ(mate->vitals.health(), 25.0f);
    // 40 against the 25 left: enough to bring it down, and the signal must come once.
    mate->receive_hit(40.0f);
    EXPECT_TRUE(mate->vitals.downed());
    EXPECT_FALSE(mate->is_throwing());
    EXPECT_EQ(deaths, 1);
    w.frames(2);
    EXPECT_EQ(mate->get_collision_layer(), 0u);
    // Spoils the position and the firing state on purpose, so that what is checked afterwards must
    // come from the respawn and not be left over.
    mate->set_position({800, 500});
    mate->burst_left = 3;
    mate->reload = 0.5f;
    mate->facing = -1.0f;
    mate->respawn();
    w.frames(1);
    EXPECT_FALSE(mate->vitals.downed());
    EXPECT_FLOAT_EQ(mate->vitals.health(), 100.0f);
    EXPECT_EQ(mate->burst_left, 0);
    EXPECT_EQ(mate->get_collision_layer(), layer);
    EXPECT_LT(mate->get_position().distance_to({500, 300}), 4.0f);
}

TEST(AllyRiflemanScene, SceneBuildsTheSquadmateAndRefusesUnknownLoadouts) {
    Game game;
    qrv::shell::ProjectTheme::install(game);
    register_combat_scenes(game.registry());
    std::unique_ptr<Node> made = game.registry().instantiate(AllyRifleman::SCENE_ID, game);
    // `made` keeps ownership and the node never joins a tree; `mate` is a view of it, and is null
    // if the registry built some other type.
    auto* mate = dynamic_cast<AllyRifleman*>(made.get());
    ASSERT_NE(mate, nullptr);
    EXPECT_TRUE(mate->is_in_group("friendly_units"));
    mate->set_loadout(0);
    EXPECT_TRUE(mate->use_lewis);
    EXPECT_EQ(mate->weapon_id, "lewis");
    // Neither a number too high nor a negative one changes anything: the Lewis set just before
    // stays in hand.
    mate->set_loadout(7);
    EXPECT_EQ(mate->weapon_id, "lewis");
    mate->set_loadout(-1);
    EXPECT_TRUE(mate->use_lewis);
}
