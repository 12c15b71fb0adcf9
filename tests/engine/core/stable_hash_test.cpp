#include "engine/core/stable_hash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace qrv;

// Generated worlds and wire data depend on these exact values: they must never change.
TEST(StableHash, TextMatchesTheFnv1aReferenceValues) {
    struct Case {
        const char* text;
        uint64_t h64;
        uint32_t h32;
    } cases[] = {
        {"", 0xcbf29ce484222325ULL, 0x811c9dc5u},
        {"a", 0xaf63dc4c8601ec8cULL, 0xe40c292cu},
        {"foobar", 0x85944171f73967e8ULL, 0xbf9cf968u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hash_text(c.text), c.h64) << c.text;
        EXPECT_EQ(hash_text32(c.text), c.h32) << c.text;
    }
    // UTF-8 text is hashed by its bytes.
    EXPECT_EQ(hash_text("Рубежи"), 0xf5a08967aaa02c1fULL);
}

TEST(StableHash, IntegerTuplesHaveFrozenValues) {
    EXPECT_EQ(hash_ints({}), 0xefd01f60ba992926ULL);
    EXPECT_EQ(hash_ints({0}), 0x7bd3144f29c0cc9eULL);
    EXPECT_EQ(hash_ints({1, 2, 3}), 0x82b51145ee90be97ULL);
    EXPECT_EQ(hash_ints({-1, 179}), 0x42c38ca39207c310ULL);
    EXPECT_EQ(hash_ints32({1, 2, 3}), 0x6c25afd2u);
    std::vector<int64_t> v{1, 2, 3};
    EXPECT_EQ(hash_ints(v), hash_ints({1, 2, 3}));
}

TEST(StableHash, IntegerTuplesDependOnOrderAndLength) {
    EXPECT_NE(hash_ints({1, 2}), hash_ints({2, 1}));
    EXPECT_NE(hash_ints({0}), hash_ints({0, 0}));
    EXPECT_NE(hash_ints({}), hash_ints({0}));
    EXPECT_NE(hash_ints({-1}), hash_ints({0xffffffffLL}));
}

namespace {

// Pearson's chi-squared statistic of a histogram against a uniform spread.
double chi_squared(const std::vector<int>& counts) {
    double total = 0.0;
    for (int c : counts)
        total += c;
    double expected = total / double(counts.size());
    double chi = 0.0;
    for (int c : counts)
        chi += (c - expected) * (c - expected) / expected;
    return chi;
}

}  // namespace

TEST(StableHash, SmallNeighbouringCellsSpreadOverSmallModuli) {
    // Callers shade the cells of a map by hash mod 13 and draw blast noise by hash mod 4096. Over a
    // 144 x 96 block of cells the residues must neither clump nor form stripes between neighbours.
    std::vector<int> shade(13, 0), step(13, 0), noise(256, 0);
    for (int64_t v = -48; v < 48; ++v)
        for (int64_t u = -48; u < 96; ++u) {
            uint64_t h = hash_ints({u, v});
            uint64_t right = hash_ints({u + 1, v});
            ++shade[h % 13];
            ++step[(right % 13 + 13 - h % 13) % 13];
            ++noise[h % 4096 / 16];
        }
    // Limits about five standard deviations above the statistic's mean (the degrees of freedom).
    EXPECT_LT(chi_squared(shade), 12 + 5 * std::sqrt(24.0));
    EXPECT_LT(chi_squared(step), 12 + 5 * std::sqrt(24.0));
    EXPECT_LT(chi_squared(noise), 255 + 5 * std::sqrt(510.0));
}
