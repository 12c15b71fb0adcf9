// The arcade march: building one strip of the roadside verge (its grass and poplars), and a whole
// march frame at top speed with a full column and the road crowded with hazards, drawn on llvmpipe
// (the road shader, the verge, the column's rig art, the hazards and the shell warnings).
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/scene/game.h"
#include "engine/scene/scene_tree.h"
#include "game/shell/core/rules.h"
#include "game/shell/project_theme.h"
#include "game/trials/arcade_march.h"
#include "game/trials/field_battle.h"
#include "game/trials/trials_scenes.h"
#include "game/trials/verge.h"
#include "mode_game.h"
#include "render_bench.h"

namespace {

using namespace qrv;
using trials::ArcadeMarch;
using trials::HazardKind;

void BM_VergeStrip(benchmark::State& state) {
    Game game;
    qrv::shell::ProjectTheme::install(game);
    auto* verge = game.tree().get_root()->add_child(std::make_unique<trials::Verge>());
    double distance = 0.0;
    for (auto _ : state) {
        // One new strip comes into view per call.
        distance += trials::Verge::STRIP_WIDTH;
        (void)verge->scroll(distance, {-640.0f, -360.0f, 1280.0f, 720.0f}, ArcadeMarch::ROAD_EDGE);
    }
    state.counters["strips"] = double(verge->get_strips().size());
}
BENCHMARK(BM_VergeStrip)->Unit(benchmark::kMicrosecond);

void BM_MarchFrameLlvmpipe(benchmark::State& state) {
    Renderer* gl = bench::gl_renderer(state);
    if (!gl) return;
    bench::ModeGame game("march", trials::register_trials_scenes, {1920, 1080}, bench::ModeGame::drawing_on(gl));
    game.coop->start_field_solo(0, shell::Rules::index(shell::Rules::ARCADE), 1);
    game.frames(3);
    auto* field = game.level<trials::FieldBattle>();
    ArcadeMarch* march = field ? field->march() : nullptr;
    if (!march) {
        state.SkipWithError("no march");
        return;
    }
    // Top speed, a full column that nothing harms, and the road full of what comes down it.
    field->clock = 120.0;
    for (int i = 0; i < ArcadeMarch::MAX_SOLDIERS; ++i) (void)march->add_follower(march->formations[0]);
    march->formations[0].marched = ArcadeMarch::MARCH_SECONDS;
    for (int i = 0; i < 24; ++i) {
        const HazardKind kind = std::array{HazardKind::WIRE, HazardKind::BARREL, HazardKind::GUARD_POST,
                                           HazardKind::PATROL, HazardKind::SHELL}[size_t(i % 5)];
        (void)march->add_hazard(kind, {600.0f - 50.0f * float(i), float((i % 7) - 3) * 42.0f});
    }
    march->next_wave = 1e9;
    int64_t frames = 0;
    for (auto _ : state) {
        game.frame();
        ++frames;
    }
    state.counters["speed"] = double(march->speed());
    state.counters["hazards"] = double(march->hazards.size());
    state.counters["draw_calls"] = double(game.renderer->get_frame_stats().draw_calls);
}
BENCHMARK(BM_MarchFrameLlvmpipe)->Unit(benchmark::kMillisecond)->Iterations(120)->MeasureProcessCPUTime();

}  // namespace

QRV_GL_BENCH_MAIN();
