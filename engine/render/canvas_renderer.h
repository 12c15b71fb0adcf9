#pragma once
// Builds one viewport's picture: walks its canvas items (and its canvas layers, and the layers other
// viewports lend it), records the items that were marked, orders everything (layers, z, y-sort,
// tree order, clipping groups), culls what lies outside the view and batches the rest into a pass.
// All arrays are kept between frames, so a steady scene allocates nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/rect2.h"
#include "engine/core/transform2d.h"
#include "engine/render/render_device.h"

namespace qrv {

class CanvasItem;
class CanvasLayer;
class Node;
class Viewport;

class CanvasRenderer {
  public:
    struct Stats {
        uint32_t items = 0;    // items walked
        uint32_t drawn = 0;    // items batched
        uint32_t culled = 0;   // items outside the view
        uint32_t records = 0;  // items that recorded their drawing this frame
        uint32_t culled_chunks = 0;  // chunks of drawn items left out as outside the view
    };

    // Fills pass (reset first) with the picture of vp for frame number `frame`.
    void build(Viewport& vp, CanvasPass& pass, uint64_t frame, double time);
    const Stats& last_stats() const { return stats_; }

  private:
    struct Context {
        Transform2D xform;
        Color modulate;
        const ShaderMaterial* material = nullptr;
        int32_t z = 0;
        TextureFilter filter = TextureFilter::NEAREST;
        TextureRepeat repeat = TextureRepeat::DISABLED;
        uint8_t clip_depth = 0;
    };
    struct Entry {
        CanvasItem* item;
        Transform2D xform;
        Color color;
        const ShaderMaterial* material;
        int32_t sort_z;
        TextureFilter filter;
        TextureRepeat repeat;
        StencilOp stencil;
        uint8_t stencil_ref;
        bool color_write;
    };
    struct Canvas {
        const CanvasLayer* layer = nullptr;  // null: the viewport's default canvas
        int32_t order = 0;
        uint32_t discovered = 0;
        std::vector<Entry> entries;
    };
    struct Unit {
        CanvasItem* item;
        Context ctx;  // own context for own_only units, the parent's otherwise
        float y;
        uint32_t index;
        bool own_only;
    };

    Canvas& new_canvas(const CanvasLayer* layer);
    void walk_nodes(Node* parent, Canvas& canvas);
    void visit_other(Node* node, Canvas& canvas);
    void collect_item(CanvasItem* item, Canvas& canvas, const Context& parent);
    Context context_for(CanvasItem* item, const Context& parent) const;
    void push_own(CanvasItem* item, Canvas& canvas, const Context& own, const Context& parent, StencilOp op,
                  uint8_t ref, bool color_write);
    void collect_ysort(CanvasItem* root, Canvas& canvas, const Context& own, const Context& parent);
    void gather_units(CanvasItem* node, const Context& ctx, const Transform2D& rel, Canvas& canvas);
    void emit(Canvas& canvas, CanvasPass& pass, const Transform2D& to_pixels, const Rect2& visible,
              uint64_t frame);

    Viewport* viewport_ = nullptr;
    Context root_ctx_;
    std::vector<std::unique_ptr<Canvas>> canvases_;  // pool; the first `used_` are this frame's
    size_t used_ = 0;
    uint32_t discovered_ = 0;
    std::vector<Unit> units_;
    std::vector<Entry> scratch_;
    Stats stats_;
};

}  // namespace qrv
