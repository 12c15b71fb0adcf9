// The death run: one race step with eight racers spread over the course, its eight nests and three
// telegraphed strikes standing (the shell fire, the finish checks, the strip and the staggered bot
// planning, one row per planning phase: phase p is the step on which the bots of seats p and p + 5
// plan); one bot's plan on its own; and a frame of the course on llvmpipe while the camera runs its
// length.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/mode_game.h"
#include "bench/render_bench.h"
#include "game/combat/depot_camera.h"
#include "game/combat/runner.h"
#include "game/shell/core/rules.h"
#include "game/shell/fresh_seed.h"
#include "game/trials/field_battle.h"
#include "game/trials/race.h"
#include "game/trials/trials_scenes.h"

namespace {

using namespace qrv;
using trials::Race;

constexpr double STEP = bench::ModeGame::STEP;

// A solo death run, drawn when given a renderer.
struct Trial : bench::ModeGame {
    explicit Trial(std::unique_ptr<Renderer> drawing)
        : ModeGame("race", trials::register_trials_scenes, {1280, 720}, std::move(drawing)) {
        // The same racers and strikes every run, so runs time the same work.
        game.set_service(std::make_unique<shell::FreshSeed>())->seed = 5262;
        coop->start_field_solo(0, shell::Rules::index(shell::Rules::DEATH_RUN), 2, shell::Coop::MENU);
        steps(2);
    }
    void steps(int n) { frames(n); }
    trials::FieldBattle* battle() const { return level<trials::FieldBattle>(); }
};

// A race past its countdown with the racers placed along the course and three strikes standing.
struct RaceBench {
    Trial trial;
    Race* race = nullptr;

    explicit RaceBench(std::unique_ptr<Renderer> drawing = nullptr) : trial(std::move(drawing)) {
        trial.steps(int((Race::COUNTDOWN + 0.1) / STEP));
        race = trial.battle() ? trial.battle()->race() : nullptr;
        if (!race) return;
        std::vector<combat::Runner*> seats = trial.battle()->squad();
        for (size_t s = 0; s < seats.size(); ++s) {
            seats[s]->set_global_position(Race::project({20.0f + 13.0f * float(s), float(s % 3) - 1.0f}));
            if (s > 0) seats[s]->remote.bot = true;
        }
        trial.battle()->clock = Race::CROSS_FIRE_TIME + 1.0;
        stand_strikes();
    }
    void stand_strikes() const {
        race->warnings = {{36.0f, 0.0f, 1.0f}, {62.0f, 2.0f, 1.0f}, {88.0f, -2.0f, 1.0f}};
        race->next_strike = 1.0;
    }
};

void BM_RaceStep(benchmark::State& state) {
    RaceBench bench;
    if (!bench.race) {
        state.SkipWithError("no race");
        return;
    }
    const int phase = int(state.range(0));
    for (auto _ : state) {
        bench.race->bot_scan = phase;
        bench.stand_strikes();
        bench.race->race_step(1.0 / 60.0);
    }
    state.counters["nests"] = double(bench.race->guns().size());
    state.counters["warnings"] = 3;
}
BENCHMARK(BM_RaceStep)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_RaceBotPlan(benchmark::State& state) {
    RaceBench bench;
    if (!bench.race) {
        state.SkipWithError("no race");
        return;
    }
    for (auto _ : state) bench.race->steer_bot(3);
}
BENCHMARK(BM_RaceBotPlan)->Unit(benchmark::kMicrosecond);

void BM_RaceCourseFrame_Llvmpipe(benchmark::State& state) {
    Renderer* gl = bench::gl_renderer(state);
    if (!gl) return;
    RaceBench bench(std::make_unique<Renderer>(gl->get_device(), gl->get_window()));
    if (!bench.race) {
        state.SkipWithError("no race");
        return;
    }
    combat::Runner* me = bench.trial.battle()->player();
    float u = float(Race::START);
    for (auto _ : state) {
        u = u > float(Race::FINISH) ? float(Race::START) : u + 0.5f;
        me->set_global_position(Race::project({u, 0.0f}));
        bench.trial.battle()->camera()->snap_to_runner();
        bench.trial.steps(1);
    }
}
BENCHMARK(BM_RaceCourseFrame_Llvmpipe)->Unit(benchmark::kMillisecond);

}  // namespace

QRV_GL_BENCH_MAIN();
