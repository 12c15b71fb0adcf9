/*
 * Draws a prepared Viewport3D::Frame with OpenGL. One painter lives on each device as an
 * extension, fetched through of(), and owns a vertex array with two buffers that draw refills each
 * time. For each draw entry, program_for picks the built-in program or one compiled from the
 * material's shader, rebuilt when the shader's version changes. Shared preambles declare the
 * inputs and uniforms, whose locations build looks up by name, so names must match in both places.
 */
#include "engine/render3d/scene_painter_gl.h"

#include <epoxy/gl.h>

#include "engine/core/log.h"
#include "engine/render3d/shader_material3d.h"
#include "engine/render3d/standard_material3d.h"

namespace qrv {

namespace {

// Positions and normals are passed on as world-space values: there is no model matrix, so vertices
// must be transformed before they reach the frame. A custom vertex shader is appended to this and
// can call qrv_vertex for the standard outputs.
const char* VERTEX_PREAMBLE = R"(#version 300 es
precision highp float;
precision highp int;
in vec3 a_position;
in vec3 a_normal;
in vec2 a_uv;
in vec4 a_color;
uniform mat4 u_view_projection;
out vec3 v_world_position;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
void qrv_vertex() {
    v_world_position = a_position;
    v_normal = a_normal;
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_view_projection * vec4(a_position, 1.0);
}
)";

// Light directions point the way the light travels, hence the minus sign in the dot product. The
// normal is normalised again because interpolation shortens it, and turned round on back faces so
// both sides of a surface are lit. The arrays hold 4 lights, the same size draw uploads.
const char* FRAGMENT_PREAMBLE = R"(#version 300 es
precision highp float;
precision highp int;
in vec3 v_world_position;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
uniform vec3 u_ambient_light;
uniform int u_light_count;
uniform vec3 u_light_directions[4];
uniform vec3 u_light_colors[4];
uniform vec3 u_camera_direction;
out vec4 frag_color;
vec3 qrv_diffuse(vec3 normal) {
    vec3 n = normalize(normal);
    if (!gl_FrontFacing) n = -n;
    vec3 c = u_ambient_light;
    for (int i = 0; i < 4; ++i) {
        if (i >= u_light_count) break;
        c += u_light_colors[i] * max(dot(n, -u_light_directions[i]), 0.0);
    }
    return c;
}
)";

const char* DEFAULT_VERTEX = "void main() { qrv_vertex(); }\n";

// Light scales only the colour; alpha comes from albedo, vertex colour and texture, and is not
// multiplied into the colour, which suits BlendMode::MIX.
const char* STANDARD_FRAGMENT = R"(uniform vec4 u_albedo;
uniform sampler2D u_texture;
uniform bool u_use_texture;
uniform bool u_unshaded;
void main() {
    vec4 c = u_albedo * v_color;
    if (u_use_texture) c *= texture(u_texture, v_uv);
    frag_color = vec4(u_unshaded ? c.rgb : c.rgb * qrv_diffuse(v_normal), c.a);
}
)";

const int KEY = 0;  // the extension's key: this variable's address

// Alpha has its own factors so that the target's coverage stays right. Drawing alpha 0.5 with MIX
// over an opaque pixel gives 0.5 * 1 + 1 * 0.5 = 1, still opaque; ADD leaves the target's alpha as
// it was.
void set_blend(BlendMode mode) {
    if (mode == BlendMode::DISABLED) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    switch (mode) {
        case BlendMode::ADD: glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE); break;
        case BlendMode::PREMULT_ALPHA: glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); break;
        default: glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); break;
    }
}

}  // namespace

// Made on first use and then owned by the device. The reference stays good after the move, because
// only the owning pointer moves, not the object.
ScenePainterGl& ScenePainterGl::of(GlRenderDevice& device) {
    if (auto* p = dynamic_cast<ScenePainterGl*>(device.get_extension(&KEY))) return *p;
    auto made = std::make_unique<ScenePainterGl>(device);
    ScenePainterGl& ref = *made;
    device.set_extension(&KEY, std::move(made));
    return ref;
}

ScenePainterGl::ScenePainterGl(GlRenderDevice& device) : device_(device) {
    // The GL calls below act on the current context, so the device's must be current first.
    device.make_current();
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    // Bound before the buffers and attributes: the vertex array records the index buffer binding
    // and the attribute layout, and draw gets both back by binding it.
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    const GLsizei stride = sizeof(Viewport3D::Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Viewport3D::Vertex, px));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Viewport3D::Vertex, nx));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Viewport3D::Vertex, u));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Viewport3D::Vertex, r));
    glBindVertexArray(0);
    if (!build(device, standard_, "built-in 3D", "", STANDARD_FRAGMENT))
        log_error("The built-in 3D shader failed to build; 3D views stay empty");
}

ScenePainterGl::~ScenePainterGl() {
    // Adopted programs go with the device.
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
    glDeleteVertexArrays(1, &vao_);
}

// Compiles the preamble plus the given source and fills p. On failure it logs, sets ok to false
// and leaves the other fields alone, so the caller should pass a fresh Program.
bool ScenePainterGl::build(GlRenderDevice& device, Program& p, const std::string& name, const std::string& vertex,
                           const std::string& fragment) {
    std::string log;
    // The #line directive restarts the count, so compiler messages refer to lines of the appended
    // source and not of the preamble.
    const std::string vs = std::string(VERTEX_PREAMBLE) + "#line 1\n" + (vertex.empty() ? DEFAULT_VERTEX : vertex);
    const std::string fs = std::string(FRAGMENT_PREAMBLE) + "#line 1\n" + fragment;
    // The attribute names are in the order of slots 0 to 3 set up in the constructor; change both
    // together.
    const uint32_t id = device.link_program(vs, fs, {"a_position", "a_normal", "a_uv", "a_color"}, &log);
    if (!id) {
        log_error("3D shader '%s' failed to compile: %s", name.c_str(), log.c_str());
        p.ok = false;
        return false;
    }
    p.id = id;
    p.handle = device.adopt_program(id);
    p.ok = true;
    // A uniform the shader does not use has location -1, and GL silently ignores writes to it, so
    // custom shaders need not use them all.
    p.view_projection = glGetUniformLocation(id, "u_view_projection");
    p.ambient = glGetUniformLocation(id, "u_ambient_light");
    p.light_count = glGetUniformLocation(id, "u_light_count");
    p.light_directions = glGetUniformLocation(id, "u_light_directions");
    p.light_colors = glGetUniformLocation(id, "u_light_colors");
    p.camera_direction = glGetUniformLocation(id, "u_camera_direction");
    p.albedo = glGetUniformLocation(id, "u_albedo");
    p.use_texture = glGetUniformLocation(id, "u_use_texture");
    p.unshaded = glGetUniformLocation(id, "u_unshaded");
    return true;
}

// Gives the program to draw with, or null only when the built-in one is needed and failed to
// build.
ScenePainterGl::Program* ScenePainterGl::program_for(GlRenderDevice& device, const ShaderMaterial3D* material) {
    if (!material || !material->get_shader()) return standard_.ok ? &standard_ : nullptr;
    const Shader& shader = *material->get_shader();
    Program& p = programs_[shader.rid()];
    if (p.version != shader.version()) {
        // The old program is released before its handle is overwritten, or it would stay with the
        // device.
        if (p.handle) device.release_program(p.handle);
        p = Program{};
        // Set before building and kept on failure, so a broken shader is compiled and logged once
        // per version instead of at every draw.
        p.version = shader.version();
        // The device-ready sources: uniform defaults are read from the shader, not compiled.
        (void)build(device, p, shader.get_name(), shader.get_glsl_vertex_code(), shader.get_glsl_fragment_code());
    }
    // A shader that fails draws as a plain white material would.
    return p.ok ? &p : (standard_.ok ? &standard_ : nullptr);
}

void ScenePainterGl::draw(GlRenderDevice& device, const Viewport3D::Frame& frame, Vector2i size, bool flip_y) {
    if (frame.draws.empty()) return;
    glBindVertexArray(vao_);
    // Unlike the index buffer, the GL_ARRAY_BUFFER binding is not part of the vertex array, so it
    // is bound again for the upload.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(frame.vertices.size() * sizeof(Viewport3D::Vertex)), frame.vertices.data(),
                 GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(frame.indices.size() * sizeof(uint32_t)), frame.indices.data(),
                 GL_STREAM_DRAW);
    glViewport(0, 0, size.x, size.y);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    // Turning clip-space y over turns the winding over too.
    glFrontFace(flip_y ? GL_CW : GL_CCW);
    // Copied because the frame is const. The matrix is column-major, so the y row is elements 1,
    // 5, 9 and 13; negating them turns the picture upside down.
    float vp[16];
    std::copy(frame.view_projection, frame.view_projection + 16, vp);
    if (flip_y)
        for (int c = 0; c < 4; ++c) vp[c * 4 + 1] = -vp[c * 4 + 1];
    const bool unlit = frame.unlit;
    Program* bound = nullptr;
    for (const Viewport3D::Draw& d : frame.draws) {
        // The static casts rest on is_standard() alone: a material of the SHADER kind must be a
        // ShaderMaterial3D, and a STANDARD one a StandardMaterial3D.
        const auto* shader_mat = d.material && !d.material->is_standard() ? static_cast<const ShaderMaterial3D*>(d.material.get()) : nullptr;
        const auto* standard = d.material && d.material->is_standard() ? static_cast<const StandardMaterial3D*>(d.material.get()) : nullptr;
        Program* p = program_for(device, shader_mat);
        if (!p) continue;
        if (p != bound) {
            glUseProgram(p->id);
            bound = p;
        }
        glUniformMatrix4fv(p->view_projection, 1, GL_FALSE, vp);
        glUniform3f(p->ambient, frame.ambient.r, frame.ambient.g, frame.ambient.b);
        // Lights allowed by the mask are packed to the front, since the shader reads the first
        // u_light_count entries. With three lights and mask 0b101, lights 0 and 2 land in slots 0
        // and 1 and n is 2.
        float dirs[12] = {}, cols[12] = {};
        int n = 0;
        for (int i = 0; i < frame.light_count; ++i) {
            if (!(d.light_mask & (1u << uint32_t(i)))) continue;
            dirs[n * 3] = frame.light_directions[i].x;
            dirs[n * 3 + 1] = frame.light_directions[i].y;
            dirs[n * 3 + 2] = frame.light_directions[i].z;
            cols[n * 3] = frame.light_colors[i].r;
            cols[n * 3 + 1] = frame.light_colors[i].g;
            cols[n * 3 + 2] = frame.light_colors[i].b;
            ++n;
        }
        glUniform1i(p->light_count, n);
        if (p->light_directions >= 0) glUniform3fv(p->light_directions, 4, dirs);
        if (p->light_colors >= 0) glUniform3fv(p->light_colors, 4, cols);
        glUniform3f(p->camera_direction, frame.camera_direction.x, frame.camera_direction.y, frame.camera_direction.z);
        BlendMode blend = BlendMode::DISABLED;
        // Also taken with no material, or when a custom shader fell back to the built-in program;
        // then standard is null and the surface is plain white, untextured and not culled.
        if (standard || !shader_mat || p == &standard_) {
            const Color c = standard ? standard->albedo_color : Color{1, 1, 1, 1};
            glUniform4f(p->albedo, c.r, c.g, c.b, c.a);
            const Texture2D* tex = standard ? standard->albedo_texture.get() : nullptr;
            glUniform1i(p->use_texture, tex ? 1 : 0);
            glUniform1i(p->unshaded, (unlit || (standard && standard->unshaded)) ? 1 : 0);
            // u_texture is not set here: GL starts sampler uniforms at 0, which is the unit bound
            // now.
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, device.gl_texture(tex));
            glBindSampler(0, device.gl_sampler(TextureFilter::NEAREST, TextureRepeat::ENABLED));
            // A texture may hold transparent texels, so it turns blending on even when the albedo
            // is opaque.
            if (c.a < 1.0f || tex) blend = BlendMode::MIX;
            if (standard && !standard->double_sided) {
                glEnable(GL_CULL_FACE);
                glCullFace(GL_BACK);
            } else {
                glDisable(GL_CULL_FACE);
            }
        } else {
            glDisable(GL_CULL_FACE);
            device.apply_program_material(p->handle, &shader_mat->parameters(), TextureFilter::NEAREST);
            blend = shader_mat->parameters().get_blend_mode();
        }
        set_blend(blend);
        // With an index buffer bound, the last argument is a byte offset: first_index 6 gives 24.
        glDrawElements(GL_TRIANGLES, GLsizei(d.index_count), GL_UNSIGNED_INT,
                       (void*)(uintptr_t(d.first_index) * sizeof(uint32_t)));
    }
    // Unbound so that later index buffer bindings elsewhere do not alter this vertex array.
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace qrv
