#pragma once
// How the main menu arranges its page for the space it has: the gap around the scroll area, the
// column width, whether the setup block stands side by side (landscape) and the column counts and
// sizes that follow. Plain numbers so that every size class can be checked without a window.
#include <optional>

#include "engine/core/rect2.h"

namespace qrv::shell {

struct MenuLayout {
    static constexpr float MAX_COLUMN = 784.0f;
    static constexpr float SETTINGS_COLUMN_WIDTH = 214.0f;

    Rect2 safe;    // the menu's rectangle, cut to the safe area when they overlap
    Rect2 scroll;  // the scroll area: the safe rectangle less the gap on every side
    float gap = 18.0f;
    float column_width = 0.0f;
    bool landscape = false;
    bool narrow = false;

    int card_columns = 2;
    bool compact_cards = false;
    int action_columns = 1;
    int mode_columns = 1;
    bool captions_above = false;  // side and start-map rows
    int trial_columns = 1;
    int title_font_size = 38;
    bool footer_stacked = false;  // version line above the links
    bool links_stacked = false;
    bool links_left = false;
    float page_spacing = 12.0f;
    float settings_column_spacing = 8.0f;
    float lan_height = 34.0f;

    // `menu` is the menu's rectangle in logical pixels; `safe_area`, when given, the display's
    // safe area in the same coordinates (ignored when it does not overlap the menu).
    static MenuLayout compute(Rect2 menu, std::optional<Rect2> safe_area = std::nullopt);
};

}  // namespace qrv::shell
