#pragma once
#include <string>

#include "engine/ui/slider.h"

namespace qrv {

// Minimum on the left, maximum on the right.
class HSlider : public Slider {
  public:
    explicit HSlider(std::string name = {}) : Slider(false, std::move(name)) {}
};

}  // namespace qrv
