#pragma once
// The zombie field's weapon reports: for every weapon of the arsenal that fires (all but the spade)
// a first-person, a third-person and a distant report, forged under one name pattern.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "game/models/gear.h"

namespace qrv::zombies {

class ReportBank {
  public:
    ReportBank() = delete;

    enum class Distance : uint8_t { FIRST_PERSON, THIRD_PERSON, DISTANT };
    static constexpr std::array<Distance, 3> DISTANCES = {Distance::FIRST_PERSON, Distance::THIRD_PERSON,
                                                          Distance::DISTANT};
    static constexpr std::string_view FOLDER = "assets/dev/british_trail/";
    // The hits on zombies, lightest first, with the weight the forge gives each.
    static constexpr std::array<std::pair<const char*, float>, 3> IMPACTS = {{
        {"assets/dev/british_trail/zombie_impact_1.wav", 1.0f},
        {"assets/dev/british_trail/zombie_impact_4.wav", 1.4f},
        {"assets/dev/british_trail/zombie_impact_8.wav", 1.9f},
    }};
    // The lab's own pistol report, apart from the bank's Colt.
    static constexpr const char* COLT_REPORT = "assets/dev/british_trail/colt_shoot.wav";

    static constexpr std::string_view suffix(Distance d) {
        switch (d) {
            case Distance::THIRD_PERSON: return "tp";
            case Distance::DISTANT: return "dist";
            case Distance::FIRST_PERSON: break;
        }
        return "fp";
    }
    // Whether the weapon of that `Gear` id fires (and so has reports).
    static constexpr bool fires(int64_t weapon) {
        return weapon >= 0 && weapon < models::Gear::WEAPON_COUNT &&
               weapon != models::Gear::id(models::Gear::SPADE);
    }
    // "assets/dev/british_trail/zombie_<id>_<fp|tp|dist>.wav"; empty for the spade and any other id.
    static std::string path(int64_t weapon, Distance d) {
        if (!fires(weapon)) return {};
        std::string out(FOLDER);
        out += "zombie_";
        out += models::Gear::IDS[size_t(weapon)];
        out += '_';
        out += suffix(d);
        out += ".wav";
        return out;
    }
};

}  // namespace qrv::zombies
