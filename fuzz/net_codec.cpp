// Arbitrary bytes into the value decoder: it must never crash or make a large allocation, and what
// it accepts must encode and decode again to the same value and the same bytes.
#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "engine/net/codec.h"

namespace {

// Heap bytes alive now and the most alive at once, kept by the sanitizer allocator's hooks.
std::atomic<int64_t> live_bytes{0};
std::atomic<int64_t> peak_bytes{0};

void on_malloc(const volatile void*, size_t size) {
    int64_t now = live_bytes.fetch_add(int64_t(size), std::memory_order_relaxed) + int64_t(size);
    int64_t peak = peak_bytes.load(std::memory_order_relaxed);
    while (now > peak && !peak_bytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}
void on_free(const volatile void* p) {
    if (p)
        live_bytes.fetch_sub(int64_t(__sanitizer_get_allocated_size(const_cast<const void*>(p))),
                             std::memory_order_relaxed);
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int64_t before = live_bytes.load();
    peak_bytes = before;
    qrv::DecodeResult first = qrv::decode({data, size});
    // Memory must follow the bytes actually present, never the counts a message declares: at most
    // a dictionary entry's worth per input byte, plus a fixed allowance for the reserved slots of
    // the nesting levels.
    if (peak_bytes.load() - before > int64_t(size) * 256 + 512 * 1024)
        fail("memory out of proportion to input");
    if (!first.ok()) {
        if (first.message.empty()) fail("error without a message");
        if (!first.value.is_nil()) fail("error with a value");
        return 0;
    }
    std::vector<uint8_t> again = qrv::encode(first.value);
    qrv::DecodeResult second = qrv::decode(again);
    if (!second.ok()) fail("re-encoded value does not decode");
    if (!(second.value == first.value)) fail("round trip changed the value");
    if (qrv::encode(second.value) != again) fail("round trip changed the bytes");
    return 0;
}
