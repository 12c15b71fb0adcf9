/*
 * Takes hits as a target that only flashes, and works out where a shot's tracer should stop on the
 * board. Entering the tree builds a detectable area of the board's size and leaves processing off.
 * A hit fills the flash timer and turns processing on; each frame then runs the timer down,
 * re-tints the node and turns processing off again at zero. Contact points are worked out in the
 * board's own coordinates, so world points are converted on the way in and back on the way out.
 */
#include "game/zombies/practice_target.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/area2d.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/physics/rectangle_shape2d.h"
#include "engine/scene/scene_registry.h"
#include "game/combat/battle_groups.h"
#include "game/rig/rig_pictures.h"

namespace qrv::zombies {

namespace {

// With `b` of unit length, the size of this is the distance of point `a` from the line through the
// origin along `b`.
float cross(Vector2 a, Vector2 b) { return a.x * b.y - a.y * b.x; }

// The left and top edges count as on the board, the right and bottom ones do not: x = -27 is on
// it, x = 27 is off.
bool on_board(Vector2 p) {
    const Rect2& b = PracticeTarget::BOARD;
    return p.x >= b.position.x && p.y >= b.position.y && p.x < b.position.x + b.size.x && p.y < b.position.y + b.size.y;
}

}  // namespace

PracticeTarget::PracticeTarget() : Node2D("PracticeTarget") {}
PracticeTarget::~PracticeTarget() = default;

void PracticeTarget::register_scene(SceneRegistry& registry) {
    registry.set_scene(SCENE_ID, [](Game&) -> std::unique_ptr<Node> { return std::make_unique<PracticeTarget>(); });
}

Area2D* PracticeTarget::aim_target() const { return ObjectDB::get_as<Area2D>(aim_target_); }

void PracticeTarget::_enter_tree() {
    // Entering the tree a second time must not add a second area.
    if (entered_) return;
    entered_ = true;
    add_to_group(combat::groups::HOSTILE);
    auto* area = make_child<Area2D>();
    area->set_name("AimTarget");
    area->set_position(BOARD.get_center());
    area->set_collision_layer(AIM_LAYER);
    // With an empty mask and monitoring off the area looks for nothing itself; it is there to be
    // found by queries on its layer.
    area->set_collision_mask(0);
    area->set_monitoring(false);
    area->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(BOARD.size));
    aim_target_ = area->get_instance_id();
    set_process(false);
}

Vector2 PracticeTarget::local_contact_point(Vector2 entry, Vector2 aim, Vector2 trace_end) {
    const Vector2 available = trace_end - entry;
    const float remaining = available.length();
    // Written as a negation so that a NaN length also returns the entry, before the division
    // below.
    if (!(remaining > 0.01f)) return entry;
    const Vector2 direction = available / remaining;
    const Vector2 to_target = aim - entry;
    const float along = to_target.dot(direction);
    // The aim is used only if it lies on the board, between the entry and the trace's end, and
    // close enough to the shot's line; otherwise the tracer would visibly bend towards it.
    if (on_board(aim) && along >= 0.0f && along <= remaining &&
        std::fabs(cross(to_target, direction)) < AIM_LINE_TOLERANCE)
        return aim;
    // The edges the shot is heading for. An axis it hardly moves along gets an infinite exit
    // distance, so it never wins the minimum.
    const float far_x = direction.x >= 0.0f ? BOARD.position.x + BOARD.size.x : BOARD.position.x;
    const float far_y = direction.y >= 0.0f ? BOARD.position.y + BOARD.size.y : BOARD.position.y;
    constexpr float NONE = std::numeric_limits<float>::infinity();
    const float exit_x = std::fabs(direction.x) > 0.0001f ? (far_x - entry.x) / direction.x : NONE;
    const float exit_y = std::fabs(direction.y) > 0.0001f ? (far_y - entry.y) / direction.y : NONE;
    // Half the shortest way out, at most MAX_DEPTH. A level shot entering at x = -27 has 54 to the
    // far edge, so half is 27 and it stops 10 deep, at x = -17; one that clips 6 units of a corner
    // stops 3 deep.
    const float depth = std::min(MAX_DEPTH, std::min({exit_x, exit_y, remaining}) * 0.5f);
    return entry + direction * std::max(0.0f, depth);
}

Vector2 PracticeTarget::projectile_contact_point(Vector2 entry, Vector2 aim_target, Vector2 trace_end) {
    const Transform2D to_world = get_global_transform();
    const Transform2D to_local = to_world.affine_inverse();
    const Vector2 local = local_contact_point(to_local.xform(entry), to_local.xform(aim_target), to_local.xform(trace_end));
    return to_world.xform(local);
}

void PracticeTarget::take_hit(float, bool) {
    // The board never falls: a hit only flashes it, and a new hit starts the flash again.
    ++hits_;
    flash_left_ = FLASH_TIME;
    apply_flash();
    // Processing is off between flashes, so without this the tint would stay on.
    set_process(true);
}

void PracticeTarget::_process(double delta) {
    flash_left_ = std::max(0.0, flash_left_ - delta);
    apply_flash();
    if (flash_left_ <= 0.0) set_process(false);
}

void PracticeTarget::apply_flash() {
    const float t = float(flash_left_ / FLASH_TIME);
    set_modulate(Color(1, 1, 1, 1).lerp(FLASH, std::clamp(t, 0.0f, 1.0f)));
}

void PracticeTarget::_draw() {
    if (rig::RigPictures* pictures = rig::RigPictures::of(*this))
        if (auto shadow = pictures->texture(SHADOW))
            draw_texture_rect(shadow, Rect2(-29.0f, -10.0f, 65.0f, 17.0f), false, Color(0.34f, 0.29f, 0.18f, 0.48f));
    for (float x : {-20.0f, 15.0f}) {
        draw_rect(Rect2(x, -44.0f, 7.0f, 44.0f), Color::html("#4a3421"));
        draw_rect(Rect2(x + 1.0f, -44.0f, 4.0f, 42.0f), Color::html("#88623b"));
        draw_rect(Rect2(x + 1.0f, -30.0f, 1.0f, 27.0f), Color::html("#b18b52"));
    }
    draw_rect(Rect2(BOARD.position + Vector2(2.0f, 3.0f), BOARD.size).grow(2.0f), Color::html("#332619"));
    draw_rect(BOARD, Color::html("#755034"));
    draw_rect(BOARD.grow(-3.0f), Color::html("#d5b484"));
    const Vector2 centre = BOARD.get_center();
    for (float dy : {-11.0f, 11.0f})
        draw_rect(Rect2(-23.0f, centre.y + dy, 46.0f, 1.0f), Color::html("#bd996a"));
    // Largest first: each disc is painted over the one before and leaves only its rim showing.
    constexpr std::pair<float, const char*> RINGS[] = {
        {19.0f, "#eee0b1"}, {16.0f, "#974e3b"}, {12.0f, "#e3cc9a"}, {8.0f, "#aa5139"}, {4.0f, "#ebd3a4"}};
    for (const auto& [radius, colour] : RINGS) draw_circle(centre, radius, Color::html(colour));
    for (Vector2 nail : {Vector2(-23.0f, -74.0f), Vector2(22.0f, -74.0f)})
        draw_rect(Rect2(nail, {2.0f, 2.0f}), Color::html("#c99c62"));
}

}  // namespace qrv::zombies
