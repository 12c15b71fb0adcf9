/*
 * Keeps a view's sizes, canvas transform and cameras, and its links to the parent view and the
 * world. World points pass through the canvas transform to logical pixels and then through the
 * final transform to buffer pixels; pointer positions take the inverse way. Cameras, layers and
 * other views are held as ObjectIds and looked up at each use, so the lists may hold ids of
 * objects already gone. Entering the tree registers the view with its parent view and its world,
 * and exiting undoes both.
 */
#include "engine/render/viewport.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/render/camera2d.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/sub_viewport_container.h"
#include "engine/scene/input_event.h"

namespace qrv {

Viewport::Viewport() : Viewport(std::string()) {}

Viewport::Viewport(std::string name) : Node(std::move(name)), world_(CanvasWorld2D::create()) {
    // Through the node's own signals, so a subclass overriding _enter_tree cannot break the wiring.
    tree_entered.connect([this] { on_entered(); });
    tree_exiting.connect([this] { on_exiting(); });
}

Viewport::~Viewport() = default;

void Viewport::on_entered() {
    Node* p = get_parent();
    // The search starts at the parent node, so it looks for the view above this one.
    Viewport* parent = p ? p->get_viewport() : nullptr;
    // Kept so that on_exiting can leave the same parent's list without searching the tree again.
    parent_viewport_ = parent ? parent->get_instance_id() : ObjectId{};
    if (parent) parent->child_viewports_.push_back(get_instance_id());
    world_->add_viewport(get_instance_id());
}

void Viewport::on_exiting() {
    if (Viewport* parent = ObjectDB::get_as<Viewport>(parent_viewport_))
        std::erase(parent->child_viewports_, get_instance_id());
    parent_viewport_ = {};
    world_->remove_viewport(get_instance_id());
}

void Viewport::set_size(Vector2i size) {
    size.x = std::clamp(size.x, 0, 16384);
    size.y = std::clamp(size.y, 0, 16384);
    // Compared after clamping, so setting the same size every frame emits nothing, and neither
    // does asking for 20000 when the size is already 16384.
    if (size == size_) return;
    size_ = size;
    size_changed.emit();
}

void Viewport::set_size_2d_override(Vector2i size) {
    size = {std::clamp(size.x, 0, 16384), std::clamp(size.y, 0, 16384)};
    if (size == size_2d_override_) return;
    size_2d_override_ = size;
    size_changed.emit();
}

Rect2 Viewport::get_visible_rect() const {
    // Both sides must be positive for the override to count: (640, 0) falls back to the buffer
    // size.
    const Vector2i s = (size_2d_override_.x > 0 && size_2d_override_.y > 0) ? size_2d_override_ : size_;
    return {0, 0, float(s.x), float(s.y)};
}

Transform2D Viewport::get_final_transform() const {
    // The checks also guard the divisions below. A 1280 x 720 buffer over a 640 x 360 override
    // gives a scale of 2 on both axes.
    if (!stretch_ || size_2d_override_.x <= 0 || size_2d_override_.y <= 0) return {};
    return Transform2D::scaling(
        {float(size_.x) / float(size_2d_override_.x), float(size_.y) / float(size_2d_override_.y)});
}

std::shared_ptr<InputEvent> Viewport::make_input_local(const InputEvent& event) const {
    const bool pointer = dynamic_cast<const InputEventMouse*>(&event) ||
                         dynamic_cast<const InputEventScreenTouch*>(&event) ||
                         dynamic_cast<const InputEventScreenDrag*>(&event);
    const Transform2D to_buffer = get_final_transform();
    // Null covers both an event that is not a pointer event and an identity transform, where a
    // converted copy would equal the original.
    if (!pointer || to_buffer == Transform2D()) return nullptr;
    return event.xformed_by(to_buffer.affine_inverse());
}

Transform2D Viewport::get_screen_transform() const {
    const Viewport* parent = ObjectDB::get_as<Viewport>(parent_viewport_);
    if (!parent) return get_final_transform();
    const auto* container = dynamic_cast<const SubViewportContainer*>(get_parent());
    const auto* self = dynamic_cast<const SubViewport*>(this);
    // Without a container the parent's transform is used alone, and this view's own stretch plays
    // no part.
    if (!container || !self) return parent->get_screen_transform();
    // Applied from right to left: logical pixels to this view's buffer, to the container's local
    // space, to the parent's logical pixels, to the window. The factors do not commute, so their
    // order matters.
    return parent->get_screen_transform() * container->get_global_transform_with_canvas() *
           container->get_view_to_local(*self) * get_final_transform();
}

Vector2 Viewport::get_mouse_position() const {
    const Input* input = Input::of(get_tree());
    if (!input) return {};
    return get_screen_transform().affine_inverse().xform(input->get_mouse_position());
}

// Refreshes a mutable member and returns a reference to it, so a caller who needs the value to
// stay put across later reads must copy it. Without an enabled camera the last stored transform is
// returned.
const Transform2D& Viewport::get_canvas_transform() const {
    // Follows the camera at every read, so logic sees this frame's camera (and not the identity
    // before the first picture); a transform set by hand holds until the view is next drawn.
    if (!manual_canvas_)
        if (const Camera2D* cam = get_camera_2d())
            canvas_transform_ = cam->get_canvas_transform_for(get_visible_rect().size);
    return canvas_transform_;
}

Rect2 Viewport::get_visible_world_rect() const {
    return get_canvas_transform().affine_inverse().xform(get_visible_rect());
}

void Viewport::set_world_2d(std::shared_ptr<CanvasWorld2D> world) {
    // Ignoring null keeps world_ non-null, which the enter and exit handlers rely on.
    if (!world || world == world_) return;
    // Outside the tree nothing is registered yet; on_entered will register with whatever world is
    // held then. Inside it, the old world must be left before world_ is overwritten below.
    if (is_inside_tree()) {
        world_->remove_viewport(get_instance_id());
        world->add_viewport(get_instance_id());
    }
    world_ = std::move(world);
}

void Viewport::get_audio_listener_2d(Vector2& position, float& pan_half_width) const {
    // From the camera itself rather than the canvas transform: sounds start and move between pictures,
    // and a headless game draws none.
    if (const Camera2D* camera = get_camera_2d()) {
        position = camera->get_screen_center_position();
        // A view 640 wide at zoom 2 shows 320 world units, so the half width is 160.
        pan_half_width = get_visible_rect().size.x * 0.5f / camera->get_zoom().x;
        return;
    }
    const Rect2 seen = get_visible_world_rect();
    position = seen.get_center();
    pan_half_width = std::abs(seen.size.x) * 0.5f;
}

Camera2D* Viewport::get_camera_2d() const {
    // A disabled current camera is passed over but not forgotten: current_camera_ keeps its id, so
    // it takes over again once enabled.
    if (auto* c = ObjectDB::get_as<Camera2D>(current_camera_); c && c->is_enabled()) return c;
    for (ObjectId id : cameras_)
        if (auto* c = ObjectDB::get_as<Camera2D>(id); c && c->is_enabled()) return c;
    return nullptr;
}

void Viewport::update_camera() {
    // Clearing the flag first lets the read below take the camera's transform. Without a camera
    // the hand-set value stays, but no longer counts as set by hand.
    manual_canvas_ = false;
    (void)get_canvas_transform();
}

void Viewport::add_camera(Camera2D* camera) {
    // Ids of dead cameras are dropped here, when a new one comes, rather than at lookup.
    std::erase_if(cameras_, [](ObjectId id) { return !ObjectDB::is_alive(id); });
    cameras_.push_back(camera->get_instance_id());
}

void Viewport::remove_camera(Camera2D* camera) {
    std::erase(cameras_, camera->get_instance_id());
    // A camera that was not the current one leaves the canvas transform untouched.
    if (current_camera_ != camera->get_instance_id()) return;
    current_camera_ = {};
    // The next scene starts from the plain canvas, not from where the leaving camera looked.
    if (!manual_canvas_) canvas_transform_ = Transform2D();
}

void Viewport::make_camera_current(Camera2D* camera) {
    current_camera_ = camera->get_instance_id();
}

std::vector<CanvasLayer*> Viewport::get_foreign_layers() const {
    std::vector<CanvasLayer*> out;
    for (ObjectId id : foreign_layers_)
        if (auto* l = ObjectDB::get_as<CanvasLayer>(id)) out.push_back(l);
    return out;
}

void Viewport::add_foreign_layer(CanvasLayer* layer) {
    std::erase_if(foreign_layers_, [](ObjectId id) { return !ObjectDB::is_alive(id); });
    // A layer already listed keeps its place, so adding it again neither duplicates it nor changes
    // the order get_foreign_layers reports.
    if (std::find(foreign_layers_.begin(), foreign_layers_.end(), layer->get_instance_id()) ==
        foreign_layers_.end())
        foreign_layers_.push_back(layer->get_instance_id());
}

void Viewport::remove_foreign_layer(CanvasLayer* layer) {
    std::erase(foreign_layers_, layer->get_instance_id());
}

bool Viewport::set_property(std::string_view name, const Variant& value) {
    // The comma expression calls the setter and then returns true. A value of another type falls
    // through to Node::set_property.
    if (name == "transparent_bg" && value.is<bool>())
        return set_transparent_background(value.get<bool>()), true;
    if (name == "canvas_transform_origin" && value.is<Vector2>()) {
        // Starts from the live transform so that only the origin changes and the camera's zoom or
        // rotation is kept. Storing it marks the canvas as set by hand, which stops it following
        // the camera until update_camera.
        Transform2D t = get_canvas_transform();
        t.origin = value.get<Vector2>();
        set_canvas_transform(t);
        return true;
    }
    return Node::set_property(name, value);
}

Variant Viewport::get_property(std::string_view name) const {
    if (name == "transparent_bg") return transparent_;
    if (name == "canvas_transform_origin") return get_canvas_transform().origin;
    return Node::get_property(name);
}

}  // namespace qrv
