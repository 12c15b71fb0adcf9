/*
 * Drives character bodies against walls and each other and checks where they stop, how they slide
 * and which layers block. Most tests build a scene, set a velocity inside tick() and call
 * move_and_slide(), while test_move() asks the same question without moving the body. Steps are
 * 1/60 s, so 300 px/s is 5 px a step. Expected positions follow from the geometry: a body reaching
 * 8 px from its centre meets a face at x = 100 with its centre at 92, and comes to rest a safe
 * margin before that.
 */
#include "engine/physics/character_body2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "engine/physics/concave_polygon_shape2d.h"
#include "engine/physics/rectangle_shape2d.h"
#include "physics_fixtures.h"

namespace qrv {
namespace {

using test::PhysicsScene;

// A wall whose face is the line x = 100 for y in [-400, 400], built several ways. Seams between flush pieces
// must not snag a sliding body.
enum class WallKind { ONE_BOX, ROW_OF_BOXES, SEGMENT_LIST, ROTATED_BOX };

// Each form gives the same face: boxes 20 px wide centred on x = 110 begin at x = 100. The slide
// tests can then share one set of expected numbers.
void build_wall(PhysicsScene& s, WallKind kind) {
    switch (kind) {
        case WallKind::ONE_BOX:
            s.wall({110, 0}, {20, 800});
            break;
        case WallKind::ROW_OF_BOXES:
            // Centres run from -380 to 380 in steps of 40, so the 40 px boxes meet edge to edge
            // over the whole face.
            for (int i = 0; i < 20; ++i)
                s.wall({110, -400.0f + 20.0f + 40.0f * float(i)}, {20, 40});
            break;
        case WallKind::SEGMENT_LIST: {
            // Points are taken in pairs: 40 segments of 20 px, each starting where the last one
            // ended.
            std::vector<Vector2> segments;
            for (int i = 0; i < 40; ++i) {
                segments.push_back({100, -400.0f + 20.0f * float(i)});
                segments.push_back({100, -400.0f + 20.0f * float(i + 1)});
            }
            s.wall(std::make_shared<ConcavePolygonShape2D>(segments), {});
            break;
        }
        case WallKind::ROTATED_BOX:
            // A box turned a quarter turn: its long side becomes the face.
            s.wall(std::make_shared<RectangleShape2D>(Vector2{800, 20}),
                   Transform2D(float(M_PI) * 0.5f, Vector2{110, 0}));
            break;
    }
}

// PrintTo makes a failure show the case name instead of raw bytes.
struct SlideCase {
    std::string name;
    WallKind wall;
    bool box_character;
    Vector2 velocity;
    friend void PrintTo(const SlideCase& c, std::ostream* os) { *os << c.name; }
};

class SlideAlongWall : public ::testing::TestWithParam<SlideCase> {};

TEST_P(SlideAlongWall, KeepsTangentialSpeedAndStaysOutside) {
    const SlideCase& c = GetParam();
    PhysicsScene s;
    build_wall(s, c.wall);
    CharacterBody2D& body = c.box_character
                                ? s.character(std::make_shared<RectangleShape2D>(Vector2{16, 16}), {70, -200})
                                : s.character({70, -200}, 8.0f);
    int contact_steps = 0;
    // The slowest approach, 60 px/s, closes the 22 px gap in about 22 steps, which leaves more
    // than the 60 contact steps asked for below. No case slides past the ends of the face: the
    // furthest reach about y = 300 and y = -380.
    for (int i = 0; i < 120; ++i) {
        s.tick([&] {
            // Set again on each step because move_and_slide() takes away the part of the velocity
            // that points into the wall; without this the body would stop pressing on it.
            body.set_velocity(c.velocity);
            body.move_and_slide();
        });
        // The body's right edge is 8 px from its centre in both forms.
        ASSERT_LE(body.get_global_position().x, 92.0f + 1e-3f) << "step " << i;
        if (!body.is_on_wall()) continue;
        ++contact_steps;
        EXPECT_NEAR(body.get_wall_normal().x, -1.0f, 1e-3f);
        // A step that hits the wall may first close the gap; after that the motion is purely along it.
        if (contact_steps > 1) {
            EXPECT_NEAR(body.get_real_velocity().y, c.velocity.y, 0.05f) << "step " << i;
            EXPECT_NEAR(body.get_real_velocity().x, 0.0f, 0.05f) << "step " << i;
        }
    }
    // Without this the test could pass with the body never reaching the wall, since steps without
    // contact skip the checks above.
    EXPECT_GT(contact_steps, 60);
    EXPECT_NEAR(body.get_global_position().x, 92.0f - PhysicsBody2D::DEFAULT_SAFE_MARGIN, 0.05f);
}

// The case name becomes part of the test name, so it must be unique and use letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Walls, SlideAlongWall,
    ::testing::Values(SlideCase{"circle_on_box", WallKind::ONE_BOX, false, {200, 150}},
                      SlideCase{"circle_on_row_of_boxes", WallKind::ROW_OF_BOXES, false, {200, 150}},
                      SlideCase{"circle_on_segments", WallKind::SEGMENT_LIST, false, {200, 150}},
                      SlideCase{"circle_on_rotated_box", WallKind::ROTATED_BOX, false, {120, -90}},
                      SlideCase{"box_on_row_of_boxes", WallKind::ROW_OF_BOXES, true, {200, 150}},
                      SlideCase{"box_on_segments_steep", WallKind::SEGMENT_LIST, true, {400, 30}},
                      SlideCase{"circle_shallow_angle", WallKind::ROW_OF_BOXES, false, {60, 250}}),
    [](const auto& info) { return info.param.name; });

// Layers and masks are bit sets; blocked is the expected outcome.
struct BlockCase {
    std::string name;
    uint32_t wall_layer, wall_mask, body_layer, body_mask;
    bool exception;
    bool blocked;
    friend void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }
};

class LayerRule : public ::testing::TestWithParam<BlockCase> {};

// Either side's mask including the other's layer blocks; a static wall with mask 0 still blocks.
TEST_P(LayerRule, DecidesWhetherAWallStopsTheBody) {
    const BlockCase& c = GetParam();
    PhysicsScene s;
    StaticBody2D& wall = s.wall({110, 0}, {20, 200}, c.wall_layer, c.wall_mask);
    CharacterBody2D& body = s.character({50, 0}, 8.0f, c.body_layer, c.body_mask);
    if (c.exception) body.add_collision_exception_with(wall);
    // 60 steps of 5 px take an unblocked body from 50 to about 350, well beyond the 300 checked
    // below.
    for (int i = 0; i < 60; ++i) {
        s.tick([&] {
            body.set_velocity({300, 0});
            body.move_and_slide();
        });
    }
    if (c.blocked) {
        EXPECT_LT(body.get_global_position().x, 92.0f);
        EXPECT_TRUE(body.is_on_wall());
        const KinematicCollision2D* hit = body.get_last_slide_collision();
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->collider, &wall);
        // The reported point lies on the wall's face, not at the body's centre.
        EXPECT_NEAR(hit->position.x, 100.0f, 0.01f);
    } else {
        EXPECT_GT(body.get_global_position().x, 300.0f);
        EXPECT_FALSE(body.is_on_wall());
    }
}

// In neither_side, the body's mask 1 misses wall layer 4 and the wall's mask 1 misses body layer
// 2. In exception the masks would block, but the exception wins. In cleared_layer even a full mask
// finds nothing on layer 0.
INSTANTIATE_TEST_SUITE_P(Masks, LayerRule,
                         ::testing::Values(BlockCase{"mask0_wall_on_my_mask", 1, 0, 2, 1, false, true},
                                           BlockCase{"wall_mask_has_my_layer", 1, 2, 2, 0, false, true},
                                           BlockCase{"neither_side", 4, 1, 2, 1, false, false},
                                           BlockCase{"high_bits", 1u << 20, 0, 1u << 19, 1u << 20, false,
                                                     true},
                                           BlockCase{"exception", 1, 0, 2, 1, true, false},
                                           BlockCase{"cleared_layer", 0, 0, 2, 0xffffffffu, false, false}),
                         [](const auto& info) { return info.param.name; });

TEST(CharacterBody2D, FastBodyDoesNotTunnelThroughThinWall) {
    PhysicsScene s;
    // 1 px thick, so its near face is at x = 99.5. A check of the end position alone would find
    // the body far beyond it.
    s.wall({100, 0}, {1, 200});
    CharacterBody2D& body = s.character({0, 0}, 4.0f);
    s.tick([&] {
        body.set_velocity({60000, 0});  // 1000 px in one step
        body.move_and_slide();
    });
    EXPECT_NEAR(body.get_global_position().x, 99.5f - 4.0f - PhysicsBody2D::DEFAULT_SAFE_MARGIN, 0.03f);
    // A head-on hit leaves nothing to slide along, so there is no second collision.
    EXPECT_EQ(body.get_slide_collision_count(), 1);
    // Real velocity is the distance covered divided by the step, not the 60000 asked for. The body
    // began at x = 0, so its position times 60 gives it.
    EXPECT_NEAR(body.get_real_velocity().x, (body.get_global_position().x) * 60.0f, 1.0f);
}

TEST(CharacterBody2D, StopsInAConcaveCornerWithoutJitter) {
    PhysicsScene s;
    s.wall({110, 0}, {20, 400});   // face x = 100
    s.wall({0, -110}, {400, 20});  // face y = -100
    CharacterBody2D& body = s.character({50, -50}, 8.0f);
    Vector2 rest;
    for (int i = 0; i < 90; ++i) {
        s.tick([&] {
            body.set_velocity({200, -200});
            body.move_and_slide();
        });
        // The corner is reached in about 13 steps, so by now the body should be at rest; the 29
        // steps that follow must not shift it.
        if (i == 60) rest = body.get_global_position();
    }
    EXPECT_NEAR(body.get_global_position().x, 92.0f, 0.1f);
    EXPECT_NEAR(body.get_global_position().y, -92.0f, 0.1f);
    EXPECT_LT(body.get_global_position().distance_to(rest), 1e-3f);
    EXPECT_LT(body.get_real_velocity().length(), 0.1f);
}

TEST(CharacterBody2D, VelocityLosesItsPartIntoTheWall) {
    PhysicsScene s;
    s.wall({110, 0}, {20, 400});
    // The right edge is at 99. The step asks for about 1.67 px against a 1 px gap, so it hits at
    // once.
    CharacterBody2D& body = s.character({91, 0}, 8.0f);
    body.set_velocity({100, 50});
    s.tick([&] { body.move_and_slide(); });
    EXPECT_NEAR(body.get_velocity().x, 0.0f, 1e-4f);
    // The wall is vertical, so the part along it is left whole.
    EXPECT_FLOAT_EQ(body.get_velocity().y, 50.0f);
}

TEST(CharacterBody2D, LeavesAnOverlapButCannotGoDeeper) {
    PhysicsScene s;
    s.wall({110, 0}, {20, 400});  // spans x 100..120
    // Placed 3 px into the wall.
    CharacterBody2D& out = s.character({95, 0}, 8.0f);
    s.tick([&] {
        out.set_velocity({-60, 0});
        out.move_and_slide();
    });
    EXPECT_NEAR(out.get_global_position().x, 92.0f - PhysicsBody2D::DEFAULT_SAFE_MARGIN - 1.0f, 0.03f)
        << "pushed out to the margin, then moved its full 1 px";

    // 50 px along the wall from the first body, so the two 8 px circles do not touch. It asks to
    // go 10 px deeper.
    CharacterBody2D& in = s.character({95, 50}, 8.0f);
    s.tick([&] {
        in.set_velocity({600, 0});
        in.move_and_slide();
    });
    EXPECT_LE(in.get_global_position().x, 92.0f) << "recovered to the surface instead of sinking";
}

TEST(CharacterBody2D, TestMoveReportsWithoutMoving) {
    PhysicsScene s;
    StaticBody2D& wall = s.wall({110, 0}, {20, 400}, 1, 0, 77);
    CharacterBody2D& body = s.character({50, 0}, 8.0f);
    const Transform2D at = body.get_global_transform();
    KinematicCollision2D hit;
    // The edge starts at 58, 42 px from the face, so a 50 px move is cut short. travel is the part
    // that fits, less the margin, and remainder is the rest, a little over 8 px.
    EXPECT_TRUE(body.test_move(at, {50, 0}, &hit));
    EXPECT_EQ(hit.collider, &wall);
    EXPECT_EQ(hit.collider_id, ObjectId{77});
    EXPECT_NEAR(hit.travel.x, 42.0f - PhysicsBody2D::DEFAULT_SAFE_MARGIN, 0.03f);
    EXPECT_NEAR(hit.remainder.x, 50.0f - hit.travel.x, 1e-4f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f);
    // 30 px ends short of the wall, and the next move runs parallel to it.
    EXPECT_FALSE(body.test_move(at, {30, 0}));
    EXPECT_FALSE(body.test_move(at, {0, 300}));
    // From another place: the wall is behind.
    EXPECT_FALSE(body.test_move(Transform2D::translation({200, 0}), {50, 0}));
    // The calls above must leave the body where it was, even the one that found a hit.
    EXPECT_EQ(body.get_global_transform(), at);
}

// Downing a unit clears its layer from inside the physics step; the rest of that step still sees the old
// layer, the next one does not.
TEST(CharacterBody2D, LayerClearedDuringAStepBlocksUntilTheStepEnds) {
    PhysicsScene s;
    StaticBody2D& blocker = s.wall({110, 0}, {20, 200}, 1, 0);
    CharacterBody2D& before = s.character({70, 30}, 8.0f);
    CharacterBody2D& after = s.character({70, -30}, 8.0f);
    // Both already touching the blocker.
    for (int i = 0; i < 30; ++i) {
        s.tick([&] {
            before.set_velocity({300, 0});
            before.move_and_slide();
            after.set_velocity({300, 0});
            after.move_and_slide();
        });
    }
    ASSERT_TRUE(before.is_on_wall());
    s.tick([&] {
        // Called inside the step, so the getter still returns 1 and the body moved afterwards is
        // still stopped.
        blocker.set_collision_layer(0);
        EXPECT_EQ(blocker.get_collision_layer(), 1u);
        after.set_velocity({300, 0});
        after.move_and_slide();
        EXPECT_TRUE(after.is_on_wall());
        EXPECT_LT(after.get_global_position().x, 92.0f);
    });
    EXPECT_EQ(blocker.get_collision_layer(), 0u);
    // is_on_wall() reflects the latest move_and_slide(), so before has to move again to show that
    // the wall has gone. One step of 5 px takes it past 92.
    s.tick([&] {
        before.set_velocity({300, 0});
        before.move_and_slide();
    });
    EXPECT_FALSE(before.is_on_wall());
    EXPECT_GT(before.get_global_position().x, 92.0f);
}

TEST(CharacterBody2D, OutsideAStepLayerChangesAreImmediate) {
    PhysicsScene s;
    StaticBody2D& wall = s.wall({110, 0}, {20, 200});
    CharacterBody2D& body = s.character({80, 0}, 8.0f);
    // No step is running, so the change counts at once. With the layer still set, the 50 px move
    // would hit the wall after 12.
    wall.set_collision_layer(0);
    EXPECT_EQ(wall.get_collision_layer(), 0u);
    EXPECT_FALSE(body.test_move(body.get_global_transform(), {50, 0}));
}

TEST(CharacterBody2D, CharactersBlockEachOtherByTheRule) {
    PhysicsScene s;
    CharacterBody2D& a = s.character({0, 0}, 8.0f, 2, 1);
    CharacterBody2D& team = s.character({40, 0}, 8.0f, 1024, 1);  // masks see neither layer
    CharacterBody2D& solid = s.character({40, 40}, 8.0f, 1, 0);
    // team is right in the path, but mask 1 on either side misses layers 2 and 1024. solid is 40
    // px to the side, beyond the 16 px at which two of these circles touch.
    EXPECT_FALSE(a.test_move(a.get_global_transform(), {60, 0}));
    // The same motion started at y = 40 runs into solid, whose layer 1 is in a's mask; solid's own
    // mask of 0 does not prevent that. a itself stays at the origin.
    EXPECT_TRUE(a.test_move(Transform2D::translation({0, 40}), {60, 0}));
    (void)team;
    (void)solid;
}

}  // namespace
}  // namespace qrv
