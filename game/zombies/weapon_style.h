#pragma once
// The pistol's own style: the Colt taken out of the soldier's picture and drawn again as an overlay
// with its own palette, smoothing, pixelation and outline, cut out where the body hides it. Two more
// views of the art's 3D scene through copies of its camera: one shows the pistol in its own
// materials with the rest of the body as black shapes, one shows the pistol white wherever the body
// does not hide it. Built on the first switch-on; the views render only while it is on. A plain
// object owned by the lab, one per art, holding the art by a weak handle.
#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/render/shader_material.h"
#include "engine/render3d/shader_material3d.h"

namespace qrv {
class Camera3D;
class MeshInstance3D;
class Sprite2D;
class SubViewport;
}  // namespace qrv

namespace qrv::models {
class live_soldier;
}

namespace qrv::zombies {

class WeaponStyle {
  public:
    static constexpr int MASK_LAYER = 3;
    static constexpr int COLOR_LAYER = 4;
    static constexpr std::string_view PIXEL_SHADER = "dev/british_trail/pixel_soldier";
    static constexpr std::string_view PROXY_NAME = "WeaponDepthProxy";
    static constexpr int MIN_SIZE = 16;

    explicit WeaponStyle(models::live_soldier* soldier);
    ~WeaponStyle();
    WeaponStyle(const WeaponStyle&) = delete;
    WeaponStyle& operator=(const WeaponStyle&) = delete;

    void set_enabled(bool enabled);
    // In the units of the art's style controls: palette and outline 0 … 1, smoothing 0 … 4,
    // pixelation 0 … 2, the width in pixels.
    void set_style(double palette, double smoothing, double pixelation, double outline, double width);
    // Undoes the object before its art is replaced: the pistol back in the art's own picture.
    void dispose();

    // The size both views render at for a pixelation (texels).
    static Vector2i view_size(int source_width, int stylized_width, Vector2i art_view, double pixelation);

    bool active = false;
    std::array<double, 4> values{};  // palette, smoothing, pixelation, outline
    double outline_width = 1.0;
    models::live_soldier* soldier() const;
    MeshInstance3D* gun() const;
    SubViewport* color_view() const;
    SubViewport* mask_view() const;
    Sprite2D* overlay() const;
    const MaterialRef& screen_material() const { return screen_material_; }
    // The palette materials of the pistol's surfaces.
    std::vector<std::shared_ptr<ShaderMaterial3D>> palette_materials;
    // Whether the views could be built (false: the art has no pistol mesh).
    bool has_views() const { return color_view() && mask_view(); }

  private:
    bool build_views();
    void apply_materials();
    void resize();

    ObjectId soldier_, gun_, color_view_, mask_view_, color_camera_, mask_camera_, overlay_;
    MaterialRef screen_material_;
    bool tried_ = false;
};

}  // namespace qrv::zombies
