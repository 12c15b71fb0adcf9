// Arbitrary bytes through the value decoder into the defense record's reader: a record it takes
// has one kit and one grenade flag per seat, every kit one a player carries, a phase within its
// range, at most 40 structure rows, each of a structure order with a point inside the build area.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/net/codec.h"
#include "game/trials/defense_rows.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using qrv::trials::DefenseRecord;
    qrv::DecodeResult decoded = qrv::decode({data, size});
    if (!decoded.ok()) return 0;
    for (size_t seats : {size_t(1), size_t(3)}) {
        std::optional<DefenseRecord> r = DefenseRecord::read(decoded.value, seats, 0);
        if (!r) continue;
        if (r->kits.size() != seats || r->grenades.size() != seats) fail("seats that do not match");
        for (int32_t kit : r->kits)
            if (std::find(DefenseRecord::KITS.begin(), DefenseRecord::KITS.end(), kit) == DefenseRecord::KITS.end())
                fail("a kit no player carries");
        for (uint8_t g : r->grenades)
            if (g > 1) fail("a grenade flag past 1");
        if (!(r->phase_left >= 0.0 && r->phase_left <= DefenseRecord::MAX_PHASE)) fail("a phase out of range");
        if (r->structures.size() > DefenseRecord::MAX_STRUCTURES) fail("too many structures");
        for (const DefenseRecord::Structure& s : r->structures) {
            if (s.order < DefenseRecord::FIRST_STRUCTURE || s.order > DefenseRecord::LAST_STRUCTURE)
                fail("a row of no structure");
            if (!s.point.is_finite() || !DefenseRecord::BUILD_AREA.has_point(s.point)) fail("a point off the area");
        }
        // What a host writes of it reads back the same.
        std::optional<DefenseRecord> again = DefenseRecord::read(r->write(), seats, 0);
        if (!again || again->structures.size() != r->structures.size() || again->coins != r->coins)
            fail("a record that does not read back");
    }
    return 0;
}
