#pragma once
// The base of every UI element: a rectangle placed by anchors and offsets inside its parent control
// (or inside the view, for a control whose parent is not one), with a minimum size, size flags for
// containers, focus, a mouse filter, a tooltip, an accessible name and theme lookups.
//
// Layout follows the usual retained-mode rules:
// - each edge sits at anchor × parent size + offset; a rectangle smaller than the combined minimum
//   size (custom minimum and the control's own) grows in its grow direction;
// - a change of the parent's size moves and resizes the children at once; containers re-place
//   their children when a child's minimum size, visibility or size flags change (see Container);
// - positions are in the parent control's space, global ones in the canvas (layer) space, screen
//   ones in the view's logical pixels.
//
// Input reaches controls through the tree's UI stage (Gui): mouse and touch events go to the
// topmost control under the pointer whose mouse filter is not IGNORE, positions in its own space,
// and then up through its parents while nobody accepts the event and the filter is PASS; key events
// go to the focused control and up its parents. What no control accepts reaches the unhandled
// stages, unless the pointer was over a control with the filter STOP.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/rect2.h"
#include "engine/core/signal.h"
#include "engine/render/canvas_item.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/font.h"
#include "engine/ui/style_box_flat.h"
#include "engine/ui/theme.h"

namespace qrv {

class Gui;
class InputEvent;
class Viewport;

class Control : public CanvasItem {
  public:
    enum LayoutPreset : uint8_t {
        PRESET_TOP_LEFT,
        PRESET_TOP_RIGHT,
        PRESET_BOTTOM_LEFT,
        PRESET_BOTTOM_RIGHT,
        PRESET_CENTER_LEFT,
        PRESET_CENTER_TOP,
        PRESET_CENTER_RIGHT,
        PRESET_CENTER_BOTTOM,
        PRESET_CENTER,
        PRESET_LEFT_WIDE,
        PRESET_TOP_WIDE,
        PRESET_RIGHT_WIDE,
        PRESET_BOTTOM_WIDE,
        PRESET_VCENTER_WIDE,
        PRESET_HCENTER_WIDE,
        PRESET_FULL_RECT,
    };
    enum LayoutPresetMode : uint8_t {
        PRESET_MODE_MINSIZE,
        PRESET_MODE_KEEP_WIDTH,
        PRESET_MODE_KEEP_HEIGHT,
        PRESET_MODE_KEEP_SIZE,
    };
    enum SizeFlags : uint32_t {
        SIZE_SHRINK_BEGIN = 0,
        SIZE_FILL = 1,
        SIZE_EXPAND = 2,
        SIZE_EXPAND_FILL = 3,
        SIZE_SHRINK_CENTER = 4,
        SIZE_SHRINK_END = 8,
    };
    enum class MouseFilter : uint8_t { STOP, PASS, IGNORE };
    enum class FocusMode : uint8_t { NONE, CLICK, ALL };
    enum class GrowDirection : uint8_t { BEGIN, END, BOTH };
    enum class CursorShape : uint8_t {
        ARROW,
        IBEAM,
        POINTING_HAND,
        CROSS,
        WAIT,
        BUSY,
        DRAG,
        CAN_DROP,
        FORBIDDEN,
        VSIZE,
        HSIZE,
        BDIAGSIZE,
        FDIAGSIZE,
        MOVE,
        VSPLIT,
        HSPLIT,
        HELP,
    };
    enum ControlNotification : int {
        NOTIFICATION_RESIZED = 40,
        NOTIFICATION_MOUSE_ENTER = 41,
        NOTIFICATION_MOUSE_EXIT = 42,
        NOTIFICATION_FOCUS_ENTER = 43,
        NOTIFICATION_FOCUS_EXIT = 44,
        NOTIFICATION_THEME_CHANGED = 45,
        NOTIFICATION_SCROLL_BEGIN = 47,
        NOTIFICATION_SCROLL_END = 48,
    };

    Control();
    explicit Control(std::string name);
    ~Control() override;
    std::string_view get_class() const override { return "Control"; }

    // --- anchors and offsets ---
    // Anchors are clamped to 0..1; non-finite values are ignored. keep_offset keeps the edge where
    // it is on screen by adjusting the offset; push_opposite moves the opposite anchor along so it
    // never crosses this one.
    void set_anchor(Side side, float anchor, bool keep_offset = false, bool push_opposite = true);
    float get_anchor(Side side) const { return anchor_[side]; }
    void set_offset(Side side, float offset);
    float get_offset(Side side) const { return offset_[side]; }
    void set_anchor_and_offset(Side side, float anchor, float offset, bool push_opposite = false);
    void set_anchors_preset(LayoutPreset preset, bool keep_offsets = false);
    // Offsets that place the current size (or the minimum size) at the preset, `margin` inside.
    void set_offsets_preset(LayoutPreset preset, LayoutPresetMode mode = PRESET_MODE_MINSIZE,
                            int32_t margin = 0);
    void set_anchors_and_offsets_preset(LayoutPreset preset, LayoutPresetMode mode = PRESET_MODE_MINSIZE,
                                        int32_t margin = 0);
    void set_begin(Vector2 point);  // the left and top offsets
    Vector2 get_begin() const { return {offset_[SIDE_LEFT], offset_[SIDE_TOP]}; }
    void set_end(Vector2 point);  // the right and bottom offsets
    Vector2 get_end() const { return {offset_[SIDE_RIGHT], offset_[SIDE_BOTTOM]}; }
    void set_h_grow_direction(GrowDirection d);
    GrowDirection get_h_grow_direction() const { return grow_h_; }
    void set_v_grow_direction(GrowDirection d);
    GrowDirection get_v_grow_direction() const { return grow_v_; }

    // --- rectangle ---
    // Moves the control by changing its offsets (anchors stay); keep_offsets changes the anchors
    // instead, keeping the offsets.
    void set_position(Vector2 position, bool keep_offsets = false);
    Vector2 get_position() const { return pos_; }
    void set_global_position(Vector2 position, bool keep_offsets = false);
    Vector2 get_global_position() const;
    // Never below the combined minimum size.
    void set_size(Vector2 size, bool keep_offsets = false);
    Vector2 get_size() const { return size_; }
    // Shrinks to the combined minimum size.
    void reset_size() { set_size({}); }
    Rect2 get_rect() const { return {pos_, size_}; }
    // In canvas (layer) space.
    Rect2 get_global_rect() const;
    // In the window's logical pixels (the canvas layer's transform and any offscreen view applied).
    Rect2 get_screen_rect() const;
    // Control space -> the window's logical pixels, where pointer events arrive: through the
    // offscreen views (and their containers) a control is shown through, when it is inside one.
    Transform2D get_screen_transform() const;
    // The rectangle the anchors refer to: (0, parent size), or the view's logical rectangle.
    Rect2 get_parent_anchorable_rect() const;
    Vector2 get_parent_area_size() const { return get_parent_anchorable_rect().size; }
    void set_scale(Vector2 scale);
    Vector2 get_scale() const { return scale_; }
    void set_rotation(float radians);
    float get_rotation() const { return rotation_; }
    void set_pivot_offset(Vector2 pivot);
    Vector2 get_pivot_offset() const { return pivot_; }
    Transform2D get_transform() const override;

    // --- minimum size ---
    void set_custom_minimum_size(Vector2 size);
    Vector2 get_custom_minimum_size() const { return custom_min_; }
    // What the control's content needs (text, styles, children of a container).
    virtual Vector2 get_minimum_size() const { return {}; }
    // max(custom minimum, own minimum), cached until update_minimum_size().
    Vector2 get_combined_minimum_size() const;
    // Call when what get_minimum_size() returns may have changed: the control grows if needed and
    // its container places its children again.
    void update_minimum_size();

    // --- size flags (read by containers) ---
    void set_h_size_flags(uint32_t flags);
    uint32_t get_h_size_flags() const { return h_flags_; }
    void set_v_size_flags(uint32_t flags);
    uint32_t get_v_size_flags() const { return v_flags_; }
    // Share of the free space an expanding child takes, relative to its siblings (0 or more).
    void set_stretch_ratio(float ratio);
    float get_stretch_ratio() const { return stretch_ratio_; }

    // --- drawing and hit testing ---
    // Children are drawn (and hit) only inside this control's rectangle. The canvas masks them with
    // the control's own drawing, so a clipping control should draw only shapes that do not overlap
    // each other (a style box does); text and pictures belong in its children.
    void set_clip_contents(bool clip);
    bool is_clipping_contents() const { return clip_contents_; }
    // Whether `point` (local) is on the control; the rectangle by default.
    virtual bool has_point(Vector2 point) const;
    // The control as the pointer sees it: itself and every ancestor visible, and no clipping
    // ancestor cutting the point away. `screen_point` in the view's logical pixels.
    bool is_point_visible(Vector2 screen_point) const;

    // --- mouse ---
    void set_mouse_filter(MouseFilter filter);
    MouseFilter get_mouse_filter() const { return mouse_filter_; }
    void set_default_cursor_shape(CursorShape shape) { cursor_ = shape; }
    CursorShape get_default_cursor_shape() const { return cursor_; }
    // The shape at a local point (the default shape unless a control says otherwise).
    virtual CursorShape get_cursor_shape(Vector2 point) const { return cursor_; }
    bool is_hovered() const { return hovered_; }
    // A control whose process mode is DISABLED (its own or inherited) is inert: it gets no input,
    // no hover and no keyboard focus, while the pointer over it is still kept from the game as a
    // STOP control keeps it. A screen under a modal panel is made inert this way.
    bool is_inert() const;

    // --- focus ---
    void set_focus_mode(FocusMode mode);
    FocusMode get_focus_mode() const { return focus_mode_; }
    bool has_focus() const;
    // Takes the keyboard focus; refused for FOCUS_NONE, hidden controls and controls outside a tree.
    void grab_focus();
    void release_focus();
    // An explicit neighbour for arrow navigation (null clears it: the nearest control in that
    // direction is used then).
    void set_focus_neighbor(Side side, Control* neighbor);
    Control* get_focus_neighbor(Side side) const;
    void set_focus_next(Control* next);
    Control* get_focus_next() const;
    void set_focus_previous(Control* previous);
    Control* get_focus_previous() const;
    // Whether this control may take the keyboard focus now (mode ALL, visible, in a live tree,
    // not inert).
    virtual bool can_take_keyboard_focus() const;
    // The next and previous focusable control in tree order among this control's top-level
    // branch (wrapping), and the neighbour an arrow key goes to; null when there is none.
    Control* find_next_valid_focus() const;
    Control* find_prev_valid_focus() const;
    Control* find_valid_focus_neighbor(Side side) const;

    // --- tooltip and accessibility ---
    void set_tooltip_text(std::string text) { tooltip_ = std::move(text); }
    const std::string& get_tooltip_text() const { return tooltip_; }
    // The tooltip at a local point (the tooltip text unless a control says otherwise).
    virtual std::string get_tooltip(Vector2 point) const { return tooltip_; }
    void set_accessibility_name(std::string name) { accessibility_name_ = std::move(name); }
    // The name a screen reader gives: the one set, else the control's own text, else its tooltip.
    std::string get_accessibility_name() const;

    // --- theme ---
    void set_theme(ThemeRef theme);
    const ThemeRef& get_theme() const { return theme_; }
    // A variation of the control's type ("PrimaryButton" for a Button) looked up before it.
    void set_theme_type_variation(std::string variation);
    const std::string& get_theme_type_variation() const { return type_variation_; }
    void add_theme_color_override(std::string_view name, const Color& color);
    void add_theme_constant_override(std::string_view name, int32_t value);
    void add_theme_font_size_override(std::string_view name, int32_t size);
    void add_theme_font_override(std::string_view name, FontRef font);
    void add_theme_stylebox_override(std::string_view name, StyleBoxRef style);
    void add_theme_icon_override(std::string_view name, TextureRef icon);
    void remove_theme_color_override(std::string_view name);
    void remove_theme_constant_override(std::string_view name);
    void remove_theme_font_size_override(std::string_view name);
    void remove_theme_font_override(std::string_view name);
    void remove_theme_stylebox_override(std::string_view name);
    void remove_theme_icon_override(std::string_view name);
    bool has_theme_color_override(std::string_view name) const;
    bool has_theme_font_size_override(std::string_view name) const;
    bool has_theme_stylebox_override(std::string_view name) const;
    // Lookups: the control's overrides (when `type` is empty or the control's own), then the
    // themes of this control and its ancestors, then the tree's project theme; each theme is asked
    // for every type of the chain (variation, then the control's types from the most derived).
    // Missing items give: opaque black, 0, the theme's default font size (else 16), the
    // default font, null.
    Color get_theme_color(std::string_view name, std::string_view type = {}) const;
    int32_t get_theme_constant(std::string_view name, std::string_view type = {}) const;
    int32_t get_theme_font_size(std::string_view name, std::string_view type = {}) const;
    FontRef get_theme_font(std::string_view name, std::string_view type = {}) const;
    StyleBoxRef get_theme_stylebox(std::string_view name, std::string_view type = {}) const;
    TextureRef get_theme_icon(std::string_view name, std::string_view type = {}) const;
    bool has_theme_color(std::string_view name, std::string_view type = {}) const;
    bool has_theme_stylebox(std::string_view name, std::string_view type = {}) const;
    FontRef get_theme_default_font() const;
    int32_t get_theme_default_font_size() const;
    // The types this control's items are looked up under, most derived first ("CheckBox",
    // "Button"); overridden by each control class.
    virtual std::span<const std::string_view> get_theme_type_chain() const;

    // --- input ---
    // Marks the event being delivered as used: it goes no further.
    void accept_event();
    // Emitted with every event the control receives, after _gui_input.
    Signal<InputEvent&> gui_input;

    // --- tree helpers ---
    Control* get_parent_control() const;
    // A child that belongs to the control's own make-up (scroll bars, a spin box's field): kept
    // after the ordinary children and skipped by containers.
    template <class T>
    T* add_internal_child(std::unique_ptr<T> child) {
        T* c = add_child(std::move(child));
        mark_internal(c);
        return c;
    }
    bool is_internal() const { return internal_; }
    // A child drawn above the screens: it goes into a canvas layer of its own under this control
    // (made on first use, layer OVERLAY_LAYER), out of reach of any clipping ancestor. Pop-ups
    // live there; their positions are then in the view's logical pixels.
    template <class T>
    T* add_overlay_child(std::unique_ptr<T> child) {
        return overlay_layer()->add_child(std::move(child));
    }
    CanvasLayer* overlay_layer();
    static constexpr int32_t OVERLAY_LAYER = 100;
    // The tree's UI state (null outside a tree).
    Gui* get_gui() const;

    // --- signals ---
    Signal<> resized;
    Signal<> minimum_size_changed;
    Signal<> size_flags_changed;
    Signal<> focus_entered;
    Signal<> focus_exited;
    Signal<> mouse_entered;
    Signal<> mouse_exited;
    Signal<> theme_changed;

  protected:
    // Events in the control's own space; call accept_event() for what the control handles.
    virtual void _gui_input(InputEvent& event) {}
    // Everything the control needs to know (resized, focus, mouse enter/exit, theme changed).
    void _notification(int what) override;
    void _enter_tree() override;
    void _exit_tree() override;
    // Called when the theme reachable from this control changes (and on entering a tree).
    virtual void _theme_changed() {}
    // The text a screen reader reads when no name is set (a button's or a label's text).
    virtual std::string accessible_text() const { return {}; }
    // A child's minimum size or visibility changed, or children came or went; containers place
    // their children again here.
    virtual void _child_layout_changed() {}
    // Re-places the control from its anchors and offsets (the parent's size may have changed).
    void size_changed();
    // For containers placing children: sets the rectangle directly (offsets follow).
    void set_rect_by_container(const Rect2& rect);

  private:
    friend class Gui;
    friend class Container;

    struct Overrides {
        std::unordered_map<std::string, Color> colors;
        std::unordered_map<std::string, int32_t> constants;
        std::unordered_map<std::string, int32_t> font_sizes;
        std::unordered_map<std::string, FontRef> fonts;
        std::unordered_map<std::string, StyleBoxRef> styles;
        std::unordered_map<std::string, TextureRef> icons;
    };

    void mark_internal(Control* child);
    void keep_internal_last();
    void compute_offsets_for(const Rect2& rect);
    void propagate_theme_changed();
    void notify_minimum_size_changed();
    void on_visibility_changed();
    void connect_viewport();
    void disconnect_viewport();
    // Calls fn for each theme from this control up to the project theme; stops when fn returns true.
    bool walk_themes(const std::function<bool(const Theme&)>& fn) const;
    template <class T, class Find>
    const T* lookup(std::string_view name, std::string_view type,
                    const std::unordered_map<std::string, T>& own, Find find) const;
    Control* focus_walk(bool forward) const;

    float anchor_[4] = {0, 0, 0, 0};
    float offset_[4] = {0, 0, 0, 0};
    Vector2 pos_;
    Vector2 size_;
    Vector2 custom_min_;
    mutable Vector2 min_cache_;
    mutable bool min_dirty_ = true;
    Vector2 scale_{1, 1};
    float rotation_ = 0.0f;
    Vector2 pivot_;
    uint32_t h_flags_ = SIZE_FILL;
    uint32_t v_flags_ = SIZE_FILL;
    float stretch_ratio_ = 1.0f;
    GrowDirection grow_h_ = GrowDirection::END;
    GrowDirection grow_v_ = GrowDirection::END;
    MouseFilter mouse_filter_ = MouseFilter::STOP;
    FocusMode focus_mode_ = FocusMode::NONE;
    CursorShape cursor_ = CursorShape::ARROW;
    ObjectId focus_neighbor_[4];
    ObjectId focus_next_;
    ObjectId focus_prev_;
    std::string tooltip_;
    std::string accessibility_name_;
    ThemeRef theme_;
    std::string type_variation_;
    Overrides overrides_;
    Connection viewport_connection_;
    ObjectId connected_viewport_;
    ObjectId overlay_;
    bool clip_contents_ = false;
    bool hovered_ = false;
    bool internal_ = false;
    bool has_internal_children_ = false;
    bool in_size_changed_ = false;
};

}  // namespace qrv
