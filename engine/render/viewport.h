#pragma once
// A view onto a 2D world: the window's root view, or an offscreen one (SubViewport). Canvas items
// under it (up to the next viewport) are its default canvas, drawn through its canvas transform,
// which its current Camera2D sets every frame before drawing. The buffer size (pixels) may differ
// from the logical size (size_2d_override): with stretch on, the logical rectangle fills the buffer.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/rect2.h"
#include "engine/core/signal.h"
#include "engine/core/transform2d.h"
#include "engine/render/canvas_world2d.h"
#include "engine/render/render_device.h"
#include "engine/render/scene_pass.h"
#include "engine/scene/node.h"

namespace qrv {

class Camera2D;
class CanvasLayer;

class Viewport : public Node {
  public:
    Viewport();
    explicit Viewport(std::string name);
    ~Viewport() override;
    std::string_view get_class() const override { return "Viewport"; }
    Viewport* as_viewport() override { return this; }
    // Pointer events of the window, in logical pixels (the stretch undone).
    std::shared_ptr<InputEvent> make_input_local(const InputEvent& event) const override;

    // --- size ---
    // Buffer pixels. The window's root view takes the window's buffer size each frame.
    virtual void set_size(Vector2i size);
    Vector2i get_size() const { return size_; }
    // Logical size of the 2D content; (0, 0) means "the buffer size".
    void set_size_2d_override(Vector2i size);
    Vector2i get_size_2d_override() const { return size_2d_override_; }
    void set_size_2d_override_stretch(bool stretch) { stretch_ = stretch; }
    bool is_size_2d_override_stretch_enabled() const { return stretch_; }
    // (0, 0, logical size).
    Rect2 get_visible_rect() const;
    // Logical pixels -> buffer pixels.
    Transform2D get_final_transform() const;
    // Logical pixels -> the coordinates pointer events carry (the window's buffer pixels). An offscreen
    // view shown through a SubViewportContainer maps through the container; one shown some other way
    // (or not at all) is taken to share its parent view's coordinates.
    Transform2D get_screen_transform() const;
    // The pointer (the tree's Input, last mouse or emulated position) in this view's logical pixels;
    // (0, 0) in a tree without Input.
    Vector2 get_mouse_position() const;

    // --- canvas ---
    // Canvas (world) -> logical pixels. With a current camera it is the camera's, read live (a
    // camera moved this frame is seen at once); a transform set by hand holds until the end of
    // the renderer's next frame (set it in the pre-draw hooks to change a picture). Without a
    // camera a hand-set transform stays.
    void set_canvas_transform(const Transform2D& t) {
        canvas_transform_ = t;
        manual_canvas_ = true;
    }
    const Transform2D& get_canvas_transform() const;
    // The world rectangle the viewport shows (what culling code tests against), live as above.
    Rect2 get_visible_world_rect() const;
    void set_world_2d(std::shared_ptr<CanvasWorld2D> world);
    const std::shared_ptr<CanvasWorld2D>& get_world_2d() const { return world_; }

    // --- picture ---
    void set_transparent_background(bool transparent) { transparent_ = transparent; }
    bool has_transparent_background() const { return transparent_; }
    void set_clear_color(const Color& c) { clear_color_ = c; }
    const Color& get_clear_color() const { return clear_color_; }
    // The sampling of items that inherit theirs (nearest unless changed).
    void set_default_texture_filter(TextureFilter f) { default_filter_ = f; }
    TextureFilter get_default_texture_filter() const { return default_filter_; }
    void set_default_texture_repeat(TextureRepeat r) { default_repeat_ = r; }
    TextureRepeat get_default_texture_repeat() const { return default_repeat_; }

    // --- camera ---
    // The current camera: the one made current last, else the first enabled one that entered.
    Camera2D* get_camera_2d() const;
    // Drops a hand-set canvas transform in favour of the current camera's (the renderer does this
    // before drawing and when its frame ends).
    void update_camera();
    // Where sounds of this view are heard from: the centre of what its current camera shows (the
    // canvas transform's view without one), and half the world width it shows, for panning.
    void get_audio_listener_2d(Vector2& position, float& pan_half_width) const;

    // --- for the renderer ---
    const std::vector<ObjectId>& get_child_viewports() const { return child_viewports_; }
    // Layers of other viewports that draw here (set_custom_viewport), in the order they came.
    std::vector<CanvasLayer*> get_foreign_layers() const;
    // Whether the renderer should draw this view this frame; the root view always is.
    virtual bool wants_render(uint64_t frame) const { return true; }
    // Called by the renderer after it drew the view.
    virtual void rendered(uint64_t frame) {}
    // The offscreen target (null: the window's own buffer).
    virtual std::shared_ptr<ViewportTexture> get_render_target() const { return nullptr; }
    virtual bool clears_this_frame() const { return true; }
    // With tracking on, the renderer notes the target pixels the view's last picture drew on (its
    // canvas geometry's bounds; empty when it drew nothing), before post_draw: whoever shows a
    // mostly clear picture can then show only that part.
    void set_track_drawn_rect(bool track) { track_drawn_ = track; }
    bool is_tracking_drawn_rect() const { return track_drawn_; }
    const Rect2i& get_drawn_rect() const { return drawn_rect_; }
    void set_drawn_rect(const Rect2i& rect) { drawn_rect_ = rect; }
    // What the view draws under its canvas (its 3D scene); kept alive by the view.
    void set_scene_pass(std::shared_ptr<ScenePass> pass) { scene_pass_ = std::move(pass); }
    ScenePass* get_scene_pass() const { return scene_pass_.get(); }

    Signal<> size_changed;
    // Just before and just after the renderer draws this view.
    Signal<> pre_draw;
    Signal<> post_draw;

    bool set_property(std::string_view name, const Variant& value) override;
    Variant get_property(std::string_view name) const override;

  private:
    friend class Camera2D;
    friend class CanvasLayer;
    void on_entered();
    void on_exiting();
    void add_camera(Camera2D* camera);
    void remove_camera(Camera2D* camera);
    void make_camera_current(Camera2D* camera);
    void add_foreign_layer(CanvasLayer* layer);
    void remove_foreign_layer(CanvasLayer* layer);

    Vector2i size_{512, 512};
    Vector2i size_2d_override_;
    bool stretch_ = false;
    mutable Transform2D canvas_transform_;
    bool manual_canvas_ = false;
    std::shared_ptr<CanvasWorld2D> world_;
    Color clear_color_{0.3f, 0.3f, 0.3f, 1.0f};
    bool transparent_ = false;
    TextureFilter default_filter_ = TextureFilter::NEAREST;
    TextureRepeat default_repeat_ = TextureRepeat::DISABLED;

    ObjectId parent_viewport_;
    std::vector<ObjectId> child_viewports_;
    std::vector<ObjectId> cameras_;
    ObjectId current_camera_;
    std::vector<ObjectId> foreign_layers_;
    std::shared_ptr<ScenePass> scene_pass_;
    bool track_drawn_ = false;
    Rect2i drawn_rect_;
};

}  // namespace qrv
