#pragma once
// The clipboard of the desktop window system through SDL (needs SDL's video part, which the window
// starts).
#include "engine/platform/clipboard.h"

namespace qrv {

class SdlClipboard : public Clipboard {
  public:
    bool set_text(const std::string& text) override;
    std::string get_text() const override;
};

}  // namespace qrv
