/*
 * Passes true to ScrollBar's constructor and adds nothing else of its own.
 */
#pragma once
#include <string>

#include "engine/ui/scroll_bar.h"

namespace qrv {

class VScrollBar : public ScrollBar {
  public:
    explicit VScrollBar(std::string name = {}) : ScrollBar(true, std::move(name)) {}
};

}  // namespace qrv
