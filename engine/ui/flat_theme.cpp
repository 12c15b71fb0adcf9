/*
 * Builds a complete UI theme from a palette of colours, two fonts and a base font size. Small
 * helpers make filled boxes, border-only frames and invisible spacers, and two more fill in the
 * colours and styles of a button type; create() calls them type by type and stores the results in
 * a new Theme under type and item names. Controls find these items by the same strings, so a
 * misspelt name raises no error: the lookup goes on and may end at a fallback such as black, 0 or
 * null. Where an item is set twice, the later call has to win, so the order of some blocks
 * matters.
 */
#include "engine/ui/flat_theme.h"

namespace qrv {

namespace {

// Horizontal margin goes to left and right, vertical to top and bottom: box(fill, border, 1, 4,
// 12, 6) keeps content 12 from the sides and 6 from the top and bottom. Callers that want no
// outline pass border width 0 with a transparent border colour.
StyleBoxRef box(const Color& bg, const Color& border, int32_t border_width, int32_t radius, float margin_h,
                float margin_v) {
    auto s = std::make_shared<StyleBoxFlat>(bg, border, border_width, radius);
    s->set_content_margin(SIDE_LEFT, margin_h);
    s->set_content_margin(SIDE_RIGHT, margin_h);
    s->set_content_margin(SIDE_TOP, margin_v);
    s->set_content_margin(SIDE_BOTTOM, margin_v);
    return s;
}

// With the centre not drawn only the outline shows, so a focus ring leaves the control's own
// background visible. No content margin is set here.
StyleBoxRef frame(const Color& border, int32_t width, int32_t radius) {
    auto s = std::make_shared<StyleBoxFlat>(Color(0, 0, 0, 0), border, width, radius);
    s->set_draw_center(false);
    return s;
}

// Draws nothing but still reserves its margin, so a state without a background can take the same
// room as one that has one.
StyleBoxRef empty(float margin = 0.0f) {
    auto s = std::make_shared<StyleBoxFlat>(Color(0, 0, 0, 0));
    s->set_draw_center(false);
    s->set_content_margin_all(margin);
    return s;
}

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

// The state boxes have the same border width and margins (1, 12, 6), so a label doesn't shift and
// the button doesn't change size as its state changes. Change those numbers in all five together.
// The hover border comes from the palette's edge colour, not from the border argument.
void button_styles(Theme& t, const FlatTheme::Palette& p, std::string_view type, const Color& fill,
                   const Color& hover, const Color& pressed, const Color& border, const Color& pressed_border) {
    t.set_stylebox(type, "normal", box(fill, border, 1, 4, 12, 6));
    t.set_stylebox(type, "hover", box(hover, p.edge, 1, 4, 12, 6));
    t.set_stylebox(type, "pressed", box(pressed, pressed_border, 1, 4, 12, 6));
    t.set_stylebox(type, "hover_pressed", box(pressed.lightened(0.06f), pressed_border, 1, 4, 12, 6));
    // The fill's alpha is scaled, so a translucent fill fades in proportion (0.8 becomes 0.36),
    // while the border's alpha is replaced by 0.25 whatever it was before.
    t.set_stylebox(type, "disabled",
                   box(fill.with_alpha(fill.a * 0.45f), border.with_alpha(0.25f), 1, 4, 12, 6));
    // The ring is pushed out by 1 and its radius is 5, one more than the boxes' 4, so its corners
    // run parallel to the button's.
    auto focus = frame(p.ink.with_alpha(0.85f), 2, 5);
    focus->set_expand_margin_all(1.0f);
    t.set_stylebox(type, "focus", focus);
}

}  // namespace

// Either font may be null: its entries are then left out, and lookups fall through to the default
// font. The font_size argument sets the default and the rich text size only; the other sizes here
// are fixed, so with 24 a TitleLabel stays at 32 and a MutedLabel at 15.
ThemeRef FlatTheme::create(const Palette& p, const FontRef& regular, const FontRef& bold, int32_t font_size) {
    auto t = std::make_shared<Theme>();
    t->set_default_font_size(font_size);
    if (regular) t->set_default_font(regular);

    // Text.
    t->set_color("Label", "font_color", p.paper);
    t->set_color("Label", "font_outline_color", p.label_outline);
    t->set_constant("Label", "outline_size", 0);
    t->set_constant("Label", "line_spacing", 0);
    // A variation needs only the items that differ. TitleLabel has no line_spacing of its own, so
    // the lookup goes on to Label and finds 0.
    t->set_type_variation("TitleLabel", "Label");
    t->set_color("TitleLabel", "font_color", p.title);
    t->set_font_size("TitleLabel", "font_size", 32);
    if (bold) t->set_font("TitleLabel", "font", bold);
    t->set_type_variation("MutedLabel", "Label");
    t->set_color("MutedLabel", "font_color", p.muted);
    t->set_font_size("MutedLabel", "font_size", 15);
    t->set_type_variation("TooltipLabel", "Label");
    t->set_font_size("TooltipLabel", "font_size", 14);
    t->set_color("TooltipLabel", "font_color", p.paper);

    // Buttons of every kind.
    for (std::string_view type : {"Button", "OptionButton", "MenuButton"}) {
        button_styles(*t, p, type, p.button, p.button_hover, p.button_pressed, p.edge.with_alpha(0.55f), p.gold);
        button_colors(*t, type, p.paper, p.ink, p.gold, p.paper.with_alpha(0.38f));
        t->set_constant(type, "h_separation", 6);
        t->set_constant(type, "outline_size", 0);
    }
    t->set_constant("OptionButton", "arrow_margin", 10);
    t->set_color("OptionButton", "arrow_color", p.paper);
    // Separation and outline size aren't repeated for this variation; they come from Button as 6
    // and 0.
    t->set_type_variation("PrimaryButton", "Button");
    button_styles(*t, p, "PrimaryButton", p.gold, p.primary_hover,
                  p.primary_pressed, p.primary_border,
                  p.ink);
    // The fill is gold, so the text stays dark in the normal, hover and pressed states instead of
    // turning gold as on an ordinary button.
    button_colors(*t, "PrimaryButton", p.dark_text, p.dark_text, p.dark_text, p.dark_text.with_alpha(0.6f));
    // Replaces the disabled box that button_styles() has just stored, so it must stay after that
    // call.
    t->set_stylebox("PrimaryButton", "disabled",
                    box(p.gold.with_alpha(0.35f), p.primary_disabled_border, 1, 4, 12, 6));
    for (std::string_view type : {"CheckBox", "CheckButton"}) {
        // Gives the five states an invisible box with margin 4. The hover styles below overwrite
        // two of them, so this loop has to run first.
        for (const char* state : {"normal", "hover", "pressed", "hover_pressed", "disabled"})
            t->set_stylebox(type, state, empty(4));
        // Margins of 4 match the empty boxes, so the highlight appears without moving the content.
        t->set_stylebox(type, "hover", box(p.button_hover.with_alpha(0.45f), Color(0, 0, 0, 0), 0, 4, 4, 4));
        t->set_stylebox(type, "hover_pressed",
                        box(p.button_hover.with_alpha(0.45f), Color(0, 0, 0, 0), 0, 4, 4, 4));
        auto focus = frame(p.ink.with_alpha(0.85f), 2, 5);
        t->set_stylebox(type, "focus", focus);
        // Pressed text keeps the normal paper colour here; the gold goes to the check mark
        // instead.
        button_colors(*t, type, p.paper, p.ink, p.paper, p.paper.with_alpha(0.38f));
        t->set_constant(type, "h_separation", 8);
        t->set_color(type, "box_color", p.field);
        t->set_color(type, "box_border_color", p.edge);
        t->set_color(type, "check_color", p.gold);
        t->set_color(type, "switch_off_color", p.track);
        t->set_color(type, "switch_on_color", p.primary_border);
        t->set_color(type, "knob_color", p.ink);
    }
    t->set_constant("CheckBox", "check_size", 18);
    t->set_constant("CheckButton", "switch_width", 38);
    t->set_constant("CheckButton", "switch_height", 20);

    // Panels.
    auto panel = box(p.panel, p.panel_border, 1, 6, 12, 10);
    t->set_stylebox("PanelContainer", "panel", panel);
    t->set_stylebox("Panel", "panel", panel);
    auto tip = box(p.tooltip, p.panel_border, 1, 3, 8, 5);
    t->set_type_variation("TooltipPanel", "PanelContainer");
    t->set_stylebox("TooltipPanel", "panel", tip);
    auto dialog = box(p.dialog, p.panel_border, 1, 6, 18, 14);
    // The shadow is set on this box alone, before it is stored; the other panels are built without
    // one.
    dialog->set_shadow_size(8);
    dialog->set_shadow_color(Color(0, 0, 0, 0.35f));
    t->set_stylebox("AcceptDialog", "panel", dialog);
    t->set_constant("AcceptDialog", "buttons_separation", 10);
    t->set_constant("AcceptDialog", "separation", 14);
    t->set_stylebox("PopupPanel", "panel",
                    box(p.popup, p.panel_border, 1, 4, 6, 6));

    // Pop-up lists.
    t->set_stylebox("PopupMenu", "panel",
                    box(p.menu, p.panel_border, 1, 4, 4, 4));
    // The highlight has no content margins; the space at a row's ends is set separately by the
    // start and end paddings, 10 and 12.
    t->set_stylebox("PopupMenu", "hover", box(p.button_hover, Color(0, 0, 0, 0), 0, 3, 0, 0));
    t->set_color("PopupMenu", "font_color", p.paper);
    t->set_color("PopupMenu", "font_hover_color", p.ink);
    t->set_color("PopupMenu", "font_disabled_color", p.paper.with_alpha(0.38f));
    t->set_color("PopupMenu", "font_selected_color", p.gold);
    t->set_color("PopupMenu", "separator_color", p.edge.with_alpha(0.4f));
    t->set_color("PopupMenu", "check_color", p.gold);
    t->set_constant("PopupMenu", "v_separation", 8);
    t->set_constant("PopupMenu", "h_separation", 8);
    t->set_constant("PopupMenu", "item_start_padding", 10);
    t->set_constant("PopupMenu", "item_end_padding", 12);

    // Lists of rows.
    t->set_stylebox("ItemList", "panel", box(p.field, p.edge.with_alpha(0.45f), 1, 4, 4, 4));
    t->set_stylebox("ItemList", "selected", box(p.button_pressed, p.gold.with_alpha(0.7f), 1, 3, 0, 0));
    t->set_stylebox("ItemList", "hovered", box(p.button_hover.with_alpha(0.6f), Color(0, 0, 0, 0), 0, 3, 0, 0));
    t->set_stylebox("ItemList", "focus", frame(p.ink.with_alpha(0.7f), 1, 4));
    t->set_color("ItemList", "font_color", p.paper);
    t->set_color("ItemList", "font_selected_color", p.gold);
    t->set_color("ItemList", "font_disabled_color", p.paper.with_alpha(0.38f));
    t->set_constant("ItemList", "v_separation", 6);
    t->set_constant("ItemList", "h_separation", 6);

    // Layout.
    for (std::string_view type : {"VBoxContainer", "HBoxContainer"})
        t->set_constant(type, "separation", 6);
    for (std::string_view type : {"GridContainer", "FlowContainer"}) {
        t->set_constant(type, "h_separation", 6);
        t->set_constant(type, "v_separation", 6);
    }
    // An explicit 0 ends the search at this theme, whereas an absent item would let it go on to
    // the themes further up.
    for (const char* m : {"margin_left", "margin_top", "margin_right", "margin_bottom"})
        t->set_constant("MarginContainer", m, 0);

    // Scrolling.
    for (std::string_view type : {"VScrollBar", "HScrollBar"}) {
        // Radius 4 is half the thickness of 8 set below, which gives a bar of that width fully
        // rounded ends. Change the two together.
        t->set_stylebox(type, "scroll",
                        box(p.scroll_track, Color(0, 0, 0, 0), 0, 4, 0, 0));
        t->set_stylebox(type, "grabber", box(p.panel_border.with_alpha(0.75f), Color(0, 0, 0, 0), 0, 4, 0, 0));
        t->set_stylebox(type, "grabber_highlight", box(p.edge, Color(0, 0, 0, 0), 0, 4, 0, 0));
        t->set_stylebox(type, "grabber_pressed", box(p.gold.with_alpha(0.9f), Color(0, 0, 0, 0), 0, 4, 0, 0));
        t->set_constant(type, "thickness", 8);
    }
    t->set_constant("ScrollContainer", "bar_margin", 2);

    // Values.
    for (std::string_view type : {"HSlider", "VSlider"}) {
        // The vertical margins add up to 3 + 3 = 6, the same as track_size below; keep them in
        // step if the track is made thicker.
        t->set_stylebox(type, "slider", box(p.track, Color(0, 0, 0, 0), 0, 3, 0, 3));
        t->set_stylebox(type, "grabber_area", box(p.gold.with_alpha(0.8f), Color(0, 0, 0, 0), 0, 3, 0, 3));
        t->set_stylebox(type, "grabber_area_highlight", box(p.gold, Color(0, 0, 0, 0), 0, 3, 0, 3));
        t->set_color(type, "grabber_color", p.ink);
        t->set_color(type, "grabber_highlight_color", Color(1, 1, 1, 1));
        t->set_color(type, "grabber_disabled_color", p.ink.with_alpha(0.4f));
        t->set_color(type, "grabber_border_color", p.dark_text);
        t->set_constant(type, "grabber_size", 16);
        t->set_constant(type, "track_size", 6);
        auto focus = frame(p.ink.with_alpha(0.7f), 1, 4);
        t->set_stylebox(type, "focus", focus);
    }
    t->set_stylebox("ProgressBar", "background", box(p.track, Color(0, 0, 0, 0), 0, 3, 0, 0));
    t->set_stylebox("ProgressBar", "fill", box(p.title, Color(0, 0, 0, 0), 0, 3, 0, 0));
    t->set_color("ProgressBar", "font_color", p.paper);
    t->set_color("ProgressBar", "font_outline_color", p.dark_text);
    t->set_font_size("ProgressBar", "font_size", 13);

    // Text entry.
    t->set_stylebox("LineEdit", "normal", box(p.field, p.edge.with_alpha(0.6f), 1, 4, 8, 5));
    // Keeps the border width and margins of the normal box, so switching a field to read-only
    // doesn't move its text.
    t->set_stylebox("LineEdit", "read_only", box(p.field.with_alpha(0.6f), p.edge.with_alpha(0.3f), 1, 4, 8, 5));
    t->set_stylebox("LineEdit", "focus", frame(p.gold, 1, 4));
    t->set_color("LineEdit", "font_color", p.paper);
    t->set_color("LineEdit", "font_placeholder_color", p.paper.with_alpha(0.4f));
    t->set_color("LineEdit", "font_uneditable_color", p.paper.with_alpha(0.5f));
    t->set_color("LineEdit", "caret_color", p.gold);
    t->set_color("LineEdit", "selection_color", p.gold.with_alpha(0.35f));
    t->set_constant("LineEdit", "caret_width", 1);
    t->set_constant("LineEdit", "minimum_character_width", 4);
    t->set_color("SpinBox", "arrow_color", p.paper);
    t->set_color("SpinBox", "arrow_hover_color", p.gold);
    t->set_constant("SpinBox", "buttons_width", 18);

    // Rich text.
    t->set_color("RichTextLabel", "default_color", p.paper);
    if (regular) t->set_font("RichTextLabel", "normal_font", regular);
    if (bold) t->set_font("RichTextLabel", "bold_font", bold);
    t->set_font_size("RichTextLabel", "normal_font_size", font_size);
    t->set_constant("RichTextLabel", "table_h_separation", 6);
    t->set_constant("RichTextLabel", "table_v_separation", 2);
    t->set_constant("RichTextLabel", "line_separation", 0);

    // Separators.
    t->set_color("HSeparator", "separator_color", p.edge.with_alpha(0.35f));
    t->set_color("VSeparator", "separator_color", p.edge.with_alpha(0.35f));
    t->set_constant("HSeparator", "separation", 9);
    t->set_constant("VSeparator", "separation", 9);
    return t;
}

}  // namespace qrv
