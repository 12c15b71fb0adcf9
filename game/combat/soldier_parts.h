#pragma once
// The parts every soldier on foot is built of: the sheet art under "Artwork" ("Character", its feet
// at the body's origin), the ground "Footprint" and the flat shadow ellipse.
#include <vector>

#include "engine/core/vector2.h"

namespace qrv {
class CollisionShape2D;
class Node2D;
class Sprite2D;
}  // namespace qrv

namespace qrv::combat {

class SoldierParts {
  public:
    SoldierParts() = delete;

    // The feet in a 128 × 128 sheet frame.
    static constexpr Vector2 SHEET_FEET{56.0f, 93.0f};

    // Adds "Artwork" with the sheet sprite "Character" and returns the sprite.
    static Sprite2D* add_sheet_art(Node2D& body);
    // Adds the rectangle "Footprint" of `size` at the feet.
    static CollisionShape2D* add_footprint(Node2D& body, Vector2 size);
    // Sixteen whole-pixel points of an ellipse of the radii, one pixel below the feet.
    static std::vector<Vector2> shadow_ellipse(float radius_x, float radius_y);
};

}  // namespace qrv::combat
