// 100 campaign riflemen finding their way over a port level: every rifleman asks for its route
// every 0.18 s and for a cover post every 0.65 s, the two squadmates for their rear route every
// 0.13 s, as the actors do. The ground is a port of the campaign's size: the sea along the upper
// edge, sheds, cranes, wagons and palms on the quay, a fuel platform, three sectors of sandbag
// posts, and the boundary walls. Figures: CPU per physics step, and the A* searches that step
// needs per second of battle ("searches/s"). The grid rebuild after a change is measured apart.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "battle_world.h"
#include "engine/core/random_number_generator.h"
#include "engine/physics/static_body2d.h"
#include "engine/render/tile_map_layer.h"
#include "engine/render/tile_set.h"
#include "game/battle/depot_paths.h"
#include "game/combat/sandbag_cover.h"
#include "game/shell/arena.h"

namespace qrv::battle {
namespace {

using shell::Arena;

constexpr int RIFLEMEN = 100;
constexpr int SQUADMATES = 2;
constexpr double STEP = 1.0 / 60.0;
constexpr double STEER_INTERVAL = 0.18;
constexpr double COVER_INTERVAL = 0.65;
constexpr double REAR_INTERVAL = 0.13;
constexpr float MARCH_SPEED = 70.0f;

struct Port : bench::BattleWorld {
    std::unique_ptr<DepotPaths> paths;
    std::vector<Vector2> riflemen;
    std::vector<Vector2> squad;
    std::vector<double> steer_left, cover_left, rear_left;
    RandomNumberGenerator rng;

    Port() {
        for (const char* name : {"Blockers", "WaveGate"}) {
            auto* body = battle->make_child<StaticBody2D>();
            body->set_name(name);
            body->set_collision_layer(name[0] == 'B' ? 1 : 32);
            body->set_collision_mask(0);
        }
        auto* depot = battle->make_child<Node2D>("CoastalDepot");
        lay_ground(*depot);
        lay_scenery(*depot);
        paths = std::make_unique<DepotPaths>(*battle);
        paths->add_boundaries();
        paths->add_water_barriers();
        paths->add_prop_footprints();
        lay_posts();
        game.iterate(STEP);
        paths->update_paths();

        rng.set_seed(1914);
        for (int i = 0; i < RIFLEMEN; ++i) {
            riflemen.push_back(Arena::to_world({rng.randf_range(1500.0f, 2950.0f), rng.randf_range(-250.0f, 900.0f)}));
            steer_left.push_back(rng.randf_range(0.0f, float(STEER_INTERVAL)));
            cover_left.push_back(rng.randf_range(0.0f, float(COVER_INTERVAL)));
        }
        for (int i = 0; i < SQUADMATES; ++i) {
            squad.push_back(Arena::to_world({300.0f - 40.0f * float(i), 420.0f + 50.0f * float(i)}));
            rear_left.push_back(REAR_INTERVAL * double(i) / SQUADMATES);
        }
    }

    // Sea on the upper rows of the play area, a sand beach below it, everything else walkable.
    void lay_ground(Node2D& depot) {
        auto set = TileSet::create();
        set->set_tile_shape(TileSet::TileShape::ISOMETRIC);
        set->set_tile_size({80, 40});
        set->add_custom_data_layer("walkable_surface", VariantType::BOOL);
        auto source = TileSetAtlasSource::create();
        source->set_texture_region_size({80, 40});
        source->create_tile({0, 0});
        source->create_tile({1, 0});
        source->get_tile_data({0, 0})->set_custom_data("walkable_surface", true);
        source->get_tile_data({1, 0})->set_custom_data("walkable_surface", false);
        set->add_source(source, 0);
        auto* ground = depot.make_child<TileMapLayer>("Ground");
        ground->set_tile_set(set);
        // Tiles 40 layout units a side; the layer's cell (0, 0) centred on the play area's corner.
        ground->set_position(Arena::to_world(Arena::PLAY_AREA.position) - ground->map_to_local({0, 0}));
        for (int y = -4; y < 38; ++y) {
            for (int x = -4; x < 80; ++x) {
                Vector2i cell = ground->local_to_map(ground->to_local(
                    Arena::to_world(Arena::PLAY_AREA.position + Vector2{float(x), float(y)} * 40.0f)));
                // A shore that wanders a little, with a pier reaching out into the sea.
                float shore = 2.0f + 1.5f * std::sin(float(x) * 0.35f);
                bool pier = x >= 30 && x <= 31;
                ground->set_cell(cell, 0, {float(y) < shore && !pier ? 1 : 0, 0});
            }
        }
    }

    void lay_scenery(Node2D& depot) {
        auto* scenery = depot.make_child<Node2D>("Scenery");
        int serial = 0;
        auto place = [&](const char* kind, float x, float y, bool mirrored = false) {
            auto* prop = scenery->make_child<Node2D>(std::string(kind) + "_" + std::to_string(++serial));
            prop->set_position(Arena::to_world({x, y}));
            if (mirrored) prop->set_scale({-1.0f, 1.0f});
        };
        for (int i = 0; i < 6; ++i) place("Shed", 500.0f + 420.0f * float(i), 150.0f, i % 2 == 1);
        for (int i = 0; i < 5; ++i) place("LoadingCrane", 420.0f + 520.0f * float(i), -120.0f);
        for (int i = 0; i < 8; ++i) place("FreightWagon", 650.0f + 300.0f * float(i), 330.0f, i % 3 == 0);
        for (int i = 0; i < 14; ++i) place("Palm_Quay", 200.0f + 200.0f * float(i), -40.0f + 30.0f * float(i % 3));
        place("FuelPlatform", 2200.0f, 650.0f);
    }

    // Three sectors of posts across the field, as the defence line stands.
    void lay_posts() {
        const Vector2 sectors[] = {{1350.0f, 120.0f}, {1450.0f, 480.0f}, {1380.0f, 800.0f}};
        for (Vector2 sector : sectors) {
            for (int i = 0; i < 4; ++i) {
                auto post = combat::SandbagCover::make_2x1();
                post->set_position(Arena::to_world(sector + Vector2{float(i % 2) * 60.0f, float(i) * 45.0f - 70.0f}));
                paths->cover_positions.push_back(battle->add_child(std::move(post)));
            }
        }
    }

    // One physics step: the actors whose timers ran out ask, and the riflemen walk on.
    void step() {
        for (size_t i = 0; i < riflemen.size(); ++i) {
            Vector2 target = squad[i % squad.size()];
            steer_left[i] -= STEP;
            if (steer_left[i] <= 0.0) {
                steer_left[i] += STEER_INTERVAL;
                Vector2 way = paths->chase_direction(riflemen[i], target);
                riflemen[i] += way * MARCH_SPEED * float(STEER_INTERVAL);
            }
            cover_left[i] -= STEP;
            if (cover_left[i] <= 0.0) {
                cover_left[i] += COVER_INTERVAL;
                benchmark::DoNotOptimize(paths->find_cover(riflemen[i], target));
            }
            // A rifleman who reached the squad starts again from the far side.
            if (riflemen[i].distance_to(target) < 60.0f)
                riflemen[i] = Arena::to_world({rng.randf_range(2500.0f, 2950.0f), rng.randf_range(-250.0f, 900.0f)});
        }
        for (size_t i = 0; i < squad.size(); ++i) {
            rear_left[i] -= STEP;
            if (rear_left[i] > 0.0) continue;
            rear_left[i] += REAR_INTERVAL;
            // Formation slots ahead of the player, on the far side of the quay's sheds.
            Vector2 slot = Arena::to_world({760.0f + 30.0f * float(i), 60.0f + 80.0f * float(i)});
            benchmark::DoNotOptimize(paths->rear_waypoint(squad[i], slot, squad[0], true));
        }
    }
};

Port& port() {
    static Port p;
    return p;
}

void BM_RoutesAndCover(benchmark::State& state) {
    Port& p = port();
    const int64_t before = p.paths->get_searches();
    int64_t steps = 0;
    for (auto _ : state) {
        p.step();
        ++steps;
    }
    const double battle_seconds = double(steps) * STEP;
    state.counters["searches/s"] = double(p.paths->get_searches() - before) / battle_seconds;
}
BENCHMARK(BM_RoutesAndCover)->Unit(benchmark::kMicrosecond);

void BM_EnemyGridRebuild(benchmark::State& state) {
    Port& p = port();
    for (auto _ : state) p.paths->rebuild_paths();
}
BENCHMARK(BM_EnemyGridRebuild)->Unit(benchmark::kMillisecond);

void BM_SquadmateGridRebuild(benchmark::State& state) {
    Port& p = port();
    for (auto _ : state) p.paths->rebuild_ally_paths();
}
BENCHMARK(BM_SquadmateGridRebuild)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qrv::battle

BENCHMARK_MAIN();
