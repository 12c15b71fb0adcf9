/*
 * Pins the random table's exact numbers and the way take walks through it. A seed fills 65536
 * values once; take then reads at the index, reduces the value if asked, and moves the index on by
 * the stride, wrapping at the end.
 */
#include "game/rts/trench/random_table.h"

#include <gtest/gtest.h>

namespace qrv::rts::trench {
namespace {

RandomTable seeded() {
    RandomTable t;
    t.seed_table(RandomTable::SEED);
    return t;
}

TEST(RandomTable, Seed1914GivesTheFixedSequence) {
    const RandomTable t = seeded();
    // The first value comes from the state after one step, not from the seed itself.
    const int first[] = {6288, 1865, 3470, 20579, 24614, 23686, 1820, 41, 25282, 26922};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(t.table[static_cast<std::size_t>(i)], first[i]) << i;
    EXPECT_EQ(t.table[1000], 19960);
    EXPECT_EQ(t.table[32768], 27351);
    EXPECT_EQ(t.table[65530], 30273);
    EXPECT_EQ(t.table[65535], 8145);
    EXPECT_EQ(t.index, 0u);
    EXPECT_EQ(t.table, seeded().table);
}

TEST(RandomTable, SeedsUseTheirLow32Bits) {
    RandomTable a;
    RandomTable b;
    a.seed_table(5);
    // Adding 2^32 leaves the low 32 bits at 5, so both tables must match.
    b.seed_table(5 + (std::int64_t{1} << 32));
    EXPECT_EQ(a.table, b.table);
    b.seed_table(6);
    EXPECT_NE(a.table, b.table);
}

TEST(RandomTable, TakeReducesAndStrides) {
    RandomTable t = seeded();
    EXPECT_EQ(t.take(20, 2), 6288 % 20);
    EXPECT_EQ(t.index, 2u);
    // The index runs 0, 2, 4, 5, 6: a stride of 2 skips entries 1 and 3.
    EXPECT_EQ(t.take(20, 2), 3470 % 20);
    EXPECT_EQ(t.take(), 24614);  // modulo 0: the raw value
    EXPECT_EQ(t.take(6), 23686 % 6);
    EXPECT_EQ(t.index, 6u);
}

TEST(RandomTable, TheIndexWrapsWithoutRefilling) {
    struct Case {
        std::uint32_t start;
        int stride;
        std::uint32_t after;
    };
    // The index counts modulo 65536: 65535 + 2 gives 1, and a stride of 65536 lands on the same
    // entry.
    for (const Case c : {Case{65535, 1, 0}, Case{65535, 2, 1}, Case{65534, 2, 0}, Case{10, 65536, 10}}) {
        RandomTable t = seeded();
        t.index = c.start;
        EXPECT_EQ(t.take(0, c.stride), t.table[c.start]);
        EXPECT_EQ(t.index, c.after) << c.start << " + " << c.stride;
    }
    RandomTable t = seeded();
    for (int i = 0; i < 65536; ++i)
        t.take();
    EXPECT_EQ(t.index, 0u);
    // A whole round leads back to the first value, so the table was not refilled.
    EXPECT_EQ(t.take(), 6288);
}

}  // namespace
}  // namespace qrv::rts::trench
