#pragma once
// The seeded generator every peer draws alike: PCG32 (XSH-RR output, 64-bit state) on one fixed stream,
// with every derived draw defined by integer and plain float operations only (no std::*_distribution,
// no libm). The same seed gives the same sequence on every machine, build and platform.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <span>
#include <utility>

namespace qrv {

class RandomNumberGenerator {
  public:
    // Like the engine's generator, a default-constructed one is randomised (differs from run to run);
    // code that must repeat itself passes a seed.
    RandomNumberGenerator();
    explicit RandomNumberGenerator(uint64_t seed);

    // Restarts the sequence from a seed; get_seed() returns the last seed set (or chosen by randomize).
    void set_seed(uint64_t seed);
    uint64_t get_seed() const { return seed_; }
    // The raw 64-bit state: saving it and setting it back later continues the sequence exactly.
    void set_state(uint64_t state) { state_ = state; }
    uint64_t get_state() const { return state_; }
    // Seeds from an unpredictable source.
    void randomize();

    // Uniform over all 32-bit values.
    uint32_t randi();
    // Uniform integer in [from, to], both ends included; from > to is the range [to, from]. Unbiased
    // (rejection), so a draw normally takes one step of the sequence and very rarely more.
    int32_t randi_range(int32_t from, int32_t to);
    // Uniform in [0, 1): the top 24 bits of one randi(), so every value is a multiple of 2^-24.
    float randf();
    // from + (to − from)·randf() in 32-bit floats; to itself can come out only through rounding.
    // Works with from > to (the range is mirrored).
    float randf_range(float from, float to);
    // Normal distribution by Box–Muller from two randf() draws: mean + deviation·√(−2 ln(1 − u1))·cos(2π u2),
    // computed in double with the library's fixed log and cos, then rounded to float.
    float randfn(float mean = 0.0f, float deviation = 1.0f);
    // An index drawn with probability proportional to its weight, from one randf() draw. Negative and
    // non-finite weights count as 0. Returns -1, drawing nothing, when no weight is positive.
    int64_t rand_weighted(std::span<const float> weights);
    int64_t rand_weighted(std::initializer_list<float> weights) {
        return rand_weighted(std::span<const float>(weights.begin(), weights.size()));
    }

    // Fisher–Yates from the back: for i = n−1 down to 1, swap element i with randi_range(0, i).
    template <class Container>
    void shuffle(Container& items) {
        size_t n = std::size(items);
        for (size_t i = n; i > 1; --i) {
            size_t j = size_t(randi_range(0, int32_t(i - 1)));
            using std::swap;
            swap(items[i - 1], items[j]);
        }
    }

  private:
    uint64_t seed_ = 0;
    uint64_t state_ = 0;
};

}  // namespace qrv
