#pragma once
// Hashes that every peer, build and platform computes alike (never std::hash, whose values are
// unspecified). Their outputs are part of the wire and of generated worlds: never change them.
//
// Text: FNV-1a over the UTF-8 bytes (64-bit, and the 32-bit FNV-1a for small seeds).
// Integer tuples: FNV-1a over each value's 8 little-endian two's-complement bytes, then the
// 64-bit finaliser of MurmurHash3 so that small inputs spread over all bits (the low bits matter:
// callers take the hash modulo small numbers).
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

namespace qrv {

// 64-bit FNV-1a fed piece by piece: the text and integer hashes below, and Variant's, are built on it.
class Fnv1a64 {
  public:
    static constexpr uint64_t OFFSET = 0xcbf29ce484222325ULL;
    static constexpr uint64_t PRIME = 0x100000001b3ULL;

    void bytes(const void* data, size_t size) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            h_ ^= b[i];
            h_ *= PRIME;
        }
    }
    void u8(uint8_t v) {
        h_ ^= v;
        h_ *= PRIME;
    }
    // The value's 8 bytes, little-endian first, on every platform.
    void u64(uint64_t v) {
        for (int i = 0; i < 8; ++i)
            u8(uint8_t(v >> (8 * i)));
    }
    uint64_t value() const { return h_; }

  private:
    uint64_t h_ = OFFSET;
};

uint64_t hash_text(std::string_view text);
uint32_t hash_text32(std::string_view text);

uint64_t hash_ints(std::span<const int64_t> values);
inline uint64_t hash_ints(std::initializer_list<int64_t> values) {
    return hash_ints(std::span<const int64_t>(values.begin(), values.size()));
}
// The two halves of hash_ints folded together.
uint32_t hash_ints32(std::span<const int64_t> values);
inline uint32_t hash_ints32(std::initializer_list<int64_t> values) {
    return hash_ints32(std::span<const int64_t>(values.begin(), values.size()));
}

// A well-mixed 64-bit value from a 64-bit value (MurmurHash3's finaliser); a bijection.
constexpr uint64_t mix64(uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return k;
}

}  // namespace qrv
