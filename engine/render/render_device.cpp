#include "engine/render/render_device.h"

namespace qrv {

void RenderDevice::render_pass(const CanvasPass& pass) {
    RenderStats s;
    s.passes = 1;
    s.vertices = pass.vertices.size();
    for (const DrawBatch& b : pass.batches) {
        if (b.index_count == 0 && b.instance_count == 0) continue;
        ++s.draw_calls;
        s.primitives += b.primitive_count();
    }
    if (pass.scene) pass.scene->count(s);
    frame_.add(s);
    total_.add(s);
    execute_pass(pass);
    if (pass.target) pass.target->mark_rendered(this);
}

}  // namespace qrv
