#pragma once
// Anything drawn on a 2D canvas. An item records what it draws (its _draw and the `draw` signal)
// into a draw list once, when marked with queue_redraw, and the renderer replays that list every
// frame at the item's current transform. Ordering follows the usual scene-graph rules:
// - tree order (a parent before its children; show_behind_parent puts a child before it);
// - z_index, relative to the parent's by default or absolute, sorts across the whole canvas and
//   takes precedence over everything else;
// - y_sort_enabled sorts the children by their y (children of a y-sorted child that is y-sorted
//   itself join the same sort), ties in tree order, the sorting item itself at its own origin;
// - clip_children limits the children to the item's own drawn pixels: the texels at least half
//   opaque (a custom shader: where its result is), all of an untextured shape even when clear.
// Transforms chain through CanvasItem parents only; a plain Node or a CanvasLayer in between starts
// a new chain at the canvas origin.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/color.h"
#include "engine/core/rect2.h"
#include "engine/core/signal.h"
#include "engine/core/transform2d.h"
#include "engine/render/canvas_draw_list.h"
#include "engine/render/font.h"
#include "engine/render/multi_mesh.h"
#include "engine/render/shader_material.h"
#include "engine/render/texture2d.h"
#include "engine/scene/node.h"

namespace qrv {

class CanvasLayer;
class Mesh2D;

class CanvasItem : public Node {
  public:
    enum class TextureFilterMode : uint8_t { INHERIT, NEAREST, LINEAR };
    enum class TextureRepeatMode : uint8_t { INHERIT, DISABLED, ENABLED, MIRROR };
    enum class ClipChildrenMode : uint8_t {
        DISABLED,
        ONLY,      // the item's pixels only mask its children; the item itself is not seen
        AND_DRAW,  // the item is drawn and masks its children
    };
    static constexpr int32_t Z_MIN = -4096;
    static constexpr int32_t Z_MAX = 4096;

    CanvasItem();
    explicit CanvasItem(std::string name);
    ~CanvasItem() override;
    std::string_view get_class() const override { return "CanvasItem"; }
    CanvasItem* as_canvas_item() final { return this; }

    // --- visibility and colour ---
    void set_visible(bool visible);
    bool is_visible() const { return visible_; }
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    // Visible itself and every CanvasItem ancestor (up to its canvas) visible, inside a tree.
    bool is_visible_in_tree() const;
    // Multiplies this item and its children.
    void set_modulate(const Color& c) { modulate_ = c; }
    const Color& get_modulate() const { return modulate_; }
    // Multiplies this item only.
    void set_self_modulate(const Color& c) { self_modulate_ = c; }
    const Color& get_self_modulate() const { return self_modulate_; }

    // --- drawing order ---
    void set_z_index(int32_t z);  // clamped to Z_MIN..Z_MAX
    int32_t get_z_index() const { return z_index_; }
    void set_z_as_relative(bool relative) { z_relative_ = relative; }
    bool is_z_relative() const { return z_relative_; }
    // The z the item sorts by: its own, plus its parents' when relative (clamped).
    int32_t get_effective_z_index() const;
    void set_y_sort_enabled(bool enabled) { y_sort_ = enabled; }
    bool is_y_sort_enabled() const { return y_sort_; }
    void set_show_behind_parent(bool behind) { behind_parent_ = behind; }
    bool is_show_behind_parent() const { return behind_parent_; }

    // --- sampling, material, clipping ---
    void set_texture_filter(TextureFilterMode mode) { filter_ = mode; }
    TextureFilterMode get_texture_filter() const { return filter_; }
    void set_texture_repeat(TextureRepeatMode mode) { repeat_ = mode; }
    TextureRepeatMode get_texture_repeat() const { return repeat_; }
    void set_material(MaterialRef material) { material_ = std::move(material); }
    const MaterialRef& get_material() const { return material_; }
    void set_use_parent_material(bool use) { use_parent_material_ = use; }
    bool get_use_parent_material() const { return use_parent_material_; }
    void set_clip_children_mode(ClipChildrenMode mode) { clip_ = mode; }
    ClipChildrenMode get_clip_children_mode() const { return clip_; }

    // --- transforms ---
    // In the parent item's space (identity for a plain CanvasItem; Node2D and controls override).
    virtual Transform2D get_transform() const { return {}; }
    // In canvas space (the viewport's world, or the canvas layer's).
    Transform2D get_global_transform() const;
    // Canvas -> the viewport's logical pixels (the camera, or the canvas layer's own transform).
    Transform2D get_canvas_transform() const;
    Transform2D get_global_transform_with_canvas() const;
    // Canvas -> the viewport's buffer pixels (the 2D stretch included).
    Transform2D get_viewport_transform() const;
    // The viewport's logical rectangle (position 0).
    Rect2 get_viewport_rect() const;
    // A point in the viewport's logical pixels (a mouse position) in this item's own space.
    Vector2 make_canvas_position_local(Vector2 viewport_point) const {
        return get_global_transform_with_canvas().affine_inverse().xform(viewport_point);
    }
    // The pointer (Viewport::get_mouse_position of this item's view) in canvas space (the world under
    // the camera, or the canvas layer's space), and in this item's own space.
    Vector2 get_global_mouse_position() const;
    Vector2 get_local_mouse_position() const;
    CanvasItem* get_parent_item() const;
    CanvasLayer* get_canvas_layer_node() const;
    // Watchers of the transform at or below this item (collision objects keeping their bodies
    // where their nodes are). A Node2D moved while it has some calls transform_moved; every other
    // move costs nothing more.
    void add_transform_watchers(int32_t count) { transform_watchers_ += count; }
    int32_t get_transform_watchers() const { return transform_watchers_; }

    // Replaces the item's own transform for drawing only (its children move with it); logic,
    // physics and input keep seeing get_transform(). Meant to be set just before a picture is
    // drawn and cleared just after.
    void set_draw_transform_override(const Transform2D& local);
    void clear_draw_transform_override() { draw_override_.reset(); }
    const std::optional<Transform2D>& get_draw_transform_override() const { return draw_override_; }

    // --- drawing ---
    // Records the item again before the next picture.
    void queue_redraw() { dirty_ = true; }
    // Emitted while the item records, after _draw; handlers may call the draw_ functions.
    Signal<> draw;
    Signal<> visibility_changed;

    // The draw_ functions work only while the item records (in _draw or a `draw` handler);
    // elsewhere they log a warning and draw nothing.
    void draw_line(Vector2 from, Vector2 to, const Color& color, float width = -1.0f,
                   bool antialiased = false);
    // Pairs of points, one segment each.
    void draw_multiline(std::span<const Vector2> points, const Color& color, float width = -1.0f);
    void draw_polyline(std::span<const Vector2> points, const Color& color, float width = -1.0f,
                       bool antialiased = false);
    // With a choice of joints and caps, open or closed.
    void draw_polyline_styled(std::span<const Vector2> points, const Color& color, float width,
                              bool antialiased, CanvasDrawList::JointMode joint,
                              CanvasDrawList::CapMode begin_cap, CanvasDrawList::CapMode end_cap,
                              bool closed);
    void draw_rect(const Rect2& rect, const Color& color, bool filled = true, float width = -1.0f,
                   bool antialiased = false);
    void draw_circle(Vector2 center, float radius, const Color& color, bool filled = true,
                     float width = -1.0f, bool antialiased = false);
    void draw_arc(Vector2 center, float radius, float start_angle, float end_angle, int32_t point_count,
                  const Color& color, float width = -1.0f, bool antialiased = false);
    void draw_texture(const TextureRef& texture, Vector2 position, const Color& modulate = {});
    // tile repeats the texture over the rectangle (needs texture_repeat ENABLED to show).
    void draw_texture_rect(const TextureRef& texture, const Rect2& rect, bool tile = false,
                           const Color& modulate = {}, bool transpose = false);
    // A negative rectangle size mirrors the picture in place; src_rect is in texture pixels.
    void draw_texture_rect_region(const TextureRef& texture, const Rect2& rect, const Rect2& src_rect,
                                  const Color& modulate = {}, bool transpose = false);
    // uvs are normalised (0..1 over the texture); colors hold one entry or one per point.
    void draw_polygon(std::span<const Vector2> points, std::span<const Color> colors,
                      std::span<const Vector2> uvs = {}, const TextureRef& texture = nullptr);
    void draw_colored_polygon(std::span<const Vector2> points, const Color& color,
                              std::span<const Vector2> uvs = {}, const TextureRef& texture = nullptr);
    // Indexed triangles with texture coordinates and vertex colours.
    void draw_triangles(std::span<const Vector2> points, std::span<const Vector2> uvs,
                        std::span<const Color> colors, std::span<const int32_t> indices,
                        const TextureRef& texture = nullptr);
    void draw_mesh(const Mesh2D& mesh, const TextureRef& texture, const Transform2D& transform = {},
                   const Color& modulate = {});
    void draw_multimesh(const std::shared_ptr<MultiMesh>& multimesh, const TextureRef& texture);
    // Text: position is the left end of the baseline.
    void draw_string(const FontRef& font, Vector2 position, std::string_view text,
                     HorizontalAlignment alignment = HorizontalAlignment::LEFT, float width = -1.0f,
                     int32_t font_size = 16, const Color& modulate = {});
    // Only the outline (draw it before the text).
    void draw_string_outline(const FontRef& font, Vector2 position, std::string_view text,
                             HorizontalAlignment alignment, float width, int32_t font_size,
                             int32_t outline_size, const Color& modulate = {});
    // Outline and fill in one go, from one atlas (one batch).
    void draw_string_outlined(const FontRef& font, Vector2 position, std::string_view text,
                              HorizontalAlignment alignment, float width, int32_t font_size,
                              const Color& color, int32_t outline_size, const Color& outline_color);
    void draw_multiline_string(const FontRef& font, Vector2 position, std::string_view text,
                               HorizontalAlignment alignment, float width, int32_t font_size,
                               int32_t max_lines, const Color& modulate = {}, int32_t outline_size = 0,
                               const Color& outline_color = {0, 0, 0, 1});
    // What is drawn after it forms a new chunk that the renderer culls on its own (for large
    // items such as tile layers; chunks are drawn in the order they were made).
    void begin_draw_chunk();
    // Applies to the draw_ calls after it, in the item's space.
    void draw_set_transform(Vector2 position, float rotation = 0.0f, Vector2 scale = {1, 1});
    void draw_set_transform_matrix(const Transform2D& transform);

    // What the item draws, in its own space (recorded now if it was marked).
    const CanvasDrawList& get_draw_list();
    Rect2 get_draw_bounds() { return get_draw_list().get_bounds(); }

    // "visible", "modulate", "self_modulate", "z_index", "z_as_relative", "y_sort_enabled".
    bool set_property(std::string_view name, const Variant& value) override;
    Variant get_property(std::string_view name) const override;

  protected:
    // Override to draw; called only when the item records.
    virtual void _draw() {}
    // This item's global transform may have changed (it or an item above it moved): by default
    // passed on to the children that have watchers.
    virtual void transform_moved();

  private:
    friend class CanvasRenderer;
    struct Child {
        Node* node;
        CanvasItem* item;  // null for children that are not canvas items
    };
    // Records when marked, or when a texture it drew has changed size since; true when recorded.
    bool ensure_recorded();
    bool can_draw(const char* what);
    // The children, sorted into items and others once per change of the child list.
    const std::vector<Child>& kids();

    CanvasDrawList list_;
    std::vector<Child> kids_;
    Rect2 bounds_;  // of list_, in the item's space
    MaterialRef material_;
    std::optional<Transform2D> draw_override_;
    Color modulate_;
    Color self_modulate_;
    int32_t z_index_ = 0;
    int32_t transform_watchers_ = 0;
    TextureFilterMode filter_ = TextureFilterMode::INHERIT;
    TextureRepeatMode repeat_ = TextureRepeatMode::INHERIT;
    ClipChildrenMode clip_ = ClipChildrenMode::DISABLED;
    bool visible_ = true;
    bool z_relative_ = true;
    bool y_sort_ = false;
    bool behind_parent_ = false;
    bool use_parent_material_ = false;
    bool dirty_ = true;
    bool kids_dirty_ = true;
    bool cullable_ = false;  // false while something drawn can change without recording (instances)
    bool recording_ = false;
    bool warned_ = false;
};

}  // namespace qrv
