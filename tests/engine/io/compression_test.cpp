/*
 * Checks compression by sending data out through compress_bytes and back through decompress_bytes,
 * with zstd called directly only where a test needs a frame of a particular shape. Each
 * decompression is given an output cap, and the tests probe that cap at the exact size and one
 * byte below it. Failures must come back as a result with no bytes or with an error text. Inputs
 * are generated from fixed rules, so each run sees the same data.
 */
#include "engine/io/compression.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <cstdint>
#include <vector>

using namespace qrv;

namespace {

using Bytes = std::vector<uint8_t>;

// Xorshift generator: the fixed nonzero seed makes the bytes repeatable, and a zero state would
// stay zero forever. Keeping the low 8 bits of each state gives data with no pattern for zstd to
// shorten.
Bytes pseudo_random(size_t n) {
    Bytes b(n);
    uint32_t x = 2463534242u;
    for (auto& v : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = uint8_t(x);
    }
    return b;
}

// A frame whose header does not state its size, as a streaming writer makes: only the output cap
// can stop it.
Bytes frame_without_size(const Bytes& data) {
    ZSTD_CCtx* c = ZSTD_createCCtx();
    // Room for the whole frame at once, so the loops below need not drain the output buffer.
    Bytes out(ZSTD_compressBound(data.size()) + 64);
    ZSTD_inBuffer in{data.data(), data.size(), 0};
    ZSTD_outBuffer o{out.data(), out.size(), 0};
    while (in.pos < in.size)
        ZSTD_compressStream2(c, &o, &in, ZSTD_e_continue);
    ZSTD_inBuffer none{nullptr, 0, 0};
    // ZSTD_e_end returns how much is still to be flushed; zero means that the frame is complete.
    while (ZSTD_compressStream2(c, &o, &none, ZSTD_e_end) != 0) {
    }
    ZSTD_freeCCtx(c);
    out.resize(o.pos);
    return out;
}

}  // namespace

TEST(Compression, RoundTrips) {
    Bytes text(100000);
    // The literal has seven characters before its terminator, so i % 7 cycles through them without
    // storing a zero byte.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = uint8_t("trench "[i % 7]);
    struct Case {
        const char* name;
        Bytes data;
        int level;
    } cases[] = {
        {"empty", {}, 3},
        {"one byte", {42}, 3},
        {"repetitive", text, 3},
        {"incompressible", pseudo_random(70000), 19},
        {"level far above the range", text, 1000},
        {"level far below the range", text, -1000000},
    };
    for (const auto& c : cases) {
        CompressionResult z = compress_bytes(c.data, c.level);
        ASSERT_TRUE(z.ok()) << c.name << ": " << z.error;
        // The cap is exactly the original size, so the empty case must succeed with a cap of 0.
        CompressionResult back = decompress_bytes(z.bytes, c.data.size());
        ASSERT_TRUE(back.ok()) << c.name << ": " << back.error;
        EXPECT_EQ(back.bytes, c.data) << c.name;
    }
    // 100000 / 20 is 5000 bytes, a loose bound for text that repeats every seven bytes.
    EXPECT_LT(compress_bytes(text).bytes.size(), text.size() / 20);
}

TEST(Compression, OutputCapStopsBombsExactly) {
    const Bytes zeros(8 << 20, 0);
    const Bytes bomb = compress_bytes(zeros, 19).bytes;
    ASSERT_LT(bomb.size(), 4096u);
    const Bytes unsized = frame_without_size(zeros);
    // The unsized cases below prove something only if the header really lacks the size.
    ASSERT_EQ(ZSTD_getFrameContentSize(unsized.data(), unsized.size()), ZSTD_CONTENTSIZE_UNKNOWN);
    // Two complete frames back to back decode to 600 + 600 = 1200 bytes, so the cap has to count
    // across frames: 1199 must fail although each frame alone fits.
    Bytes two_frames = compress_bytes(Bytes(600, 1)).bytes;
    Bytes second = compress_bytes(Bytes(600, 2)).bytes;
    two_frames.insert(two_frames.end(), second.begin(), second.end());

    struct Case {
        const char* name;
        const Bytes& data;
        size_t cap;
        bool ok;
    } cases[] = {
        {"sized bomb", bomb, 1 << 20, false},
        {"unsized bomb", unsized, 1 << 20, false},
        {"unsized at exactly its size", unsized, zeros.size(), true},
        {"unsized one byte short", unsized, zeros.size() - 1, false},
        {"sized one byte short", bomb, zeros.size() - 1, false},
        {"two frames fit", two_frames, 1200, true},
        {"second frame over the cap", two_frames, 1199, false},
        {"zero cap", bomb, 0, false},
    };
    for (const auto& c : cases) {
        CompressionResult r = decompress_bytes(c.data, c.cap);
        EXPECT_EQ(r.ok(), c.ok) << c.name << ": " << r.error;
        if (!c.ok) {
            EXPECT_TRUE(r.bytes.empty()) << c.name;
        }
        EXPECT_LE(r.bytes.size(), c.cap) << c.name;
    }
    CompressionResult joined = decompress_bytes(two_frames, 1200);
    ASSERT_TRUE(joined.ok());
    // Index 599 is the last byte of the first frame and 600 the first of the second, which shows
    // order and an unbroken join.
    EXPECT_EQ(joined.bytes[599], 1);
    EXPECT_EQ(joined.bytes[600], 2);
}

TEST(Compression, DamagedDataIsAnError) {
    const Bytes good = compress_bytes(pseudo_random(5000)).bytes;
    ASSERT_TRUE(decompress_bytes(good, 5000).ok());
    EXPECT_FALSE(decompress_bytes({}, 100).ok());
    EXPECT_FALSE(decompress_bytes(pseudo_random(100), 1000).ok());
    // Cuts at 0, 97, 194 and so on stay below good.size(), so the intact frame is never among
    // them.
    for (size_t n = 0; n < good.size(); n += 97) {
        CompressionResult r = decompress_bytes(std::span(good.data(), n), 5000);
        EXPECT_FALSE(r.ok()) << "cut at " << n;
        EXPECT_FALSE(r.error.empty()) << "cut at " << n;
    }
    // Incompressible data is stored raw: a flipped byte there is caught only by the checksum.
    for (size_t at : {good.size() / 2, good.size() - 1}) {
        Bytes flipped = good;
        flipped[at] ^= 0x55;
        EXPECT_FALSE(decompress_bytes(flipped, 5000).ok()) << "flipped at " << at;
    }
}
