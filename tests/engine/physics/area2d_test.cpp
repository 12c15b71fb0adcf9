/*
 * Checks how an area tracks the bodies and areas inside it as the physics world steps. Tests place
 * or move objects, call step(), then compare the overlap list with the log that the enter and exit
 * signals fill. Positions set between steps take effect in the list at the next step, whereas a
 * body that leaves the world or is destroyed drops out at once. The area has radius 20 and a
 * walker radius 5, so they overlap when their centres are less than 25 px apart.
 */
#include "engine/physics/area2d.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "physics_fixtures.h"

namespace qrv {
namespace {

using test::PhysicsScene;

// A pickup-like area at the origin that finds bodies on layer 2, and a log of its notices.
struct AreaScene : PhysicsScene {
    Area2D& pickup;
    std::vector<std::string> log;
    // Layer 0 and mask 2: the area looks for layer 2 but is itself on no layer. The handlers
    // capture this, so the scene must stay where it was built.
    AreaScene() : pickup(area(std::make_shared<CircleShape2D>(20.0f), {0, 0}, 0, 2)) {
        pickup.body_entered.connect([this](PhysicsBody2D* b) { log.push_back(mark('+', *b)); });
        pickup.body_exited.connect([this](PhysicsBody2D* b) { log.push_back(mark('-', *b)); });
    }
    // Sign plus owner id, so body 3 entering is logged as "+3".
    static std::string mark(char sign, const PhysicsBody2D& b) {
        std::string out(1, sign);
        out += std::to_string(b.get_owner_id().id);
        return out;
    }
    CharacterBody2D& walker(uint64_t id, Vector2 at, uint32_t layer = 2) {
        CharacterBody2D& c = character(at, 5.0f, layer, 0, id);
        return c;
    }
    void step() { world.step(test::STEP); }
    std::vector<uint64_t> overlapping() const {
        std::vector<uint64_t> out;
        for (PhysicsBody2D* b : pickup.get_overlapping_bodies())
            out.push_back(b->get_owner_id().id);
        return out;
    }
};

TEST(Area2D, OverlapListKeepsEntryOrderWithRegistrationOrderForTies) {
    AreaScene s;
    CharacterBody2D& a = s.walker(1, {100, 0});
    CharacterBody2D& b = s.walker(2, {0, 100});
    CharacterBody2D& c = s.walker(3, {-100, 0});
    s.step();
    EXPECT_TRUE(s.overlapping().empty());
    c.set_global_position({-10, 0});  // the latest registered enters first
    s.step();
    a.set_global_position({10, 0});
    b.set_global_position({0, 10});
    // Bodies 1 and 2 enter in the same step, so registration order puts 1 first; 3 keeps its place
    // from the step before.
    s.step();
    EXPECT_EQ(s.overlapping(), (std::vector<uint64_t>{3, 1, 2}));
    EXPECT_EQ(s.log, (std::vector<std::string>{"+3", "+1", "+2"}));
    s.log.clear();
    // One leaves while another re-enters in the same step: exit first, the re-entrant goes to the back.
    c.set_global_position({-100, 0});
    // This step records the exit, so that moving back counts as a new entry and puts 3 behind 2.
    s.step();
    c.set_global_position({-10, 0});
    a.set_global_position({100, 0});
    s.step();
    EXPECT_EQ(s.overlapping(), (std::vector<uint64_t>{2, 3}));
    EXPECT_EQ(s.log, (std::vector<std::string>{"-3", "-1", "+3"}));
    EXPECT_TRUE(s.pickup.overlaps_body(b));
    EXPECT_FALSE(s.pickup.overlaps_body(a));
}

TEST(Area2D, DetectsByItsMaskAgainstTheBodyLayer) {
    AreaScene s;
    s.walker(1, {5, 0}, 2);
    s.walker(2, {-5, 0}, 1);                         // layer not in the area's mask
    // One shared bit is enough: the layer is 66, and 66 & 2 is not zero. Body 2 fails since 1 & 2
    // is 0.
    s.wall({0, 5}, {4, 4}, 2 | 64, 0, 3);            // scenery counts as a body
    CharacterBody2D& far = s.walker(4, {26, 0}, 2);  // 1 px apart
    s.step();
    EXPECT_EQ(s.overlapping(), (std::vector<uint64_t>{1, 3}));
    // Now 0.5 px inside the 25 px reach.
    far.set_global_position({24.5f, 0});
    s.step();
    EXPECT_EQ(s.overlapping(), (std::vector<uint64_t>{1, 3, 4}));
}

TEST(Area2D, MonitoringOffEmptiesTheListWithExitNotices) {
    AreaScene s;
    s.walker(1, {5, 0});
    s.step();
    s.pickup.set_monitoring(false);
    s.step();
    EXPECT_TRUE(s.overlapping().empty());
    EXPECT_EQ(s.log, (std::vector<std::string>{"+1", "-1"}));
    // The body has not moved, yet the next step finds it again.
    s.pickup.set_monitoring(true);
    s.step();
    EXPECT_EQ(s.overlapping(), (std::vector<uint64_t>{1}));
}

TEST(Area2D, AreasSeeOnlyMonitorableAreas) {
    AreaScene s;
    Area2D& aim = s.area(std::make_shared<RectangleShape2D>(Vector2{10, 10}), {0, 0}, 2, 0, 7);
    // Monitoring and being monitorable are separate switches: aim stops looking but can still be
    // found.
    aim.set_monitoring(false);
    std::vector<Area2D*> entered;
    s.pickup.area_entered.connect([&](Area2D* a) { entered.push_back(a); });
    s.step();
    ASSERT_EQ(s.pickup.get_overlapping_areas().size(), 1u);
    EXPECT_EQ(entered, std::vector<Area2D*>{&aim});
    EXPECT_TRUE(aim.get_overlapping_areas().empty()) << "not monitoring";
    aim.set_monitorable(false);
    s.step();
    EXPECT_TRUE(s.pickup.get_overlapping_areas().empty());
    // Areas never block characters.
    CharacterBody2D& body = s.walker(1, {-30, 0});
    // With every mask bit set and a path from x = -30 to 30 across both areas, a blocking area
    // would show here.
    body.set_collision_mask(0xffffffff);
    EXPECT_FALSE(body.test_move(body.get_global_transform(), {60, 0}));
}

TEST(Area2D, BodyLeavingTheWorldDropsOutOfTheList) {
    AreaScene s;
    CharacterBody2D& a = s.walker(1, {5, 0});
    s.walker(2, {-5, 0});
    s.step();
    a.exit_world();
    EXPECT_EQ(s.overlapping(), (std::vector<uint64_t>{2}));
    // The last walker added is body 2. Its pointer must be gone before any step, or the list would
    // hand out a destroyed body.
    s.characters.pop_back();  // destroyed while inside
    EXPECT_TRUE(s.overlapping().empty());
    s.step();
    EXPECT_TRUE(s.overlapping().empty());
}

TEST(Area2D, LayerChangesMadeByNoticesWaitForTheStepEnd) {
    AreaScene s;
    CharacterBody2D& a = s.walker(1, {5, 0});
    // A value that neither layer has, so a handler that did not run would show.
    uint32_t seen_inside = 99;
    s.pickup.body_entered.connect([&](PhysicsBody2D* b) {
        // Runs inside the step, so the change is held back: the getter still gives 2 here and 0
        // once the step is over. The following step then drops the body.
        b->set_collision_layer(0);
        seen_inside = b->get_collision_layer();
    });
    s.step();
    EXPECT_EQ(seen_inside, 2u);
    EXPECT_EQ(a.get_collision_layer(), 0u);
    s.step();
    EXPECT_TRUE(s.overlapping().empty());
}

}  // namespace
}  // namespace qrv
