#pragma once
// Quorvel's own look for every control: dark green-black panels with olive borders, paper text,
// gold for what is chosen or primary, PT Sans. Screens start from it and set their own sizes and
// colours over it (a HUD line's colour, a title's size). One per Game, as its UiLook: every tree's
// Gui starts from it, and the fonts are loaded once per game.
#include <memory>

#include "engine/core/color.h"
#include "engine/render/font.h"
#include "engine/ui/flat_theme.h"
#include "engine/ui/theme.h"
#include "engine/ui/ui_look.h"

namespace qrv {
class Control;
class Game;
class Node;
}  // namespace qrv

namespace qrv::shell {

class ProjectTheme final : public UiLook {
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

    // Every control's colours.
    static constexpr FlatTheme::Palette PALETTE = {
        .gold = GOLD,
        .paper = PAPER,
        .ink = INK,
        .edge = EDGE,
        .panel = PANEL,
        .panel_border = PANEL_BORDER,
        .title = TITLE,
        .button = BUTTON,
        .button_hover = BUTTON_HOVER,
        .button_pressed = BUTTON_PRESSED,
        .field = FIELD,
        .track = TRACK,
        .muted = MUTED,
        .dark_text = DARK_TEXT,
        .label_outline = Color::from_rgba8(0x0c, 0x12, 0x10),
        .primary_hover = Color::from_rgba8(0xf6, 0xdc, 0xa6),
        .primary_pressed = Color::from_rgba8(0xd9, 0xb8, 0x74),
        .primary_border = Color::from_rgba8(0xc9, 0xa9, 0x63),
        .primary_disabled_border = Color::from_rgba8(0xc9, 0xa9, 0x63, 0x60),
        .tooltip = Color::from_rgba8(0x17, 0x26, 0x21, 0xf2),
        .dialog = Color::from_rgba8(0x17, 0x26, 0x21, 0xf7),
        .popup = Color::from_rgba8(0x17, 0x26, 0x21, 0xf5),
        .menu = Color::from_rgba8(0x17, 0x26, 0x21, 0xf8),
        .scroll_track = Color::from_rgba8(0x0f, 0x1a, 0x17, 0x90),
    };

    // Gives `game` the game's look: its trees' Guis start from the project theme in PT Sans, and
    // `font_of` finds the fonts. Every Game that shows the game's screens or text gets it here: main
    // and the test fixtures (the relay and the bake and forge tools draw none). A second call keeps
    // the first.
    static ProjectTheme& install(Game& game);
    // The look of the node's game; null for a node in no tree or in a game without one.
    static const ProjectTheme* of(const Node& node);
    // PT Sans of the node's game, for what draws text itself; null where `of` is.
    static FontRef font_of(const Node& node, bool bold = false);

    // PT Sans ("fonts/PTS55F.ttf"; bold: "fonts/PTS75F.ttf") from the packaged content folder, with
    // DejaVu Sans ("fonts/DejaVuSans.ttf"; bold: "fonts/DejaVuSans-Bold.ttf") behind it for the
    // arrows and shapes PT Sans lacks; loaded on first use; null (with a warning) when PT Sans cannot
    // be found.
    FontRef font(bool bold = false) const;
    // The project theme with the fonts: the theme a tree's Gui starts from.
    ThemeRef make_theme() const override;

    // A fresh project theme of its own without the fonts: a page's theme, made before the page is
    // in a tree, whose texts take PT Sans from the tree's Gui. Every page holds its own, so no two
    // games share a theme that one of them could change.
    static ThemeRef create();
    // Makes `page` a full-view screen of the game: the theme, the whole view, and the background
    // colour behind everything it will hold (the pointer passes through it).
    static void dress_page(Control& page);

  private:
    mutable FontRef fonts_[2];
    mutable bool tried_[2] = {false, false};
};

}  // namespace qrv::shell
