// Layer and mask changes made inside a physics step: they wait for the step's end, compose in call order and
// reach the object wherever it is by then.
#include "engine/physics/collision_object2d.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

#include "engine/physics/circle_shape2d.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/physics/rectangle_shape2d.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "physics_fixtures.h"

namespace qrv {
namespace {

using test::PhysicsScene;
using test::STEP;

// One row of the table below. The calls run on two bodies that start from the same layer and mask,
// one inside a step and one outside, and both have to end at want_layer and want_mask.
struct FilterCase {
    const char* name;
    uint32_t layer, mask;  // before the step
    std::function<void(CollisionObject2D&)> calls;
    uint32_t want_layer, want_mask;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name when a case
// fails. Without it the row would be dumped as raw bytes.
void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.name;
}

class DeferredFilter : public testing::TestWithParam<FilterCase> {};

TEST_P(DeferredFilter, ComposesInCallOrderAtTheStepEnd) {
    const FilterCase& c = GetParam();
    PhysicsScene s;
    StaticBody2D& body = s.wall({0, 0}, {10, 10}, c.layer, c.mask);
    // The lambda runs between begin_step and step, so the getters inside it are read while the
    // changes are still queued. By the time tick returns the step has ended and the queue has been
    // applied.
    s.tick([&] {
        c.calls(body);
        EXPECT_EQ(body.get_collision_layer(), c.layer) << "the value in force holds for the rest of the step";
        EXPECT_EQ(body.get_collision_mask(), c.mask);
    });
    EXPECT_EQ(body.get_collision_layer(), c.want_layer);
    EXPECT_EQ(body.get_collision_mask(), c.want_mask);
    // The same calls outside a step give the same values at once.
    StaticBody2D& now = s.wall({50, 0}, {10, 10}, c.layer, c.mask);
    // No step is open here, so the getters are checked straight after the calls with no tick in
    // between.
    c.calls(now);
    EXPECT_EQ(now.get_collision_layer(), c.want_layer);
    EXPECT_EQ(now.get_collision_mask(), c.want_mask);
}

INSTANTIATE_TEST_SUITE_P(Calls, DeferredFilter,
                         testing::Values(FilterCase{"two_cleared_bits", 7, 1,
                                                    [](CollisionObject2D& o) {
                                                        // Bits are numbered from 1. Clearing bits 1 and 2 of
                                                        // 7 (binary 111) goes 7, 6, 4. If the second call
                                                        // started from the value in force instead of the
                                                        // queued one, it would clear bit 2 of 7 and leave 5.
                                                        o.set_collision_layer_value(1, false);
                                                        o.set_collision_layer_value(2, false);
                                                    },
                                                    4, 1},
                                         FilterCase{"bits_on_a_queued_value", 7, 1,
                                                    [](CollisionObject2D& o) {
                                                        // The queued 0 is the base for the next call, so
                                                        // adding bit 4 gives 8; starting from the 7 in force
                                                        // it would give 15. The mask has its own pending
                                                        // value: 1 plus bit 3 is 5.
                                                        o.set_collision_layer(0);
                                                        o.set_collision_layer_value(4, true);
                                                        o.set_collision_mask_value(3, true);
                                                    },
                                                    8, 5},
                                         FilterCase{"whole_value_after_bits", 7, 3,
                                                    [](CollisionObject2D& o) {
                                                        // Clearing bit 1 takes the mask from 3 to 2, then
                                                        // the whole value 16 replaces that result. The layer
                                                        // goes 7, 3, 7, so a bit cleared and set again ends
                                                        // where it began.
                                                        o.set_collision_mask_value(1, false);
                                                        o.set_collision_mask(16);
                                                        o.set_collision_layer_value(3, false);
                                                        o.set_collision_layer_value(3, true);
                                                    },
                                                    7, 16},
                                         FilterCase{"bits_out_of_range_ignored", 7, 1,
                                                    [](CollisionObject2D& o) {
                                                        // Bits 0 and 33 lie just outside the range 1 to 32
                                                        // and must leave the layer at 7. Bit 32 is the last
                                                        // valid one and sets the top bit: 1 becomes
                                                        // 0x80000001.
                                                        o.set_collision_layer_value(0, false);
                                                        o.set_collision_layer_value(33, false);
                                                        o.set_collision_mask_value(32, true);
                                                    },
                                                    7, 0x80000001u}),
                         [](const testing::TestParamInfo<FilterCase>& info) {
                             // GoogleTest accepts just letters, digits and underscores in a
                             // generated test name, and the names must be unique within the suite,
                             // so the case names have to keep to that.
                             return std::string(info.param.name);
                         });

// A downed unit's layer is cleared in the step, then the unit is taken out of the space (a reparent leaves
// and re-enters it under a new serial, a removal only leaves): the change still lands.
TEST(DeferredFilter, FollowsTheObjectOutOfTheSpaceAndBack) {
    for (bool re_enter : {false, true}) {
        SCOPED_TRACE(re_enter ? "re-entered" : "left");
        PhysicsScene s;
        // The wall covers x 100 to 120. The walker, radius 8 at x 80, would meet it after 12 px of
        // the 60 px move tested below.
        StaticBody2D& downed = s.wall({110, 0}, {20, 200}, 1, 1);
        CharacterBody2D& walker = s.character({80, 0}, 8.0f, 2, 1);
        s.tick([&] {
            downed.set_collision_layer(0);
            downed.set_collision_mask_value(1, false);
            // The body leaves while both changes are still queued, so they have to be tied to the
            // object and not to its place in the space.
            downed.exit_world();
            if (re_enter) downed.enter_world(s.world);
        });
        EXPECT_EQ(downed.get_collision_layer(), 0u);
        EXPECT_EQ(downed.get_collision_mask(), 0u);
        if (re_enter) {
            // Checked for the re-entered body alone, since one that is out of the space blocks
            // nothing whatever its layer is.
            EXPECT_FALSE(walker.test_move(walker.get_global_transform(), {60, 0})) << "it no longer blocks";
        }
    }
}

// After leaving, a change made outside any step queues behind the one still owed, so the last call wins.
TEST(DeferredFilter, LaterChangesMadeOutsideTheStepStayLast) {
    PhysicsScene s;
    PhysicsWorld2D other;
    StaticBody2D& body = s.wall({0, 0}, {10, 10}, 1, 1);
    // The step is opened by hand instead of through tick, so that the checks can sit between its
    // opening and its end.
    s.world.begin_step(STEP);
    body.set_collision_layer(0);
    body.enter_world(other);  // leaves the stepping space for one that is not in a step
    // The queued 0 plus bit 3 gives 4. Applied at once, this call would make the layer 5, and the
    // older queued 0 would then wipe it out at the end of the step.
    body.set_collision_layer_value(3, true);
    EXPECT_EQ(body.get_collision_layer(), 1u);
    // The change is delivered by the space where it was queued, although the body now belongs to
    // another one that has not been stepped.
    s.world.step(STEP);
    EXPECT_EQ(body.get_collision_layer(), 4u);
    body.set_collision_layer(2);
    EXPECT_EQ(body.get_collision_layer(), 2u) << "nothing owed any more: immediate";
}

TEST(DeferredFilter, SpaceGoingAwayMidStepStillApplies) {
    // Declared before the inner block so that the body outlives the space it enters.
    StaticBody2D body;
    body.add_shape(std::make_shared<RectangleShape2D>(Vector2{10, 10}));
    {
        PhysicsWorld2D world;
        body.enter_world(world);
        world.begin_step(STEP);
        // The block ends with the step still open. Destroying the space has to apply this change
        // and detach the body, because no step call will follow.
        body.set_collision_layer(0);
    }
    EXPECT_EQ(body.get_world(), nullptr);
    EXPECT_EQ(body.get_collision_layer(), 0u);
    // With the old space gone nothing may stay pending, so this change must take effect
    // immediately.
    body.set_collision_layer(8);
    EXPECT_EQ(body.get_collision_layer(), 8u);
}

TEST(DeferredFilter, FreedObjectIsSkipped) {
    PhysicsScene s;
    auto body = std::make_unique<StaticBody2D>();
    body->add_shape(std::make_shared<RectangleShape2D>(Vector2{10, 10}));
    body->enter_world(s.world);
    s.tick([&] {
        body->set_collision_layer(0);
        // The body dies with a change still queued for it. The end of the step must notice that
        // the object no longer exists instead of writing to freed memory.
        body.reset();
    });
    EXPECT_EQ(s.world.get_object_count(), 0u);
}

// In a tree: a physics callback downs a body and moves it under another parent in the same step.
class Downer : public Node {
  public:
    CollisionObject2D* target = nullptr;
    Node* new_parent = nullptr;
    int at = 3, steps = 0;
    Downer() : Node("Downer") { set_physics_process(true); }
    void _physics_process(double) override {
        // The old value of steps is compared, so calls 0, 1 and 2 return early, the fourth call
        // acts, and later calls return again.
        if (steps++ != at) return;
        target->set_collision_layer(0);
        target->set_collision_mask(0);
        // remove_child hands over ownership, and moved keeps the target alive until add_child
        // takes it. Dropping the returned pointer would destroy the body that target still points
        // to.
        std::unique_ptr<Node> moved = target->get_parent()->remove_child(target);
        new_parent->add_child(std::move(moved));
    }
};

TEST(DeferredFilter, ReparentInsideAPhysicsCallbackKeepsTheChange) {
    SceneTree tree{std::make_unique<Viewport>("root")};
    Node* root = tree.get_root();
    Node* a = root->add_child(std::make_unique<Node2D>("A"));
    Node* b = root->add_child(std::make_unique<Node2D>("B"));
    auto soldier = std::make_unique<CharacterBody2D>();
    // Both values start non-zero, so the zeros checked at the end can only come from the queued
    // changes.
    soldier->set_collision_layer(2);
    soldier->set_collision_mask(1);
    soldier->add_child(std::make_unique<CollisionShape2D>(std::make_shared<CircleShape2D>(8.0f)));
    auto* body = static_cast<CharacterBody2D*>(a->add_child(std::move(soldier)));
    auto downer = std::make_unique<Downer>();
    downer->target = body;
    downer->new_parent = b;
    root->add_child(std::move(downer));
    // The fourth frame does the move and the fifth runs a complete step with the body under its
    // new parent.
    for (int i = 0; i < 5; ++i)
        tree.process_frame(STEP);
    EXPECT_EQ(body->get_parent(), b);
    // An ASSERT, because the pointer is dereferenced below.
    ASSERT_NE(body->get_world(), nullptr);
    EXPECT_EQ(body->get_collision_layer(), 0u);
    EXPECT_EQ(body->get_collision_mask(), 0u);
    PhysicsPointQueryParameters2D q;
    q.position = body->get_global_position();
    // The query point is the body's own position. Layer 0 shares no bit with a query mask, so the
    // body is not found even though it is in the space.
    EXPECT_TRUE(body->get_world()->intersect_point(q).empty());
}

}  // namespace
}  // namespace qrv
