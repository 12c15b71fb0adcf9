// Flow field builds over every goal block of the RTS-sized grid, against a plain Dijkstra search on
// std::priority_queue computing the same distances.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <queue>
#include <random>
#include <vector>

#include "game/rts/trench/flow.h"
#include "game/rts/trench/grid.h"

namespace {

using qrv::rts::trench::Direction;
using qrv::rts::trench::STEPS;
using qrv::rts::trench::Cell;
using qrv::rts::trench::Flow;
using qrv::rts::trench::Grid;

// An RTS-sized grid with scattered walls and uneven weights.
struct Map {
    Grid grid;
    std::vector<Cell> blocks;

    Map() {
        grid.setup(Grid::RTS_WIDTH, Grid::RTS_HEIGHT);
        // The fixed seed gives the same ground on every run, which keeps timings comparable.
        std::mt19937 gen(1914);
        for (auto& w : grid.raw_weight)
            w = static_cast<std::uint8_t>(gen() % 21);
        for (int i = 0; i < 2500; ++i) {
            // The braces make x be drawn before y. The same cell can come up twice, so at most
            // 2500 cells end up blocked.
            grid.set_blocked({static_cast<int>(gen() % 132), static_cast<int>(gen() % 264)}, true);
        }
        // The weights above were written straight into raw_weight, so the flag is raised by hand
        // before commit(). The heap search reads weight, not raw_weight.
        grid.dirty = true;
        grid.commit();
        // Tests each block's first cell, so a block cut off by the grid's edge still counts: a
        // width of 10 with blocks of 4 would give origins 0, 4 and 8.
        for (int by = 0; by * Flow::BLOCK.y < grid.height; ++by) {
            for (int bx = 0; bx * Flow::BLOCK.x < grid.width; ++bx)
                blocks.push_back({bx, by});
        }
    }
};

// Built on the first call and then shared, so both searches run over the same grid and the same
// list of blocks.
Map& map() {
    static Map m;
    return m;
}

// The same multi-source search with a binary heap of (cost, id) pairs.
void heap_build(const Grid& g, Cell block, bool weighted, std::vector<std::int32_t>& distance) {
    // NONE marks a cell not reached. Refilling the caller's vector lets its memory be reused from
    // block to block.
    distance.assign(static_cast<std::size_t>(g.count), Flow::NONE);
    using Entry = std::pair<std::int32_t, std::int32_t>;
    // std::greater puts the lowest cost on top; equal costs come out by lowest id.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    // Every open cell of the goal block starts at distance 0, and std::min clips a block that
    // reaches past the grid.
    for (int y = block.y * Flow::BLOCK.y; y < std::min(g.height, (block.y + 1) * Flow::BLOCK.y); ++y) {
        for (int x = block.x * Flow::BLOCK.x; x < std::min(g.width, (block.x + 1) * Flow::BLOCK.x); ++x) {
            const int id = g.id_of({x, y});
            if (!g.open(id)) continue;
            distance[static_cast<std::size_t>(id)] = 0;
            open.push({0, id});
        }
    }
    while (!open.empty()) {
        const auto [cost, id] = open.top();
        open.pop();
        // The heap cannot lower an entry's cost, so an improved cell is pushed again. If it was
        // queued at 30 and then at 24, the 24 is expanded and the 30 is dropped here.
        if (cost != distance[static_cast<std::size_t>(id)]) continue;
        // The search runs outwards from the goal, so a soldier walks from n into id and pays the
        // weight of id. With cost 10, weight 5 and a step cost of 10, n gets 25.
        const std::int32_t enter = cost + (weighted ? g.weight[static_cast<std::size_t>(id)] : 0);
        for (Direction d : STEPS) {
            const int n = g.neighbor(id, d);
            if (!g.open(n)) continue;
            const std::int32_t value = enter + Grid::COST[static_cast<std::size_t>(d)];
            // Refusing values from NONE upwards keeps a real distance from being mistaken for the
            // unreached mark. Refusing equal ones avoids needless pushes.
            if (value >= Flow::NONE || value >= distance[static_cast<std::size_t>(n)]) continue;
            distance[static_cast<std::size_t>(n)] = value;
            open.push({value, n});
        }
    }
}

void bucket_build_all(Flow& flow, bool weighted) {
    for (const Cell b : map().blocks) {
        // A fresh field for each block, so allocating its storage is part of the measured time.
        Flow::Field field;
        field.block = b;
        field.weighted = weighted;
        flow.build(field);
        benchmark::DoNotOptimize(field.distance.data());
    }
}

void heap_build_all(bool weighted, std::vector<std::int32_t>& distance) {
    for (const Cell b : map().blocks) {
        heap_build(map().grid, b, weighted, distance);
        benchmark::DoNotOptimize(distance.data());
    }
}

void BM_FieldBuildAllBlocks(benchmark::State& state) {
    const bool weighted = state.range(0) != 0;
    Flow flow;
    // The flow only points at the shared grid, and needs it before the first build.
    flow.map = &map().grid;
    for (auto _ : state)
        bucket_build_all(flow, weighted);
    state.counters["fields"] = static_cast<double>(map().blocks.size());
}
BENCHMARK(BM_FieldBuildAllBlocks)->Arg(0)->Arg(1)->ArgName("weighted")->Unit(benchmark::kMillisecond);

void BM_HeapDijkstraAllBlocks(benchmark::State& state) {
    const bool weighted = state.range(0) != 0;
    std::vector<std::int32_t> distance;
    for (auto _ : state)
        heap_build_all(weighted, distance);
}
BENCHMARK(BM_HeapDijkstraAllBlocks)->Arg(0)->Arg(1)->ArgName("weighted")->Unit(benchmark::kMillisecond);

// Both searches side by side in one run; checks they agree, then reports how many times slower the
// heap is than the bucket ring.
void BM_BucketVersusHeap(benchmark::State& state) {
    const bool weighted = state.range(0) != 0;
    Flow flow;
    flow.map = &map().grid;
    std::vector<std::int32_t> distance;
    // Checked over all blocks before any timing, cell by cell and unreached cells included, so a
    // speed ratio is only reported for equal results.
    for (const Cell b : map().blocks) {
        Flow::Field field;
        field.block = b;
        field.weighted = weighted;
        flow.build(field);
        heap_build(map().grid, b, weighted, distance);
        if (field.distance != distance) {
            state.SkipWithError("the two searches disagree");
            return;
        }
    }
    using Clock = std::chrono::steady_clock;
    double bucket = 0.0;
    double heap = 0.0;
    for (auto _ : state) {
        // The benchmark's own time covers both searches together; these three clock readings split
        // it, t1 ending one and starting the other.
        const auto t0 = Clock::now();
        bucket_build_all(flow, weighted);
        const auto t1 = Clock::now();
        heap_build_all(weighted, distance);
        const auto t2 = Clock::now();
        bucket += std::chrono::duration<double>(t1 - t0).count();
        heap += std::chrono::duration<double>(t2 - t1).count();
    }
    // Means for one pass over all blocks: two iterations totalling 0.1 s and 0.3 s give 50 ms, 150
    // ms and a ratio of 3.
    const double n = static_cast<double>(state.iterations());
    state.counters["bucket_ms"] = bucket / n * 1e3;
    state.counters["heap_ms"] = heap / n * 1e3;
    state.counters["heap_over_bucket"] = heap / bucket;
}
BENCHMARK(BM_BucketVersusHeap)->Arg(0)->Arg(1)->ArgName("weighted")->Unit(benchmark::kMillisecond);

}  // namespace
