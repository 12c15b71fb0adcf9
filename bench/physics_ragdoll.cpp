// Twenty fighters falling at once, each death ragdoll in its own world as the rig art runs it: one physics
// step of all twenty worlds per iteration, over the first 4 s of the fall (landing and settling), then the
// rigs are built afresh.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/physics/physics_world2d.h"
#include "tests/engine/physics/ragdoll_fixture.h"

namespace qrv {
namespace {

constexpr int RIGS = 20;
constexpr int FALL_STEPS = 240;
constexpr double STEP = 1.0 / 60.0;

struct Fallen {
    std::unique_ptr<PhysicsWorld2D> world = std::make_unique<PhysicsWorld2D>();
    std::unique_ptr<test::RagdollRig> rig;
    Fallen(int i, int velocity_iterations, int position_iterations) {
        world->set_solver_iterations(velocity_iterations, position_iterations);
        rig = std::make_unique<test::RagdollRig>(*world, 0.24f, i % 2 ? -1.0f : 1.0f,
                                                 test::RagdollRig::Limits::PINS_AND_STEP_IMPULSES);
    }
};

void BM_TwentyRagdollsStep(benchmark::State& state) {
    std::vector<Fallen> rigs;
    int steps = FALL_STEPS;
    for (auto _ : state) {
        if (steps == FALL_STEPS) {
            state.PauseTiming();
            rigs.clear();
            for (int i = 0; i < RIGS; ++i)
                rigs.emplace_back(i, int(state.range(0)), int(state.range(1)));
            steps = 0;
            state.ResumeTiming();
        }
        for (Fallen& f : rigs) {
            f.rig->enforce_limits(STEP);
            f.world->step(STEP);
        }
        ++steps;
    }
}
// Box2D's usual solver passes, and the engine's default.
BENCHMARK(BM_TwentyRagdollsStep)->Args({8, 3})->Args({40, 10})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qrv
