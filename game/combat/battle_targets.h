#pragma once
// Picks what a shooter should aim at: the nearest visible opponent or, when there is none, the
// nearest objective; and gives the aim point and ground point of a target. Pure functions.
#include <cstdint>

#include "engine/core/rect2.h"
#include "engine/core/vector2.h"

namespace qrv {
class Node;
class Node2D;
}  // namespace qrv

namespace qrv::combat {

class BattleTargets {
  public:
    BattleTargets() = delete;

    static constexpr uint32_t WALL_LAYER = 1;

    // The nearest qualifying target within `reach` (world pixels, feet to feet), or null. `team`
    // at 0 or above picks from the team-mode lists and skips the shooter's side; a `screen` with an
    // area skips targets whose aim point lies outside it.
    static Node2D* closest(Node2D& shooter, float reach, int team, Rect2 screen = {});
    // The centre of "AimTarget/Silhouette" when present, else the "AimTarget" area's position.
    static Vector2 aim_point(Node2D& target);
    // The centre of "Footprint/Hull" when present, else a barracks' "Footprint", else the position.
    static Vector2 ground_point(Node2D& target);
    // The mean of a polygon node's points in world coordinates (a drawn polygon, or a collision
    // shape holding a polygon); the node's own position when it holds none.
    static Vector2 polygon_center(const Node2D& polygon);
};

}  // namespace qrv::combat
