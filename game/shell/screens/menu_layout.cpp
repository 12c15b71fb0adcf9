/*
 * Turns a menu rectangle and an optional safe area into one set of layout numbers. The usable
 * rectangle gives the gap, the gap gives the column width, and width and height together choose
 * the column counts and sizes.
 */
#include "game/shell/screens/menu_layout.h"

#include <algorithm>

namespace qrv::shell {

MenuLayout MenuLayout::compute(Rect2 menu, std::optional<Rect2> safe_area) {
    MenuLayout l;
    l.safe = menu;
    if (safe_area && menu.intersects(*safe_area)) l.safe = menu.intersection(*safe_area);
    const float w = l.safe.size.x;
    const float h = l.safe.size.y;
    l.gap = (h <= 500.0f || w < 620.0f) ? 12.0f : 18.0f;
    l.scroll = Rect2(l.safe.position + Vector2(l.gap, l.gap),
                     Vector2(std::max(0.0f, w - 2.0f * l.gap), std::max(0.0f, h - 2.0f * l.gap)));
    // The extra 16 comes off the column but not the scroll area. A 360 by 800 view has gap 12 and
    // column 360 - 24 - 16 = 320: narrow, three mode columns, stacked links.
    l.column_width = std::max(0.0f, std::min(MAX_COLUMN, w - 2.0f * l.gap - 16.0f));
    l.landscape = l.column_width >= 570.0f && h <= 500.0f;
    l.narrow = l.column_width < 540.0f;

    l.card_columns = (l.column_width >= 580.0f && !l.landscape) ? 4 : 2;
    l.compact_cards = l.landscape;
    l.action_columns = l.column_width >= 560.0f ? 3 : 1;
    l.mode_columns = (l.column_width >= 312.0f && !l.landscape) ? 3 : 1;
    l.captions_above = l.landscape;
    l.trial_columns = (l.column_width >= 500.0f && !l.landscape) ? 3 : 1;
    l.title_font_size = l.narrow ? 27 : (l.landscape ? 32 : 38);
    l.footer_stacked = l.narrow;
    l.links_stacked = l.column_width < 345.0f;
    l.links_left = l.narrow;
    l.page_spacing = h <= 540.0f ? 8.0f : 12.0f;
    l.settings_column_spacing = 8.0f;
    l.lan_height = l.landscape ? 28.0f : 34.0f;
    return l;
}

}  // namespace qrv::shell
