// Arbitrary bytes into block decompression with an output cap: never a crash, never more than the
// cap, and what decodes compresses and decodes back to itself.
#include <cstdio>
#include <cstdlib>

#include "engine/io/compression.h"

namespace {

constexpr size_t CAP = 1 << 16;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qrv::CompressionResult r = qrv::decompress_bytes({data, size}, CAP);
    if (!r.ok()) {
        if (!r.bytes.empty()) fail("error with bytes");
        return 0;
    }
    if (r.bytes.size() > CAP) fail("output past the cap");
    qrv::CompressionResult again = qrv::compress_bytes(r.bytes, 1);
    if (!again.ok()) fail("cannot compress");
    qrv::CompressionResult back = qrv::decompress_bytes(again.bytes, r.bytes.size());
    if (!back.ok() || back.bytes != r.bytes) fail("round trip changed the bytes");
    return 0;
}
