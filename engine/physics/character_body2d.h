#pragma once
// A body moved by code: move_and_slide moves by velocity × the world's step, sliding along whatever blocks
// it, and never relies on Box2D's solver, so its result depends only on the shapes in the world. The game is
// seen from above: every surface met is a wall.
#include <vector>

#include "engine/physics/physics_body2d.h"

namespace qrv {

class CharacterBody2D : public PhysicsBody2D {
  public:
    static constexpr int DEFAULT_MAX_SLIDES = 4;

    CharacterBody2D() : PhysicsBody2D(Kind::CHARACTER) {}
    ~CharacterBody2D() override;
    std::string_view get_class() const override { return "CharacterBody2D"; }

    void set_velocity(Vector2 velocity);
    Vector2 get_velocity() const { return velocity_; }
    void set_safe_margin(float margin);
    float get_safe_margin() const { return safe_margin_; }
    void set_max_slides(int slides);
    int get_max_slides() const { return max_slides_; }

    // Moves by velocity × step; the velocity loses its parts into the walls met. True when anything was hit.
    bool move_and_slide();
    // The motion actually made over the last move_and_slide, per second.
    Vector2 get_real_velocity() const { return real_velocity_; }
    Vector2 get_last_motion() const { return last_motion_; }
    Vector2 get_position_delta() const { return position_delta_; }
    int get_slide_collision_count() const { return int(collisions_.size()); }
    // Null for an index out of range.
    const KinematicCollision2D* get_slide_collision(int index) const;
    const KinematicCollision2D* get_last_slide_collision() const;
    bool is_on_wall() const { return on_wall_; }
    Vector2 get_wall_normal() const { return wall_normal_; }

  private:
    Vector2 velocity_;
    Vector2 real_velocity_;
    Vector2 last_motion_;
    Vector2 position_delta_;
    Vector2 wall_normal_;
    float safe_margin_ = DEFAULT_SAFE_MARGIN;
    int max_slides_ = DEFAULT_MAX_SLIDES;
    bool on_wall_ = false;
    std::vector<KinematicCollision2D> collisions_;
};

}  // namespace qrv
