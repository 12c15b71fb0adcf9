#pragma once
// The texts and symbols of the class cards, apart from the cards themselves: which class, weapon
// and insignia each of the four cards shows for a side and the chosen loadouts, the loadout line
// and hint of a card, the weapon names, the weapon choices of a class, and the insignia masks.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::rig {
struct WeaponView;
}

namespace qrv::shell {

class RoleLoadout {
  public:
    enum class Insignia : int { GUNNER = 0, SNIPER = 1, RIFLEMAN = 2, MEDIC = 3, UNARMED = 4 };
    using enum Insignia;
    static constexpr int INSIGNIA_COUNT = 5;
    static constexpr int MASK_SIZE = 11;
    // One row per entry, row 0 on top; bit c is column c (column 0 on the left).
    using Mask = std::array<uint16_t, MASK_SIZE>;

    static constexpr std::string_view MEDKIT_SUFFIX = " · аптечка";
    static constexpr std::string_view MEDKIT_HINT = "G · бросить аптечку";
    static constexpr std::string_view EMPTY_HANDS = "Пустые руки";

    // What one card shows.
    struct Fill {
        std::string class_name;
        std::string weapon_id;  // empty for the unarmed card
        Insignia insignia = GUNNER;
        bool operator==(const Fill&) const = default;
    };

    // The four cards in class order for the side (`german`) and the British loadout per class.
    // Out-of-range loadout ids read as the class's first loadout.
    static std::array<Fill, 4> fills(const std::array<int, 4>& british_loadouts, bool german);

    // The card's loadout line: the weapon's name (the medic's with the medkit), or empty hands.
    static std::string loadout_line(std::string_view weapon_id, Insignia insignia);
    // The card's hint: its loadout line, the medic's with a second line for throwing the medkit.
    static std::string hint(std::string_view weapon_id, Insignia insignia);
    // The display name of a weapon: short names for the three service arms, else the catalogue's,
    // else the id itself.
    static std::string weapon_name(std::string_view weapon_id);

    struct Choice {
        int loadout = 0;
        std::string text;
    };
    // The loadouts a class can choose from, in table order, with their weapon names; none for a
    // class outside 0..3.
    static std::vector<Choice> weapon_choices(int role_class);

    // The catalogue view a card draws for a weapon (the one with a grip point), or null.
    static const rig::WeaponView* profile_view(std::string_view weapon_id);

    static const Mask& mask(Insignia insignia);
    static bool lit(Insignia insignia, int column, int row);
};

}  // namespace qrv::shell
