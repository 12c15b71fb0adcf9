#pragma once
// Pictures of the breakable battle props: the crate stack and its shadow, the barrel sheet (red and
// olive) and its shadow, and the two barbed-wire sections, standing and ruined.
#include <map>
#include <string>

#include "engine/render/image.h"

namespace qrv::forge {

class BattlePropArt {
  public:
    BattlePropArt() = delete;

    static Image crates();
    static Image crates_shadow();
    static Image barrel_sheet();
    static Image barrel_shadow();
    static Image wire(int rows, bool ruined);
    // The plain soft ground shadow that a figure scales under its feet (the zombies' "Shadow").
    static constexpr const char* SOFT_SHADOW = "assets/props/shadow.png";
    static Image soft_shadow();

    static std::map<std::string, Image> all();
};

}  // namespace qrv::forge
