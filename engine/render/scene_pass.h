#pragma once
// Content a view draws before its canvas, such as a 3D scene. The renderer asks the view's scene
// pass to prepare once per picture (on the CPU, the same on every device), then the device that
// draws the picture calls it with the view's target bound and cleared (colour, depth, stencil).
#include <cstdint>

#include "engine/core/vector2.h"

namespace qrv {

class GlRenderDevice;
class Viewport;
struct RenderStats;

class ScenePass {
  public:
    virtual ~ScenePass() = default;
    // False when there is nothing to draw this picture.
    virtual bool prepare(Viewport& viewport, uint64_t frame) = 0;
    // What the prepared picture draws: added to the device's counters on every device.
    virtual void count(RenderStats& stats) const = 0;
    // Draws the prepared picture. `flip_y`: the target keeps its first row at the top (offscreen
    // targets), so clip-space y is turned over.
    virtual void draw_gl(GlRenderDevice& device, Vector2i size, bool flip_y) = 0;
};

}  // namespace qrv
