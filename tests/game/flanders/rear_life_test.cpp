// Rear life played solo, headless: the field as the trials menu opens it, the swing's choice of
// tree, the strike and the fall, where the logs lie, the barrow that picks them up, and the way back.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/collision_shape2d.h"
#include "engine/physics/rectangle_shape2d.h"
#include "engine/physics/static_body2d.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/flanders/landscape.h"
#include "game/combat/depot_camera.h"
#include "game/rig/rig_art.h"
#include "game/shell/screens/mobile_controls.h"
#include "rear_life_fixture.h"

namespace {

using namespace qrv;
using flanders::Fields;
using flanders::HarvestTree;
using flanders::Landscape;
using flanders::Train;
using rear_test::Rear;

// A spot in the train's clearing with no tree about: the tests bring the trees they need.
const Vector2 SPOT = Landscape::project({-8.0f, -12.0f});

// Two standing trees of the field, moved to `a` and `b` (the first has the lower id).
struct Pair {
    HarvestTree* a;
    HarvestTree* b;
};

Pair bring_trees(Fields& f, Vector2 a, Vector2 b) {
    HarvestTree* first = f.tree(0);
    HarvestTree* second = f.tree(1);
    first->set_global_position(a);
    second->set_global_position(b);
    return {first, second};
}

int tree_id(Fields& f, const HarvestTree* t) {
    for (int i = 0; i < f.tree_count(); ++i)
        if (f.tree(i) == t) return i;
    return -1;
}

TEST(RearLife, OpensFromTheTrialsWithOneAxeAndReturnsToTheTrialsMenu) {
    Rear r;
    // Started from the main menu, it still goes back to the trials menu.
    r.start_solo(shell::Coop::MENU);
    Fields* f = r.field();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(r.game.tree().get_current_scene_id(), "dev/pixel_camera/fields");
    ASSERT_EQ(f->player_count(), 1);
    combat::Runner* me = r.me();
    EXPECT_EQ(me->get_name(), "Runner");
    EXPECT_EQ(me->held_prop, "axe");
    EXPECT_FALSE(me->gate.weapons_enabled);
    EXPECT_FALSE(me->remote.controlled);
    EXPECT_EQ(me->get_global_position(), Landscape::project(Fields::SPAWN_CELLS[0]));
    EXPECT_EQ(f->camera()->world_bounds, Fields::CAMERA_BOUNDS);
    EXPECT_TRUE(me->is_physics_processing()) << "solo plays at once";
    EXPECT_EQ(f->network(), nullptr);

    ASSERT_GT(f->tree_count(), 20);
    for (int i = 0; i < f->tree_count(); ++i)
        EXPECT_EQ(f->tree(i)->get_meta("harvest_id"), Variant(int64_t(i)));
    auto* controls = f->get_node_as<shell::MobileControls>("MobileControls");
    ASSERT_NE(controls, nullptr);
    EXPECT_TRUE(controls->touch_fire_only);
    EXPECT_TRUE(controls->tap_only);
    EXPECT_FALSE(controls->show_weapons);

    EXPECT_EQ(f->objectives()->get_text(), "Брёвна 0/3   ·   Уголь 0/1\nВода 0%   ·   Раненый 0/1");
    EXPECT_EQ(f->hint()->get_text(), "ЛКМ · рубить дерево рядом");
    ASSERT_NE(f->leave_button(), nullptr);
    EXPECT_EQ(f->leave_button()->get_text(), "К испытаниям");

    r.key(Key::ESCAPE);
    r.steps(2);
    EXPECT_EQ(r.game.tree().get_current_scene_id(), "dev/field_tests/menu");
}

TEST(RearLife, TheSwingChoosesItsTreeAndStrikesAtTheContactPhase) {
    struct Case {
        const char* what;
        Vector2 a, b, aim;  // offsets from the player, who stands at SPOT
        int expect;         // 0 the first tree, 1 the second, −1 none
    };
    const Vector2 away{-600.0f, 0.0f};
    const Case cases[] = {
        {"the cone beats a crown under the aim", {40, 0}, {50, 30}, {50, 0}, 0},
        {"the crown when nothing lies in the cone", {40, 0}, away, {40, -80}, 0},
        {"a swing at the air", {40, 0}, away, {-100, 0}, -1},
        {"a tree beyond the reach", {70, 0}, away, {70, 0}, -1},
        {"an earlier tree wins a tie", {40, 0}, {0, 40}, {60, 60}, 0},
        {"a later tree better in the cone", {40, 0}, {-40, 0}, {-80, 0}, 1},
    };
    Rear r;
    r.start_solo();
    Fields* f = r.field();
    ASSERT_NE(f, nullptr);
    // Each case takes a fresh pair of trees.
    int next = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HarvestTree* a = f->tree(next++);
        HarvestTree* b = f->tree(next++);
        a->set_global_position(SPOT + c.a);
        b->set_global_position(SPOT + c.b);
        r.place(0, SPOT);
        f->start_chop(SPOT + c.aim, 0);
        const Fields::Swing swing = f->swings[0];
        EXPECT_TRUE(swing.running()) << "the swing plays, target or not";
        const int want = c.expect < 0 ? -1 : tree_id(*f, c.expect == 0 ? a : b);
        EXPECT_EQ(swing.target, want);
        r.seconds(0.3);
        EXPECT_EQ(a->get_health(), HarvestTree::MAX_HEALTH) << "nothing lands before the contact phase";
        r.seconds(0.4);
        EXPECT_FALSE(f->swings[0].running());
        EXPECT_EQ(a->get_health(), c.expect == 0 ? 4 : 5);
        EXPECT_EQ(b->get_health(), c.expect == 1 ? 4 : 5);
        EXPECT_EQ(f->changed_trees.count(tree_id(*f, a)), c.expect == 0 ? 1u : 0u);
        a->set_global_position(SPOT + away * 2.0f);
        b->set_global_position(SPOT + away * 2.0f);
    }
}

TEST(RearLife, WalkingAwayBeforeTheBladeLandsMissesAndFiveStrikesFell) {
    Rear r;
    r.start_solo();
    Fields* f = r.field();
    ASSERT_NE(f, nullptr);
    Pair trees = bring_trees(*f, SPOT + Vector2(40, 0), SPOT + Vector2(-900, 0));
    const int id = tree_id(*f, trees.a);
    r.place(0, SPOT);
    f->start_chop(trees.a->get_global_position(), 0);
    f->start_chop(SPOT + Vector2(-50, 0), 0);
    EXPECT_EQ(f->swings[0].target, id) << "a running swing is not restarted";
    r.seconds(0.2);
    r.place(0, SPOT + Vector2(-40, 0));
    r.seconds(0.5);
    EXPECT_EQ(trees.a->get_health(), 5) << "the chopper walked out of reach before the strike";

    r.place(0, SPOT);
    for (int strike = 0; strike < 5; ++strike) {
        f->start_chop(trees.a->get_global_position(), 0);
        r.seconds(0.7);
        r.place(0, SPOT);
    }
    EXPECT_EQ(trees.a->get_health(), 0);
    const Fields::TreeRow& row = f->changed_trees.at(id);
    EXPECT_EQ(row.health, 0);
    EXPECT_GT(row.direction.x, 0.5f) << "the tree falls away from the chopper on its left";
    EXPECT_EQ(f->strike_order, std::vector<int>{id});
    EXPECT_TRUE(f->logs.empty()) << "the logs lie down when the fall ends";
    r.seconds(HarvestTree::FALL_TIME + 0.1);
    ASSERT_EQ(f->logs.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        Node2D* log = f->log_pickup(id * 3 + i);
        ASSERT_NE(log, nullptr);
        EXPECT_EQ(log->get_global_position(), Fields::log_position(trees.a->get_global_position(), row.direction, i));
        EXPECT_EQ(log->get_z_index(), 0) << "a log sorts with the soldiers, not over them";
        EXPECT_TRUE(log->is_in_group(Fields::LOG_GROUP));
    }

    // Without a barrow the player walks over the logs; with one he picks them up.
    // Beside the first log, past the second's reach.
    const Vector2 first = f->log_pickup(id * 3)->get_global_position();
    const Vector2 second = f->log_pickup(id * 3 + 1)->get_global_position();
    r.place(0, first - (second - first).normalized() * 8.0f);
    r.steps(3);
    EXPECT_EQ(f->logs.size(), 3u);
    Train* job = r.train();
    job->carts[0].owner = 0;
    r.steps(3);
    EXPECT_EQ(f->logs.count(id * 3), 0u);
    EXPECT_EQ(job->carts[0].amount, 1);
    EXPECT_EQ(job->carts[0].kind, Train::Cargo::WOOD);
    EXPECT_EQ(f->changed_trees.at(id).taken, 1);
    EXPECT_FALSE(f->swings[0].running());
    f->start_chop(SPOT, 0);
    EXPECT_FALSE(f->swings[0].running()) << "no axe while pushing a barrow";
}

TEST(RearLife, TreesFallAwayFromTheChopperShortWhenBoxedInAndNeverIntoTheRiver) {
    Rear r;
    r.start_solo();
    Fields* f = r.field();
    ASSERT_NE(f, nullptr);
    // Struck from the right it falls left, from the upper left right and a little down.
    EXPECT_EQ(f->fall_direction(SPOT, SPOT + Vector2(30, 0)), Vector2(-1.0f, 0.0f));
    const Vector2 tipped = f->fall_direction(SPOT, SPOT + Vector2(-30, -20));
    EXPECT_EQ(tipped.x, 1.0f);
    EXPECT_FLOAT_EQ(tipped.y, 0.16f);
    EXPECT_FLOAT_EQ(f->fall_direction(SPOT, SPOT + Vector2(-30, -100)).y, 0.36f) << "the tilt is capped";

    // A box of bank walls around the foot blocks all four ways: the fall is short.
    auto* box = f->make_child<StaticBody2D>();
    box->set_collision_layer(Landscape::BOUNDS_LAYER);
    box->set_collision_mask(0);
    box->set_global_position(SPOT);
    for (Vector2 side : {Vector2(24, 0), Vector2(-24, 0), Vector2(0, 24), Vector2(0, -24)}) {
        auto* wall = box->make_child<CollisionShape2D>(
            std::make_shared<RectangleShape2D>(side.x != 0.0f ? Vector2(4, 52) : Vector2(52, 4)));
        wall->set_position(side);
    }
    r.steps(2);
    const Vector2 boxed = f->fall_direction(SPOT, SPOT + Vector2(30, 0));
    EXPECT_NEAR(boxed.x, -Fields::SHORT_FALL, 1e-6);
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(Fields::log_position(SPOT, boxed, i).distance_to(SPOT), 24.0f) << "the logs lie by the stump";
    box->queue_free();
    r.steps(2);

    // Every tree near the river, struck from either side, keeps its logs off the bank.
    int checked = 0;
    for (int id = 0; id < f->tree_count(); ++id) {
        const Vector2 foot = f->tree(id)->get_global_position();
        if (Landscape::bank_distance(Landscape::cell_at(foot), false) > 2.5) continue;
        for (float side : {-30.0f, 30.0f}) {
            const Vector2 d = f->fall_direction(foot, foot + Vector2(side, 0));
            if (d.length() < 0.5f) continue;  // every way blocked: a short fall
            ++checked;
            for (int i = 0; i < 3; ++i)
                EXPECT_GE(Landscape::bank_distance(Landscape::cell_at(Fields::log_position(foot, d, i)), false), 0.4)
                    << "tree " << id;
        }
    }
    EXPECT_GT(checked, 4) << "the field has bank trees";
}

}  // namespace
