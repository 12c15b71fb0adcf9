/*
 * Copies each pass for inspection and remembers the size and clear colour per target, from which
 * read-backs are made up as a plain fill.
 */
#include "engine/render/null_render_device.h"

namespace qrv {

NullRenderDevice::~NullRenderDevice() {
    // Targets are held weakly, so those already destroyed fail to lock and are skipped.
    for (auto& [rid, info] : targets_)
        if (auto t = info.target.lock()) t->forget_device(this);
}

void NullRenderDevice::execute_pass(const CanvasPass& pass) {
    RecordedPass r;
    // This shared pointer keeps the target alive until the next frame clears the records.
    r.target = pass.target;
    r.size = pass.size;
    r.clear_color = pass.clear_color;
    r.clear = pass.clear;
    r.transforms = pass.transforms;
    r.batches = pass.batches;
    for (DrawBatch& b : r.batches)
        b.instances = nullptr;
    if (record_vertices_) {
        r.vertices = pass.vertices;
        r.indices = pass.indices;
    }
    recorded_.push_back(std::move(r));

    TargetInfo info{pass.target, pass.size, pass.clear ? pass.clear_color : Color{0, 0, 0, 0}};
    if (pass.target) {
        // Forget targets that died, so the map does not grow with every short-lived view.
        if (targets_.size() > 64)
            std::erase_if(targets_, [](const auto& e) { return e.second.target.expired(); });
        targets_[pass.target->rid()] = info;
    } else {
        screen_ = info;
    }
}

Image NullRenderDevice::read_target(const ViewportTexture& target) {
    auto it = targets_.find(target.rid());
    // An entry can outlast its target until a sweep removes it, so finding the id is not enough.
    if (it == targets_.end() || it->second.target.expired()) return {};
    Image img(it->second.size.x, it->second.size.y, Image::Format::RGBA8);
    img.fill(it->second.clear_color);
    return img;
}

Image NullRenderDevice::read_screen() {
    // The size stays zero until a pass without a target has run.
    if (screen_.size.x <= 0 || screen_.size.y <= 0) return {};
    Image img(screen_.size.x, screen_.size.y, Image::Format::RGBA8);
    img.fill(screen_.clear_color);
    return img;
}

}  // namespace qrv
