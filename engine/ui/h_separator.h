/*
 * Forwards the name and fixes the base separator's direction flag as false.
 */
#pragma once
#include <string>

#include "engine/ui/separator.h"

namespace qrv {

class HSeparator : public Separator {
  public:
    explicit HSeparator(std::string name = {}) : Separator(false, std::move(name)) {}
};

}  // namespace qrv
