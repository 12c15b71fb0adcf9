#pragma once

#include <cstdint>
#include <vector>

namespace qrv::rts::trench {

// The library's only source of chance: 65,536 precomputed values of one fixed linear congruential
// generator, read by an index that every draw moves on. Sharing one table makes every run repeat.
class RandomTable {
  public:
    static constexpr std::size_t SIZE = 65536;
    static constexpr std::int64_t SEED = 1914;

    std::vector<std::int32_t> table = std::vector<std::int32_t>(SIZE, 0);
    std::uint32_t index = 0;

    void seed_table(std::int64_t seed);
    // table[index], reduced modulo `modulo` when it is positive; the index then moves on by `stride`,
    // wrapping at the table's end.
    int take(int modulo = 0, int stride = 1);
};

}  // namespace qrv::rts::trench
