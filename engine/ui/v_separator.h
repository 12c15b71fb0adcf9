/*
 * Passes true to Separator's constructor and adds nothing else of its own.
 */
#pragma once
#include <string>

#include "engine/ui/separator.h"

namespace qrv {

class VSeparator : public Separator {
  public:
    explicit VSeparator(std::string name = {}) : Separator(true, std::move(name)) {}
};

}  // namespace qrv
