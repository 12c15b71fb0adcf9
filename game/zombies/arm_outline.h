#pragma once
// The inner-contour mask of a model soldier: a second view of the art's own 3D scene, through a copy
// of its camera, where a copy of every skinned body carries per vertex how much it belongs to the
// arms and the lower arms, how high it sits and how near the body's centre line it is (weapons over
// it in black). The art's screen shader reads that picture to draw contours of the arms, the belt
// and the tunic over the uniform. The view is built on the first switch-on and renders only while
// a contour is on. A plain object owned by the lab, one per art, holding the art by a weak handle.
#include <string_view>

#include "engine/core/color.h"
#include "engine/core/object_db.h"
#include "engine/render3d/array_mesh.h"
#include "engine/render3d/skin.h"

namespace qrv {
class Camera3D;
class Skeleton3D;
class SubViewport;
}  // namespace qrv

namespace qrv::models {
class live_soldier;
}

namespace qrv::zombies {

class ArmOutline {
  public:
    static constexpr int MASK_LAYER = 2;
    static constexpr std::string_view MASK_SHADER = "dev/british_trail/arm_outline_mask";
    static constexpr std::string_view VIEW_NAME = "ArmOutlineMask";
    static constexpr std::string_view COPY_NAME = "ArmMaskCopy";

    explicit ArmOutline(models::live_soldier* soldier);
    ~ArmOutline();
    ArmOutline(const ArmOutline&) = delete;
    ArmOutline& operator=(const ArmOutline&) = delete;

    void set_parts(bool arms = false, bool belt = false, bool tunic = false);
    // Matches the mask view and its camera to the art's view.
    void resize_mask();

    bool active = false;
    models::live_soldier* soldier() const;
    SubViewport* viewport() const;
    Camera3D* mask_camera() const;

    // What a bind counts as, by its bone name.
    static bool is_lower_arm(std::string_view bone);
    static bool is_upper_arm(std::string_view bone);
    // The mask colour of one vertex: arm weight, height × 0.5, lower-arm weight, collar width.
    static Color mask_color(float arm_weight, float lower_weight, float height, float x);
    // The body copy's surface: the same arrays with the mask colours, the skin's bind names (or
    // the skeleton's bone names) deciding the arm weights.
    static ArrayMesh::Surface mask_surface(const ArrayMesh::Surface& source, const Skin* skin,
                                           const Skeleton3D* skeleton);

  private:
    bool build_mask();

    ObjectId soldier_;
    ObjectId viewport_;
    ObjectId mask_camera_;
    bool built_ = false;
};

}  // namespace qrv::zombies
