// Arbitrary bytes through the value decoder into rear life's row readers, the rows a client takes
// from the host: a tree row it takes has an id of at least 0, a health of 0 to 5, finite vectors and
// taken-log bits of 0 to 7; a player row a finite position and an axe phase within −1..1; a train row
// finite numbers and vectors; a barrow entry a cargo of 0 to 2 and an amount of 0 to 3.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/net/codec.h"
#include "game/flanders/rear_life_rows.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void check(const qrv::Variant& value) {
    namespace rows = qrv::flanders::rear_life_rows;
    if (auto tree = rows::TREE_ROW.read(value)) {
        if (tree->id < 0 || tree->id > int64_t(rows::MAX_TREE_ID)) fail("a tree id out of range");
        if (tree->health < 0 || tree->health > 5) fail("a health out of range");
        if (tree->taken < 0 || tree->taken > 7) fail("taken bits out of range");
        if (!tree->origin.is_finite() || !tree->direction.is_finite()) fail("a tree vector not finite");
    }
    if (auto player = rows::PLAYER_ROW.read(value)) {
        if (!player->position.is_finite()) fail("a player position not finite");
        if (!(player->axe_phase >= -1.0 && player->axe_phase <= 1.0)) fail("an axe phase out of range");
        if (!std::isfinite(player->facing)) fail("a facing not finite");
    }
    if (auto train = rows::TRAIN_ROW.read(value)) {
        for (double d : {train->wood_loaded, train->shoveler, train->coal_time, train->hose_owner, train->water_time,
                         train->patient_owner, train->departure})
            if (!std::isfinite(d)) fail("a train number not finite");
        if (!train->patient_position.is_finite()) fail("a stretcher not finite");
    }
    if (auto cart = rows::CART_ROW.read(value)) {
        if (cart->kind < 0 || cart->kind > 2 || cart->amount < 0 || cart->amount > 3) fail("a barrow out of range");
        if (!cart->position.is_finite()) fail("a barrow not finite");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qrv::DecodeResult decoded = qrv::decode({data, size});
    if (!decoded.ok()) return 0;
    check(decoded.value);
    // A whole snapshot's lists, row by row.
    if (const qrv::Array* items = decoded.value.get_if<qrv::Array>())
        for (const qrv::Variant& item : *items) {
            check(item);
            if (const qrv::Array* inner = item.get_if<qrv::Array>())
                for (const qrv::Variant& row : *inner) check(row);
        }
    return 0;
}
