#pragma once
// A first-aid kit in the world. Lying on the ground it is a pickup: the first friendly unit that
// touches it and can be healed takes half its full health and the kit is gone. A kit marked as
// thrown heals every friendly unit of the thrower's side within THROW_RADIUS and goes in the step
// in which it healed anyone; until then it stays, for as long as the battle lasts.
#include <array>

#include "engine/physics/area2d.h"

namespace qrv::combat {

class Medkit : public Area2D {
  public:
    static constexpr float THROW_RADIUS = 48.0f;  // layout units
    static constexpr float HEAL_FRACTION = 0.5f;
    static constexpr const char* SCENE_ID = "props/medkit";
    static constexpr const char* PICTURE = "assets/qrv/props/medkit.png";
    static constexpr int RING_POINTS = 41;

    Medkit();
    std::string_view get_class() const override { return "Medkit"; }

    // The kit as its scene places it: a small pickup area that finds unit bodies, with its picture.
    static std::unique_ptr<Medkit> make();

    void configure_throw(int team);
    bool is_thrown() const { return thrown_; }
    int get_source_team() const { return source_team_; }

    // The circle of `radius` layout units around a world point, in world points (an ellipse on
    // screen), the first point repeated at the end.
    static std::array<Vector2, RING_POINTS> ring(Vector2 center, float radius);
    // Heals the body by half its full health; true when anything was healed.
    static bool heal(Node* body);

  protected:
    void _physics_process(double delta) override;

  private:
    void heal_around();
    void serve_pickup();

    bool thrown_ = false;
    int source_team_ = -1;
};

}  // namespace qrv::combat
