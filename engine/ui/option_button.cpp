/*
 * Shows one item of a PopupMenu on the face of a button. The items live in the menu alone; this
 * class adds the chosen index and two flags. Every change of choice goes through select(), which
 * keeps the index, the radio marks, the text and the icon in step. A choice made in the list
 * arrives through index_pressed at on_item_chosen(), the one place that emits item_selected.
 */
#include "engine/ui/option_button.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/popup_menu.h"
#include "engine/ui/text_layout.h"

namespace qrv {

namespace {
constexpr std::string_view TYPES[] = {"OptionButton", "Button", "BaseButton", "Control"};
constexpr float ARROW = 8.0f;
}  // namespace

OptionButton::OptionButton(std::string name) : Button(std::string()) {
    if (!name.empty()) set_name(name);
    set_action_mode(ActionMode::BUTTON_PRESS);
    set_text_alignment(HorizontalAlignment::LEFT);
    popup_ = add_overlay_child(std::make_unique<PopupMenu>("Popup"));
    popup_->index_pressed.connect([this](int32_t i) { on_item_chosen(i); });
    // The menu reports an id, while item_focused carries an index, so it is looked up again here.
    popup_->id_focused.connect([this](int64_t id) { item_focused.emit(popup_->get_item_index(id)); });
    visibility_changed.connect([this] {
        if (!is_visible() && popup_->is_open()) popup_->hide();
    });
}

std::span<const std::string_view> OptionButton::get_theme_type_chain() const {
    return TYPES;
}

void OptionButton::add_item(std::string text, std::optional<int64_t> id) {
    // The count is read before the item goes in, so the third row gets id 2; separators count as
    // rows too.
    popup_->add_radio_check_item(std::move(text), id.value_or(int64_t(popup_->get_item_count())));
    // Also applies after clear() or after the chosen item was removed: the next item added becomes
    // the choice.
    if (selected_ < 0) select(popup_->get_item_count() - 1);
    update_minimum_size();
}

void OptionButton::add_icon_item(TextureRef icon, std::string text, std::optional<int64_t> id) {
    add_item(std::move(text), id);
    popup_->set_item_icon(popup_->get_item_count() - 1, std::move(icon));
    // add_item() may have chosen the new row before it had its icon; choosing it again copies the
    // icon to the button.
    if (selected_ == popup_->get_item_count() - 1) select(selected_);
}

void OptionButton::add_separator(std::string label) {
    popup_->add_separator(std::move(label));
}

void OptionButton::remove_item(int32_t index) {
    if (index < 0 || index >= get_item_count()) return;
    popup_->remove_item(index);
    // The choice follows its item: with 3 chosen, removing row 1 selects 2, removing row 3 selects
    // -1, and removing row 5 changes nothing. No signal is sent.
    if (selected_ == index)
        select(-1);
    else if (selected_ > index)
        select(selected_ - 1);
    update_minimum_size();
}

void OptionButton::clear() {
    popup_->clear();
    select(-1);
    update_minimum_size();
}

int32_t OptionButton::get_item_count() const {
    return popup_->get_item_count();
}

std::string OptionButton::get_item_text(int32_t index) const {
    return popup_->get_item_text(index);
}

void OptionButton::set_item_text(int32_t index, std::string text) {
    popup_->set_item_text(index, std::move(text));
    // The button holds its own copy of the text, which has to be fetched again.
    if (index == selected_) select(index);
    update_minimum_size();
}

int64_t OptionButton::get_item_id(int32_t index) const {
    return popup_->get_item_id(index);
}

int32_t OptionButton::get_item_index(int64_t id) const {
    return popup_->get_item_index(id);
}

void OptionButton::set_item_tooltip(int32_t index, std::string tooltip) {
    popup_->set_item_tooltip(index, std::move(tooltip));
}

std::string OptionButton::get_item_tooltip(int32_t index) const {
    return popup_->get_item_tooltip(index);
}

void OptionButton::set_item_disabled(int32_t index, bool disabled) {
    popup_->set_item_disabled(index, disabled);
}

bool OptionButton::is_item_disabled(int32_t index) const {
    return popup_->is_item_disabled(index);
}

void OptionButton::select(int32_t index) {
    if (index < -1 || index >= get_item_count()) return;
    if (index >= 0 && popup_->is_item_separator(index)) return;
    selected_ = index;
    // With -1 no row matches, so every mark is cleared.
    for (int32_t i = 0; i < get_item_count(); ++i)
        if (popup_->is_item_checkable(i)) popup_->set_item_checked(i, i == index);
    // Null for -1, which leaves the button with no text and no icon.
    const PopupMenu::Item* it = popup_->get_item(index);
    set_text(it ? it->text : std::string());
    set_icon(it ? it->icon : nullptr);
}

int64_t OptionButton::get_selected_id() const {
    return selected_ >= 0 ? popup_->get_item_id(selected_) : -1;
}

bool OptionButton::select_id(int64_t id) {
    // The lookup passes over separators, so select() accepts the index it finds. A disabled item
    // can be chosen this way.
    const int32_t i = popup_->get_item_index(id);
    if (i < 0) return false;
    select(i);
    return true;
}

void OptionButton::set_fit_to_longest_item(bool fit) {
    fit_longest_ = fit;
    update_minimum_size();
}

void OptionButton::on_item_chosen(int32_t index) {
    if (index == selected_ && !allow_reselect_) {
        select(index);  // the radio mark comes back
        return;
    }
    // The choice is stored before the signal, so a handler that reads get_selected() gets the new
    // index.
    select(index);
    item_selected.emit(index);
}

float OptionButton::extra_right() const {
    return ARROW + float(get_theme_constant("arrow_margin"));
}

// Swaps the current text's width in the base size for the widest item's: with 40 now and 65 for
// the longest, 25 is added. The search starts at the current width, so the result never shrinks.
// Separator labels are measured too.
Vector2 OptionButton::get_minimum_size() const {
    Vector2 m = Button::get_minimum_size();
    if (!fit_longest_ || get_clip_text()) return m;
    FontRef font = get_theme_font("font");
    if (!font) return m;
    const int32_t size = get_theme_font_size("font_size");
    const float current = get_text().empty() ? 0.0f : std::ceil(TextLayout::width(*font, get_text(), size));
    float widest = current;
    for (int32_t i = 0; i < get_item_count(); ++i)
        widest = std::max(widest, std::ceil(TextLayout::width(*font, popup_->get_item_text(i), size)));
    m.x += widest - current;
    return m;
}

void OptionButton::show_popup() {
    if (!is_inside_tree() || get_item_count() == 0) return;
    const Rect2 r = get_screen_rect();
    // Has to come before popup(), whose _about_to_popup() step schedules a scroll to the focused
    // row. With no choice, -1 clears the highlight.
    popup_->set_focused_item(selected_);
    popup_->popup({{r.position.x, r.end().y}, {r.size.x, 0.0f}});
}

void OptionButton::_pressed() {
    if (popup_->is_open()) {
        popup_->hide();
        return;
    }
    show_popup();
}

void OptionButton::_draw() {
    Button::_draw();
    // The drop-down arrow at the right of the content.
    const Rect2 box({}, get_size());
    StyleBoxRef normal = get_theme_stylebox("normal");
    const Rect2 content = normal ? normal->get_content_rect(box) : box;
    const Color c = is_disabled() ? get_theme_color("font_disabled_color") : get_theme_color("arrow_color");
    // The triangle is 8 wide and 4 high, so starting 2 above the centre line centres it: a centre
    // at 15 puts the top edge at 13 and the tip at 17.
    const float x = content.end().x - ARROW, y = std::floor(content.get_center().y - ARROW / 4.0f);
    const Vector2 tri[3] = {{x, y}, {x + ARROW, y}, {x + ARROW / 2.0f, y + ARROW / 2.0f}};
    draw_colored_polygon(tri, c);
}

}  // namespace qrv
