// Flat style boxes as meshes, a button's look in each state, the theme's lookup order, and the
// content-scale rule.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log_capture.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/content_scale.h"
#include "engine/ui/flat_theme.h"
#include "engine/ui/label.h"
#include "engine/ui/panel_container.h"
#include "ui_fixture.h"

using namespace qrv;

namespace {

const Color PAPER = Color::html("#e4ece0");
const Color DARK = Color::html("#1b241f");

// A game's look: the tree's theme carries a label and button colour, a size and a check box's box.
struct GameLook : test::PlainLook {
    ThemeRef make_theme() const override {
        ThemeRef t = PlainLook::make_theme();
        t->set_default_font_size(16);
        t->set_color("Label", "font_color", PAPER);
        t->set_color("Button", "font_color", PAPER);
        t->set_constant("CheckBox", "check_size", 18);
        return t;
    }
};

void install_game_look(Game& game) {
    game.set_service<UiLook>(std::make_unique<GameLook>());
}

Rect2 bounds(const StyleBoxFlat::Mesh& m) {
    Rect2 r{m.points[0], {}};
    for (Vector2 p : m.points)
        r = r.expand(p);
    return r;
}

// Whether the triangles cover a point (with the colour of the last triangle that does).
bool covers(const StyleBoxFlat::Mesh& m, Vector2 p, Color* color = nullptr) {
    bool hit = false;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const Vector2 a = m.points[size_t(m.indices[i])], b = m.points[size_t(m.indices[i + 1])],
                      c = m.points[size_t(m.indices[i + 2])];
        const float d1 = (b - a).cross(p - a), d2 = (c - b).cross(p - b), d3 = (a - c).cross(p - c);
        const bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
        if (!(neg && pos) && (d1 != 0 || d2 != 0 || d3 != 0)) {
            hit = true;
            if (color) *color = m.colors[size_t(m.indices[i])];
        }
    }
    return hit;
}

// Whether the control's recorded drawing has a visible vertex of this colour.
bool drew(Control* c, const Color& color) {
    for (const CanvasVertex& v : c->get_draw_list().vertices())
        if (std::fabs(v.r - color.r) < 1e-3f && std::fabs(v.g - color.g) < 1e-3f &&
            std::fabs(v.b - color.b) < 1e-3f && v.a > 0.5f)
            return true;
    return false;
}

}  // namespace

TEST(StyleBoxFlat, FillBorderAndCornersAsOneMesh) {
    const Color bg = Color::html("#172621"), edge = Color::html("#7c8d67");
    StyleBoxFlat plain(bg);
    StyleBoxFlat::Mesh m = plain.build_mesh({10, 20, 100, 40});
    EXPECT_EQ(m.indices.size(), 6u);  // a plain rectangle is two triangles
    EXPECT_EQ(bounds(m), Rect2(10, 20, 100, 40));

    StyleBoxFlat framed(bg, edge, 2, 6);
    m = framed.build_mesh({0, 0, 100, 40});
    ASSERT_FALSE(m.empty());
    Color c;
    ASSERT_TRUE(covers(m, {50, 20}, &c));
    EXPECT_EQ(c, bg);
    ASSERT_TRUE(covers(m, {50, 1}, &c));
    EXPECT_EQ(c, edge);
    ASSERT_TRUE(covers(m, {99, 20}, &c));
    EXPECT_EQ(c, edge);
    // The rounded corner leaves its very corner empty; the soft pixel lies just outside the arc.
    EXPECT_FALSE(covers(m, {0.5f, 0.5f}));
    // Straight edges stay sharp: nothing is drawn past them away from the corners.
    EXPECT_FALSE(covers(m, {50, -0.5f}));
    EXPECT_FALSE(covers(m, {100.5f, 20}));
    // Every point stays inside the rectangle grown by the one soft pixel.
    EXPECT_TRUE(Rect2(-1, -1, 102, 42).encloses(bounds(m)));

    // Radii larger than the box shrink together to fit.
    StyleBoxFlat pill(bg, edge, 1, 100);
    m = pill.build_mesh({0, 0, 60, 20});
    EXPECT_TRUE(Rect2(-1, -1, 62, 22).encloses(bounds(m)));
    EXPECT_TRUE(covers(m, {30, 10}));

    // Expand margins grow the drawing, not the content area.
    StyleBoxFlat grown(bg);
    grown.set_expand_margin_all(3);
    EXPECT_EQ(bounds(grown.build_mesh({0, 0, 10, 10})), Rect2(-3, -3, 16, 16));
    EXPECT_EQ(grown.get_content_rect({0, 0, 10, 10}), Rect2(0, 0, 10, 10));

    // Nothing to draw: no area, not finite, invisible.
    EXPECT_TRUE(plain.build_mesh({0, 0, 0, 10}).empty());
    EXPECT_TRUE(plain.build_mesh({0, 0, std::nanf(""), 10}).empty());
    StyleBoxFlat invisible(Color(0, 0, 0, 0));
    EXPECT_TRUE(invisible.build_mesh({0, 0, 10, 10}).empty());
    StyleBoxFlat frame_only(bg, edge, 1, 0);
    frame_only.set_draw_center(false);
    m = frame_only.build_mesh({0, 0, 10, 10});
    EXPECT_FALSE(covers(m, {5, 5}));
    EXPECT_TRUE(covers(m, {0.5f, 5}));
}

TEST(StyleBoxFlat, ContentMarginsFollowTheBorderUnlessSet) {
    StyleBoxFlat s(Color(0, 0, 0, 1), Color(1, 1, 1, 1), 2, 0);
    s.set_border_width(SIDE_BOTTOM, 5);
    s.set_content_margin(SIDE_LEFT, 12);
    EXPECT_EQ(s.get_minimum_size(), Vector2(14, 7));
    EXPECT_EQ(s.get_content_rect({0, 0, 100, 50}), Rect2(12, 2, 86, 43));
    // A content rectangle never turns negative.
    EXPECT_EQ(s.get_content_rect({0, 0, 5, 5}).size, Vector2(0, 0));
    // Widths and radii out of range are clamped; non-finite margins fall back to the border.
    s.set_border_width(SIDE_TOP, -4);
    s.set_corner_radius(CORNER_TOP_LEFT, 1 << 30);
    s.set_content_margin(SIDE_RIGHT, std::nanf(""));
    EXPECT_EQ(s.get_border_width(SIDE_TOP), 0);
    EXPECT_EQ(s.get_corner_radius(CORNER_TOP_LEFT), StyleBoxFlat::MAX_RADIUS);
    EXPECT_EQ(s.get_margin(SIDE_RIGHT), 2.0f);
}

TEST(Buttons, EachStateDrawsItsOwnStyleAndCaptionColour) {
    test::UiTree ui;
    auto* b = ui.add<Button>("Готово");
    b->set_custom_minimum_size({120, 40});
    struct Look {
        const char* style;
        const char* font;
        Color fill, ink;
    };
    const Look looks[] = {
        {"normal", "font_color", Color::html("#102030"), Color::html("#e4ece0")},
        {"hover", "font_hover_color", Color::html("#203040"), Color::html("#f4ead0")},
        {"pressed", "font_pressed_color", Color::html("#304050"), Color::html("#efcf8f")},
        {"hover_pressed", "font_hover_pressed_color", Color::html("#405060"), Color::html("#ffe0a0")},
        {"disabled", "font_disabled_color", Color::html("#506070"), Color::html("#808080")},
    };
    for (const Look& l : looks) {
        b->add_theme_stylebox_override(l.style, std::make_shared<StyleBoxFlat>(l.fill));
        b->add_theme_color_override(l.font, l.ink);
    }
    const Color focus_ink = Color::html("#c0ffc0"), frame = Color::html("#ff2020");
    b->add_theme_color_override("font_focus_color", focus_ink);
    b->add_theme_stylebox_override("focus", std::make_shared<StyleBoxFlat>(Color(0, 0, 0, 0), frame, 2));
    ASSERT_EQ(b->get_draw_list().empty(), false);
    // Exactly one state's fill and caption colour show (fill −1: none, as for a flat button).
    auto shows = [&](int fill, int ink, const char* what) {
        SCOPED_TRACE(what);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(drew(b, looks[i].fill), i == fill) << looks[i].style;
            EXPECT_EQ(drew(b, looks[i].ink), i == ink) << looks[i].font;
        }
    };
    const Vector2 centre = b->get_screen_rect().get_center();
    shows(0, 0, "normal");
    ui.move(centre);
    shows(1, 1, "hover");
    ui.press(centre);
    shows(2, 2, "held down");
    ui.release(centre);
    b->set_toggle_mode(true);
    ui.click(centre);
    ASSERT_TRUE(b->is_pressed());
    shows(3, 3, "toggled on under the pointer");
    ui.move({600, 400});
    shows(2, 2, "toggled on");
    EXPECT_FALSE(drew(b, frame));  // a pointer press gave the focus: no frame
    // The focus frame comes after keyboard navigation, over the state's own style.
    b->set_pressed(false);
    EXPECT_FALSE(drew(b, frame));
    ui.key(Key::TAB);  // the only focusable control keeps the focus, now with its frame
    ASSERT_TRUE(b->has_focus());
    EXPECT_TRUE(drew(b, frame));
    EXPECT_TRUE(drew(b, focus_ink));
    shows(0, -1, "normal with the focus");
    b->set_disabled(true);
    shows(4, 4, "disabled");
    EXPECT_FALSE(drew(b, focus_ink));
    // A flat button draws its caption alone.
    b->set_disabled(false);
    b->release_focus();
    b->set_flat(true);
    shows(-1, 0, "flat");
}

TEST(Theme, OverridesThenAncestorsThenTheTreesTheme) {
    test::UiTree ui({960, 540}, install_game_look);
    auto* panel = ui.add<PanelContainer>();
    auto* button = panel->add_child(std::make_unique<Button>("Готово"));
    auto* check = panel->add_child(std::make_unique<CheckBox>("Локальная сеть"));
    // The theme the tree started from, the game's look, answers first of all.
    EXPECT_EQ(button->get_theme_color("font_color"), PAPER);
    EXPECT_EQ(button->get_theme_font_size("font_size"), 16);
    ASSERT_NE(button->get_theme_default_font(), nullptr);

    // A theme on an ancestor beats it; the control's own override beats both.
    auto screen_theme = std::make_shared<Theme>();
    screen_theme->set_color("Button", "font_color", Color::html("#e4ece9"));
    screen_theme->set_font_size("Button", "font_size", 14);
    panel->set_theme(screen_theme);
    EXPECT_EQ(button->get_theme_color("font_color"), Color::html("#e4ece9"));
    EXPECT_EQ(button->get_theme_font_size("font_size"), 14);
    button->add_theme_font_size_override("font_size", 18);
    EXPECT_EQ(button->get_theme_font_size("font_size"), 18);
    button->remove_theme_font_size_override("font_size");
    EXPECT_EQ(button->get_theme_font_size("font_size"), 14);
    // A check box is a button too: items set for Button reach it when CheckBox has none.
    EXPECT_EQ(check->get_theme_font_size("font_size"), 14);
    EXPECT_EQ(check->get_theme_constant("check_size"), 18);  // only the tree's theme has it

    // A variation falls back through its base.
    screen_theme->set_type_variation("PrimaryButton", "Button");
    screen_theme->set_color("PrimaryButton", "font_color", DARK);
    button->set_theme_type_variation("PrimaryButton");
    EXPECT_EQ(button->get_theme_color("font_color"), DARK);
    EXPECT_EQ(button->get_theme_font_size("font_size"), 14);
    // Variations that would loop are refused.
    EXPECT_FALSE(screen_theme->set_type_variation("Button", "PrimaryButton"));
    EXPECT_FALSE(screen_theme->set_type_variation("A", "A"));
}

TEST(Theme, ATreeStartsFromItsGamesLookOrFromTheNeutralOne) {
    // A game without a look, and a tree of no game: the neutral greys, with no font.
    for (bool in_game : {true, false}) {
        SCOPED_TRACE(in_game ? "game without a look" : "bare tree");
        Game game;
        SceneTree bare;
        SceneTree& tree = in_game ? game.tree() : bare;
        auto* label = tree.get_root()->add_child(std::make_unique<Label>("Строка"));
        ASSERT_NE(Gui::find(&tree), nullptr);
        EXPECT_EQ(label->get_theme_default_font(), nullptr);
        EXPECT_EQ(label->get_theme_color("font_color"), FlatTheme::NEUTRAL.paper);
        EXPECT_EQ(label->get_minimum_size(), Vector2{});
    }
    // With a look, each tree gets a theme of its own from it, and going back to the starting theme
    // gives that one again.
    test::UiTree a({960, 540}, install_game_look), b({960, 540}, install_game_look);
    auto* label = a.add<Label>("Строка");
    EXPECT_EQ(label->get_theme_color("font_color"), PAPER);
    EXPECT_NE(a.gui().get_theme(), b.gui().get_theme());
    const ThemeRef started = a.gui().get_theme();
    a.gui().set_theme(std::make_shared<Theme>());
    EXPECT_FALSE(label->has_theme_color("font_color"));
    a.gui().set_theme(nullptr);
    EXPECT_EQ(a.gui().get_theme(), started);
    EXPECT_EQ(label->get_theme_color("font_color"), PAPER);
}

TEST(Theme, EveryTreeOwnsItsUiStateAndTheme) {
    // Two games in one process: a change to one tree's theme or focus never shows in the other's.
    test::UiTree a({960, 540}, install_game_look), b({960, 540}, install_game_look);
    auto* button_a = a.add<Button>("Same");
    auto* button_b = b.add<Button>("Same");
    const Color standard = PAPER;
    ASSERT_NE(&a.gui(), &b.gui());
    EXPECT_EQ(Gui::find(&a.tree), &a.gui());
    EXPECT_NE(a.gui().get_theme(), b.gui().get_theme());
    a.gui().get_theme()->set_color("Button", "font_color", Color(1, 0, 0));
    EXPECT_EQ(button_a->get_theme_color("font_color"), Color(1, 0, 0));
    EXPECT_EQ(button_b->get_theme_color("font_color"), standard);
    button_a->grab_focus();
    EXPECT_EQ(a.gui().get_focus_owner(), button_a);
    EXPECT_EQ(b.gui().get_focus_owner(), nullptr);
    // A control outside any tree has only its own themes and its parents', nothing of a tree's.
    Button loose("Loose");
    EXPECT_FALSE(loose.has_theme_color("font_color"));
}

TEST(Theme, AColourNoThemeHoldsIsDrawnBlackWithOneWarningPerTree) {
    test::UiTree a({960, 540}, install_game_look), b({960, 540}, install_game_look);
    auto* label = a.add<Label>("Строка");
    auto* other = a.add<Label>("Другая");
    LogCapture log;
    EXPECT_EQ(label->get_theme_color("font_colour"), Color(0, 0, 0, 1));
    EXPECT_EQ(other->get_theme_color("font_colour"), Color(0, 0, 0, 1));
    EXPECT_EQ(label->get_theme_color("font_colour"), Color(0, 0, 0, 1));
    ASSERT_EQ(log.count(LogLevel::WARNING), 1u) << "once for the tree";
    EXPECT_TRUE(log.contains(LogLevel::WARNING, "\"font_colour\" for Label"));
    // Another name, another type and another tree are told apart.
    (void)label->get_theme_color("shadow_colour");
    (void)label->get_theme_color("font_colour", "Button");
    (void)b.add<Label>("Третья")->get_theme_color("font_colour");
    EXPECT_EQ(log.count(LogLevel::WARNING), 4u);
    // Asking whether it is there, or finding it, says nothing.
    log.clear();
    EXPECT_FALSE(label->has_theme_color("font_colour"));
    EXPECT_EQ(label->get_theme_color("font_color"), PAPER);
    EXPECT_EQ(log.count(LogLevel::WARNING), 0u);
}

struct ScaleCase {
    const char* name;
    Vector2i window;
    ContentScale::Platform platform;
    double css_width;
    double scale;
    Vector2i logical;
};

TEST(ContentScale, OneRuleForEveryPlatform) {
    using P = ContentScale::Platform;
    const ScaleCase cases[] = {
        {"full HD desktop", {1920, 1080}, P::DESKTOP, 0, 2.0, {960, 540}},
        {"720p desktop", {1280, 720}, P::DESKTOP, 0, 1280.0 / 960.0, {960, 540}},
        {"small window never shrinks", {800, 600}, P::DESKTOP, 0, 1.0, {800, 600}},
        {"wide desktop takes the tighter side", {2560, 1080}, P::DESKTOP, 0, 2.0, {1280, 540}},
        {"phone by its short side", {2400, 1080}, P::ANDROID, 0, 1080.0 / 390.0, {867, 390}},
        {"small phone", {640, 360}, P::ANDROID, 0, 1.0, {640, 360}},
        {"browser with a dense screen", {2000, 1000}, P::WEB, 800, 2.5, {800, 400}},
        {"browser ratio below the design rule", {1920, 1080}, P::WEB, 1920, 2.0, {960, 540}},
        {"browser without a page width", {1920, 1080}, P::WEB, 0, 2.0, {960, 540}},
        {"browser page width not a number", {1920, 1080}, P::WEB, std::nan(""), 2.0, {960, 540}},
        {"degenerate window", {0, 600}, P::DESKTOP, 0, 1.0, {1, 600}},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ContentScale::Result r = ContentScale::compute(c.window, c.platform, c.css_width);
        EXPECT_DOUBLE_EQ(r.scale, c.scale);
        EXPECT_EQ(r.logical_size, c.logical);
    }
}

TEST(ContentScale, AppliedToTheViewScreensFollowAndRepeatsChangeNothing) {
    test::UiTree ui({1920, 1080});
    int changes = 0;
    ui.view->size_changed.connect([&] { ++changes; });
    ContentScale::apply(*ui.view, {1920, 1080}, ContentScale::Platform::DESKTOP);
    EXPECT_EQ(ui.screen->get_size(), Vector2(960, 540));
    EXPECT_TRUE(ui.view->is_size_2d_override_stretch_enabled());
    const int after_first = changes;
    ContentScale::apply(*ui.view, {1920, 1080}, ContentScale::Platform::DESKTOP);
    EXPECT_EQ(changes, after_first);
    ContentScale::apply(*ui.view, {2400, 1080}, ContentScale::Platform::ANDROID);
    EXPECT_EQ(ui.screen->get_size(), Vector2(867, 390));
}
