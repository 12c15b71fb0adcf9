#include "engine/input/touch_index_map.h"

#include <gtest/gtest.h>

using namespace qrv;

TEST(TouchIndexMap, FingersTakeTheLowestFreeIndex) {
    TouchIndexMap map;
    // Device ids are large and arbitrary; indices start at 0 and fill gaps first.
    EXPECT_EQ(map.press(900001), 0);
    EXPECT_EQ(map.press(-7), 1);
    EXPECT_EQ(map.press(42), 2);
    EXPECT_EQ(map.press(-7), 1);  // a repeated down keeps its index
    EXPECT_EQ(map.release(900001), 0);
    EXPECT_EQ(map.find(900001), -1);
    EXPECT_EQ(map.press(555), 0);  // reuses the freed 0
    EXPECT_EQ(map.press(556), 3);
    EXPECT_EQ(map.active_indices(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(map.release(12345), -1);  // never down
    EXPECT_EQ(map.release(42), 2);
    EXPECT_EQ(map.active_indices(), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(map.get_active_count(), 3);
    map.clear();
    EXPECT_EQ(map.get_active_count(), 0);
    EXPECT_EQ(map.press(-7), 0);
}

TEST(TouchIndexMap, FingersPastTheLimitAreIgnored) {
    TouchIndexMap map;
    for (int i = 0; i < TouchIndexMap::MAX_FINGERS; ++i)
        ASSERT_EQ(map.press(1000 + i), i);
    EXPECT_EQ(map.press(5), -1);
    EXPECT_EQ(map.find(5), -1);
    map.release(1000 + 7);
    EXPECT_EQ(map.press(5), 7);
}
