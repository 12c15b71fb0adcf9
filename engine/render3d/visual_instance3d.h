#pragma once
// A 3D node that draws something. Its render layers are matched against a camera's cull mask.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/render3d/node3d.h"

namespace qrv {

class VisualInstance3D : public Node3D {
  public:
    VisualInstance3D() = default;
    explicit VisualInstance3D(std::string name) : Node3D(std::move(name)) {}
    std::string_view get_class() const override { return "VisualInstance3D"; }

    void set_layer_mask(uint32_t layers) { layers_ = layers; }
    uint32_t get_layer_mask() const { return layers_; }
    // Layer `layer` is 1..32.
    void set_layer_mask_value(int layer, bool on);
    bool get_layer_mask_value(int layer) const;

  private:
    uint32_t layers_ = 1;
};

}  // namespace qrv
