#pragma once
// A shader plus its named parameter values and the blend mode of the items that use it. Items that
// share one material object batch together; two materials never do, even with equal values.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/rect2.h"
#include "engine/core/variant.h"
#include "engine/core/vector2.h"
#include "engine/core/vector3.h"
#include "engine/render/shader.h"
#include "engine/render/texture2d.h"

namespace qrv {

enum class BlendMode : uint8_t {
    MIX,            // straight alpha over
    ADD,            // colour added, scaled by alpha
    SUB,            // colour subtracted, scaled by alpha
    MUL,            // multiplies what is below
    PREMULT_ALPHA,  // the source is premultiplied (offscreen pictures drawn onto another)
    DISABLED,       // writes the source as it is
};

class ShaderMaterial {
  public:
    // vec4 values travel as Color; Rect2 and four-float arrays are stored the same way.
    using Parameter = std::variant<std::monostate, bool, int32_t, float, Vector2, Vector3, Color, TextureRef,
                                   std::vector<float>>;

    ShaderMaterial();
    explicit ShaderMaterial(std::shared_ptr<Shader> shader);
    static std::shared_ptr<ShaderMaterial> create(std::shared_ptr<Shader> shader = nullptr) {
        return std::make_shared<ShaderMaterial>(std::move(shader));
    }

    void set_shader(std::shared_ptr<Shader> shader) {
        shader_ = std::move(shader);
        ++version_;
    }
    const std::shared_ptr<Shader>& get_shader() const { return shader_; }
    void set_blend_mode(BlendMode mode) { blend_mode_ = mode; }
    BlendMode get_blend_mode() const { return blend_mode_; }

    void set_shader_parameter(std::string_view name, Parameter value);
    void set_shader_parameter(std::string_view name, double value) {
        set_shader_parameter(name, Parameter(float(value)));
    }
    void set_shader_parameter(std::string_view name, bool value) {
        set_shader_parameter(name, Parameter(value));
    }
    void set_shader_parameter(std::string_view name, int value) {
        set_shader_parameter(name, Parameter(int32_t(value)));
    }
    void set_shader_parameter(std::string_view name, const Rect2& r) {
        set_shader_parameter(name, Parameter(Color{r.position.x, r.position.y, r.size.x, r.size.y}));
    }
    void set_shader_parameter(std::string_view name, std::array<float, 4> v) {
        set_shader_parameter(name, Parameter(Color{v[0], v[1], v[2], v[3]}));
    }
    void set_shader_parameter(std::string_view name, std::shared_ptr<class ImageTexture> t);
    void set_shader_parameter(std::string_view name, std::shared_ptr<class ViewportTexture> t);
    // From the engine's dynamic value: bool, int, real, Vector2, Vector3, Color, Rect2 and packed
    // float arrays; anything else (or a non-finite number) is refused and false returned.
    bool set_shader_parameter_variant(std::string_view name, const Variant& value);
    // Null when unset (the device then uses the shader's default, see Shader::get_default).
    const Parameter* get_shader_parameter(std::string_view name) const;
    // How one sampler parameter is read: its own filter and repeat instead of the item's filter
    // and no repeat (a float texture is always read nearest).
    void set_sampler_filter(std::string_view name, TextureFilter filter);
    void set_sampler_repeat(std::string_view name, TextureRepeat repeat);
    struct Sampling {
        std::string name;
        std::optional<TextureFilter> filter;
        std::optional<TextureRepeat> repeat;
    };
    // Null when the parameter keeps the usual sampling.
    const Sampling* get_sampling(std::string_view name) const;
    const std::vector<std::pair<std::string, Parameter>>& get_parameters() const { return params_; }
    // Unique for the process's life; version moves with every change, so devices can skip
    // uploading values they already hold.
    uint64_t id() const { return id_; }
    uint64_t version() const { return version_; }

  private:
    std::shared_ptr<Shader> shader_;
    BlendMode blend_mode_ = BlendMode::MIX;
    std::vector<std::pair<std::string, Parameter>> params_;
    std::vector<Sampling> sampling_;
    uint64_t id_;
    uint64_t version_ = 1;
};

using MaterialRef = std::shared_ptr<ShaderMaterial>;

}  // namespace qrv
