/*
 * Appends recorded commands to a pass in drawing order. Ordinary geometry is moved to canvas space
 * and tinted here, vertex by vertex, so neighbouring commands with the same texture and state can
 * share one batch. Multimesh commands copy no vertices: each gets a batch of its own that carries
 * the transform and tint along with its instances.
 */
#include "engine/render/canvas_batcher.h"

namespace qrv {

DrawBatch& CanvasBatcher::batch_for(const Texture2D* texture, const ItemState& s) {
    if (!pass_.batches.empty()) {
        DrawBatch& b = pass_.batches.back();
        // Only the last batch may grow, since joining an earlier one would change what is drawn on
        // top. Textures A, A, B, A with equal state therefore give three batches. It also keeps
        // each batch's indices contiguous.
        if (!b.is_instanced() && b.texture == texture && b.state == s) return b;
    }
    DrawBatch b;
    b.texture = texture;
    b.state = s;
    b.first_index = uint32_t(pass_.indices.size());
    pass_.batches.push_back(b);
    return pass_.batches.back();
}

void CanvasBatcher::add_commands(const CanvasDrawList& list, size_t first, size_t count, const Transform2D& t,
                                 const Color& m, const ItemState& state) {
    const std::vector<CanvasVertex>& src = list.vertices();
    const std::vector<uint32_t>& src_idx = list.indices();
    const bool tint = !(m == Color{});
    const auto& commands = list.commands();
    // A range that runs past the end of the list is cut short there.
    for (size_t k = first; k < first + count && k < commands.size(); ++k) {
        const CanvasDrawList::Command& c = commands[k];
        if (c.multimesh) {
            const int32_t n = c.multimesh->drawn_instance_count();
            if (n <= 0) continue;
            DrawBatch b;
            b.texture = c.texture.get();
            b.state = state;
            b.first_index = uint32_t(pass_.indices.size());
            // Only a pointer is stored, so the instance data must stay in place until the pass has
            // been drawn.
            b.instances = c.multimesh->instances().data();
            b.instance_count = uint32_t(n);
            b.quad_rect = c.multimesh->get_quad_rect();
            b.uv_rect = c.multimesh->get_uv_rect();
            b.item_transform = t * c.multimesh_transform;
            b.item_modulate = m;
            pass_.batches.push_back(b);
            continue;
        }
        // Tested before batch_for(), so an empty command neither opens a batch nor splits one.
        if (c.index_count == 0) continue;
        // The reference stays valid through this iteration because only vertices and indices are
        // appended below, not batches.
        DrawBatch& b = batch_for(c.texture.get(), state);
        const uint32_t base = uint32_t(pass_.vertices.size());
        const CanvasVertex* v = src.data() + c.first_vertex;
        for (uint32_t i = 0; i < c.vertex_count; ++i, ++v) {
            CanvasVertex o;
            o.x = t.x.x * v->x + t.y.x * v->y + t.origin.x;
            o.y = t.x.y * v->x + t.y.y * v->y + t.origin.y;
            o.u = v->u;
            o.v = v->v;
            if (tint) {
                o.r = v->r * m.r;
                o.g = v->g * m.g;
                o.b = v->b * m.b;
                o.a = v->a * m.a;
            } else {
                o.r = v->r;
                o.g = v->g;
                o.b = v->b;
                o.a = v->a;
            }
            pass_.vertices.push_back(o);
        }
        const uint32_t* idx = src_idx.data() + c.first_index;
        // Indices count from the command's own first vertex and are shifted to the pass's. With 8
        // vertices already there, 0, 1, 2 become 8, 9, 10.
        for (uint32_t i = 0; i < c.index_count; ++i)
            pass_.indices.push_back(base + idx[i]);
        b.index_count += c.index_count;
    }
}

}  // namespace qrv
