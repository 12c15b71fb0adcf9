/*
 * Runs bodies, pins and walls through a stepped physics world and checks the results in pixels:
 * positions, angles, speeds, inertia and sleep. A typical test fills a scene, gives each body its
 * shapes before it enters the world, attaches a pin only after both of its bodies are in, then
 * steps at a fixed rate and measures. ChainScene builds the pinned chain that two tests share, one
 * for its limits and resting place, the other for repeatability. Where a feature can be switched,
 * the same setup runs with it on and off, so the pair shows that the feature itself makes the
 * difference.
 */
#include "engine/physics/rigid_body2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>

#include "engine/physics/capsule_shape2d.h"
#include "engine/physics/circle_shape2d.h"
#include "engine/physics/pin_joint2d.h"
#include "physics_fixtures.h"

namespace qrv {
namespace {

using test::PhysicsScene;
using test::STEP;

// Links carry BODY_LAYER and scan both layers, so links that no pin joins can land on one another
// as well as on the stage.
constexpr uint32_t BODY_LAYER = 1u << 19;
constexpr uint32_t STAGE_LAYER = 1u << 20;
constexpr float FLOOR_Y = 120.0f;
constexpr float LIMIT = 0.45f;

// A limp chain of capsules pinned end to end, dropped with a spin onto a floor between two walls.
struct ChainScene : PhysicsScene {
    // A deque keeps its elements in place as it grows, so an attached pin never moves. As a member
    // of the derived struct it is also destroyed before the bodies and the world in the base.
    std::deque<PinJoint2D> pins;
    struct Pin {
        RigidBody2D* a;
        RigidBody2D* b;
        // The pin's world point in each body's own frame, taken at creation. Carried back to the
        // world later, the two coincide only while the pin is closed.
        Vector2 local_a, local_b;
    };
    std::vector<Pin> pin_points;
    // Pointers to characters made through the scene; empty unless a test fills it.
    std::vector<CharacterBody2D*> walkers;

    explicit ChainScene(int links = 5) {
        // The floor is centred 8 px below FLOOR_Y and is 16 px thick, so its top is at y = 120.
        // The side walls face inwards at x = 0 and x = 200 and overlap the floor, which leaves no
        // gap at the corners.
        wall({100, FLOOR_Y + 8}, {232, 16}, STAGE_LAYER, 0);
        wall({-8, FLOOR_Y / 2}, {16, FLOOR_Y + 48}, STAGE_LAYER, 0);
        wall({208, FLOOR_Y / 2}, {16, FLOOR_Y + 48}, STAGE_LAYER, 0);
        world.set_gravity({0, 600});
        // The length includes both round ends. Shifted by 18 / 2 - 3 = 6 px, the capsule has its
        // end centres at local x = 0 and x = 12, so the body's origin sits in the first cap, where
        // the link is pinned.
        const float length = 18.0f, radius = 3.0f;
        RigidBody2D* previous = nullptr;
        for (int i = 0; i < links; ++i) {
            RigidBody2D& body = rigids.emplace_back();
            // Laid along x, so the capsule's own (vertical) axis is turned a quarter turn.
            body.add_shape(std::make_shared<CapsuleShape2D>(radius, length),
                           Transform2D(float(M_PI) * 0.5f, Vector2{length * 0.5f - radius, 0}));
            // Origins are 13 px apart while the far cap centre is at 12 px, so neighbours overlap
            // at the pin. Each link is turned 0.1 rad more than the one before, well inside LIMIT.
            body.set_global_transform(Transform2D(0.1f * float(i), Vector2{60.0f + 13.0f * float(i), 40.0f}));
            // Five links weigh 0.5, 0.8, 1.1, 1.4 and 1.7, so the heavy end hangs from the light
            // one, which is the harder load for the pins.
            body.set_mass(0.5f + 0.3f * float(i));
            body.set_gravity_scale(1.0f);
            body.set_linear_damp(0.55f);
            body.set_angular_damp(1.65f);
            body.set_continuous_cd(true);
            body.set_collision_layer(BODY_LAYER);
            body.set_collision_mask(BODY_LAYER | STAGE_LAYER);
            body.set_owner_id(ObjectId{uint64_t(100 + i)});
            // A rigid turn about the first link, as a ragdoll is pushed.
            const float spin = 3.0f;
            Vector2 offset{13.0f * float(i), 0.0f};
            // Adds spin times the offset turned by a quarter turn. Link 4 is 52 px out and gets
            // (36, -20 + 156) = (36, 136). With the same angular velocity on every link, the pins
            // start with almost no relative speed to correct.
            body.set_linear_velocity(Vector2{36, -20} + Vector2{-offset.y, offset.x} * spin);
            body.set_angular_velocity(spin);
            body.enter_world(world);
            // The first link has nothing to hang from, so n links make n - 1 pins. The joint is
            // attached after this link has entered the world, and the previous one did so on its
            // own turn.
            if (previous) {
                PinJoint2D& pin = pins.emplace_back();
                pin.set_bias(0.48f);
                pin.set_angular_limit_enabled(true);
                pin.set_angular_limit_lower(-LIMIT);
                pin.set_angular_limit_upper(LIMIT);
                pin.set_anchor(body.get_global_position());
                pin.set_bodies(previous, &body);
                pin.attach(world);
                // The anchor is this link's origin, so its local point here is (0, 0) and only the
                // previous link's point carries an offset.
                const Vector2 at = body.get_global_position();
                pin_points.push_back({previous, &body,
                                      previous->get_global_transform().affine_inverse().xform(at),
                                      body.get_global_transform().affine_inverse().xform(at)});
            }
            previous = &body;
        }
    }

    // Y grows downwards, so the lowest point is the largest y. Each capsule reaches furthest down
    // 3 px below one of its two end centres, whatever its angle, so checking both is exact.
    float lowest_point() const {
        float lowest = -1e9f;
        for (const RigidBody2D& b : rigids) {
            Transform2D xf = b.get_global_transform();
            for (float along : {0.0f, 12.0f})
                lowest = std::max(lowest, xf.xform({along, 0}).y + 3.0f);
        }
        return lowest;
    }
};

TEST(RigidBody2D, PinnedCapsuleChainFallsOntoTheFloorWithinItsLimits) {
    ChainScene s;
    for (const PinJoint2D& pin : s.pins)
        ASSERT_TRUE(pin.is_active());
    auto worst_angle = [&] {
        float worst = 0.0f;
        for (const PinJoint2D& pin : s.pins)
            worst = std::max(worst, std::fabs(pin.get_relative_angle()));
        return worst;
    };
    // Measured from the body transforms and not asked of the joint, so it shows drift the joint
    // itself might not report.
    auto worst_gap = [&] {
        float worst = 0.0f;
        for (const auto& p : s.pin_points)
            worst = std::max(worst, p.a->get_global_transform().xform(p.local_a).distance_to(
                                        p.b->get_global_transform().xform(p.local_b)));
        return worst;
    };
    // Peaks cover the whole fall, while the helpers called again after the loop give the settled
    // state, which has much tighter bounds.
    float peak_angle = 0.0f, peak_gap = 0.0f;
    // 360 steps are 6 s. The floor check aborts at the first bad step, so its message names the
    // step where the chain sank in.
    for (int i = 0; i < 360; ++i) {
        s.world.step(STEP);
        peak_angle = std::max(peak_angle, worst_angle());
        peak_gap = std::max(peak_gap, worst_gap());
        ASSERT_LE(s.lowest_point(), FLOOR_Y + 0.75f) << "step " << i;
    }
    // Box2D's impact sub-steps move only the bodies that hit, so pins and limits give a little for a step at
    // the landing and are pulled back after.
    EXPECT_LE(peak_angle, LIMIT + 0.15f);
    // Against 2 px during the fall, the pins must end within 0.1 px. The angle likewise goes from
    // 0.6 rad at the peak to 0.485 at rest.
    EXPECT_LT(peak_gap, 2.0f);
    EXPECT_LE(worst_angle(), LIMIT + 0.035f);
    EXPECT_LT(worst_gap(), 0.1f);
    // It came down and lies still on the floor, between the walls.
    EXPECT_GT(s.lowest_point(), FLOOR_Y - 1.5f);
    for (const RigidBody2D& b : s.rigids) {
        EXPECT_LT(b.get_linear_velocity().length(), 2.0f);
        EXPECT_GT(b.get_global_position().x, 0.0f);
        EXPECT_LT(b.get_global_position().x, 200.0f);
    }
}

TEST(RigidBody2D, PinnedPairDoesNotCollideUnlessAsked) {
    for (bool disable : {true, false}) {
        PhysicsScene s;
        s.world.set_gravity({});
        RigidBody2D& a = s.rigids.emplace_back();
        RigidBody2D& b = s.rigids.emplace_back();
        for (RigidBody2D* r : {&a, &b}) {
            r->add_shape(std::make_shared<RectangleShape2D>(Vector2{20, 4}));
            r->enter_world(s.world);
        }
        // Box a spans y = -2 to 2 and box b now spans 0 to 4. The pin goes at their left edge, at
        // y = 1, the middle of the overlap, so pushing them apart has a long lever to turn them
        // with.
        b.set_global_position({0, 2});  // half overlapping; contact would turn them about the pin
        // Declared after the scene, so the pin is destroyed while both bodies and the world still
        // exist.
        PinJoint2D pin;
        pin.set_disable_collision(disable);
        pin.set_anchor({-10, 1});
        pin.set_bodies(&a, &b);
        pin.attach(s.world);
        // Motion tests (and the sweep of fast bodies) follow the same rule as contacts.
        EXPECT_EQ(a.test_move(a.get_global_transform(), {0, 3}), !disable);
        for (int i = 0; i < 30; ++i)
            s.world.step(STEP);
        // Pinned, the only way to get apart is to turn about the pin.
        float turned = std::fabs(a.get_global_rotation()) + std::fabs(b.get_global_rotation());
        // Without gravity or starting speed, a contact between the two is the only thing that
        // could turn them.
        if (disable)
            EXPECT_LT(turned, 1e-4f);
        else
            EXPECT_GT(turned, 0.05f);
    }
}

// A pin pulled 6 px apart closes by the bias' share each step: 0 and 1 close it at once.
TEST(PinJoint2D, LargerBiasClosesAPulledApartPinFaster) {
    // Returns how far the pin is still open after each of four steps. Nothing else acts on the
    // bodies, so the closing comes from the pin alone.
    auto gaps_after = [](float bias) {
        PhysicsScene s;
        s.world.set_gravity({});
        RigidBody2D& a = s.rigids.emplace_back();
        RigidBody2D& b = s.rigids.emplace_back();
        for (RigidBody2D* r : {&a, &b}) {
            r->add_shape(std::make_shared<CircleShape2D>(2.0f));
            r->set_mass(1.0f);
        }
        b.set_global_position({10, 0});
        for (RigidBody2D* r : {&a, &b})
            r->enter_world(s.world);
        PinJoint2D pin;
        pin.set_bias(bias);
        // Halfway between the bodies at 0 and 10. The pin must be attached at this distance before
        // b is moved, or the torn position would become its rest position.
        pin.set_anchor({5, 0});
        pin.set_bodies(&a, &b);
        pin.attach(s.world);
        b.set_global_position({16, 0});  // torn 6 px along the line of the bodies
        std::vector<float> gaps;
        for (int i = 0; i < 4; ++i) {
            s.world.step(STEP);
            // The pull runs through both centres and turns neither body, so the distance beyond
            // the original 10 px is the pin's gap.
            gaps.push_back(a.get_global_position().distance_to(b.get_global_position()) - 10.0f);
        }
        // A bias outside 0 to 1 is clamped and reads back that way: 3 becomes 1, which is why it
        // also closes at once below.
        EXPECT_NEAR(pin.get_bias(), std::clamp(bias, 0.0f, 1.0f), 1e-6f);
        return gaps;
    };
    for (float at_once : {0.0f, 1.0f, 3.0f})
        EXPECT_LT(gaps_after(at_once)[0], 0.05f) << at_once;
    std::vector<float> soft = gaps_after(0.1f), mid = gaps_after(0.48f), stiff = gaps_after(0.8f);
    for (size_t i = 0; i < soft.size(); ++i) {
        EXPECT_GT(soft[i], mid[i]) << "step " << i;
        EXPECT_GT(mid[i], stiff[i]) << "step " << i;
    }
    // A bias of 0.48 leaves 0.52 of the gap each step: 6 px, then 3.12, then 1.62. A bias of 0.1
    // leaves 5.4 px after the first.
    EXPECT_NEAR(mid[0], 6.0f * 0.52f, 0.1f);
    EXPECT_NEAR(mid[1], 6.0f * 0.52f * 0.52f, 0.1f);
    EXPECT_NEAR(soft[0], 6.0f * 0.9f, 0.1f);
}

// A 3 px pebble at 3,000 px/s against a 2 px plank: with continuous collision it stops at the plank, without
// it steps over it.
TEST(RigidBody2D, ContinuousCollisionStopsASmallFastBodyAtAThinWall) {
    for (bool ccd : {true, false}) {
        SCOPED_TRACE(ccd ? "continuous" : "discrete");
        PhysicsScene s;
        s.world.set_gravity({});
        // The plank covers x = 99 to 101. Its own mask is 0, so the contact relies on the pebble's
        // mask alone: one side scanning the other is enough.
        s.wall({100, 0}, {2, 60}, 1, 0);
        RigidBody2D& pebble = s.rigids.emplace_back();
        pebble.add_shape(std::make_shared<CircleShape2D>(1.5f));
        pebble.set_global_position({0, 0});
        pebble.set_collision_layer(2);
        pebble.set_collision_mask(1);
        pebble.set_continuous_cd(ccd);
        pebble.set_linear_velocity({3000, 0});
        pebble.enter_world(s.world);
        // At 50 px a step the pebble moves many times the plank's thickness between two positions.
        // Its centre may reach 99 - 1.5 = 97.5, with 0.2 px allowed for contact slack.
        for (int i = 0; i < 10; ++i) {
            s.world.step(STEP);
            if (ccd) { ASSERT_LT(pebble.get_global_position().x, 99.0f - 1.5f + 0.2f) << "step " << i; }
        }
        if (!ccd) { EXPECT_GT(pebble.get_global_position().x, 101.0f); }
    }
}

TEST(RigidBody2D, CollisionExceptionLetsOverlappingBodiesRest) {
    for (bool exception : {true, false}) {
        PhysicsScene s;
        s.world.set_gravity({});
        RigidBody2D& a = s.rigids.emplace_back();
        RigidBody2D& b = s.rigids.emplace_back();
        for (RigidBody2D* r : {&a, &b}) {
            r->add_shape(std::make_shared<RectangleShape2D>(Vector2{10, 10}));
            r->enter_world(s.world);
        }
        b.set_global_position({5, 0});
        // Added on one body only, yet it must hold for the pair whichever of them is tested first.
        if (exception) a.add_collision_exception_with(b);
        for (int i = 0; i < 30; ++i)
            s.world.step(STEP);
        float apart = a.get_global_position().distance_to(b.get_global_position());
        // With the exception nothing may push them, so the 5 px stays exact. Without it, 10 px
        // boxes must separate to nearly 10 px; the last pixel allows for contact slack.
        if (exception)
            EXPECT_FLOAT_EQ(apart, 5.0f);
        else
            EXPECT_GT(apart, 9.0f);
    }
}

TEST(RigidBody2D, MassInertiaAndImpulsesSpeakPixels) {
    PhysicsScene s;
    s.world.set_gravity({});
    RigidBody2D& disc = s.rigids.emplace_back();
    disc.add_shape(std::make_shared<CircleShape2D>(8.0f));
    disc.set_mass(2.0f);
    disc.enter_world(s.world);
    EXPECT_FLOAT_EQ(disc.get_inverse_mass(), 0.5f);
    EXPECT_NEAR(disc.get_inertia(), 0.5f * 2.0f * 64.0f, 1e-3f);  // m r^2 / 2 in mass px^2
    // An inertia of 64 turns a torque impulse of 32 into 0.5 rad/s, and a central impulse of 10 on
    // mass 2 gives 5 px/s.
    disc.apply_torque_impulse(32.0f);
    EXPECT_NEAR(disc.get_angular_velocity(), 32.0f * disc.get_inverse_inertia(), 1e-4f);
    disc.apply_central_impulse({10, 0});
    EXPECT_NEAR(disc.get_linear_velocity().x, 5.0f, 1e-4f);
    s.world.step(STEP);
    EXPECT_NEAR(disc.get_global_position().x, 5.0f * float(STEP), 1e-4f);
    // A shape off the origin moves the centre of mass and adds to the inertia about it only through its own.
    RigidBody2D& off = s.rigids.emplace_back();
    off.add_shape(std::make_shared<CircleShape2D>(8.0f), Transform2D::translation({20, 0}));
    off.set_mass(2.0f);
    off.enter_world(s.world);
    EXPECT_NEAR(off.get_center_of_mass_global().x, 20.0f, 1e-4f);
    // Inertia is about the centre of mass, so the 20 px offset must not count. Taken about the
    // body's origin it would be 64 + 2 * 20 * 20 = 864.
    EXPECT_NEAR(off.get_inertia(), 64.0f, 1e-3f);
    // A negative mass is ignored and the earlier value stays.
    disc.set_mass(-1.0f);
    EXPECT_FLOAT_EQ(disc.get_mass(), 2.0f);
}

TEST(RigidBody2D, GravityScaleDampingAndFreeze) {
    PhysicsScene s;
    s.world.set_gravity({0, 600});
    auto drop = [&](float gravity_scale, float damp) -> RigidBody2D& {
        RigidBody2D& r = s.rigids.emplace_back();
        r.add_shape(std::make_shared<CircleShape2D>(4.0f));
        r.set_gravity_scale(gravity_scale);
        r.set_linear_damp(damp);
        // The size already includes the new body, so they start at x = 50, 100, 150 and 200, too
        // far apart for 4 px discs to touch.
        r.set_global_position({float(s.rigids.size()) * 50.0f, 0});
        r.enter_world(s.world);
        return r;
    };
    RigidBody2D& full = drop(1.0f, 0.0f);
    RigidBody2D& scaled = drop(0.24f, 0.0f);
    RigidBody2D& damped = drop(1.0f, 2.0f);
    RigidBody2D& frozen = drop(1.0f, 0.0f);
    // Frozen after entering the world, so the switch has to reach a body that is already
    // simulated.
    frozen.set_freeze_enabled(true);
    for (int i = 0; i < 60; ++i)
        s.world.step(STEP);
    // 60 steps make one second, so the undamped speed equals the gravity in px/s.
    EXPECT_NEAR(full.get_linear_velocity().y, 600.0f, 0.5f);
    EXPECT_NEAR(scaled.get_linear_velocity().y, 0.24f * 600.0f, 0.5f);
    EXPECT_LT(damped.get_linear_velocity().y, 0.6f * 600.0f);
    EXPECT_EQ(frozen.get_global_position().y, 0.0f);
    // A single step is enough to see it fall again, so thawing must not leave the body asleep.
    frozen.set_freeze_enabled(false);
    s.world.step(STEP);
    EXPECT_GT(frozen.get_global_position().y, 0.0f);
}

TEST(RigidBody2D, SleepingBodyWakesWhenTheSceneryUnderItChanges) {
    PhysicsScene s;
    // The floor's top is at y = 10, so the 10 px crate rests with its centre near 5. No gravity is
    // set here: the fall relies on the world's default.
    StaticBody2D& floor = s.wall({0, 20}, {200, 20});
    RigidBody2D& crate = s.rigids.emplace_back();
    crate.add_shape(std::make_shared<RectangleShape2D>(Vector2{10, 10}));
    crate.enter_world(s.world);
    for (int i = 0; i < 240 && !crate.is_sleeping(); ++i)
        s.world.step(STEP);
    ASSERT_TRUE(crate.is_sleeping());
    const float resting = crate.get_global_position().y;
    // A sleeping body is not simulated, so moving the floor has to wake it. The top goes to y = 50
    // and the crate must follow by the same 40 px.
    floor.set_global_position({0, 60});
    for (int i = 0; i < 60; ++i)
        s.world.step(STEP);
    EXPECT_NEAR(crate.get_global_position().y, resting + 40.0f, 1.0f);
    for (int i = 0; i < 240 && !crate.is_sleeping(); ++i)
        s.world.step(STEP);
    ASSERT_TRUE(crate.is_sleeping());
    // The floor body stays in the world but loses its shape, a second way to take away the
    // support. The crate has to be asleep again first, or this would show nothing.
    floor.clear_shapes();
    for (int i = 0; i < 30; ++i)
        s.world.step(STEP);
    EXPECT_GT(crate.get_global_position().y, resting + 60.0f);
}

TEST(RigidBody2D, KeepsItsStateAcrossWorlds) {
    PhysicsWorld2D first, second;
    second.set_gravity({});
    first.set_gravity({});
    RigidBody2D body;
    body.add_shape(std::make_shared<CircleShape2D>(4.0f));
    body.set_linear_velocity({60, 0});
    body.enter_world(first);
    for (int i = 0; i < 10; ++i)
        first.step(STEP);
    Vector2 at = body.get_global_position();
    // Moves straight to the second world with no explicit exit, so entering must also take the
    // body out of the first.
    body.enter_world(second);
    EXPECT_EQ(first.get_object_count(), 0u);
    EXPECT_EQ(body.get_global_position(), at);
    // Ten steps passed without losing speed, so a body must have no damping unless it is given
    // some.
    EXPECT_NEAR(body.get_linear_velocity().x, 60.0f, 1e-3f);
}

// The same inputs give bit-identical results: characters, areas and a falling chain together.
TEST(PhysicsWorld2D, TwoRunsGiveIdenticalPositions) {
    // Each run builds its own scene, so nothing can carry over from the first to the second.
    auto run = [] {
        ChainScene s(4);
        // Walkers scan the stage but not the links' layer, and the links do not scan layer 2, so
        // the two groups share the world without colliding.
        for (int i = 0; i < 12; ++i)
            s.walkers.push_back(&s.character({20.0f + 14.0f * float(i), 100.0f}, 5.0f, 2, 1 | STAGE_LAYER));
        std::vector<float> trace;
        for (int step = 0; step < 240; ++step) {
            s.tick([&] {
                for (size_t i = 0; i < s.walkers.size(); ++i) {
                    // The heading depends only on the step and the walker's index, with no clock
                    // or random source, so both runs get the same input.
                    float a = float(step) * 0.05f + float(i);
                    s.walkers[i]->set_velocity({std::cos(a) * 150.0f, std::sin(a) * 150.0f});
                    s.walkers[i]->move_and_slide();
                }
            });
            for (const RigidBody2D& b : s.rigids) {
                trace.push_back(b.get_global_position().x);
                trace.push_back(b.get_global_position().y);
                trace.push_back(b.get_global_rotation());
            }
            for (const CharacterBody2D* c : s.walkers) {
                trace.push_back(c->get_global_position().x);
                trace.push_back(c->get_global_position().y);
            }
        }
        return trace;
    };
    std::vector<float> a = run(), b = run();
    ASSERT_EQ(a.size(), b.size());
    // Compared with == and no tolerance, since a tiny difference would grow over later steps.
    // Stopping at the first mismatch gives the place where the runs part.
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << "value " << i;
}

}  // namespace
}  // namespace qrv
