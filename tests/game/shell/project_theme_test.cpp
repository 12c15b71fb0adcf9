// The game's look: its palette, PT Sans held once per game, and the one step that gives a Game both.
#include "game/shell/project_theme.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/render/node2d.h"
#include "engine/scene/game.h"
#include "engine/ui/button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text_label.h"

using namespace qrv;
using shell::ProjectTheme;

// The theme is built here without a Game, so these values hold for the palette alone, before any
// font is involved. Most colours are spelled out as hex, so a changed constant in ProjectTheme
// fails here instead of passing against itself.
TEST(ProjectTheme, CarriesTheGamesColours) {
    const ThemeRef t = ProjectTheme::create();
    const StyleBoxRef* panel = t->find_stylebox("PanelContainer", "panel");
    // A fatal check, because the next lines dereference the pointer.
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ((*panel)->get_bg_color(), Color::html("#172621eb"));
    EXPECT_EQ((*panel)->get_border_color(), Color::html("#7c8d67"));
    EXPECT_EQ(*t->find_color("PrimaryButton", "font_color"), ProjectTheme::DARK_TEXT);
    EXPECT_EQ((*t->find_stylebox("PrimaryButton", "normal"))->get_bg_color(), Color::html("#efcf8f"));
    EXPECT_EQ(*t->find_color("TitleLabel", "font_color"), Color::html("#edcd8b"));
    EXPECT_EQ(*t->find_color("Label", "font_color"), Color::html("#e4ece0"));
    EXPECT_EQ(*t->find_color("Button", "font_hover_color"), Color::html("#f4ead0"));
    EXPECT_EQ((*t->find_stylebox("Button", "hover"))->get_border_color(), Color::html("#a59f80"));
    EXPECT_EQ(t->get_default_font_size(), ProjectTheme::FONT_SIZE);
}

TEST(ProjectTheme, InstalledOnAGameItsTreesStartFromItInPtSans) {
    Game game;
    ProjectTheme& look = ProjectTheme::install(game);
    // install() may be called again on the same game: it returns the same object, so references
    // and fonts handed out earlier stay the ones in use.
    EXPECT_EQ(&ProjectTheme::install(game), &look) << "a second call keeps the first";
    ASSERT_NE(look.font(false), nullptr);
    ASSERT_NE(look.font(true), nullptr);
    EXPECT_NE(look.font(false), look.font(true));
    EXPECT_EQ(look.font(false), look.font(false)) << "loaded once per game";
    // DejaVu Sans stands behind PT Sans for the arrows and shapes it lacks.
    EXPECT_TRUE(look.font(false)->has_glyph(0x2192u));
    // U+2192 above is the rightwards arrow and U+25BE the small down-pointing triangle; both faces
    // are asked, since each needs the fallback behind it.
    EXPECT_TRUE(look.font(true)->has_glyph(0x25BEu));

    Node* root = game.tree().get_root();
    auto* label = root->add_child(std::make_unique<Label>("Строка"));
    auto* title = root->add_child(std::make_unique<Label>("Quorvel"));
    // The variation alone moves this label to the bold face and the title colours; the plain label
    // beside it keeps font(false).
    title->set_theme_type_variation("TitleLabel");
    auto* rich = root->add_child(std::make_unique<RichTextLabel>());
    EXPECT_EQ(label->get_theme_default_font(), look.font(false));
    EXPECT_EQ(label->get_theme_color("font_color"), ProjectTheme::PAPER);
    EXPECT_EQ(title->get_theme_font("font"), look.font(true));
    EXPECT_EQ(rich->get_theme_font("normal_font"), look.font(false));
    EXPECT_EQ(rich->get_theme_font("bold_font"), look.font(true));
    // What draws its own text finds the same fonts through its node.
    auto* mark = root->add_child(std::make_unique<Node2D>("Mark"));
    EXPECT_EQ(ProjectTheme::of(*mark), &look);
    EXPECT_EQ(ProjectTheme::font_of(*mark, true), look.font(true));
}

// The page resolves in two stages: colours come from its own theme at once, fonts only once it has
// a tree to look them up in.
TEST(ProjectTheme, APageMadeBeforeItsTreeTakesItsFontsFromTheTree) {
    // The page's own theme has the palette; its texts take PT Sans from the tree's Gui.
    Game game;
    const ProjectTheme& look = ProjectTheme::install(game);
    auto page = std::make_unique<Control>("Page");
    ProjectTheme::dress_page(*page);
    auto* title = page->add_child(std::make_unique<Label>("Настройки"));
    title->set_theme_type_variation("TitleLabel");
    auto* button = page->add_child(std::make_unique<Button>("Готово"));
    EXPECT_EQ(title->get_theme_color("font_color"), ProjectTheme::TITLE);
    EXPECT_EQ(title->get_theme_font("font"), nullptr) << "no font before the page is in a tree";
    // Only ownership moves here. The page object stays where it is, so the title and button
    // pointers remain valid below.
    game.tree().get_root()->add_child(std::move(page));
    EXPECT_EQ(title->get_theme_font("font"), look.font(true));
    EXPECT_EQ(button->get_theme_default_font(), look.font(false));
    EXPECT_GT(button->get_minimum_size().x, 0.0f);
    // The test adds only a Label and a Button to the page, so a ColorRect as its first child comes
    // from dress_page(), which ran before both.
    ASSERT_NE(dynamic_cast<ColorRect*>(game.tree().get_root()->get_child(0)->get_child(0)), nullptr);
}

TEST(ProjectTheme, EveryGameHoldsItsOwnLookAndAGameWithoutOneHasNone) {
    // Three games live side by side, so a font or theme shared through a global would show up as
    // equal pointers or a leaked colour.
    Game a, b, plain;
    const ProjectTheme& look_a = ProjectTheme::install(a);
    const ProjectTheme& look_b = ProjectTheme::install(b);
    EXPECT_NE(look_a.font(false), look_b.font(false));
    auto* in_a = a.tree().get_root()->add_child(std::make_unique<Label>("A"));
    auto* in_b = b.tree().get_root()->add_child(std::make_unique<Label>("B"));
    EXPECT_NE(Gui::find(&a.tree())->get_theme(), Gui::find(&b.tree())->get_theme());
    // The theme is changed after both labels exist: the one in this game reads the new red at its
    // next lookup, the other still reads PAPER.
    Gui::find(&a.tree())->get_theme()->set_color("Label", "font_color", Color(1, 0, 0));
    EXPECT_EQ(in_a->get_theme_color("font_color"), Color(1, 0, 0));
    EXPECT_EQ(in_b->get_theme_color("font_color"), ProjectTheme::PAPER);
    // A game without it, and a node in no tree, find no look.
    auto* bare = plain.tree().get_root()->add_child(std::make_unique<Node2D>("Mark"));
    EXPECT_EQ(ProjectTheme::of(*bare), nullptr);
    EXPECT_EQ(ProjectTheme::font_of(*bare), nullptr);
    Node2D loose("Loose");
    EXPECT_EQ(ProjectTheme::font_of(loose), nullptr);
}
