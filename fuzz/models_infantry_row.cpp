// Arbitrary bytes through the value decoder into the model infantry row reader, as a client reads a
// host's snapshot: a row it takes must be whole, in range and finite where it must be.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/utf8.h"
#include "engine/net/codec.h"
#include "game/models/infantry_row.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

bool finite(qrv::Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qrv::DecodeResult decoded = qrv::decode({data, size});
    if (!decoded.ok()) return 0;
    using qrv::models::InfantryRow;
    const auto row = InfantryRow::read(decoded.value);
    if (!row) return 0;
    if (row->weapon < 0 || row->weapon >= InfantryRow::WEAPONS) fail("weapon out of range");
    if (row->headgear < 0 || row->headgear >= InfantryRow::HEADGEARS) fail("headgear out of range");
    if (!finite(row->aim_point) || !finite(row->velocity)) fail("vector not finite");
    if (row->velocity.length() > InfantryRow::MAX_SPEED * 1.0001) fail("speed not limited");
    if (std::isnan(row->shot_age) || row->shot_age < -1e308) fail("shot age neither finite nor +inf");
    if (!std::isfinite(row->gait_time) || !std::isfinite(row->wanted_yaw)) fail("clock not finite");
    if (!std::isfinite(row->death_time) || row->death_time < 0) fail("death time out of range");
    if (qrv::utf8::decode(row->item).size() > InfantryRow::ITEM_LENGTH || !qrv::utf8::is_valid(row->item))
        fail("item too long or malformed");
    return 0;
}
