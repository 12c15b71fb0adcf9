#pragma once
// The system pointer shapes through SDL, for the Gui's cursor hook:
//     gui->set_cursor_shape_hook(&SdlCursor::apply);
// Without an SDL video subsystem (tests, the offscreen driver) it does nothing.
#include "engine/ui/control.h"

namespace qrv {

class SdlCursor {
  public:
    static void apply(Control::CursorShape shape);
};

}  // namespace qrv
