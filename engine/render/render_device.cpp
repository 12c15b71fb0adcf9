/*
 * Condenses a pass into one number for comparison with an earlier one, and wraps each device's
 * execute_pass with the counting of draw calls and primitives. The counts are taken from the
 * batches before drawing and go to both the frame and the running totals.
 */
#include "engine/render/render_device.h"

#include <string_view>

#include "engine/core/stable_hash.h"

namespace qrv {

namespace {

// Hashes raw memory, so T must have no padding: its bytes are unspecified and could make equal
// values differ. A null pointer is fine with a count of 0.
template <class T>
uint64_t bytes_hash(const T* data, size_t count) {
    return hash_text(std::string_view(reinterpret_cast<const char*>(data), count * sizeof(T)));
}

}  // namespace

std::optional<uint64_t> CanvasPass::fingerprint() const {
    std::vector<int64_t> parts = {int64_t(size.x), int64_t(size.y), int64_t(clear),
                                  int64_t(bytes_hash(&clear_color, 1)),
                                  int64_t(bytes_hash(transforms.data(), transforms.size())),
                                  int64_t(bytes_hash(vertices.data(), vertices.size())),
                                  int64_t(bytes_hash(indices.data(), indices.size()))};
    for (const DrawBatch& b : batches) {
        if (b.state.material) return std::nullopt;
        const float rects[] = {b.quad_rect.position.x, b.quad_rect.position.y, b.quad_rect.size.x,
                               b.quad_rect.size.y,     b.uv_rect.position.x,   b.uv_rect.position.y,
                               b.uv_rect.size.x,       b.uv_rect.size.y};
        // The texture's version goes in beside its id, so a changed version changes the digest
        // though the batch is the same. Instances are hashed by content, since their address says
        // nothing about their values.
        parts.insert(parts.end(),
                     {int64_t(b.texture ? b.texture->rid() : 0), int64_t(b.texture ? b.texture->version() : 0),
                      int64_t(b.state.blend), int64_t(b.state.filter), int64_t(b.state.repeat), int64_t(b.state.stencil),
                      int64_t(b.state.stencil_ref), int64_t(b.state.color_write), int64_t(b.state.transform),
                      int64_t(b.first_index), int64_t(b.index_count), int64_t(b.instance_count),
                      int64_t(bytes_hash(b.instances, b.instance_count)), int64_t(bytes_hash(rects, 8)),
                      int64_t(bytes_hash(&b.item_transform, 1)), int64_t(bytes_hash(&b.item_modulate, 1))});
    }
    return hash_ints(parts);
}

void RenderDevice::render_pass(const CanvasPass& pass) {
    RenderStats s;
    s.passes = 1;
    s.vertices = pass.vertices.size();
    for (const DrawBatch& b : pass.batches) {
        // Empty batches are left out of the counts only; the device still receives them.
        if (b.index_count == 0 && b.instance_count == 0) continue;
        ++s.draw_calls;
        s.primitives += b.primitive_count();
    }
    if (pass.scene) pass.scene->count(s);
    frame_.add(s);
    total_.add(s);
    execute_pass(pass);
    // Comes after execute_pass, when the target's new picture has been issued.
    if (pass.target) pass.target->mark_rendered(this);
}

}  // namespace qrv
