#include "engine/core/stable_hash.h"

namespace qrv {

namespace {

constexpr uint64_t FNV64_OFFSET = 0xcbf29ce484222325ULL;
constexpr uint64_t FNV64_PRIME = 0x100000001b3ULL;
constexpr uint32_t FNV32_OFFSET = 0x811c9dc5u;
constexpr uint32_t FNV32_PRIME = 0x01000193u;

}  // namespace

uint64_t hash_text(std::string_view text) {
    uint64_t h = FNV64_OFFSET;
    for (unsigned char c : text) {
        h ^= c;
        h *= FNV64_PRIME;
    }
    return h;
}

uint32_t hash_text32(std::string_view text) {
    uint32_t h = FNV32_OFFSET;
    for (unsigned char c : text) {
        h ^= c;
        h *= FNV32_PRIME;
    }
    return h;
}

uint64_t hash_ints(std::span<const int64_t> values) {
    uint64_t h = FNV64_OFFSET;
    for (int64_t v : values) {
        uint64_t u = uint64_t(v);
        for (int i = 0; i < 8; ++i) {
            h ^= (u >> (8 * i)) & 0xffu;
            h *= FNV64_PRIME;
        }
    }
    return mix64(h);
}

uint32_t hash_ints32(std::span<const int64_t> values) {
    uint64_t h = hash_ints(values);
    return uint32_t(h ^ (h >> 32));
}

}  // namespace qrv
