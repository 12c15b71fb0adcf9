// Rear life: a 1920 x 1080 frame of the solo field with every tree standing, drawn on the null
// device (the renderer's own work) and on llvmpipe (wall time beside CPU time); and the host's
// snapshot of a three-player match with every tree of the field struck, built and encoded as a send
// does, with its size in bytes.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/net/codec.h"
#include "game/flanders/fields.h"
#include "game/flanders/harvest_tree.h"
#include "game/flanders/rear_life_network.h"
#include "game/shell/core/relay.h"
#include "game/shell/core/rules.h"
#include "mode_game.h"
#include "render_bench.h"

namespace {

using namespace qrv;
using flanders::Fields;

constexpr double STEP = bench::ModeGame::STEP;

struct Session : bench::ModeGame {
    explicit Session(Renderer* gl)
        : ModeGame("rear", Fields::register_scenes, {1920, 1080}, drawing_on(gl)) {}
    Fields* field() const { return level<Fields>(); }
};

void field_frame(benchmark::State& state, Renderer& renderer, Renderer* service) {
    Session s(service);
    s.coop->start_field_solo(0, shell::Rules::index(shell::Rules::REAR_LIFE), 1, Fields::TRIAL_MENU);
    Viewport& root = *s.game.tree().get_root()->as_viewport();
    for (int i = 0; i < 3; ++i) {
        s.game.iterate(STEP);
        renderer.draw_frame(root);
    }
    if (!s.field()) return state.SkipWithError("the field did not open");
    for (auto _ : state) {
        s.game.iterate(STEP);
        renderer.draw_frame(root);
    }
    state.counters["trees"] = double(s.field()->tree_count());
    state.counters["draw_calls"] = double(renderer.get_frame_stats().draw_calls);
}

void BM_RearLifeFrameNullDevice(benchmark::State& state) {
    Renderer renderer = bench::null_renderer();
    field_frame(state, renderer, nullptr);
}
BENCHMARK(BM_RearLifeFrameNullDevice)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RearLifeFrameGlOffscreen(benchmark::State& state) {
    Renderer* gl = bench::gl_renderer(state);
    if (!gl) return;
    field_frame(state, *gl, gl);
}
BENCHMARK(BM_RearLifeFrameGlOffscreen)->Unit(benchmark::kMillisecond)->UseRealTime();

// The host's record of a three-player match in which every tree has been struck once.
void BM_RearLifeSnapshotEveryTreeStruck(benchmark::State& state) {
    Session s(nullptr);
    s.coop->online = true;
    s.coop->authority = true;
    s.coop->seat = 0;
    s.coop->human_count = 3;
    s.coop->mode = std::string(shell::Relay::FIELD_MODE);
    s.coop->load_field_round(shell::Rules::index(shell::Rules::REAR_LIFE));
    for (int i = 0; i < 2; ++i) s.game.iterate(STEP);
    Fields* f = s.field();
    if (!f || !f->network()) return state.SkipWithError("the field did not open online");
    for (int id = 0; id < f->tree_count(); ++id) f->strike(id, f->tree(id)->get_global_position());
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> out;
        encode_into(Variant(f->network()->snapshot()), out);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["trees"] = double(f->strike_order.size());
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_RearLifeSnapshotEveryTreeStruck)->Unit(benchmark::kMicrosecond);

}  // namespace

QRV_GL_BENCH_MAIN();
