#pragma once
// What the canvas renderer hands to a device: one CanvasPass per picture (the window or an offscreen
// view), already sorted and batched on the CPU. A device only turns batches into API calls, so the
// GL device and the null device see exactly the same batches, and their draw-call counts agree.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/rect2.h"
#include "engine/core/transform2d.h"
#include "engine/render/image.h"
#include "engine/render/scene_pass.h"
#include "engine/render/shader_material.h"
#include "engine/render/texture2d.h"
#include "engine/render/viewport_texture.h"

namespace qrv {

struct CanvasVertex {
    float x, y;        // canvas position
    float u, v;        // texture coordinate
    float r, g, b, a;  // colour, modulation included
};

// One instanced quad: its transform in the item's space, its colour and four free numbers that the
// shader sees as v_custom.
struct QuadInstance {
    float xx = 1, xy = 0, yx = 0, yy = 1, ox = 0, oy = 0;
    float r = 1, g = 1, b = 1, a = 1;
    float c0 = 0, c1 = 0, c2 = 0, c3 = 0;
};

// Stencil use of a batch, for items that clip their children to their own pixels.
enum class StencilOp : uint8_t {
    NONE,   // stencil ignored
    TEST,   // drawn only where the stencil equals the reference
    WRITE,  // where the stencil equals reference - 1, it becomes the reference
    ERASE,  // where the stencil equals the reference, it drops back to reference - 1
};

// How one canvas item's commands are drawn; commands of one texture and one state share a batch.
struct ItemState {
    const ShaderMaterial* material = nullptr;  // null, or a material without a shader: built-in shading
    BlendMode blend = BlendMode::MIX;
    TextureFilter filter = TextureFilter::NEAREST;
    TextureRepeat repeat = TextureRepeat::DISABLED;
    StencilOp stencil = StencilOp::NONE;
    uint8_t stencil_ref = 0;
    bool color_write = true;
    uint32_t transform = 0;  // index into CanvasPass::transforms

    bool operator==(const ItemState&) const = default;
};

struct DrawBatch {
    const Texture2D* texture = nullptr;  // null: opaque white
    ItemState state;
    // Triangles: indices into CanvasPass::vertices.
    uint32_t first_index = 0;
    uint32_t index_count = 0;
    // Instanced quads (instance_count > 0): the quad is quad_rect in the instance's space with the
    // texture's uv_rect on it; each instance is placed by item_transform * its own transform.
    const QuadInstance* instances = nullptr;
    uint32_t instance_count = 0;
    Rect2 quad_rect;
    Rect2 uv_rect{0, 0, 1, 1};
    Transform2D item_transform;
    Color item_modulate;

    bool is_instanced() const { return instance_count > 0; }
    uint32_t primitive_count() const { return is_instanced() ? instance_count * 2 : index_count / 3; }
};

struct CanvasPass {
    std::shared_ptr<ViewportTexture> target;  // null: the window's own buffer
    Vector2i size;                            // target size in pixels
    bool clear = true;
    Color clear_color{0, 0, 0, 1};
    double time = 0.0;
    // Drawn before the batches (a view's 3D scene), prepared for this picture; null for none.
    ScenePass* scene = nullptr;
    std::vector<Transform2D> transforms;  // canvas -> target pixels
    std::vector<CanvasVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<DrawBatch> batches;

    // A digest of everything the pass would put on its target, to tell an unchanged picture; none
    // when that cannot be told from the pass alone (a shader material, whose uniforms and time
    // are not in it).
    std::optional<uint64_t> fingerprint() const;

    // Empties the arrays but keeps their storage for the next frame.
    void reset() {
        target.reset();
        scene = nullptr;
        transforms.clear();
        vertices.clear();
        indices.clear();
        batches.clear();
    }
};

struct RenderStats {
    uint64_t draw_calls = 0;
    uint64_t primitives = 0;  // triangles
    uint64_t passes = 0;
    uint64_t vertices = 0;
    void add(const RenderStats& o) {
        draw_calls += o.draw_calls;
        primitives += o.primitives;
        passes += o.passes;
        vertices += o.vertices;
    }
};

class RenderDevice {
  public:
    virtual ~RenderDevice() = default;

    virtual bool is_null() const = 0;
    // Starts a frame: the per-frame counters go back to zero.
    void begin_frame() {
        frame_ = {};
        on_begin_frame();
    }
    // Draws one picture. Passes for offscreen views come before the passes that sample them.
    void render_pass(const CanvasPass& pass);
    // The last picture of an offscreen target, rows top to bottom.
    virtual Image read_target(const ViewportTexture& target) = 0;
    // The window's buffer as last drawn, rows top to bottom (empty when there is none).
    virtual Image read_screen() = 0;

    const RenderStats& frame_stats() const { return frame_; }
    const RenderStats& total_stats() const { return total_; }

  protected:
    virtual void on_begin_frame() {}
    virtual void execute_pass(const CanvasPass& pass) = 0;

  private:
    RenderStats frame_;
    RenderStats total_;
};

}  // namespace qrv
