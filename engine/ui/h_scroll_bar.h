/*
 * Forwards the name and fixes the base scroll bar's direction flag as false.
 */
#pragma once
#include <string>

#include "engine/ui/scroll_bar.h"

namespace qrv {

class HScrollBar : public ScrollBar {
  public:
    explicit HScrollBar(std::string name = {}) : ScrollBar(false, std::move(name)) {}
};

}  // namespace qrv
