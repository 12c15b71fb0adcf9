/*
 * Stores a material's parameters and sampler settings as short lists searched by name. Every
 * parameter setter ends in the one that takes a Parameter, which replaces or appends the value and
 * moves the version. The Variant setter checks its value first, so a refused one changes neither
 * the list nor the version.
 */
#include "engine/render/shader_material.h"

#include <atomic>
#include <cmath>

#include "engine/render/image_texture.h"
#include "engine/render/viewport_texture.h"

namespace qrv {

namespace {
std::atomic<uint64_t> next_material_id{1};

// Finds the entry or adds one with filter and repeat both unset, so setting one leaves the other
// at its usual value. The reference is good only until the list next grows.
ShaderMaterial::Sampling& sampling_of(std::vector<ShaderMaterial::Sampling>& list, std::string_view name) {
    for (ShaderMaterial::Sampling& s : list)
        if (s.name == name) return s;
    list.push_back({std::string(name), std::nullopt, std::nullopt});
    return list.back();
}
}

ShaderMaterial::ShaderMaterial() : id_(next_material_id.fetch_add(1, std::memory_order_relaxed)) {}

// Delegates so that the id is drawn in one place.
ShaderMaterial::ShaderMaterial(std::shared_ptr<Shader> shader) : ShaderMaterial() {
    shader_ = std::move(shader);
}

void ShaderMaterial::set_shader_parameter(std::string_view name, Parameter value) {
    // Moves even when the new value equals the old one, as nothing is compared.
    ++version_;
    for (auto& [n, v] : params_)
        if (n == name) {
            v = std::move(value);
            return;
        }
    params_.emplace_back(std::string(name), std::move(value));
}

void ShaderMaterial::set_shader_parameter(std::string_view name, std::shared_ptr<ImageTexture> t) {
    set_shader_parameter(name, Parameter(TextureRef(std::move(t))));
}

void ShaderMaterial::set_shader_parameter(std::string_view name, std::shared_ptr<ViewportTexture> t) {
    set_shader_parameter(name, Parameter(TextureRef(std::move(t))));
}

bool ShaderMaterial::set_shader_parameter_variant(std::string_view name, const Variant& value) {
    switch (value.type()) {
        case VariantType::BOOL:
            set_shader_parameter(name, Parameter(value.get<bool>()));
            return true;
        case VariantType::INT: {
            int64_t i = value.get<int64_t>();
            // Refused rather than wrapped: 3000000000 does not fit the 32 bits a parameter holds.
            if (i < INT32_MIN || i > INT32_MAX) return false;
            set_shader_parameter(name, Parameter(int32_t(i)));
            return true;
        }
        case VariantType::FLOAT: {
            double d = value.get<double>();
            if (!std::isfinite(d)) return false;
            set_shader_parameter(name, Parameter(float(d)));
            return true;
        }
        case VariantType::VECTOR2:
            if (!value.get<Vector2>().is_finite()) return false;
            set_shader_parameter(name, Parameter(value.get<Vector2>()));
            return true;
        case VariantType::VECTOR3:
            if (!value.get<Vector3>().is_finite()) return false;
            set_shader_parameter(name, Parameter(value.get<Vector3>()));
            return true;
        case VariantType::COLOR:
            if (!value.get<Color>().is_finite()) return false;
            set_shader_parameter(name, Parameter(value.get<Color>()));
            return true;
        case VariantType::RECT2:
            if (!value.get<Rect2>().is_finite()) return false;
            // Goes through the Rect2 overload, which packs position and size into a Color:
            // position (1, 2) with size (3, 4) is stored as 1, 2, 3, 4.
            set_shader_parameter(name, value.get<Rect2>());
            return true;
        case VariantType::PACKED_FLOAT32_ARRAY: {
            const auto& a = value.get<PackedFloat32Array>();
            // One bad number refuses the whole array before anything is stored.
            for (float f : a)
                if (!std::isfinite(f)) return false;
            set_shader_parameter(name, Parameter(std::vector<float>(a.begin(), a.end())));
            return true;
        }
        default:
            return false;
    }
}

// The pointer leads into the list, and adding a parameter may move it, so it should not be kept
// across a set.
const ShaderMaterial::Parameter* ShaderMaterial::get_shader_parameter(std::string_view name) const {
    for (auto& [n, v] : params_)
        if (n == name) return &v;
    return nullptr;
}

void ShaderMaterial::set_sampler_filter(std::string_view name, TextureFilter filter) {
    sampling_of(sampling_, name).filter = filter;
    ++version_;
}

void ShaderMaterial::set_sampler_repeat(std::string_view name, TextureRepeat repeat) {
    sampling_of(sampling_, name).repeat = repeat;
    ++version_;
}

// An entry may have only one of its two settings, so each optional needs its own test.
const ShaderMaterial::Sampling* ShaderMaterial::get_sampling(std::string_view name) const {
    for (const Sampling& s : sampling_)
        if (s.name == name) return &s;
    return nullptr;
}


}  // namespace qrv
