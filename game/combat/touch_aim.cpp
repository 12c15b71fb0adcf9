/*
 * Looks up on an actor's viewport what the touch layer left there, and falls back to the mouse, or
 * to no assist point, where it left nothing.
 */
#include "game/combat/touch_aim.h"

#include "engine/core/object_db.h"
#include "engine/render/node2d.h"
#include "engine/render/viewport.h"
#include "game/combat/touch_fighter.h"

namespace qrv::combat {

TouchFighter* TouchFighter::of(Node* node) {
    return dynamic_cast<TouchFighter*>(node);
}

TouchAim* TouchAim::of(const Viewport* view) {
    if (!view || !view->has_meta(CONTROLS_KEY)) return nullptr;
    // The source is stored as an object id in a signed integer, so it is looked up afresh on each
    // call and no pointer to it is held.
    const Variant id = view->get_meta(CONTROLS_KEY);
    if (!id.is<int64_t>()) return nullptr;
    return dynamic_cast<TouchAim*>(ObjectDB::get(ObjectId{uint64_t(id.get<int64_t>())}));
}

Vector2 TouchAim::world_aim(const Node2D& actor) {
    const Viewport* view = actor.get_viewport();
    if (view && view->has_meta(AIM_KEY)) {
        Variant aim = view->get_meta(AIM_KEY);
        // Undoing the canvas transform turns the stored screen pixel into the world point under
        // it.
        if (const Vector2* at = aim.get_if<Vector2>()) return view->get_canvas_transform().affine_inverse().xform(*at);
    }
    // The engine's pointer path: window pixels through the view's screen and canvas transforms.
    return actor.get_global_mouse_position();
}

std::optional<Vector2> TouchAim::automatic_aim(Node2D& actor) {
    TouchAim* source = of(actor.get_viewport());
    return source ? source->assist_point(actor) : std::nullopt;
}

}  // namespace qrv::combat
