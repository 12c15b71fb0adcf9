/*
 * Builds the complete look of the UI as one Theme, filled type by type with styles, colours,
 * constants and fonts under the names the controls look up. Small helpers make the recurring
 * styles: a filled box, a bare frame and an invisible spacer. Entries are written in order and a
 * later one replaces an earlier one of the same type and name, which some sections rely on. Pages
 * get a fresh theme from create(), while standard() keeps a single shared one.
 */
#include "engine/ui/project_theme.h"


#include "engine/ui/color_rect.h"

namespace qrv {

namespace {

// The trailing numbers in calls are border width, corner radius, horizontal margin and vertical
// margin: 1, 4, 12, 6 is a one-pixel border, radius 4, 12 at the left and right, 6 above and
// below. The margins are set explicitly, so they don't depend on the border width.
StyleBoxRef box(const Color& bg, const Color& border, int32_t border_width, int32_t radius, float margin_h,
                float margin_v) {
    auto s = std::make_shared<StyleBoxFlat>(bg, border, border_width, radius);
    s->set_content_margin(SIDE_LEFT, margin_h);
    s->set_content_margin(SIDE_RIGHT, margin_h);
    s->set_content_margin(SIDE_TOP, margin_v);
    s->set_content_margin(SIDE_BOTTOM, margin_v);
    return s;
}

// Only the border is drawn, so a focus mark made with this can lie over a control without covering
// its content.
StyleBoxRef frame(const Color& border, int32_t width, int32_t radius) {
    auto s = std::make_shared<StyleBoxFlat>(Color(0, 0, 0, 0), border, width, radius);
    s->set_draw_center(false);
    return s;
}

// Draws nothing but still has content margins, so a control in this state keeps the same padding
// as one with a visible box.
StyleBoxRef empty(float margin = 0.0f) {
    auto s = std::make_shared<StyleBoxFlat>(Color(0, 0, 0, 0));
    s->set_draw_center(false);
    s->set_content_margin_all(margin);
    return s;
}

// Keyboard focus shares the hover colour, and a pressed button looks the same whether or not the
// pointer is on it. Icons are tinted white, which leaves their own colours as they are; only the
// disabled state fades them, to 40 percent.
void button_colors(Theme& t, std::string_view type, const Color& normal, const Color& hover,
                   const Color& pressed, const Color& disabled) {
    t.set_color(type, "font_color", normal);
    t.set_color(type, "font_hover_color", hover);
    t.set_color(type, "font_focus_color", hover);
    t.set_color(type, "font_pressed_color", pressed);
    t.set_color(type, "font_hover_pressed_color", pressed);
    t.set_color(type, "font_disabled_color", disabled);
    t.set_color(type, "font_outline_color", Color(0, 0, 0, 1));
    t.set_color(type, "icon_normal_color", Color(1, 1, 1, 1));
    t.set_color(type, "icon_hover_color", Color(1, 1, 1, 1));
    t.set_color(type, "icon_pressed_color", Color(1, 1, 1, 1));
    t.set_color(type, "icon_hover_pressed_color", Color(1, 1, 1, 1));
    t.set_color(type, "icon_focus_color", Color(1, 1, 1, 1));
    t.set_color(type, "icon_disabled_color", Color(1, 1, 1, 0.4f));
}

// Every state from normal to disabled has the same border width and margins, so the text doesn't
// shift when the state changes. Keep them equal when adjusting one.
void button_styles(Theme& t, std::string_view type, const Color& fill, const Color& hover,
                   const Color& pressed, const Color& border, const Color& pressed_border) {
    t.set_stylebox(type, "normal", box(fill, border, 1, 4, 12, 6));
    t.set_stylebox(type, "hover", box(hover, ProjectTheme::EDGE, 1, 4, 12, 6));
    t.set_stylebox(type, "pressed", box(pressed, pressed_border, 1, 4, 12, 6));
    t.set_stylebox(type, "hover_pressed", box(pressed.lightened(0.06f), pressed_border, 1, 4, 12, 6));
    // The fill's alpha is scaled, so a translucent fill becomes fainter still, while the border's
    // alpha is replaced: an opaque fill ends at 0.45 and any border at 0.25.
    t.set_stylebox(type, "disabled",
                   box(fill.with_alpha(fill.a * 0.45f), border.with_alpha(0.25f), 1, 4, 12, 6));
    // The focus frame reaches one pixel beyond the button, and its radius is one more than the
    // button's 4, so the two outlines run parallel around the corners.
    auto focus = frame(ProjectTheme::INK.with_alpha(0.85f), 2, 5);
    focus->set_expand_margin_all(1.0f);
    t.set_stylebox(type, "focus", focus);
}

}  // namespace

ThemeRef ProjectTheme::create() {
    auto t = std::make_shared<Theme>();
    // The default font and size serve the types that set none of their own below, such as Button
    // and LineEdit.
    t->set_default_font(Font::get_default(false));
    t->set_default_font_size(FONT_SIZE);

    // Text.
    t->set_color("Label", "font_color", PAPER);
    t->set_color("Label", "font_outline_color", Color::from_rgba8(0x0c, 0x12, 0x10));
    t->set_constant("Label", "outline_size", 0);
    t->set_constant("Label", "line_spacing", 0);
    // A variation names the type it builds on, so TitleLabel lists only what differs from Label;
    // the outline and line spacing come from there.
    t->set_type_variation("TitleLabel", "Label");
    t->set_color("TitleLabel", "font_color", TITLE);
    t->set_font_size("TitleLabel", "font_size", 32);
    t->set_font("TitleLabel", "font", Font::get_default(true));
    t->set_type_variation("MutedLabel", "Label");
    t->set_color("MutedLabel", "font_color", MUTED);
    t->set_font_size("MutedLabel", "font_size", 15);
    t->set_type_variation("TooltipLabel", "Label");
    t->set_font_size("TooltipLabel", "font_size", 14);
    t->set_color("TooltipLabel", "font_color", PAPER);

    // Buttons of every kind.
    for (std::string_view type : {"Button", "OptionButton", "MenuButton"}) {
        // The resting border is a faint EDGE, which hover raises to full strength. Gold is kept
        // for the pressed border and text.
        button_styles(*t, type, BUTTON, BUTTON_HOVER, BUTTON_PRESSED, EDGE.with_alpha(0.55f), GOLD);
        button_colors(*t, type, PAPER, INK, GOLD, PAPER.with_alpha(0.38f));
        t->set_constant(type, "h_separation", 6);
        t->set_constant(type, "outline_size", 0);
    }
    t->set_constant("OptionButton", "arrow_margin", 10);
    t->set_color("OptionButton", "arrow_color", PAPER);
    t->set_type_variation("PrimaryButton", "Button");
    // The variation gets a full set of styles and colours because its gold fill needs its own
    // shade for every state, here lighter on hover and darker when pressed. The separation and
    // outline constants are left to Button.
    button_styles(*t, "PrimaryButton", GOLD, Color::from_rgba8(0xf6, 0xdc, 0xa6),
                  Color::from_rgba8(0xd9, 0xb8, 0x74), Color::from_rgba8(0xc9, 0xa9, 0x63),
                  Color::from_rgba8(0xf4, 0xea, 0xd0));
    // The text stays dark in all enabled states, since PAPER or GOLD would be hard to read on
    // gold; only the fill shows hover and press.
    button_colors(*t, "PrimaryButton", DARK_TEXT, DARK_TEXT, DARK_TEXT, DARK_TEXT.with_alpha(0.6f));
    // Replaces the disabled style that button_styles() has just set, so it must stay after that
    // call. The fill drops from alpha 0.45 to 0.35, and the border rises from 0.25 to about 0.38
    // (0x60 of 255).
    t->set_stylebox("PrimaryButton", "disabled",
                    box(GOLD.with_alpha(0.35f), Color::from_rgba8(0xc9, 0xa9, 0x63, 0x60), 1, 4, 12, 6));
    for (std::string_view type : {"CheckBox", "CheckButton"}) {
        // Gives all five states an invisible style first; the two hover states are then replaced.
        // Moving this loop below them would wipe out the hover highlight. Both kinds use a margin
        // of 4, so nothing moves when the pointer enters.
        for (const char* state : {"normal", "hover", "pressed", "hover_pressed", "disabled"})
            t->set_stylebox(type, state, empty(4));
        t->set_stylebox(type, "hover", box(BUTTON_HOVER.with_alpha(0.45f), Color(0, 0, 0, 0), 0, 4, 4, 4));
        t->set_stylebox(type, "hover_pressed",
                        box(BUTTON_HOVER.with_alpha(0.45f), Color(0, 0, 0, 0), 0, 4, 4, 4));
        auto focus = frame(INK.with_alpha(0.85f), 2, 5);
        t->set_stylebox(type, "focus", focus);
        // Pressed text stays PAPER here, unlike on the push buttons, because the gold check mark
        // or the switch colour already shows the state.
        button_colors(*t, type, PAPER, INK, PAPER, PAPER.with_alpha(0.38f));
        t->set_constant(type, "h_separation", 8);
        t->set_color(type, "box_color", FIELD);
        t->set_color(type, "box_border_color", EDGE);
        t->set_color(type, "check_color", GOLD);
        t->set_color(type, "switch_off_color", TRACK);
        t->set_color(type, "switch_on_color", Color::from_rgba8(0xc9, 0xa9, 0x63));
        t->set_color(type, "knob_color", INK);
    }
    t->set_constant("CheckBox", "check_size", 18);
    t->set_constant("CheckButton", "switch_width", 38);
    t->set_constant("CheckButton", "switch_height", 20);

    // Panels.
    auto panel = box(PANEL, PANEL_BORDER, 1, 6, 12, 10);
    t->set_stylebox("PanelContainer", "panel", panel);
    t->set_stylebox("Panel", "panel", panel);
    auto tip = box(Color::from_rgba8(0x17, 0x26, 0x21, 0xf2), PANEL_BORDER, 1, 3, 8, 5);
    t->set_type_variation("TooltipPanel", "PanelContainer");
    t->set_stylebox("TooltipPanel", "panel", tip);
    // Nearly opaque (0xf7 of 255 is about 0.97), with wider margins than a plain panel and a soft
    // shadow to lift the dialog off the page.
    auto dialog = box(Color::from_rgba8(0x17, 0x26, 0x21, 0xf7), PANEL_BORDER, 1, 6, 18, 14);
    dialog->set_shadow_size(8);
    dialog->set_shadow_color(Color(0, 0, 0, 0.35f));
    t->set_stylebox("AcceptDialog", "panel", dialog);
    t->set_constant("AcceptDialog", "buttons_separation", 10);
    t->set_constant("AcceptDialog", "separation", 14);
    t->set_stylebox("PopupPanel", "panel",
                    box(Color::from_rgba8(0x17, 0x26, 0x21, 0xf5), PANEL_BORDER, 1, 4, 6, 6));

    // Pop-up lists.
    t->set_stylebox("PopupMenu", "panel",
                    box(Color::from_rgba8(0x17, 0x26, 0x21, 0xf8), PANEL_BORDER, 1, 4, 4, 4));
    // The hover style has no margins of its own; the space around an item's text comes from the
    // separation and padding constants below.
    t->set_stylebox("PopupMenu", "hover", box(BUTTON_HOVER, Color(0, 0, 0, 0), 0, 3, 0, 0));
    t->set_color("PopupMenu", "font_color", PAPER);
    t->set_color("PopupMenu", "font_hover_color", INK);
    t->set_color("PopupMenu", "font_disabled_color", PAPER.with_alpha(0.38f));
    t->set_color("PopupMenu", "font_selected_color", GOLD);
    t->set_color("PopupMenu", "separator_color", EDGE.with_alpha(0.4f));
    t->set_color("PopupMenu", "check_color", GOLD);
    t->set_constant("PopupMenu", "v_separation", 8);
    t->set_constant("PopupMenu", "h_separation", 8);
    t->set_constant("PopupMenu", "item_start_padding", 10);
    t->set_constant("PopupMenu", "item_end_padding", 12);

    // Lists of rows.
    t->set_stylebox("ItemList", "panel", box(FIELD, EDGE.with_alpha(0.45f), 1, 4, 4, 4));
    // Selected and hovered rows have zero margins as well, so a row needs no extra room when its
    // state changes.
    t->set_stylebox("ItemList", "selected", box(BUTTON_PRESSED, GOLD.with_alpha(0.7f), 1, 3, 0, 0));
    t->set_stylebox("ItemList", "hovered", box(BUTTON_HOVER.with_alpha(0.6f), Color(0, 0, 0, 0), 0, 3, 0, 0));
    t->set_stylebox("ItemList", "focus", frame(INK.with_alpha(0.7f), 1, 4));
    t->set_color("ItemList", "font_color", PAPER);
    t->set_color("ItemList", "font_selected_color", GOLD);
    t->set_color("ItemList", "font_disabled_color", PAPER.with_alpha(0.38f));
    t->set_constant("ItemList", "v_separation", 6);
    t->set_constant("ItemList", "h_separation", 6);

    // Layout.
    for (std::string_view type : {"VBoxContainer", "HBoxContainer"})
        t->set_constant(type, "separation", 6);
    for (std::string_view type : {"GridContainer", "FlowContainer"}) {
        t->set_constant(type, "h_separation", 6);
        t->set_constant(type, "v_separation", 6);
    }
    for (const char* m : {"margin_left", "margin_top", "margin_right", "margin_bottom"})
        t->set_constant("MarginContainer", m, 0);

    // Scrolling.
    for (std::string_view type : {"VScrollBar", "HScrollBar"}) {
        // Radius 4 is half the thickness of 8, which gives the track and the grabber fully rounded
        // ends. Changing the thickness calls for a new radius.
        t->set_stylebox(type, "scroll",
                        box(Color::from_rgba8(0x0f, 0x1a, 0x17, 0x90), Color(0, 0, 0, 0), 0, 4, 0, 0));
        t->set_stylebox(type, "grabber", box(PANEL_BORDER.with_alpha(0.75f), Color(0, 0, 0, 0), 0, 4, 0, 0));
        t->set_stylebox(type, "grabber_highlight", box(EDGE, Color(0, 0, 0, 0), 0, 4, 0, 0));
        t->set_stylebox(type, "grabber_pressed", box(GOLD.with_alpha(0.9f), Color(0, 0, 0, 0), 0, 4, 0, 0));
        t->set_constant(type, "thickness", 8);
    }
    t->set_constant("ScrollContainer", "bar_margin", 2);

    // Values.
    for (std::string_view type : {"HSlider", "VSlider"}) {
        // The vertical margins of 3 and 3 add up to the track_size of 6, and radius 3 rounds the
        // ends fully. These numbers belong together.
        t->set_stylebox(type, "slider", box(TRACK, Color(0, 0, 0, 0), 0, 3, 0, 3));
        t->set_stylebox(type, "grabber_area", box(GOLD.with_alpha(0.8f), Color(0, 0, 0, 0), 0, 3, 0, 3));
        t->set_stylebox(type, "grabber_area_highlight", box(GOLD, Color(0, 0, 0, 0), 0, 3, 0, 3));
        t->set_color(type, "grabber_color", INK);
        t->set_color(type, "grabber_highlight_color", Color(1, 1, 1, 1));
        t->set_color(type, "grabber_disabled_color", INK.with_alpha(0.4f));
        t->set_color(type, "grabber_border_color", DARK_TEXT);
        t->set_constant(type, "grabber_size", 16);
        t->set_constant(type, "track_size", 6);
        auto focus = frame(INK.with_alpha(0.7f), 1, 4);
        t->set_stylebox(type, "focus", focus);
    }
    // Without margins in either style, the bar's minimum size comes from its percentage text
    // alone, at font size 13. With the text hidden, the layout has to give the bar its height.
    t->set_stylebox("ProgressBar", "background", box(TRACK, Color(0, 0, 0, 0), 0, 3, 0, 0));
    t->set_stylebox("ProgressBar", "fill", box(TITLE, Color(0, 0, 0, 0), 0, 3, 0, 0));
    t->set_color("ProgressBar", "font_color", PAPER);
    // ProgressBar draws its text with an outline of 2 in this colour, which keeps the pale digits
    // legible where they cross the gold fill.
    t->set_color("ProgressBar", "font_outline_color", DARK_TEXT);
    t->set_font_size("ProgressBar", "font_size", 13);

    // Text entry.
    t->set_stylebox("LineEdit", "normal", box(FIELD, EDGE.with_alpha(0.6f), 1, 4, 8, 5));
    t->set_stylebox("LineEdit", "read_only", box(FIELD.with_alpha(0.6f), EDGE.with_alpha(0.3f), 1, 4, 8, 5));
    // A frame without a centre, so the field's fill and text stay visible while it has the focus.
    t->set_stylebox("LineEdit", "focus", frame(GOLD, 1, 4));
    t->set_color("LineEdit", "font_color", PAPER);
    t->set_color("LineEdit", "font_placeholder_color", PAPER.with_alpha(0.4f));
    t->set_color("LineEdit", "font_uneditable_color", PAPER.with_alpha(0.5f));
    t->set_color("LineEdit", "caret_color", GOLD);
    t->set_color("LineEdit", "selection_color", GOLD.with_alpha(0.35f));
    t->set_constant("LineEdit", "caret_width", 1);
    t->set_constant("LineEdit", "minimum_character_width", 4);
    t->set_color("SpinBox", "arrow_color", PAPER);
    t->set_color("SpinBox", "arrow_hover_color", GOLD);
    t->set_constant("SpinBox", "buttons_width", 18);

    // Rich text.
    t->set_color("RichTextLabel", "default_color", PAPER);
    // Rich text looks its fonts up as normal_font and bold_font, not as font, so both are set here
    // by name.
    t->set_font("RichTextLabel", "normal_font", Font::get_default(false));
    t->set_font("RichTextLabel", "bold_font", Font::get_default(true));
    t->set_font_size("RichTextLabel", "normal_font_size", FONT_SIZE);
    t->set_constant("RichTextLabel", "table_h_separation", 6);
    t->set_constant("RichTextLabel", "table_v_separation", 2);
    t->set_constant("RichTextLabel", "line_separation", 0);

    // Separators.
    t->set_color("HSeparator", "separator_color", EDGE.with_alpha(0.35f));
    t->set_color("VSeparator", "separator_color", EDGE.with_alpha(0.35f));
    t->set_constant("HSeparator", "separation", 9);
    t->set_constant("VSeparator", "separation", 9);
    return t;
}

const Theme& ProjectTheme::standard() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; the language makes this first call happen once even across threads.
    static const ThemeRef theme = create();
    return *theme;
}

void ProjectTheme::dress_page(Control& page) {
    // Each page gets a separate theme, so a screen can override entries without changing another
    // screen.
    page.set_theme(create());
    page.set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    // Call this before adding the page's content, so that the background is the first child and
    // lies behind the rest. The page takes ownership; the returned pointer only serves to set the
    // background up. A second call would add a second background.
    auto* background = page.add_child(std::make_unique<ColorRect>(BACKGROUND, "Background"));
    background->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    background->set_mouse_filter(Control::MouseFilter::IGNORE);
}

}  // namespace qrv
