#pragma once
// Quorvel's own look for every control: dark green-black panels with olive borders, paper text,
// gold for what is chosen or primary, PT Sans. Screens start from it and set their own sizes and
// colours over it (a HUD line's colour, a title's size).
#include <memory>

#include "engine/core/color.h"
#include "engine/ui/theme.h"

namespace qrv {

class Control;

class ProjectTheme {
  public:
    // The UI colours every screen shares.
    static constexpr Color GOLD = Color::from_rgba8(0xef, 0xcf, 0x8f);
    static constexpr Color PAPER = Color::from_rgba8(0xe4, 0xec, 0xe0);
    static constexpr Color INK = Color::from_rgba8(0xf4, 0xea, 0xd0);
    static constexpr Color EDGE = Color::from_rgba8(0xa5, 0x9f, 0x80);
    static constexpr Color PANEL = Color::from_rgba8(0x17, 0x26, 0x21, 0xeb);
    static constexpr Color PANEL_BORDER = Color::from_rgba8(0x7c, 0x8d, 0x67);
    static constexpr Color TITLE = Color::from_rgba8(0xed, 0xcd, 0x8b);
    // Derived shades.
    static constexpr Color BACKGROUND = Color::from_rgba8(0x0e, 0x17, 0x14);
    static constexpr Color BUTTON = Color::from_rgba8(0x22, 0x34, 0x2e);
    static constexpr Color BUTTON_HOVER = Color::from_rgba8(0x2d, 0x44, 0x3b);
    static constexpr Color BUTTON_PRESSED = Color::from_rgba8(0x35, 0x4b, 0x3d);
    static constexpr Color FIELD = Color::from_rgba8(0x0f, 0x1a, 0x17);
    static constexpr Color TRACK = Color::from_rgba8(0x34, 0x45, 0x3c);
    static constexpr Color MUTED = Color::from_rgba8(0xa3, 0xad, 0x9f);
    static constexpr Color DARK_TEXT = Color::from_rgba8(0x1b, 0x24, 0x1f);

    static constexpr int32_t FONT_SIZE = 16;

    // A fresh theme of its own; every tree's Gui and every page holds one, so no two games share a
    // theme that one of them could change.
    static ThemeRef create();
    // The look of a control that is in no tree yet: one copy that nothing can change.
    static const Theme& standard();
    // Makes `page` a full-view screen of the game: the theme, the whole view, and the background
    // colour behind everything it will hold (the pointer passes through it).
    static void dress_page(Control& page);
};

}  // namespace qrv
