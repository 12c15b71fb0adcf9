#pragma once
#include <string>

#include "engine/ui/flow_container.h"

namespace qrv {

// Columns that wrap rightward.
class VFlowContainer : public FlowContainer {
  public:
    explicit VFlowContainer(std::string name = {}) : FlowContainer(true, std::move(name)) {}
};

}  // namespace qrv
