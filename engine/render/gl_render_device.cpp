/*
 * Turns a finished canvas pass into OpenGL draws, on the window or on an offscreen target. For
 * each batch, execute_pass picks a program, binds textures and samplers, sets blending and
 * stencil, then draws indexed triangles or instanced quads. Programs, textures and targets are
 * made on first use, kept in maps by id and remade when a version, size or sample count differs;
 * sweep frees textures and targets whose owner is gone. A shader that does not build is replaced
 * by a built-in program. Scene passes can share the textures, samplers and material code through
 * the gl_ methods and adopted programs.
 */
#include "engine/render/gl_render_device.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>

#include "engine/core/log.h"
#include "engine/render/image_texture.h"
#include "engine/render/region_texture.h"
#include "engine/render/window.h"

namespace qrv {

namespace {

// These numbers are the positions of the names in build_program's attribute list, and init sets up
// both vertex arrays with them, so the list and the constants have to change together.
constexpr GLuint ATTR_POSITION = 0, ATTR_UV = 1, ATTR_COLOR = 2;
constexpr GLuint ATTR_XFORM_X = 3, ATTR_XFORM_Y = 4, ATTR_ORIGIN = 5, ATTR_ICOLOR = 6, ATTR_CUSTOM = 7;

// Head of both vertex shader forms. With QRV_INSTANCED, a_position is a corner of the unit square:
// a quad rect at (-8, -8) sized 16 by 16 turns corner (1, 0) into (8, -8), which then goes through
// the instance's transform and the item's. Without it, vertices arrive already in canvas space
// with their own uv and colour, and v_custom is zero. A shader's own main gets all these outputs
// filled by calling qrv_vertex().
const char* VERTEX_PREAMBLE = R"(#version 300 es
precision highp float;
precision highp int;
in vec2 a_position;
in vec2 a_uv;
in vec4 a_color;
uniform mat4 u_canvas_to_clip;
out vec2 v_uv;
out vec4 v_color;
out vec2 v_world_position;
out vec4 v_custom;
#ifdef QRV_INSTANCED
in vec2 i_xform_x;
in vec2 i_xform_y;
in vec2 i_origin;
in vec4 i_color;
in vec4 i_custom;
uniform mat3 u_item_transform;
uniform vec4 u_item_modulate;
uniform vec4 u_quad_rect;
uniform vec4 u_uv_rect;
#endif
void qrv_vertex() {
#ifdef QRV_INSTANCED
    vec2 local = u_quad_rect.xy + a_position * u_quad_rect.zw;
    vec2 placed = i_xform_x * local.x + i_xform_y * local.y + i_origin;
    vec2 world = (u_item_transform * vec3(placed, 1.0)).xy;
    v_uv = u_uv_rect.xy + a_position * u_uv_rect.zw;
    v_color = i_color * u_item_modulate;
    v_custom = i_custom;
#else
    vec2 world = a_position;
    v_uv = a_uv;
    v_color = a_color;
    v_custom = vec4(0.0);
#endif
    v_world_position = world;
    gl_Position = u_canvas_to_clip * vec4(world, 0.0, 1.0);
}
)";

// The inputs have to match the vertex preamble's outputs in name and type, or linking fails.
// Uniform names starting with u_ belong to the device: init_program leaves them out of what a
// material can set.
const char* FRAGMENT_PREAMBLE = R"(#version 300 es
precision highp float;
precision highp int;
in vec2 v_uv;
in vec4 v_color;
in vec2 v_world_position;
in vec4 v_custom;
uniform sampler2D u_texture;
uniform vec2 u_texture_pixel_size;
uniform vec2 u_screen_pixel_size;
uniform float u_time;
out vec4 frag_color;
)";

const char* DEFAULT_VERTEX = "void main() { qrv_vertex(); }\n";
const char* DEFAULT_FRAGMENT = "void main() { frag_color = texture(u_texture, v_uv) * v_color; }\n";
// Writing or erasing a clip mask: only texels at least half opaque count as the item's pixels. The
// texel's alpha, not the vertex colour's, so an invisible rectangle still masks its whole area.
const char* CLIP_FRAGMENT = R"(void main() {
    vec4 texel = texture(u_texture, v_uv);
    if (texel.a < 0.5) discard;
    frag_color = texel * v_color;
}
)";

// A material's own shader, made to discard where its result is less than half opaque: its main
// is renamed (the word, wherever it stands; a comment mentioning it changes nothing) and called.
std::string clip_fragment(const std::string& user) {
    // Letters, digits and '_' count as part of a word, so "domain" and "main_color" stay as they
    // are.
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    std::string out;
    out.reserve(user.size() + 96);
    for (size_t i = 0; i < user.size(); ++i) {
        if (user.compare(i, 4, "main") == 0 && (i == 0 || !word(user[i - 1])) &&
            (i + 4 >= user.size() || !word(user[i + 4]))) {
            out += "qrv_user_main";
            // Skips three characters here; the loop's own step skips the fourth.
            i += 3;
            continue;
        }
        out += user[i];
    }
    // A discarded fragment does not reach the stencil update, so the mask takes the shape of what
    // the shader really drew.
    return out + "\nvoid main() { qrv_user_main(); if (frag_color.a < 0.5) discard; }\n";
}

std::string with_define(const char* preamble, bool instanced) {
    std::string s = preamble;
    // GLSL wants #version on the first line, so the define goes in right after the first line
    // break.
    if (instanced) s.insert(s.find('\n') + 1, "#define QRV_INSTANCED 1\n");
    return s;
}

GLuint compile(GLenum kind, const std::string& source, std::string* log) {
    GLuint s = glCreateShader(kind);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // At least one byte, so an empty log still gives a terminated string; c_str() below then
        // cuts the text at the terminator.
        std::string text(size_t(std::max(len, 1)), '\0');
        glGetShaderInfoLog(s, len, nullptr, text.data());
        // Appended rather than assigned, so one log can hold the errors of both stages.
        if (log) *log += std::string(kind == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + text.c_str();
        glDeleteShader(s);
        return 0;
    }
    return s;
}

void set_blend(BlendMode mode) {
    if (mode == BlendMode::DISABLED) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    switch (mode) {
        case BlendMode::MIX:
            glBlendEquation(GL_FUNC_ADD);
            // Colour is weighted by the source alpha but alpha itself is not, so coverage adds up:
            // 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75. Weighting it too would give 0.5 and leave
            // offscreen pictures too transparent.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::ADD:
            glBlendEquation(GL_FUNC_ADD);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE);
            break;
        case BlendMode::SUB:
            // Destination minus source, for colour only. Alpha still adds, so subtracting does not
            // make an offscreen picture transparent.
            glBlendEquationSeparate(GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE);
            break;
        case BlendMode::MUL:
            glBlendEquation(GL_FUNC_ADD);
            // Source times destination, alpha included; the zero factor drops the separate
            // destination term.
            glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_DST_ALPHA, GL_ZERO);
            break;
        case BlendMode::PREMULT_ALPHA:
            glBlendEquation(GL_FUNC_ADD);
            // The colour already carries its alpha, so it is not weighted a second time.
            glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::DISABLED:
            break;
    }
}

// The stencil value of a pixel is the number of nested clip masks that cover it, starting from the
// 0 that execute_pass clears to. TEST draws only where the depth is exactly ref; WRITE and ERASE
// move pixels between ref - 1 and ref. The depth test is off on the canvas, so the third
// glStencilOp action is the one that applies to a matching pixel.
void set_stencil(StencilOp op, uint8_t ref) {
    switch (op) {
        case StencilOp::NONE:
            glDisable(GL_STENCIL_TEST);
            return;
        case StencilOp::TEST:
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(GL_EQUAL, ref, 0xff);
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            return;
        case StencilOp::WRITE:
            glEnable(GL_STENCIL_TEST);
            // Only pixels inside the outer masks hold ref - 1, so a nested mask is an
            // intersection: writing ref 2 raises just the pixels at 1. A pixel the item covers
            // twice still counts once, because after the first hit it no longer equals ref - 1.
            // Ref has to be at least 1 here.
            glStencilFunc(GL_EQUAL, ref - 1, 0xff);
            glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
            return;
        case StencilOp::ERASE:
            glEnable(GL_STENCIL_TEST);
            // Undoes the matching WRITE: pixels at ref go back to ref - 1, once each, and the
            // outer mask is in force again. The same shape has to be drawn as for the WRITE, or
            // some pixels stay raised.
            glStencilFunc(GL_EQUAL, ref, 0xff);
            glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
            return;
    }
}

// Canvas -> target pixels (t), then pixels -> clip space. Offscreen targets are drawn upside down
// in GL terms so their first row is the picture's top, like every texture made from an image.
void canvas_to_clip(const Transform2D& t, Vector2i size, bool offscreen, float out[16]) {
    // On a 200 by 100 screen, pixel (0, 0) goes to (-1, 1) and (200, 100) to (1, -1). Offscreen
    // the y signs are swapped, so (0, 0) lands at (-1, -1), which is GL's first row. A size of 0
    // counts as 1 to avoid a division by zero.
    const float sx = 2.0f / float(std::max(size.x, 1));
    const float sy = (offscreen ? 2.0f : -2.0f) / float(std::max(size.y, 1));
    const float oy = offscreen ? -1.0f : 1.0f;
    std::memset(out, 0, sizeof(float) * 16);
    // Column-major, as glUniformMatrix4fv takes it: elements 0 and 1 are the x axis, 4 and 5 the y
    // axis, 12 and 13 the origin.
    out[0] = t.x.x * sx;
    out[1] = t.x.y * sy;
    out[4] = t.y.x * sx;
    out[5] = t.y.y * sy;
    out[10] = 1.0f;
    out[12] = t.origin.x * sx - 1.0f;
    out[13] = t.origin.y * sy + oy;
    out[15] = 1.0f;
}

}  // namespace

std::unique_ptr<GlRenderDevice> GlRenderDevice::create(Window& window, std::string* error) {
    std::unique_ptr<GlRenderDevice> d(new GlRenderDevice(window));
    if (!d->init(error)) return nullptr;
    return d;
}

bool GlRenderDevice::init(std::string* error) {
    window_.make_current();
    std::string log;
    for (int k = 0; k < 4; ++k) {
        // Bit 0 is instancing and bit 1 the clip form, the same numbering program_for uses to pick
        // a fallback, so index 3 is the instanced clip program.
        const bool instanced = (k & 1) != 0, clip = (k & 2) != 0;
        if (build_program(defaults_[k], "built-in", "", clip ? CLIP_FRAGMENT : DEFAULT_FRAGMENT, instanced, &log))
            continue;
        if (error) *error = "built-in canvas shader: " + log;
        return false;
    }
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples_);

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The index buffer binding is stored in the vertex array, so this must follow
    // glBindVertexArray. The GL_ARRAY_BUFFER binding is not stored; instead each
    // glVertexAttribPointer call below captures the buffer bound at that moment.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    const GLsizei stride = sizeof(CanvasVertex);
    glEnableVertexAttribArray(ATTR_POSITION);
    glVertexAttribPointer(ATTR_POSITION, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(CanvasVertex, x));
    glEnableVertexAttribArray(ATTR_UV);
    glVertexAttribPointer(ATTR_UV, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(CanvasVertex, u));
    glEnableVertexAttribArray(ATTR_COLOR);
    glVertexAttribPointer(ATTR_COLOR, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(CanvasVertex, r));

    // Instanced quads: a unit square (its corner doubles as the texture coordinate within uv_rect)
    // and one record per instance.
    const float corners[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    glGenVertexArrays(1, &inst_vao_);
    glGenBuffers(1, &quad_vbo_);
    glGenBuffers(1, &quad_ibo_);
    glGenBuffers(1, &inst_vbo_);
    glBindVertexArray(inst_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, quad_vbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(ATTR_POSITION);
    glVertexAttribPointer(ATTR_POSITION, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quad_ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    // From here on the pointers refer to the instance buffer; a_position keeps the quad buffer it
    // captured above.
    glBindBuffer(GL_ARRAY_BUFFER, inst_vbo_);
    const GLsizei istride = sizeof(QuadInstance);
    struct Attr {
        GLuint index;
        GLint count;
        size_t offset;
    };
    const Attr attrs[] = {{ATTR_XFORM_X, 2, offsetof(QuadInstance, xx)},
                          {ATTR_XFORM_Y, 2, offsetof(QuadInstance, yx)},
                          {ATTR_ORIGIN, 2, offsetof(QuadInstance, ox)},
                          {ATTR_ICOLOR, 4, offsetof(QuadInstance, r)},
                          {ATTR_CUSTOM, 4, offsetof(QuadInstance, c0)}};
    for (const Attr& a : attrs) {
        glEnableVertexAttribArray(a.index);
        glVertexAttribPointer(a.index, a.count, GL_FLOAT, GL_FALSE, istride, (void*)a.offset);
        // A divisor of 1 moves these attributes on once per instance instead of once per vertex.
        glVertexAttribDivisor(a.index, 1);
    }
    // Unbound so that a later index buffer binding cannot replace the one stored in inst_vao_.
    glBindVertexArray(0);

    auto solid = [](uint32_t rgba) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        uint8_t px[4] = {uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return t;
    };
    // White is used where there is no texture: multiplying by it leaves the vertex colour as it
    // is. The transparent one is for pictures with nothing to show, such as an empty image or a
    // view that has not been drawn.
    white_ = solid(0xffffffffu);
    clear_ = solid(0x00000000u);

    // One call fills the whole 2 by 3 array. The first index is the filter and the second the
    // repeat mode, taken from the enum values cast to int, so those enums must keep the order used
    // in the loop.
    glGenSamplers(6, &samplers_[0][0]);
    for (int f = 0; f < 2; ++f)
        for (int r = 0; r < 3; ++r) {
            GLuint s = samplers_[f][r];
            GLint filter = f == 0 ? GL_NEAREST : GL_LINEAR;
            GLint wrap = r == 0 ? GL_CLAMP_TO_EDGE : (r == 1 ? GL_REPEAT : GL_MIRRORED_REPEAT);
            glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, filter);
            glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, filter);
            glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap);
            glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap);
        }
    // Rows are tightly packed. With GL's default alignment of 4, a one-byte-per-pixel image 3 wide
    // would be read as 4 bytes per row and come out skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL holds an error until it is asked for, so this one query answers for all the setup calls
    // above.
    return glGetError() == GL_NO_ERROR;
}

GlRenderDevice::~GlRenderDevice() {
    // The window is still used here, so it has to outlive the device.
    window_.make_current();
    // Scene passes' GL objects go while the context is current.
    extensions_.clear();
    for (auto& [handle, p] : external_)
        if (p.id) glDeleteProgram(p.id);
    for (auto& [rid, t] : targets_) {
        // A view's texture can outlive the device, so owners that are still alive are told before
        // their target goes.
        if (auto owner = t.owner.lock()) owner->forget_device(this);
        free_target(t);
    }
    for (auto& [rid, t] : textures_)
        glDeleteTextures(1, &t.id);
    for (auto& [key, p] : programs_)
        if (p.id) glDeleteProgram(p.id);
    for (Program& p : defaults_)
        if (p.id) glDeleteProgram(p.id);
    glDeleteTextures(1, &white_);
    glDeleteTextures(1, &clear_);
    glDeleteSamplers(6, &samplers_[0][0]);
    GLuint buffers[] = {vbo_, ibo_, quad_vbo_, quad_ibo_, inst_vbo_};
    glDeleteBuffers(5, buffers);
    GLuint arrays[] = {vao_, inst_vao_};
    glDeleteVertexArrays(2, arrays);
}

void GlRenderDevice::init_program(Program& p, uint32_t prog) {
    // A blank record also forgets which material was applied last, so the next apply_material
    // sends all its values again.
    p = Program{};
    p.id = prog;
    p.ok = true;
    p.canvas_to_clip = glGetUniformLocation(prog, "u_canvas_to_clip");
    p.texture_pixel_size = glGetUniformLocation(prog, "u_texture_pixel_size");
    p.screen_pixel_size = glGetUniformLocation(prog, "u_screen_pixel_size");
    p.time = glGetUniformLocation(prog, "u_time");
    p.item_transform = glGetUniformLocation(prog, "u_item_transform");
    p.item_modulate = glGetUniformLocation(prog, "u_item_modulate");
    p.quad_rect = glGetUniformLocation(prog, "u_quad_rect");
    p.uv_rect = glGetUniformLocation(prog, "u_uv_rect");
    // glUniform1i writes to the program in use, hence the bind. The program stays in use when this
    // returns.
    glUseProgram(prog);
    glUniform1i(glGetUniformLocation(prog, "u_texture"), 0);
    GLint count = 0;
    glGetProgramiv(prog, GL_ACTIVE_UNIFORMS, &count);
    // Unit 0 belongs to u_texture, the item's own texture; a material's samplers are numbered from
    // 1 in the order GL lists them.
    int32_t unit = 1;
    for (GLint i = 0; i < count; ++i) {
        char uname[256];
        GLsizei len = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(prog, GLuint(i), sizeof(uname), &len, &size, &type, uname);
        std::string n(uname, size_t(len));
        if (n.rfind("u_", 0) == 0 || n.rfind("gl_", 0) == 0) continue;
        // GL lists an array under its first element, for example "weights[0]", while a material
        // sets it as "weights". The location below is still looked up by the name GL gave.
        if (n.size() > 3 && n.compare(n.size() - 3, 3, "[0]") == 0) n.resize(n.size() - 3);
        Uniform u;
        u.location = glGetUniformLocation(prog, uname);
        u.type = type;
        u.size = size;
        if (type == GL_SAMPLER_2D) {
            u.unit = unit++;
            glUniform1i(u.location, u.unit);
        }
        p.user[n] = u;
    }
}

bool GlRenderDevice::build_program(Program& p, const std::string& name, const std::string& vertex,
                                   const std::string& fragment, bool instanced, std::string* log) {
    // "#line 1" so the driver's line numbers point into the shader's own file.
    std::string vs =
        with_define(VERTEX_PREAMBLE, instanced) + "#line 1\n" + (vertex.empty() ? DEFAULT_VERTEX : vertex);
    std::string fs = with_define(FRAGMENT_PREAMBLE, instanced) + "#line 1\n" + fragment;
    // In the order of the ATTR_ locations.
    const GLuint prog = link_program(
        vs, fs, {"a_position", "a_uv", "a_color", "i_xform_x", "i_xform_y", "i_origin", "i_color", "i_custom"}, log);
    // On failure p is left untouched; it is filled only after the link has succeeded.
    if (!prog) return false;
    init_program(p, prog);
    (void)name;
    return true;
}

GlRenderDevice::Program* GlRenderDevice::program_for(const ShaderMaterial* material, bool instanced, bool clip) {
    const int variant = (instanced ? 1 : 0) | (clip ? 2 : 0);
    Program& fallback = defaults_[variant];
    // Items without a shader of their own use the built-in program of the same variant.
    if (!material || !material->get_shader()) return &fallback;
    const Shader& shader = *material->get_shader();
    // The constant bools as the material sets them, else as the shader's defaults.
    uint64_t bools = 0;
    const std::vector<std::string>& constants = shader.get_constant_bools();
    for (size_t i = 0; i < constants.size(); ++i) {
        bool on = false;
        if (const Shader::UniformDefault* d = shader.find_default(constants[i])) on = d->value[0] != 0.0f;
        // The material's value beats the default when it is a bool, an int or a float; a parameter
        // of another type leaves the default standing. Constant i takes bit i, so constants 0 and
        // 2 switched on give bools = 5.
        if (const ShaderMaterial::Parameter* v = material->get_shader_parameter(constants[i])) {
            if (const bool* b = std::get_if<bool>(v)) on = *b;
            else if (const int32_t* n = std::get_if<int32_t>(v)) on = *n != 0;
            else if (const float* f = std::get_if<float>(v)) on = *f != 0.0f;
        }
        if (on) bools |= uint64_t(1) << i;
    }
    // Four variants per shader, so rid 5 takes the numbers 20 to 23 and rid 6 starts at 24. Each
    // combination of constant bools is a program of its own.
    const ProgramKey key{shader.rid() * 4 + uint64_t(variant), bools};
    auto it = programs_.find(key);
    // Failed builds are cached as well: their version matches while ok is false, so a shader that
    // does not compile falls back at once and is tried again only after its version changes.
    if (it != programs_.end() && it->second.shader_version == shader.version())
        return it->second.ok ? &it->second : &fallback;
    Program& p = programs_[key];
    // The slot may still hold the program of an older version, whose GL object would otherwise be
    // leaked by the rebuild.
    if (p.id) glDeleteProgram(p.id);
    std::string log;
    const std::string fragment = shader.get_glsl_fragment_code(bools);
    if (!build_program(p, shader.get_name(), shader.get_glsl_vertex_code(bools),
                       clip ? clip_fragment(fragment) : fragment, instanced, &log)) {
        p = Program{};
        log_error("Shader '%s' failed to compile, drawing unshaded: %s", shader.get_name().c_str(),
                  log.c_str());
        failed_shaders_[shader.rid()] = true;
    } else {
        failed_shaders_.erase(shader.rid());
    }
    p.shader_version = shader.version();
    return p.ok ? &p : &fallback;
}

bool GlRenderDevice::shader_failed(const Shader& shader) const {
    return failed_shaders_.count(shader.rid()) != 0;
}

// Returns a GL name that can be bound at once, uploading the image first if its version has moved
// on. is_float tells the caller to sample with the nearest filter, whatever the item asks for.
uint32_t GlRenderDevice::texture_for(const Texture2D* texture, bool* is_float) {
    *is_float = false;
    // A sampler given a region reads its atlas.
    texture = drawn_texture(texture);
    if (!texture) return white_;
    if (texture->kind() == Texture2D::Kind::VIEWPORT) {
        auto it = targets_.find(texture->rid());
        // A target sampled while it is being drawn would read and write one buffer at once.
        if (it == targets_.end() || texture == current_target_) return clear_;
        return it->second.color;
    }
    // The cast relies on drawn_texture having resolved regions and on viewports having been
    // handled above, so that what remains is an image.
    const auto* image_texture = static_cast<const ImageTexture*>(texture);
    const Image& img = image_texture->get_image();
    if (img.is_empty()) return clear_;
    // A texture seen for the first time gets an empty entry here; its id of 0 marks it as fresh
    // below.
    GlTexture& t = textures_[texture->rid()];
    if (t.id && t.version == texture->version()) {
        *is_float = t.is_float;
        return t.id;
    }
    GLenum internal = GL_RGBA8, format = GL_RGBA, type = GL_UNSIGNED_BYTE;
    if (img.get_format() == Image::Format::L8) {
#if defined(__EMSCRIPTEN__)
        // WebGL 2 has no texture swizzle; its luminance format reads grey as the swizzle does.
        internal = GL_LUMINANCE;
        format = GL_LUMINANCE;
#else
        internal = GL_R8;
        format = GL_RED;
#endif
    } else if (img.get_format() == Image::Format::RF) {
        internal = GL_R32F;
        format = GL_RED;
        type = GL_FLOAT;
    }
    const bool fresh = !t.id;
    if (fresh) {
        glGenTextures(1, &t.id);
        // A weak link, so the cache does not keep the texture alive; sweep deletes the GL name
        // once the owner is gone.
        t.owner = texture->weak_from_this();
    }
    // An upload replaces whatever unit 0 had bound, so callers bind their own textures after this
    // returns.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.id);
    // A new size or a new format needs new storage (and, for L8, the grey swizzle or its undoing).
    if (fresh || t.size != img.get_size() || t.format != img.get_format()) {
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), img.get_width(), img.get_height(), 0, format, type,
                     img.data());
#if !defined(__EMSCRIPTEN__)
        if (img.get_format() == Image::Format::L8) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_RED);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_RED);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        } else {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_GREEN);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_BLUE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ALPHA);
        }
#endif
        // Only level 0 is uploaded, so GL is told not to look for smaller ones.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    } else {
        // Same size: the pixels are replaced in place.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, img.get_width(), img.get_height(), format, type, img.data());
    }
    t.size = img.get_size();
    t.format = img.get_format();
    t.is_float = img.get_format() == Image::Format::RF;
    t.version = texture->version();
    *is_float = t.is_float;
    return t.id;
}

// GL ignores the name 0 in delete calls, so a target without multisample buffers, or one only half
// made, goes through the same lines. The record is then blank apart from its owner.
void GlRenderDevice::free_target(Target& t) {
    GLuint fbos[] = {t.fbo, t.ms_fbo};
    glDeleteFramebuffers(2, fbos);
    glDeleteTextures(1, &t.color);
    GLuint rbs[] = {t.depth_stencil, t.ms_color, t.ms_depth_stencil};
    glDeleteRenderbuffers(3, rbs);
    std::weak_ptr<ViewportTexture> owner = std::move(t.owner);
    t = Target{};
    t.owner = std::move(owner);
}

GlRenderDevice::Target* GlRenderDevice::target_for(const std::shared_ptr<ViewportTexture>& texture) {
    Target& t = targets_[texture->rid()];
    const Vector2i size = texture->get_size();
    // The request is lowered to what the driver offers before the comparison. Asking for 16
    // samples where 4 is the limit therefore matches the stored 4 and does not rebuild the target
    // on every pass.
    const int32_t samples = std::clamp(texture->get_msaa(), 0, max_samples_);
    if (t.fbo && t.size == size && t.samples == samples) return &t;
    // A new size or sample count drops the old buffers, and the previous picture with them.
    free_target(t);
    t.owner = texture;
    t.size = size;
    t.samples = samples;
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenRenderbuffers(1, &t.depth_stencil);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth_stencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.x, size.y);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth_stencil);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Both 0 and 1 mean no multisampling. The extra buffers are only drawn into: a sampler reads
    // t.color, which execute_pass fills from them at the end of the pass.
    if (ok && samples > 1) {
        glGenRenderbuffers(1, &t.ms_color);
        glBindRenderbuffer(GL_RENDERBUFFER, t.ms_color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size.x, size.y);
        glGenRenderbuffers(1, &t.ms_depth_stencil);
        glBindRenderbuffer(GL_RENDERBUFFER, t.ms_depth_stencil);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, size.x, size.y);
        glGenFramebuffers(1, &t.ms_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, t.ms_fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.ms_color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  t.ms_depth_stencil);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            // Multisampling is a nicety: fall back to the plain buffer.
            GLuint rbs[] = {t.ms_color, t.ms_depth_stencil};
            glDeleteRenderbuffers(2, rbs);
            glDeleteFramebuffers(1, &t.ms_fbo);
            // t.samples keeps the number asked for, so the early return above still matches and
            // the failed attempt is not repeated every pass. An ms_fbo of 0 makes execute_pass
            // draw straight into fbo.
            t.ms_fbo = t.ms_color = t.ms_depth_stencil = 0;
        }
    }
    if (!ok) {
        log_error("Offscreen view of %dx%d pixels could not be made", size.x, size.y);
        free_target(t);
        // The entry goes too, so later lookups treat the view as never drawn and the next pass
        // tries afresh. This also ends the life of t.
        targets_.erase(texture->rid());
        return nullptr;
    }
    return &t;
}

// Sends a material's textures and values to p, which must be the program in use, since glUniform
// calls write to that one. Textures are bound on every call, while plain values are skipped when p
// already holds this version of this material.
void GlRenderDevice::apply_material(Program& p, const ShaderMaterial* m, int32_t filter) {
    if (!m) return;
    // Samplers are bound for every batch: the textures they name may have changed.
    for (auto& [name, u] : p.user) {
        if (u.type != GL_SAMPLER_2D) continue;
        const ShaderMaterial::Parameter* v = m->get_shader_parameter(name);
        const Texture2D* tex = nullptr;
        if (v && std::holds_alternative<TextureRef>(*v)) tex = std::get<TextureRef>(*v).get();
        bool is_float = false;
        // Looked up before the unit is selected, because an upload inside texture_for switches
        // back to unit 0. A sampler without a texture parameter reads white.
        GLuint id = tex ? texture_for(tex, &is_float) : white_;
        glActiveTexture(GLenum(GL_TEXTURE0 + u.unit));
        glBindTexture(GL_TEXTURE_2D, id);
        int f = std::clamp(filter, 0, 1), r = 0;
        // The material's own sampling beats the batch's filter, and a float texture beats both
        // with nearest. Without a repeat setting the texture is clamped at its edges.
        if (const ShaderMaterial::Sampling* s = m->get_sampling(name)) {
            if (s->filter) f = int(*s->filter);
            if (s->repeat) r = int(*s->repeat);
        }
        glBindSampler(GLuint(u.unit), samplers_[is_float ? 0 : f][r]);
    }
    glActiveTexture(GL_TEXTURE0);
    // Uniform values live in the program object, so they are still there from the last time this
    // material used it.
    if (p.material_id == m->id() && p.material_version == m->version()) return;
    p.material_id = m->id();
    p.material_version = m->version();
    // Room for 16 elements of four floats, the most one reset below can read, since n is capped at
    // 16.
    static const float zeros[64] = {};
    const Shader* shader = m->get_shader().get();
    // Not a structured binding: the lambda below captures `u`, which the web build's clang 14 refuses.
    for (auto& entry : p.user) {
        const auto& name = entry.first;
        auto& u = entry.second;
        if (u.type == GL_SAMPLER_2D) continue;
        const ShaderMaterial::Parameter* v = m->get_shader_parameter(name);
        const GLint loc = u.location;
        const GLsizei n = std::min<GLsizei>(u.size, 16);
        // Uniforms the material leaves unset read as the shader's default (else zero), whatever
        // another material set before.
        const Shader::UniformDefault* d = shader ? shader->find_default(name) : nullptr;
        const float* initial = d ? d->value.data() : zeros;
        switch (u.type) {
            case GL_FLOAT:
                glUniform1fv(loc, d ? 1 : n, initial);
                break;
            case GL_FLOAT_VEC2:
                glUniform2fv(loc, d ? 1 : n, initial);
                break;
            case GL_FLOAT_VEC3:
                glUniform3fv(loc, d ? 1 : n, initial);
                break;
            case GL_FLOAT_VEC4:
                glUniform4fv(loc, d ? 1 : n, initial);
                break;
            case GL_INT:
            case GL_BOOL:
                glUniform1i(loc, GLint(initial[0]));
                break;
            default:
                break;
        }
        // An unset parameter stops here and keeps the default or zero just written.
        if (!v || std::holds_alternative<std::monostate>(*v)) continue;
        bool fits = true;
        std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int32_t> ||
                              std::is_same_v<T, float>) {
                    if (u.type == GL_FLOAT)
                        glUniform1f(loc, float(value));
                    else if (u.type == GL_INT)
                        glUniform1i(loc, GLint(value));
                    else if (u.type == GL_BOOL)
                        glUniform1i(loc, value != 0 ? 1 : 0);
                    else
                        fits = false;
                } else if constexpr (std::is_same_v<T, Vector2>) {
                    if (u.type == GL_FLOAT_VEC2)
                        glUniform2f(loc, value.x, value.y);
                    else
                        fits = false;
                } else if constexpr (std::is_same_v<T, Vector3>) {
                    if (u.type == GL_FLOAT_VEC3)
                        glUniform3f(loc, value.x, value.y, value.z);
                    else
                        fits = false;
                } else if constexpr (std::is_same_v<T, Color>) {
                    // A colour also fits a vec3 uniform, where its alpha is dropped.
                    if (u.type == GL_FLOAT_VEC4)
                        glUniform4f(loc, value.r, value.g, value.b, value.a);
                    else if (u.type == GL_FLOAT_VEC3)
                        glUniform3f(loc, value.r, value.g, value.b);
                    else
                        fits = false;
                } else if constexpr (std::is_same_v<T, std::vector<float>>) {
                    // Counts are whole elements, at most as many as the uniform has: 5 floats for
                    // a vec2 array send 5 / 2 = 2 vectors and leave out the last float.
                    const GLsizei floats = GLsizei(value.size());
                    if (u.type == GL_FLOAT)
                        glUniform1fv(loc, std::min<GLsizei>(u.size, floats), value.data());
                    else if (u.type == GL_FLOAT_VEC2)
                        glUniform2fv(loc, std::min<GLsizei>(u.size, floats / 2), value.data());
                    else if (u.type == GL_FLOAT_VEC4)
                        glUniform4fv(loc, std::min<GLsizei>(u.size, floats / 4), value.data());
                    else
                        fits = false;
                } else {
                    fits = false;
                }
            },
            *v);
        // Warned once per program and parameter name; otherwise the message would return each time
        // the material's values are sent. The uniform keeps the default or zero set above.
        if (!fits && std::find(p.warned.begin(), p.warned.end(), name) == p.warned.end()) {
            p.warned.push_back(name);
            const auto& shader = m->get_shader();
            log_warning("Shader '%s': parameter '%s' does not fit the uniform's type",
                        shader ? shader->get_name().c_str() : "", name.c_str());
        }
    }
}

// Draws one pass from start to end: choose the framebuffer, clear, draw the 3D scene if there is
// one, then the batches in the order given, since later ones cover earlier ones. A multisampled
// target is resolved last.
void GlRenderDevice::execute_pass(const CanvasPass& pass) {
    window_.make_current();
    const bool offscreen = bool(pass.target);
    Target* target = nullptr;
    if (offscreen) {
        if (pass.size.x <= 0 || pass.size.y <= 0) return;
        target = target_for(pass.target);
        if (!target) return;
        glBindFramebuffer(GL_FRAMEBUFFER, target->ms_fbo ? target->ms_fbo : target->fbo);
        // While this is set, texture_for answers with the transparent texture for this same view.
        current_target_ = pass.target.get();
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Remembered for read_screen, which has no pass to take the size from.
        screen_size_ = pass.size;
        current_target_ = nullptr;
    }
    glViewport(0, 0, pass.size.x, pass.size.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // glClear obeys the scissor and the write masks, so these are reset before it; a batch of an
    // earlier pass may have left them otherwise.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xff);
    // A 3D scene needs a fresh depth buffer; the canvas never tests depth.
    const GLbitfield depth = pass.scene ? GL_DEPTH_BUFFER_BIT : 0;
    if (depth) {
        // Depth writes are switched off after a scene has been drawn, and a depth clear does
        // nothing while they are off.
        glDepthMask(GL_TRUE);
        glClearDepthf(1.0f);
    }
    if (pass.clear) {
        glClearColor(pass.clear_color.r, pass.clear_color.g, pass.clear_color.b, pass.clear_color.a);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | depth);
    } else {
        // The stencil is cleared even when the picture is kept, because clip depths are counted
        // from 0 in every pass.
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT | depth);
    }
    if (pass.scene) {
        pass.scene->draw_gl(*this, pass.size, offscreen);
        // Back to the canvas's state: no depth, no culling, every channel written.
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glActiveTexture(GL_TEXTURE0);
    }

    // Bound before the buffers are filled: the index data goes to whichever index buffer the
    // current vertex array holds.
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Orphan and refill: the driver never waits for the previous frame's draws.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(pass.vertices.size() * sizeof(CanvasVertex)),
                 pass.vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(pass.indices.size() * sizeof(uint32_t)),
                 pass.indices.data(), GL_STREAM_DRAW);

    // Starts as null because a scene or a program build may have left another program in use.
    Program* bound = nullptr;
    bool instanced_vao = false;
    float clip[16];
    for (const DrawBatch& b : pass.batches) {
        if (b.index_count == 0 && b.instance_count == 0) continue;
        const bool instanced = b.is_instanced();
        // Batches that write or erase a mask need the clip form of the shader, which discards
        // pixels less than half opaque; otherwise a sprite's transparent corners would become part
        // of the mask.
        const bool masking = b.state.stencil == StencilOp::WRITE || b.state.stencil == StencilOp::ERASE;
        Program* p = program_for(b.state.material, instanced, masking);
        // Neighbouring batches often share a program, so it is switched only when it differs.
        if (p != bound) {
            glUseProgram(p->id);
            bound = p;
        }
        if (b.state.transform < pass.transforms.size()) {
            // The matrix is stored per program and depends on the batch's transform, so it is sent
            // again even when only one of the two has changed.
            canvas_to_clip(pass.transforms[b.state.transform], pass.size, offscreen, clip);
            glUniformMatrix4fv(p->canvas_to_clip, 1, GL_FALSE, clip);
        }
        // Material textures first: an upload goes through unit 0, which the item's texture takes next.
        if (!is_default(p)) apply_material(*p, b.state.material, int(b.state.filter));
        bool is_float = false;
        GLuint tex = texture_for(b.texture, &is_float);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tex);
        // 32-bit float textures cannot be filtered in GLES 3.0.
        const int f = (b.state.filter == TextureFilter::LINEAR && !is_float) ? 1 : 0;
        glBindSampler(0, samplers_[f][int(b.state.repeat)]);
        if (p->texture_pixel_size >= 0) {
            // For a 64 by 32 texture this sends (1/64, 1/32), the step from one texel to the next.
            // Without a texture the size counts as 1 by 1, like the white one that is bound.
            Vector2 ts = b.texture ? b.texture->get_sizev() : Vector2{1, 1};
            glUniform2f(p->texture_pixel_size, ts.x > 0 ? 1.0f / ts.x : 1.0f, ts.y > 0 ? 1.0f / ts.y : 1.0f);
        }
        if (p->screen_pixel_size >= 0)
            glUniform2f(p->screen_pixel_size, 1.0f / float(pass.size.x), 1.0f / float(pass.size.y));
        if (p->time >= 0) glUniform1f(p->time, float(pass.time));
        // A material decides the blending for its items; the batch's own mode counts only without
        // one.
        set_blend(b.state.material ? b.state.material->get_blend_mode() : b.state.blend);
        set_stencil(b.state.stencil, b.state.stencil_ref);
        // With colour writes off, a mask batch changes the stencil and leaves the picture alone.
        const GLboolean cw = b.state.color_write ? GL_TRUE : GL_FALSE;
        glColorMask(cw, cw, cw, cw);
        if (instanced) {
            if (!instanced_vao) {
                glBindVertexArray(inst_vao_);
                instanced_vao = true;
            }
            const Transform2D& t = b.item_transform;
            // Column-major with the origin in the last column, so the shader's multiplication with
            // (x, y, 1) adds it to the point.
            const float m3[9] = {t.x.x, t.x.y, 0, t.y.x, t.y.y, 0, t.origin.x, t.origin.y, 1};
            glUniformMatrix3fv(p->item_transform, 1, GL_FALSE, m3);
            glUniform4f(p->item_modulate, b.item_modulate.r, b.item_modulate.g, b.item_modulate.b,
                        b.item_modulate.a);
            glUniform4f(p->quad_rect, b.quad_rect.position.x, b.quad_rect.position.y, b.quad_rect.size.x,
                        b.quad_rect.size.y);
            glUniform4f(p->uv_rect, b.uv_rect.position.x, b.uv_rect.position.y, b.uv_rect.size.x,
                        b.uv_rect.size.y);
            glBindBuffer(GL_ARRAY_BUFFER, inst_vbo_);
            // Every instanced batch refills the same buffer with new storage. The pointers
            // captured in inst_vao_ stay valid because the buffer's name does not change.
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.instance_count * sizeof(QuadInstance)), b.instances,
                         GL_STREAM_DRAW);
            // The six indices are the two triangles of the unit square, repeated once per
            // instance.
            glDrawElementsInstanced(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr, GLsizei(b.instance_count));
        } else {
            // Returns to the pass's own vertices and indices after a run of instanced batches.
            if (instanced_vao) {
                glBindVertexArray(vao_);
                glBindBuffer(GL_ARRAY_BUFFER, vbo_);
                instanced_vao = false;
            }
            // The offset is in bytes: a first_index of 12 starts at 12 * 4 = 48.
            glDrawElements(GL_TRIANGLES, GLsizei(b.index_count), GL_UNSIGNED_INT,
                           (void*)(uintptr_t(b.first_index) * sizeof(uint32_t)));
        }
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_STENCIL_TEST);
    // Unbound so that index buffers bound by other code do not end up in one of these vertex
    // arrays.
    glBindVertexArray(0);
    if (target && target->ms_fbo) {
        // Averages the samples into the texture that others read. GL asks for equal source and
        // destination rectangles when resolving, and only colour is copied since depth and stencil
        // are not needed after the pass.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target->ms_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target->fbo);
        glBlitFramebuffer(0, 0, pass.size.x, pass.size.y, 0, 0, pass.size.x, pass.size.y, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The view is complete now, so later passes may sample it.
    current_target_ = nullptr;
}

Image GlRenderDevice::read_target(const ViewportTexture& texture) {
    auto it = targets_.find(texture.rid());
    // A view that has not been drawn by this device, or whose target was swept, gives an empty
    // image.
    if (it == targets_.end() || !it->second.fbo) return {};
    window_.make_current();
    const Target& t = it->second;
    Image img(t.size.x, t.size.y, Image::Format::RGBA8);
    if (img.is_empty()) return {};
    // Mesa's software rasteriser can answer a read of a view whose texture the screen has sampled
    // since with the view's previous picture; finishing the queued work first makes the read honest
    // (read-backs are rare and wait for the GPU anyway).
    glFinish();
    // Reads the resolved buffer, as glReadPixels cannot read a multisampled one. No flip is
    // needed: offscreen targets are drawn with the picture's top in the first row.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
    glReadPixels(0, 0, t.size.x, t.size.y, GL_RGBA, GL_UNSIGNED_BYTE, img.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return img;
}

Image GlRenderDevice::read_screen() {
    // Empty until a pass has been drawn to the window, since the size comes from the last such
    // pass.
    if (screen_size_.x <= 0 || screen_size_.y <= 0) return {};
    window_.make_current();
    Image img(screen_size_.x, screen_size_.y, Image::Format::RGBA8);
    if (img.is_empty()) return {};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadPixels(0, 0, screen_size_.x, screen_size_.y, GL_RGBA, GL_UNSIGNED_BYTE, img.data());
    img.flip_y();  // the window's buffer has its first row at the bottom
    return img;
}

void GlRenderDevice::on_begin_frame() {
    // The sweep walks both maps, so it runs only at frames 60, 120 and so on; a dropped texture
    // can keep its GL memory for up to 60 frames.
    if (++frames_ % 60 == 0) sweep();
}

void GlRenderDevice::sweep() {
    window_.make_current();
    for (auto it = textures_.begin(); it != textures_.end();) {
        // Nobody holds the texture any more, so its GL name is unreachable except through this
        // entry.
        if (it->second.owner.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = targets_.begin(); it != targets_.end();) {
        auto owner = it->second.owner.lock();
        // A view that is alive but not attached loses its buffers too; target_for makes new ones
        // if it is drawn again.
        if (!owner || !owner->is_attached()) {
            free_target(it->second);
            it = targets_.erase(it);
        } else {
            ++it;
        }
    }
}

void GlRenderDevice::make_current() {
    window_.make_current();
}

// The same lookup for scene passes, where is_float may be null. It may upload, which rebinds unit
// 0, and it does not make the context current itself.
uint32_t GlRenderDevice::gl_texture(const Texture2D* texture, bool* is_float) {
    bool f = false;
    const uint32_t id = texture_for(texture, &f);
    if (is_float) *is_float = f;
    return id;
}

uint32_t GlRenderDevice::gl_sampler(TextureFilter filter, TextureRepeat repeat) const {
    return samplers_[filter == TextureFilter::LINEAR ? 1 : 0][int(repeat)];
}

uint32_t GlRenderDevice::link_program(const std::string& vertex, const std::string& fragment,
                                      const std::vector<std::string>& attributes, std::string* log) {
    make_current();
    std::string errors;
    // Both stages are compiled before either result is checked, so the errors of both reach the
    // log together.
    GLuint v = compile(GL_VERTEX_SHADER, vertex, &errors);
    GLuint f = compile(GL_FRAGMENT_SHADER, fragment, &errors);
    if (!v || !f) {
        // One stage may have compiled while the other failed, and that one still has to be
        // deleted.
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        if (log) *log = errors;
        return 0;
    }
    GLuint prog = glCreateProgram();
    glAttachShader(prog, v);
    glAttachShader(prog, f);
    // Locations take effect at the next link, so they are set before it. Names the shader does not
    // have are ignored, which lets the plain form share the list with the instanced one.
    for (size_t i = 0; i < attributes.size(); ++i) glBindAttribLocation(prog, GLuint(i), attributes[i].c_str());
    glLinkProgram(prog);
    // GL keeps attached shaders until their program is deleted, so they are only marked here and
    // need no tracking.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(prog, GL_INFO_LOG_LENGTH, &len);
        std::string text(size_t(std::max(len, 1)), '\0');
        glGetProgramInfoLog(prog, len, nullptr, text.data());
        if (log) *log = "link: " + std::string(text.c_str());
        glDeleteProgram(prog);
        return 0;
    }
    return prog;
}

// Takes over a program linked by the caller: from now on release_program or the destructor deletes
// it. Its uniforms are collected as for the canvas's programs, and it is left in use. Handles are
// counted up and not reused, so an old one cannot reach a newer program.
uint64_t GlRenderDevice::adopt_program(uint32_t program) {
    const uint64_t handle = next_external_++;
    init_program(external_[handle], program);
    return handle;
}

void GlRenderDevice::release_program(uint64_t handle) {
    auto it = external_.find(handle);
    // An unknown or already released handle is ignored.
    if (it == external_.end()) return;
    if (it->second.id) glDeleteProgram(it->second.id);
    external_.erase(it);
}

// The caller has to put the program in use first, because the values go to the current one.
// Changing it behind the device's back is fine only for uniforms the material does not set, as
// unchanged materials are not sent again.
void GlRenderDevice::apply_program_material(uint64_t handle, const ShaderMaterial* material, TextureFilter filter) {
    auto it = external_.find(handle);
    if (it != external_.end()) apply_material(it->second, material, int(filter));
}

// The pointer stays owned by the device and is valid until the key is set again or the device is
// destroyed.
GlRenderDevice::Extension* GlRenderDevice::get_extension(const void* key) const {
    auto it = extensions_.find(key);
    return it == extensions_.end() ? nullptr : it->second.get();
}

void GlRenderDevice::set_extension(const void* key, std::unique_ptr<Extension> extension) {
    // An extension already stored under this key is destroyed right here, so the context has to be
    // current if it frees GL objects.
    extensions_[key] = std::move(extension);
}

}  // namespace qrv
