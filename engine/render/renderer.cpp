/*
 * Takes a viewport tree to the screen: cameras first, then one CanvasPass per view built and
 * handed to the device, children before parents, and last a buffer swap in present. drew_ ties
 * drawing to presenting: render_tree clears it when the root's picture matches the previous one,
 * and present then leaves the window alone. So present belongs after the draw call of the same
 * frame.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/gl_render_device.h"
#include "engine/render/null_render_device.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"

namespace qrv {

namespace {

// The target pixels a pass's canvas geometry covers (whole pixels, clipped to the target); a 3D
// scene or instanced quads count as the whole target.
Rect2i drawn_bounds(const CanvasPass& pass) {
    const Rect2i whole{{0, 0}, pass.size};
    if (pass.scene) return whole;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const DrawBatch& b : pass.batches) {
        if (b.is_instanced()) return whole;
        if (b.index_count == 0 || b.state.transform >= pass.transforms.size()) continue;
        const Transform2D& t = pass.transforms[b.state.transform];
        for (uint32_t i = b.first_index; i < b.first_index + b.index_count && i < pass.indices.size(); ++i) {
            const uint32_t v = pass.indices[i];
            if (v >= pass.vertices.size()) continue;
            const Vector2 p = t.xform(Vector2{pass.vertices[v].x, pass.vertices[v].y});
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
    }
    // If no vertex was visited, the extremes are still 1e30 and -1e30, the test fails and the
    // result is empty.
    if (!(x0 <= x1 && y0 <= y1)) return {};
    // A pixel touched by an edge counts: one more around for the rasteriser's rounding.
    const int left = std::max(0, int(std::floor(x0)) - 1), top = std::max(0, int(std::floor(y0)) - 1);
    // Points from x 10.2 to 20.5 give left 9 and right 22, a width of 13.
    const int right = std::min(pass.size.x, int(std::ceil(x1)) + 1), bottom = std::min(pass.size.y, int(std::ceil(y1)) + 1);
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

}  // namespace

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
        // Reached when either the window or the device could not be made; a window without a
        // device is destroyed at the end of this block.
        log_warning("No GL window (%s); drawing on the null device", error.c_str());
    }
    return std::make_unique<Renderer>(std::make_unique<NullRenderDevice>(), nullptr);
}

// Members initialise in declaration order, the owning pointers first, so window_ and device_ read
// what was just moved in.
Renderer::Renderer(std::unique_ptr<RenderDevice> device, std::unique_ptr<Window> window)
    : owned_window_(std::move(window)),
      owned_device_(std::move(device)),
      window_(owned_window_.get()),
      device_(owned_device_.get()),
      start_(std::chrono::steady_clock::now()) {}

Renderer::Renderer(RenderDevice& device, Window* window)
    : window_(window), device_(&device), start_(std::chrono::steady_clock::now()) {}

Renderer::~Renderer() {
    // Ends the device while the window and the other members still exist. A borrowed device is
    // untouched, as owned_device_ is then null.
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

// Parents are updated before their children.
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
    // The children were visited above, so a view that wants no picture of its own does not stop
    // theirs.
    if (!vp.wants_render(frame_)) return;
    if (vp.get_size().x <= 0 || vp.get_size().y <= 0) return;
    view_pre_draw.emit(vp);
    vp.pre_draw.emit();
    // One pass per depth is enough: siblings take turns, each rendered before the next is built,
    // and a parent uses a different one from its children.
    while (passes_.size() <= depth)
        passes_.push_back(std::make_unique<CanvasPass>());
    CanvasPass& pass = *passes_[depth];
    canvas_.build(vp, pass, frame_, get_time());
    ScenePass* scene = vp.get_scene_pass();
    // Assigned in both cases because the pass is reused, and a scene that was not prepared must
    // not be drawn.
    pass.scene = scene && scene->prepare(vp, frame_) ? scene : nullptr;
    if (vp.is_tracking_drawn_rect()) vp.set_drawn_rect(drawn_bounds(pass));
    const CanvasRenderer::Stats& s = canvas_.last_stats();
    canvas_stats_.items += s.items;
    canvas_stats_.drawn += s.drawn;
    canvas_stats_.culled += s.culled;
    canvas_stats_.records += s.records;
    canvas_stats_.culled_chunks += s.culled_chunks;
    if (depth == 0 && !pass.target) {
        std::optional<uint64_t> picture = pass.fingerprint();
        // The root comes last, so offscreen_drawn_ is final here. An offscreen picture forces a
        // draw because the root may sample it. A missing fingerprint never matches, and storing it
        // makes the following frame draw too.
        const bool same = skip_unchanged_ && picture && picture == last_picture_ && offscreen_drawn_ == 0;
        last_picture_ = picture;
        drew_ = !same;
    } else {
        ++offscreen_drawn_;
    }
    // Only the device's work is skipped for an unchanged picture; rendered and post_draw below
    // still run, so whatever pre_draw set up can be undone.
    if (drew_ || depth > 0) device_->render_pass(pass);
    vp.rendered(frame_);
    vp.post_draw.emit();
}

bool Renderer::draw_frame_if_changed(Viewport& root) {
    // Forgetting the last fingerprint makes the comparison in render_tree fail, so an exposed
    // window gets a new picture.
    if (window_ && window_->take_exposed()) force_redraw();
    skip_unchanged_ = true;
    draw_frame(root);
    // Switched off again so that a direct draw_frame call does not skip the root's picture.
    skip_unchanged_ = false;
    return drew_;
}

void Renderer::draw_frame(Viewport& root) {
    ++frame_;
    // Starts true; only the root's fingerprint check can clear it during the frame.
    drew_ = true;
    offscreen_drawn_ = 0;
    device_->begin_frame();
    canvas_stats_ = {};
    // The root follows the window's size before cameras and passes are worked out from it.
    if (window_) root.set_size(window_->get_drawable_size());
    update_cameras(root);
    // Emitted after the camera update, which would otherwise overwrite the canvas transforms its
    // listeners set.
    frame_pre_draw.emit();
    render_tree(root, 0);
    frame_post_draw.emit();
    // Canvas transforms set by hand for these pictures (and put back after them) end with the
    // frame: logic until the next one sees its cameras live.
    update_cameras(root);
}

void Renderer::present() {
    // After a swap the back buffer's content is generally undefined, so swapping without a new
    // picture could show garbage.
    if (window_ && drew_) window_->swap_buffers();
}

}  // namespace qrv
