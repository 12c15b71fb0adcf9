#pragma once
#include <string>

#include "engine/ui/box_container.h"

namespace qrv {

// Children side by side, left to right.
class HBoxContainer : public BoxContainer {
  public:
    explicit HBoxContainer(std::string name = {}) : BoxContainer(false, std::move(name)) {}
};

}  // namespace qrv
