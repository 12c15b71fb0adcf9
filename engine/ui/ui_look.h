#pragma once
// How a game's controls look where nothing nearer says: the theme each tree's Gui starts from. A
// game installs one as a service of its Game. A tree without one (an engine test's, a tool's) starts
// from the engine's neutral greys (FlatTheme::NEUTRAL), which hold no font: its texts are not drawn
// until some theme gives them one.
#include "engine/ui/theme.h"

namespace qrv {

class UiLook {
  public:
    virtual ~UiLook() = default;
    // A fresh theme for one tree's Gui: each tree holds its own, so no game can change another's.
    virtual ThemeRef make_theme() const = 0;
};

}  // namespace qrv
