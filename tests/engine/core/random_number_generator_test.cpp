/*
 * Pins the generator's output for fixed seeds and checks the properties of its derived draws:
 * ranges, normal values, weighted picks and shuffles. All of these consume the same raw sequence,
 * so the number and order of draws matter as much as the formulas, and get_state is used to detect
 * an extra or missing draw. The statistical tests use fixed seeds too, so they give the same
 * outcome on each run.
 */
#include "engine/core/random_number_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

using namespace qrv;

// Every peer must draw these exact values from these seeds; they were checked once for sanity
// (the core matches the PCG32 reference generator) and are frozen here. Never update them to make a
// change pass: a change here splits the worlds of peers running different builds.
TEST(RandomNumberGenerator, FrozenRawSequences) {
    // The state is the one right after seeding, so it has to be compared before the first randi
    // call advances it.
    struct Case {
        uint64_t seed;
        uint64_t state;
        uint32_t first[5];
    } cases[] = {
        {0, 0x1a08ee1184ba6d32ULL, {0xe823a24e, 0x7a7ecbd9, 0x89fd6c06, 0xae646aa8, 0xcd3cf945}},
        {1, 0x725ae23ed14fec5fULL, {0x54352d7f, 0x6ac20236, 0x0768dd4c, 0x75560a43, 0x4065d452}},
        {1914, 0x6ec488c01a7343a4ULL, {0x713ec493, 0xd8cf06da, 0x55eb69b6, 0x1633f0c5, 0xf5bcfa9b}},
        {9134, 0x561f165402ba04c8ULL, {0x9e30f81e, 0xec19d739, 0xd55b8844, 0x17df61f0, 0x38ff84e8}},
        {0xffffffffffffffffULL,
         0xc1b6f9e43824ee05ULL,
         {0xd9313036, 0xcd4b6992, 0x7b8ec69e, 0x999dd010, 0x5c4eb9ab}},
    };
    for (const Case& c : cases) {
        RandomNumberGenerator rng(c.seed);
        EXPECT_EQ(rng.get_seed(), c.seed);
        EXPECT_EQ(rng.get_state(), c.state) << c.seed;
        for (uint32_t want : c.first)
            EXPECT_EQ(rng.randi(), want) << c.seed;
    }
}

TEST(RandomNumberGenerator, FrozenDerivedDraws) {
    // Reseeding before each group below keeps the frozen lists independent: a changed draw count
    // in one group does not shift the next.
    RandomNumberGenerator rng(1914);
    std::vector<int32_t> ints;
    // The range 0 to 7 has 8 values, and the results are the raw draws modulo 8. Seed 1914 first
    // gives 0x713ec493, whose low three bits are 3, then 0xd8cf06da, which gives 2.
    for (int i = 0; i < 12; ++i)
        ints.push_back(rng.randi_range(0, 7));
    EXPECT_EQ(ints, (std::vector<int32_t>{3, 2, 6, 5, 3, 4, 0, 7, 2, 7, 4, 0}));

    rng.set_seed(9134);
    // These equal the top 24 bits of the raw draw divided by 2^24. Seed 9134 first gives
    // 0x9e30f81e, and 0x9e30f8 / 2^24 is 0x1.3c61fp-1. A float holds 24 bits exactly, so the
    // result cannot round up to 1.
    const float unit[] = {0x1.3c61fp-1f, 0x1.d833aep-1f, 0x1.aab71p-1f,
                          0x1.7df61p-4f, 0x1.c7fc2p-3f,  0x1.b27d0cp-1f};
    for (float want : unit)
        EXPECT_EQ(rng.randf(), want);

    rng.set_seed(601);
    const float ranged[] = {-0x1.cfb24p-7f, 0x1.257958p-3f, -0x1.afb98p-6f,
                            0x1.c12848p-3f, 0x1.1b789cp-3f, 0x1.e88dfp-4f};
    for (float want : ranged)
        EXPECT_EQ(rng.randf_range(-0.25f, 0.25f), want);

    rng.set_seed(17304);
    const float normal[] = {-0x1.81ff8cp-1f, -0x1.9f8f5ep-2f, 0x1.795df6p-1f,
                            -0x1.d8376ep-1f, -0x1.4c151p-2f,  -0x1.b06feap-4f};
    for (float want : normal)
        EXPECT_EQ(rng.randfn(0.0f, 1.0f), want);

    rng.set_seed(5811);
    std::vector<int64_t> picks;
    for (int i = 0; i < 12; ++i)
        picks.push_back(rng.rand_weighted({1.0f, 0.0f, 3.0f, 2.0f}));
    // Index 1 has weight zero and does not appear among the picks.
    EXPECT_EQ(picks, (std::vector<int64_t>{2, 3, 3, 2, 3, 2, 3, 0, 0, 3, 3, 2}));

    rng.set_seed(84291);
    std::vector<int> order{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    rng.shuffle(order);
    EXPECT_EQ(order, (std::vector<int>{3, 4, 5, 1, 6, 0, 7, 9, 2, 8}));

    // A range of 2^31 + 1 values rejects about half the raw draws: the seventh raw value was redrawn.
    rng.set_seed(3);
    std::vector<int32_t> wide;
    for (int i = 0; i < 6; ++i)
        wide.push_back(rng.randi_range(-1, INT32_MAX));
    EXPECT_EQ(wide,
              (std::vector<int32_t>{905806923, 733506334, 1473312876, 1021522619, 1329984201, 1052741200}));
    // The final state fixes how many raw draws were used, rejected ones included, which the six
    // results alone would not show.
    EXPECT_EQ(rng.get_state(), 0xe38e4d5a71c1cffcULL);
}

TEST(RandomNumberGenerator, StateCanBeSavedAndRestored) {
    RandomNumberGenerator a(42);
    // One draw first, so that the saved state lies inside the sequence and not at its start.
    a.randi();
    uint64_t saved = a.get_state();
    std::vector<uint32_t> first;
    for (int i = 0; i < 8; ++i)
        first.push_back(a.randi());
    // A different seed on purpose: the match below proves that the state alone determines the
    // draws that follow.
    RandomNumberGenerator b(7);
    b.set_state(saved);
    for (uint32_t want : first)
        EXPECT_EQ(b.randi(), want);
    // Seeding again restarts the sequence.
    a.set_seed(42);
    RandomNumberGenerator c(42);
    EXPECT_EQ(a.randi(), c.randi());
}

TEST(RandomNumberGenerator, IntegerRangesIncludeBothEndsAndMirror) {
    struct Case {
        int32_t from, to;
    } cases[] = {{0, 1}, {-3, 3}, {5, 5}, {3, -3}, {-10, -8}};
    for (const Case& c : cases) {
        RandomNumberGenerator rng(11);
        int32_t lo = std::min(c.from, c.to), hi = std::max(c.from, c.to);
        // One counter for each value in the range; {-10, -8} gives 3, and {5, 5} gives 1.
        std::vector<int> seen(size_t(hi - lo + 1), 0);
        for (int i = 0; i < 2000; ++i) {
            int32_t v = rng.randi_range(c.from, c.to);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
            ++seen[size_t(v - lo)];
        }
        // Each value must turn up more than half as often as an even spread predicts. For -3 to 3
        // that is 2000 / 7 = 285, halved to 142.
        for (int n : seen)
            EXPECT_GT(n, 2000 / int(seen.size()) / 2) << c.from << ".." << c.to;
    }
    // Reversed ends draw exactly what the ordered range draws.
    RandomNumberGenerator a(5), b(5);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(a.randi_range(9, -4), b.randi_range(-4, 9));
    // The full 32-bit range is one raw draw.
    RandomNumberGenerator full(8), raw(8);
    // The range holds 2^32 values, a count that does not fit in 32 bits and so needs its own case.
    // The raw bits are returned as they are, without adding the lower end.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(full.randi_range(INT32_MIN, INT32_MAX), int32_t(raw.randi()));
}

TEST(RandomNumberGenerator, RealDrawsStayInTheirRanges) {
    RandomNumberGenerator rng(99);
    float lo = 1.0f, hi = 0.0f;
    for (int i = 0; i < 100000; ++i) {
        float f = rng.randf();
        lo = std::min(lo, f);
        hi = std::max(hi, f);
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LT(hi, 1.0f);
    // With 100000 draws, both ends of the interval should be approached closely; a generator stuck
    // in the middle would pass the bounds above but fail here.
    EXPECT_LT(lo, 0.001f);
    EXPECT_GT(hi, 0.999f);
    for (int i = 0; i < 10000; ++i) {
        float a = rng.randf_range(-18.0f, -10.0f);
        // Both ends are allowed, unlike in randf, because scaling a value just below 1 can round
        // to the end itself.
        EXPECT_TRUE(a >= -18.0f && a <= -10.0f) << a;
        float b = rng.randf_range(92.0f, 62.0f);  // mirrored range
        EXPECT_TRUE(b >= 62.0f && b <= 92.0f) << b;
    }
}

TEST(RandomNumberGenerator, NormalDrawsHaveTheAskedMeanAndDeviation) {
    RandomNumberGenerator rng(2024);
    const int n = 200000;
    double sum = 0.0, sum2 = 0.0;
    for (int i = 0; i < n; ++i) {
        float v = rng.randfn(2.0f, 3.0f);
        // Stops before an infinity, such as the logarithm of a zero draw would give, gets into the
        // sums.
        ASSERT_TRUE(std::isfinite(v));
        sum += v;
        sum2 += double(v) * v;
    }
    double mean = sum / n;
    // The standard error of the mean is 3 / sqrt(200000), about 0.0067, so the tolerance is over
    // four of them.
    EXPECT_NEAR(mean, 2.0, 0.03);
    EXPECT_NEAR(std::sqrt(sum2 / n - mean * mean), 3.0, 0.03);
}

TEST(RandomNumberGenerator, WeightedDrawsFollowTheWeightsAndSkipInvalidOnes) {
    RandomNumberGenerator rng(31);
    int counts[5] = {};
    // Only indices 0 and 3 can be picked; the negative, NaN and zero weights count as nothing, yet
    // they still occupy their index.
    const float weights[] = {1.0f, -4.0f, NAN, 3.0f, 0.0f};
    for (int i = 0; i < 40000; ++i) {
        int64_t k = rng.rand_weighted(weights);
        // Has to precede the increment, since a result of -1 would index outside counts.
        ASSERT_TRUE(k == 0 || k == 3) << k;
        ++counts[k];
    }
    // About 10000 and 30000 picks are expected, in the ratio of the weights 1 and 3.
    EXPECT_NEAR(counts[3] / double(counts[0]), 3.0, 0.15);

    // Nothing to pick: -1, and no draw is made.
    uint64_t before = rng.get_state();
    EXPECT_EQ(rng.rand_weighted({}), -1);
    // An infinite weight is invalid too; otherwise it would swamp the total.
    EXPECT_EQ(rng.rand_weighted({0.0f, -1.0f, INFINITY}), -1);
    EXPECT_EQ(rng.get_state(), before);
}

TEST(RandomNumberGenerator, UnseededGeneratorsDifferAndShuffleKeepsTheElements) {
    // Without a seed argument each generator gets its own seed, which get_seed exposes.
    RandomNumberGenerator a, b;
    EXPECT_NE(a.get_seed(), b.get_seed());
    EXPECT_NE(a.randi(), b.randi());

    RandomNumberGenerator rng(77);
    std::vector<int> items(50);
    for (int i = 0; i < 50; ++i)
        items[size_t(i)] = i;
    std::vector<int> shuffled = items;
    rng.shuffle(shuffled);
    EXPECT_NE(shuffled, items);
    std::sort(shuffled.begin(), shuffled.end());
    // Equality after sorting proves that the shuffle neither lost nor duplicated an element.
    EXPECT_EQ(shuffled, items);
    std::vector<int> empty;
    rng.shuffle(empty);
    EXPECT_TRUE(empty.empty());
}
