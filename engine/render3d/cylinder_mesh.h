#pragma once
// A cylinder (or cone) along y, centred on the origin, with optional caps. Its one surface is
// rebuilt whenever a parameter changes.
#include <memory>

#include "engine/render3d/array_mesh.h"

namespace qrv {

class CylinderMesh : public ArrayMesh {
  public:
    CylinderMesh() { rebuild(); }
    static std::shared_ptr<CylinderMesh> create() { return std::make_shared<CylinderMesh>(); }

    // Radii and the height must be finite and not negative; segments are clamped to 3..256,
    // rings to 0..256.
    void set_top_radius(float r);
    void set_bottom_radius(float r);
    void set_height(float h);
    void set_radial_segments(int n);
    void set_rings(int n);
    void set_cap_top(bool on);
    void set_cap_bottom(bool on);
    void set_material(Material3DRef material);
    float get_top_radius() const { return top_radius_; }
    float get_bottom_radius() const { return bottom_radius_; }
    float get_height() const { return height_; }
    int get_radial_segments() const { return radial_segments_; }
    int get_rings() const { return rings_; }

  private:
    void rebuild();
    float top_radius_ = 0.5f;
    float bottom_radius_ = 0.5f;
    float height_ = 2.0f;
    int radial_segments_ = 64;
    int rings_ = 4;
    bool cap_top_ = true;
    bool cap_bottom_ = true;
    Material3DRef material_;
};

}  // namespace qrv
