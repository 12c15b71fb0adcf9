// Posing the soldier rig: converting a stance into a key, and writing a clip's pose onto the
// fifteen bones (the rig art does this once per shown pose change, never per frame).
#include <benchmark/benchmark.h>

#include "game/rig/clips.h"
#include "game/rig/rig.h"
#include "game/rig/stances.h"

using namespace qrv::rig;

static void StanceFrame(benchmark::State& state) {
    Rig rig;
    rig.assemble(Rig::MANUAL_ENFIELD);
    for (auto _ : state)
        benchmark::DoNotOptimize(Stances::frame(rig, 0.5, Stances::KNEEL));
}
BENCHMARK(StanceFrame);

static void SamplePose(benchmark::State& state) {
    Rig rig;
    rig.assemble(Rig::MANUAL_ENFIELD);
    RigClip clip =
        Clips::clip(rig, 1.0, false,
                    {ClipKey{}, Stances::frame(rig, 0.42, Stances::KNEEL),
                     Stances::frame(rig, 1.0, Stances::blend(Stances::KNEEL, Stances::PRONE, 1.0f))});
    double t = 0;
    for (auto _ : state) {
        Clips::sample_pose(rig, clip, t);
        t = t > 1.0 ? 0.0 : t + 0.013;
    }
}
BENCHMARK(SamplePose);

// Every clip of the parts-atlas skin's built-in library: one pose per iteration, at times that
// walk through the clip.
static void SampleLibraryClip(benchmark::State& state) {
    Rig rig;
    rig.assemble(Rig::MANUAL_ENFIELD);
    ClipLibrary library = Clips::defaults(rig);
    auto it = library.begin() + state.range(0);
    const RigClip& clip = it->second;
    state.SetLabel(it->first);
    double t = 0;
    for (auto _ : state) {
        Clips::sample_pose(rig, clip, t);
        t += 0.013;
        if (t > clip.length) t = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SampleLibraryClip)->DenseRange(0, 15);

// Building the whole built-in library: every stance, fire, reload, gunner and throw key converted
// and every clip made, as a rig art does once when it dresses its rigs.
static void BuildDefaults(benchmark::State& state) {
    Rig rig;
    rig.assemble(Rig::MANUAL_ENFIELD);
    for (auto _ : state)
        benchmark::DoNotOptimize(Clips::defaults(rig));
}
BENCHMARK(BuildDefaults)->Unit(benchmark::kMicrosecond);
