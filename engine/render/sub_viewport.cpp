/*
 * Decides when an offscreen view draws and whether it clears first, and keeps its texture in step
 * with its size and sample count. For one frame, wants_render and clears_this_frame only answer
 * questions; rendered then records that the picture was made and uses up a ONCE request. The
 * texture is shared, so it can outlive the view, and the destructor detaches it.
 */
#include "engine/render/sub_viewport.h"

#include <algorithm>

#include "engine/render/canvas_item.h"

namespace qrv {

SubViewport::SubViewport() : SubViewport(std::string()) {}

SubViewport::SubViewport(std::string name)
    : Viewport(std::move(name)), texture_(std::make_shared<ViewportTexture>()) {
    // Gives the texture the size the base class starts with, before any set_size call.
    texture_->set_buffer_size(get_size());
}

SubViewport::~SubViewport() {
    texture_->detach();
}

void SubViewport::set_size(Vector2i size) {
    // The clamped size goes to both the texture and the base class, so get_size and the buffer
    // agree.
    size = {std::clamp(size.x, 1, Image::MAX_SIDE), std::clamp(size.y, 1, Image::MAX_SIDE)};
    texture_->set_buffer_size(size);
    Viewport::set_size(size);
}

void SubViewport::set_msaa_2d(int32_t samples) {
    // Rounds down to a supported count: 3 gives 2, 6 gives 4, 100 gives 8, and 1 or less turns it
    // off.
    msaa_ = samples >= 8 ? 8 : samples >= 4 ? 4 : samples >= 2 ? 2 : 0;
    texture_->set_msaa(msaa_);
}

bool SubViewport::wants_render(uint64_t frame) const {
    switch (update_mode_) {
        case UpdateMode::DISABLED:
            return false;
        case UpdateMode::ONCE:
        case UpdateMode::ALWAYS:
            return true;
        case UpdateMode::WHEN_VISIBLE:
            // Before the first picture there was nothing to show, so that one is drawn regardless.
            // After that, a texture last sampled in frame 9 is drawn in frame 10 but not in frame
            // 11. Adding on the left avoids an unsigned wrap at frame 0.
            return texture_->get_render_count() == 0 || texture_->get_last_sampled_frame() + 1 >= frame;
        case UpdateMode::WHEN_PARENT_VISIBLE: {
            const auto* item = dynamic_cast<const CanvasItem*>(get_parent());
            // With no parent, or one that is not a canvas item, there is no visibility to follow
            // and the view draws.
            return !item || item->is_visible_in_tree();
        }
    }
    return false;
}

void SubViewport::rendered(uint64_t) {
    // Switched off only after drawing, so wants_render can be asked repeatedly in a frame without
    // losing the request.
    if (update_mode_ == UpdateMode::ONCE) update_mode_ = UpdateMode::DISABLED;
    cleared_once_ = true;
}

bool SubViewport::clears_this_frame() const {
    switch (clear_mode_) {
        case ClearMode::ALWAYS:
            return true;
        case ClearMode::NEVER:
            return texture_->get_render_count() == 0;  // a new buffer holds nothing worth keeping
        case ClearMode::ONCE:
            return !cleared_once_;
    }
    return true;
}

bool SubViewport::set_property(std::string_view name, const Variant& value) {
    if (name == "render_target_update_mode" && value.is<int64_t>()) {
        int64_t m = value.get<int64_t>();
        // Checked before the cast, since the enum is 8 bits wide and 256 would turn into DISABLED.
        if (m < 0 || m > int64_t(UpdateMode::ALWAYS)) return false;
        set_update_mode(UpdateMode(m));
        return true;
    }
    if (name == "size" && value.is<Vector2i>()) return set_size(value.get<Vector2i>()), true;
    return Viewport::set_property(name, value);
}

Variant SubViewport::get_property(std::string_view name) const {
    if (name == "render_target_update_mode") return int(update_mode_);
    if (name == "size") return get_size();
    return Viewport::get_property(name);
}

}  // namespace qrv
