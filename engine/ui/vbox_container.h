#pragma once
#include <string>

#include "engine/ui/box_container.h"

namespace qrv {

// Children stacked top to bottom.
class VBoxContainer : public BoxContainer {
  public:
    explicit VBoxContainer(std::string name = {}) : BoxContainer(true, std::move(name)) {}
};

}  // namespace qrv
