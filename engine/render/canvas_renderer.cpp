/*
 * Turns the node trees seen by one viewport into a CanvasPass. build opens a canvas for the
 * viewport's world and one for each visible layer it meets, and the walk appends entries whose
 * transform, colour, z and clip depth are already resolved from their ancestors. Entries are
 * appended in drawing order, which the later stable sort by z keeps for ties. emit then culls and
 * hands each canvas's entries to a batcher. The canvas pool, the unit stack and the root context
 * are shared scratch state that build resets before any walk.
 */
#include "engine/render/canvas_renderer.h"
#include "engine/render/region_texture.h"

#include <algorithm>

#include "engine/render/canvas_batcher.h"
#include "engine/render/canvas_item.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/viewport.h"

namespace qrv {

namespace {

TextureFilter resolve(CanvasItem::TextureFilterMode mode, TextureFilter inherited) {
    switch (mode) {
        case CanvasItem::TextureFilterMode::NEAREST:
            return TextureFilter::NEAREST;
        case CanvasItem::TextureFilterMode::LINEAR:
            return TextureFilter::LINEAR;
        default:
            return inherited;
    }
}

TextureRepeat resolve(CanvasItem::TextureRepeatMode mode, TextureRepeat inherited) {
    switch (mode) {
        case CanvasItem::TextureRepeatMode::DISABLED:
            return TextureRepeat::DISABLED;
        case CanvasItem::TextureRepeatMode::ENABLED:
            return TextureRepeat::ENABLED;
        case CanvasItem::TextureRepeatMode::MIRROR:
            return TextureRepeat::MIRROR;
        default:
            return inherited;
    }
}

bool draws_texture(const CanvasDrawList& list) {
    for (const CanvasDrawList::Command& c : list.commands())
        if (c.texture) return true;
    return false;
}

// Stamps the frame number on a viewport texture that a drawn entry uses; other kinds of texture
// are ignored. The kind check is what makes the downcast valid.
void mark_sampled(const Texture2D* t, uint64_t frame) {
    t = drawn_texture(t);
    if (t && t->kind() == Texture2D::Kind::VIEWPORT)
        const_cast<ViewportTexture*>(static_cast<const ViewportTexture*>(t))->mark_sampled(frame);
}

}  // namespace

// Canvases are pooled between builds, and each is a separate heap object, so a Canvas& held by a
// walk stays valid when a nested layer makes the pool grow.
CanvasRenderer::Canvas& CanvasRenderer::new_canvas(const CanvasLayer* layer) {
    if (used_ == canvases_.size()) canvases_.push_back(std::make_unique<Canvas>());
    Canvas& c = *canvases_[used_++];
    c.layer = layer;
    c.order = layer ? layer->get_layer() : 0;
    c.discovered = discovered_++;
    c.entries.clear();
    return c;
}

void CanvasRenderer::build(Viewport& vp, CanvasPass& pass, uint64_t frame, double time) {
    stats_ = {};
    viewport_ = &vp;
    used_ = 0;
    discovered_ = 0;
    units_.clear();
    root_ctx_ = Context{};
    root_ctx_.filter = vp.get_default_texture_filter();
    root_ctx_.repeat = vp.get_default_texture_repeat();

    pass.reset();
    pass.target = vp.get_render_target();
    pass.size = vp.get_size();
    pass.clear = vp.clears_this_frame();
    pass.clear_color = vp.has_transparent_background() ? Color{0, 0, 0, 0} : vp.get_clear_color();
    pass.time = time;

    // The default canvas holds the items of every viewport that shares this one's world.
    Canvas& main = new_canvas(nullptr);
    const auto& sharing = vp.get_world_2d()->get_viewports();
    // Tracks whether this viewport was among those sharing the world, so that its own items are
    // walked exactly once, either in the loop or just after it.
    bool self_listed = false;
    for (ObjectId id : sharing) {
        Viewport* w = ObjectDB::get_as<Viewport>(id);
        if (!w) continue;
        self_listed = self_listed || w == &vp;
        walk_nodes(w, main);
    }
    if (!self_listed) walk_nodes(&vp, main);
    for (CanvasLayer* layer : vp.get_foreign_layers()) {
        // Foreign layers are reached without going through visit_other, so visibility is checked
        // here as well.
        if (!layer->is_inside_tree() || !layer->is_visible()) continue;
        walk_nodes(layer, new_canvas(layer));
    }

    std::vector<Canvas*> order;
    order.reserve(used_);
    for (size_t i = 0; i < used_; ++i)
        order.push_back(canvases_[i].get());
    // Equal layer numbers fall back to discovery order. The default canvas is discovered first, so
    // it draws before any layer that is also numbered 0.
    std::stable_sort(order.begin(), order.end(), [](const Canvas* a, const Canvas* b) {
        return a->order != b->order ? a->order < b->order : a->discovered < b->discovered;
    });
    const Transform2D final = vp.get_final_transform();
    const Rect2 target{0, 0, float(pass.size.x), float(pass.size.y)};
    for (Canvas* c : order) {
        const Transform2D to_pixels =
            final * (c->layer ? c->layer->get_final_transform() : vp.get_canvas_transform());
        // The target rectangle taken back through to_pixels is the visible area in canvas space,
        // which is where entry bounds are compared.
        emit(*c, pass, to_pixels, to_pixels.affine_inverse().xform(target), frame);
    }
}

void CanvasRenderer::walk_nodes(Node* parent, Canvas& canvas) {
    const int n = parent->get_child_count();
    for (int i = 0; i < n; ++i) {
        Node* c = parent->get_child(i);
        // Items reached from a plain node, viewport or layer start from the root context, so no
        // transform, colour, z or clip depth crosses such a node.
        if (CanvasItem* item = c->as_canvas_item())
            collect_item(item, canvas, root_ctx_);
        else
            visit_other(c, canvas);
    }
}

// A child that is not a canvas item: a nested viewport keeps its own picture, a layer opens its
// own canvas (unless it draws elsewhere), anything else is looked through.
void CanvasRenderer::visit_other(Node* node, Canvas& canvas) {
    if (node->as_viewport()) return;
    if (auto* layer = dynamic_cast<CanvasLayer*>(node)) {
        if (!layer->is_visible()) return;
        Viewport* target = layer->get_custom_viewport();
        // A layer aimed at another viewport is left out of this picture; that viewport finds it
        // through its foreign layers.
        if (target && target != viewport_) return;
        walk_nodes(layer, new_canvas(layer));
        return;
    }
    walk_nodes(node, canvas);
}

// Computes what the item passes down to its children. Self-modulate is left out and applied in
// push_own, so children do not inherit it.
CanvasRenderer::Context CanvasRenderer::context_for(CanvasItem* it, const Context& parent) const {
    Context me;
    const Transform2D local = it->draw_override_ ? *it->draw_override_ : it->get_transform();
    me.xform = parent.xform * local;
    // The clamp happens at every level, not once at the end: a parent z of 4000 plus 200 becomes
    // 4096, and a child at -100 below that gets 3996.
    me.z = it->z_relative_ ? std::clamp(parent.z + it->z_index_, CanvasItem::Z_MIN, CanvasItem::Z_MAX)
                           : it->z_index_;
    me.modulate = parent.modulate * it->modulate_;
    // With use_parent_material_ the parent's resolved material is taken, so it can pass through
    // several levels. Without it an item that has no material gets null, not its parent's.
    me.material = it->use_parent_material_ ? parent.material : it->material_.get();
    me.filter = resolve(it->filter_, parent.filter);
    me.repeat = resolve(it->repeat_, parent.repeat);
    me.clip_depth = parent.clip_depth;
    return me;
}

void CanvasRenderer::push_own(CanvasItem* it, Canvas& canvas, const Context& own, const Context& parent,
                              StencilOp op, uint8_t ref, bool color_write) {
    if (it->list_.empty()) return;
    // A plain entry inside a clipping group becomes a test against the enclosing mask. The
    // parent's depth is used because an item is clipped by its ancestors, not by its own mask.
    if (op == StencilOp::NONE && parent.clip_depth > 0) {
        op = StencilOp::TEST;
        ref = parent.clip_depth;
    }
    canvas.entries.push_back({it, own.xform, own.modulate * it->self_modulate_, own.material, own.z,
                              own.filter, own.repeat, op, ref, color_write});
}

void CanvasRenderer::collect_item(CanvasItem* it, Canvas& canvas, const Context& parent) {
    if (!it->visible_) return;
    ++stats_.items;
    // Recording has to come before the clip decision and push_own, since both look at whether the
    // list is empty.
    if (it->ensure_recorded()) ++stats_.records;
    Context me = context_for(it, parent);
    if (it->y_sort_) {
        collect_ysort(it, canvas, me, parent);
        return;
    }
    // An item that draws nothing does not mask its children. The depth is stored in eight bits, so
    // at 255 no further mask is opened; adding one would wrap to 0, which means unclipped.
    const bool clip =
        it->clip_ != CanvasItem::ClipChildrenMode::DISABLED && !it->list_.empty() && me.clip_depth < 255;
    const size_t start = canvas.entries.size();
    Context kids_ctx = me;
    size_t head = 1;  // entries of the group before its members
    if (clip) {
        kids_ctx.clip_depth = uint8_t(me.clip_depth + 1);
        // The mask keeps only the opaque texels, so a textured item that is also seen draws in a
        // pass of its own and writes the mask without colour: its soft edges stay.
        const bool draw = it->clip_ == CanvasItem::ClipChildrenMode::AND_DRAW;
        const bool split = draw && ((me.material && me.material->get_shader()) || draws_texture(it->list_));
        if (split) {
            push_own(it, canvas, me, parent, StencilOp::NONE, 0, true);
            head = 2;
        }
        // The mask entry goes in before any child entry, as the children test against it. Colour
        // is written here just when the item is to be seen and was not already drawn by the
        // separate pass.
        push_own(it, canvas, me, parent, StencilOp::WRITE, kids_ctx.clip_depth, draw && !split);
    }
    const auto& kids = it->kids();
    // Children shown behind their parent come first, then the parent, then the rest.
    for (const CanvasItem::Child& k : kids)
        if (k.item && k.item->behind_parent_) collect_item(k.item, canvas, kids_ctx);
    if (!clip) push_own(it, canvas, me, parent, StencilOp::NONE, 0, true);
    for (const CanvasItem::Child& k : kids) {
        if (!k.item)
            visit_other(k.node, canvas);
        else if (!k.item->behind_parent_)
            collect_item(k.item, canvas, kids_ctx);
    }
    if (clip) {
        // Erasing the mask lets a later sibling group use the same depth again. The list was found
        // non-empty when clip was set, so this call adds an entry, and the sort range below relies
        // on it being the last.
        push_own(it, canvas, me, parent, StencilOp::ERASE, kids_ctx.clip_depth, false);
        // The group sorts as one block at the clipping item's depth; inside it, by each member's.
        auto first = canvas.entries.begin() + std::ptrdiff_t(start + head);
        auto last = canvas.entries.end() - 1;
        // With start 5 and head 2, entries 5 and 6 are the item and its mask, members begin at 7
        // and the erase stays last. Giving them all one z afterwards keeps the block together in
        // emit's stable sort; an inner group was already levelled the same way, so it moves as a
        // unit here.
        std::stable_sort(first, last, [](const Entry& a, const Entry& b) { return a.sort_z < b.sort_z; });
        for (auto e = canvas.entries.begin() + std::ptrdiff_t(start); e != canvas.entries.end(); ++e)
            e->sort_z = me.z;
    }
}

// Flattens the children of a y-sorted item into units_. rel maps the node's space to the sorting
// root's, so y values from different depths compare directly: with plain offsets, a y-sorted child
// at 100 with its own child at -20 gives units at 100 and 80.
void CanvasRenderer::gather_units(CanvasItem* node, const Context& ctx, const Transform2D& rel,
                                  Canvas& canvas) {
    for (const CanvasItem::Child& k : node->kids()) {
        if (!k.item) {
            visit_other(k.node, canvas);
            continue;
        }
        CanvasItem* c = k.item;
        if (!c->visible_) continue;
        const Transform2D local = c->draw_override_ ? *c->draw_override_ : c->get_transform();
        const Transform2D r = rel * local;
        if (c->y_sort_) {
            // A y-sorted child adds its own children to this sort.
            ++stats_.items;
            if (c->ensure_recorded()) ++stats_.records;
            Context own = context_for(c, ctx);
            units_.push_back({c, own, r.origin.y, uint32_t(units_.size()), true});
            gather_units(c, own, r, canvas);
        } else {
            // This unit carries the parent's context, because collect_item will derive the child's
            // own from it. The y-sorted branch above stores the finished context instead, as that
            // unit draws just the item itself.
            units_.push_back({c, ctx, r.origin.y, uint32_t(units_.size()), false});
        }
    }
}

void CanvasRenderer::collect_ysort(CanvasItem* root, Canvas& canvas, const Context& own,
                                   const Context& parent) {
    // units_ works as a stack: a nested sort started by collect_item adds its units above this
    // start and removes them before returning, so indices in start..end stay valid throughout the
    // loop.
    const size_t start = units_.size();
    // The sorting item itself sits at its own origin among its children.
    units_.push_back({root, own, 0.0f, uint32_t(start), true});
    gather_units(root, own, Transform2D(), canvas);
    // The root's unit has y 0 and was pushed first, so a child at -5 draws before it and a child
    // at 0 after it.
    std::stable_sort(units_.begin() + std::ptrdiff_t(start), units_.end(),
                     [](const Unit& a, const Unit& b) { return a.y < b.y; });
    const size_t end = units_.size();
    for (size_t i = start; i < end; ++i) {
        const Unit u = units_[i];  // a copy: collecting may grow the array
        if (u.own_only) {
            Context p = u.ctx;
            p.clip_depth = parent.clip_depth;
            push_own(u.item, canvas, u.ctx, p, StencilOp::NONE, 0, true);
        } else {
            collect_item(u.item, canvas, u.ctx);
        }
    }
    units_.resize(start);
}

void CanvasRenderer::emit(Canvas& canvas, CanvasPass& pass, const Transform2D& to_pixels,
                          const Rect2& visible, uint64_t frame) {
    if (canvas.entries.empty()) return;
    auto by_z = [](const Entry& a, const Entry& b) { return a.sort_z < b.sort_z; };
    // Most canvases use one z for nearly everything: skip the sort (and its buffer) when in order.
    if (!std::is_sorted(canvas.entries.begin(), canvas.entries.end(), by_z))
        std::stable_sort(canvas.entries.begin(), canvas.entries.end(), by_z);
    // All entries of a canvas share this one canvas-to-pixel transform by index; their own
    // transforms stop at canvas space.
    const uint32_t t = uint32_t(pass.transforms.size());
    pass.transforms.push_back(to_pixels);
    CanvasBatcher batcher(pass);
    for (const Entry& e : canvas.entries) {
        CanvasItem* it = e.item;
        // A material's own vertex shader may move vertices anywhere: such items are never culled.
        const bool moves =
            e.material && e.material->get_shader() && !e.material->get_shader()->get_vertex_code().empty();
        // Entries that write or erase a mask are kept whatever their bounds, so the two halves of
        // a clipping group are both submitted.
        const bool cull = it->cullable_ && !moves && (e.stencil == StencilOp::NONE || e.stencil == StencilOp::TEST);
        if (cull && !e.xform.xform(it->bounds_).grow(1.0f).intersects(visible)) {
            ++stats_.culled;
            continue;
        }
        ItemState s;
        s.material = e.material;
        s.blend = e.material ? e.material->get_blend_mode() : BlendMode::MIX;
        s.filter = e.filter;
        s.repeat = e.repeat;
        s.stencil = e.stencil;
        s.stencil_ref = e.stencil_ref;
        s.color_write = e.color_write;
        s.transform = t;
        const auto& chunks = it->list_.chunks();
        // Chunks are picked one by one just for items that may be culled; the rest go in whole. If
        // the first chunk starts at command 3, commands 0 to 2 belong to no chunk and are added
        // unconditionally.
        if (cull && !chunks.empty()) {
            // Commands before the first chunk, then each chunk in view, in drawing order.
            batcher.add_commands(it->list_, 0, chunks.front().first_command, e.xform, e.color, s);
            // The visible rectangle in the item's space (one transform for all the chunks).
            const Rect2 local = e.xform.affine_inverse().xform(visible).grow(1.0f);
            for (const CanvasDrawList::Chunk& c : chunks) {
                if (c.bounds.intersects(local))
                    batcher.add_commands(it->list_, c.first_command, c.command_count, e.xform, e.color, s);
                else
                    ++stats_.culled_chunks;
            }
        } else {
            batcher.add(it->list_, e.xform, e.color, s);
        }
        ++stats_.drawn;
        // Culled entries have already skipped ahead, so they do not mark their textures. For a
        // drawn entry the whole list is marked, including textures in chunks that were left out.
        for (const CanvasDrawList::Command& c : it->list_.commands())
            mark_sampled(c.texture.get(), frame);
        if (e.material)
            for (const auto& [name, value] : e.material->get_parameters())
                if (const TextureRef* tex = std::get_if<TextureRef>(&value)) mark_sampled(tex->get(), frame);
    }
}

}  // namespace qrv
