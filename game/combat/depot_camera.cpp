/*
 * Keeps a shown zoom and a target zoom, and on each frame eases the position toward the followed
 * object and the shown zoom toward the target. Wheel input only moves the target and the anchor;
 * the visible change happens in _process. Between begin_cinematic and end_cinematic both stand
 * still, so whoever calls show_cinematic steers the view. The followed object is held by id and
 * looked up at each use.
 */
#include "game/combat/depot_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/render/viewport.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_tree.h"

namespace qrv::combat {

DepotCamera::DepotCamera() {
    set_name("DepotCamera");
    // The camera bounds itself; the base camera's limits would clamp differently.
    set_limit_enabled(false);
    apply_zoom(DEFAULT_ZOOM);
}

void DepotCamera::set_runner(Node2D* runner) {
    runner_ = runner ? runner->get_instance_id() : ObjectId();
}

Node2D* DepotCamera::get_runner() const {
    return ObjectDB::get_as<Node2D>(runner_);
}

Vector2 DepotCamera::view_size() const {
    return is_inside_tree() ? get_viewport_rect().size : Vector2{};
}

void DepotCamera::apply_zoom(float zoom) {
    zoom_ = zoom;
    set_zoom({zoom, zoom});
}

void DepotCamera::_ready() {
    if (!runner_path.empty() && !runner_) set_runner(get_node_as<Node2D>(runner_path));
    apply_zoom(DEFAULT_ZOOM);
    target_zoom_ = DEFAULT_ZOOM;
    wheel_anchor_ = view_size() * 0.5f;
    make_current();
    snap_to_runner();
}

Vector2 DepotCamera::bounded(Vector2 center) const {
    // Half the view in world units: 1000 px at zoom 0.5 shows 2000 units, so half is 1000. Capping
    // it at half the world centres a view that is larger than the world.
    Vector2 half = view_size() * (0.5f / zoom_);
    half.x = std::min(half.x, world_bounds.size.x * 0.5f);
    half.y = std::min(half.y, world_bounds.size.y * 0.5f);
    Vector2 lo = world_bounds.position + half;
    Vector2 hi = world_bounds.position + world_bounds.size - half;
    // std::clamp needs its low end no greater than its high end; the max keeps that true if
    // rounding puts hi just below lo.
    return {std::clamp(center.x, lo.x, std::max(lo.x, hi.x)), std::clamp(center.y, lo.y, std::max(lo.y, hi.y))};
}

Vector2 DepotCamera::world_at(Vector2 view_point) const {
    return get_position() + (view_point - view_size() * 0.5f) / zoom_;
}

void DepotCamera::snap_to_runner() {
    Node2D* runner = get_runner();
    if (!runner) return;
    set_position(bounded(runner->get_global_position() + FOLLOW_OFFSET));
}

void DepotCamera::widen_view(float factor) {
    if (!std::isfinite(factor) || factor <= 0.0f) return;
    // A factor of 2 gives a minimum of 0.41 and a target of 0.425, shown at once without easing.
    minimum_zoom = ZOOM_MIN / factor;
    target_zoom_ = DEFAULT_ZOOM / factor;
    apply_zoom(target_zoom_);
}

void DepotCamera::zoom_by(float factor, Vector2 anchor) {
    if (cinematic_ || !std::isfinite(factor) || factor <= 0.0f) return;
    float before = target_zoom_;
    target_zoom_ = std::clamp(target_zoom_ * factor, minimum_zoom, ZOOM_MAX);
    if (std::isfinite(anchor.x) && std::isfinite(anchor.y)) wheel_anchor_ = anchor;
    // Silent when the target already sits at its limit, although the new anchor is still taken.
    if (target_zoom_ != before) wheel_zoomed.emit();
}

void DepotCamera::begin_cinematic() {
    // Saves the target, not the shown zoom, so an unfinished ease ends at its goal after the shot.
    gameplay_zoom_ = target_zoom_;
    cinematic_ = true;
}

void DepotCamera::show_cinematic(Vector2 center, float zoom) {
    // The zoom comes first because bounded reads it.
    if (std::isfinite(zoom) && zoom > 0.0f) apply_zoom(zoom);
    set_position(bounded(center));
}

void DepotCamera::end_cinematic() {
    cinematic_ = false;
    target_zoom_ = gameplay_zoom_;
    apply_zoom(gameplay_zoom_);
    snap_to_runner();
}

void DepotCamera::_process(double delta) {
    if (cinematic_) return;
    float dt = float(delta);
    if (Node2D* runner = get_runner()) {
        Vector2 at = follow_visual_position ? follow_visual_position(*runner) : runner->get_global_position();
        Vector2 wanted = bounded(at + FOLLOW_OFFSET);
        // The exponential keeps the follow speed independent of frame rate: at 60 frames per
        // second about 17% of the gap closes per frame.
        set_position(get_position().lerp(wanted, 1.0f - std::exp(-FOLLOW_SPEED * dt)));
    }
    if (zoom_ != target_zoom_) {
        // Must be measured before the zoom changes; the shift below then puts the same world point
        // back under the anchor.
        Vector2 before = world_at(wheel_anchor_);
        float zoom = zoom_ + (target_zoom_ - zoom_) * (1.0f - std::exp(-ZOOM_SPEED * dt));
        if (std::fabs(target_zoom_ - zoom) <= ZOOM_SNAP) zoom = target_zoom_;
        apply_zoom(zoom);
        set_position(get_position() + (before - world_at(wheel_anchor_)));
    }
    // Bounds again, since the anchor shift or a smaller zoom can push the view past an edge.
    set_position(bounded(get_position()));
}

void DepotCamera::_unhandled_input(InputEvent& event) {
    if (cinematic_) return;
    auto* button = dynamic_cast<InputEventMouseButton*>(&event);
    if (!button || !button->pressed) return;
    if (button->button_index != MouseButton::WHEEL_UP && button->button_index != MouseButton::WHEEL_DOWN) return;
    float notches = button->factor > 0.0f ? button->factor : 1.0f;
    float factor = std::pow(ZOOM_STEP, notches);
    // Events carry the window's logical pixels; inside an offscreen view (the pixel-camera frame)
    // the anchor is that point in the view's own pixels.
    Vector2 anchor = button->position;
    const Viewport* view = get_viewport();
    const SceneTree* tree = get_tree();
    const Viewport* root = tree && tree->get_root() ? tree->get_root()->as_viewport() : nullptr;
    if (view && root && view != root)
        anchor = view->get_screen_transform().affine_inverse().xform(root->get_screen_transform().xform(anchor));
    zoom_by(button->button_index == MouseButton::WHEEL_UP ? factor : 1.0f / factor, anchor);
    if (SceneTree* tree = get_tree()) tree->set_input_as_handled();
}

}  // namespace qrv::combat
