#pragma once

#include <cstdint>
#include <vector>

namespace qrv::rts::trench {

// Binary min-heap of (cost, id) pairs ordered by cost, then id. Ties never depend on insertion order,
// so a repair visits cells in the same order everywhere.
class Heap {
  public:
    struct Item {
        std::int32_t cost = 0;
        std::int32_t id = -1;

        constexpr bool operator==(const Item&) const = default;
    };

    std::vector<Item> items;

    static bool before(Item a, Item b) { return a.cost < b.cost || (a.cost == b.cost && a.id < b.id); }

    void push(std::int32_t cost, std::int32_t id);
    // The first pair in order. An empty heap answers {0, -1}.
    Item pop();
};

}  // namespace qrv::rts::trench
