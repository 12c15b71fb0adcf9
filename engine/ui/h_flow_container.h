#pragma once
#include <string>

#include "engine/ui/flow_container.h"

namespace qrv {

// Rows that wrap downward.
class HFlowContainer : public FlowContainer {
  public:
    explicit HFlowContainer(std::string name = {}) : FlowContainer(false, std::move(name)) {}
};

}  // namespace qrv
