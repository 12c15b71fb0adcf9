// Bodies as nodes: they join the space of their viewport's world on entering the tree, follow their node
// transforms, and the tree steps every space once per physics step.
#include <gtest/gtest.h>

#include "engine/physics/area2d.h"
#include "engine/physics/character_body2d.h"
#include "engine/physics/circle_shape2d.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/physics/physics_world2d.h"
#include "engine/physics/pin_joint2d.h"
#include "engine/physics/rectangle_shape2d.h"
#include "engine/physics/rigid_body2d.h"
#include "engine/physics/static_body2d.h"
#include "engine/render/canvas_item.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"

namespace qrv {
namespace {

constexpr double STEP = 1.0 / 60.0;

// add_child returns a plain Node pointer; this restores the type that was passed in. The parent
// owns the node afterwards.
template <class T>
T* add(Node* parent, std::unique_ptr<T> node) {
    return static_cast<T*>(parent->add_child(std::move(node)));
}

// Builds the body completely before adding it, so it joins the space with its shape, place and
// filter in force. The collision shape becomes child 0, which tests below look up by index.
template <class Body>
Body* body_with(Node* parent, std::shared_ptr<Shape2D> shape, Vector2 at, uint32_t layer, uint32_t mask) {
    auto body = std::make_unique<Body>();
    body->set_position(at);
    body->set_collision_layer(layer);
    body->set_collision_mask(mask);
    add(body.get(), std::make_unique<CollisionShape2D>(std::move(shape)));
    return add(parent, std::move(body));
}

// A fighter-like node: walks right every physics step and clears a wall's layer on one chosen step.
class Walker : public CharacterBody2D {
  public:
    StaticBody2D* wall = nullptr;
    // Compared with steps, which starts at 0 and counts up, so -1 means the wall is not cleared.
    int clear_at = -1;
    int steps = 0;
    bool blocked_when_cleared = false;
    Walker() { set_physics_process(true); }
    void _physics_process(double) override {
        // 600 px per second is 10 px in one step of a sixtieth of a second.
        set_velocity({600, 0});
        // Cleared before the move in the same callback, so the slide that follows shows whether
        // the old layer still blocks. Clearing after the move would prove nothing.
        if (steps == clear_at) wall->set_collision_layer(0);
        move_and_slide();
        if (steps == clear_at) blocked_when_cleared = is_on_wall();
        ++steps;
    }
};

// The members initialise one another from top to bottom: root needs the tree, level needs root,
// and wall needs level. Their order must stay as it is. The wall is added before the walker, which
// makes it child 0 of the level.
struct TreeScene {
    SceneTree tree{std::make_unique<Viewport>("root")};
    Node* root = tree.get_root();
    Node2D* level = add(root, std::make_unique<Node2D>("Level"));
    StaticBody2D* wall =
        body_with<StaticBody2D>(level, std::make_shared<RectangleShape2D>(Vector2{20, 200}), {110, 0}, 1, 0);
    Walker* walker = nullptr;
    TreeScene() {
        auto w = std::make_unique<Walker>();
        w->wall = wall;
        // The wall's near face is at x 100 and the walker's radius is 8, so from 80 it can travel
        // 12 px and is stopped with its centre near 92.
        w->set_position({80, 0});
        w->set_collision_layer(2);
        w->set_collision_mask(1);
        add(w.get(), std::make_unique<CollisionShape2D>(std::make_shared<CircleShape2D>(8.0f)));
        walker = add(level, std::move(w));
    }
    PhysicsWorld2D* space() { return PhysicsWorld2D::of(*root); }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            tree.process_frame(STEP);
    }
};

TEST(PhysicsNodes, BodiesJoinTheirViewportsSpaceWhichTheTreeStepsOncePerPhysicsStep) {
    TreeScene s;
    ASSERT_NE(s.space(), nullptr);
    EXPECT_EQ(s.wall->get_world(), s.space());
    EXPECT_EQ(s.walker->get_world(), s.space());
    EXPECT_EQ(s.walker->get_shape_count(), 1);
    s.frames(1);
    // The first step goes from 80 to 90, which leaves the circle's edge at 98, still clear of the
    // wall. The next step would reach 100 and is blocked.
    EXPECT_NEAR(s.walker->get_position().x, 90.0f, 1e-4f);
    s.frames(2);
    EXPECT_EQ(s.space()->get_step_count(), 3u);
    EXPECT_EQ(s.space()->get_step_count(), s.tree.get_physics_frames());
    EXPECT_FALSE(s.space()->is_in_step());
    EXPECT_TRUE(s.walker->is_on_wall());
    // An offscreen view has a world, and so a space, of its own.
    auto* view = add(s.root, std::make_unique<SubViewport>("View"));
    auto* inside =
        body_with<StaticBody2D>(view, std::make_shared<RectangleShape2D>(Vector2{40, 40}), {0, 300}, 1, 0);
    // An ASSERT, because the space is dereferenced below.
    ASSERT_NE(inside->get_world(), nullptr);
    EXPECT_NE(inside->get_world(), s.space());
    s.frames(1);
    // This space came into being after three frames, so it has been stepped once while the main
    // space has been stepped four times.
    EXPECT_EQ(inside->get_world()->get_step_count(), 1u);
    PhysicsPointQueryParameters2D q;
    q.position = {0, 300};
    // The same coordinates are queried in both spaces; the box must turn up in its own one alone.
    EXPECT_TRUE(s.space()->intersect_point(q).empty());
    EXPECT_EQ(inside->get_world()->intersect_point(q).size(), 1u);
}

TEST(PhysicsNodes, LayerClearedInAPhysicsCallbackHoldsUntilTheStepEnds) {
    TreeScene s;
    s.walker->clear_at = 10;
    // Eleven frames cover steps 0 to 10, so the last of them is the one that clears the layer. The
    // walker has been held against the wall since the second step.
    s.frames(11);
    EXPECT_TRUE(s.walker->blocked_when_cleared);
    EXPECT_EQ(s.wall->get_collision_layer(), 0u);
    EXPECT_LE(s.walker->get_position().x, 92.0f);
    s.frames(1);
    // The clearing took effect when the previous step ended, so this move goes past 92, the place
    // where the wall used to stop it.
    EXPECT_GT(s.walker->get_position().x, 92.0f);
}

TEST(PhysicsNodes, PausedTreeHoldsTheSpaceStill) {
    TreeScene s;
    // Paused before the first frame, so the count must stay at zero instead of merely ceasing to
    // grow.
    s.tree.set_pause(true);
    s.frames(5);
    EXPECT_EQ(s.space()->get_step_count(), 0u);
    EXPECT_FALSE(s.space()->is_in_step());
}

TEST(PhysicsNodes, CollidersMapBackToTheirNodes) {
    TreeScene s;
    PhysicsRayQueryParameters2D q;
    q.from = {0, 0};
    q.to = {200, 0};
    // The walker covers x 72 to 88 and lies on the ray ahead of the wall, so it is left out of the
    // search.
    q.exclude = {s.walker};
    auto hit = s.space()->intersect_ray(q);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider_id, s.wall->get_instance_id());
    // The id in a query result leads back to the node through the object database.
    EXPECT_EQ(ObjectDB::get_as<StaticBody2D>(hit->collider_id), s.wall);
}

TEST(PhysicsNodes, NodeMovesReachThePhysics) {
    TreeScene s;
    auto probe = [&](Vector2 p) {
        PhysicsPointQueryParameters2D q;
        q.position = p;
        return s.space()->intersect_point(q).size();
    };
    // Through a parent: at the next step, or at once when forced.
    s.level->set_position({0, 500});
    // Moving a parent leaves the body's physics place as it was until a step or a forced update
    // carries it over, so the wall is still found at its old position.
    EXPECT_EQ(probe({110, 0}), 1u);
    s.wall->force_update_transform();
    EXPECT_EQ(probe({110, 500}), 1u);
    EXPECT_EQ(probe({110, 0}), 0u);
    s.level->set_position({0, 0});
    s.frames(1);
    EXPECT_EQ(probe({110, 0}), 1u);
    // The body's own setters act at once, and carry its collision children along.
    auto* aim = body_with<Area2D>(s.wall, std::make_shared<RectangleShape2D>(Vector2{4, 4}), {0, -120}, 8, 0);
    // No frame runs before the query, so the nested area must have moved along with the wall. Its
    // offset of -120 puts it clear of the wall's own box, which ends at -100, so a single result
    // is expected.
    s.wall->set_position({300, 0});
    PhysicsPointQueryParameters2D q;
    q.position = {300, -120};
    q.collide_with_areas = true;
    ASSERT_EQ(s.space()->intersect_point(q).size(), 1u);
    EXPECT_EQ(s.space()->intersect_point(q)[0].collider, aim);
    // Moving or removing a CollisionShape2D moves or removes the shape.
    auto* shape_node = static_cast<CollisionShape2D*>(s.wall->get_child(0));
    shape_node->set_position({0, 50});
    s.frames(1);
    // The wall is 200 tall, so a shift of 50 makes it cover y -50 to 150. Before the shift y 140
    // was outside it.
    EXPECT_EQ(probe({300, 140}), 1u);
    shape_node->set_disabled(true);
    // Unlike the move above, disabling needs no frame to take effect.
    EXPECT_EQ(probe({300, 50}), 0u);
    std::unique_ptr<Node> gone = s.wall->remove_child(shape_node);
    EXPECT_EQ(s.wall->get_shape_count(), 0);
}

// An item whose transform changes with no setter telling anyone (as a control's layout does).
class SilentItem : public CanvasItem {
  public:
    // Written directly by a test, with no call that could mark the nodes below as moved. The
    // physics has to discover the change by reading get_transform.
    Transform2D local;
    Transform2D get_transform() const override { return local; }
};

// A step carries over only what moved; every way of moving a body must still reach Box2D by then.
TEST(PhysicsNodes, EveryWayOfMovingABodyReachesThePhysicsAtTheNextStep) {
    // The nodes a case may move, from the top of the chain down. The nested area is a child of the
    // body, so it shows whether a move also reaches collision objects further down.
    struct Chain {
        Node2D* level;
        Node2D* holder;
        StaticBody2D* body;
        Area2D* nested;
        CollisionShape2D* shape;
        SilentItem* silent;
    };
    // One way of moving something, given as a plain function pointer. The lambdas therefore
    // capture nothing and reach the nodes through the Chain argument.
    struct Case {
        const char* how;
        void (*move)(Chain&);
        bool silent = false;  // the chain runs through a silent item
    };
    const Case cases[] = {
        {"the level moved",
         [](Chain& c) {
             c.level->set_position({40, -25});
         }},
        {"the holder turned", [](Chain& c) { c.holder->set_rotation(0.6f); }},
        {"the holder scaled",
         [](Chain& c) {
             c.holder->set_scale({1.5f, 0.5f});
         }},
        {"the holder skewed", [](Chain& c) { c.holder->set_skew(0.3f); }},
        {"the holder's transform set",
         [](Chain& c) {
             c.holder->set_transform(Transform2D(0.4f, {70, 9}));
         }},
        {"the holder moved as a property",
         [](Chain& c) {
             (void)c.holder->set_property("position", Vector2{-30, 12});
         }},
        {"the body moved as a plain node",
         [](Chain& c) {
             // The cast makes the call go through the base type, as code that holds just a Node2D
             // pointer would make it.
             static_cast<Node2D*>(c.body)->set_position({5, 66});
         }},
        {"the nested area moved as a plain node",
         [](Chain& c) { static_cast<Node2D*>(c.nested)->set_rotation(1.2f); }},
        {"the shape node moved",
         [](Chain& c) {
             c.shape->set_position({3, 14});
         }},
        {"an item above changed silently",
         [](Chain& c) {
             c.silent->local = Transform2D(0.2f, {15, 30});
         },
         true},
        {"the shape node moved while the body was out of the tree",
         [](Chain& c) {
             // The shape moves while its body is in no space, so the new offset has to be picked
             // up when the body comes back.
             std::unique_ptr<Node> out = c.holder->remove_child(c.body);
             c.shape->set_position({-6, 9});
             c.holder->add_child(std::move(out));
         }},
        {"the body taken to a moved holder",
         [](Chain& c) {
             Node2D* other = c.level->make_child<Node2D>();
             other->set_position({-200, 90});
             (void)c.body->reparent(other);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.how);
        // A fresh scene for each case, so one move cannot hide or add to another.
        TreeScene s;
        Chain c;
        c.silent = k.silent ? add(s.level, std::make_unique<SilentItem>()) : nullptr;
        // The cast gives both branches of the conditional a common type, Node pointer.
        c.level = add(c.silent ? static_cast<Node*>(c.silent) : s.level, std::make_unique<Node2D>("Inner"));
        c.holder = add(c.level, std::make_unique<Node2D>("Holder"));
        c.body = body_with<StaticBody2D>(c.holder, std::make_shared<RectangleShape2D>(Vector2{10, 10}),
                                         {20, 0}, 1, 0);
        c.nested =
            body_with<Area2D>(c.body, std::make_shared<RectangleShape2D>(Vector2{4, 4}), {0, -30}, 8, 0);
        c.shape = static_cast<CollisionShape2D*>(c.body->get_child(0));
        // Two frames let the setup reach the physics first, so what the following step carries
        // over comes from the case's own move.
        s.frames(2);
        k.move(c);
        s.frames(1);
        for (CollisionObject2D* object :
             {static_cast<CollisionObject2D*>(c.body), static_cast<CollisionObject2D*>(c.nested)}) {
            // The node's transform is compared with the one the physics holds, so the cases need
            // no expected coordinates. The origin shows a shift; the two axes show turning,
            // scaling and skewing.
            const Transform2D node = object->get_global_transform(),
                              physics = object->get_physics_transform();
            EXPECT_NEAR(node.origin.distance_to(physics.origin), 0.0f, 1e-3f) << object->get_class();
            EXPECT_NEAR(node.x.distance_to(physics.x), 0.0f, 1e-4f);
            EXPECT_NEAR(node.y.distance_to(physics.y), 0.0f, 1e-4f);
        }
        // A shape's transform is relative to its body, so it must equal the shape node's local
        // transform and not its global one.
        EXPECT_EQ(c.body->get_shape_transform(0), c.shape->get_transform());
    }
}

// Shots in the same step must find a fighter's aim area where the fighter now is.
TEST(PhysicsNodes, CharacterMovesCarryTheirAimAreasAtOnce) {
    TreeScene s;
    s.walker->set_position({0, 0});
    // Brings the walker's new place into the physics without running a frame, which would also
    // make it walk.
    s.walker->force_update_transform();
    auto* aim =
        body_with<Area2D>(s.walker, std::make_shared<RectangleShape2D>(Vector2{2, 6}), {0, -32}, 256, 0);
    s.walker->set_velocity({600, 0});
    s.walker->move_and_slide();  // 10 px right
    PhysicsRayQueryParameters2D q;
    // After the move the area, 2 px wide, covers x 9 to 11. Before it, the area covered -1 to 1,
    // so a vertical ray at x 10 finds it only if it moved with the walker.
    q.from = {10, -100};
    q.to = {10, 100};
    // The mask matches the aim area's layer, and bodies are left out, so the walker's own circle
    // cannot answer.
    q.collision_mask = 256;
    q.collide_with_areas = true;
    q.collide_with_bodies = false;
    auto hit = s.space()->intersect_ray(q);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, aim);
    EXPECT_EQ(ObjectDB::get_as<Node>(hit->collider_id)->get_parent(), s.walker);
}

TEST(PhysicsNodes, RigidBodiesMoveTheirNodesAndPinsFollowPaths) {
    TreeScene s;
    // The two circles are 10 apart with radius 3, so they start with a gap of 4. Layer and mask 4
    // share no bit with the wall or the walker.
    auto* a = body_with<RigidBody2D>(s.level, std::make_shared<CircleShape2D>(3.0f), {0, -300}, 4, 4);
    auto* b = body_with<RigidBody2D>(s.level, std::make_shared<CircleShape2D>(3.0f), {10, -300}, 4, 4);
    a->set_name("A");
    b->set_name("B");
    auto pin = std::make_unique<PinJoint2D>();
    // Halfway between the bodies, 5 px from each centre. Both bodies turn about this one point, so
    // their distance can stay at 10 only while they swing as one rigid piece.
    pin->set_position({5, -300});
    // The paths start from the pin itself, so "../A" is a sibling. The bodies are named and in the
    // tree before the pin is added, because it has to be active right away.
    pin->set_node_a("../A");
    pin->set_node_b("../B");
    PinJoint2D* joint = add(s.level, std::move(pin));
    ASSERT_TRUE(joint->is_active());
    s.frames(30);
    EXPECT_GT(a->get_position().y, -300.0f);
    // Exact equality, because the node's position is taken over from the physics after the step.
    EXPECT_EQ(a->get_global_position(), a->get_physics_transform().origin);
    EXPECT_NEAR(a->get_position().distance_to(b->get_position()), 10.0f, 0.05f);
    // Freeing a pinned body leaves the joint inert.
    b->queue_free();
    s.frames(1);
    EXPECT_FALSE(joint->is_active());
    EXPECT_EQ(joint->get_body_b(), nullptr);
}

TEST(PhysicsNodes, LeavingTheTreeLeavesTheSpace) {
    // Held by pointer so that the whole scene can be destroyed at a chosen point at the end.
    auto s = std::make_unique<TreeScene>();
    PhysicsWorld2D* space = s->space();
    // Keeps the level and its bodies alive while they are out of the tree, so the wall can still
    // be asked for its world.
    std::unique_ptr<Node> level = s->root->remove_child(s->level);
    auto* wall = static_cast<StaticBody2D*>(level->get_child(0));
    EXPECT_EQ(wall->get_world(), nullptr);
    EXPECT_EQ(space->get_object_count(), 0u);
    s->tree.process_frame(STEP);
    EXPECT_EQ(space->get_step_count(), 0u) << "no objects in the tree: not stepped";
    s->root->add_child(std::move(level));
    // Re-entering brings the wall back to the same space, since the root viewport and its world
    // stayed in place.
    EXPECT_EQ(wall->get_world(), space);
    s->tree.process_frame(STEP);
    EXPECT_EQ(space->get_step_count(), 1u);
    s.reset();  // the tree goes with everything in it
}

}  // namespace
}  // namespace qrv
