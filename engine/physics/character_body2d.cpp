/*
 * Moves a body by sweeping its motion through the world and turning what is left along each
 * surface hit. The setters ignore values out of range and keep the old ones. Each move_and_slide
 * starts by clearing the collisions and wall state of the previous one, so the getters describe
 * the latest call.
 */
#include "engine/physics/character_body2d.h"

#include <cmath>

#include "engine/physics/physics_world2d.h"

namespace qrv {

CharacterBody2D::~CharacterBody2D() {
    exit_world();
}

void CharacterBody2D::set_velocity(Vector2 velocity) {
    if (velocity.is_finite()) velocity_ = velocity;
}

void CharacterBody2D::set_safe_margin(float margin) {
    if (std::isfinite(margin) && margin >= 0.001f && margin <= 16.0f) safe_margin_ = margin;
}

void CharacterBody2D::set_max_slides(int slides) {
    if (slides >= 1 && slides <= 64) max_slides_ = slides;
}

const KinematicCollision2D* CharacterBody2D::get_slide_collision(int index) const {
    // The signed check comes first, as a negative index would turn into a huge size_t.
    if (index < 0 || index >= int(collisions_.size())) return nullptr;
    return &collisions_[size_t(index)];
}

const KinematicCollision2D* CharacterBody2D::get_last_slide_collision() const {
    return collisions_.empty() ? nullptr : &collisions_.back();
}

bool CharacterBody2D::move_and_slide() {
    collisions_.clear();
    on_wall_ = false;
    wall_normal_ = {};
    double delta = get_world() ? get_world()->get_step_delta() : PhysicsWorld2D::DEFAULT_STEP;
    float dt = float(delta);
    force_update_transform();
    Transform2D xf = get_global_transform();
    Vector2 start = xf.origin;
    Vector2 motion = velocity_ * dt;
    const Vector2 intended = motion;
    last_motion_ = {};

    // The world is checked again on each pass and after the loop, where a body without one moves
    // freely.
    for (int i = 0; i < max_slides_ && get_world(); ++i) {
        KinematicCollision2D hit;
        bool collided = get_world()->body_test_motion(*this, xf, motion, safe_margin_, false, hit);
        xf.origin += hit.travel;
        // Overwritten on each pass, so it ends as the last leg alone, while position_delta_ spans
        // the whole move.
        last_motion_ = hit.travel;
        if (!collided) break;
        collisions_.push_back(hit);
        on_wall_ = true;
        wall_normal_ = hit.normal;
        // Only velocity heading into the surface is cut; one already leaving it is kept.
        if (velocity_.dot(hit.normal) < 0.0f) velocity_ = velocity_.slide(hit.normal);
        // A remainder of (10, 0) against the normal (-0.8, 0.6) becomes (3.6, 4.8), which the next
        // pass sweeps.
        motion = hit.remainder.slide(hit.normal);
        // Sliding back against the wanted direction would only jitter in a corner.
        if (motion.is_zero_approx() || motion.dot(intended) <= 0.0f) break;
    }
    if (!get_world()) xf.origin += motion;
    set_global_position(xf.origin);
    position_delta_ = get_global_position() - start;
    // A zero step would divide by zero.
    real_velocity_ = dt > 0.0f ? position_delta_ / dt : Vector2{};
    return !collisions_.empty();
}

}  // namespace qrv
