#pragma once
// Soldiers standing in a Flanders river: the rules that turn a world point into a water depth and
// a depth into a pace or a waterline height (class-level, for any mode), and the overlay node a
// level adds once at its origin, which hides wading units' shadows, cuts their sprites at the
// waterline and draws two ripple rings around each upright one.
#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/core/vector2.h"
#include "engine/render/node2d.h"

namespace qrv {
class CharacterBody2D;
class Sprite2D;
}  // namespace qrv

namespace qrv::flanders {

class Wading : public Node2D {
  public:
    // The waterline shader (content id); "water_y" is the world y below which a sprite is submerged.
    static constexpr std::string_view WATERLINE = "scripts/flanders_waterline";

    Wading();
    std::string_view get_class() const override { return "Wading"; }

    // ---- rules (cells and rivers of the landscape)
    // 0..1 at a world point: river 1 beyond half the second river's u, else river 0.
    static double depth(Vector2 at);
    // 0 on a footbridge deck, 1 near the centre line, falling smoothly to 0 at the bank; a
    // non-finite or non-positive width scale gives 0 (no river).
    static double depth_in_river(Vector2 cell, int river, double width_scale = 1.0);
    // The campaign's pace: lerp(0.52, 0.23, depth) in water, 1 on land.
    static double speed(Vector2 at);
    // The milder pace of shallow water: lerp(0.8, 0.54, d) in water, 1 on land.
    static double shallows_speed(double d);
    // The waterline's height in pixels above the unit's foot.
    static double water_height(double d);

    // ---- hooks (defaults: `depth`, the children of the unit's art, `water_height`)
    std::function<double(Vector2)> measure_depth = &Wading::depth;
    std::function<std::vector<Node*>(CharacterBody2D&)> water_sprites;
    std::function<double(CharacterBody2D&, double)> submerged_height;
    bool keep_downed_submerged = false;

    // The units in water on the last frame, with their depth.
    const std::map<ObjectId, double>& swimmers() const { return swimmers_; }
    double ripple_time() const { return ripple_time_; }

    // The sprites that get the waterline: the hook's when set, else the children of "Artwork".
    std::vector<Node*> sprites_of(CharacterBody2D& unit) const;

    // One frame's work (called from _process; tests call it directly).
    void step(double delta);

    void _process(double delta) override;
    void _draw() override;

  private:
    void wet(CharacterBody2D& unit, double d);
    void dry(CharacterBody2D& unit);

    std::map<ObjectId, double> swimmers_;
    double ripple_time_ = 0.0;
};

}  // namespace qrv::flanders
