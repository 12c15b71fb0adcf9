#pragma once
// One picture of a catalog item: a record of six to eight slots. Slots 0 to 5 always exist (key,
// label, picture, grip, support, muzzle); slot 6 (texels per pixel) and slot 7 (ejection) only when
// the record is that long. An anchor that the picture lacks is NONE.
#include <cstdint>
#include <string_view>

#include "engine/core/vector2.h"

namespace qrv::rig {

struct WeaponView {
    static constexpr Vector2i NONE{-1, -1};
    static constexpr int KEY_SLOT = 0;
    static constexpr int TEXELS_SLOT = 6;
    static constexpr int EJECTION_SLOT = 7;

    std::string_view key;      // "profile", "upright" or "carry"
    std::string_view label;    // Russian view label of the editors
    std::string_view texture;  // content path of the picture
    Vector2i grip = NONE;
    Vector2i support = NONE;
    Vector2i muzzle = NONE;
    float texels = 1.0f;  // picture pixels per art pixel, read only when slot 6 exists
    Vector2i ejection = NONE;
    int8_t slots = 0;  // 0: the empty record

    constexpr bool empty() const { return slots == 0; }
    constexpr bool has_slot(int slot) const { return slot >= 0 && slot < slots; }
    // The anchor held in a slot (3 grip, 4 support, 5 muzzle, 7 ejection); NONE for a missing slot.
    constexpr Vector2i slot_point(int slot) const {
        if (!has_slot(slot)) return NONE;
        switch (slot) {
            case 3:
                return grip;
            case 4:
                return support;
            case 5:
                return muzzle;
            case 7:
                return ejection;
            default:
                return NONE;
        }
    }
    constexpr bool operator==(const WeaponView&) const = default;
};

}  // namespace qrv::rig
