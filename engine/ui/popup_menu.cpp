/*
 * Keeps a list of rows and turns pointer and key input into a choice among them. Edits to the rows
 * end in changed(), which refreshes drawing and size. Geometry is not cached: item_height() and
 * list_rect() feed measuring, hit tests, scrolling and drawing, so these agree as long as they
 * share them. focused_ is the highlighted row and scroll_ the pixels the rows are moved up. Mouse
 * and keys both move focused_, and both end in activate_item(), which closes the menu if its flags
 * say so and then emits the signals.
 */
#include "engine/ui/popup_menu.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object_db.h"
#include "engine/scene/input_event.h"
#include "engine/ui/item_rows.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/text_painter.h"

namespace qrv {

namespace {
constexpr std::string_view TYPES[] = {"PopupMenu", "Popup", "Control"};
constexpr float CHECK_SIZE = 12.0f;
}  // namespace

PopupMenu::PopupMenu(std::string name) : Popup(std::move(name)) {
    // Popup::_popped_up() grabs the focus only when the mode is not NONE; the arrow keys depend on
    // this.
    set_focus_mode(FocusMode::ALL);
    set_default_cursor_shape(CursorShape::POINTING_HAND);
}

std::span<const std::string_view> PopupMenu::get_theme_type_chain() const {
    return TYPES;
}

void PopupMenu::changed() {
    queue_redraw();
    update_minimum_size();
    // An open menu has to follow its rows at once, since popup() sets the size just when it is
    // called.
    if (is_open()) reset_size();
}

void PopupMenu::add_item(std::string text, std::optional<int64_t> id) {
    Item it;
    it.text = std::move(text);
    it.id = id.value_or(int64_t(items_.size()));
    items_.push_back(std::move(it));
    changed();
}

void PopupMenu::add_icon_item(TextureRef icon, std::string text, std::optional<int64_t> id) {
    add_item(std::move(text), id);
    items_.back().icon = std::move(icon);
    // add_item() refreshed the menu before the icon was there; the icon can make the row taller
    // and the menu wider.
    changed();
}

void PopupMenu::add_check_item(std::string text, std::optional<int64_t> id) {
    add_item(std::move(text), id);
    items_.back().checkable = Checkable::CHECK;
}

void PopupMenu::add_radio_check_item(std::string text, std::optional<int64_t> id) {
    add_item(std::move(text), id);
    items_.back().checkable = Checkable::RADIO;
}

void PopupMenu::add_separator(std::string label) {
    Item it;
    it.text = std::move(label);
    // Separators take an id like other rows, but get_item_index() passes over them.
    it.id = int64_t(items_.size());
    it.separator = true;
    items_.push_back(std::move(it));
    changed();
}

void PopupMenu::remove_item(int32_t index) {
    if (index < 0 || index >= get_item_count()) return;
    items_.erase(items_.begin() + index);
    // Keeps focused_ inside the list: with the last of 4 rows focused and removed, 3 is no longer
    // below the count and becomes -1.
    if (focused_ >= get_item_count()) focused_ = -1;
    changed();
}

void PopupMenu::clear() {
    items_.clear();
    focused_ = -1;
    scroll_ = 0.0f;
    changed();
}

// The pointer leads into the vector, so adding or removing rows makes it invalid. Null for an
// index out of range, which the getters below turn into their defaults.
const PopupMenu::Item* PopupMenu::get_item(int32_t index) const {
    return index >= 0 && index < get_item_count() ? &items_[size_t(index)] : nullptr;
}

void PopupMenu::set_item_text(int32_t index, std::string value) {
    if (set_row_field(items_, index, &Item::text, std::move(value))) changed();
}

void PopupMenu::set_item_id(int32_t index, int64_t value) {
    if (set_row_field(items_, index, &Item::id, std::move(value))) changed();
}

void PopupMenu::set_item_icon(int32_t index, TextureRef value) {
    if (set_row_field(items_, index, &Item::icon, std::move(value))) changed();
}

void PopupMenu::set_item_tooltip(int32_t index, std::string value) {
    if (set_row_field(items_, index, &Item::tooltip, std::move(value))) changed();
}

void PopupMenu::set_item_disabled(int32_t index, bool value) {
    if (set_row_field(items_, index, &Item::disabled, std::move(value))) changed();
}

void PopupMenu::set_item_checked(int32_t index, bool value) {
    if (set_row_field(items_, index, &Item::checked, std::move(value))) changed();
}

void PopupMenu::set_item_as_checkable(int32_t index, bool checkable) {
    if (index < 0 || index >= get_item_count()) return;
    // Turning this on for a radio row makes it a check row. The checked flag stays as it was, even
    // when the row stops being checkable.
    items_[size_t(index)].checkable = checkable ? Checkable::CHECK : Checkable::NONE;
    changed();
}

std::string PopupMenu::get_item_text(int32_t index) const {
    const Item* it = get_item(index);
    return it ? it->text : std::string();
}

int64_t PopupMenu::get_item_id(int32_t index) const {
    const Item* it = get_item(index);
    // An item may also carry -1 as its real id, so this value alone does not prove that the index
    // was out of range.
    return it ? it->id : -1;
}

// When ids repeat, the first row in list order wins.
int32_t PopupMenu::get_item_index(int64_t id) const {
    for (int32_t i = 0; i < get_item_count(); ++i)
        if (!items_[size_t(i)].separator && items_[size_t(i)].id == id) return i;
    return -1;
}

std::string PopupMenu::get_item_tooltip(int32_t index) const {
    const Item* it = get_item(index);
    return it ? it->tooltip : std::string();
}

bool PopupMenu::is_item_disabled(int32_t index) const {
    const Item* it = get_item(index);
    return it && it->disabled;
}

bool PopupMenu::is_item_checked(int32_t index) const {
    const Item* it = get_item(index);
    return it && it->checked;
}

bool PopupMenu::is_item_checkable(int32_t index) const {
    const Item* it = get_item(index);
    return it && it->checkable != Checkable::NONE;
}

bool PopupMenu::is_item_separator(int32_t index) const {
    const Item* it = get_item(index);
    return it && it->separator;
}

// The common test for hovering, key steps and activation. set_focused_item() does not apply it.
bool PopupMenu::selectable(int32_t index) const {
    const Item* it = get_item(index);
    return it && !it->separator && !it->disabled;
}

float PopupMenu::item_height(int32_t index) const {
    const Item& it = items_[size_t(index)];
    const float vsep = float(get_theme_constant("v_separation"));
    // A bare line needs no text height: a separation of 4 gives 5, one of 10 gives 10.
    if (it.separator && it.text.empty()) return std::max(5.0f, vsep);
    float h = 0.0f;
    if (FontRef font = get_theme_font("font")) h = font->get_height(get_theme_font_size("font_size"));
    if (it.icon) h = std::max(h, it.icon->get_sizev().y);
    // The taller of font and icon counts: font 17.2, icon 16 and separation 4 make 21.2, rounded
    // up to 22.
    return std::ceil(h + vsep);
}

float PopupMenu::content_height() const {
    float h = 0.0f;
    for (int32_t i = 0; i < get_item_count(); ++i)
        h += item_height(i);
    return h;
}

Rect2 PopupMenu::list_rect() const {
    Rect2 r({}, get_size());
    if (StyleBoxRef s = get_theme_stylebox("panel")) r = s->get_content_rect(r);
    return r;
}

// Adds up the columns that _draw() lays out: start padding, check box, icon, text, end padding.
// Both must change together, or text gets cut.
Vector2 PopupMenu::get_minimum_size() const {
    FontRef font = get_theme_font("font");
    const int32_t size = get_theme_font_size("font_size");
    const float hsep = float(get_theme_constant("h_separation"));
    bool checks = false, icons = false;
    float text_w = 0.0f, icon_w = 0.0f;
    for (const Item& it : items_) {
        // One checkable row reserves the box column for all rows, so that the texts line up.
        checks = checks || it.checkable != Checkable::NONE;
        if (it.icon) {
            icons = true;
            icon_w = std::max(icon_w, it.icon->get_sizev().x);
        }
        if (font) text_w = std::max(text_w, std::ceil(TextLayout::width(*font, it.text, size)));
    }
    float w =
        float(get_theme_constant("item_start_padding") + get_theme_constant("item_end_padding")) + text_w;
    // With paddings 6 and 6, text 50, separation 4 and icons 16 wide: 62, then 78 with boxes, then
    // 98 with icons.
    if (checks) w += CHECK_SIZE + hsep;
    if (icons) w += icon_w + hsep;
    Vector2 m{w, content_height()};
    if (StyleBoxRef s = get_theme_stylebox("panel")) m += s->get_minimum_size();
    // A long list scrolls rather than leave the view.
    if (is_inside_tree()) {
        const Rect2 view = get_viewport_rect();
        // In a view 600 high, a list of 900 is held to 592. In a view 30 high the limit is 40, not
        // 22.
        if (view.has_area()) m.y = std::min(m.y, std::max(40.0f, view.size.y - 8.0f));
    }
    return m;
}

Rect2 PopupMenu::get_item_rect(int32_t index) const {
    if (index < 0 || index >= get_item_count()) return {};
    const Rect2 list = list_rect();
    // The result is not cut to the list, so a scrolled row may lie partly or wholly outside. With
    // the list at 4, rows 20 high and a scroll of 30, row 2 starts at 14.
    float y = list.position.y - scroll_;
    for (int32_t i = 0; i < index; ++i)
        y += item_height(i);
    return {list.position.x, y, list.size.x, item_height(index)};
}

int32_t PopupMenu::get_item_at_position(Vector2 p) const {
    const Rect2 list = list_rect();
    // Rows scrolled under the panel's border must not be hit there, so the list area is tested
    // first.
    if (!list.has_point(p)) return -1;
    float y = list.position.y - scroll_;
    for (int32_t i = 0; i < get_item_count(); ++i) {
        const float h = item_height(i);
        // The lower edge belongs to the next row, so no point hits two rows.
        if (p.y >= y && p.y < y + h) return i;
        y += h;
    }
    return -1;
}

void PopupMenu::scroll_to_item(int32_t index) {
    if (index < 0 || index >= get_item_count()) return;
    const Rect2 list = list_rect();
    const Rect2 r = get_item_rect(index);
    // Moves by just what is missing: a row starting 15 above the list lowers the scroll by 15, one
    // ending 20 below it raises the scroll by 20.
    if (r.position.y < list.position.y) scroll_ -= list.position.y - r.position.y;
    if (r.end().y > list.end().y) scroll_ += r.end().y - list.end().y;
    // The inner maximum keeps the upper bound from going below zero when the rows are shorter than
    // the list, as std::clamp needs ordered bounds.
    scroll_ = std::clamp(scroll_, 0.0f, std::max(0.0f, content_height() - list.size.y));
    queue_redraw();
}

void PopupMenu::set_focused_item(int32_t index) {
    // -1 clears the highlight. Disabled rows are accepted, as OptionButton passes its current
    // choice without a test.
    if (index < -1 || index >= get_item_count()) return;
    // Repeated motion over one row stops here, so id_focused is emitted once per change and the
    // list does not scroll again.
    if (focused_ == index) return;
    focused_ = index;
    queue_redraw();
    if (index >= 0) {
        scroll_to_item(index);
        id_focused.emit(items_[size_t(index)].id);
    }
}

void PopupMenu::step_focus(int32_t dir) {
    const int32_t n = get_item_count();
    if (n == 0) return;
    int32_t i = focused_;
    // At most n tries, so a list with nothing selectable ends with the focus unchanged.
    for (int32_t k = 0; k < n; ++k) {
        // Without a focus, down begins at the first row and up at the last. Otherwise it wraps: in
        // 4 rows, up from 0 gives (0 - 1 + 4) % 4 = 3.
        i = i < 0 ? (dir > 0 ? 0 : n - 1) : (i + dir + n) % n;
        if (selectable(i)) {
            set_focused_item(i);
            return;
        }
    }
}

void PopupMenu::activate_item(int32_t index) {
    if (!selectable(index)) return;
    Item& it = items_[size_t(index)];
    if (it.checkable == Checkable::RADIO) {
        // Marks this row alone; clearing the other radio rows is left to the listener, as
        // OptionButton::select() does.
        it.checked = true;
    } else if (it.checkable == Checkable::CHECK) {
        it.checked = !it.checked;
    }
    queue_redraw();
    // Copied out now, because handlers run by hide() may change the rows and leave the reference
    // dangling.
    const int64_t id = it.id;
    const bool close = it.checkable != Checkable::NONE ? hide_on_checkable_ : hide_on_item_;
    // A handler may free the menu (a context menu made for one choice).
    const ObjectId self = get_instance_id();
    // Closing comes first, so popup_hide arrives before id_pressed and index_pressed.
    if (close) hide();
    if (!ObjectDB::get(self)) return;
    id_pressed.emit(id);
    // Tested again, since an id_pressed handler may free the menu as well.
    if (ObjectDB::get(self)) index_pressed.emit(index);
}

void PopupMenu::_about_to_popup() {
    press_seen_ = false;
    moved_over_items_ = false;
    scroll_ = 0.0f;
    // popup() sets the size after this call, and scrolling needs the final list height, so the
    // scroll is deferred.
    if (focused_ >= 0) call_deferred([this] { scroll_to_item(focused_); });
}

std::string PopupMenu::get_tooltip(Vector2 point) const {
    const int32_t i = get_item_at_position(point);
    // A row answers with its own tooltip even when that is empty; the menu's tooltip serves the
    // area outside the rows.
    return i >= 0 ? items_[size_t(i)].tooltip : get_tooltip_text();
}

void PopupMenu::_gui_input(InputEvent& event) {
    if (auto* mm = event.as<InputEventMouseMotion>()) {
        const int32_t i = get_item_at_position(mm->position);
        // Over a separator or a disabled row the last highlight stays.
        if (i >= 0 && selectable(i)) {
            // Set only when the pointer reaches a row other than the focused one. Until then,
            // releasing the press that opened the list chooses nothing, even if the list appeared
            // under the pointer.
            if (i != focused_) moved_over_items_ = true;
            set_focused_item(i);
        }
        accept_event();
        return;
    }
    if (auto* mb = event.as<InputEventMouseButton>()) {
        if (mb->pressed &&
            (mb->button_index == MouseButton::WHEEL_UP || mb->button_index == MouseButton::WHEEL_DOWN)) {
            const float step = item_height(0) * 2.0f;
            scroll_ += mb->button_index == MouseButton::WHEEL_UP ? -step : step;
            // The same range as in scroll_to_item(), so wheel and keys stop at the same ends.
            scroll_ = std::clamp(scroll_, 0.0f, std::max(0.0f, content_height() - list_rect().size.y));
            queue_redraw();
            accept_event();
            return;
        }
        if (mb->button_index != MouseButton::LEFT) return;
        if (mb->pressed) press_seen_ = true;
        accept_event();
        if (!mb->pressed && !mb->canceled && (press_seen_ || moved_over_items_)) {
            // A release chooses: after a press on the list, or after dragging onto it from the
            // button that opened it. Choosing may free the menu: nothing follows it.
            activate_item(get_item_at_position(mb->position));
        }
        return;
    }
    if (event.is_action_pressed("ui_down", true)) {
        step_focus(1);
        accept_event();
    } else if (event.is_action_pressed("ui_up", true)) {
        step_focus(-1);
        accept_event();
    } else if (event.is_action_pressed("ui_accept")) {
        // Accepted before activating, because a handler may free the menu.
        accept_event();
        activate_item(focused_);
    }
}

void PopupMenu::_draw() {
    const Rect2 box({}, get_size());
    if (StyleBoxRef s = get_theme_stylebox("panel")) s->draw(*this, box);
    FontRef font = get_theme_font("font");
    if (!font) return;
    const int32_t size = get_theme_font_size("font_size");
    const Rect2 list = list_rect();
    const float hsep = float(get_theme_constant("h_separation"));
    const float start = float(get_theme_constant("item_start_padding"));
    // The same column widths as in get_minimum_size(), found again from the rows.
    bool checks = false, icons = false;
    float icon_w = 0.0f;
    for (const Item& it : items_) {
        checks = checks || it.checkable != Checkable::NONE;
        if (it.icon) {
            icons = true;
            icon_w = std::max(icon_w, it.icon->get_sizev().x);
        }
    }
    for (int32_t i = 0; i < get_item_count(); ++i) {
        // Items are cut to the list here: a scrolled list draws nothing past its panel.
        const Rect2 r = get_item_rect(i);
        const Rect2 shown = r.intersection(list);
        // Rows scrolled fully out of the list are skipped.
        if (!shown.has_area()) continue;
        const Item& it = items_[size_t(i)];
        if (it.separator) {
            const Color c = get_theme_color("separator_color");
            // Inset by 4 on each side and cut to the list, so it cannot show over the border while
            // scrolling.
            const Rect2 line =
                Rect2{r.position.x + 4.0f, std::floor(r.get_center().y), r.size.x - 8.0f, 1.0f}.intersection(
                    list);
            if (line.has_area()) draw_rect(line, c);
            if (!it.text.empty()) {
                const float w = TextLayout::width(*font, it.text, size);
                const Vector2 at{std::floor(r.get_center().x - w / 2.0f),
                                 std::floor(r.position.y + (r.size.y - font->get_height(size)) / 2.0f) +
                                     font->get_ascent(size)};
                TextPainter::draw_line(*this, *font, at, it.text, size,
                                       get_theme_color("font_disabled_color"), 0, {0, 0, 0, 1}, &list);
            }
            continue;
        }
        // A disabled row can hold the focus but gets neither the hover box nor the hover colour.
        const bool hot = i == focused_ && !it.disabled;
        if (hot)
            if (StyleBoxRef s = get_theme_stylebox("hover")) s->draw(*this, shown);
        float x = r.position.x + start;
        // Boxes and icons are drawn without a clip rectangle, so they appear only on rows that are
        // fully visible. The hover box and the text are cut instead.
        const bool whole = shown == r;
        if (checks && whole) {
            const Rect2 cb{{x, std::floor(r.get_center().y - CHECK_SIZE / 2.0f)}, {CHECK_SIZE, CHECK_SIZE}};
            if (it.checkable != Checkable::NONE) {
                // Half of 12 is 6, which rounds the square into a circle for radio rows; check
                // rows keep slightly rounded corners.
                const int32_t radius = it.checkable == Checkable::RADIO ? int32_t(CHECK_SIZE / 2.0f) : 2;
                StyleBoxFlat(Color(0, 0, 0, 0.25f), get_theme_color("separator_color").with_alpha(0.9f), 1,
                             radius)
                    .draw(*this, cb);
                // The mark is the box shrunk by 3 on each side, 6 wide. For radio rows the radius
                // becomes 6 - 3 = 3, again half the width, so the dot is round.
                if (it.checked)
                    StyleBoxFlat(get_theme_color("check_color"), Color(0, 0, 0, 0), 0,
                                 radius > 2 ? radius - 3 : 1)
                        .draw(*this, cb.grow(-3.0f));
            }
        }
        // Advances even when this row has no box, to keep the texts in one column.
        if (checks) x += CHECK_SIZE + hsep;
        if (icons) {
            if (it.icon && whole) {
                const Vector2 is = it.icon->get_sizev();
                draw_texture_rect(it.icon, {{x, std::floor(r.get_center().y - is.y / 2.0f)}, is}, false,
                                  Color(1, 1, 1, it.disabled ? 0.4f : 1.0f));
            }
            // Advances by the widest icon, not this row's own.
            x += icon_w + hsep;
        }
        const Color color = it.disabled ? get_theme_color("font_disabled_color")
                            : hot       ? get_theme_color("font_hover_color")
                                        : get_theme_color("font_color");
        // The text is placed by its baseline: a row at 40 that is 24 high, with font height 16 and
        // ascent 12, gives 44 + 12 = 56.
        const Vector2 at{x, std::floor(r.position.y + (r.size.y - font->get_height(size)) / 2.0f) +
                                font->get_ascent(size)};
        // Text may run into half of the end padding before it is cut: a row 100 wide with padding
        // 8 clips at 96.
        const Rect2 clip = Rect2{
            r.position,
            {r.size.x - float(get_theme_constant("item_end_padding")) / 2.0f,
             r.size.y}}.intersection(list);
        TextPainter::draw_line(*this, *font, at.round(), it.text, size, color, 0, {0, 0, 0, 1}, &clip);
    }
}

}  // namespace qrv
