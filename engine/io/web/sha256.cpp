// SHA-256 for the web build, which has no OpenSSL: the plain algorithm (FIPS 180-4), fed in pieces.
#include "engine/io/sha256.h"

#include <cstring>

// The header keeps the hashing state behind OpenSSL's context name; here it is our own.
struct evp_md_ctx_st {
    // The running hash: restart() loads the start values and each compressed block is added in.
    uint32_t h[8];
    uint8_t block[64];
    // Below 64 between calls, since update() compresses a block as soon as it is full. finish()
    // relies on that room for at least one padding byte.
    size_t used = 0;      // bytes waiting in `block`
    uint64_t length = 0;  // bytes hashed so far
};

namespace qrv {
namespace {

constexpr uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must lie in 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
constexpr uint32_t rotr(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// Mixes one 64-byte block into c.h. The bytes are read as big-endian words whatever the machine's
// own order, and all sums wrap modulo 2^32, as the algorithm needs.
void compress(evp_md_ctx_st& c, const uint8_t* p) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 | uint32_t(p[4 * i + 2]) << 8 |
               uint32_t(p[4 * i + 3]);
    for (int i = 16; i < 64; ++i) {
        uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // The third working word is `cc` because `c` is already the context.
    uint32_t a = c.h[0], b = c.h[1], cc = c.h[2], d = c.h[3], e = c.h[4], f = c.h[5], g = c.h[6], h = c.h[7];
    for (int i = 0; i < 64; ++i) {
        uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
        uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & cc) ^ (b & cc));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = cc;
        cc = b;
        b = a;
        a = t1 + t2;
    }
    // Added to the old words, not stored over them, so the result depends on all earlier blocks.
    c.h[0] += a;
    c.h[1] += b;
    c.h[2] += cc;
    c.h[3] += d;
    c.h[4] += e;
    c.h[5] += f;
    c.h[6] += g;
    c.h[7] += h;
}

}  // namespace

// A failed `new` throws, so ctx_ is not null in the other methods. `block` starts uninitialised,
// but is only read once filled.
Sha256::Sha256() : ctx_(new evp_md_ctx_st) {
    restart();
}

Sha256::~Sha256() {
    delete ctx_;
}

void Sha256::restart() {
    static constexpr uint32_t START[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::memcpy(ctx_->h, START, sizeof(START));
    ctx_->used = 0;
    ctx_->length = 0;
    ok_ = true;
}

void Sha256::update(std::span<const uint8_t> bytes) {
    evp_md_ctx_st& c = *ctx_;
    c.length += bytes.size();
    size_t i = 0;
    while (i < bytes.size()) {
        // Takes what fits in the block: with 60 bytes waiting and 10 arriving, 4 complete the
        // block and the next round stores the other 6.
        size_t take = std::min(bytes.size() - i, sizeof(c.block) - c.used);
        std::memcpy(c.block + c.used, bytes.data() + i, take);
        c.used += take;
        i += take;
        if (c.used == sizeof(c.block)) {
            compress(c, c.block);
            c.used = 0;
        }
    }
}

void Sha256::update(std::string_view text) {
    update(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::optional<Sha256::Digest> Sha256::finish() {
    evp_md_ctx_st& c = *ctx_;
    // Read before the padding goes through update(), which adds to c.length as well.
    const uint64_t bits = c.length * 8;
    uint8_t pad[72] = {0x80};
    // The 0x80 byte and zeros must end 8 bytes short of a block, leaving room for the bit length.
    // With 3 bytes waiting, 53 + 8 fill the block; with 60, 60 + 8 run to the end of a second one.
    // The longest case, 56 waiting, needs 64 + 8 = 72 bytes, the size of `pad`.
    size_t pad_len = (c.used < 56 ? 56 : 120) - c.used;
    for (int i = 0; i < 8; ++i) pad[pad_len + i] = uint8_t(bits >> (56 - 8 * i));
    update(std::span<const uint8_t>(pad, pad_len + 8));
    Digest d{};
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j) d[size_t(4 * i + j)] = uint8_t(c.h[i] >> (24 - 8 * j));
    restart();
    return d;
}

}  // namespace qrv
