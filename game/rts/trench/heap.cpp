/*
 * Keeps the smallest pair at index 0 of a vector used as a binary tree, where push lifts a new
 * pair toward the root and pop refills the root from the last pair.
 */
#include "game/rts/trench/heap.h"

namespace qrv::rts::trench {

void Heap::push(std::int32_t cost, std::int32_t id) {
    const Item item{cost, id};
    std::size_t k = items.size();
    items.push_back(item);
    while (k > 0) {
        const std::size_t parent = (k - 1) / 2;
        if (!before(item, items[parent])) break;
        items[k] = items[parent];
        k = parent;
    }
    items[k] = item;
}

Heap::Item Heap::pop() {
    if (items.empty()) return {};
    const Item result = items.front();
    const Item last = items.back();
    items.pop_back();
    if (items.empty()) return result;
    const std::size_t n = items.size();
    std::size_t k = 0;
    // The hole follows the smaller child down until last fits, so no parent ends up ordered after
    // its children.
    while (true) {
        std::size_t child = 2 * k + 1;
        if (child >= n) break;
        if (child + 1 < n && before(items[child + 1], items[child])) ++child;
        if (!before(items[child], last)) break;
        items[k] = items[child];
        k = child;
    }
    items[k] = last;
    return result;
}

}  // namespace qrv::rts::trench
