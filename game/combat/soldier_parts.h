#pragma once
// The parts every soldier on foot is built of: the sheet art under "Artwork" ("Character", its feet
// at the body's origin), the ground "Footprint" and the flat shadow ellipse.
#include <string>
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
    // Shows frame `frame` of the `frames`-frame sheet on the sprite. The picture is looked up only
    // when `sheet` differs from `shown` (what the sprite was last given) and the sprite is in a tree
    // whose picture store can give it; `shown` follows.
    static void show_sheet_frame(Sprite2D& sprite, const std::string& sheet, int frames, int frame,
                                 std::string& shown);

    // The sheet frame a soldier shows, kept so the rig art and a re-entry into the tree can show
    // the same pose again.
    struct SheetPose {
        std::string sheet;
        int frames = 1;
        int frame = 0;
        std::string shown;  // what the sheet sprite was last given

        // Clamps the frame into the sheet, keeps the pose and shows it on the sprite, if any.
        void show(Sprite2D* sprite, const std::string& new_sheet, int new_frames, int new_frame);
    };
    // Sixteen whole-pixel points of an ellipse of the radii, one pixel below the feet.
    static std::vector<Vector2> shadow_ellipse(float radius_x, float radius_y);
};

}  // namespace qrv::combat
