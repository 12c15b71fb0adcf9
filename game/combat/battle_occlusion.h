#pragma once
// Shows units that a wall or a tree hides: wherever an occluder (group "occluding_walls", a sprite or
// a polygon; trees also in "occluding_trees") covers a unit standing behind it, a flat-tinted copy of
// the unit's current picture is drawn over the occluder, clipped to the occluder's own pixels. Units
// come from "friendly_units" then "hostile_infantry"; a unit is drawn by its child "CampaignInfantry"
// when it has one, else by its art: a zombie (group "zombies") by its child "Body", any other unit by
// the first visible sprite under its child "Artwork". A battle root adds one; it needs no further calls.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "engine/core/color.h"
#include "engine/core/object_db.h"
#include "engine/core/rect2.h"
#include "engine/render/node2d.h"

namespace qrv {
class Shader;
class Sprite2D;
}  // namespace qrv

namespace qrv::combat {

class BattleOcclusion : public Node2D {
  public:
    static constexpr std::string_view SHADER = "scripts/occluded_silhouette";
    static constexpr Color ALLIED = Color::from_rgba8(0xb9, 0xe8, 0x6a);
    static constexpr Color ALLIED_TREE = Color::from_rgba8(0xb2, 0xf5, 0xff);
    static constexpr Color HOSTILE = Color::from_rgba8(0xf4, 0xa0, 0x5d);
    static constexpr int32_t OVERLAY_DEPTH = 3;
    static constexpr float SCREEN_MARGIN = 6.0f;
    // The box around a unit's feet that counts as the unit.
    static constexpr Rect2 UNIT_BOX{-94.0f, -103.0f, 188.0f, 116.0f};

    BattleOcclusion();
    ~BattleOcclusion() override;
    std::string_view get_class() const override { return "BattleOcclusion"; }

    // Where a unit is drawn this frame (set by the pixel-camera frame); its true position without.
    std::function<Vector2(const Node2D&)> actor_visual_position;
    // Unit -> the sprite to copy instead of its own art (modes whose units are drawn apart).
    std::unordered_map<ObjectId, ObjectId> alternate_sources;

    // One frame's work; runs by itself every frame.
    void refresh();

    // Occluder -> (unit -> its copy) of the current frame.
    using Copies = std::unordered_map<ObjectId, ObjectId>;
    const std::unordered_map<ObjectId, Copies>& get_active() const { return active_; }
    // The copy of `unit` over `occluder`, or null.
    Sprite2D* get_copy(const Node* occluder, const Node* unit) const;
    // The overlay node of an occluder, or null.
    Node2D* get_mask(const Node* occluder) const;
    size_t get_copy_count() const;

  protected:
    void _process(double delta) override;

  private:
    struct Occluder {
        Node2D* node;
        Rect2 bounds;
        Vector2 sort_point;
        bool tree;
    };

    Node2D* mask_for(const Occluder& occluder);
    Sprite2D* copy_for(Node2D* mask, ObjectId occluder, ObjectId unit, const Color& tint);
    void update_copy(Sprite2D& copy, const Sprite2D& source, const Node2D& unit, const Node2D& mask,
                     const Occluder& occluder);

    std::unordered_map<ObjectId, Copies> active_;
    std::unordered_map<ObjectId, ObjectId> masks_;
    std::shared_ptr<Shader> shader_;
};

}  // namespace qrv::combat
