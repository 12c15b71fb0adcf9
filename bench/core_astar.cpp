// Route searches on a 200 × 200 walk grid with scattered obstacles and a few long walls, the size
// of a large battlefield grid.
#include <benchmark/benchmark.h>

#include "engine/core/astar_grid2d.h"
#include "engine/core/random_number_generator.h"

using namespace qrv;

namespace {

AStarGrid2D make_field(float density) {
    AStarGrid2D g;
    g.set_region(Rect2i(0, 0, 200, 200));
    g.update();
    RandomNumberGenerator rng(1914);
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 200; ++x)
            if (rng.randf() < density) g.set_point_solid({x, y});
    // Walls with gaps force long detours.
    for (int32_t x = 0; x < 180; ++x)
        g.set_point_solid({x, 60});
    for (int32_t x = 20; x < 200; ++x)
        g.set_point_solid({x, 140});
    g.set_point_solid({0, 0}, false);
    g.set_point_solid({199, 199}, false);
    return g;
}

void BM_AStarCornerToCorner(benchmark::State& state) {
    AStarGrid2D g = make_field(float(state.range(0)) / 100.0f);
    size_t cells = 0;
    for (auto _ : state) {
        auto path = g.get_id_path({0, 0}, {199, 199});
        cells = path.size();
        benchmark::DoNotOptimize(path.data());
    }
    state.counters["route_cells"] = double(cells);
}
BENCHMARK(BM_AStarCornerToCorner)->Arg(0)->Arg(15)->Arg(30);

void BM_AStarManyShortRoutes(benchmark::State& state) {
    AStarGrid2D g = make_field(0.2f);
    RandomNumberGenerator rng(7);
    for (auto _ : state) {
        Vector2i a{rng.randi_range(0, 199), rng.randi_range(0, 199)};
        Vector2i b{std::min(199, a.x + rng.randi_range(0, 24)), std::min(199, a.y + rng.randi_range(0, 24))};
        benchmark::DoNotOptimize(g.get_id_path(a, b).size());
    }
}
BENCHMARK(BM_AStarManyShortRoutes);

void BM_AStarUnreachable(benchmark::State& state) {
    // The worst case: the goal is walled in, so the search floods the whole reachable field.
    AStarGrid2D g = make_field(0.15f);
    for (int32_t x = 189; x < 200; ++x)
        g.set_point_solid({x, 189});
    for (int32_t y = 189; y < 200; ++y)
        g.set_point_solid({189, y});
    for (auto _ : state)
        benchmark::DoNotOptimize(g.get_id_path({0, 0}, {199, 199}).size());
}
BENCHMARK(BM_AStarUnreachable);

void BM_AStarRebuild(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(make_field(0.2f).is_dirty());
}
BENCHMARK(BM_AStarRebuild);

}  // namespace
