#pragma once
// The reinforcements of a battle by label, in creation order: the soldiers a mode sends in beside
// its seat fighters (PvP's barracks reserves). It names them "Reserve%d", counts the living by
// side, clears the fallen after a while, and frees one it lets go, telling its owner first (the
// bots drop their record). A mode with reinforcements keeps one and offers the `Reserves` role
// through it.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/object_db.h"

namespace qrv::combat {
class Runner;
}

namespace qrv::battle {

class BattleReserves {
  public:
    static constexpr std::string_view LABEL_PREFIX = "Reserve";

    struct Entry {
        std::string label;
        ObjectId soldier;
    };

    // Runs with a soldier's id just before the roster lets it go.
    std::function<void(ObjectId)> released;

    // The next free label, "Reserve%d" with a serial from 0.
    std::string next_label();
    // How many labels were given so far.
    int labels_given() const { return next_serial_; }
    void add(std::string label, combat::Runner& soldier);
    // The soldier under a label, or null.
    combat::Runner* find(std::string_view label) const;
    // Takes the soldier out and frees it at the end of the frame; false when none has the label.
    bool remove(std::string_view label);
    // Lets go of every soldier that is gone or has been down for `after` seconds or more; returns
    // the living by side (0 British, 1 German).
    std::array<int, 2> clear_fallen(float after);
    int living(int team) const;
    // The reserves' physics steps stop (the end of the battle).
    void stop_all() const;

    std::vector<std::pair<std::string, combat::Runner*>> list() const;
    const std::vector<Entry>& entries() const { return entries_; }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

  private:
    std::vector<Entry> entries_;
    int next_serial_ = 0;
};

}  // namespace qrv::battle
