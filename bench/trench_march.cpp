// One simulation step of the movement library with a column of soldiers marching across a river
// by its footbridge, as the RTS screen drives it. Only marching steps are measured: each leg starts
// from a fresh ground with the soldiers in rows on the near bank and ends when the column begins
// its final arrangement on the far bank.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "tests/game/rts/trench/driver.h"
#include "tests/game/rts/trench/river_ground.h"

namespace {

using qrv::rts::trench::testing::Driver;
using qrv::rts::trench::testing::river_ground;

std::unique_ptr<Driver> new_leg(int soldiers) {
    auto d = std::make_unique<Driver>(river_ground());
    const int per_row = std::max(6, static_cast<int>(std::ceil(std::sqrt(soldiers))));
    d->start(soldiers, {-30.0, -14.0}, per_row);
    d->issue_order({d->all()}, {22.0, -4.0});
    return d;
}

void BM_MarchStep(benchmark::State& state) {
    const int soldiers = static_cast<int>(state.range(0));
    std::unique_ptr<Driver> d = new_leg(soldiers);
    int legs = 1;
    for (auto _ : state) {
        d->step();
        if (d->groups.empty() || d->groups.front()->arranging) {
            state.PauseTiming();
            d = new_leg(soldiers);
            ++legs;
            state.ResumeTiming();
        }
    }
    state.counters["legs"] = legs;
    state.counters["steps_per_leg"] = static_cast<double>(state.iterations()) / legs;
}
BENCHMARK(BM_MarchStep)->Arg(24)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
