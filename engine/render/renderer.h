#pragma once
// Draws the frames of one game: a device (GL through a window, or the null device), the canvas
// renderer, and the per-frame moments others hook into. One frame:
//   1. every viewport's current camera sets its canvas transform;
//   2. frame_pre_draw (per-picture overrides go here: snapped cameras, interpolated bodies);
//   3. offscreen views that want a picture, deepest first, each between its own pre_draw and
//      post_draw; then the window's root view;
//   4. frame_post_draw (put back what the pre-draw moment changed).
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "engine/render/canvas_renderer.h"
#include "engine/render/image.h"
#include "engine/render/render_device.h"
#include "engine/render/window.h"

namespace qrv {

class Viewport;
class Node;

class Renderer {
  public:
    struct Options {
        // No window is made: the null device draws.
        bool null_device = false;
        // A GL window that needs no display (SDL's offscreen driver); falls back to the null device
        // when even that cannot be made.
        bool headless = false;
        Window::Options window{};
    };

    // Never null: when no GL window can be made, the renderer runs on the null device (and says so
    // in the log unless null_device was asked for).
    static std::unique_ptr<Renderer> create(const Options& options);
    Renderer(std::unique_ptr<RenderDevice> device, std::unique_ptr<Window> window);
    // Draws with a device (and window) someone else keeps alive, such as one shared by tests.
    Renderer(RenderDevice& device, Window* window);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The renderer a node's game uses (its service slot), or null.
    static Renderer* of(const Node* node);

    void draw_frame(Viewport& root);
    // The same, but a window picture exactly like the one last drawn is not drawn again (no offscreen
    // view drew, the window's pass is unchanged and the window was not exposed meanwhile): an idle
    // screen then costs the renderer nothing. True when it drew; present() shows only a drawn frame.
    bool draw_frame_if_changed(Viewport& root);
    // The next draw_frame_if_changed draws, whatever it finds.
    void force_redraw() { last_picture_.reset(); }
    // Shows the frame in the window (nothing on the null device, nothing after a frame not drawn).
    void present();
    // The window's picture as last drawn.
    Image capture_screen() { return device_->read_screen(); }

    RenderDevice& get_device() { return *device_; }
    Window* get_window() const { return window_; }
    bool is_null() const { return device_->is_null(); }
    uint64_t get_frame() const { return frame_; }
    const RenderStats& get_frame_stats() const { return device_->frame_stats(); }
    const CanvasRenderer::Stats& get_canvas_stats() const { return canvas_stats_; }
    double get_time() const;

    Signal<> frame_pre_draw;
    Signal<> frame_post_draw;
    // Just before any view draws (its own pre_draw comes next): work that fills textures a view
    // samples, made after the offscreen views it reads, goes here.
    Signal<Viewport&> view_pre_draw;

  private:
    void update_cameras(Viewport& vp);
    void render_tree(Viewport& vp, size_t depth);

    std::unique_ptr<Window> owned_window_;  // destroyed after the device
    std::unique_ptr<RenderDevice> owned_device_;
    Window* window_ = nullptr;
    RenderDevice* device_ = nullptr;
    CanvasRenderer canvas_;
    CanvasRenderer::Stats canvas_stats_;
    std::vector<std::unique_ptr<CanvasPass>> passes_;
    uint64_t frame_ = 0;
    bool skip_unchanged_ = false;        // this frame may keep the last picture
    bool drew_ = true;                   // the window's buffer got this frame's picture
    uint64_t offscreen_drawn_ = 0;       // offscreen views drawn this frame
    std::optional<uint64_t> last_picture_;  // fingerprint of the window's last picture
    std::chrono::steady_clock::time_point start_;
};

}  // namespace qrv
