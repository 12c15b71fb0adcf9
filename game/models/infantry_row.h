#pragma once
// One model-rendered campaign unit's state on the wire: nine entries in a fixed order, carried by
// the host's battle snapshot under the unit's name. A row comes from a peer, so `read` takes it
// only whole: every entry of the right kind and range, or nothing.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "engine/core/variant.h"
#include "engine/core/vector2.h"
#include "game/shell/core/row_fields.h"

namespace qrv::models {

class InfantryRow {
  public:
    static constexpr size_t ENTRIES = 9;
    // A snapshot's map of rows is refused whole beyond this many units (512 enemies, 3 fighters).
    static constexpr size_t MAX_UNITS = 515;
    static constexpr size_t ITEM_LENGTH = 40;
    static constexpr double MAX_SPEED = 400.0;
    static constexpr int64_t WEAPONS = 9;
    static constexpr int64_t HEADGEARS = 3;

    int64_t weapon = 2;
    int64_t headgear = 0;
    Vector2 aim_point;   // world pixels; (0, 0) for none
    Vector2 velocity;    // pixels per second
    double shot_age = std::numeric_limits<double>::infinity();
    double gait_time = 0.0;
    double wanted_yaw = 0.0;
    double death_time = 0.0;
    std::string item;

    // The entries in wire order (infantry_row.cpp).
    static const shell::RowLayout<InfantryRow> LAYOUT;
    Variant to_variant() const;
    // The row when every entry passes; the speed is limited, a negative death time raised to 0 and
    // the item cut to its first characters.
    static std::optional<InfantryRow> read(const Variant& row);
    // A text cut to at most `limit` characters; malformed UTF-8 becomes U+FFFD.
    static std::string cut_text(std::string_view text, size_t limit);
};

}  // namespace qrv::models
