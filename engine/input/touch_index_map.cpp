/*
 * Keeps fingers in a fixed array in which the slot number is the index handed out, and a slot's id
 * counts only while the slot is marked used.
 */
#include "engine/input/touch_index_map.h"

namespace qrv {

int TouchIndexMap::press(int64_t device_id) {
    // Looking for the id first keeps one finger from taking two slots.
    if (int i = find(device_id); i >= 0) return i;
    for (int i = 0; i < MAX_FINGERS; ++i)
        if (!slots_[i].used) {
            slots_[i] = {device_id, true};
            return i;
        }
    return -1;
}

int TouchIndexMap::find(int64_t device_id) const {
    for (int i = 0; i < MAX_FINGERS; ++i)
        if (slots_[i].used && slots_[i].device_id == device_id) return i;
    return -1;
}

int TouchIndexMap::release(int64_t device_id) {
    int i = find(device_id);
    // Other fingers don't move: with ids 70 and 90 in slots 0 and 1, releasing 70 leaves 90 at 1.
    if (i >= 0) slots_[i].used = false;
    return i;
}

std::vector<int> TouchIndexMap::active_indices() const {
    std::vector<int> out;
    for (int i = 0; i < MAX_FINGERS; ++i)
        if (slots_[i].used) out.push_back(i);
    return out;
}

int TouchIndexMap::get_active_count() const {
    int n = 0;
    for (const Slot& s : slots_)
        n += s.used ? 1 : 0;
    return n;
}

void TouchIndexMap::clear() {
    for (Slot& s : slots_)
        s.used = false;
}

}  // namespace qrv
