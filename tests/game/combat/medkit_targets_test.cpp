/*
 * Checks who a medkit heals and which target a shooter picks, using soldiers and walls placed in a
 * BattleWorld. The kit tests set health, run a few frames and read health back; the targeting
 * tests run a frame after placing bodies and then ask BattleTargets directly. Kits are followed by
 * ObjectId, because a used kit frees itself and leaves its pointer dangling.
 */
#include <gtest/gtest.h>

#include "battle_world.h"
#include "engine/render/polygon2d.h"
#include "game/combat/battle_targets.h"
#include "game/combat/medkit.h"
#include "game/shell/core/arena.h"

using namespace combat_test;
using qrv::shell::Arena;

namespace {

// Gives the world displacement for a distance measured on the layout plane, where the kit's reach
// is a true circle.
Vector2 ground_offset(Vector2 layout) {
    return Arena::to_world(Arena::ORIGIN + layout) - Arena::ORIGIN;
}

// The team is set before the kit enters the battle, so no frame sees it as an ordinary pickup. The
// battle owns the kit; the returned pointer is good only until the kit is used.
Medkit* thrown_kit(BattleWorld& w, Vector2 at, int team) {
    auto kit = Medkit::make();
    kit->configure_throw(team);
    kit->set_position(at);
    return w.battle->add_child(std::move(kit));
}

}  // namespace

// The reach is 48 layout units: the soldier at 47 is healed and the one at 49 is not. The heal is
// half of the maximum, so 20 becomes 70 with a maximum of 100 and 75 with 110.
TEST(MedkitKit, ThrownKitWaitsForTheHurtAndHealsEveryoneInRangeAtOnce) {
    BattleWorld w;
    Vector2 at{500, 300};
    Soldier* healthy = w.soldier(at + ground_offset({20, 0}));
    Medkit* kit = thrown_kit(w, at, -1);
    ObjectId kit_id = kit->get_instance_id();
    // Nobody hurt: the kit stays, however long.
    w.frames(60 * 30);
    ASSERT_TRUE(ObjectDB::is_alive(kit_id));
    EXPECT_FLOAT_EQ(healthy->health, 100.0f);

    Soldier* a = w.soldier(at + ground_offset({47, 0}));
    Soldier* b = w.soldier(at + ground_offset({0, -30}));
    Soldier* reinforcement = w.soldier(at + ground_offset({-10, 10}));
    Soldier* far = w.soldier(at + ground_offset({49, 0}));
    reinforcement->add_to_group("pvp_reinforcements");
    reinforcement->max_health = 110.0f;
    for (Soldier* s : {a, b, reinforcement, far}) s->health = 20.0f;
    w.frames(2);
    EXPECT_FALSE(ObjectDB::is_alive(kit_id));
    EXPECT_FLOAT_EQ(a->health, 70.0f);
    EXPECT_FLOAT_EQ(b->health, 70.0f);
    EXPECT_FLOAT_EQ(reinforcement->health, 75.0f);
    EXPECT_FLOAT_EQ(far->health, 20.0f);
}

// Both soldiers are in reach and equally hurt, so the team alone separates them. 80 + 50 is held
// at 100.
TEST(MedkitKit, ThrownKitServesOnlyTheThrowersSide) {
    BattleWorld w;
    Soldier* ours = w.soldier({500, 300});
    Soldier* theirs = w.soldier({505, 300});
    ours->team = 1;
    theirs->team = 0;
    ours->health = theirs->health = 80.0f;
    thrown_kit(w, {500, 300}, 1);
    w.frames(2);
    EXPECT_FLOAT_EQ(ours->health, 100.0f);  // never above full
    EXPECT_FLOAT_EQ(theirs->health, 80.0f);
}

// Unlike a thrown kit, a pickup serves one unit and passes over reinforcements. Full and downed
// units do not use it up.
TEST(MedkitKit, PickupHealsTheFirstUnitThatCanUseIt) {
    BattleWorld w;
    auto made = Medkit::make();
    made->set_position({300, 300});
    Medkit* kit = w.battle->add_child(std::move(made));
    ObjectId kit_id = kit->get_instance_id();
    Soldier* full = w.soldier({300, 300});
    const float full_health = full->health;
    Soldier* reinforcement = w.soldier({302, 300});
    reinforcement->add_to_group("pvp_reinforcements");
    reinforcement->health = 10.0f;
    Soldier* down = w.soldier({301, 301});
    down->health = 0.0f;
    down->downed = true;
    w.frames(5);
    ASSERT_TRUE(ObjectDB::is_alive(kit_id));  // nobody could use it
    Soldier* hurt = w.soldier({299, 300});
    Soldier* also_hurt = w.soldier({300, 299});
    hurt->health = also_hurt->health = 30.0f;
    w.frames(3);
    EXPECT_FALSE(ObjectDB::is_alive(kit_id));
    // Which of the two is served first is left open, so the sum is checked: one stays at 30 and
    // the other gets 50.
    EXPECT_FLOAT_EQ(hurt->health + also_hurt->health, 30.0f + 80.0f);  // one of them, once
    EXPECT_FLOAT_EQ(reinforcement->health, 10.0f);
    EXPECT_FLOAT_EQ(full->health, full_health);  // passed over, not counted as the one
}

// The points are compared in layout space, where the ring is round. The first point is repeated at
// the end to close the line.
TEST(MedkitKit, RingIsAGroundCircleOnScreen) {
    auto ring = Medkit::ring({400, 200}, 48.0f);
    EXPECT_EQ(ring.front(), ring.back());
    Vector2 middle = Arena::to_layout({400, 200});
    for (Vector2 p : ring) EXPECT_NEAR(Arena::to_layout(p).distance_to(middle), 48.0f, 1e-3f);
}

// The wall hides the opponent at 60 px and the one at 20 px is down, so the pick is the visible
// one at 150 px. Distance counts only among candidates that pass these tests.
TEST(TargetPicking, NearestVisibleOpponentThenObjectives) {
    BattleWorld w;
    Soldier* shooter = w.soldier({0, 0}, {"friendly_units"});
    Soldier* hidden = w.soldier({60, 0}, {"hostile_infantry"});
    w.wall({30, 0}, {10, 80});
    Soldier* visible = w.soldier({-150, 0}, {"hostile_infantry"});
    Soldier* down = w.soldier({-20, 0}, {"hostile_infantry"});
    down->downed = true;
    w.frames(1);
    EXPECT_EQ(BattleTargets::closest(*shooter, 400.0f, -1), visible);
    // Out of reach, or off the screen rectangle.
    EXPECT_EQ(BattleTargets::closest(*shooter, 100.0f, -1), nullptr);
    EXPECT_EQ(BattleTargets::closest(*shooter, 400.0f, -1, Rect2(0, -100, 500, 200)), nullptr);
    // A downed opponent's hit area leaves the fight.
    visible->get_node_as<CollisionObject2D>("AimTarget")->set_collision_layer(0);
    EXPECT_EQ(BattleTargets::closest(*shooter, 400.0f, -1), nullptr);
    (void)hidden;

    // With no opponent in sight, an objective: a barracks whose own footprint the ray meets first.
    auto* barracks = w.battle->make_child<StaticBody2D>();
    barracks->add_to_group("destructible_barracks");
    barracks->set_position({0, 200});
    barracks->set_collision_layer(1);
    // The footprint's near edge is at y 180 and the aim area starts at y 195, so the ray always
    // strikes the barracks' own body first. That hit must count as reaching the target, not as
    // cover.
    auto* footprint = barracks->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(Vector2{60, 40}));
    footprint->set_name("Footprint");
    auto* aim = barracks->make_child<Area2D>();
    aim->set_name("AimTarget");
    aim->set_collision_layer(8);
    aim->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(Vector2{10, 10}));
    w.frames(1);
    EXPECT_EQ(BattleTargets::closest(*shooter, 400.0f, -1), barracks);
    // Behind another solid it is skipped.
    w.wall({0, 100}, {80, 10});
    w.frames(1);
    EXPECT_EQ(BattleTargets::closest(*shooter, 400.0f, -1), nullptr);
}

// With team 0 the mate and the crew are nearer but skipped, and the hostile at 14 px is no
// candidate, which leaves the enemy at 200 px. With -1 the hostile is picked.
TEST(TargetPicking, TeamModesSkipTheShootersSide) {
    BattleWorld w;
    Soldier* shooter = w.soldier({0, 0}, {"pvp_fighters"});
    shooter->team = 0;
    Soldier* mate = w.soldier({20, 0}, {"pvp_fighters"});
    mate->team = 0;
    Soldier* crew = w.soldier({30, 0}, {"pvp_defenses"});
    crew->team = 0;
    Soldier* enemy = w.soldier({200, 0}, {"pvp_fighters"});
    enemy->team = 1;
    Soldier* hostile = w.soldier({10, 10}, {"hostile_infantry"});  // not a team-mode target
    w.frames(1);
    EXPECT_EQ(BattleTargets::closest(*shooter, 400.0f, 0), enemy);
    EXPECT_EQ(BattleTargets::closest(*shooter, 400.0f, -1), hostile);
}

// Without the named polygons the aim point is 20 px above the soldier and the ground point is its
// position. With them the polygon's middle is used, including its node's offset: {100, 80} + {2,
// 0}, and {100, 100} + {5, 3}.
TEST(TargetPicking, AimAndGroundPointsUseTheNamedPolygons) {
    BattleWorld w;
    Soldier* s = w.soldier({100, 100});
    EXPECT_EQ(BattleTargets::aim_point(*s), (Vector2{100, 80}));
    EXPECT_EQ(BattleTargets::ground_point(*s), (Vector2{100, 100}));
    auto* silhouette = s->get_node("AimTarget")->get_node_as<Node2D>(".");
    auto* poly = silhouette->make_child<Polygon2D>("Silhouette");
    poly->set_polygon({{-4, -10}, {4, -10}, {4, 10}, {-4, 10}});
    poly->set_position({2, 0});
    EXPECT_EQ(BattleTargets::aim_point(*s), (Vector2{102, 80}));
    auto* foot = s->make_child<Node2D>("Footprint");
    auto* hull = foot->make_child<Polygon2D>("Hull");
    hull->set_polygon({{0, 0}, {10, 0}, {10, 6}, {0, 6}});
    EXPECT_EQ(BattleTargets::ground_point(*s), (Vector2{105, 103}));
}
