// Arbitrary bytes through the value decoder into the artillery range's readers: a snapshot a client
// takes has a finite clock and exactly the players' rows; a player row it takes is finite and in
// range; a fire-line row has a number and hits at or above 0 and a seed within 32 bits unsigned; an
// input is a finite move no longer than 1.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/net/codec.h"
#include "game/flanders/artillery_rows.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using qrv::flanders::ArtilleryRows;
    qrv::DecodeResult decoded = qrv::decode({data, size});
    if (!decoded.ok()) return 0;
    for (size_t players : {size_t(1), size_t(2), size_t(3)}) {
        std::optional<ArtilleryRows::Snapshot> s = ArtilleryRows::read_snapshot(decoded.value, players);
        if (!s) continue;
        if (!std::isfinite(s->clock)) fail("a clock not finite");
        if (!s->players || s->players->size() != players) fail("a player list of another length");
        for (const qrv::Variant& row : *s->players)
            if (auto p = ArtilleryRows::player_layout().read(row)) {
                if (!p->position.is_finite() || !p->velocity.is_finite()) fail("a player row not finite");
                if (std::abs(p->position.x) > ArtilleryRows::POINT_LIMIT) fail("a position out of range");
            }
        if (auto line = ArtilleryRows::read_fire_line(*s->fire_line)) {
            if (line->seed < 0 || line->seed > ArtilleryRows::SEED_LIMIT) fail("a seed past 32 bits");
            if (line->number < 0 || line->hits < 0) fail("a negative count");
        }
    }
    if (auto line = ArtilleryRows::read_fire_line(decoded.value))
        if (line->seed < 0 || line->seed > ArtilleryRows::SEED_LIMIT) fail("a seed past 32 bits");
    if (auto move = ArtilleryRows::read_input(decoded.value))
        if (!move->is_finite() || move->length() > 1.0001f) fail("a move longer than 1");
    return 0;
}
