// Sample costs of the coherent noise, one plain octave and the default five-octave sum, per noise type.
#include <benchmark/benchmark.h>

#include "engine/core/noise2d.h"

using namespace qrv;

namespace {

void BM_Noise(benchmark::State& state) {
    Noise2D noise(1914);
    noise.set_noise_type(Noise2D::NoiseType(state.range(0)));
    noise.set_fractal_octaves(int(state.range(1)));
    noise.set_frequency(0.26);
    double x = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(noise.get_noise_2d(x, x * 0.7));
        x += 0.37;
    }
}
BENCHMARK(BM_Noise)->ArgsProduct({{0, 1, 2}, {1, 5}});

}  // namespace
