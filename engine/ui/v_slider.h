#pragma once
#include <string>

#include "engine/ui/slider.h"

namespace qrv {

// Minimum at the bottom, maximum at the top.
class VSlider : public Slider {
  public:
    explicit VSlider(std::string name = {}) : Slider(true, std::move(name)) {}
};

}  // namespace qrv
