/*
 * Adds the common children of small props, converts a footprint to world points, rounds damage to
 * hits and runs the colour flash. The helpers keep no state; a flash's tween lives in the handle
 * its caller passes.
 */
#include "game/battle/prop_parts.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/color.h"
#include "engine/physics/area2d.h"
#include "engine/physics/collision_polygon2d.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/physics/rectangle_shape2d.h"
#include "engine/render/sprite2d.h"
#include "engine/scene/tween.h"
#include "game/rig/rig_pictures.h"

namespace qrv::battle {

// With mask 0 and monitoring off the area detects nothing itself and just waits to be found on
// AIM_LAYER.
void PropParts::add_aim_target(Node2D& prop, const Rect2& box) {
    auto* aim = prop.make_child<Area2D>();
    aim->set_name("AimTarget");
    aim->set_collision_layer(AIM_LAYER);
    aim->set_collision_mask(0);
    aim->set_monitoring(false);
    auto* shape = aim->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(box.size));
    // The shape is centred on its node, so a box at (-10, -40) sized 20 × 40 puts it at (0, -20).
    shape->set_position(box.position + box.size * 0.5f);
}

Sprite2D* PropParts::add_picture(Node2D& prop, std::string_view name, std::string_view picture, Vector2 origin) {
    auto* sprite = prop.make_child<Sprite2D>();
    sprite->set_name(name);
    rig::RigPictures::show(*sprite, picture);
    sprite->set_centered(false);
    sprite->set_offset(-origin);
    return sprite;
}

std::vector<Vector2> PropParts::world_outline(const CollisionPolygon2D& footprint) {
    std::vector<Vector2> out;
    Transform2D to_world = footprint.get_global_transform();
    for (Vector2 p : footprint.get_polygon())
        out.push_back(to_world.xform(p));
    return out;
}

// 0.4 gives 1, 2.5 gives 3 and 5000 gives 1000.
int PropParts::whole_hits(float damage) {
    return int(std::clamp(std::round(damage), 1.0f, 1000.0f));
}

void PropParts::flash(Node& owner, CanvasItem& art, const Color& tint, float grey, float seconds,
                      std::shared_ptr<Tween>& running) {
    // Two tweens would otherwise fight over the same modulate.
    if (running) running->kill();
    art.set_modulate(tint);
    running = owner.create_tween();
    // The callbacks hold this plain pointer, so the artwork must outlive the tween.
    CanvasItem* target = &art;
    running->tween_property<Color>(
        target, [target] { return target->get_modulate(); }, [target](const Color& c) { target->set_modulate(c); },
        Color(grey, grey, grey, 1.0f), seconds);
}

}  // namespace qrv::battle
