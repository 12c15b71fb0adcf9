#pragma once
// A canvas shader: GLSL ES 3.00 sources without the "#version" line. The renderer puts a preamble
// before each source that declares what every canvas shader gets:
//
//   vertex (optional; the built-in one is used when empty):
//     in vec2 a_position;      canvas position (world position of the vertex)
//     in vec2 a_uv;            texture coordinate, (0, 0) = top-left of the texture
//     in vec4 a_color;         vertex colour times the item's modulation
//     uniform mat4 u_canvas_to_clip;
//     out vec2 v_uv; out vec4 v_color; out vec2 v_world_position;
//     With QRV_INSTANCED defined (instanced quads) a_position is the quad corner in the quad's own
//     space and the per-instance inputs i_xform_x, i_xform_y, i_origin, i_color, i_custom exist,
//     plus uniform mat3 u_item_transform and vec4 u_item_modulate; use qrv_vertex() to get the
//     built-in behaviour.
//   fragment:
//     in vec2 v_uv; in vec4 v_color; in vec2 v_world_position; in vec4 v_custom;
//     uniform sampler2D u_texture;         the item's texture (opaque white when it has none)
//     uniform vec2 u_texture_pixel_size;   1 / texture size
//     uniform vec2 u_screen_pixel_size;    1 / target size
//     uniform float u_time;                seconds since the renderer started
//     out vec4 frag_color;
//
// Named uniforms declared by the source are set from ShaderMaterial parameters of the same name.
// A uniform may carry a default, written as GLSL would if it allowed it:
//     uniform float strength = 0.5;   uniform vec4 tint = vec4(1.0, 0.9, 0.8, 1.0);
// (float, int, bool and vec2/3/4 of literals; vecN(x) fills every component). The initialiser is
// taken out of the code the device compiles, and a parameter a material leaves unset reads as the
// default (zero without one; an unset sampler reads white).
//
// A source holding the line "#pragma qrv_constant_bools" has its bool uniforms compiled in: the
// device builds one program for each set of their values a material asks for, with every such
// uniform a constant, so the driver drops the code they switch off. A software rasteriser runs
// every branch of a shader whatever the uniforms say; this is what keeps a shader with many
// optional features cheap there.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/variant.h"

namespace qrv {

class Content;

class Shader {
  public:
    struct UniformDefault {
        std::string name;
        std::array<float, 4> value{};
        int32_t components = 1;  // 1 to 4
        bool integer = false;    // int or bool: value[0] holds it
        bool boolean = false;
    };

    // Sources are kept as given; compiling happens on the device that first draws with the shader,
    // where a failure is logged with the shader's name and items using it draw unshaded.
    static std::shared_ptr<Shader> create(std::string name, std::string fragment_code,
                                          std::string vertex_code = {});
    // Reads "<base>.frag" and, when present, "<base>.vert"; null (and a logged warning) when the
    // fragment file cannot be read. The shader is named after base.
    static std::shared_ptr<Shader> load(const std::string& base);
    // The same through the game's content, by id ("scripts/occluded_silhouette" reads
    // "scripts/occluded_silhouette.frag" and maybe ".vert"); the shader is named after the id.
    static std::shared_ptr<Shader> load_from_content(const Content& content, std::string_view id);

    const std::string& get_name() const { return name_; }
    const std::string& get_fragment_code() const { return fragment_; }
    const std::string& get_vertex_code() const { return vertex_; }
    // The sources as the device compiles them: uniform initialisers blanked out (line and column
    // numbers kept, so the driver's messages still point into the shader's own text).
    const std::string& get_glsl_fragment_code() const { return glsl_fragment_; }
    const std::string& get_glsl_vertex_code() const { return glsl_vertex_; }
    // The same with the constant bools (see above) set from the bits of `bools`, bit i for
    // get_constant_bools()[i].
    std::string get_glsl_fragment_code(uint64_t bools) const;
    std::string get_glsl_vertex_code(uint64_t bools) const;
    // The bool uniforms compiled in, in order of appearance (at most 64); empty without the pragma.
    const std::vector<std::string>& get_constant_bools() const { return constant_bools_; }
    const std::vector<UniformDefault>& get_defaults() const { return defaults_; }
    const UniformDefault* find_default(std::string_view name) const;
    // The default as an engine value (bool, int, real, Vector2, Vector3 or Color); nil without one.
    Variant get_default(std::string_view name) const;
    void set_code(std::string fragment_code, std::string vertex_code = {});
    uint64_t rid() const { return rid_; }
    uint64_t version() const { return version_; }

    // Names of the uniforms the sources declare (outside the preamble), in order of appearance.
    std::vector<std::string> get_uniform_names() const;

    Shader(std::string name, std::string fragment_code, std::string vertex_code);

  private:
    void read_defaults();

    std::string name_;
    std::string fragment_;
    std::string vertex_;
    std::string glsl_fragment_;
    std::string glsl_vertex_;
    std::vector<UniformDefault> defaults_;
    std::vector<std::string> constant_bools_;
    uint64_t rid_;
    uint64_t version_ = 1;
};

}  // namespace qrv
