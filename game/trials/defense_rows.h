#pragma once
// The wave defense's record under the trials snapshot key "defense", as the host writes it and a
// client reads it: the purse, the wave clock, the barracks, the living defenders, every seat's kit
// and grenade, and one row per structure bought this round. The reader checks every entry's kind
// and range before anything is used; it stands apart from the game so that it can be fuzzed alone.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/rect2.h"
#include "engine/core/variant.h"
#include "engine/core/vector2.h"

namespace qrv::trials {

struct DefenseRecord {
    struct Structure {
        int order = 0;  // a structure order (4 to 9)
        Vector2 point;  // layout point inside BUILD_AREA
        bool live = false;
        int64_t hits = 0;  // hits left of a live barrel, else 0
    };

    static constexpr size_t ENTRIES = 9;
    static constexpr size_t MAX_STRUCTURES = 40;
    static constexpr int FIRST_STRUCTURE = 4, LAST_STRUCTURE = 9;
    static constexpr Rect2 BUILD_AREA{-390.0f, -435.0f, 530.0f, 870.0f};
    static constexpr double MAX_PHASE = 30.0;
    // The kits a player may carry: the Lewis gun, the revolver, the rifle.
    static constexpr std::array<int32_t, 3> KITS = {0, 2, 5};

    int64_t coins = 0;
    int64_t wave = 0;
    double phase_left = 0.0;  // within 0 to MAX_PHASE
    bool wave_active = false;
    int64_t health = 0;
    int64_t defenders = 0;
    std::vector<int32_t> kits;      // one per seat, each one of KITS
    std::vector<uint8_t> grenades;  // one per seat, 0 or 1
    // The rows up to the first that is not a host's; `rows_whole` when none stopped the reading (a
    // list of more than MAX_STRUCTURES rows gives none).
    std::vector<Structure> structures;
    bool rows_whole = true;

    // The record a host sent to a client of `seats` seats that holds `known` structures already, or
    // nothing when the record is not one: its shape, a header entry of the wrong kind, seats that do
    // not match, a kit no player carries or fewer rows than the client has.
    static std::optional<DefenseRecord> read(const Variant& value, size_t seats, size_t known);
    Variant write() const;
};

}  // namespace qrv::trials
