#include "game/battle/depot_paths.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/collision_polygon2d.h"
#include "engine/render/tile_map_layer.h"
#include "engine/render/tile_set.h"
#include "game/combat/battle_world.h"
#include "game/shell/core/arena.h"

using namespace combat_test;
using qrv::battle::DepotPaths;
using qrv::shell::Arena;

namespace {

Vector2 L(float x, float y) {
    return Arena::to_world({x, y});
}

// A level with the two blocker bodies, and walls laid out as layout rectangles.
struct Level {
    BattleWorld w;
    StaticBody2D* blockers = nullptr;
    StaticBody2D* gate = nullptr;
    DepotPaths paths{*w.battle};

    Level() {
        blockers = w.battle->make_child<StaticBody2D>();
        blockers->set_name("Blockers");
        blockers->set_collision_layer(1);
        blockers->set_collision_mask(0);
        gate = w.battle->make_child<StaticBody2D>();
        gate->set_name("WaveGate");
        gate->set_collision_layer(32);
        gate->set_collision_mask(0);
    }
    // A wall over the layout rectangle (x0, y0)-(x1, y1), on `body` (by default "Blockers").
    void wall(float x0, float y0, float x1, float y1, StaticBody2D* body = nullptr) {
        paths.add_footprint(*w.battle, {L(x0, y0), L(x1, y0), L(x1, y1), L(x0, y1)}, body);
    }
    bool blocked(Vector2 world_point) {
        PhysicsPointQueryParameters2D q;
        q.position = world_point;
        q.collision_mask = DepotPaths::WALK_BLOCKERS;
        return !PhysicsWorld2D::of(*w.battle)->intersect_point(q, 1).empty();
    }
    // A post whose station stands at the world point.
    SandbagCover* post(Vector2 station) {
        auto made = SandbagCover::make_2x1();
        made->set_position(station - made->get_station()->get_position());
        SandbagCover* p = w.battle->add_child(std::move(made));
        paths.cover_positions.push_back(p);
        return p;
    }
    void settle() {
        w.frames(1);
        paths.update_paths();
    }
};

size_t polygons(const Node& body) {
    size_t n = 0;
    for (Node* c : body.get_children()) n += dynamic_cast<CollisionPolygon2D*>(c) ? 1 : 0;
    return n;
}

}  // namespace

TEST(DepotPathsBlockers, WallsWaterAndSceneryFootprints) {
    Level l;
    l.paths.add_boundaries();
    EXPECT_EQ(polygons(*l.blockers), 3u);
    EXPECT_EQ(polygons(*l.gate), 1u);

    // Ground: walkable sand, water, a tile without data (water too), water beyond the margin.
    auto set = TileSet::create();
    set->set_tile_shape(TileSet::TileShape::ISOMETRIC);
    set->set_tile_size({80, 40});
    set->add_custom_data_layer("walkable_surface", VariantType::BOOL);
    auto source = TileSetAtlasSource::create();
    source->set_texture_region_size({80, 40});
    for (int i = 0; i < 3; ++i) source->create_tile({i, 0});
    source->get_tile_data({0, 0})->set_custom_data("walkable_surface", true);
    source->get_tile_data({1, 0})->set_custom_data("walkable_surface", false);
    set->add_source(source, 0);
    auto* depot = l.w.battle->make_child<Node2D>("CoastalDepot");
    auto* ground = depot->make_child<TileMapLayer>("Ground");
    ground->set_tile_set(set);
    ground->set_position(L(1200, 300) - ground->map_to_local({0, 0}));
    ground->set_cell({0, 0}, 0, {0, 0});
    ground->set_cell({2, 0}, 0, {1, 0});
    ground->set_cell({4, 0}, 0, {2, 0});
    const Vector2i far{-60, 0};
    ground->set_cell(far, 0, {1, 0});
    ASSERT_FALSE(Arena::PLAY_AREA.grow(DepotPaths::WATER_MARGIN)
                     .has_point(Arena::to_layout(ground->to_global(ground->map_to_local(far)))));

    // Scenery: a scaled palm of the quay, a crane, and a lamp no footprint names.
    auto* scenery = depot->make_child<Node2D>("Scenery");
    auto* palm = scenery->make_child<Node2D>("Palm_Quay2");
    palm->set_position(L(1600, 300));
    palm->set_scale({3, 3});
    scenery->make_child<Node2D>("LoadingCrane_1")->set_position(L(1800, 300));
    scenery->make_child<Node2D>("Lamp")->set_position(L(2000, 300));

    l.paths.add_water_barriers();
    l.paths.add_prop_footprints();
    EXPECT_EQ(polygons(*l.blockers), 3u + 2u + 2u);
    l.w.frames(1);

    struct Case {
        const char* what;
        Vector2 at;
        bool blocked;
    } cases[] = {
        {"left wall", L(-100, 300), true},
        {"right wall", L(3100, 300), true},
        {"top wall", L(1500, -400), true},
        {"bottom wall", L(1500, 1000), true},
        {"open ground", L(1500, 300), false},
        {"sand tile", ground->to_global(ground->map_to_local({0, 0})), false},
        {"water tile", ground->to_global(ground->map_to_local({2, 0})), true},
        {"tile without data", ground->to_global(ground->map_to_local({4, 0})), true},
        {"water beyond the margin", ground->to_global(ground->map_to_local(far)), false},
        {"palm, by its own scale", L(1600, 300) + Vector2{0, -20}, true},
        {"crane", L(1800, 300) + Vector2{0, -13}, true},
        {"lamp", L(2000, 300), false},
    };
    for (const Case& c : cases) EXPECT_EQ(l.blocked(c.at), c.blocked) << c.what;
}

TEST(DepotPathsGrids, SizesClearancesAndUpkeep) {
    Level l;
    // A wall whose edge stands 12 layout units from a cell of both grids: too near for the
    // enemies' clearance, not for the squadmates'.
    const Vector2 cell_at = DepotPaths::PATH_ORIGIN + Vector2{48 * 16.0f, 24 * 16.0f};  // enemy (32, 16)
    l.wall(cell_at.x + 12, cell_at.y - 100, cell_at.x + 40, cell_at.y + 100);
    l.settle();
    EXPECT_EQ(l.paths.paths.get_region().size, Vector2i(130, 55));
    EXPECT_FALSE(l.paths.paths_dirty);
    EXPECT_TRUE(l.paths.ally_paths_dirty);
    l.paths.rebuild_ally_paths();
    EXPECT_EQ(l.paths.ally_paths.get_region().size, Vector2i(195, 82));
    EXPECT_TRUE(l.paths.paths.is_point_solid({32, 16}));
    EXPECT_FALSE(l.paths.ally_paths.is_point_solid({48, 24}));
    EXPECT_TRUE(l.paths.ally_paths.is_point_solid({50, 24}));
    EXPECT_EQ(l.paths.path_point({32, 16}), Arena::to_world(cell_at));

    // Marks: nothing is rebuilt until something is invalidated; several marks cost one rebuild.
    l.paths.update_paths();
    EXPECT_EQ(l.paths.get_path_rebuilds(), 1);
    l.paths.invalidate_paths();
    l.paths.invalidate_paths();
    l.paths.update_paths();
    l.paths.update_paths();
    EXPECT_EQ(l.paths.get_path_rebuilds(), 2);
}

TEST(DepotPathsRoutes, ChaseDirectionAndNearestCell) {
    Level l;
    // A long wall across the line between the two points; a deep block with no free cell near its
    // middle.
    l.wall(1000, 100, 1030, 500);
    l.wall(2000, 0, 2300, 300);
    l.settle();

    const Vector2 from = L(900, 300), to = L(1200, 300);
    const Vector2 around = l.paths.chase_direction(from, to);
    EXPECT_NEAR(around.length(), 1.0f, 1e-4f);
    EXPECT_LT(around.dot((to - from).normalized()), 0.99f);  // turned off the straight line
    const Vector2 open = l.paths.chase_direction(L(900, 600), L(1200, 600));
    EXPECT_NEAR(open.dot((L(1200, 600) - L(900, 600)).normalized()), 1.0f, 1e-5f);

    // A point of the open ground rounds to its own cell; one deep in the block finds none and
    // chasing from there goes straight.
    EXPECT_EQ(l.paths.nearest_path_cell(l.paths.path_point({20, 10})), Vector2i(20, 10));
    const Vector2 buried = L(2150, 150);
    EXPECT_EQ(l.paths.nearest_path_cell(buried), Vector2i(-1, -1));
    const Vector2 out = l.paths.chase_direction(buried, L(2500, 150));
    EXPECT_NEAR(out.dot((L(2500, 150) - buried).normalized()), 1.0f, 1e-5f);

    // Equal or nearly equal points: no direction, never NaN; the walk between them counts as clear.
    for (Vector2 p : {from, buried}) {
        Vector2 d = l.paths.chase_direction(p, p);
        EXPECT_EQ(d, Vector2());
        EXPECT_TRUE(l.paths.clear_walk_segment(p, p + Vector2{0.05f, 0}, 9.0f));
        EXPECT_EQ(l.paths.rear_waypoint(p, p, p), p);
    }
    EXPECT_EQ(l.paths.chase_direction(from, {NAN, 0}), Vector2());

    // Opening the wall lets the route go straight from the next rebuild on.
    l.blockers->remove_child(l.blockers->get_child(0));
    l.paths.invalidate_paths();
    l.settle();
    EXPECT_NEAR(l.paths.chase_direction(from, to).dot((to - from).normalized()), 1.0f, 1e-5f);
}

TEST(DepotPathsCover, PostRules) {
    const Vector2 station = L(1400, 300);
    // Depth is measured at the post itself, a little ahead of its station.
    const float depth = Arena::to_layout(station - SandbagCover::make_2x1()->get_station()->get_position()).x;
    struct Case {
        const char* what;
        Vector2 from;
        Vector2 target;
        bool taken;
        bool wall_between;
        bool walled_in;
        bool found;
    } cases[] = {
        {"open post", station + Vector2{60, 0}, station - Vector2{500, 0}, false, false, false, true},
        {"taken", station + Vector2{60, 0}, station - Vector2{500, 0}, true, false, false, false},
        {"within reach", station + Vector2{394, 0}, station - Vector2{500, 0}, false, false, false, true},
        {"beyond reach", station + Vector2{396, 0}, station - Vector2{500, 0}, false, false, false, false},
        {"target just short", station + Vector2{60, 0}, L(depth + 10, 700), false, false, false, true},
        {"target walked past", station + Vector2{60, 0}, L(depth + 30, 700), false, false, false, false},
        {"380 away, wall unseen", station + Vector2{60, 0}, station - Vector2{380, 0}, false, true, false, true},
        {"360 away, wall blocks", station + Vector2{60, 0}, station - Vector2{360, 0}, false, true, false, false},
        {"360 away, clear sight", station + Vector2{60, 0}, station - Vector2{360, 0}, false, false, false, true},
        {"walled in", station + Vector2{0, 250}, station - Vector2{500, 0}, false, false, true, false},
    };
    for (const Case& c : cases) {
        Level l;
        SandbagCover* post = l.post(station);
        if (c.taken) post->claim(l.w.soldier(station + Vector2{0, 200}));
        if (c.wall_between) {
            Vector2 mid = Arena::to_layout(station - Vector2{190, 0});
            l.wall(mid.x - 5, mid.y - 60, mid.x + 5, mid.y + 60);
        }
        if (c.walled_in) {
            Vector2 s = Arena::to_layout(station);
            l.wall(s.x - 110, s.y - 110, s.x + 110, s.y - 90);
            l.wall(s.x - 110, s.y + 90, s.x + 110, s.y + 110);
            l.wall(s.x - 110, s.y - 90, s.x - 90, s.y + 90);
            l.wall(s.x + 90, s.y - 90, s.x + 110, s.y + 90);
        }
        l.settle();
        EXPECT_EQ(l.paths.find_cover(c.from, c.target), c.found ? post : nullptr) << c.what;
    }

    // Of two posts the better score wins; on a tie the earlier one.
    Level l;
    l.post(station);
    SandbagCover* near = l.post(station + Vector2{100, 0});
    l.post(station + Vector2{100, 0});
    l.settle();
    EXPECT_EQ(l.paths.find_cover(station + Vector2{200, 0}, station - Vector2{500, 0}), near);
}

TEST(DepotPathsRoutes, RearWaypoint) {
    Level l;
    const Vector2 from = DepotPaths::ally_point({29, 40});
    const Vector2 to = DepotPaths::ally_point({48, 40});
    // A short wall across the straight line, far enough ahead that the first cells are in sight.
    const Vector2 mid = Arena::to_layout(DepotPaths::ally_point({42, 40}));
    l.wall(mid.x, mid.y - 50, mid.x + 10, mid.y + 50);
    l.settle();

    // A clear line goes straight there without building the squadmates' grid.
    EXPECT_EQ(l.paths.rear_waypoint(from, DepotPaths::ally_point({29, 60}), from), DepotPaths::ally_point({29, 60}));
    EXPECT_EQ(l.paths.get_ally_path_rebuilds(), 0);

    // Round the wall, no depth limit: the waypoint is the seventh cell of the route.
    const Vector2 free_way = l.paths.rear_waypoint(from, to, to, false);
    EXPECT_EQ(l.paths.get_ally_path_rebuilds(), 1);
    std::vector<Vector2i> cells = l.paths.ally_paths.get_id_path({29, 40}, {48, 40});
    ASSERT_GT(cells.size(), 7u);
    EXPECT_EQ(free_way, DepotPaths::ally_point(cells[6]));

    // Keeping to the rear of a player short of the wall: the squadmate moves up, but never deeper
    // than the player's depth minus 12.
    const Vector2 player = DepotPaths::ally_point({40, 40});
    const Vector2 behind = DepotPaths::ally_point({44, 40});
    const Vector2 kept = l.paths.rear_waypoint(from, behind, player, true);
    EXPECT_NE(kept, from);
    EXPECT_LE(Arena::to_layout(kept).x, Arena::to_layout(player).x - 12.0f);

    // Shut in: the squadmate stands.
    const Vector2 s = Arena::to_layout(DepotPaths::ally_point({120, 40}));
    l.wall(s.x - 60, s.y - 60, s.x + 60, s.y - 40);
    l.wall(s.x - 60, s.y + 40, s.x + 60, s.y + 60);
    l.wall(s.x - 60, s.y - 40, s.x - 40, s.y + 40);
    l.wall(s.x + 40, s.y - 40, s.x + 60, s.y + 40);
    l.w.frames(1);
    l.paths.rebuild_paths();
    const Vector2 inside = DepotPaths::ally_point({120, 40});
    EXPECT_EQ(l.paths.rear_waypoint(inside, DepotPaths::ally_point({150, 40}), DepotPaths::ally_point({150, 40}), false),
              inside);
}
