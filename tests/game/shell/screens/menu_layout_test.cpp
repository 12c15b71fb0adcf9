#include "game/shell/screens/menu_layout.h"

#include <gtest/gtest.h>

using qrv::Rect2;
using qrv::Vector2;
using qrv::shell::MenuLayout;

TEST(MenuLayoutTest, SizeClassesFollowTheTable) {
    struct Case {
        const char* name;
        Vector2 size;
        float gap, column;
        bool landscape, narrow;
        int cards, actions, modes, trials, title;
        bool links_stacked;
        float page_spacing, lan_height;
    };
    const Case cases[] = {
        // A 2400 × 1080 phone at its logical 867 × 390: side by side, compact cards in two columns.
        {"phone landscape", {867, 390}, 12, 784, true, false, 2, 3, 1, 1, 32, false, 8, 28},
        // The desktop design size: tall enough to stack, four cards across.
        {"desktop", {960, 540}, 18, 784, false, false, 4, 3, 3, 3, 38, false, 8, 34},
        {"desktop 1600 × 900 at scale 1", {1600, 900}, 18, 784, false, false, 4, 3, 3, 3, 38, false, 12, 34},
        // A portrait phone: narrow, one action per row, cards in two columns.
        {"phone portrait", {390, 844}, 12, 350, false, true, 2, 1, 3, 1, 27, false, 12, 34},
        {"very narrow", {360, 640}, 12, 320, false, true, 2, 1, 3, 1, 27, true, 12, 34},
        {"tiny", {20, 20}, 12, 0, false, true, 2, 1, 1, 1, 27, true, 8, 34},
        // Wide but short below the landscape column: stacked, yet not narrow.
        {"short 620 wide is already landscape",
         {620, 480},
         12,
         580,
         true,
         false,
         2,
         3,
         1,
         1,
         32,
         false,
         8,
         28},
        {"600 × 700", {600, 700}, 12, 560, false, false, 2, 3, 3, 3, 38, false, 12, 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuLayout l = MenuLayout::compute(Rect2(Vector2(0, 0), c.size));
        EXPECT_EQ(l.gap, c.gap);
        EXPECT_EQ(l.column_width, c.column);
        EXPECT_EQ(l.landscape, c.landscape);
        EXPECT_EQ(l.compact_cards, c.landscape);
        EXPECT_EQ(l.captions_above, c.landscape);
        EXPECT_EQ(l.narrow, c.narrow);
        EXPECT_EQ(l.footer_stacked, c.narrow);
        EXPECT_EQ(l.links_left, c.narrow);
        EXPECT_EQ(l.card_columns, c.cards);
        EXPECT_EQ(l.action_columns, c.actions);
        EXPECT_EQ(l.mode_columns, c.modes);
        EXPECT_EQ(l.trial_columns, c.trials);
        EXPECT_EQ(l.title_font_size, c.title);
        EXPECT_EQ(l.links_stacked, c.links_stacked);
        EXPECT_EQ(l.page_spacing, c.page_spacing);
        EXPECT_EQ(l.lan_height, c.lan_height);
        // The scroll area never leaves the menu and never has a negative size.
        EXPECT_GE(l.scroll.size.x, 0.0f);
        EXPECT_GE(l.scroll.size.y, 0.0f);
        EXPECT_LE(l.scroll.position.x + l.scroll.size.x, c.size.x);
    }
}

TEST(MenuLayoutTest, SafeAreaCutsTheMenuOnlyWhenTheyOverlap) {
    const Rect2 menu(Vector2(0, 0), Vector2(867, 390));
    // A cut-out on the left: the page keeps to the safe part.
    MenuLayout cut = MenuLayout::compute(menu, Rect2(Vector2(40, 0), Vector2(827, 390)));
    EXPECT_EQ(cut.safe.position.x, 40.0f);
    EXPECT_EQ(cut.safe.size.x, 827.0f);
    EXPECT_EQ(cut.scroll.position.x, 52.0f);
    EXPECT_EQ(cut.column_width, 784.0f);  // 827 − 24 − 16 = 787, capped

    // A safe area reported in some other space entirely: the whole menu is used.
    MenuLayout apart = MenuLayout::compute(menu, Rect2(Vector2(2000, 2000), Vector2(100, 100)));
    EXPECT_EQ(apart.safe.position, menu.position);
    EXPECT_EQ(apart.safe.size, menu.size);
}
