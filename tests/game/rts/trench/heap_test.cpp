#include "game/rts/trench/heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace qrv::rts::trench {
namespace {

std::vector<Heap::Item> drain(Heap& heap) {
    std::vector<Heap::Item> out;
    while (!heap.items.empty())
        out.push_back(heap.pop());
    return out;
}

TEST(Heap, EqualCostsPopByTheLowerId) {
    Heap heap;
    heap.push(5, 9);
    heap.push(5, 3);
    heap.push(2, 7);
    EXPECT_EQ(drain(heap), (std::vector<Heap::Item>{{2, 7}, {5, 3}, {5, 9}}));
}

TEST(Heap, PoppingTheOnlyPairEmptiesIt) {
    Heap heap;
    heap.push(4, 1);
    EXPECT_EQ(heap.pop(), (Heap::Item{4, 1}));
    EXPECT_TRUE(heap.items.empty());
    EXPECT_EQ(heap.pop(), (Heap::Item{0, -1}));  // an empty heap answers without touching memory
}

TEST(Heap, PopsEveryPairInOrderWhateverThePushOrder) {
    std::mt19937 gen(7);
    for (int round = 0; round < 20; ++round) {
        Heap heap;
        std::vector<Heap::Item> pushed;
        const int n = 1 + round * 37;
        for (int i = 0; i < n; ++i) {
            // Few distinct costs, so many ties are broken by id.
            const Heap::Item item{static_cast<std::int32_t>(gen() % 9),
                                  static_cast<std::int32_t>(gen() % 50)};
            pushed.push_back(item);
            heap.push(item.cost, item.id);
            if (i % 5 == 4) {
                // Interleave pops with pushes: the popped pair must be the least still held.
                const auto least = std::min_element(pushed.begin(), pushed.end(), Heap::before);
                ASSERT_EQ(heap.pop(), *least);
                pushed.erase(least);
            }
        }
        std::sort(pushed.begin(), pushed.end(), Heap::before);
        ASSERT_EQ(drain(heap), pushed);
    }
}

}  // namespace
}  // namespace qrv::rts::trench
