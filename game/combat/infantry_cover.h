#pragma once
// The cover status of one unit on foot: finds the best sandbag post beside the unit, cuts incoming
// damage by its level and shows the level as a shield badge above the unit's health bar. The unit
// adds it as its own child.
#include <array>
#include <limits>

#include "engine/core/object_db.h"
#include "engine/core/rect2.h"
#include "engine/render/node2d.h"

namespace qrv::combat {

class InfantryCover : public Node2D {
  public:
    static constexpr std::array<float, 4> DAMAGE_REDUCTION = {0.0f, 0.25f, 0.5f, 0.75f};
    static constexpr float NEAR_DISTANCE = 16.0f;         // layout units from the bags' outline
    static constexpr float PROP_SEARCH_RADIUS = 130.0f;   // world pixels, position to position
    static constexpr float SHIELD_SCALE = 1.2f;
    static constexpr float SHIELD_GAP = 3.0f;
    static constexpr std::array<Vector2, 8> SHIELD = {
        Vector2{-8, -6}, Vector2{8, -6}, Vector2{8, 0}, Vector2{5, 4},
        Vector2{0, 7},   Vector2{-5, 4}, Vector2{-8, 0}, Vector2{-8, -6},
    };
    // How far model art that raises the health bar moves the badge up.
    static constexpr float RAISED_BAR_LIFT = 25.0f;

    // `unit` is the unit this status belongs to (it must offer HitReceiver for `downed`);
    // `health_bar` the unit's health-bar rectangle in the unit's space.
    InfantryCover(Node2D* unit, Rect2 health_bar);
    std::string_view get_class() const override { return "InfantryCover"; }

    void refresh();
    // Refreshes, then returns the amount less the cover's share.
    float reduce_damage(float amount);
    int get_level() const { return level_; }
    Node2D* get_actor() const;
    // Moves the badge up with a raised health bar.
    void raise_with_bar();

  protected:
    void _physics_process(double delta) override;
    void _draw() override;

  private:
    bool actor_downed() const;
    int search_level(Vector2 at) const;

    ObjectId actor_;
    int level_ = 0;
    Vector2 last_position_{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    bool was_downed_ = false;
};

}  // namespace qrv::combat
