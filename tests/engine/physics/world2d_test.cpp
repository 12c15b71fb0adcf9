/*
 * Drives a World2D from a real SceneTree and checks when its space steps, when a layer change made
 * inside a physics callback takes hold, and which world a node resolves to. TreeScene wires tree,
 * world, wall and body together and hands the last two to a Walker node, so process_frame runs the
 * walker's callback and then the space's step. The lookup test uses a bare tree and sets the
 * owners by hand.
 */
#include "engine/physics/world2d.h"

#include <gtest/gtest.h>

#include "engine/physics/character_body2d.h"
#include "engine/physics/circle_shape2d.h"
#include "engine/physics/rectangle_shape2d.h"
#include "engine/physics/rigid_body2d.h"
#include "engine/physics/static_body2d.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"

namespace qrv {
namespace {

// A node that walks a character into a wall every physics step and clears the wall's layer on one of them.
class Walker : public Node {
  public:
    CharacterBody2D* body = nullptr;
    StaticBody2D* wall = nullptr;
    int clear_at = -1;
    int steps = 0;
    bool blocked_after_clear = false;
    void _physics_process(double) override {
        body->set_velocity({600, 0});
        // Cleared before the move, so the move in this same callback shows whether the change was
        // held back until the step ended.
        if (steps == clear_at) wall->set_collision_layer(0);
        body->move_and_slide();
        if (steps == clear_at) blocked_after_clear = body->is_on_wall();
        ++steps;
    }
};

struct TreeScene {
    SceneTree tree;
    World2D world;
    StaticBody2D wall;
    CharacterBody2D body;
    // Owned by the tree's root. The walker holds plain pointers to wall and body, which belong to
    // this scene.
    Walker* walker;
    // The wall spans x 100 to 120 and the circle has radius 8, so the body stops at x = 92.
    // Starting at 80 with 600 px/s and 1/60 s a step, it covers 10 px and meets the wall on its
    // second step.
    TreeScene() {
        world.attach_to_tree(tree);
        world.set_owner(tree.get_root());
        wall.add_shape(std::make_shared<RectangleShape2D>(Vector2{20, 200}));
        wall.set_global_position({110, 0});
        wall.set_collision_mask(0);
        wall.enter_world(world.get_space());
        body.add_shape(std::make_shared<CircleShape2D>(8.0f));
        body.set_global_position({80, 0});
        body.enter_world(world.get_space());
        auto w = std::make_unique<Walker>();
        w->body = &body;
        w->wall = &wall;
        w->set_physics_process(true);
        walker = static_cast<Walker*>(tree.get_root()->add_child(std::move(w)));
    }
};

TEST(World2D, StepsOncePerTreePhysicsStepAfterTheNodes) {
    TreeScene s;
    RigidBody2D falling;
    falling.add_shape(std::make_shared<CircleShape2D>(2.0f));
    falling.set_global_position({0, -500});
    falling.enter_world(s.world.get_space());
    // Three steps' worth of time plus a little slack, so rounding cannot leave the third step
    // short.
    s.tree.process_frame(3.0 / 60.0 + 1e-4);
    EXPECT_EQ(s.world.get_space().get_step_count(), uint64_t(s.tree.get_physics_frames()));
    EXPECT_EQ(s.world.get_space().get_step_count(), 3u);
    EXPECT_GT(falling.get_global_position().y, -500.0f);
    EXPECT_FALSE(s.world.get_space().is_in_step());
    EXPECT_NEAR(s.world.get_space().get_step_delta(), 1.0 / 60.0, 1e-12);
}

TEST(World2D, LayerClearedInAPhysicsCallbackTakesEffectAfterTheStep) {
    TreeScene s;
    // Step 10 comes well after contact. The twelfth frame is step 11, the first move made with the
    // layer gone.
    s.walker->clear_at = 10;
    for (int i = 0; i < 12; ++i)
        s.tree.process_frame(1.0 / 60.0);
    EXPECT_TRUE(s.walker->blocked_after_clear);
    EXPECT_EQ(s.wall.get_collision_layer(), 0u);
    EXPECT_GT(s.body.get_global_position().x, 92.0f) << "walked through once the step was over";
}

TEST(World2D, PausedTreeHoldsTheSpaceStill) {
    TreeScene s;
    s.tree.set_pause(true);
    s.tree.process_frame(5.0 / 60.0);
    EXPECT_EQ(s.world.get_space().get_step_count(), 0u);
    EXPECT_FALSE(s.world.get_space().is_in_step());
    s.wall.set_collision_layer(4);
    EXPECT_EQ(s.wall.get_collision_layer(), 4u);
}

TEST(World2D, NodesFindTheWorldOfTheirNearestOwner) {
    SceneTree tree;
    World2D root_world, view_world;
    root_world.set_owner(tree.get_root());
    Node* view = tree.get_root()->add_child(std::make_unique<Node>());
    Node* inside = view->add_child(std::make_unique<Node>());
    EXPECT_EQ(World2D::find_for(inside), &root_world);
    view_world.set_owner(view);
    EXPECT_EQ(World2D::find_for(inside), &view_world);
    EXPECT_EQ(World2D::find_for(tree.get_root()), &root_world);
    // A stale or copied mark claims nothing.
    inside->set_meta(World2D::OWNER_META, Variant(int64_t(root_world.get_instance_id().id)));
    EXPECT_EQ(World2D::find_for(inside), &view_world);
    {
        // Replaces the copied mark on the node while it lives. Its destruction must remove the
        // mark, so that lookup falls back to the view's world.
        World2D gone;
        gone.set_owner(inside);
        EXPECT_EQ(World2D::find_for(inside), &gone);
    }
    EXPECT_FALSE(inside->has_meta(World2D::OWNER_META));
    EXPECT_EQ(World2D::find_for(inside), &view_world);
    EXPECT_EQ(World2D::find_for(nullptr), nullptr);
}

}  // namespace
}  // namespace qrv
