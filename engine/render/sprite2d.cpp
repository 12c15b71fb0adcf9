/*
 * Keeps a sprite's picture settings and turns them into one textured rectangle in _draw. Setters
 * store a value and queue a redraw. The source side comes from get_frame_source_rect, which splits
 * the texture or region into the sheet and picks the current frame; get_rect takes its size from
 * there and places it by offset and centring. The frame index depends on the sheet size, so
 * changing hframes or vframes passes the stored frame through set_frame again. set_property is a
 * second way into the same setters, so their limits hold there too.
 */
#include "engine/render/sprite2d.h"

#include <algorithm>

namespace qrv {

Sprite2D::Sprite2D() = default;
Sprite2D::Sprite2D(std::string name) : Node2D(std::move(name)) {}

void Sprite2D::set_texture(TextureRef texture) {
    // Compares the references, so setting the texture already held neither redraws nor emits. The
    // new texture is stored before the signal, so a handler reading get_texture sees it. The frame
    // is left alone: its range depends on the sheet, not on the texture.
    if (texture == texture_) return;
    texture_ = std::move(texture);
    queue_redraw();
    texture_changed.emit();
}

void Sprite2D::set_centered(bool centered) {
    // The comparison must come before the assignment, or the change could not be seen.
    if (centered_ != centered) queue_redraw();
    centered_ = centered;
}

void Sprite2D::set_offset(Vector2 offset) {
    // A NaN or infinite offset is dropped here because it would go straight into the position
    // get_rect computes.
    if (!offset.is_finite() || offset == offset_) return;
    offset_ = offset;
    queue_redraw();
}

void Sprite2D::set_flip_h(bool flip) {
    if (flip_h_ != flip) queue_redraw();
    flip_h_ = flip;
}

void Sprite2D::set_flip_v(bool flip) {
    if (flip_v_ != flip) queue_redraw();
    flip_v_ = flip;
}

void Sprite2D::set_hframes(int32_t n) {
    // The lower limit keeps the divisions by hframes_ and vframes_ valid; the upper one keeps
    // their product, at most 4096 * 4096 = 16777216, within int32_t.
    hframes_ = std::clamp(n, 1, 4096);
    // The index is kept, not the coordinates: frame 5 on a sheet 4 wide is (1, 1), and after a
    // change to 3 wide it is (2, 1). If the sheet is now too small, the frame drops to the last
    // one and frame_changed is emitted.
    set_frame(frame_);
    queue_redraw();
}

void Sprite2D::set_vframes(int32_t n) {
    vframes_ = std::clamp(n, 1, 4096);
    set_frame(frame_);
    queue_redraw();
}

void Sprite2D::set_frame(int32_t frame) {
    // On the default 1 x 1 sheet every index becomes 0, so the sheet size has to be set before the
    // frame.
    frame = std::clamp(frame, 0, hframes_ * vframes_ - 1);
    if (frame == frame_) return;
    frame_ = frame;
    queue_redraw();
    frame_changed.emit();
}

void Sprite2D::set_frame_coords(Vector2i c) {
    // Each axis is clamped by itself, so a large x stays in its row: (5, 1) on a 4 x 2 sheet gives
    // 1 * 4 + 3 = 7.
    set_frame(std::clamp(c.y, 0, vframes_ - 1) * hframes_ + std::clamp(c.x, 0, hframes_ - 1));
}

void Sprite2D::set_region_enabled(bool enabled) {
    if (region_enabled_ != enabled) queue_redraw();
    region_enabled_ = enabled;
}

void Sprite2D::set_region_rect(const Rect2& rect) {
    if (!rect.is_finite() || rect == region_) return;
    region_ = rect;
    queue_redraw();
}

Rect2 Sprite2D::get_frame_source_rect() const {
    if (!texture_) return {};
    const Rect2 base = region_enabled_ ? region_ : Rect2{{0, 0}, texture_->get_sizev()};
    // A 128 x 64 texture with a 4 x 2 sheet has 32 x 32 frames, and frame 5, at (1, 1), starts at
    // (32, 32). With a region, its position is added to that.
    const Vector2 size{base.size.x / float(hframes_), base.size.y / float(vframes_)};
    const Vector2i fc = get_frame_coords();
    return {base.position + Vector2{size.x * float(fc.x), size.y * float(fc.y)}, size};
}

Rect2 Sprite2D::get_rect() const {
    if (!texture_) return {};
    const Vector2 size = get_frame_source_rect().size;
    Vector2 ofs = offset_;
    // Half of one frame, not of the whole sheet: a 32 x 32 frame with offset (5, 0) starts at
    // (-11, -16).
    if (centered_) ofs -= size * 0.5f;
    return {ofs, size};
}

void Sprite2D::_draw() {
    if (!texture_) return;
    Rect2 dst = get_rect();
    // A flip is handed on as a negative size with the position unchanged, so get_rect gives the
    // same result with or without flips.
    if (flip_h_) dst.size.x = -dst.size.x;
    if (flip_v_) dst.size.y = -dst.size.y;
    draw_texture_rect_region(texture_, dst, get_frame_source_rect());
}

// True means that the name and type matched, even if the setter then ignored or clamped the value.
// A known name with another type falls through to Node2D.
bool Sprite2D::set_property(std::string_view name, const Variant& value) {
    // Clamped while still 64 bits wide: narrowing 4294967296 directly would give frame 0, whereas
    // this leads to the last frame.
    if (name == "frame" && value.is<int64_t>())
        return set_frame(int32_t(std::clamp<int64_t>(value.get<int64_t>(), 0, INT32_MAX))), true;
    if (name == "frame_coords" && value.is<Vector2i>()) return set_frame_coords(value.get<Vector2i>()), true;
    if (name == "offset" && value.is<Vector2>()) return set_offset(value.get<Vector2>()), true;
    if (name == "flip_h" && value.is<bool>()) return set_flip_h(value.get<bool>()), true;
    if (name == "flip_v" && value.is<bool>()) return set_flip_v(value.get<bool>()), true;
    if (name == "centered" && value.is<bool>()) return set_centered(value.get<bool>()), true;
    if (name == "region_rect" && value.is<Rect2>()) return set_region_rect(value.get<Rect2>()), true;
    if (name == "hframes" && value.is<int64_t>())
        return set_hframes(int32_t(std::clamp<int64_t>(value.get<int64_t>(), 1, 4096))), true;
    if (name == "vframes" && value.is<int64_t>())
        return set_vframes(int32_t(std::clamp<int64_t>(value.get<int64_t>(), 1, 4096))), true;
    return Node2D::set_property(name, value);
}

Variant Sprite2D::get_property(std::string_view name) const {
    if (name == "frame") return frame_;
    if (name == "frame_coords") return get_frame_coords();
    if (name == "offset") return offset_;
    if (name == "flip_h") return flip_h_;
    if (name == "flip_v") return flip_v_;
    if (name == "centered") return centered_;
    if (name == "region_rect") return region_;
    if (name == "hframes") return hframes_;
    if (name == "vframes") return vframes_;
    return Node2D::get_property(name);
}

}  // namespace qrv
