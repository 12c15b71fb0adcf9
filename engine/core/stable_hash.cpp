/*
 * Runs text through FNV-1a as it stands and integer tuples through FNV-1a plus mix64, with the
 * 32-bit tuple hash folded from the 64-bit one.
 */
#include "engine/core/stable_hash.h"

namespace qrv {

namespace {

constexpr uint32_t FNV32_OFFSET = 0x811c9dc5u;
constexpr uint32_t FNV32_PRIME = 0x01000193u;

}  // namespace

uint64_t hash_text(std::string_view text) {
    Fnv1a64 f;
    f.bytes(text.data(), text.size());
    return f.value();
}

uint32_t hash_text32(std::string_view text) {
    uint32_t h = FNV32_OFFSET;
    // The unsigned type matters: a sign-extended byte of 0x80 or more would flip h's upper 24 bits
    // too.
    for (unsigned char c : text) {
        h ^= c;
        h *= FNV32_PRIME;
    }
    return h;
}

uint64_t hash_ints(std::span<const int64_t> values) {
    Fnv1a64 f;
    for (int64_t v : values)
        f.u64(uint64_t(v));
    return mix64(f.value());
}

uint32_t hash_ints32(std::span<const int64_t> values) {
    uint64_t h = hash_ints(values);
    return uint32_t(h ^ (h >> 32));
}

}  // namespace qrv
