/*
 * Keeps two hidden bars as internal children and uses their values as the scroll offsets, so
 * wheel, finger, focus and direct calls all scroll by changing a bar's value. A change of value
 * reaches place_content(), which moves the content without a new layout. _sort_children() does the
 * full pass: it decides which bars show, sizes the content, then sets each bar's range and page
 * from the result. While those ranges are being set, placing_ mutes place_content(), because the
 * sort places the content itself at the end.
 */
#include "engine/ui/scroll_container.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/input_event.h"
#include "engine/ui/gui.h"
#include "engine/ui/h_scroll_bar.h"
#include "engine/ui/v_scroll_bar.h"

namespace qrv {

namespace {
// Static storage, so the span handed out by get_theme_type_chain() stays valid after the call.
constexpr std::string_view TYPES[] = {"ScrollContainer", "Container", "Control"};
}

// The raw bar pointers are kept for the container's whole life, while the child list takes the
// unique_ptr. Both bars start hidden, and the first sort decides whether they show.
ScrollContainer::ScrollContainer(std::string name) : Container(std::move(name)) {
    set_clip_contents(true);
    set_mouse_filter(MouseFilter::STOP);
    auto v = std::make_unique<VScrollBar>("VScroll");
    auto h = std::make_unique<HScrollBar>("HScroll");
    v->hide();
    h->hide();
    v_bar_ = add_internal_child(std::move(v));
    h_bar_ = add_internal_child(std::move(h));
    // The new value is ignored here, since place_content() reads both offsets back from the bars.
    v_bar_->value_changed.connect([this](double) { place_content(); });
    h_bar_->value_changed.connect([this](double) { place_content(); });
}

ScrollContainer::~ScrollContainer() = default;

std::span<const std::string_view> ScrollContainer::get_theme_type_chain() const {
    return TYPES;
}

ScrollBar* ScrollContainer::get_v_scroll_bar() const {
    return v_bar_;
}

ScrollBar* ScrollContainer::get_h_scroll_bar() const {
    return h_bar_;
}

Control* ScrollContainer::get_content() const {
    const std::vector<Control*> kids = get_sortable_children();
    return kids.empty() ? nullptr : kids.front();
}

void ScrollContainer::_enter_tree() {
    Container::_enter_tree();
    // The focus signal belongs to the Gui, so the connection is made on entering the tree and
    // dropped in _exit_tree(). Without a Gui nothing is connected.
    if (Gui* gui = get_gui())
        focus_connection_ = gui->focus_changed.connect(this, [this](Control* c) { on_focus_changed(c); });
}

void ScrollContainer::_exit_tree() {
    // Done before the base class handles the exit, the reverse of the order in _enter_tree().
    if (Gui* gui = get_gui()) gui->focus_changed.disconnect(focus_connection_);
    focus_connection_ = {};
    Container::_exit_tree();
}

void ScrollContainer::set_horizontal_scroll_mode(ScrollMode mode) {
    h_mode_ = mode;
    // The mode decides both whether the content's minimum counts in this container's own minimum
    // and whether a bar shows, hence a new minimum and a new sort.
    update_minimum_size();
    queue_sort();
}

void ScrollContainer::set_vertical_scroll_mode(ScrollMode mode) {
    v_mode_ = mode;
    update_minimum_size();
    queue_sort();
}

void ScrollContainer::set_scroll_deadzone(float pixels) {
    // NaN and infinity leave the old dead zone in place; a negative number becomes 0, so -3 is
    // stored as 0.
    if (std::isfinite(pixels)) deadzone_ = std::max(0.0f, pixels);
}

float ScrollContainer::get_h_scroll() const {
    return float(h_bar_->get_value());
}

float ScrollContainer::get_v_scroll() const {
    return float(v_bar_->get_value());
}

void ScrollContainer::set_h_scroll(float pixels) {
    // Going through the bar keeps the drawn grabber, the stored offset and the content's position
    // in agreement.
    h_bar_->set_value(pixels);
}

void ScrollContainer::set_v_scroll(float pixels) {
    v_bar_->set_value(pixels);
}

// Takes the largest minimum among the sortable children on each axis, then counts it only where
// scrolling is DISABLED. Only a SHOW_ALWAYS bar adds its thickness: an AUTO bar may come and go
// without changing the minimum. With a content minimum of 300 x 200, horizontal DISABLED and
// vertical SHOW_ALWAYS with a bar 10 wide, the result is 310 x 0 plus the panel's margins.
Vector2 ScrollContainer::get_minimum_size() const {
    Vector2 content;
    for (Control* c : get_sortable_children()) {
        const Vector2 m = c->get_combined_minimum_size();
        content = {std::max(content.x, m.x), std::max(content.y, m.y)};
    }
    Vector2 min;
    if (!v_bar_ || !h_bar_) return min;  // still being built
    const float t_v = v_bar_->get_combined_minimum_size().x, t_h = h_bar_->get_combined_minimum_size().y;
    if (h_mode_ == ScrollMode::DISABLED) min.x = content.x;
    if (v_mode_ == ScrollMode::DISABLED) min.y = content.y;
    if (v_mode_ == ScrollMode::SHOW_ALWAYS) min.x += t_v;
    if (h_mode_ == ScrollMode::SHOW_ALWAYS) min.y += t_h;
    if (StyleBoxRef s = get_theme_stylebox("panel")) min += s->get_minimum_size();
    return min;
}

// Uses the bars' present visibility and size, so it describes the last completed sort;
// ensure_control_visible() flushes the layout before asking.
Rect2 ScrollContainer::view_rect() const {
    Rect2 r({}, get_size());
    if (StyleBoxRef s = get_theme_stylebox("panel")) r = s->get_content_rect(r);
    if (v_bar_->is_visible()) r.size.x = std::max(0.0f, r.size.x - v_bar_->get_size().x);
    if (h_bar_->is_visible()) r.size.y = std::max(0.0f, r.size.y - h_bar_->get_size().y);
    return r;
}

// The order matters: bar visibility gives the view size, the view size gives the content size, and
// both give the ranges. The offsets are read last, once the ranges have settled them.
void ScrollContainer::_sort_children() {
    if (!v_bar_ || !h_bar_) return;
    Rect2 inner({}, get_size());
    if (StyleBoxRef s = get_theme_stylebox("panel")) inner = s->get_content_rect(inner);
    Control* content = get_content();
    const Vector2 cmin = content ? content->get_combined_minimum_size() : Vector2{};
    const float tv = v_bar_->get_combined_minimum_size().x, th = h_bar_->get_combined_minimum_size().y;
    // Which bars show: a vertical bar narrows the view, which may call for a horizontal one.
    bool show_v =
        v_mode_ == ScrollMode::SHOW_ALWAYS || (v_mode_ == ScrollMode::AUTO && cmin.y > inner.size.y);
    // A vertical bar that shows takes its thickness from the width first. In a 100 x 100 area with
    // bars 10 thick, content of 95 x 110 needs the vertical bar, and 95 > 90 then brings in the
    // horizontal one.
    bool show_h = h_mode_ == ScrollMode::SHOW_ALWAYS ||
                  (h_mode_ == ScrollMode::AUTO && cmin.x > inner.size.x - (show_v ? tv : 0.0f));
    // The reverse case: content of 110 x 95 in the same area shows no vertical bar at first, but
    // the horizontal bar leaves a height of 90, and 95 > 90 calls for it. No third check is
    // needed, since the horizontal bar is already showing.
    if (!show_v && v_mode_ == ScrollMode::AUTO && show_h && cmin.y > inner.size.y - th) show_v = true;
    v_bar_->set_visible(show_v);
    h_bar_->set_visible(show_h);
    const float view_w = std::max(0.0f, inner.size.x - (show_v ? tv : 0.0f));
    const float view_h = std::max(0.0f, inner.size.y - (show_h ? th : 0.0f));
    if (show_v) fit_child_in_rect(v_bar_, {inner.position.x + view_w, inner.position.y, tv, view_h});
    if (show_h) fit_child_in_rect(h_bar_, {inner.position.x, inner.position.y + view_h, view_w, th});

    Vector2 csize = cmin;
    if (content) {
        // The content is stretched to the view when the axis cannot scroll, or when it has no bar
        // and asks to fill. It never goes below its own minimum, so under SHOW_NEVER larger
        // content keeps its size and still scrolls.
        if (h_mode_ == ScrollMode::DISABLED || (!show_h && (content->get_h_size_flags() & SIZE_FILL)))
            csize.x = std::max(cmin.x, view_w);
        if (v_mode_ == ScrollMode::DISABLED || (!show_v && (content->get_v_size_flags() & SIZE_FILL)))
            csize.y = std::max(cmin.y, view_h);
    }
    // The bars' ranges; setting them may move the value back inside.
    placing_ = true;
    // The maximum is at least the page, so content smaller than the view leaves no distance to
    // scroll.
    h_bar_->set_max(std::max(double(csize.x), double(view_w)));
    h_bar_->set_page(view_w);
    v_bar_->set_max(std::max(double(csize.y), double(view_h)));
    v_bar_->set_page(view_h);
    placing_ = false;
    if (content) {
        // Only the content's rectangle: its children are placed by it.
        fit_child_in_rect(content, {inner.position - Vector2{get_h_scroll(), get_v_scroll()}.round(), csize});
    }
    queue_redraw();
}

// The cheap path for a changed offset: only the position moves and the size from the last sort
// stays. Offsets are rounded to whole pixels, so 10.4 moves the content by 10.
void ScrollContainer::place_content() {
    if (placing_) return;
    Control* content = get_content();
    if (!content) return;
    Rect2 inner({}, get_size());
    if (StyleBoxRef s = get_theme_stylebox("panel")) inner = s->get_content_rect(inner);
    content->set_position(inner.position - Vector2{get_h_scroll(), get_v_scroll()}.round());
}

void ScrollContainer::ensure_control_visible(Control* control) {
    if (!control || !is_ancestor_of(control)) return;
    // Pending layout is finished first, otherwise the rectangles below could be out of date, for
    // instance for a control just added.
    if (Gui* gui = get_gui()) gui->flush_layout();
    // Both rectangles in this container's space.
    const Transform2D to_me = get_global_transform().affine_inverse() * control->get_global_transform();
    const Rect2 other = to_me.xform(Rect2({}, control->get_size()));
    const Rect2 view = view_rect();
    float dx = 0.0f, dy = 0.0f;
    // The far edge is tested first and the near edge last, so the near edge wins when the control
    // is larger than the view. For a view of 0 to 100, a control at 90 to 130 gives 30; one at 20
    // to 150 gives 50 at first, which would put its start at -30, so the result becomes 20.
    if (other.end().x > view.end().x) dx = other.end().x - view.end().x;
    if (other.position.x + (-dx) < view.position.x) dx = other.position.x - view.position.x;
    if (other.end().y > view.end().y) dy = other.end().y - view.end().y;
    if (other.position.y - dy < view.position.y) dy = other.position.y - view.position.y;
    if (h_mode_ != ScrollMode::DISABLED) set_h_scroll(get_h_scroll() + dx);
    if (v_mode_ != ScrollMode::DISABLED) set_v_scroll(get_v_scroll() + dy);
}

void ScrollContainer::on_focus_changed(Control* focused) {
    // The bars are descendants too, so they are excluded by name: focusing one must not scroll the
    // view.
    if (!follow_focus_ || !focused || !is_ancestor_of(focused) || focused == v_bar_ || focused == h_bar_)
        return;
    ensure_control_visible(focused);
}

void ScrollContainer::_gui_input(InputEvent& event) {
    if (auto* mb = event.as<InputEventMouseButton>()) {
        if (!mb->pressed) return;
        // A factor of zero or less counts as one full notch.
        const double factor = mb->factor > 0.0f ? mb->factor : 1.0;
        bool horizontal_wheel = mb->button_index == MouseButton::WHEEL_LEFT ||
                                mb->button_index == MouseButton::WHEEL_RIGHT || mb->shift_pressed;
        // A plain wheel over a strip that only scrolls sideways moves it sideways.
        auto can_scroll = [](ScrollMode m, const ScrollBar* b) {
            // True only when there is distance left to scroll, whether or not a bar is shown.
            return m != ScrollMode::DISABLED && b->get_max() - b->get_page() > b->get_min();
        };
        if (!horizontal_wheel && !can_scroll(v_mode_, v_bar_) && can_scroll(h_mode_, h_bar_))
            horizontal_wheel = true;
        ScrollBar* bar = horizontal_wheel ? h_bar_ : v_bar_;
        const ScrollMode mode = horizontal_wheel ? h_mode_ : v_mode_;
        if (mode == ScrollMode::DISABLED) return;
        double dir = 0.0;
        if (mb->button_index == MouseButton::WHEEL_UP || mb->button_index == MouseButton::WHEEL_LEFT)
            dir = -1.0;
        if (mb->button_index == MouseButton::WHEEL_DOWN || mb->button_index == MouseButton::WHEEL_RIGHT)
            dir = 1.0;
        if (dir == 0.0) return;
        const double before = bar->get_value();
        // One notch moves an eighth of the page but at least 8 pixels: a page of 400 gives 50, a
        // page of 40 gives 8 rather than 5.
        bar->set_value(before + dir * std::max(8.0, bar->get_page() / 8.0) * factor);
        // At the end of the range the value stays put and the event is left unaccepted.
        if (bar->get_value() != before) accept_event();
        return;
    }
    // Finger drags: the drag may begin on any control inside (its drag events climb to here).
    if (auto* t = event.as<InputEventScreenTouch>()) {
        if (t->pressed) {
            drag_touching_ = true;
            drag_active_ = false;
            drag_index_ = t->index;
            drag_accum_ = {};
            drag_from_scroll_ = {get_h_scroll(), get_v_scroll()};
        } else if (t->index == drag_index_) {
            // Remembered before the reset, so handlers of scroll_ended already see
            // is_drag_scrolling() as false. A touch that never passed the dead zone ends without a
            // signal.
            const bool was_active = drag_active_;
            drag_touching_ = false;
            drag_active_ = false;
            drag_index_ = -1;
            if (was_active) {
                scroll_ended.emit();
                accept_event();
            }
        }
        return;
    }
    if (auto* d = event.as<InputEventScreenDrag>()) {
        if (!drag_touching_) {
            // The press went to a control inside: start tracking from this first drag.
            drag_touching_ = true;
            drag_active_ = false;
            drag_index_ = d->index;
            drag_accum_ = {};
            drag_from_scroll_ = {get_h_scroll(), get_v_scroll()};
        }
        if (d->index != drag_index_) return;
        drag_accum_ += d->relative;
        // Movement along a DISABLED axis does not count towards the dead zone, so a sideways swipe
        // cannot start a drag in a list that only scrolls vertically.
        Vector2 moved = drag_accum_;
        if (h_mode_ == ScrollMode::DISABLED) moved.x = 0.0f;
        if (v_mode_ == ScrollMode::DISABLED) moved.y = 0.0f;
        if (!drag_active_ && moved.length() > deadzone_) {
            drag_active_ = true;
            // Whatever the finger pressed lets go without firing.
            if (Gui* gui = get_gui()) gui->cancel_mouse_focus();
            scroll_started.emit();
        }
        if (drag_active_) {
            // The offset is worked out from where the drag began, not from the previous event, so
            // clamping and rounding do not add up. Starting at 50, a finger that has moved by -20
            // gives 70.
            if (h_mode_ != ScrollMode::DISABLED) set_h_scroll(drag_from_scroll_.x - drag_accum_.x);
            if (v_mode_ != ScrollMode::DISABLED) set_v_scroll(drag_from_scroll_.y - drag_accum_.y);
            accept_event();
        }
    }
}

void ScrollContainer::_draw() {
    if (StyleBoxRef s = get_theme_stylebox("panel")) s->draw(*this, Rect2({}, get_size()));
}

}  // namespace qrv
