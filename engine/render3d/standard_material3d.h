#pragma once
// The plain material of imported models and procedural meshes: a base colour, an optional colour
// texture (multiplied by the colour), roughness, and whether light shades it at all.
#include <memory>
#include <string>

#include "engine/core/color.h"
#include "engine/render/texture2d.h"
#include "engine/render3d/material3d.h"

namespace qrv {

class StandardMaterial3D : public Material3D {
  public:
    StandardMaterial3D() = default;
    explicit StandardMaterial3D(Color albedo) : albedo_color(albedo) {}
    static std::shared_ptr<StandardMaterial3D> create(Color albedo = {1, 1, 1, 1}) {
        return std::make_shared<StandardMaterial3D>(albedo);
    }
    Kind kind() const override { return Kind::STANDARD; }

    std::string name;
    Color albedo_color{1, 1, 1, 1};
    TextureRef albedo_texture;
    float roughness = 1.0f;
    bool unshaded = false;
    bool double_sided = true;
};

}  // namespace qrv
