// Outline colliders ("Footprint" of props and barracks, the tank's "Footprint/Hull") and the direct
// shape-against-shape test.
#include "engine/physics/collision_polygon2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>

#include "engine/core/log_capture.h"
#include "engine/physics/capsule_shape2d.h"
#include "engine/physics/character_body2d.h"
#include "engine/physics/circle_shape2d.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/physics/concave_polygon_shape2d.h"
#include "engine/physics/physics_world2d.h"
#include "engine/physics/polygon_shape2d.h"
#include "engine/physics/rectangle_shape2d.h"
#include "engine/physics/segment_shape2d.h"
#include "engine/physics/static_body2d.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"

namespace qrv {
namespace {

constexpr double STEP = 1.0 / 60.0;

// An L: the square (0,0)-(60,60) without its lower right quarter (30,30)-(60,60).
const std::vector<Vector2> L_OUTLINE{{0, 0}, {60, 0}, {60, 30}, {30, 30}, {30, 60}, {0, 60}};

// A mirrored static body with one outline collider in a scene tree. The tree owns both nodes;
// footprint and hull are plain pointers to them, and hull stays usable after removal only while
// the returned owner is held.
struct HullScene {
    SceneTree tree{std::make_unique<Viewport>("root")};
    StaticBody2D* footprint = nullptr;
    CollisionPolygon2D* hull = nullptr;

    explicit HullScene(CollisionPolygon2D::BuildMode mode = CollisionPolygon2D::BuildMode::SOLIDS) {
        auto body = std::make_unique<StaticBody2D>();
        body->set_name("Footprint");
        // Mirrored, as a tank facing the other way stands.
        body->set_transform(Transform2D(0.0f, Vector2{-1, 1}, 0.0f, Vector2{200, 100}));
        auto polygon = std::make_unique<CollisionPolygon2D>();
        polygon->set_name("Hull");
        polygon->set_build_mode(mode);
        polygon->set_polygon(L_OUTLINE);
        // The offset is mirrored along with the outline: outline x sits at local x + 10, which the
        // body places at 200 - (x + 10) = 190 - x.
        polygon->set_position({10, 0});
        hull = static_cast<CollisionPolygon2D*>(body->add_child(std::move(polygon)));
        footprint = static_cast<StaticBody2D*>(tree.get_root()->add_child(std::move(body)));
    }
    PhysicsWorld2D& space() { return *footprint->get_world(); }
    // Outline (x, y) sits at world (190 - x, 100 + y).
    static Vector2 world(Vector2 p) { return {190.0f - p.x, 100.0f + p.y}; }
    // Takes a point in the outline's own coordinates. The conversion is fixed to the starting
    // placement, so it does not follow the hull when a test moves it.
    std::vector<PhysicsShapeResult2D> at(Vector2 outline_point) {
        PhysicsPointQueryParameters2D q;
        q.position = world(outline_point);
        return space().intersect_point(q);
    }
};

TEST(CollisionPolygon2D, ConcaveOutlineCollidesAsOneShapeWhereTheNodeIs) {
    HullScene s;
    ASSERT_NE(s.footprint->get_world(), nullptr);
    EXPECT_TRUE(s.hull->has_shape());
    EXPECT_EQ(s.hull->get_body(), s.footprint);
    EXPECT_EQ(s.hull->get_shape_index(), 0);
    EXPECT_EQ(s.hull->get_polygon(), L_OUTLINE);
    // The point (15, 45) lies in the lower arm of the L and (45, 15) in the upper one. A single
    // result with shape index 0 in both places shows that the concave outline is reported as one
    // shape, however it is split up inside.
    ASSERT_EQ(s.at({15, 45}).size(), 1u);
    EXPECT_EQ(s.at({15, 45})[0].shape, 0);
    EXPECT_EQ(s.at({45, 15}).size(), 1u);
    EXPECT_TRUE(s.at({45, 45}).empty()) << "the notch";
    // A ray across the notch only meets the outline's inner edge; one starting inside passes the whole L.
    PhysicsRayQueryParameters2D ray;
    // In world coordinates the ray runs right from x 145 to x 190 at y 145 and meets the inner
    // edge, outline x 30, at x 160.
    ray.from = HullScene::world({45, 45});
    ray.to = HullScene::world({0, 45});
    auto hit = s.space().intersect_ray(ray);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->position.x, HullScene::world({30, 0}).x, 1e-3f);
    EXPECT_NEAR(hit->normal.x, -1.0f, 1e-4f) << "mirrored: the edge faces left in the world";
    // The start is inside the L and hit_from_inside is left unset, so neither the outer edge on
    // the way out nor a seam between inner pieces may be reported.
    ray.from = HullScene::world({5, 5});
    ray.to = HullScene::world({200, 5});
    EXPECT_FALSE(s.space().intersect_ray(ray));

    // Moving, reshaping, disabling and removing the node carry through.
    s.hull->set_position({0, 0});
    s.tree.process_frame(STEP);
    // The hull has moved 10 px but the conversion in at has not, so a queried x now means outline
    // x + 10. 55 becomes 65, past the edge at 60, while -5 becomes 5 and is inside.
    EXPECT_EQ(s.at({55, 15}).size(), 0u);
    EXPECT_EQ(s.at({-5, 15}).size(), 1u);
    // Reshaping acts without a frame in between. With the same 10 px shift, 25 is outline x 35,
    // outside the new 10 px square, and -5 is 5, inside it.
    s.hull->set_polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_TRUE(s.at({25, 5}).empty());
    EXPECT_EQ(s.at({-5, 5}).size(), 1u);
    s.hull->set_disabled(true);
    EXPECT_TRUE(s.at({-5, 5}).empty());
    s.hull->set_disabled(false);
    // Holding the removed node keeps it alive, so it can still be asked for its body after the
    // shape has left the footprint.
    std::unique_ptr<Node> gone = s.footprint->remove_child(s.hull);
    EXPECT_EQ(s.footprint->get_shape_count(), 0);
    EXPECT_EQ(static_cast<CollisionPolygon2D*>(gone.get())->get_body(), nullptr);
}

TEST(CollisionPolygon2D, CharacterStopsAtTheOutlineAndInsideTheNotch) {
    HullScene s;
    auto walker = std::make_unique<CharacterBody2D>();
    walker->set_collision_layer(2);
    walker->set_collision_mask(1);
    // The start is world (145, 200), 40 px below the open end of the notch at outline y 60.
    walker->set_position(HullScene::world({45, 100}));
    walker->add_child(std::make_unique<CollisionShape2D>(std::make_shared<CircleShape2D>(5.0f)));
    auto* body = static_cast<CharacterBody2D*>(s.tree.get_root()->add_child(std::move(walker)));
    // Up into the notch: stopped by its ceiling, the inner edge at outline y 30.
    for (int i = 0; i < 60; ++i) {
        // At 300 px per second each step covers 5 px. The walker needs 65 px to reach the ceiling,
        // so 60 steps leave it pushing there for a long time. The velocity is set again each time
        // because a collision during the slide may change it.
        body->set_velocity({0, -300});
        body->move_and_slide();
        s.tree.process_frame(STEP);
    }
    // Outline y 30 is world y 130, and the circle's radius puts its centre at 135. The tolerance
    // leaves room for a small gap at the contact.
    EXPECT_NEAR(body->get_global_position().y, HullScene::world({0, 30}).y + 5.0f, 0.2f);
}

TEST(CollisionPolygon2D, SegmentsModeHasNoInside) {
    HullScene s(CollisionPolygon2D::BuildMode::SEGMENTS);
    EXPECT_TRUE(s.at({15, 45}).empty());
    PhysicsRayQueryParameters2D ray;
    // The ray starts at world x 175 inside the loop and runs right to the edge at x 190. With
    // hit_from_inside set, a solid shape could report the start point, so a hit on the edge shows
    // that the loop has no interior.
    ray.from = HullScene::world({15, 45});
    ray.to = HullScene::world({-50, 45});
    ray.hit_from_inside = true;
    auto hit = s.space().intersect_ray(ray);
    ASSERT_TRUE(hit) << "from within the loop, the ray meets its edge";
    EXPECT_NEAR(hit->position.x, HullScene::world({0, 0}).x, 1e-3f);
    // Changing the mode rebuilds the shape from the outline the node already holds; the polygon is
    // not set again.
    s.hull->set_build_mode(CollisionPolygon2D::BuildMode::SOLIDS);
    EXPECT_EQ(s.at({15, 45}).size(), 1u);
}

// An outline that must yield no shape, with a fragment of the expected warning.
struct BadOutline {
    std::string name;
    std::vector<Vector2> outline;
    const char* says;  // null: no warning
    friend void PrintTo(const BadOutline& c, std::ostream* os) { *os << c.name; }
};

class UnusableOutline : public testing::TestWithParam<BadOutline> {};

TEST_P(UnusableOutline, GivesNoShapeAndSaysWhy) {
    const BadOutline& c = GetParam();
    StaticBody2D body;
    auto* polygon = static_cast<CollisionPolygon2D*>(body.add_child(std::make_unique<CollisionPolygon2D>()));
    polygon->set_name("Footprint");
    // A good outline comes first, so the bad one has to take away an existing shape. Otherwise the
    // zero count below would pass even if the old shape were wrongly kept on replacement.
    polygon->set_polygon(L_OUTLINE);
    ASSERT_EQ(body.get_shape_count(), 1);
    // Opened after the setup, so the counts cover what the bad outline logs and nothing earlier.
    LogCapture log;
    polygon->set_polygon(c.outline);
    EXPECT_FALSE(polygon->has_shape());
    EXPECT_EQ(body.get_shape_count(), 0);
    // One warning has to carry both the node's name and the reason. An empty outline also gives no
    // shape, but it counts as not filled in yet and stays silent.
    if (c.says) {
        EXPECT_EQ(log.count(LogLevel::WARNING), 1u);
        EXPECT_TRUE(log.contains(LogLevel::WARNING, "'Footprint'"));
        EXPECT_TRUE(log.contains(LogLevel::WARNING, c.says));
    } else {
        EXPECT_EQ(log.count(LogLevel::WARNING), 0u);
    }
    polygon->set_polygon(L_OUTLINE);
    EXPECT_EQ(body.get_shape_count(), 1) << "a good outline gives the shape back";
}

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
// The bow tie's edges cross at (10, 10), and its two halves cancel to a signed area of zero, so
// the crossing must be reported ahead of the missing area. The figure eight also crosses at (10,
// 10) but keeps a non-zero signed area, so an area test alone would let it through. The flat
// outline has four corners, all at y 0.
INSTANTIATE_TEST_SUITE_P(
    Outlines, UnusableOutline,
    testing::Values(BadOutline{"bow_tie", {{0, 0}, {20, 20}, {20, 0}, {0, 20}}, "crosses itself"},
                    BadOutline{"figure_eight_of_six",
                               {{0, 0}, {10, 0}, {10, 30}, {20, 30}, {20, 10}, {0, 10}},
                               "crosses itself"},
                    BadOutline{"flat", {{0, 0}, {10, 0}, {20, 0}, {5, 0}}, "has no area"},
                    BadOutline{"two_corners", {{0, 0}, {10, 0}}, "fewer than three corners"},
                    BadOutline{"not_finite", {{0, 0}, {NaN, 0}, {10, 10}}, "not a finite number"},
                    BadOutline{"empty", {}, nullptr}),
    [](const auto& info) { return info.param.name; });

// Two shapes with their own transforms, the extra distance that still counts as contact, and the
// expected answer. The table also holds inputs that must answer false: a polygon with two corners,
// a NaN position, and a negative margin even for two circles in the same place.
struct PairCase {
    std::string name;
    std::shared_ptr<Shape2D> a;
    Transform2D xa;
    std::shared_ptr<Shape2D> b;
    Transform2D xb;
    float margin;
    bool want;
    friend void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }
};

class ShapePair : public testing::TestWithParam<PairCase> {};

TEST_P(ShapePair, CollideIsExactAndSymmetric) {
    const PairCase& c = GetParam();
    // The same pair is tested in both orders, because each shape type may take a different path
    // when it is the one asked.
    EXPECT_EQ(c.a->collide(c.xa, *c.b, c.xb, c.margin), c.want);
    EXPECT_EQ(c.b->collide(c.xb, *c.a, c.xa, c.margin), c.want);
}

// Capsules at a ragdoll's sizes: a 1.6 px boot lying along x (its axis turned a quarter turn).
std::shared_ptr<Shape2D> boot() {
    // The second number is the full length with the round caps included, so a boot lying along x
    // has its tips at -3.3 and 3.3 from its centre.
    return std::make_shared<CapsuleShape2D>(1.6f, 6.6f);
}
const Transform2D ALONG_X(float(M_PI) * 0.5f, Vector2{});
Transform2D along_x_at(Vector2 p) {
    return Transform2D(float(M_PI) * 0.5f, p);
}

// Side by side, the capsule axes are 3.1 apart, less than the two radii, 3.2. The upright capsule
// at y 5 ends at 1.7, just clear of the lying one at 1.6. The circle in the notch is 15 from both
// inner edges with radius 10, yet a convex hull of the L would touch it. The circle deep inside
// touches no edge, so containment has to count. The turned box reaches 10 along its diagonal, past
// (6, 6) at about 8.5. Scaling by 3 makes radius 2 into 6, and 6 + 1 exceeds 6.5.
INSTANTIATE_TEST_SUITE_P(
    Pairs, ShapePair,
    testing::Values(
        // Boot tips at x = 3.3 and 3.3 + gap: 0.2 px apart is apart, 0 is touching.
        PairCase{"capsules_apart", boot(), ALONG_X, boot(), along_x_at({6.8f, 0}), 0.0f, false},
        PairCase{"capsules_apart_within_margin", boot(), ALONG_X, boot(), along_x_at({6.8f, 0}), 0.3f, true},
        PairCase{"capsules_touching", boot(), ALONG_X, boot(), along_x_at({6.6f, 0}), 0.0f, true},
        PairCase{"capsules_side_by_side", boot(), ALONG_X, boot(), along_x_at({1.0f, 3.1f}), 0.0f, true},
        PairCase{"capsules_crossed_apart", boot(), ALONG_X, boot(), Transform2D(0.0f, Vector2{0, 5.0f}), 0.0f,
                 false},
        PairCase{"circle_in_the_notch", std::make_shared<PolygonShape2D>(L_OUTLINE), Transform2D{},
                 std::make_shared<CircleShape2D>(10.0f), Transform2D::translation({45, 45}), 0.0f, false},
        PairCase{"circle_deep_inside", std::make_shared<PolygonShape2D>(L_OUTLINE), Transform2D{},
                 std::make_shared<CircleShape2D>(2.0f), Transform2D::translation({10, 50}), 0.0f, true},
        PairCase{"turned_boxes", std::make_shared<RectangleShape2D>(Vector2{20, 2}),
                 Transform2D(0.78539816f, Vector2{}), std::make_shared<RectangleShape2D>(Vector2{2, 2}),
                 Transform2D::translation({6, 6}), 0.0f, true},
        PairCase{"scaled_circle", std::make_shared<CircleShape2D>(2.0f), Transform2D(0.0f, {3, 3}, 0.0f, {}),
                 std::make_shared<CircleShape2D>(1.0f), Transform2D::translation({6.5f, 0}), 0.0f, true},
        PairCase{"segment_across_a_circle", std::make_shared<SegmentShape2D>(Vector2{-10, 0}, Vector2{10, 0}),
                 Transform2D{}, std::make_shared<CircleShape2D>(1.0f), Transform2D::translation({3, 0.9f}),
                 0.0f, true},
        PairCase{"empty_shape", std::make_shared<PolygonShape2D>(std::vector<Vector2>{{0, 0}, {1, 1}}),
                 Transform2D{}, std::make_shared<CircleShape2D>(50.0f), Transform2D{}, 0.0f, false},
        PairCase{"not_finite_place", std::make_shared<CircleShape2D>(5.0f),
                 Transform2D::translation({NaN, 0}), std::make_shared<CircleShape2D>(5.0f), Transform2D{},
                 0.0f, false},
        PairCase{"negative_margin", std::make_shared<CircleShape2D>(5.0f), Transform2D{},
                 std::make_shared<CircleShape2D>(5.0f), Transform2D{}, -1.0f, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace qrv
