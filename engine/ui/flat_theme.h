#pragma once
// A theme for every control the engine has, in flat boxes: the sizes, margins and spacings, with
// the colours and fonts given. NEUTRAL is the engine's own greys: the theme of a tree whose game
// gives no look of its own (no font, so such a tree draws no text until some theme gives one). A
// game sets its own palette and fonts on the same sizes.
#include <cstdint>

#include "engine/core/color.h"
#include "engine/render/font.h"
#include "engine/ui/theme.h"

namespace qrv {

class FlatTheme {
  public:
    struct Palette {
        Color gold;           // what is chosen or primary: the primary button, checks, the caret
        Color paper;          // text
        Color ink;            // text under the pointer, focus frames, knobs
        Color edge;           // borders of buttons and fields
        Color panel;          // panels
        Color panel_border;
        Color title;          // title text, the progress fill
        Color button;
        Color button_hover;
        Color button_pressed;
        Color field;          // text fields, lists, check boxes' boxes
        Color track;          // slider and progress tracks, a switch that is off
        Color muted;          // secondary text
        Color dark_text;      // text on the primary button
        Color label_outline;
        Color primary_hover;
        Color primary_pressed;
        Color primary_border;  // also a switch that is on
        Color primary_disabled_border;
        Color tooltip;        // the backgrounds of tooltips, dialogs, pop-up panels and pop-up lists
        Color dialog;
        Color popup;
        Color menu;
        Color scroll_track;
    };

    static constexpr Palette NEUTRAL = {
        .gold = Color::from_rgba8(0xd8, 0xd8, 0xd8),
        .paper = Color::from_rgba8(0xc8, 0xc8, 0xc8),
        .ink = Color::from_rgba8(0xf0, 0xf0, 0xf0),
        .edge = Color::from_rgba8(0x90, 0x90, 0x90),
        .panel = Color::from_rgba8(0x26, 0x26, 0x26, 0xeb),
        .panel_border = Color::from_rgba8(0x70, 0x70, 0x70),
        .title = Color::from_rgba8(0xe0, 0xe0, 0xe0),
        .button = Color::from_rgba8(0x38, 0x38, 0x38),
        .button_hover = Color::from_rgba8(0x44, 0x44, 0x44),
        .button_pressed = Color::from_rgba8(0x50, 0x50, 0x50),
        .field = Color::from_rgba8(0x1a, 0x1a, 0x1a),
        .track = Color::from_rgba8(0x48, 0x48, 0x48),
        .muted = Color::from_rgba8(0xa0, 0xa0, 0xa0),
        .dark_text = Color::from_rgba8(0x20, 0x20, 0x20),
        .label_outline = Color::from_rgba8(0x10, 0x10, 0x10),
        .primary_hover = Color::from_rgba8(0xe6, 0xe6, 0xe6),
        .primary_pressed = Color::from_rgba8(0xc0, 0xc0, 0xc0),
        .primary_border = Color::from_rgba8(0xb0, 0xb0, 0xb0),
        .primary_disabled_border = Color::from_rgba8(0xb0, 0xb0, 0xb0, 0x60),
        .tooltip = Color::from_rgba8(0x26, 0x26, 0x26, 0xf2),
        .dialog = Color::from_rgba8(0x26, 0x26, 0x26, 0xf7),
        .popup = Color::from_rgba8(0x26, 0x26, 0x26, 0xf5),
        .menu = Color::from_rgba8(0x26, 0x26, 0x26, 0xf8),
        .scroll_track = Color::from_rgba8(0x1a, 0x1a, 0x1a, 0x90),
    };
    static constexpr int32_t FONT_SIZE = 16;

    FlatTheme() = delete;

    // A fresh theme of its own. `regular` is every text's font and `bold` the titles' and the rich
    // text's bold; null leaves them to the themes further out.
    static ThemeRef create(const Palette& palette, const FontRef& regular = nullptr, const FontRef& bold = nullptr,
                           int32_t font_size = FONT_SIZE);
};

}  // namespace qrv
