// Arbitrary bytes through the value decoder into the blast-mark row reader, as a client reads a
// host's effects record: whatever it takes must be in range, finite and in rising id order.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/net/codec.h"
#include "game/combat/mark_rows.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

constexpr std::array<float, 3> LIVES = {24.0f, 90.0f, 90.0f};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qrv::DecodeResult decoded = qrv::decode({data, size});
    if (!decoded.ok()) return 0;
    // The first byte picks the serial the client already has, so stale and far-ahead ids are met.
    const int64_t serial = size > 0 ? int64_t(data[0]) * 97 : 0;
    auto rows = qrv::combat::MarkRows::read(decoded.value, serial, LIVES);
    if (rows.size() > qrv::combat::MarkRows::MAX_ROWS) fail("more rows than a record may give");
    int64_t last = serial;
    for (const auto& row : rows) {
        if (row.id <= last || row.id - last > qrv::combat::MarkRows::MAX_ID_JUMP) fail("id out of order or too far ahead");
        if (!std::isfinite(row.center.x) || !std::isfinite(row.center.y)) fail("centre not finite");
        if (row.profile < 0 || row.profile > 2) fail("profile out of range");
        if (!(row.age >= 0.0f) || !(row.age < LIVES[size_t(row.profile)])) fail("age out of range");
        last = row.id;
    }
    return 0;
}
