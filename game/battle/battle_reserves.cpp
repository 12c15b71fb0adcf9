/*
 * Keeps reinforcements as pairs of label and object id and looks the soldier up on each use, so
 * one freed elsewhere shows up as null and not as a dangling pointer. Entries leave through
 * remove(), which clear_fallen() also uses, so `released` hears of each departure.
 */
#include "game/battle/battle_reserves.h"

#include "game/combat/runner.h"

namespace qrv::battle {

using combat::Runner;

std::string BattleReserves::next_label() {
    // The serial does not go back when a soldier leaves, so labels are not handed out twice.
    return std::string(LABEL_PREFIX) + std::to_string(next_serial_++);
}

void BattleReserves::add(std::string label, Runner& soldier) {
    entries_.push_back({std::move(label), soldier.get_instance_id()});
}

Runner* BattleReserves::find(std::string_view label) const {
    for (const Entry& e : entries_)
        if (e.label == label) return ObjectDB::get_as<Runner>(e.soldier);
    return nullptr;
}

bool BattleReserves::remove(std::string_view label) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->label != label) continue;
        const ObjectId id = it->soldier;
        // The id is copied first because erasing ends the entry's life. A callback that searches
        // the roster no longer finds this entry.
        entries_.erase(it);
        if (released) released(id);
        if (Runner* soldier = ObjectDB::get_as<Runner>(id)) soldier->queue_free();
        return true;
    }
    return false;
}

std::array<int, 2> BattleReserves::clear_fallen(float after) {
    std::array<int, 2> living = {0, 0};
    std::vector<std::string> cleared;
    for (const Entry& e : entries_) {
        Runner* soldier = ObjectDB::get_as<Runner>(e.soldier);
        if (!soldier) {
            cleared.push_back(e.label);
        } else if (soldier->vitals.downed()) {
            // A fallen soldier still within the delay stays listed but is not counted as living.
            if (soldier->state.down_age >= after) cleared.push_back(e.label);
        } else if (soldier->team == 0 || soldier->team == 1) {
            ++living[size_t(soldier->team)];
        }
    }
    // Labels are gathered first because remove() erases from `entries_`, which would invalidate
    // the loop above.
    for (const std::string& label : cleared) remove(label);
    return living;
}

int BattleReserves::living(int team) const {
    int n = 0;
    for (const Entry& e : entries_) {
        Runner* soldier = ObjectDB::get_as<Runner>(e.soldier);
        if (soldier && !soldier->vitals.downed() && soldier->team == team) ++n;
    }
    return n;
}

void BattleReserves::stop_all() const {
    for (const Entry& e : entries_)
        if (Runner* soldier = ObjectDB::get_as<Runner>(e.soldier)) soldier->set_physics_process(false);
}

std::vector<std::pair<std::string, Runner*>> BattleReserves::list() const {
    std::vector<std::pair<std::string, Runner*>> out;
    // Soldiers that are gone stay in the list as null pointers, so callers must check.
    for (const Entry& e : entries_) out.emplace_back(e.label, ObjectDB::get_as<Runner>(e.soldier));
    return out;
}

}  // namespace qrv::battle
