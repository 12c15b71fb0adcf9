#pragma once
// A sphere (an ellipsoid when the height is not twice the radius) centred on the origin, or its
// upper half. Its one surface is rebuilt whenever a parameter changes.
#include <memory>

#include "engine/render3d/array_mesh.h"

namespace qrv {

class SphereMesh : public ArrayMesh {
  public:
    SphereMesh() { rebuild(); }
    static std::shared_ptr<SphereMesh> create() { return std::make_shared<SphereMesh>(); }

    // Sizes must be finite and not negative; segments are clamped to 3..256, rings to 1..256.
    void set_radius(float r);
    void set_height(float h);
    void set_radial_segments(int n);
    void set_rings(int n);
    void set_is_hemisphere(bool on);
    void set_material(Material3DRef material);
    float get_radius() const { return radius_; }
    float get_height() const { return height_; }
    int get_radial_segments() const { return radial_segments_; }
    int get_rings() const { return rings_; }

  private:
    void rebuild();
    float radius_ = 0.5f;
    float height_ = 1.0f;
    int radial_segments_ = 64;
    int rings_ = 32;
    bool hemisphere_ = false;
    Material3DRef material_;
};

}  // namespace qrv
