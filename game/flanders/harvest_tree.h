#pragma once
// A choppable tree: the trunk body the vegetation layer builds when its trees are to be felled. Five
// hits, each shaking the crown and shortening the health bar; the last turns the crown about the cut
// and lays it down over FALL_TIME, leaves a stump, drops the collision and reports where it fell.
// Hits on a tree that is falling or felled are ignored, and hits may come back to back within one
// frame (a client catching up with the host's count).
#include <memory>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/core/vector2.h"
#include "engine/physics/static_body2d.h"

namespace qrv {
class Sprite2D;
class Tween;
}  // namespace qrv

namespace qrv::flanders {

class WoodArt;

class HarvestTree : public StaticBody2D {
  public:
    static constexpr int MAX_HEALTH = 5;
    static constexpr double FALL_TIME = 0.87;
    static constexpr const char* GROUP = "harvest_trees";

    HarvestTree();
    std::string_view get_class() const override { return "HarvestTree"; }

    int variant = 0;
    float tree_scale = 1.0f;
    // The crown (a child of the tree) and its two shadows (children of the vegetation layer).
    ObjectId canopy;
    ObjectId long_shadow;
    ObjectId contact_shadow;

    int get_health() const { return health_; }
    Vector2 get_fall_direction() const { return fall_direction_; }
    double get_fall_age() const { return fall_age_; }
    bool is_falling() const { return health_ == 0 && !felled_; }
    bool is_felled() const { return felled_; }
    // The stump left by the fall, or null while standing.
    WoodArt* get_stump() const;
    Sprite2D* get_canopy() const;
    Node2D* get_health_indicator() const { return indicator_; }

    // One hit from a chopper standing at `from`; `landing` is the fall direction, read on the last hit.
    void chop(Vector2 from, Vector2 landing);

    // Sent once, when the fall ends: the tree's world position, its variant and its fall direction.
    Signal<Vector2, int, Vector2> felled;

  protected:
    void _enter_tree() override;
    void _physics_process(double delta) override;

  private:
    int health_ = MAX_HEALTH;
    double fall_age_ = 0.0;
    Vector2 fall_direction_{1.0f, 0.0f};
    std::shared_ptr<Tween> shake_;
    Node2D* indicator_ = nullptr;
    ObjectId stump_;
    bool felled_ = false;
};

}  // namespace qrv::flanders
