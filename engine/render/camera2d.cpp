/*
 * Turns the node's position and rotation with the zoom, limits and offset into the transform from
 * world to viewport pixels. On entering the tree the camera registers with its viewport and keeps
 * that viewport's id, which the later calls look up again. screen_rect() is the shared step: both
 * the screen centre and the canvas transform are derived from it.
 */
#include "engine/render/camera2d.h"

#include <cmath>

#include "engine/render/viewport.h"

namespace qrv {

Camera2D::Camera2D() : Camera2D(std::string()) {}

Camera2D::Camera2D(std::string name) : Node2D(std::move(name)) {
    tree_entered.connect([this] {
        Viewport* vp = get_viewport();
        viewport_ = vp ? vp->get_instance_id() : ObjectId{};
        if (vp) vp->add_camera(this);
    });
    tree_exiting.connect([this] {
        // Looked up by id rather than through a stored pointer, so a viewport that no longer
        // exists is simply skipped.
        if (Viewport* vp = ObjectDB::get_as<Viewport>(viewport_)) vp->remove_camera(this);
        viewport_ = {};
    });
}

Camera2D::~Camera2D() = default;

void Camera2D::set_enabled(bool enabled) {
    enabled_ = enabled;
}

void Camera2D::make_current() {
    if (Viewport* vp = ObjectDB::get_as<Viewport>(viewport_)) vp->make_camera_current(this);
}

bool Camera2D::is_current() const {
    const Viewport* vp = ObjectDB::get_as<Viewport>(viewport_);
    return vp && vp->get_camera_2d() == this;
}

void Camera2D::set_zoom(Vector2 zoom) {
    // Both components must be above 0 because the view size and the canvas transform divide by
    // them. A refused value leaves the old zoom in place.
    if (zoom.is_finite() && zoom.x > 0 && zoom.y > 0) zoom_ = zoom;
}

void Camera2D::set_offset(Vector2 offset) {
    if (offset.is_finite()) offset_ = offset;
}

Vector2 Camera2D::screen_size() const {
    const Viewport* vp = ObjectDB::get_as<Viewport>(viewport_);
    return vp ? vp->get_visible_rect().size : Vector2{};
}

Rect2 Camera2D::screen_rect(Vector2 size) const {
    const Vector2 zoom_scale{1.0f / zoom_.x, 1.0f / zoom_.y};
    // The visible world shrinks as zoom grows: 800 x 600 pixels at zoom 2 show 400 x 300 units.
    // Centred on (1000, 1000), the rectangle then starts at (800, 850).
    const Vector2 view = size * zoom_scale;
    const Vector2 pos = get_global_position();
    Rect2 r{anchor_ == AnchorMode::DRAG_CENTER ? pos - view * 0.5f : pos, view};
    if (limit_enabled_) {
        // Right is applied before left so that left has the last word. With limits 0 and 300 and a
        // view 400 wide, the right limit moves x to -100 and the left one brings it back to 0.
        if (r.position.x + r.size.x > float(limits_[2])) r.position.x = float(limits_[2]) - r.size.x;
        if (r.position.x < float(limits_[0])) r.position.x = float(limits_[0]);
        if (r.position.y + r.size.y > float(limits_[3])) r.position.y = float(limits_[3]) - r.size.y;
        if (r.position.y < float(limits_[1])) r.position.y = float(limits_[1]);
    }
    // Added after the limits, so an offset can move the view past them.
    r.position += offset_;
    return r;
}

Vector2 Camera2D::get_screen_center_position() const {
    return screen_rect(screen_size()).get_center();
}

Transform2D Camera2D::get_canvas_transform_for(Vector2 size) const {
    const Rect2 r = screen_rect(size);
    const Vector2 zoom_scale{1.0f / zoom_.x, 1.0f / zoom_.y};
    Transform2D cam = Transform2D::scaling(zoom_scale);
    if (!ignore_rotation_) {
        // Rotate about the screen's centre, so the followed point stays in the middle.
        const Vector2 centre = r.get_center();
        cam = Transform2D(get_global_rotation(), Vector2{}) * cam;
        // cam maps screen pixels to world here. This origin makes the middle pixel, size * 0.5,
        // land on centre whatever the rotation; the inverse then gives world to screen.
        cam.origin = centre - cam.basis_xform(size * 0.5f);
        return cam.affine_inverse();
    }
    cam.origin = r.position;
    return cam.affine_inverse();
}

bool Camera2D::set_property(std::string_view name, const Variant& value) {
    // True means the name and type matched, even if the setter ignored the value. A wrong type
    // falls through to Node2D.
    if (name == "zoom" && value.is<Vector2>()) return set_zoom(value.get<Vector2>()), true;
    if (name == "offset" && value.is<Vector2>()) return set_offset(value.get<Vector2>()), true;
    if (name == "enabled" && value.is<bool>()) return set_enabled(value.get<bool>()), true;
    return Node2D::set_property(name, value);
}

Variant Camera2D::get_property(std::string_view name) const {
    if (name == "zoom") return zoom_;
    if (name == "offset") return offset_;
    if (name == "enabled") return enabled_;
    return Node2D::get_property(name);
}

}  // namespace qrv
