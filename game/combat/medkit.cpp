/*
 * Builds the kit and tries to heal with it on each physics step: a thrown kit measures distances
 * to the friendly group, one on the ground looks at the bodies overlapping it. Both paths go
 * through heal, and its result decides whether the kit is freed.
 */
#include "game/combat/medkit.h"

#include <cmath>
#include <memory>
#include <numbers>

#include "engine/physics/circle_shape2d.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/physics/physics_body2d.h"
#include "engine/render/sprite2d.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/battle_groups.h"
#include "game/combat/hit_receiver.h"
#include "game/rig/rig_pictures.h"
#include "game/shell/core/arena.h"

namespace qrv::combat {

namespace {

using groups::FRIENDLY;
using groups::PVP_REINFORCEMENTS;
using shell::Arena;

// The bodies a pickup finds: the player fighter and the squadmates, and team bodies.
constexpr uint32_t PICKUP_MASK = 2u | 128u | 1024u | 2048u;
constexpr float PICKUP_RADIUS = 10.0f;

}  // namespace

Medkit::Medkit() {
    set_name("Medkit");
}

std::unique_ptr<Medkit> Medkit::make() {
    auto kit = std::make_unique<Medkit>();
    kit->set_collision_layer(0);
    kit->set_collision_mask(PICKUP_MASK);
    auto* shape = kit->make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(PICKUP_RADIUS));
    shape->set_name("CollisionShape2D");
    auto* art = kit->make_child<Sprite2D>();
    art->set_name("Art");
    rig::RigPictures::show(*art, PICTURE);
    art->set_offset({0.0f, -4.0f});
    return kit;
}

void Medkit::configure_throw(int team) {
    thrown_ = true;
    // Any negative team is stored as -1, which heal_around takes as no side and so skips its team
    // check.
    source_team_ = team < 0 ? -1 : team;
}

std::array<Vector2, Medkit::RING_POINTS> Medkit::ring(Vector2 center, float radius) {
    std::array<Vector2, RING_POINTS> points;
    Vector2 middle = Arena::to_layout(center);
    for (int k = 0; k < RING_POINTS; ++k) {
        // Points are 9 degrees apart. The modulo brings k = 40 back to angle 0, so the last point
        // equals the first exactly, without rounding error.
        float angle = float(k % (RING_POINTS - 1)) * 2.0f * std::numbers::pi_v<float> / float(RING_POINTS - 1);
        points[size_t(k)] = Arena::to_world(middle + Vector2{std::cos(angle), std::sin(angle)} * radius);
    }
    return points;
}

bool Medkit::heal(Node* body) {
    HitReceiver* receiver = HitReceiver::of(body);
    if (!receiver) return false;
    float amount = receiver->get_max_health() * HEAL_FRACTION;
    // A receiver that keeps the default maximum of 0 is refused here; one with a maximum of 100 is
    // offered 50.
    if (!std::isfinite(amount) || amount <= 0.0f) return false;
    return receiver->restore_health(amount);
}

void Medkit::_physics_process(double) {
    // queue_free only schedules the deletion, so this keeps a spent kit from healing again.
    if (is_queued_for_deletion()) return;
    if (thrown_)
        heal_around();
    else
        serve_pickup();
}

void Medkit::heal_around() {
    SceneTree* tree = get_tree();
    if (!tree) return;
    Vector2 here = Arena::to_layout(get_global_position());
    bool healed = false;
    for (Node* node : tree->get_nodes_in_group(FRIENDLY)) {
        auto* unit = dynamic_cast<Node2D*>(node);
        HitReceiver* receiver = HitReceiver::of(node);
        if (!unit || !receiver) continue;
        if (source_team_ >= 0 && receiver->get_team() != source_team_) continue;
        if (Arena::to_layout(unit->get_global_position()).distance_to(here) > THROW_RADIUS) continue;
        // The loop goes on after a success, so the other units in range are healed in the same
        // step.
        if (heal(node)) healed = true;
    }
    // A kit that healed nobody stays and tries again: it does not run out on its own.
    if (healed) queue_free();
}

void Medkit::serve_pickup() {
    // Iterates over its own list, so changes to the overlaps during healing cannot disturb the
    // loop.
    for (PhysicsBody2D* body : std::vector<PhysicsBody2D*>(get_overlapping_bodies())) {
        if (!body->is_in_group(FRIENDLY) || body->is_in_group(PVP_REINFORCEMENTS)) continue;
        // A body that heal refuses leaves the kit unspent for the next one.
        if (heal(body)) {
            queue_free();
            return;
        }
    }
}

}  // namespace qrv::combat
