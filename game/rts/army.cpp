/*
 * Keeps the list of squads and the squad mark on each soldier in step. create takes the chosen
 * soldiers out of their old squads before it adds the new one, and dissolve clears the marks
 * before it drops the squads. Both emit changed once the list is complete.
 */
#include "game/rts/army.h"

#include <algorithm>

#include "game/rts/unit.h"

namespace qrv::rts {

Color Army::color_of(int id) {
    const int n = int(COLORS.size());
    // The colours repeat, and the double remainder keeps the index in range for ids below 1: id 7
    // gives index 0 and id 0 gives index 5.
    return COLORS[size_t(((id - 1) % n + n) % n)];
}

void Army::drop_empty() {
    std::erase_if(squads, [](const Squad& s) { return s.members.empty(); });
}

std::optional<Army::Squad> Army::create(std::span<Unit* const> chosen) {
    if (chosen.empty()) return std::nullopt;
    for (Squad& squad : squads)
        std::erase_if(squad.members,
                      [&](Unit* u) { return std::find(chosen.begin(), chosen.end(), u) != chosen.end(); });
    drop_empty();
    Squad squad;
    squad.id = next_id++;
    squad.title = "Отряд " + std::to_string(squad.id);
    squad.color = color_of(squad.id);
    squad.members.assign(chosen.begin(), chosen.end());
    for (Unit* u : chosen)
        if (u) u->set_squad(squad.id, squad.color);
    squads.push_back(squad);
    changed.emit();
    return squad;
}

const Army::Squad* Army::get_squad(int id) const {
    for (const Squad& s : squads)
        if (s.id == id) return &s;
    return nullptr;
}

std::vector<Unit*> Army::dissolve(std::span<const int> ids) {
    std::vector<Unit*> released;
    for (Squad& squad : squads) {
        if (std::find(ids.begin(), ids.end(), squad.id) == ids.end()) continue;
        for (Unit* u : squad.members) {
            if (u) u->set_squad(0, Unit::NO_SQUAD);
            released.push_back(u);
        }
        squad.members.clear();
    }
    drop_empty();
    changed.emit();
    return released;
}

// The soldiers are not touched here, so they keep their squad id and colour.
void Army::dispose() {
    for (Squad& squad : squads)
        squad.members.clear();
    squads.clear();
}

}  // namespace qrv::rts
