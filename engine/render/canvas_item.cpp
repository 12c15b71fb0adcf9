/*
 * Keeps what an item draws as a recorded CanvasDrawList and works out its visibility, z order and
 * transforms by walking up through its parents. ensure_recorded clears the list, sets recording_
 * and runs _draw and the draw signal; the draw methods append to the list only during that time
 * and otherwise warn. The list is then reused until dirty_ is set or a texture in it changes size.
 * The children are cached too, and rebuilt on the next use after child_order_changed.
 */
#include "engine/render/canvas_item.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/mesh2d.h"
#include "engine/render/viewport.h"

namespace qrv {

CanvasItem::CanvasItem() : CanvasItem(std::string()) {}

CanvasItem::CanvasItem(std::string name) : Node(std::move(name)) {
    child_order_changed.connect([this] { kids_dirty_ = true; });
}
CanvasItem::~CanvasItem() = default;

void CanvasItem::set_visible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    visibility_changed.emit();
}

bool CanvasItem::is_visible_in_tree() const {
    if (!is_inside_tree()) return false;
    // The walk ends at the first parent that is not a canvas item, so a plain node in between cuts
    // the item off from the visibility of the items above it. The layer is asked separately.
    for (const CanvasItem* c = this; c; c = c->get_parent_item())
        if (!c->visible_) return false;
    if (const CanvasLayer* layer = get_canvas_layer_node(); layer && !layer->is_visible()) return false;
    return true;
}

void CanvasItem::set_z_index(int32_t z) {
    z_index_ = std::clamp(z, Z_MIN, Z_MAX);
}

// A relative index adds to the parent's effective one, and the sum is clamped at each level: 3
// under a parent at 5 gives 8. A non-relative index ignores the parents.
int32_t CanvasItem::get_effective_z_index() const {
    if (!z_relative_) return z_index_;
    const CanvasItem* p = get_parent_item();
    return std::clamp((p ? p->get_effective_z_index() : 0) + z_index_, Z_MIN, Z_MAX);
}

CanvasItem* CanvasItem::get_parent_item() const {
    Node* parent = get_parent();
    return parent ? parent->as_canvas_item() : nullptr;
}

// Descends only into children whose transform_watchers_ is not zero. A child with a count of zero
// hides its whole subtree from this walk, so the count must be non-zero on each item on the way
// down to a watcher.
void CanvasItem::transform_moved() {
    for (const Child& child : kids())
        if (child.item && child.item->transform_watchers_ != 0) child.item->transform_moved();
}

CanvasLayer* CanvasItem::get_canvas_layer_node() const {
    for (Node* n = get_parent(); n; n = n->get_parent()) {
        if (auto* layer = dynamic_cast<CanvasLayer*>(n)) return layer;
        // A viewport ends the search, so a layer outside it does not count for the items inside.
        if (n->as_viewport()) return nullptr;
    }
    return nullptr;
}

Transform2D CanvasItem::get_global_transform() const {
    Transform2D t = get_transform();
    // Parents multiply from the left, so the item's own transform acts first. An item at x 5 under
    // a parent scaled by 2 and moved by 10 lands at 10 + 2 * 5 = 20.
    for (const CanvasItem* p = get_parent_item(); p; p = p->get_parent_item())
        t = p->get_transform() * t;
    return t;
}

// A layer's transform takes the place of the viewport's canvas transform and is not combined with
// it. An item with neither gets the default transform.
Transform2D CanvasItem::get_canvas_transform() const {
    if (const CanvasLayer* layer = get_canvas_layer_node()) return layer->get_final_transform();
    if (const Viewport* vp = get_viewport()) return vp->get_canvas_transform();
    return {};
}

Transform2D CanvasItem::get_global_transform_with_canvas() const {
    return get_canvas_transform() * get_global_transform();
}

Vector2 CanvasItem::get_global_mouse_position() const {
    const Viewport* vp = get_viewport();
    return get_canvas_transform().affine_inverse().xform(vp ? vp->get_mouse_position() : Vector2{});
}

Vector2 CanvasItem::get_local_mouse_position() const {
    const Viewport* vp = get_viewport();
    return make_canvas_position_local(vp ? vp->get_mouse_position() : Vector2{});
}

Transform2D CanvasItem::get_viewport_transform() const {
    const CanvasLayer* layer = get_canvas_layer_node();
    const Viewport* vp = layer ? layer->get_drawing_viewport() : get_viewport();
    return (vp ? vp->get_final_transform() : Transform2D()) * get_canvas_transform();
}

Rect2 CanvasItem::get_viewport_rect() const {
    const Viewport* vp = get_viewport();
    return vp ? vp->get_visible_rect() : Rect2{};
}

void CanvasItem::set_draw_transform_override(const Transform2D& local) {
    if (!local.is_finite()) return;
    draw_override_ = local;
}

// Drawing works only while ensure_recorded has recording_ set. The warning comes once per item,
// whichever method is called first, as warned_ is shared by them.
bool CanvasItem::can_draw(const char* what) {
    if (recording_) return true;
    if (!warned_) {
        warned_ = true;
        log_warning("%s on '%s' outside its drawing is ignored (call queue_redraw and draw in _draw)", what,
                    get_name().c_str());
    }
    return false;
}

// Returns true when the list was recorded anew and false when the old one still holds.
bool CanvasItem::ensure_recorded() {
    if (!dirty_) {
        // A picture that changed size (a resized offscreen view) changes every rectangle drawn from it.
        bool stale = false;
        for (const CanvasDrawList::Command& c : list_.commands())
            if (c.texture && c.texture->get_size() != c.texture_size) stale = true;
        if (!stale) return false;
    }
    // Cleared before the drawing runs, so if dirty_ is set again during _draw it stays set for the
    // next call.
    dirty_ = false;
    list_.clear();
    recording_ = true;
    _draw();
    draw.emit();
    recording_ = false;
    // Closes a chunk that the drawing left open; its command count and bounds are not filled in
    // before that.
    list_.end_chunks();
    bounds_ = list_.get_bounds();
    // bounds_ is measured only here, while the multimesh is shared and nothing in this method
    // records again when its instances move. An item that draws one is therefore not marked as
    // cullable.
    cullable_ = true;
    for (const CanvasDrawList::Command& c : list_.commands())
        if (c.multimesh) cullable_ = false;
    return true;
}

// Children that are not canvas items keep an entry with a null item, so the order matches the tree
// and callers must test item first. The returned reference is the cache itself, which the next
// rebuild refills.
const std::vector<CanvasItem::Child>& CanvasItem::kids() {
    if (kids_dirty_) {
        kids_dirty_ = false;
        kids_.clear();
        const int n = get_child_count();
        kids_.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            Node* c = get_child(i);
            kids_.push_back({c, c->as_canvas_item()});
        }
    }
    return kids_;
}

const CanvasDrawList& CanvasItem::get_draw_list() {
    ensure_recorded();
    return list_;
}

void CanvasItem::draw_line(Vector2 from, Vector2 to, const Color& color, float width, bool antialiased) {
    if (can_draw("draw_line")) list_.add_line(from, to, color, width, antialiased);
}

void CanvasItem::draw_multiline(std::span<const Vector2> points, const Color& color, float width) {
    if (!can_draw("draw_multiline")) return;
    // Points are taken in pairs, and an odd one at the end is ignored: 5 points give 2 lines.
    for (size_t i = 0; i + 1 < points.size(); i += 2)
        list_.add_line(points[i], points[i + 1], color, width);
}

void CanvasItem::draw_polyline(std::span<const Vector2> points, const Color& color, float width,
                               bool antialiased) {
    if (can_draw("draw_polyline")) list_.add_polyline(points, color, width, antialiased);
}

void CanvasItem::draw_polyline_styled(std::span<const Vector2> points, const Color& color, float width,
                                      bool antialiased, CanvasDrawList::JointMode joint,
                                      CanvasDrawList::CapMode begin_cap, CanvasDrawList::CapMode end_cap,
                                      bool closed) {
    if (can_draw("draw_polyline_styled"))
        list_.add_polyline(points, color, width, antialiased, joint, begin_cap, end_cap, closed);
}

void CanvasItem::draw_rect(const Rect2& rect, const Color& color, bool filled, float width,
                           bool antialiased) {
    if (can_draw("draw_rect")) list_.add_rect(rect, color, filled, width, antialiased);
}

void CanvasItem::draw_circle(Vector2 center, float radius, const Color& color, bool filled, float width,
                             bool antialiased) {
    if (can_draw("draw_circle")) list_.add_circle(center, radius, color, filled, width, antialiased);
}

void CanvasItem::draw_arc(Vector2 center, float radius, float start_angle, float end_angle,
                          int32_t point_count, const Color& color, float width, bool antialiased) {
    if (can_draw("draw_arc"))
        list_.add_arc(center, radius, start_angle, end_angle, point_count, color, width, antialiased);
}

void CanvasItem::draw_texture(const TextureRef& texture, Vector2 position, const Color& modulate) {
    if (can_draw("draw_texture")) list_.add_texture(texture, position, modulate);
}

void CanvasItem::draw_texture_rect(const TextureRef& texture, const Rect2& rect, bool tile,
                                   const Color& modulate, bool transpose) {
    if (!can_draw("draw_texture_rect") || !texture) return;
    const Vector2 ts = texture->get_sizev();
    // A tiled rectangle asks for as many texture pixels as it has units: a 64 pixel wide texture
    // on a width of 256 gets u from 0 to 4, which repeats where the sampling wraps. abs drops the
    // sign, since a negative size in rect already does the mirroring.
    const Rect2 src{{0, 0}, tile ? rect.size.abs() : ts};
    list_.add_texture_rect_region(texture, rect, src, modulate, transpose);
}

void CanvasItem::draw_texture_rect_region(const TextureRef& texture, const Rect2& rect, const Rect2& src_rect,
                                          const Color& modulate, bool transpose) {
    if (can_draw("draw_texture_rect_region"))
        list_.add_texture_rect_region(texture, rect, src_rect, modulate, transpose);
}

void CanvasItem::draw_polygon(std::span<const Vector2> points, std::span<const Color> colors,
                              std::span<const Vector2> uvs, const TextureRef& texture) {
    if (can_draw("draw_polygon")) list_.add_polygon(points, colors, uvs, texture);
}

void CanvasItem::draw_colored_polygon(std::span<const Vector2> points, const Color& color,
                                      std::span<const Vector2> uvs, const TextureRef& texture) {
    if (can_draw("draw_colored_polygon"))
        list_.add_polygon(points, std::span<const Color>(&color, 1), uvs, texture);
}

void CanvasItem::draw_triangles(std::span<const Vector2> points, std::span<const Vector2> uvs,
                                std::span<const Color> colors, std::span<const int32_t> indices,
                                const TextureRef& texture) {
    if (can_draw("draw_triangles")) list_.add_triangles(texture, points, uvs, colors, indices);
}

void CanvasItem::draw_mesh(const Mesh2D& mesh, const TextureRef& texture, const Transform2D& transform,
                           const Color& modulate) {
    if (!can_draw("draw_mesh")) return;
    const Transform2D saved = list_.get_transform();
    // The mesh transform acts first, then the drawing transform that was current. saved is put
    // back at the end, so shapes drawn after the mesh are not affected.
    list_.set_transform(saved * transform);
    if (modulate == Color{}) {
        list_.add_triangles(texture, mesh.get_points(), mesh.get_uvs(), mesh.get_colors(),
                            mesh.get_indices());
    } else {
        // Tinting works on a copy, which leaves the mesh's own colours unchanged. A mesh without
        // colours gets a single entry, which add_triangles uses for all points.
        std::vector<Color> tinted = mesh.get_colors();
        if (tinted.empty())
            tinted.assign(1, modulate);
        else
            for (Color& c : tinted)
                c = c * modulate;
        list_.add_triangles(texture, mesh.get_points(), mesh.get_uvs(), tinted, mesh.get_indices());
    }
    list_.set_transform(saved);
}

void CanvasItem::draw_multimesh(const std::shared_ptr<MultiMesh>& multimesh, const TextureRef& texture) {
    if (can_draw("draw_multimesh")) list_.add_multimesh(multimesh, texture);
}

// The font receives list_ itself, so text is recorded under the same transform and chunk as the
// shapes around it. A null font draws nothing.
void CanvasItem::draw_string(const FontRef& font, Vector2 position, std::string_view text,
                             HorizontalAlignment alignment, float width, int32_t font_size,
                             const Color& modulate) {
    if (can_draw("draw_string") && font)
        font->draw_string(list_, position, text, alignment, width, font_size, modulate);
}

void CanvasItem::draw_string_outline(const FontRef& font, Vector2 position, std::string_view text,
                                     HorizontalAlignment alignment, float width, int32_t font_size,
                                     int32_t outline_size, const Color& modulate) {
    if (can_draw("draw_string_outline") && font)
        font->draw_string_outline(list_, position, text, alignment, width, font_size, outline_size, modulate);
}

void CanvasItem::draw_string_outlined(const FontRef& font, Vector2 position, std::string_view text,
                                      HorizontalAlignment alignment, float width, int32_t font_size,
                                      const Color& color, int32_t outline_size, const Color& outline_color) {
    if (can_draw("draw_string_outlined") && font)
        font->draw_string(list_, position, text, alignment, width, font_size, color, outline_size,
                          outline_color);
}

void CanvasItem::draw_multiline_string(const FontRef& font, Vector2 position, std::string_view text,
                                       HorizontalAlignment alignment, float width, int32_t font_size,
                                       int32_t max_lines, const Color& modulate, int32_t outline_size,
                                       const Color& outline_color) {
    if (can_draw("draw_multiline_string") && font)
        font->draw_multiline_string(list_, position, text, alignment, width, font_size, max_lines, modulate,
                                    outline_size, outline_color);
}

// The chunk ends at the next begin_draw_chunk or when ensure_recorded finishes.
void CanvasItem::begin_draw_chunk() {
    if (can_draw("begin_draw_chunk")) list_.begin_chunk();
}

// Replaces the transform set before and does not multiply with it. It cannot outlast the
// recording, as the next one starts with list_.clear().
void CanvasItem::draw_set_transform(Vector2 position, float rotation, Vector2 scale) {
    if (can_draw("draw_set_transform")) list_.set_transform(Transform2D(rotation, scale, 0.0f, position));
}

void CanvasItem::draw_set_transform_matrix(const Transform2D& transform) {
    if (can_draw("draw_set_transform_matrix") && transform.is_finite()) list_.set_transform(transform);
}

// A known name with a value of the wrong type, or a colour that is not finite, falls through to
// Node::set_property. The branches here leave dirty_ alone, so these changes do not by themselves
// cause a new recording.
bool CanvasItem::set_property(std::string_view name, const Variant& value) {
    if (name == "visible" && value.is<bool>()) {
        set_visible(value.get<bool>());
        return true;
    }
    if ((name == "modulate" || name == "self_modulate") && value.is<Color>() &&
        value.get<Color>().is_finite()) {
        (name == "modulate" ? modulate_ : self_modulate_) = value.get<Color>();
        return true;
    }
    if (name == "z_index" && value.is<int64_t>()) {
        // Clamped as a 64-bit number before narrowing: 4294967297 would otherwise turn into 1 and
        // pass as a valid index.
        set_z_index(int32_t(std::clamp<int64_t>(value.get<int64_t>(), Z_MIN, Z_MAX)));
        return true;
    }
    if (name == "z_as_relative" && value.is<bool>()) {
        z_relative_ = value.get<bool>();
        return true;
    }
    if (name == "y_sort_enabled" && value.is<bool>()) {
        y_sort_ = value.get<bool>();
        return true;
    }
    return Node::set_property(name, value);
}

Variant CanvasItem::get_property(std::string_view name) const {
    if (name == "visible") return visible_;
    if (name == "modulate") return modulate_;
    if (name == "self_modulate") return self_modulate_;
    if (name == "z_index") return z_index_;
    if (name == "z_as_relative") return z_relative_;
    if (name == "y_sort_enabled") return y_sort_;
    return Node::get_property(name);
}

}  // namespace qrv
