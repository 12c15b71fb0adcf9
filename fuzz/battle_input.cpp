// Arbitrary bytes through the value decoder into the input-row reader, as the host reads a client's
// frame: whatever it takes must be finite, the move no longer than 1 and the aim inside the bounds.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/net/codec.h"
#include "game/battle/battle_input.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qrv::DecodeResult decoded = qrv::decode({data, size});
    if (!decoded.ok()) return 0;
    const qrv::Rect2 bounds{-810.0f, -1740.0f, 4850.0f, 2590.0f};
    for (int64_t epoch : {int64_t(1), int64_t(2)}) {
        std::optional<qrv::battle::BattleInput> row = qrv::battle::BattleInput::decode(decoded.value, epoch, bounds);
        if (!row) continue;
        if (row->epoch != epoch) fail("a row of another round");
        if (!row->move.is_finite() || !row->aim.is_finite()) fail("a vector not finite");
        if (row->move.length() > 1.0001f) fail("a move longer than 1");
        if (row->aim.x < bounds.position.x || row->aim.y < bounds.position.y || row->aim.x > bounds.end().x ||
            row->aim.y > bounds.end().y)
            fail("an aim outside the bounds");
    }
    return 0;
}
