#pragma once
// Turns recorded draw lists into one pass's vertex array and batches. A new batch starts only when
// the texture, the material, the blend or sampling mode, the stencil use or the layer transform
// changes; everything else (the item's transform and modulation) is baked into the vertices.
#include <cstdint>

#include "engine/core/color.h"
#include "engine/core/transform2d.h"
#include "engine/render/canvas_draw_list.h"
#include "engine/render/render_device.h"

namespace qrv {

class CanvasBatcher {
  public:
    // Everything about an item's drawing that is not per vertex.
    explicit CanvasBatcher(CanvasPass& pass) : pass_(pass) {}

    // Appends every command of list, placed by xform (item space -> canvas) and tinted by modulate.
    void add(const CanvasDrawList& list, const Transform2D& xform, const Color& modulate,
             const ItemState& state) {
        add_commands(list, 0, list.commands().size(), xform, modulate, state);
    }
    // Only commands [first, first + count) of list.
    void add_commands(const CanvasDrawList& list, size_t first, size_t count, const Transform2D& xform,
                      const Color& modulate, const ItemState& state);

  private:
    DrawBatch& batch_for(const Texture2D* texture, const ItemState& state);

    CanvasPass& pass_;
};

}  // namespace qrv
