#pragma once

#include "game/rts/trench/group.h"

namespace qrv::rts::trench {

// The formations the RTS screen creates: a group with nothing added.
class Formation final : public Group {
  public:
    using Group::Group;
};

}  // namespace qrv::rts::trench
