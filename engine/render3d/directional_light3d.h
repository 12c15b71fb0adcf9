#pragma once
// Light from far away along the node's −z axis, of a colour times an energy, on every surface
// whose layers meet its cull mask.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/color.h"
#include "engine/render3d/node3d.h"

namespace qrv {

class DirectionalLight3D : public Node3D {
  public:
    DirectionalLight3D() = default;
    explicit DirectionalLight3D(std::string name) : Node3D(std::move(name)) {}
    std::string_view get_class() const override { return "DirectionalLight3D"; }

    void set_color(Color c) { color_ = c; }
    Color get_color() const { return color_; }
    // Finite values only.
    void set_energy(float e) {
        if (std::isfinite(e)) energy_ = e;
    }
    float get_energy() const { return energy_; }
    void set_cull_mask(uint32_t mask) { cull_mask_ = mask; }
    uint32_t get_cull_mask() const { return cull_mask_; }
    // The direction the light travels, in world space.
    Vector3 get_direction() const { return -get_global_transform().basis.get_column(2).normalized(); }

  private:
    Color color_{1, 1, 1, 1};
    float energy_ = 1.0f;
    uint32_t cull_mask_ = 0xffffffffu;
};

}  // namespace qrv
