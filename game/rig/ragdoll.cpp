/*
 * Hands an assembled rig's pose over to physics and copies the result back. start builds the
 * stage, a capsule body per joint from the pelvis on except the weapon, and the pins, then gives
 * the push. After that a physics step writes the pose, emits pose_changed, pulls a grabbed body
 * toward drag_target and enforces the turn limits. Bodies start unrotated, so a body's rotation is
 * its turn since the start, and limits, anchors_ and pin_offsets_ are measured from that. A body
 * at bodies[PELVIS] marks a started ragdoll.
 */
#include "game/rig/ragdoll.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/capsule_shape2d.h"
#include "engine/physics/pin_joint2d.h"
#include "engine/physics/rectangle_shape2d.h"
#include "engine/physics/rigid_body2d.h"
#include "engine/physics/static_body2d.h"
#include "engine/render/sprite2d.h"
#include "engine/scene/input_event.h"
#include "game/rig/bone.h"
#include "game/rig/manual.h"
#include "game/rig/rig.h"
#include "game/rig/stances.h"

namespace qrv::rig {

namespace {

constexpr float PI = 3.14159265358979323846f;
constexpr float GRAB_RADIUS = 34.0f;
// Drift since the last visible change below which the picture stays the same: a fifth of a pixel,
// or a fiftieth of a radian (a fifth of a pixel at the end of a 10 px limb).
constexpr float REST_MOVE = 0.2f;
constexpr float REST_TURN = 0.02f;

// Brings a difference of angles into -PI to PI, so 3.5 becomes about -2.78 and a joint near the
// half turn is not read as a full turn off.
float wrap(float a) {
    return std::remainder(a, 2.0f * PI);
}

}  // namespace

Ragdoll::Ragdoll() : Ragdoll("Ragdoll") {}
Ragdoll::Ragdoll(std::string name) : Node2D(std::move(name)) {}
Ragdoll::~Ragdoll() = default;

void Ragdoll::fit_stage(Vector2 area, float floor_height) {
    if (!stage_) return;
    weapon_stage_bounds = Rect2(get_position(), Vector2(area.x, floor_height));
    stage_->clear_shapes();
    const float w = area.x, g = floor_height;
    // The floor slab is 16 thick and centred 8 below the floor height, so its top lies exactly on
    // it; the side walls likewise have their inner faces at x = 0 and x = w. The walls run from y
    // = -24 to 24 below the floor line, which closes the lower corners.
    stage_->add_shape(std::make_shared<RectangleShape2D>(Vector2(w + 32, 16)),
                      Transform2D::translation({w / 2, g + 8}));
    stage_->add_shape(std::make_shared<RectangleShape2D>(Vector2(16, g + 48)),
                      Transform2D::translation({-8, g / 2}));
    stage_->add_shape(std::make_shared<RectangleShape2D>(Vector2(16, g + 48)),
                      Transform2D::translation({w + 8, g / 2}));
}

void Ragdoll::start(Rig& rig, Vector2 area, float floor_height, float motion_scale,
                    std::optional<GripPoints> grips) {
    // Runs once: a pelvis body means the ragdoll is already started. A non-finite scale would
    // spread into gravity and velocities.
    if (!rig.is_assembled() || bodies[PELVIS] || !std::isfinite(motion_scale)) return;
    rig_ = rig.get_instance_id();
    auto* stage = add_child(std::make_unique<StaticBody2D>());
    stage->set_name("Stage");
    stage->set_collision_layer(STAGE_LAYER);
    stage->set_collision_mask(0);
    stage_ = stage;
    fit_stage(area, floor_height);

    const Transform2D rig_pose = rig.get_global_transform();
    const float facing = rig_pose.get_scale().x < 0 ? -1.0f : 1.0f;
    const float vertical = std::fabs(rig_pose.get_scale().y);

    // Grip points of the held weapon.
    Vector2 weapon_grip, hand_grip;
    if (grips) {
        weapon_grip = grips->weapon;
        hand_grip = grips->hand;
    } else if (rig.uses_manual_parts) {
        weapon_grip = Manual::RIFLE_GRIP;
        hand_grip = Stances::TRIGGER_WRIST;
    } else {
        hand_grip = rig.joint(WEAPON)->get_transform().origin;
    }
    Bone* weapon = rig.joint(WEAPON);
    Bone* hand = rig.joint(FOREARM);
    auto* picture = weapon->get_child_count() > 0 ? dynamic_cast<Sprite2D*>(weapon->get_child(0)) : nullptr;
    const bool armed = picture && picture->is_visible();
    if (armed) held_.emplace(*weapon, *hand, weapon_grip, hand_grip);

    // Bodies and their capsules, in canvas space (the ragdoll's own frame is the stage's).
    const Transform2D to_local = get_global_transform().affine_inverse();
    PerJoint<Vector2> tails{};
    PerJoint<std::shared_ptr<CapsuleShape2D>> shapes{};
    PerJoint<Transform2D> shape_local{};
    PerJoint<Vector2> positions{};
    for (Joint j : joints_from(PELVIS)) {
        if (j == WEAPON) continue;
        Bone* bone = rig.joint(j);
        const Transform2D pose = to_local * bone->get_global_transform();
        positions[j] = pose.origin;
        Vector2 tail;
        if (LIMB_TIPS[j])
            tail = (to_local * rig.joint(*LIMB_TIPS[j])->get_global_transform()).origin - pose.origin;
        else if (j == SPINE)
            tail = (to_local * rig.joint(PELVIS)->get_global_transform()).origin - pose.origin;
        else if (j == FOREARM && armed)
            tail = pose.xform(hand_grip) - pose.origin;
        else if (j == REAR_FOREARM && rig.uses_manual_parts)
            tail = pose.basis_xform(ATLAS_REAR_FOREARM_TAIL);
        else
            tail = pose.basis_xform(TAILS[j]);
        tails[j] = tail;
        const float r = (j == FOREARM && armed ? ARMED_FOREARM_RADIUS : RADII[j]) * vertical;
        // A capsule cannot be shorter than its two caps, hence the minimum of 2r. With r = 3 and a
        // tail of 10 the height is 13, and 16 for an armed forearm, whose cap centres then sit on
        // both ends of the tail.
        const float length = std::max(tail.length() + (j == FOREARM && armed ? 2.0f * r : r), 2.0f * r);
        const Vector2 dir = tail.length_squared() > 0 ? tail.normalized() : Vector2(0, 1);
        shapes[j] = std::make_shared<CapsuleShape2D>(r, length);
        // The capsule's own axis is vertical: turned onto the tail, centred on its midpoint.
        shape_local[j] = Transform2D(std::atan2(dir.y, dir.x) - PI * 0.5f, tail * 0.5f);
        centers_[j] = tail * 0.5f;

        auto* body = add_child(std::make_unique<RigidBody2D>());
        body->set_name(std::string(JOINT_IDS[j]));
        body->add_shape(shapes[j], shape_local[j]);
        body->set_mass(MASSES[j]);
        body->set_gravity_scale(motion_scale);
        body->set_collision_layer(BODY_LAYER);
        body->set_collision_mask(BODY_LAYER | STAGE_LAYER);
        body->set_linear_damp(0.55f);
        body->set_angular_damp(j == HEAD ? 2.4f : 1.65f);
        body->set_continuous_cd(true);
        bodies[j] = body;
    }

    // Ground clearance: lift every body clear of the floor before anything is pinned.
    float deepest = 0.0f;
    for (Joint j : joints_from(PELVIS)) {
        if (!bodies[j]) continue;
        const Vector2 t = tails[j];
        const Vector2 dir = t.length_squared() > 0 ? t.normalized() : Vector2(0, 1);
        const float r = shapes[j]->get_radius(), len = shapes[j]->get_height();
        // The capsule's centre, plus the vertical reach of its cap centre, plus the cap. With y at
        // 100, a tail of 16 straight down, r = 4 and height 20 that is 100 + 8 + 6 + 4 = 118; over
        // a floor at 110 the whole figure rises by 8.5.
        const float lowest = positions[j].y + t.y * 0.5f + std::fabs(dir.y) * (len * 0.5f - r) + r;
        deepest = std::max(deepest, lowest - floor_height);
    }
    const Vector2 lift(0, deepest > 0 ? -(deepest + 0.5f) : 0.0f);
    for (Joint j : joints_from(PELVIS))
        if (bodies[j]) {
            positions[j] += lift;
            bodies[j]->set_position(positions[j]);
        }
    // The bones keep their place on their bodies; the lifted root follows the pelvis.
    for (Joint j : joints_from(PELVIS))
        if (bodies[j])
            anchors_[j] = Transform2D::translation(-positions[j]) * Transform2D::translation(lift) *
                          to_local * rig.joint(j)->get_global_transform();
    root_anchor_ = Transform2D::translation(-positions[PELVIS]) * Transform2D::translation(lift) * to_local *
                   rig.joint(ROOT)->get_global_transform();

    // Capsules that overlap where they start never collide.
    for (Joint a : joints_from(PELVIS))
        for (Joint b : joints_from(a).subspan(1)) {
            if (!bodies[a] || !bodies[b]) continue;
            const Transform2D xa = Transform2D::translation(positions[a]) * shape_local[a];
            const Transform2D xb = Transform2D::translation(positions[b]) * shape_local[b];
            // Otherwise the solver would push such a pair apart from the first step on.
            if (shapes[a]->collide(xa, *shapes[b], xb)) bodies[a]->add_collision_exception_with(*bodies[b]);
        }

    // Pins with their turn limits.
    for (Joint j : joints_from(PELVIS)) {
        if (!bodies[j] || !PARENTS[j] || !bodies[*PARENTS[j]]) continue;
        const Joint p = *PARENTS[j];
        float lower = -TURN_FROM_POSE_DEGREES[j] * DEG, upper = -lower;
        const bool knee = j == SHIN || j == REAR_SHIN, elbow = j == FOREARM || j == REAR_FOREARM;
        if (knee || elbow) {
            const Vector2 bend = knee ? KNEE_BEND_DEGREES : ELBOW_BEND_DEGREES;
            const float f = knee ? facing : -facing;
            const Vector2 tp = tails[p], tc = tails[j];
            const float initial = wrap(std::atan2(tc.y, tc.x) - std::atan2(tp.y, tp.x)) * f;
            // The limits are turns from the starting pose, so the starting bend is taken off the
            // range. For a range of 0 to 130 degrees and a start of 30, f = 1 gives -30 and 100; f
            // = -1 gives 30 and -100, which is why min and max sort them. Including 0 keeps the
            // starting pose allowed even when its bend lies outside the range.
            const float a = (bend.x * DEG - initial) * f, b = (bend.y * DEG - initial) * f;
            lower = std::max(std::min({0.0f, a, b}), -MAX_LIMIT);
            upper = std::min(std::max({0.0f, a, b}), MAX_LIMIT);
        }
        limits[j] = {lower, upper};
        pinned[j] = true;
        // Valid as an offset in the parent body's own frame because that body is unrotated at this
        // moment.
        pin_offsets_[j] = positions[j] - positions[p];
        auto* pin = add_child(std::make_unique<PinJoint2D>());
        pin->set_name(std::string(JOINT_IDS[j]) + "Pin");
        pin->set_position(positions[j]);
        pin->set_bias(PIN_BIAS);
        pin->set_disable_collision(true);
        // The pins hold the limits too, so a resting joint does not sag between the step's impulses.
        pin->set_angular_limit_enabled(true);
        pin->set_angular_limit_lower(lower);
        pin->set_angular_limit_upper(upper);
        pin->set_node_a("../" + std::string(JOINT_IDS[p]));
        pin->set_node_b("../" + std::string(JOINT_IDS[j]));
    }

    // The push: the figure starts turning about the pelvis, head toward the facing side.
    const float spin = (2.5f + 1.7f * motion_scale) * facing;
    for (Joint j : joints_from(PELVIS)) {
        if (!bodies[j]) continue;
        const Vector2 offset = positions[j] - positions[PELVIS];
        // The second term is the speed of a point turning about the pelvis, so the bodies start as
        // one rigid figure and the pins have nothing to correct. A head 40 above the pelvis, at
        // scale 1 and facing 1, has spin 4.2 and gets (36 + 168, -20).
        bodies[j]->set_linear_velocity(Vector2(36.0f * facing, -20.0f) * motion_scale +
                                       Vector2(-offset.y, offset.x) * spin);
        bodies[j]->set_angular_velocity(spin);
    }
    set_physics_process(true);
    write_pose();
}

void Ragdoll::enforce_limits(double delta) {
    if (delta <= 0.0) return;
    for (Joint j : joints_from(PELVIS)) {
        if (!pinned[j]) continue;
        RigidBody2D* c = bodies[j];
        RigidBody2D* p = bodies[*PARENTS[j]];
        const float angle = wrap(c->get_global_rotation() - p->get_global_rotation());
        const Vector2 lim = limits[j];
        const float k = (angle < lim.x || angle > lim.y) ? 0.55f : 1.0f;
        // These are the relative speeds that would reach each limit in this step; outside the
        // limits only 55 percent of the way is asked for. With an upper limit of 0.1, an angle of
        // 0.2 and a step of 1/60, high is -3.3, so the joint must turn back at least that fast.
        const float low = (lim.x - angle) * k / float(delta), high = (lim.y - angle) * k / float(delta);
        const float rate = c->get_angular_velocity() - p->get_angular_velocity();
        const float wanted = std::clamp(rate, std::min(low, high), std::max(low, high));
        const float inverse = c->get_inverse_inertia() + p->get_inverse_inertia();
        if (wanted == rate || inverse <= 0.0f) continue;
        // Dividing by the summed inverse inertias makes the equal and opposite impulses change the
        // relative speed by exactly the wanted amount, while the pair's total angular momentum
        // stays as it was.
        const float impulse = (wanted - rate) / inverse;
        c->apply_torque_impulse(impulse);
        p->apply_torque_impulse(-impulse);
    }
}

void Ragdoll::write_pose() {
    Rig* rig = ObjectDB::get_as<Rig>(rig_);
    if (!rig || !rig->is_assembled() || !bodies[PELVIS]) return;
    const Transform2D to_canvas = get_global_transform();
    PerJoint<Transform2D> drawn{};
    bool moved = false;
    for (Joint j : joints_from(PELVIS)) {
        RigidBody2D* body = bodies[j];
        if (!body) continue;
        const Transform2D pose = body->get_transform();
        // One body past either threshold refreshes last_ for all of them. A creep of 0.06 a step
        // passes 0.2 on the fourth step.
        moved = moved || pose.origin.distance_to(last_[j].origin) > REST_MOVE ||
                std::fabs(wrap(pose.get_rotation() - last_[j].get_rotation())) > REST_TURN;
    }
    // Drift is measured from the pose of the last visible change, so a slow creep still shows.
    if (moved)
        for (Joint j : joints_from(PELVIS))
            if (bodies[j]) last_[j] = bodies[j]->get_transform();
    resting_ = !moved;
    // Bones hang below the root, so the root is written first; placed later it would carry them
    // off their bodies.
    rig->joint(ROOT)->set_global_transform(to_canvas * bodies[PELVIS]->get_transform() * root_anchor_);
    for (Joint j : joints_from(PELVIS)) {
        RigidBody2D* body = bodies[j];
        if (!body) continue;
        Transform2D d = body->get_transform();
        if (pinned[j]) {
            // Read from drawn, not from the physics body, so corrections carry on down the limb; a
            // parent therefore has to come before its children in this order.
            const Transform2D& parent = drawn[*PARENTS[j]];
            float turn = d.get_rotation();
            if (j == HEAD) {
                const float rel = wrap(turn - parent.get_rotation());
                // Only the drawn head is held to its limits; the body may overshoot and is brought
                // back by enforce_limits.
                turn = parent.get_rotation() + std::clamp(rel, limits[HEAD].x, limits[HEAD].y);
            }
            // Placed on the pin point the parent carries, so joints never show a gap.
            d = Transform2D(turn, parent.xform(pin_offsets_[j]));
        }
        drawn[j] = d;
        rig->joint(j)->set_global_transform(to_canvas * d * anchors_[j]);
    }
    // Comes last because the weapon follows a forearm bone that must already have its new place.
    if (held_) held_->follow(weapon_stage_bounds);
}

void Ragdoll::_physics_process(double delta) {
    if (!bodies[PELVIS]) return;
    write_pose();
    pose_changed.emit();
    if (grabbed) {
        grabbed->set_sleeping(false);
        // A damped spring toward the point where the body's origin keeps its distance from the
        // pointer. For a body at rest the cap of 6500 is reached about 19 px away; scaling by mass
        // afterwards gives light and heavy limbs the same acceleration.
        Vector2 force = (drag_target - grab_offset - grabbed->get_position()) * 340.0f -
                        grabbed->get_linear_velocity() * 32.0f;
        if (force.length() > 6500.0f) force = force.normalized() * 6500.0f;
        grabbed->apply_central_force(force * grabbed->get_mass());
    }
    enforce_limits(delta);
}

void Ragdoll::drag(const InputEvent& event, const Transform2D& to_canvas) {
    if (const auto* button = dynamic_cast<const InputEventMouseButton*>(&event)) {
        if (button->button_index != MouseButton::LEFT) return;
        // Both a press and a release of the left button drop the old hold; only a press looks for
        // a new one.
        grabbed = nullptr;
        if (!button->pressed) return;
        const Vector2 at = get_global_transform().affine_inverse().xform(to_canvas.xform(button->position));
        float best = GRAB_RADIUS;
        for (Joint j : joints_from(PELVIS)) {
            RigidBody2D* body = bodies[j];
            if (!body) continue;
            const Vector2 centre = body->get_transform().xform(centers_[j]);
            // best shrinks with each hit, so the nearest capsule midpoint within 34 wins.
            if (centre.distance_to(at) <= best) {
                best = centre.distance_to(at);
                grabbed = body;
                grab_offset = at - body->get_position();
            }
        }
        drag_target = at;
    } else if (const auto* motion = dynamic_cast<const InputEventMouseMotion*>(&event)) {
        if (grabbed)
            drag_target = get_global_transform().affine_inverse().xform(to_canvas.xform(motion->position));
    }
}

}  // namespace qrv::rig
