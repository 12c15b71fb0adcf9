#pragma once
// The sea of the port: one triangle mesh over every water tile of the sibling "Ground" layer plus a
// wash strip over the sand just past the bank, a one-row float picture holding the bank line of
// every tile column for the water shader, and the quay's cranes and palms mirrored once into a small
// offscreen picture the shader shows as their reflections. All of it is built once when the node
// enters the scene; afterwards only the surf profile can change.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/rect2.h"
#include "engine/core/transform2d.h"
#include "engine/core/vector2.h"
#include "engine/render/mesh_instance2d.h"

namespace qrv {
class ImageTexture;
class InputEvent;
class ShaderMaterial;
class Sprite2D;
class SubViewport;
}  // namespace qrv

namespace qrv::battle {

class coastal_water : public MeshInstance2D {
  public:
    static constexpr float TILE_HALF = 20.0f;
    static constexpr float REFLECTION_SCALE = 0.5f;
    static constexpr float WASH_REACH = 70.0f;      // how far past the bank the sand is washed
    static constexpr float REFLECTION_MARGIN = 16.0f;
    static constexpr const char* SHADER = "maps/coastal_water";
    static constexpr const char* REFLECTIONS = "ShoreReflections";
    // An optional sibling tile layer past the ground's edges: its water and the sand by it join the
    // sea's mesh, while the bank line stays the ground's own.
    static constexpr std::string_view BACKDROP = "Backdrop";
    // Surf profiles, by the value of `surf_profile`.
    static constexpr std::string_view SURF_NAMES[3] = {"Short breakers", "Long wash", "Double breakers"};
    // The skewed mirror a reflection is drawn through: x and y axes.
    static constexpr Vector2 MIRROR_X{0.83f, -0.22f};
    static constexpr Vector2 MIRROR_Y{0.53f, 0.42f};

    coastal_water();
    ~coastal_water() override;
    std::string_view get_class() const override { return "coastal_water"; }

    // 0..2; values outside are clamped. Passed on to the shader once it exists.
    void set_surf_profile(int profile);
    int get_surf_profile() const { return surf_profile_; }
    // "surf_profile" as a scene setting: an integer (out-of-range values clamped).
    bool set_property(std::string_view name, const Variant& value) override;
    Variant get_property(std::string_view name) const override;

    // What the build found, for the level and for tests.
    const std::vector<float>& shore_profile() const { return profile_; }
    float shore_left() const { return shore_left_; }
    int water_quads() const { return water_quads_; }
    int wash_quads() const { return wash_quads_; }
    // Null when there was no water (nothing is built then).
    const std::shared_ptr<ShaderMaterial>& water_material() const { return material_; }
    // The world rectangle the reflections cover (empty without any).
    const Rect2& reflection_rect() const { return reflection_rect_; }

    // The layout point a prop standing at `foot` (layout) is mirrored about: on its column's bank,
    // pulled back toward the sea by a quarter of how far inland it stands, and 3 more units.
    Vector2 reflection_anchor(Vector2 foot) const;
    // The column index of a layout x, clamped to the profile.
    int column_of(float layout_x) const;

  protected:
    void _ready() override;
    void _unhandled_key_input(InputEvent& event) override;

  private:
    void build();
    void add_reflections(Node* scenery);

    int surf_profile_ = 1;
    std::vector<float> profile_;
    float shore_left_ = 0.0f;
    float first_column_ = 0.0f;
    int water_quads_ = 0;
    int wash_quads_ = 0;
    bool built_ = false;
    std::shared_ptr<ShaderMaterial> material_;
    std::shared_ptr<ImageTexture> profile_texture_;
    Rect2 reflection_rect_;
};

}  // namespace qrv::battle
