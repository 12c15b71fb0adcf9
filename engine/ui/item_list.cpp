/*
 * Keeps a column of equally high text and icon rows with at most one selected, scrolled by an
 * internal bar. Edits to the rows go through changed(), which queues a redraw and refits the bar.
 * Drawing, hit testing and scrolling share row_height(), list_rect() and the rounded bar value, so
 * a click lands on the row seen there. Pointer and key choices end in choose(), which emits
 * item_selected; select() sets the row silently.
 */
#include "engine/ui/item_list.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/input_event.h"
#include "engine/ui/gui.h"
#include "engine/ui/item_rows.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/text_painter.h"
#include "engine/ui/v_scroll_bar.h"

namespace qrv {

namespace {
// Static storage keeps the span returned by get_theme_type_chain() valid after the call.
constexpr std::string_view TYPES[] = {"ItemList", "Control"};
}

ItemList::ItemList(std::string name) : Control(std::move(name)) {
    set_focus_mode(FocusMode::ALL);
    auto bar = std::make_unique<VScrollBar>("Scroll");
    bar->hide();
    // The list hands over ownership here and keeps a plain pointer to the bar.
    bar_ = add_internal_child(std::move(bar));
    // Rows are placed from the bar's value while drawing, so a scroll needs nothing but a redraw.
    bar_->value_changed.connect([this](double) { queue_redraw(); });
}

ItemList::~ItemList() = default;

std::span<const std::string_view> ItemList::get_theme_type_chain() const {
    return TYPES;
}

void ItemList::changed() {
    queue_redraw();
    update_bar();
}

int32_t ItemList::add_item(std::string text, TextureRef icon) {
    Item it;
    it.text = std::move(text);
    it.icon = std::move(icon);
    items_.push_back(std::move(it));
    changed();
    return get_item_count() - 1;
}

// Later rows move down one index, so indices kept by callers go stale. With row 4 selected,
// removing row 2 leaves 3 selected. An index out of range is ignored, and item_selected is not
// emitted even when the selected row goes.
void ItemList::remove_item(int32_t index) {
    if (index < 0 || index >= get_item_count()) return;
    items_.erase(items_.begin() + index);
    // The choice stays on the same row, or goes with it.
    if (selected_ == index)
        selected_ = -1;
    else if (selected_ > index)
        --selected_;
    changed();
}

void ItemList::clear() {
    items_.clear();
    selected_ = -1;
    // Rows added after a clear start from the top instead of the old scroll offset.
    bar_->set_value(0.0);
    changed();
}

// Like the other row setters, this redraws and refits when set_row_field returns true.
void ItemList::set_item_text(int32_t index, std::string value) {
    if (set_row_field(items_, index, &Item::text, std::move(value))) changed();
}

void ItemList::set_item_icon(int32_t index, TextureRef value) {
    if (set_row_field(items_, index, &Item::icon, std::move(value))) changed();
}

void ItemList::set_item_tooltip(int32_t index, std::string value) {
    if (set_row_field(items_, index, &Item::tooltip, std::move(value))) changed();
}

void ItemList::set_item_disabled(int32_t index, bool value) {
    if (set_row_field(items_, index, &Item::disabled, std::move(value))) changed();
}

std::string ItemList::get_item_text(int32_t index) const {
    return index >= 0 && index < get_item_count() ? items_[size_t(index)].text : std::string();
}

std::string ItemList::get_item_tooltip(int32_t index) const {
    return index >= 0 && index < get_item_count() ? items_[size_t(index)].tooltip : std::string();
}

bool ItemList::is_item_disabled(int32_t index) const {
    return index >= 0 && index < get_item_count() && items_[size_t(index)].disabled;
}

void ItemList::set_fixed_icon_size(Vector2i size) {
    // A zero on either axis turns the box off and icons keep their own size: (-5, 32) is stored as
    // (0, 32), which means no box.
    icon_box_ = {std::clamp(size.x, 0, 4096), std::clamp(size.y, 0, 4096)};
    changed();
}

// Unlike choose(), this takes a disabled row, does not scroll to it and emits nothing. -1 clears
// the selection.
void ItemList::select(int32_t index) {
    if (index < -1 || index >= get_item_count() || index == selected_) return;
    selected_ = index;
    queue_redraw();
}

Vector2 ItemList::icon_size(const Item& it) const {
    if (!it.icon) return {};
    const Vector2 own = it.icon->get_sizev();
    if (icon_box_.x <= 0 || icon_box_.y <= 0 || own.x <= 0.0f || own.y <= 0.0f) return own;
    // Fitted inside the box, keeping the picture's shape.
    const float k = std::min(float(icon_box_.x) / own.x, float(icon_box_.y) / own.y);
    // A 64x48 icon in a 32x32 box gets k = min(0.5, 0.67) = 0.5 and becomes 32x24; a 16x16 one is
    // enlarged to 32x32.
    return (own * k).round();
}

// One height serves all rows, so a position converts to an index by division. With an icon box its
// height counts even if no row has an icon; otherwise the tallest icon does. Rounding up keeps row
// edges on whole units: 17.5 plus a separation of 4 gives 22.
float ItemList::row_height() const {
    float h = 0.0f;
    if (FontRef font = get_theme_font("font")) h = font->get_height(get_theme_font_size("font_size"));
    if (icon_box_.x > 0 && icon_box_.y > 0) {
        h = std::max(h, float(icon_box_.y));
    } else {
        for (const Item& it : items_)
            if (it.icon) h = std::max(h, it.icon->get_sizev().y);
    }
    return std::ceil(h + float(get_theme_constant("v_separation")));
}

float ItemList::content_height() const {
    return row_height() * float(items_.size());
}

Rect2 ItemList::list_rect() const {
    Rect2 r({}, get_size());
    if (StyleBoxRef s = get_theme_stylebox("panel")) r = s->get_content_rect(r);
    if (bar_ && bar_->is_visible()) r.size.x = std::max(0.0f, r.size.x - bar_->get_combined_minimum_size().x);
    return r;
}

// Has to run after whatever alters the row count, row height or inner panel height, or the bar
// would keep an outdated range.
void ItemList::update_bar() {
    if (!bar_) return;
    Rect2 full({}, get_size());
    if (StyleBoxRef s = get_theme_stylebox("panel")) full = s->get_content_rect(full);
    bar_->fit_right_edge(content_height(), full.size.y);
}

// The result is not cut to the list and may lie outside it. With the list top at 4, rows 20 high
// and a scroll of 25, row 3 starts at 4 + 60 - 25 = 39.
Rect2 ItemList::get_item_rect(int32_t index) const {
    if (index < 0 || index >= get_item_count()) return {};
    const Rect2 list = list_rect();
    const float h = row_height();
    const float scroll = bar_->is_visible() ? std::round(float(bar_->get_value())) : 0.0f;
    return {list.position.x, list.position.y + h * float(index) - scroll, list.size.x, h};
}

int32_t ItemList::get_item_at_position(Vector2 p) const {
    const Rect2 list = list_rect();
    if (!list.has_point(p) || items_.empty()) return -1;
    const float h = row_height();
    if (h <= 0.0f) return -1;
    // Rounded exactly as in get_item_rect(). For rows 20 high and a scroll of 30, a point 15 below
    // the list top gives 45 / 20 = 2.25, so row 2.
    const float scroll = bar_->is_visible() ? std::round(float(bar_->get_value())) : 0.0f;
    const float row = std::floor((p.y - list.position.y + scroll) / h);
    return row >= 0.0f && row < float(items_.size()) ? int32_t(row) : -1;
}

// Scrolls by just the amount that sticks out. In a list 100 high, a row spanning 120 to 140 raises
// the value by 40 and ends flush with the bottom.
void ItemList::ensure_current_is_visible() {
    if (selected_ < 0 || !bar_->is_visible()) return;
    const Rect2 list = list_rect();
    const Rect2 r = get_item_rect(selected_);
    double v = bar_->get_value();
    if (r.position.y < list.position.y) v -= list.position.y - r.position.y;
    if (r.end().y > list.end().y) v += r.end().y - list.end().y;
    bar_->set_value(v);
}

// A row without its own tooltip, or a point off the rows, falls back to the control's tooltip.
std::string ItemList::get_tooltip(Vector2 point) const {
    const int32_t i = get_item_at_position(point);
    return i >= 0 && !items_[size_t(i)].tooltip.empty() ? items_[size_t(i)].tooltip : get_tooltip_text();
}

Vector2 ItemList::get_minimum_size() const {
    // The rows scroll: only the frame and one row are needed.
    Vector2 m{0.0f, row_height()};
    if (StyleBoxRef s = get_theme_stylebox("panel")) m += s->get_minimum_size();
    return m;
}

void ItemList::choose(int32_t index) {
    if (index < 0 || index >= get_item_count() || items_[size_t(index)].disabled) return;
    selected_ = index;
    queue_redraw();
    ensure_current_is_visible();
    // Emitted last, since a handler may free the list; nothing here or in the callers touches a
    // member afterwards.
    item_selected.emit(index);
}

void ItemList::step(int32_t dir) {
    // Disabled rows are skipped and the ends do not wrap. With nothing selected (-1), stepping
    // down starts at row 0, while stepping up starts at -2 and stops at once.
    for (int32_t i = selected_ + dir; i >= 0 && i < get_item_count(); i += dir)
        if (!items_[size_t(i)].disabled) {
            choose(i);
            return;
        }
}

void ItemList::_gui_input(InputEvent& event) {
    if (event.as<InputEventMouseMotion>()) {
        queue_redraw();  // the row under the pointer lights up
        return;
    }
    if (auto* mb = event.as<InputEventMouseButton>()) {
        if (!mb->pressed) return;
        if (mb->button_index == MouseButton::WHEEL_UP || mb->button_index == MouseButton::WHEEL_DOWN) {
            if (!bar_->is_visible()) return;
            const double before = bar_->get_value();
            // Three rows a notch, but at least 8 units: rows 20 high scroll by 60.
            const double rows = std::max(8.0, double(row_height()) * 3.0);
            bar_->set_value(before + (mb->button_index == MouseButton::WHEEL_UP ? -rows : rows));
            // A bar already at its end leaves the event unused, so it can climb to a parent that
            // scrolls.
            if (bar_->get_value() != before) accept_event();
            return;
        }
        if (mb->button_index != MouseButton::LEFT) return;
        accept_event();
        const int32_t i = get_item_at_position(mb->position);
        // Clicking the selected row again emits nothing, and a click below the last row gives -1,
        // which choose() rejects.
        if (i != selected_) choose(i);
        return;
    }
    // Keys: the event is used before a choice, whose handler may free the list.
    if (event.is_action_pressed("ui_down", true)) {
        // Used even when no further row can be chosen, so the arrow does not move the focus away
        // at the ends of the list.
        accept_event();
        step(1);
    } else if (event.is_action_pressed("ui_up", true)) {
        accept_event();
        step(-1);
    }
}

void ItemList::_notification(int what) {
    Control::_notification(what);
    if (what == NOTIFICATION_RESIZED || what == NOTIFICATION_THEME_CHANGED) update_bar();
    if (what == NOTIFICATION_MOUSE_EXIT) queue_redraw();
}

void ItemList::_draw() {
    const Rect2 box({}, get_size());
    if (StyleBoxRef s = get_theme_stylebox("panel")) s->draw(*this, box);
    FontRef font = get_theme_font("font");
    // Without a font the panel is all that gets drawn: no rows, no focus frame.
    if (!font) return;
    const int32_t size = get_theme_font_size("font_size");
    const Rect2 list = list_rect();
    const float hsep = float(get_theme_constant("h_separation"));
    // The icon column has one width for all rows, so texts line up even where a row has no icon.
    float icon_w = float(icon_box_.x);
    if (icon_box_.x <= 0 || icon_box_.y <= 0) {
        icon_w = 0.0f;
        for (const Item& it : items_)
            if (it.icon) icon_w = std::max(icon_w, it.icon->get_sizev().x);
    }
    int32_t hover = -1;
    if (is_hovered())
        if (Gui* gui = get_gui())
            hover = get_item_at_position(
                get_screen_transform().affine_inverse().xform(gui->get_last_mouse_position()));
    for (int32_t i = 0; i < get_item_count(); ++i) {
        // Rows are cut to the list here: a scrolled list draws nothing past its frame.
        const Rect2 r = get_item_rect(i);
        const Rect2 shown = r.intersection(list);
        if (!shown.has_area()) continue;
        const Item& it = items_[size_t(i)];
        // Selection wins over hover, and a disabled row does not light up.
        const char* style = i == selected_ ? "selected" : (i == hover && !it.disabled) ? "hovered" : nullptr;
        if (style)
            if (StyleBoxRef s = get_theme_stylebox(style)) s->draw(*this, shown);
        float x = r.position.x + 4.0f;
        if (icon_w > 0.0f) {
            // The icon is drawn without a clip, so it waits until the whole row is visible; the
            // text below is clipped to the visible part instead.
            if (it.icon && shown == r) {
                const Vector2 is = icon_size(it);
                const Vector2 at{std::floor(x + (icon_w - is.x) / 2.0f),
                                 std::floor(r.get_center().y - is.y / 2.0f)};
                draw_texture_rect(it.icon, {at, is}, false, Color(1, 1, 1, it.disabled ? 0.4f : 1.0f));
            }
            x += icon_w + hsep;
        }
        const Color color = it.disabled      ? get_theme_color("font_disabled_color")
                            : i == selected_ ? get_theme_color("font_selected_color")
                                             : get_theme_color("font_color");
        // A row 200 wide starting at 0, with icons 16 wide and a separation of 4, puts the text at
        // 24 and leaves 172.
        const float room = std::max(0.0f, r.end().x - 4.0f - x);
        const std::string text =
            TextLayout::trim(*font, it.text, room, size, TextOverrunBehavior::TRIM_ELLIPSIS);
        // Text is placed by its baseline: the line is centred in the row, then lowered by the
        // ascent.
        const Vector2 at{x, std::floor(r.position.y + (r.size.y - font->get_height(size)) / 2.0f) +
                                font->get_ascent(size)};
        TextPainter::draw_line(*this, *font, at.round(), text, size, color, 0, {0, 0, 0, 1}, &shown);
    }
    // Drawn last so the rows do not cover the frame.
    if (has_focus() && get_gui() && get_gui()->is_focus_visible())
        if (StyleBoxRef s = get_theme_stylebox("focus")) s->draw(*this, box);
}

}  // namespace qrv
