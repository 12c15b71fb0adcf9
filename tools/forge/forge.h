#pragma once
// One run of the asset forge: every picture it makes, with its content path.
#include <string>
#include <vector>

#include "tools/forge/forge_output.h"

namespace qrv::forge {

class Forge {
  public:
    Forge() = delete;

    static constexpr const char* GERMAN_ATLAS = "assets/qrv/ger/ger_unarmed_parts.png";
    static constexpr const char* GERMAN_HEAD = "assets/qrv/ger/ger_unarmed_head.png";

    static ForgeOutput build();
    // What the made files break of the numbers the game relies on (anchor pixels that are not
    // opaque, pictures of the wrong size); empty when all hold.
    static std::vector<std::string> check(const ForgeOutput& output);
};

}  // namespace qrv::forge
