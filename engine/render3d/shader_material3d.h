#pragma once
// A 3D shader material: a GLSL ES 3.00 shader (see Scene3DShaders for what its sources get) and
// named parameters, stored and uploaded the same way as canvas shader materials.
#include <memory>

#include "engine/render/shader_material.h"
#include "engine/render3d/material3d.h"

namespace qrv {

class ShaderMaterial3D : public Material3D {
  public:
    explicit ShaderMaterial3D(std::shared_ptr<Shader> shader = nullptr) : params_(std::move(shader)) {}
    static std::shared_ptr<ShaderMaterial3D> create(std::shared_ptr<Shader> shader = nullptr) {
        return std::make_shared<ShaderMaterial3D>(std::move(shader));
    }
    Kind kind() const override { return Kind::SHADER; }

    void set_shader(std::shared_ptr<Shader> shader) { params_.set_shader(std::move(shader)); }
    const std::shared_ptr<Shader>& get_shader() const { return params_.get_shader(); }
    template <class V>
    void set_shader_parameter(std::string_view name, V&& value) {
        params_.set_shader_parameter(name, std::forward<V>(value));
    }
    const ShaderMaterial::Parameter* get_shader_parameter(std::string_view name) const {
        return params_.get_shader_parameter(name);
    }
    // The parameter store the device reads.
    const ShaderMaterial& parameters() const { return params_; }
    ShaderMaterial& parameters() { return params_; }

  private:
    ShaderMaterial params_;
};

}  // namespace qrv
