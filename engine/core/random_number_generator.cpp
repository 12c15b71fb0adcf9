/*
 * Draws a repeatable sequence of random numbers from one 64-bit state. Seeding sets that state,
 * randi() advances it, and the other draws are built on randi(), so the number and order of calls
 * decide what each later call returns. Changing how many draws a method takes shifts everything
 * after it for the same seed.
 */
#include "engine/core/random_number_generator.h"

#include <chrono>
#include <cmath>
#include <random>

#include "engine/core/stable_hash.h"
#include "engine/core/stable_math.h"

namespace qrv {

namespace {

constexpr uint64_t PCG_MULTIPLIER = 6364136223846793005ULL;
// The stream: fixed forever (odd, as the generator requires).
constexpr uint64_t PCG_INCREMENT = 1442695040888963407ULL;

uint64_t step(uint64_t state) {
    return state * PCG_MULTIPLIER + PCG_INCREMENT;
}

// The top five bits choose the rotation. The mask keeps the left shift below 32 when rot is 0.
uint32_t output(uint64_t state) {
    uint32_t xorshifted = uint32_t(((state >> 18u) ^ state) >> 27u);
    uint32_t rot = uint32_t(state >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

}  // namespace

RandomNumberGenerator::RandomNumberGenerator() {
    randomize();
}

RandomNumberGenerator::RandomNumberGenerator(uint64_t seed) {
    set_seed(seed);
}

// The step after adding the seed spreads it through the state, so nearby seeds do not start from
// adjacent states.
void RandomNumberGenerator::set_seed(uint64_t seed) {
    seed_ = seed;
    state_ = step(0);
    state_ += seed;
    state_ = step(state_);
}

void RandomNumberGenerator::randomize() {
    std::random_device device;
    uint64_t a = (uint64_t(device()) << 32) ^ device();
    uint64_t b = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    // Goes through set_seed(), so get_seed() can be stored to replay the run.
    set_seed(mix64(a ^ mix64(b)));
}

uint32_t RandomNumberGenerator::randi() {
    uint64_t old = state_;
    state_ = step(old);
    return output(old);
}

// For 1 to 6 the bound is 6 and the threshold 2^32 mod 6 = 4, so draws 0 to 3 are rejected and a
// draw of 10 gives 1 + 10 % 6 = 5. The full 32-bit span does not fit in bound and takes a raw
// draw.
int32_t RandomNumberGenerator::randi_range(int32_t from, int32_t to) {
    if (from > to) std::swap(from, to);
    uint64_t span = uint64_t(int64_t(to) - int64_t(from)) + 1u;  // 1 .. 2^32
    if (span == (uint64_t(1) << 32)) return int32_t(randi());
    uint32_t bound = uint32_t(span);
    // Values below the threshold would make the low residues more likely; draw again for those.
    uint32_t threshold = uint32_t(-bound) % bound;
    for (;;) {
        uint32_t r = randi();
        if (r >= threshold) return int32_t(int64_t(from) + int64_t(r % bound));
    }
}

// 24 bits fit a float exactly, so the largest result is 16777215 / 16777216 and rounding cannot
// reach 1.
float RandomNumberGenerator::randf() {
    return float(randi() >> 8) * (1.0f / 16777216.0f);
}

float RandomNumberGenerator::randf_range(float from, float to) {
    return from + (to - from) * randf();
}

// Takes two draws even when deviation is 0. Separate statements fix which draw becomes u1.
float RandomNumberGenerator::randfn(float mean, float deviation) {
    double u1 = 1.0 - double(randf());  // (0, 1]: the logarithm stays finite
    double u2 = double(randf());
    double radius = std::sqrt(-2.0 * stable_log(u1));  // sqrt is exact in IEEE-754
    return float(double(mean) + double(deviation) * (radius * stable_cos_turns(u2)));
}

int64_t RandomNumberGenerator::rand_weighted(std::span<const float> weights) {
    double total = 0.0;
    int64_t last_positive = -1;
    for (size_t i = 0; i < weights.size(); ++i) {
        float w = weights[i];
        if (std::isfinite(w) && w > 0.0f) {
            total += double(w);
            last_positive = int64_t(i);
        }
    }
    if (last_positive < 0 || !std::isfinite(total)) return -1;
    double pick = double(randf()) * total;
    double running = 0.0;
    for (size_t i = 0; i < weights.size(); ++i) {
        float w = weights[i];
        if (!(std::isfinite(w) && w > 0.0f)) continue;
        running += double(w);
        if (pick < running) return int64_t(i);
    }
    return last_positive;  // pick can reach the total only through rounding
}

}  // namespace qrv
