#pragma once
// The permanent squads of the RTS: named, coloured sets of soldiers that the player forms from the
// selection, selects as a whole and dissolves. A soldier is in at most one squad, and its squad id
// and colour are always those of its squad (or 0 and the no-squad colour); an empty squad does not
// stay. The screen owns the soldiers for its whole life and disposes of the army before them.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/signal.h"

namespace qrv::rts {

class Unit;

class Army {
  public:
    static constexpr std::array<Color, 6> COLORS = {{
        {0.557f, 0.851f, 0.910f, 1.0f},  // #8ed9e8
        {0.937f, 0.694f, 0.447f, 1.0f},  // #efb172
        {0.761f, 0.651f, 0.937f, 1.0f},  // #c2a6ef
        {0.647f, 0.855f, 0.514f, 1.0f},  // #a5da83
        {0.933f, 0.584f, 0.682f, 1.0f},  // #ee95ae
        {0.910f, 0.847f, 0.471f, 1.0f},  // #e8d878
    }};

    struct Squad {
        int id = 0;
        std::string title;
        Color color;
        std::vector<Unit*> members;  // in the order they were chosen
    };

    // After every change of the squads.
    Signal<> changed;

    std::vector<Squad> squads;
    int next_id = 1;

    // A new squad of the chosen soldiers, taken out of their old squads; none for an empty list.
    std::optional<Squad> create(std::span<Unit* const> chosen);
    const Squad* get_squad(int id) const;
    // Releases every member of the named squads and drops those squads; reports a change even when
    // no id matched.
    std::vector<Unit*> dissolve(std::span<const int> ids);
    // Empties every squad and the list, without an event.
    void dispose();

    static Color color_of(int id);

  private:
    void drop_empty();
};

}  // namespace qrv::rts
