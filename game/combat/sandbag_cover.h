#pragma once
// A sandbag post: a static body whose bags give cover to infantry standing at their edge, with one
// firing station that one enemy rifleman at a time may claim. The scene puts it in "rifle_cover".
//
// Children: the marker "Station" (where a rifleman stands to use the post) and the collision shape
// polygon "Footprint" (the bags' ground outline).
#include <vector>

#include "engine/core/object_db.h"
#include "engine/physics/static_body2d.h"

namespace qrv {
class CollisionPolygon2D;
}

namespace qrv::combat {

class SandbagCover : public StaticBody2D {
  public:
    static constexpr const char* GROUP = "rifle_cover";
    static constexpr const char* SCENE_ID = "props/sandbag_cover_2x1";
    static constexpr const char* PICTURE = "assets/qrv/props/sandbag_cover_2x1.png";
    static constexpr Vector2 PICTURE_SIZE{72.0f, 52.0f};
    // Where the picture's ground point (the footprint's centre) sits in it.
    static constexpr Vector2 PICTURE_ORIGIN{36.0f, 30.0f};

    SandbagCover();
    std::string_view get_class() const override { return "SandbagCover"; }

    // The prop as its scene places it: two bags side by side on a 2 × 1 footprint, with the
    // station behind them, body on layer 1 and in "rifle_cover".
    static std::unique_ptr<SandbagCover> make_2x1();

    bool starts_occupied = false;
    // 1..3; values outside are brought into range when read.
    int cover_level = 2;

    int get_cover_level() const;
    Node2D* get_station() const;
    CollisionPolygon2D* get_footprint() const;
    // The footprint's outline in layout space, fixed when the prop enters the scene.
    const std::vector<Vector2>& get_layout_edges() const { return layout_edges_; }

    // True when the world point, in layout space, lies inside the outline or within `reach` layout
    // units of one of its edges (the outline is closed).
    bool near_cover_edge(Vector2 world_point, float reach) const;
    // No living occupant.
    bool available() const;
    void claim(Node* rifleman);
    // Only the occupant itself can release the post.
    void release(Node* rifleman);
    Node* get_occupant() const;

  protected:
    void _enter_tree() override;

  private:
    void compute_layout_edges();

    std::vector<Vector2> layout_edges_;
    ObjectId occupant_;
};

}  // namespace qrv::combat
