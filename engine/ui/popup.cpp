/*
 * Opens a control at a place given in view pixels and tracks whether it is open. popup() fixes the
 * rectangle and then shows the control; the visibility signal leads to on_shown_or_hidden(), which
 * sets open_ and tells the Gui. Hiding takes the same path, so a plain hide() closes it properly.
 */
#include "engine/ui/popup.h"

#include <algorithm>

#include "engine/scene/input_event.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"

namespace qrv {

Popup::Popup() : Popup(std::string()) {}

Popup::Popup(std::string name) : Control(std::move(name)) {
    set_visible(false);
    visibility_changed.connect([this] { on_shown_or_hidden(); });
}

Popup::~Popup() = default;

void Popup::popup(const Rect2& screen_rect) {
    if (!is_inside_tree()) return;
    about_to_popup.emit();
    _about_to_popup();
    Rect2 r = screen_rect.is_finite() ? screen_rect : Rect2{};
    const Vector2 min = get_combined_minimum_size();
    // Measured after the two calls above, which may change the content.
    r.size = {std::max(r.size.x, min.x), std::max(r.size.y, min.y)};
    // Keep it inside the view where it fits.
    const Rect2 view = get_viewport_rect();
    if (view.has_area()) {
        // The top left edge is applied last and wins: in a view from 0 to 100, a width of 120 at
        // 50 goes to -20, then to 0.
        r.position.x = std::min(r.position.x, view.end().x - r.size.x);
        r.position.y = std::min(r.position.y, view.end().y - r.size.y);
        r.position.x = std::max(r.position.x, view.position.x);
        r.position.y = std::max(r.position.y, view.position.y);
    }
    // From the view into this pop-up's parent space.
    Transform2D to_parent = get_canvas_transform();
    if (CanvasItem* p = get_parent_item()) to_parent = to_parent * p->get_global_transform();
    const Transform2D inv = to_parent.affine_inverse();
    set_position(inv.xform(r.position));
    set_size(inv.basis_xform(r.size));
    // An open pop-up is just moved and resized, keeping the focus it recorded at first.
    if (open_) return;
    if (Gui* gui = get_gui()) {
        Control* f = gui->get_focus_owner();
        // Recorded before show(), since _popped_up() may take the focus.
        previous_focus_ = f ? f->get_instance_id() : ObjectId{};
    }
    show();
    if (open_) _popped_up();
}

void Popup::_input(InputEvent& event) {
    if (!open_ || !event.is_action_pressed("ui_cancel")) return;
    Gui* gui = get_gui();
    // With pop-ups stacked, one "ui_cancel" reaches the topmost alone.
    if (!gui || gui->get_top_popup() != this) return;
    cancel_requested();
    get_tree()->set_input_as_handled();
}

void Popup::_popped_up() {
    if (get_focus_mode() != FocusMode::NONE) grab_focus();
}

void Popup::popup_centered(Vector2 min_size) {
    const Vector2 min = get_combined_minimum_size();
    const Vector2 size{std::max(min.x, min_size.x), std::max(min.y, min_size.y)};
    const Rect2 view = get_viewport_rect();
    popup({(view.get_center() - size * 0.5f).floor(), size});
}

void Popup::on_shown_or_hidden() {
    Gui* gui = get_gui();
    if (is_visible() && !open_) {
        if (!gui) return;
        open_ = true;
        gui->popup_opened(this);
    } else if (!is_visible() && open_) {
        // Cleared first, so listeners to popup_hide find is_open() false.
        open_ = false;
        if (gui) gui->popup_closed(this);
        popup_hide.emit();
    }
}

}  // namespace qrv
