#include "engine/render/renderer.h"

#include "engine/core/log.h"
#include "engine/render/gl_render_device.h"
#include "engine/render/null_render_device.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"

namespace qrv {

std::unique_ptr<Renderer> Renderer::create(const Options& options) {
    if (!options.null_device) {
        Window::Options wo = options.window;
        if (options.headless) {
            wo.offscreen = true;
            wo.hidden = true;
            wo.vsync = false;
        }
        std::string error;
        std::unique_ptr<Window> window = Window::create(wo, &error);
        std::unique_ptr<GlRenderDevice> device;
        if (window) device = GlRenderDevice::create(*window, &error);
        if (device) return std::make_unique<Renderer>(std::move(device), std::move(window));
        log_warning("No GL window (%s); drawing on the null device", error.c_str());
    }
    return std::make_unique<Renderer>(std::make_unique<NullRenderDevice>(), nullptr);
}

Renderer::Renderer(std::unique_ptr<RenderDevice> device, std::unique_ptr<Window> window)
    : owned_window_(std::move(window)),
      owned_device_(std::move(device)),
      window_(owned_window_.get()),
      device_(owned_device_.get()),
      start_(std::chrono::steady_clock::now()) {}

Renderer::Renderer(RenderDevice& device, Window* window)
    : window_(window), device_(&device), start_(std::chrono::steady_clock::now()) {}

Renderer::~Renderer() {
    owned_device_.reset();
}

Renderer* Renderer::of(const Node* node) {
    if (!node) return nullptr;
    SceneTree* tree = node->get_tree();
    Game* game = tree ? tree->game() : nullptr;
    return game ? game->service<Renderer>() : nullptr;
}

double Renderer::get_time() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void Renderer::update_cameras(Viewport& vp) {
    vp.update_camera();
    // Ids, not pointers: a camera update cannot free viewports, but a stale id must not crash either.
    const std::vector<ObjectId> kids = vp.get_child_viewports();
    for (ObjectId id : kids)
        if (Viewport* c = ObjectDB::get_as<Viewport>(id)) update_cameras(*c);
}

void Renderer::render_tree(Viewport& vp, size_t depth) {
    const std::vector<ObjectId> kids = vp.get_child_viewports();
    for (ObjectId id : kids)
        if (Viewport* c = ObjectDB::get_as<Viewport>(id)) render_tree(*c, depth + 1);
    if (!vp.wants_render(frame_)) return;
    if (vp.get_size().x <= 0 || vp.get_size().y <= 0) return;
    view_pre_draw.emit(vp);
    vp.pre_draw.emit();
    while (passes_.size() <= depth)
        passes_.push_back(std::make_unique<CanvasPass>());
    CanvasPass& pass = *passes_[depth];
    canvas_.build(vp, pass, frame_, get_time());
    ScenePass* scene = vp.get_scene_pass();
    pass.scene = scene && scene->prepare(vp, frame_) ? scene : nullptr;
    const CanvasRenderer::Stats& s = canvas_.last_stats();
    canvas_stats_.items += s.items;
    canvas_stats_.drawn += s.drawn;
    canvas_stats_.culled += s.culled;
    canvas_stats_.records += s.records;
    canvas_stats_.culled_chunks += s.culled_chunks;
    if (depth == 0 && !pass.target) {
        std::optional<uint64_t> picture = pass.fingerprint();
        const bool same = skip_unchanged_ && picture && picture == last_picture_ && offscreen_drawn_ == 0;
        last_picture_ = picture;
        drew_ = !same;
    } else {
        ++offscreen_drawn_;
    }
    if (drew_ || depth > 0) device_->render_pass(pass);
    vp.rendered(frame_);
    vp.post_draw.emit();
}

bool Renderer::draw_frame_if_changed(Viewport& root) {
    if (window_ && window_->take_exposed()) force_redraw();
    skip_unchanged_ = true;
    draw_frame(root);
    skip_unchanged_ = false;
    return drew_;
}

void Renderer::draw_frame(Viewport& root) {
    ++frame_;
    drew_ = true;
    offscreen_drawn_ = 0;
    device_->begin_frame();
    canvas_stats_ = {};
    if (window_) root.set_size(window_->get_drawable_size());
    update_cameras(root);
    frame_pre_draw.emit();
    render_tree(root, 0);
    frame_post_draw.emit();
    // Canvas transforms set by hand for these pictures (and put back after them) end with the
    // frame: logic until the next one sees its cameras live.
    update_cameras(root);
}

void Renderer::present() {
    if (window_ && drew_) window_->swap_buffers();
}

}  // namespace qrv
