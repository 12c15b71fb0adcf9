#pragma once
// The first screen: it only decides which screen follows it.
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/node.h"

namespace qrv::shell {

class Boot : public Node {
  public:
    static constexpr std::string_view SCENE_ID = "dev/boot";
    static constexpr std::string_view MENU_SCENE = "coop/menu";
    static constexpr std::string_view SANDBOX_SCENE = "dev/sandbox";

    Boot();
    // The screen that follows for these user arguments (those after the command line's "--").
    static std::string_view next_scene(const std::vector<std::string>& user_args);
    void _ready() override;
};

}  // namespace qrv::shell
