#pragma once
// The GLES 3.0 device. It owns every GL object it makes: textures uploaded from images (refreshed
// when their version moves), offscreen targets (with an optional multisampled buffer resolved into
// the sampled texture), compiled shader programs and the streamed vertex buffers.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/render_device.h"

namespace qrv {

class Window;

class GlRenderDevice : public RenderDevice {
  public:
    // Null when the built-in shaders cannot be built (a broken driver); the window's context must
    // outlive the device.
    static std::unique_ptr<GlRenderDevice> create(Window& window, std::string* error = nullptr);
    ~GlRenderDevice() override;

    bool is_null() const override { return false; }
    Image read_target(const ViewportTexture& target) override;
    Image read_screen() override;
    // True once a shader failed to build on this device (its items draw unshaded).
    bool shader_failed(const Shader& shader) const;
    int32_t max_samples() const { return max_samples_; }

    // --- for scene passes drawing into this device's targets ---
    void make_current();
    // The GL name of a texture's copy on this device (opaque white for null).
    uint32_t gl_texture(const Texture2D* texture, bool* is_float = nullptr);
    uint32_t gl_sampler(TextureFilter filter, TextureRepeat repeat) const;
    // Takes over a linked program: its uniforms that do not begin with "u_" are then set from
    // materials exactly as canvas shaders' are (samplers from texture unit 1 up). The device deletes
    // it with itself, or at release_program.
    uint64_t adopt_program(uint32_t program);
    // Compiles and links full sources, the attributes bound to locations 0, 1, 2… in order; 0 on
    // failure with the driver's messages in `log`.
    uint32_t link_program(const std::string& vertex, const std::string& fragment,
                          const std::vector<std::string>& attributes, std::string* log);
    void release_program(uint64_t handle);
    void apply_program_material(uint64_t handle, const ShaderMaterial* material, TextureFilter filter);
    // State a scene pass keeps on this device (buffers, programs), destroyed with the device while
    // its context still lives.
    struct Extension {
        virtual ~Extension() = default;
    };
    Extension* get_extension(const void* key) const;
    void set_extension(const void* key, std::unique_ptr<Extension> extension);

  protected:
    void on_begin_frame() override;
    void execute_pass(const CanvasPass& pass) override;

  private:
    struct Uniform {
        int32_t location = -1;
        uint32_t type = 0;
        int32_t size = 1;
        int32_t unit = -1;  // samplers only
    };
    struct Program {
        uint32_t id = 0;
        bool ok = false;
        uint64_t shader_version = 0;
        int32_t canvas_to_clip = -1, texture_pixel_size = -1, screen_pixel_size = -1, time = -1;
        int32_t item_transform = -1, item_modulate = -1, quad_rect = -1, uv_rect = -1;
        std::unordered_map<std::string, Uniform> user;
        uint64_t material_id = 0, material_version = 0;  // the values the program holds
        std::vector<std::string> warned;
    };
    struct GlTexture {
        std::weak_ptr<const Texture2D> owner;
        uint32_t id = 0;
        uint64_t version = 0;
        Vector2i size;
        Image::Format format = Image::Format::RGBA8;
        bool is_float = false;
    };
    struct Target {
        std::weak_ptr<ViewportTexture> owner;
        uint32_t fbo = 0, color = 0, depth_stencil = 0;  // sampled texture and its buffers
        uint32_t ms_fbo = 0, ms_color = 0, ms_depth_stencil = 0;
        Vector2i size;
        int32_t samples = 0;
    };

    explicit GlRenderDevice(Window& window) : window_(window) {}
    bool init(std::string* error);
    // clip: the variant that writes and erases clip masks (discards the item's clear pixels).
    Program* program_for(const ShaderMaterial* material, bool instanced, bool clip);
    void init_program(Program& p, uint32_t prog);
    bool build_program(Program& p, const std::string& name, const std::string& vertex,
                       const std::string& fragment, bool instanced, std::string* log);
    uint32_t texture_for(const Texture2D* texture, bool* is_float);
    Target* target_for(const std::shared_ptr<ViewportTexture>& texture);
    void free_target(Target& t);
    bool is_default(const Program* p) const {
        for (const Program& d : defaults_)
            if (p == &d) return true;
        return false;
    }
    void apply_material(Program& p, const ShaderMaterial* material, int32_t filter);
    void sweep();

    Window& window_;
    uint32_t vao_ = 0, vbo_ = 0, ibo_ = 0;
    uint32_t inst_vao_ = 0, quad_vbo_ = 0, quad_ibo_ = 0, inst_vbo_ = 0;
    uint32_t white_ = 0, clear_ = 0;
    uint32_t samplers_[2][3] = {};
    int32_t max_samples_ = 0;
    Program defaults_[4];                             // by instanced | clip << 1
    struct ProgramKey {
        uint64_t shader = 0;  // rid * 4 + instanced | clip << 1
        uint64_t bools = 0;   // the shader's constant bools
        bool operator==(const ProgramKey&) const = default;
    };
    struct ProgramKeyHash {
        size_t operator()(const ProgramKey& k) const { return std::hash<uint64_t>()(k.shader * 0x9E3779B97F4A7C15ull ^ k.bools); }
    };
    std::unordered_map<ProgramKey, Program, ProgramKeyHash> programs_;
    std::unordered_map<uint64_t, bool> failed_shaders_;
    std::unordered_map<uint64_t, GlTexture> textures_;
    std::unordered_map<uint64_t, Target> targets_;
    const ViewportTexture* current_target_ = nullptr;
    uint64_t frames_ = 0;
    Vector2i screen_size_;
    std::unordered_map<uint64_t, Program> external_;
    uint64_t next_external_ = 1;
    std::unordered_map<const void*, std::unique_ptr<Extension>> extensions_;
};

}  // namespace qrv
