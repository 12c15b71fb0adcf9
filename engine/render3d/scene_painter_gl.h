#pragma once
// Draws prepared 3D frames on a GL device: one streamed vertex and index buffer, the built-in
// program of plain materials and one program per 3D shader. Kept on the device as an extension, so
// its GL objects live and die with the device's context.
//
// What every 3D shader gets (GLSL ES 3.00 sources without the "#version" line):
//   vertex (optional; the built-in one is used when empty):
//     in vec3 a_position; in vec3 a_normal;   world space
//     in vec2 a_uv; in vec4 a_color;
//     uniform mat4 u_view_projection;
//     out vec3 v_world_position; out vec3 v_normal; out vec2 v_uv; out vec4 v_color;
//     qrv_vertex() does the built-in work.
//   fragment:
//     the same ins; uniform vec3 u_ambient_light; uniform int u_light_count;
//     uniform vec3 u_light_directions[4]; uniform vec3 u_light_colors[4] (the way each light
//     travels, and its colour times its energy); uniform vec3 u_camera_direction;
//     vec3 qrv_diffuse(vec3 normal): ambient plus the lights on a surface of that normal;
//     out vec4 frag_color.
// Named uniforms of the shader's own are set from the material's parameters, as canvas shaders' are.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/render/gl_render_device.h"
#include "engine/render3d/viewport3d.h"

namespace qrv {

class ScenePainterGl : public GlRenderDevice::Extension {
  public:
    static ScenePainterGl& of(GlRenderDevice& device);
    explicit ScenePainterGl(GlRenderDevice& device);
    ~ScenePainterGl() override;

    void draw(GlRenderDevice& device, const Viewport3D::Frame& frame, Vector2i size, bool flip_y);

  private:
    struct Program {
        uint64_t handle = 0;  // on the device
        uint32_t id = 0;
        bool ok = false;
        uint64_t version = 0;
        int32_t view_projection = -1, ambient = -1, light_count = -1, light_directions = -1, light_colors = -1;
        int32_t camera_direction = -1, albedo = -1, use_texture = -1, unshaded = -1;
    };
    Program* program_for(GlRenderDevice& device, const class ShaderMaterial3D* material);
    bool build(GlRenderDevice& device, Program& p, const std::string& name, const std::string& vertex,
               const std::string& fragment);

    GlRenderDevice& device_;
    uint32_t vao_ = 0, vbo_ = 0, ibo_ = 0;
    Program standard_;
    std::unordered_map<uint64_t, Program> programs_;  // by shader rid
};

}  // namespace qrv
