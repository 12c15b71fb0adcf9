#pragma once
// The children the small props share: the area shots trace, the soft contact shadow, the picture
// standing on the prop's ground point, and the ground outline as world points.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/rect2.h"
#include "engine/core/vector2.h"

namespace qrv {
class CanvasItem;
class Node;
class Node2D;
class Tween;
class Sprite2D;
class CollisionPolygon2D;
}  // namespace qrv

namespace qrv::battle {

class PropParts {
  public:
    PropParts() = delete;

    static constexpr uint32_t AIM_LAYER = 8;

    // "AimTarget": an area on the aim layer covering `box` (prop pixels).
    static void add_aim_target(Node2D& prop, const Rect2& box);
    // A sprite named `name` showing `picture` with the picture's `origin` on the prop's position.
    static Sprite2D* add_picture(Node2D& prop, std::string_view name, std::string_view picture, Vector2 origin);
    // The outline's points in world coordinates (the footprint's own transform applied).
    static std::vector<Vector2> world_outline(const CollisionPolygon2D& footprint);
    // Whole hits from a damage value: below one hit counts as one, absurd values are capped.
    static int whole_hits(float damage);
    // Tints the artwork at once and eases it to a grey of `grey` in `seconds`, stopping a flash
    // still running in `running` first.
    static void flash(Node& owner, CanvasItem& art, const Color& tint, float grey, float seconds,
                      std::shared_ptr<Tween>& running);
};

}  // namespace qrv::battle
