/*
 * Works out where a canvas layer draws and with what transform. The target viewport is kept as an
 * object id and looked up on each use, and it also holds this layer in its foreign list, so both
 * sides change together.
 */
#include "engine/render/canvas_layer.h"

#include "engine/render/viewport.h"

namespace qrv {

CanvasLayer::CanvasLayer() = default;
CanvasLayer::CanvasLayer(std::string name) : Node(std::move(name)) {}

CanvasLayer::~CanvasLayer() {
    if (Viewport* vp = get_custom_viewport()) vp->remove_foreign_layer(this);
}

void CanvasLayer::set_visible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    visibility_changed.emit();
}

void CanvasLayer::set_transform(const Transform2D& t) {
    // A transform that is not finite is dropped whole and the old values stay.
    if (!t.is_finite()) return;
    offset_ = t.origin;
    rotation_ = t.get_rotation();
    scale_ = t.get_scale();
}

void CanvasLayer::set_custom_viewport(Viewport* viewport) {
    if (Viewport* old = get_custom_viewport()) old->remove_foreign_layer(this);
    custom_viewport_ = viewport ? viewport->get_instance_id() : ObjectId{};
    if (viewport) viewport->add_foreign_layer(this);
}

Viewport* CanvasLayer::get_custom_viewport() const {
    return ObjectDB::get_as<Viewport>(custom_viewport_);
}

Viewport* CanvasLayer::get_drawing_viewport() const {
    // Once the id no longer resolves, the layer falls back to its enclosing viewport.
    if (Viewport* vp = get_custom_viewport()) return vp;
    return get_viewport();
}

Transform2D CanvasLayer::get_final_transform() const {
    const Transform2D own = get_transform();
    if (!follow_viewport_) return own;
    const Viewport* vp = get_drawing_viewport();
    if (!vp) return own;
    Transform2D cam = vp->get_canvas_transform();
    if (follow_scale_ != 1.0f) {
        // Take only part of the camera's zoom, around the screen's centre.
        const Vector2 zoom = cam.get_scale();
        const Vector2 centre = vp->get_visible_rect().get_center();
        // Blends from no zoom to the camera's: zoom 2 with follow_scale_ 0.5 wants 1.5, so ratio
        // is 0.75 and the scaled camera ends at 2 * 0.75 = 1.5.
        const Vector2 wanted = Vector2{1, 1} + (zoom - Vector2{1, 1}) * follow_scale_;
        const Vector2 ratio{zoom.x != 0 ? wanted.x / zoom.x : 1.0f, zoom.y != 0 ? wanted.y / zoom.y : 1.0f};
        cam = Transform2D::translation(centre) * Transform2D::scaling(ratio) *
              Transform2D::translation(-centre) * cam;
    }
    return cam * own;
}

}  // namespace qrv
