#pragma once
// Gives each finger on the screen a small index for as long as it stays down: the lowest index no other
// finger holds, so the first finger is 0, a second one 1, and a finger that comes down after 0 was lifted
// takes 0 again. Devices report fingers with large arbitrary ids; handlers keep slots by these indices.
#include <cstdint>
#include <vector>

namespace qrv {

class TouchIndexMap {
  public:
    // More fingers than this are ignored (press() gives −1).
    static constexpr int MAX_FINGERS = 32;

    // Index of a finger coming down; the same index again when the device repeats the id.
    int press(int64_t device_id);
    // Index a finger holds, or −1.
    int find(int64_t device_id) const;
    // Frees the finger's index and returns it, or −1 when it held none.
    int release(int64_t device_id);
    // Fingers down now, in index order.
    std::vector<int> active_indices() const;
    int get_active_count() const;
    void clear();

  private:
    struct Slot {
        int64_t device_id = 0;
        bool used = false;
    };
    Slot slots_[MAX_FINGERS];
};

}  // namespace qrv
