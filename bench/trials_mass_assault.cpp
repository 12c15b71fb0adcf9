// The mass assault at scale. The host's physics step with 100, 300 and 600 troopers in the attack
// (target and spacing searches, routes, sight rays, the fighters' own steps); the first attack
// order's rebuild of the walk grid and both flow fields, whole and as the order does it after the
// waiting armies' steps sampled the grid; and a client's frame with 300 British
// troopers in view, drawn on llvmpipe at 1280 x 720 (their light art posing and drawing).
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/physics/physics_world2d.h"
#include "engine/scene/input_event.h"
#include "game/battle/destructible_barracks.h"
#include "game/combat/runner.h"
#include "game/shell/core/relay.h"
#include "game/shell/core/rules.h"
#include "game/trials/field_battle.h"
#include "game/trials/ground.h"
#include "game/trials/trials_scenes.h"
#include "game/trials/wall_battle.h"
#include "mode_game.h"
#include "render_bench.h"

namespace {

using namespace qrv;
using shell::Rules;
using trials::FieldBattle;
using trials::Ground;
using trials::WallBattle;

struct Session : bench::ModeGame {
    explicit Session(Renderer* gl = nullptr)
        : ModeGame("wall", trials::register_trials_scenes, {1280, 720}, drawing_on(gl)) {}
    FieldBattle* field() const { return level<FieldBattle>(); }

    // A solo mass assault with `troopers` standing at their posts (half a side).
    FieldBattle* assault(int troopers) {
        coop->start_field_solo(0, Rules::index(Rules::MASS_ASSAULT), 1, shell::Coop::MENU);
        for (int i = 0; i < 2; ++i) frame();
        FieldBattle* b = field();
        if (!b || !b->wall_battle()) return nullptr;
        while (b->wall_battle()->army_count < troopers / 2)
            if (b->wall_battle()->recruit(std::min(25, troopers / 2 - b->wall_battle()->army_count), true) == 0) break;
        return b;
    }
};

// The host's step in the attack, from the order on (the armies still mostly standing).
void BM_MassAssaultHostStep(benchmark::State& state) {
    Session s;
    FieldBattle* b = s.assault(int(state.range(0)));
    if (!b) return state.SkipWithError("the mass assault did not open");
    b->signal_assault();
    for (int i = 0; i < 30; ++i) s.frame();
    for (auto _ : state) s.frame();
    state.counters["troopers"] = double(b->troopers().size());
    state.counters["standing"] = double(b->alive_count(0) + b->alive_count(1));
}
BENCHMARK(BM_MassAssaultHostStep)->Arg(100)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond)->Iterations(240);

// What opening a physics step costs in the attack: every collision object's node checked against
// Box2D (the troopers moved themselves there already, so little is carried over).
void BM_MassAssaultStepOpen(benchmark::State& state) {
    Session s;
    FieldBattle* b = s.assault(600);
    if (!b) return state.SkipWithError("the mass assault did not open");
    b->signal_assault();
    for (int i = 0; i < 30; ++i)
        s.frame();
    PhysicsWorld2D* space = PhysicsWorld2D::of(*b);
    if (!space) return state.SkipWithError("no physics world");
    for (auto _ : state) {
        space->begin_step(bench::ModeGame::STEP);
        space->end_step();
    }
    state.counters["objects"] = double(space->get_object_count());
}
BENCHMARK(BM_MassAssaultStepOpen)->Unit(benchmark::kMicrosecond);

// The whole rebuild: the walk grid sampled against the scenery and the two fields built.
void BM_MassAssaultFirstOrderRebuild(benchmark::State& state) {
    Session s;
    FieldBattle* b = s.assault(600);
    if (!b) return state.SkipWithError("the mass assault did not open");
    PhysicsWorld2D* space = PhysicsWorld2D::of(*b);
    WallBattle* wall = b->wall_battle();
    if (!space) return state.SkipWithError("no physics world");
    for (auto _ : state) {
        trials::Routes routes;
        routes.rebuild(*space, {wall->base(0), wall->base(1)});
        benchmark::DoNotOptimize(routes.mapped(0));
    }
}
BENCHMARK(BM_MassAssaultFirstOrderRebuild)->Unit(benchmark::kMillisecond);

// What the first order itself does once the grid was sampled while the armies waited: both fields.
void BM_MassAssaultFirstOrderFields(benchmark::State& state) {
    Session s;
    FieldBattle* b = s.assault(600);
    if (!b) return state.SkipWithError("the mass assault did not open");
    for (int i = 0; i < 30; ++i) s.frame();
    WallBattle* wall = b->wall_battle();
    trials::Routes routes = wall->routes;
    const std::array<std::optional<Vector2>, 2> bases = {Ground::unproject(wall->base(0)->get_global_position()),
                                                         Ground::unproject(wall->base(1)->get_global_position())};
    for (auto _ : state) {
        routes.build_fields(bases);
        benchmark::DoNotOptimize(routes.mapped(0));
    }
    state.counters["sampled_rows"] = double(wall->routes.sampled_rows());
}
BENCHMARK(BM_MassAssaultFirstOrderFields)->Unit(benchmark::kMillisecond);

// A client's frame with 300 British troopers in view (and with none, for the field alone): they
// come from the roster as on a client,
// standing and then marching across the view, and only what a client does runs.
void BM_MassAssaultClientFrameGl(benchmark::State& state) {
    Renderer* gl = bench::gl_renderer(state);
    if (!gl) return;
    Session s(gl);
    s.coop->online = true;
    s.coop->authority = false;
    s.coop->seat = 1;
    s.coop->human_count = 2;
    s.coop->mode = std::string(shell::Relay::FIELD_MODE);
    s.coop->load_field_round(Rules::index(Rules::MASS_ASSAULT));
    for (int i = 0; i < 2; ++i) s.frame();
    FieldBattle* b = s.field();
    if (!b) return state.SkipWithError("the mass assault did not open");
    std::vector<combat::Runner*> troopers;
    for (int i = 0; i < int(state.range(0)); ++i) {
        const Vector2 at = Ground::project({-260.0f + 14.0f * float(i / 20), -300.0f + 30.0f * float(i % 20)});
        troopers.push_back(b->add_force(FieldBattle::BLUE, at));
    }
    b->set_opening_hold(false);
    int frame = 0;
    for (auto _ : state) {
        // Half of them march a little every frame, as replicated positions would move them.
        for (size_t i = 0; i < troopers.size(); i += 2)
            troopers[i]->set_global_position(troopers[i]->get_global_position() + Vector2{1.6f, -0.8f});
        s.frame();
        ++frame;
    }
    state.SetLabel(bench::llvmpipe_label());
}
BENCHMARK(BM_MassAssaultClientFrameGl)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(300)->Iterations(240)->MeasureProcessCPUTime();

}  // namespace

QRV_GL_BENCH_MAIN();
