/*
 * Pairs a text field with a numeric Range and keeps the two in step. Typed text goes through
 * parse() into set_value(), and a changed value comes back through _value_changed() and
 * refresh_text(). Stepping by arrows, wheel or buttons first commits what is typed. A
 * value_changed handler may free the spin box, so code that goes on after setting a value must
 * check that it still exists, as apply() does.
 */
#include "engine/ui/spin_box.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/object_db.h"
#include "engine/scene/input_event.h"
#include "engine/ui/gui.h"
#include "engine/ui/line_edit.h"

namespace qrv {

namespace {
constexpr std::string_view TYPES[] = {"SpinBox", "Range", "Control"};

// Decimals the step needs (0.25 -> 2, 5 -> 0), at most 6.
int decimals_for(double step) {
    // A step that is zero, negative or NaN gives no hint of precision, so 3 decimals are shown.
    if (!(step > 0.0)) return 3;
    for (int d = 0; d <= 6; ++d) {
        const double k = step * std::pow(10.0, d);
        // The tolerance absorbs binary rounding, as decimal steps are rarely exact. For 0.25 the
        // products are 0.25, 2.5 and 25, and the third is whole, so the answer is 2.
        if (std::fabs(k - std::round(k)) < 1e-6 * std::max(1.0, k)) return d;
    }
    return 6;
}
}  // namespace

SpinBox::SpinBox(std::string name) : Range(std::move(name)) {
    auto e = std::make_unique<LineEdit>();
    e->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    e->set_mouse_filter(MouseFilter::PASS);
    edit_ = add_internal_child(std::move(e));
    edit_->text_submitted.connect([this](const std::string&) { apply(); });
    // Leaving the field commits the text just as submitting it does.
    edit_->focus_exited.connect([this] { apply(); });
    edit_->text_changed.connect([this](const std::string& t) {
        double v = 0.0;
        // Unfinished text such as a lone minus sign fails to parse and leaves the value alone.
        if (update_on_text_changed_ && parse(t, v)) set_value(v);
    });
    edit_->gui_input.connect([this](InputEvent& ev) {
        // Up and Down step the value while typing too.
        if (!editable_) return;
        if (ev.is_action_pressed("ui_up", true) || ev.is_action_pressed("ui_down", true)) {
            // Accepted before the step, since the spin box may be gone afterwards.
            if (Gui* g = get_gui()) g->accept_event();
            step_by(ev.is_action_pressed("ui_up", true) ? 1.0 : -1.0);
        }
    });
    // Nothing has changed the value yet, so the first text must be written here.
    refresh_text();
}

std::span<const std::string_view> SpinBox::get_theme_type_chain() const {
    return TYPES;
}

float SpinBox::buttons_width() const {
    return float(std::max(8, get_theme_constant("buttons_width")));
}

void SpinBox::set_prefix(std::string prefix) {
    prefix_ = std::move(prefix);
    refresh_text();
}

void SpinBox::set_suffix(std::string suffix) {
    suffix_ = std::move(suffix);
    refresh_text();
}

void SpinBox::set_editable(bool editable) {
    editable_ = editable;
    edit_->set_editable(editable);
    queue_redraw();
}

std::string SpinBox::format_value() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals_for(get_step()), get_value());
    return buf;
}

// Writes prefix, number and suffix with single spaces between them: "$", 5 and "kg" give "$ 5 kg".
void SpinBox::refresh_text() {
    std::string t = prefix_.empty() ? "" : prefix_ + " ";
    t += format_value();
    if (!suffix_.empty()) t += " " + suffix_;
    edit_->set_text(t);
}

// Undoes refresh_text(), but the prefix and suffix are optional, so both "$ 2,5 kg" and "2.5" give
// 2.5. On failure `out` is left untouched.
bool SpinBox::parse(const std::string& text, double& out) const {
    std::string t = text;
    if (!prefix_.empty() && t.rfind(prefix_, 0) == 0) t.erase(0, prefix_.size());
    if (!suffix_.empty() && t.size() >= suffix_.size() &&
        t.compare(t.size() - suffix_.size(), suffix_.size(), suffix_) == 0)
        t.erase(t.size() - suffix_.size());
    std::replace(t.begin(), t.end(), ',', '.');  // a decimal comma as typed on a Russian keyboard
    const char* s = t.c_str();
    while (*s == ' ')
        ++s;
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    // No number was found at all, as in an empty field.
    if (end == s) return false;
    while (*end == ' ')
        ++end;
    // Refuses trailing text such as "5x", and the "inf" and "nan" that strtod accepts.
    if (*end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Commits the typed text. Text that does not parse leaves the value as it was and is replaced by
// it. Returns false only when the spin box was freed on the way, after which no member may be
// touched.
bool SpinBox::apply() {
    const ObjectId self = get_instance_id();
    double v = 0.0;
    if (parse(edit_->get_text(), v)) set_value(v);
    // A handler of value_changed may have freed the spin box (a form closing on the change).
    if (!ObjectDB::get(self)) return false;
    refresh_text();
    return true;
}

void SpinBox::step_by(double steps) {
    // Commits first, so typing 7 and pressing Up with a step of 1 gives 8, not a step from the old
    // value.
    if (apply()) set_value(get_value() + steps * std::max(get_step(), 1e-9));
}

void SpinBox::_value_changed(double) {
    refresh_text();
}

Vector2 SpinBox::get_minimum_size() const {
    Vector2 m = edit_->get_combined_minimum_size();
    m.x += buttons_width();
    return m;
}

void SpinBox::_notification(int what) {
    Range::_notification(what);
    if (what == NOTIFICATION_RESIZED || what == NOTIFICATION_THEME_CHANGED) {
        // Keeps the field clear of the buttons: at a width of 100 with buttons of 16, its right
        // edge is at 84. A theme change can alter that width, so it is set again then.
        edit_->set_anchor_and_offset(SIDE_RIGHT, 1.0f, -buttons_width());
    }
}

void SpinBox::_gui_input(InputEvent& event) {
    if (!editable_) return;
    if (auto* mb = event.as<InputEventMouseButton>()) {
        if (!mb->pressed) return;
        // Accepted before the value moves: a handler of the change may free the spin box.
        if (mb->button_index == MouseButton::WHEEL_UP || mb->button_index == MouseButton::WHEEL_DOWN) {
            accept_event();
            step_by(mb->button_index == MouseButton::WHEEL_UP ? 1.0 : -1.0);
            return;
        }
        if (mb->button_index == MouseButton::LEFT && mb->position.x >= get_size().x - buttons_width()) {
            accept_event();
            // The upper half of the strip steps up and the lower half down; at a height of 30, y =
            // 10 is up and y = 15 is down.
            step_by(mb->position.y < get_size().y / 2.0f ? 1.0 : -1.0);
        }
    }
}

void SpinBox::_draw() {
    const Vector2 size = get_size();
    const float bw = buttons_width();
    const Color c = get_theme_color("arrow_color").with_alpha(editable_ ? 1.0f : 0.4f);
    // The arrows shrink with a narrow strip: a width of 16 gives a half-width of 4, a width of 9
    // gives 3.
    const float cx = size.x - bw / 2.0f, half = std::min(4.0f, bw / 3.0f);
    const Vector2 up[3] = {{cx - half, size.y / 2.0f - 3.0f},
                           {cx + half, size.y / 2.0f - 3.0f},
                           {cx, size.y / 2.0f - 3.0f - half}};
    const Vector2 down[3] = {{cx - half, size.y / 2.0f + 3.0f},
                             {cx, size.y / 2.0f + 3.0f + half},
                             {cx + half, size.y / 2.0f + 3.0f}};
    draw_colored_polygon(up, c);
    draw_colored_polygon(down, c);
}

}  // namespace qrv
