// Draw costs of the seeded generator (plant sowing makes about a hundred thousand draws at start-up)
// and of the stable tuple hash.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/random_number_generator.h"
#include "engine/core/stable_hash.h"

using namespace qrv;

namespace {

void BM_Randi(benchmark::State& state) {
    // Seeded once per call and outside the timed loop, so construction costs nothing here and each
    // call starts from the same seed.
    RandomNumberGenerator rng(1914);
    for (auto _ : state)
        benchmark::DoNotOptimize(rng.randi());
}
BENCHMARK(BM_Randi);

void BM_RandiRange(benchmark::State& state) {
    RandomNumberGenerator rng(1914);
    for (auto _ : state)
        benchmark::DoNotOptimize(rng.randi_range(-3, 3));
}
BENCHMARK(BM_RandiRange);

void BM_RandfRange(benchmark::State& state) {
    RandomNumberGenerator rng(1914);
    for (auto _ : state)
        benchmark::DoNotOptimize(rng.randf_range(-44.0f, 91.0f));
}
BENCHMARK(BM_RandfRange);

void BM_Randfn(benchmark::State& state) {
    RandomNumberGenerator rng(1914);
    for (auto _ : state)
        benchmark::DoNotOptimize(rng.randfn(0.0f, 1.0f));
}
BENCHMARK(BM_Randfn);

void BM_RandWeighted(benchmark::State& state) {
    RandomNumberGenerator rng(1914);
    // Built before timing starts, so the loop measures the draw and not the allocation; equal
    // weights favour no entry.
    std::vector<float> weights(size_t(state.range(0)), 1.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(rng.rand_weighted(weights));
}
// The argument becomes the number of weights, so 4 against 64 shows how the cost grows with a list
// sixteen times longer.
BENCHMARK(BM_RandWeighted)->Arg(4)->Arg(64);

void BM_HashInts(benchmark::State& state) {
    // Changes the first element on each pass, {0, 17, 330} then {1, 17, 330}, so the hash never
    // sees a constant input.
    int64_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(hash_ints({i++, 17, 330}));
}
BENCHMARK(BM_HashInts);

}  // namespace
