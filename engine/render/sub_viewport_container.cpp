/*
 * Draws the child SubViewports into one rectangle and, with stretch on, sizes their buffers to
 * match it. Changes to the size, stretch or shrink, and a view entering the tree, go through
 * fit_views. get_display_rect is the one place that decides where a view appears; both _draw and
 * get_view_to_local use it, so the picture and the coordinate mapping agree. Children of other
 * types are passed over.
 */
#include "engine/render/sub_viewport_container.h"

#include <cmath>

#include "engine/render/sub_viewport.h"

namespace qrv {

SubViewportContainer::SubViewportContainer() : SubViewportContainer("SubViewportContainer") {}

SubViewportContainer::SubViewportContainer(std::string name) : Node2D(std::move(name)) {
    child_entered_tree.connect([this](Node* child) {
        if (!dynamic_cast<SubViewport*>(child)) return;
        // A view that arrives after the size was set still gets the current buffer size.
        fit_views();
        queue_redraw();
    });
    child_exiting_tree.connect([this](Node* child) {
        if (dynamic_cast<SubViewport*>(child)) queue_redraw();
    });
    // Views are drawn in child order over the same rectangle, so a new order changes which one is
    // on top.
    child_order_changed.connect([this] { queue_redraw(); });
}

void SubViewportContainer::set_size(Vector2 size) {
    if (!size.is_finite() || size.x < 0.0f || size.y < 0.0f || size == size_) return;
    size_ = size;
    fit_views();
    queue_redraw();
}

void SubViewportContainer::set_stretch(bool stretch) {
    if (stretch == stretch_) return;
    stretch_ = stretch;
    // No redraw is needed: the display rectangle depends on the buffer only when a side of size_
    // is 0, and then fit_views does nothing. Turning stretch off leaves the buffers at their last
    // size.
    fit_views();
}

void SubViewportContainer::set_stretch_shrink(int32_t shrink) {
    // At least 1, because fit_views divides by it.
    shrink = shrink < 1 ? 1 : shrink;
    if (shrink == shrink_) return;
    shrink_ = shrink;
    fit_views();
}

void SubViewportContainer::fit_views() {
    if (!stretch_ || size_.x <= 0.0f || size_.y <= 0.0f) return;
    // Clamped before the conversion; the view clamps to its own limits after.
    const auto side = [this](float v) {
        return int32_t(std::lround(std::fmin(v / float(shrink_), 65536.0f)));
    };
    // A size of 300 x 200 with shrink 3 gives 100 x 67. A very small side can round to 0, which
    // the view raises to 1.
    const Vector2i buffer{side(size_.x), side(size_.y)};
    for (int i = 0; i < get_child_count(); ++i)
        if (auto* view = dynamic_cast<SubViewport*>(get_child(i))) view->set_size(buffer);
}

Rect2 SubViewportContainer::get_display_rect(const SubViewport& view) const {
    // Both sides must be positive; a size of (100, 0) also falls back to the buffer size.
    if (size_.x > 0.0f && size_.y > 0.0f) return {Vector2{}, size_};
    return {Vector2{}, Vector2(view.get_size())};
}

Transform2D SubViewportContainer::get_view_to_local(const SubViewport& view) const {
    const Rect2 shown = get_display_rect(view);
    const Vector2 buffer(view.get_size());
    // A 150 x 100 buffer shown at 300 x 200 scales by 2, so buffer pixel (10, 10) lands on (20,
    // 20).
    Transform2D t = Transform2D::scaling({shown.size.x / buffer.x, shown.size.y / buffer.y});
    t.origin = shown.position;
    return t;
}

void SubViewportContainer::_draw() {
    for (int i = 0; i < get_child_count(); ++i)
        if (auto* view = dynamic_cast<SubViewport*>(get_child(i)))
            draw_texture_rect(view->get_texture(), get_display_rect(*view));
}

bool SubViewportContainer::set_property(std::string_view name, const Variant& value) {
    if (name == "size" && value.is<Vector2>()) return set_size(value.get<Vector2>()), true;
    if (name == "stretch" && value.is<bool>()) return set_stretch(value.get<bool>()), true;
    if (name == "stretch_shrink" && value.is<int64_t>()) {
        const int64_t s = value.get<int64_t>();
        // Out of range is refused here, while set_stretch_shrink raises low values to 1 and has no
        // upper limit.
        if (s < 1 || s > 64) return false;
        set_stretch_shrink(int32_t(s));
        return true;
    }
    return Node2D::set_property(name, value);
}

Variant SubViewportContainer::get_property(std::string_view name) const {
    if (name == "size") return size_;
    if (name == "stretch") return stretch_;
    if (name == "stretch_shrink") return int(shrink_);
    return Node2D::get_property(name);
}

}  // namespace qrv
