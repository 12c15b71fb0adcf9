/*
 * Checks how the 2D physics world answers ray, shape, point and grid-of-placements queries; no
 * test here steps the simulation itself. A test fills a PhysicsScene with bodies and areas, sets
 * the fields of a query object, calls the world directly and compares the owner ids, collider
 * addresses or hit geometry it gets back. Where lists of ids are compared, the ids rise in
 * registration order, so the comparison checks result order as well as membership. Several tests
 * keep one query object and change a field or two between calls, so a later expectation depends on
 * the fields set before it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "engine/physics/capsule_shape2d.h"
#include "engine/physics/concave_polygon_shape2d.h"
#include "engine/physics/convex_polygon_shape2d.h"
#include "engine/physics/polygon_shape2d.h"
#include "physics_fixtures.h"

namespace qrv {
namespace {

using test::PhysicsScene;

struct InsideCase {
    std::string name;
    // A factory instead of a ready shape: the parameter list is put together when the tests are
    // registered, while the shape is built inside the running test, which then owns a fresh one.
    std::function<std::shared_ptr<Shape2D>()> shape;
    Transform2D xform;
    Vector2 start;  // inside the shape
    // GoogleTest finds this by argument-dependent lookup and prints the case name on failure;
    // without it the parameter would be dumped as raw bytes.
    friend void PrintTo(const InsideCase& c, std::ostream* os) { *os << c.name; }
};

class RayFromInside : public ::testing::TestWithParam<InsideCase> {};

// Box2D never reports a shape containing the ray's start; the world tests the start first. Off, the whole
// shape is passed (multi-piece shapes included) and the backstop behind it is hit.
TEST_P(RayFromInside, HitsTheContainingShapeOnlyWhenAsked) {
    const InsideCase& c = GetParam();
    PhysicsScene s;
    // This reference is compared after a second wall has been added, so the scene must store its
    // bodies where adding another does not move them.
    StaticBody2D& shape = s.wall(c.shape(), c.xform, 1, 0, 11);
    StaticBody2D& backstop = s.wall({160, 0}, {40, 400}, 1, 0, 22);
    PhysicsRayQueryParameters2D q;
    q.from = c.start;
    // The ray runs level at the height of the start. The backstop is 400 tall, so it covers the
    // start heights of all the cases, and its near face is at 160 - 40 / 2 = 140, well before the
    // ray's end at 300.
    q.to = {300, c.start.y};
    q.hit_from_inside = true;
    auto inside = s.world.intersect_ray(q);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->collider, &shape);
    EXPECT_EQ(inside->collider_id, ObjectId{11});
    EXPECT_EQ(inside->position, c.start);
    // A ray that starts inside crosses no surface, so there is no direction to report: the hit
    // point is the start itself and the normal is zero.
    EXPECT_EQ(inside->normal, Vector2{});

    q.hit_from_inside = false;
    auto through = s.world.intersect_ray(q);
    ASSERT_TRUE(through);
    EXPECT_EQ(through->collider, &backstop);
    EXPECT_NEAR(through->position.x, 140.0f, 1e-3f);
    EXPECT_NEAR(through->normal.x, -1.0f, 1e-5f);
}

// The generator at the end turns each case name into part of the test name, so names must be
// unique and use only letters, digits and underscores. In the last case the scale of 3 makes the
// half-width 30; the start at x = 20 would lie outside the unscaled box, so the case fails if
// scale is dropped.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RayFromInside,
    ::testing::Values(
        InsideCase{"box",
                   [] {
                       return std::make_shared<RectangleShape2D>(Vector2{60, 40});
                   },
                   {},
                   {10, 5}},
        InsideCase{"circle", [] { return std::make_shared<CircleShape2D>(30.0f); }, {}, {-10, 10}},
        // Inside the box part, aimed through the lower cap which the ray enters from within the capsule.
        InsideCase{"capsule_spine",
                   [] { return std::make_shared<CapsuleShape2D>(10.0f, 60.0f); },
                   Transform2D(float(M_PI) * 0.5f, Vector2{}),
                   {-15, 0}},
        // An L whose two convex pieces share an inner edge the ray crosses.
        InsideCase{"concave_outline",
                   [] {
                       return std::make_shared<PolygonShape2D>(std::vector<Vector2>{
                           {-50, -50}, {50, -50}, {50, -10}, {-10, -10}, {-10, 50}, {-50, 50}});
                   },
                   {},
                   {-40, -30}},
        InsideCase{"rotated_scaled_box",
                   [] {
                       return std::make_shared<RectangleShape2D>(Vector2{20, 20});
                   },
                   Transform2D(0.4f, Vector2{3, 3}, 0.0f, Vector2{0, 0}),
                   {20, 0}}),
    [](const auto& info) { return info.param.name; });

TEST(PhysicsWorld2DRay, ReportsColliderShapePointAndNormal) {
    PhysicsScene s;
    StaticBody2D& body = s.statics.emplace_back();
    // The circle lands at (100, -50), far off the ray. It is there to take shape index 0, so that
    // the expected index 1 shows which of the body's shapes was hit, counted in the order they
    // were added.
    body.add_shape(std::make_shared<CircleShape2D>(5.0f), Transform2D::translation({0, -100}));
    body.add_shape(std::make_shared<RectangleShape2D>(Vector2{20, 20}), Transform2D::translation({0, 0}));
    body.set_owner_id(ObjectId{5});
    body.set_global_transform(Transform2D::translation({100, 50}));
    body.enter_world(s.world);
    PhysicsRayQueryParameters2D q;
    q.from = {0, 50};
    q.to = {200, 50};
    auto hit = s.world.intersect_ray(q);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, &body);
    EXPECT_EQ(hit->collider_id, ObjectId{5});
    EXPECT_EQ(hit->shape, 1);
    // The box is centred on x = 100 with half-width 5 * 2 = 10, so the ray coming from the left
    // meets it at 90 and the normal points back along the ray.
    EXPECT_NEAR(hit->position.x, 90.0f, 1e-3f);
    EXPECT_NEAR(hit->position.y, 50.0f, 1e-3f);
    EXPECT_NEAR(hit->normal.x, -1.0f, 1e-5f);
    // Segment lists are hit from either side.
    s.wall(std::make_shared<ConcavePolygonShape2D>(std::vector<Vector2>{{40, 0}, {40, 100}}), {}, 1, 0, 6);
    // The segment stands at x = 40, in front of the box face at 90, so the unchanged ray must now
    // report the newer collider.
    auto segment = s.world.intersect_ray(q);
    ASSERT_TRUE(segment);
    EXPECT_EQ(segment->collider_id, ObjectId{6});
    // Starts between the segment (40) and the box (90) and runs left, so the segment is the only
    // thing in its path. The normal turns to +x: it faces the side the ray comes from, whatever
    // the order of the segment's points.
    q.from = {80, 50};
    q.to = {0, 50};
    auto back = s.world.intersect_ray(q);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->collider_id, ObjectId{6});
    EXPECT_NEAR(back->normal.x, 1.0f, 1e-5f);
}

struct FilterCase {
    std::string name;
    uint32_t mask;
    bool bodies, areas, exclude_near;
    uint64_t expected;  // owner id of the first thing hit, 0 for none
    friend void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }
};

class RayFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(RayFilter, PicksTheNearestAcceptedCollider) {
    const FilterCase& c = GetParam();
    PhysicsScene s;
    // Along the ray: an aim area (layer 8), a fighter body (layer 2), a wall (layer 1, mask 0).
    s.area(std::make_shared<RectangleShape2D>(Vector2{10, 10}), {30, 0}, 8, 0, 1);
    // Kept by reference because the exclusion list holds addresses of colliders, not their owner
    // ids.
    StaticBody2D& near_body = s.wall({60, 0}, {10, 10}, 2, 0, 2);
    s.wall({90, 0}, {10, 10}, 1, 0, 3);
    PhysicsRayQueryParameters2D q;
    q.from = {0, 0};
    q.to = {200, 0};
    q.collision_mask = c.mask;
    q.collide_with_bodies = c.bodies;
    q.collide_with_areas = c.areas;
    if (c.exclude_near) q.exclude.push_back(&near_body);
    auto hit = s.world.intersect_ray(q);
    // No collider here has owner id 0, so 0 can stand for a miss without being mistaken for a hit.
    EXPECT_EQ(hit ? hit->collider_id.id : 0u, c.expected);
}

// For example, "scenery_only" has mask 1: the area (layer 8) and the near body (layer 2) share no
// bit with it, so the wall with id 3 is first although it is farthest. In "aim_mask_without_areas"
// the mask matches the area alone, and the area is ruled out by its kind, so nothing is hit.
INSTANTIATE_TEST_SUITE_P(Cases, RayFilter,
                         ::testing::Values(FilterCase{"all_bodies", 0xffffffff, true, false, false, 2},
                                           FilterCase{"with_areas", 0xffffffff, true, true, false, 1},
                                           FilterCase{"areas_only", 0xffffffff, false, true, false, 1},
                                           FilterCase{"scenery_only", 1, true, true, false, 3},
                                           FilterCase{"excluded", 0xffffffff, true, false, true, 3},
                                           FilterCase{"mask_misses_all", 4 | 16, true, true, false, 0},
                                           FilterCase{"aim_mask_without_areas", 8, true, false, false, 0}),
                         [](const auto& info) { return info.param.name; });

TEST(PhysicsWorld2DRay, DegenerateRaysAreSafe) {
    PhysicsScene s;
    StaticBody2D& box = s.wall({0, 0}, {20, 20});
    PhysicsRayQueryParameters2D q;
    // A ray of zero length has no direction to travel, so it hits nothing by crossing a surface;
    // with hit_from_inside set it still works as a test of the point it starts at.
    q.from = q.to = {0, 0};
    EXPECT_FALSE(s.world.intersect_ray(q));
    q.hit_from_inside = true;
    auto hit = s.world.intersect_ray(q);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, &box);
    // Outside the box (half-width 10) the start test finds nothing either, although
    // hit_from_inside is still set.
    q.from = q.to = {50, 50};
    EXPECT_FALSE(s.world.intersect_ray(q));
    // A NaN end point must give a plain miss, not a hit with meaningless geometry.
    q.to = {std::nanf(""), 0};
    EXPECT_FALSE(s.world.intersect_ray(q));
}

// Five circles on layers 1, 2, 1, 4, 1 under one query circle, registered in that order.
struct ShapeQueryScene : PhysicsScene {
    std::vector<StaticBody2D*> bodies;
    // Centres are at x = 0, 8, 16, 24 and 32 with ids 1 to 5. The area shares the middle circle's
    // place and layer 1, so only the kind flags can tell it from a body; it is added last and so
    // comes last in results.
    ShapeQueryScene() {
        const uint32_t layers[] = {1, 2, 1, 4, 1};
        for (int i = 0; i < 5; ++i)
            bodies.push_back(&wall(std::make_shared<CircleShape2D>(5.0f),
                                   Transform2D::translation({float(i) * 8.0f, 0}), layers[i], 0,
                                   uint64_t(i + 1)));
        area(std::make_shared<CircleShape2D>(5.0f), {16, 0}, 1, 0, 99);
    }
    // Keeps the order of the results and does not sort, so that the tests can check that order.
    std::vector<uint64_t> ids(const std::vector<PhysicsShapeResult2D>& r) const {
        std::vector<uint64_t> out;
        for (const auto& x : r)
            out.push_back(x.collider_id.id);
        return out;
    }
};

TEST(PhysicsWorld2DShapeQuery, CircleRespectsMaskCapAndOrder) {
    ShapeQueryScene s;
    PhysicsShapeQueryParameters2D q;
    // The farthest centres are 16 px from the query's centre, so this circle overlaps everything
    // in the scene and only the filters and the cap decide the result.
    q.shape = std::make_shared<CircleShape2D>(30.0f);
    q.transform = Transform2D::translation({16, 0});
    q.collision_mask = 1;
    EXPECT_EQ(s.ids(s.world.intersect_shape(q)), (std::vector<uint64_t>{1, 3, 5}));
    // The cap counts matches, not candidates: id 2 is on layer 2 and uses up no place, so two
    // results are 1 and 3.
    EXPECT_EQ(s.ids(s.world.intersect_shape(q, 2)), (std::vector<uint64_t>{1, 3}));
    EXPECT_EQ(s.ids(s.world.intersect_shape(q, 1)), (std::vector<uint64_t>{1}));
    EXPECT_TRUE(s.world.intersect_shape(q, 0).empty());
    q.collision_mask = 2 | 4;
    EXPECT_EQ(s.ids(s.world.intersect_shape(q)), (std::vector<uint64_t>{2, 4}));
    q.collision_mask = 1;
    q.collide_with_areas = true;
    EXPECT_EQ(s.ids(s.world.intersect_shape(q)), (std::vector<uint64_t>{1, 3, 5, 99}));
    q.collide_with_bodies = false;
    EXPECT_EQ(s.ids(s.world.intersect_shape(q)), (std::vector<uint64_t>{99}));
}

TEST(PhysicsWorld2DShapeQuery, OverlapIsExactAndMarginWidensIt) {
    ShapeQueryScene s;
    PhysicsShapeQueryParameters2D q;
    q.shape = std::make_shared<CircleShape2D>(4.0f);
    // Centre 10 px left of the first circle (radius 5): a 1 px gap.
    q.transform = Transform2D::translation({-10, 0});
    EXPECT_TRUE(s.world.intersect_shape(q).empty());
    // Distance 10 less the radii 4 + 5 leaves 1 px, which a margin of 1.5 bridges. The next circle
    // is 9 px away and stays out.
    q.margin = 1.5f;
    EXPECT_EQ(s.ids(s.world.intersect_shape(q)), (std::vector<uint64_t>{1}));
    // A triangle whose tip reaches 0.5 px into the last circle only.
    q.margin = 0.0f;
    q.shape = std::make_shared<ConvexPolygonShape2D>(std::vector<Vector2>{{0, -10}, {0, 10}, {-20, 0}});
    // After the half turn the edge between the first two points stands at x = 36.5, just inside
    // the last circle's right extreme at 37. The fourth circle ends at 29, so id 5 is the only
    // overlap.
    q.transform = Transform2D(float(M_PI), Vector2{32 + 4.5f, 0});
    EXPECT_EQ(s.ids(s.world.intersect_shape(q)), (std::vector<uint64_t>{5}));
}

TEST(PhysicsWorld2DPointQuery, FindsContainingShapesOnly) {
    PhysicsScene s;
    s.wall(std::make_shared<PolygonShape2D>(
               std::vector<Vector2>{{0, 0}, {100, 0}, {100, 40}, {40, 40}, {40, 100}, {0, 100}}),
           {}, 1, 0, 1);
    // This diagonal runs through (20, 20) and (70, 70), both of which are queried below, so a
    // segment that counted as containing its own points would show up as id 2.
    s.wall(std::make_shared<ConcavePolygonShape2D>(std::vector<Vector2>{{0, 0}, {100, 100}}), {}, 1, 0, 2);
    // Global scale doubles the circle's radius.
    s.wall(std::make_shared<CircleShape2D>(10.0f), Transform2D(0.0f, {2, 2}, 0.0f, {200, 0}), 1, 0, 3);
    s.area(std::make_shared<RectangleShape2D>(Vector2{10, 10}), {20, 20}, 8, 0, 4);
    auto ids = [&](Vector2 p, bool areas = false) {
        PhysicsPointQueryParameters2D q;
        q.position = p;
        q.collide_with_areas = areas;
        std::vector<uint64_t> out;
        for (const auto& r : s.world.intersect_point(q))
            out.push_back(r.collider_id.id);
        return out;
    };
    EXPECT_EQ(ids({20, 80}), (std::vector<uint64_t>{1}));
    EXPECT_TRUE(ids({70, 70}).empty()) << "the notch of the L; the segment has no inside";
    EXPECT_EQ(ids({20, 20}, true), (std::vector<uint64_t>{1, 4}));
    // 215 is 15 px from the centre: outside the plain radius of 10 but inside the scaled 20. 221
    // is just past the scaled edge.
    EXPECT_EQ(ids({215, 0}), (std::vector<uint64_t>{3}));
    EXPECT_TRUE(ids({221, 0}).empty());
}

// Five colliders stacked over one point, registered in id order: a query keeps that order, filters by
// `mask & layer` and kind, and stops at the cap.
TEST(PhysicsWorld2DPointQuery, RespectsMaskKindExclusionAndCap) {
    PhysicsScene s;
    s.wall({0, 0}, {20, 20}, 1, 0, 1);
    s.area(std::make_shared<CircleShape2D>(6.0f), {1, 1}, 8, 0, 2);
    // Its own mask is 1 but its layer is 2. A query with mask 1 must leave it out, which would
    // fail if the collider's mask were consulted too.
    s.wall(std::make_shared<CircleShape2D>(5.0f), Transform2D::translation({-1, 0}), 2, 1, 3);
    // On two layers at once: one bit in common is enough, so both mask 1 and mask 4 | 2 find it.
    StaticBody2D& excluded = s.wall({0, 2}, {8, 8}, 1 | 4, 0, 4);
    s.area(std::make_shared<RectangleShape2D>(Vector2{4, 4}), {0, 0}, 8 | 1, 0, 5);
    s.wall({40, 0}, {20, 20}, 1, 0, 6);  // elsewhere
    auto ids = [&](uint32_t mask, bool bodies, bool areas, int cap,
                   std::vector<const CollisionObject2D*> exclude = {}) {
        PhysicsPointQueryParameters2D q;
        q.position = {0.5f, 0.5f};
        q.collision_mask = mask;
        q.collide_with_bodies = bodies;
        q.collide_with_areas = areas;
        q.exclude = std::move(exclude);
        std::vector<uint64_t> out;
        for (const auto& r : s.world.intersect_point(q, cap))
            out.push_back(r.collider_id.id);
        return out;
    };
    using V = std::vector<uint64_t>;
    EXPECT_EQ(ids(~0u, true, true, 32), (V{1, 2, 3, 4, 5}));
    EXPECT_EQ(ids(1, true, false, 32), (V{1, 4})) << "the mask of the query against the layer only";
    EXPECT_EQ(ids(4 | 2, true, false, 32), (V{3, 4}));
    EXPECT_EQ(ids(8, true, true, 32), (V{2, 5}));
    EXPECT_EQ(ids(1, false, true, 32), (V{5}));
    EXPECT_EQ(ids(~0u, true, true, 3), (V{1, 2, 3}));
    EXPECT_EQ(ids(~0u, true, true, 1), (V{1}));
    EXPECT_TRUE(ids(~0u, true, true, 0).empty());
    // A negative cap behaves like zero and gives an empty list; it does not mean "no limit".
    EXPECT_TRUE(ids(~0u, true, true, -4).empty());
    // With a cap of 1, id 1 is excluded and id 3 fails the layer test, yet id 4 is still returned.
    // Counting colliders before filtering would have ended the query empty.
    EXPECT_EQ(ids(1, true, false, 1, {&s.statics.front()}), (V{4})) << "the cap counts accepted colliders";
    EXPECT_EQ(ids(~0u, true, false, 32, {&excluded}), (V{1, 3}));
    EXPECT_TRUE(ids(16, true, true, 32).empty());
}

// The shot's hit-area ray: areas only, counting a start inside one. A body around the start (a soldier's own
// body) and a solid in the way never stop it.
TEST(PhysicsWorld2DRay, AreasOnlyRayStartingInsideAnArea) {
    PhysicsScene s;
    // Its layer includes the query's bit 8, so the mask lets it through and collide_with_bodies
    // alone keeps it out of the result.
    s.wall({0, 0}, {30, 30}, 8 | 1, 0, 1);  // a body around the start
    Area2D& own = s.area(std::make_shared<RectangleShape2D>(Vector2{20, 20}), {0, 0}, 8, 0, 2);
    s.wall({40, 0}, {10, 60}, 8 | 1, 0, 3);  // a solid in the way
    Area2D& far = s.area(std::make_shared<CircleShape2D>(10.0f), {100, 0}, 8, 0, 4);
    s.area(std::make_shared<CircleShape2D>(10.0f), {60, 0}, 16, 0, 5);  // not on the mask
    PhysicsRayQueryParameters2D q;
    q.from = {2, 0};
    q.to = {200, 0};
    q.collision_mask = 8;
    q.collide_with_bodies = false;
    q.collide_with_areas = true;
    q.hit_from_inside = true;
    auto hit = s.world.intersect_ray(q);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, &own);
    EXPECT_EQ(hit->position, q.from);
    // Without the start test the area around the start is passed over, the one at x = 60 is on
    // layer 16, and the far circle is met at 100 - 10 = 90.
    q.hit_from_inside = false;
    hit = s.world.intersect_ray(q);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, &far);
    EXPECT_NEAR(hit->position.x, 90.0f, 1e-3f);
    q.hit_from_inside = true;
    // Exclusion must apply to the start test as well, or the containing area would be reported
    // again here.
    q.exclude = {&own};
    hit = s.world.intersect_ray(q);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, &far);
}

TEST(PhysicsWorld2DShapes, ChangingASharedShapeRebuildsEveryUser) {
    PhysicsScene s;
    auto shape = std::make_shared<RectangleShape2D>(Vector2{10, 10});
    s.wall(shape, Transform2D::translation({0, 0}), 1, 0, 1);
    s.wall(shape, Transform2D::translation({100, 0}), 1, 0, 2);
    PhysicsPointQueryParameters2D q;
    q.position = {12, 0};
    EXPECT_TRUE(s.world.intersect_point(q).empty());
    // The half-width grows from 5 to 15, so a point 12 px from either centre goes from outside to
    // inside. Neither body is touched or added again, and no step runs before the query, so the
    // change must reach both through the shape they share.
    shape->set_size({30, 30});
    EXPECT_EQ(s.world.intersect_point(q).size(), 1u);
    q.position = {112, 0};
    EXPECT_EQ(s.world.intersect_point(q).size(), 1u);
}

TEST(PhysicsWorld2DShapes, UnusableGeometryBuildsNothing) {
    PhysicsScene s;
    // In turn: zero radius, zero height, points on one line, a NaN vertex, and an outline that
    // crosses itself at (5, 5). Each must be accepted without failing and leave nothing for a
    // query to find.
    s.wall(std::make_shared<CircleShape2D>(0.0f), {}, 1, 0, 1);
    s.wall(std::make_shared<RectangleShape2D>(Vector2{10, 0}), {}, 1, 0, 2);
    s.wall(std::make_shared<ConvexPolygonShape2D>(std::vector<Vector2>{{0, 0}, {5, 5}, {10, 10}}), {}, 1, 0,
           3);
    s.wall(std::make_shared<ConvexPolygonShape2D>(std::vector<Vector2>{{0, 0}, {std::nanf(""), 5}, {10, 0}}),
           {}, 1, 0, 4);
    s.wall(std::make_shared<PolygonShape2D>(std::vector<Vector2>{{0, 0}, {10, 10}, {10, 0}, {0, 10}}), {}, 1,
           0, 5);
    PhysicsShapeQueryParameters2D q;
    q.shape = std::make_shared<CircleShape2D>(50.0f);
    EXPECT_TRUE(s.world.intersect_shape(q).empty());
    StaticBody2D& body = s.statics.front();
    body.set_global_transform(Transform2D::translation({std::nanf(""), 0}));
    // NaN compares unequal to everything, so this passes only if the bad position was not stored.
    EXPECT_EQ(body.get_global_position(), Vector2{});
}

// A layer few objects carry is answered from those objects, a crowded one through the broadphase,
// and a grid of placements all at once: all three must agree with one query per placement on every
// layer, here over a crowd of walls, rare wire-like pieces (one a chain of segments, one an area,
// one moved onto the layer after entering and one moved off it) and a sweep of foot circles.
TEST(PhysicsWorld2DShapeQuery, RareLayersAndPlacementGridsAgreeWithSingleQueries) {
    constexpr uint32_t RARE = 64;
    PhysicsScene s;
    for (int i = 0; i < 60; ++i)
        s.wall({float(i % 10) * 37.0f - 170.0f, float(i / 10) * 41.0f - 120.0f}, {14, 9}, 1, 0, uint64_t(100 + i));
    s.wall({-40, -30}, {50, 6}, RARE, 0, 1);
    // Points are taken in pairs, so the repeated (60, 20) ends one segment and starts the next.
    s.wall(std::make_shared<ConcavePolygonShape2D>(std::vector<Vector2>{{0, 0}, {60, 20}, {60, 20}, {90, -30}}),
           Transform2D(0.4f, Vector2{20, 40}), RARE, 0, 2);
    s.area(std::make_shared<CircleShape2D>(12.0f), {-90, 70}, RARE, 0, 3);
    StaticBody2D& joins = s.wall({110, -60}, {20, 20}, 1, 0, 4);
    // Changed after the body entered the world, so whatever the world keeps per layer has to
    // follow the change; the same holds for the body that leaves the layer below.
    joins.set_collision_layer(RARE | 1);
    StaticBody2D& leaves = s.wall({-130, 20}, {20, 20}, RARE, 0, 5);
    leaves.set_collision_layer(1);

    PhysicsShapeQueryParameters2D q;
    q.shape = std::make_shared<CircleShape2D>(9.0f);
    q.collide_with_areas = true;
    std::vector<Transform2D> placements;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) placements.push_back(Transform2D::translation({x * 9.0f - 180.0f, y * 9.0f - 130.0f}));

    // Works on a copy of q, so the mask and transform set here do not leak into the grid checks
    // further down. The cap of 64 is far above what a 9 px circle can touch in this layout.
    auto colliders = [&](uint32_t mask, const Transform2D& at) {
        PhysicsShapeQueryParameters2D one = q;
        one.collision_mask = mask;
        one.transform = at;
        std::vector<const CollisionObject2D*> out;
        for (const PhysicsShapeResult2D& r : s.world.intersect_shape(one, 64)) out.push_back(r.collider);
        return out;
    };
    int rare_hits = 0;
    for (const Transform2D& at : placements) {
        std::vector<const CollisionObject2D*> expected;
        // The reference answer: ask on all layers, then filter by hand. The direct query on the
        // rare layer must give the same colliders in the same order.
        for (const CollisionObject2D* c : colliders(UINT32_MAX, at))
            if (c->get_collision_layer() & RARE) expected.push_back(c);
        ASSERT_EQ(colliders(RARE, at), expected) << "at " << at.origin.x << ", " << at.origin.y;
        rare_hits += expected.empty() ? 0 : 1;
    }
    // Guards against an empty success: if no placement touched a rare piece, the comparisons above
    // would all be between empty lists.
    EXPECT_GT(rare_hits, 0);

    for (uint32_t mask : {RARE, uint32_t(1), uint32_t(1) | RARE}) {
        for (bool areas : {false, true}) {
            q.collision_mask = mask;
            q.collide_with_areas = areas;
            q.exclude = {&joins};
            // From the second round on, q.transform still holds the last placement of the round
            // before. The grid must therefore use each placement in place of that transform, not
            // on top of it, to agree with the single queries.
            const std::vector<uint8_t> grid = s.world.overlaps_at(q, placements);
            ASSERT_EQ(grid.size(), placements.size());
            for (size_t i = 0; i < placements.size(); ++i) {
                q.transform = placements[i];
                // The grid gives one byte per placement, nonzero for an overlap, in the order of
                // the placements. Only yes or no is compared, so a cap of 1 is enough for the
                // single query.
                ASSERT_EQ(grid[i] != 0, !s.world.intersect_shape(q, 1).empty())
                    << "mask " << mask << (areas ? " with areas" : "") << " at " << placements[i].origin.x << ", "
                    << placements[i].origin.y;
            }
        }
    }
}

}  // namespace
}  // namespace qrv
