/*
 * Fills the shared table once from a seed, then serves draws by moving an index round it.
 */
#include "game/rts/trench/random_table.h"

namespace qrv::rts::trench {

void RandomTable::seed_table(std::int64_t seed) {
    std::uint32_t state = static_cast<std::uint32_t>(static_cast<std::uint64_t>(seed));
    table.resize(SIZE);
    for (std::size_t i = 0; i < SIZE; ++i) {
        state = state * 214013u + 2531011u;
        // Values lie in 0..32767; seed 1914 makes the first state 412151893, so table[0] is 6288.
        table[i] = static_cast<std::int32_t>((state >> 16) & 32767u);
    }
    index = 0;
}

int RandomTable::take(int modulo, int stride) {
    if (table.size() < SIZE) table.resize(SIZE, 0);
    const int value = table[index & 0xFFFFu];
    // The mask also wraps negative strides: -1 from index 0 gives 65535.
    index = (index + static_cast<std::uint32_t>(stride)) & 0xFFFFu;
    return modulo > 0 ? value % modulo : value;
}

}  // namespace qrv::rts::trench
