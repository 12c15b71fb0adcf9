/*
 * Draws a texture inside a control. The expand mode decides the minimum size reported to layout,
 * and the stretch mode decides, in get_draw_rects, which part of the texture goes where; _draw
 * then applies the flips. Setters ask for the redraw or layout update their change needs, while a
 * texture that changes its own size is noticed at the next draw by comparing it with drawn_size_.
 */
#include "engine/ui/texture_rect.h"

#include <algorithm>
#include <cmath>

namespace qrv {

namespace {
constexpr std::string_view TYPES[] = {"TextureRect", "Control"};
}

TextureRect::TextureRect(std::string name) : Control(std::move(name)) {
    set_mouse_filter(MouseFilter::PASS);
    // A picture that changes size (an offscreen view) changes the minimum size.
    draw.connect([this] {
        const Vector2i now = texture_ ? texture_->get_size() : Vector2i{};
        if (now != drawn_size_) {
            // Stored before the update is queued, so one size change asks for one update. The
            // update is deferred to keep layout from changing in the middle of drawing.
            drawn_size_ = now;
            call_deferred([this] { update_minimum_size(); });
        }
    });
}

std::span<const std::string_view> TextureRect::get_theme_type_chain() const {
    return TYPES;
}

void TextureRect::set_texture(TextureRef texture) {
    if (texture_ == texture) return;
    texture_ = std::move(texture);
    // Recording the size here keeps the next draw from reporting this same change again.
    drawn_size_ = texture_ ? texture_->get_size() : Vector2i{};
    queue_redraw();
    update_minimum_size();
}

void TextureRect::set_expand_mode(ExpandMode mode) {
    expand_ = mode;
    update_minimum_size();
}

void TextureRect::set_stretch_mode(StretchMode mode) {
    stretch_ = mode;
    // Tiling needs the texture to repeat.
    set_texture_repeat(mode == StretchMode::TILE ? TextureRepeatMode::ENABLED : TextureRepeatMode::INHERIT);
    queue_redraw();
}

void TextureRect::set_flip_h(bool flip) {
    flip_h_ = flip;
    queue_redraw();
}

void TextureRect::set_flip_v(bool flip) {
    flip_v_ = flip;
    queue_redraw();
}

Vector2 TextureRect::get_minimum_size() const {
    if (!texture_) return {};
    const Vector2 ts = texture_->get_sizev();
    const Vector2 size = get_size();
    switch (expand_) {
        case ExpandMode::KEEP_SIZE:
            return ts;
        case ExpandMode::IGNORE_SIZE:
            return {};
        case ExpandMode::FIT_WIDTH:
            // The minimum width is the current height, which asks for at least a square. The FIT
            // modes read the present size, so their result changes as the control is resized.
            return {size.y, 0.0f};
        case ExpandMode::FIT_WIDTH_PROPORTIONAL:
            // A 64x32 texture in a control 50 high asks for a width of 100.
            return {ts.y > 0 ? size.y * ts.x / ts.y : 0.0f, 0.0f};
        case ExpandMode::FIT_HEIGHT:
            return {0.0f, size.x};
        case ExpandMode::FIT_HEIGHT_PROPORTIONAL:
            return {0.0f, ts.x > 0 ? size.x * ts.y / ts.x : 0.0f};
    }
    return {};
}

void TextureRect::get_draw_rects(Rect2& dest, Rect2& source) const {
    const Vector2 size = get_size();
    const Vector2 ts = texture_ ? texture_->get_sizev() : Vector2{};
    dest = {{}, size};
    source = {{}, ts};
    // The ratios below divide by the texture's size, so an empty texture leaves with the default
    // rectangles.
    if (ts.x <= 0 || ts.y <= 0) return;
    switch (stretch_) {
        case StretchMode::SCALE:
            break;
        case StretchMode::TILE:
            // The source may be larger than the texture: a control 100 wide over a 32-pixel
            // texture shows it 3.125 times.
            source.size = size;
            break;
        case StretchMode::KEEP:
            dest.size = ts;
            break;
        case StretchMode::KEEP_CENTERED:
            // Flooring keeps the picture on whole pixels. A texture larger than the control gets a
            // negative position and sticks out on both sides.
            dest = {((size - ts) * 0.5f).floor(), ts};
            break;
        case StretchMode::KEEP_ASPECT:
        case StretchMode::KEEP_ASPECT_CENTERED: {
            // The smaller ratio makes the whole picture fit: a 20x20 texture in a 100x50 control
            // gets k = 2.5, so it is drawn 50x50 and, when centered, starts at x = 25.
            const float k = std::min(size.x / ts.x, size.y / ts.y);
            const Vector2 s = ts * k;
            dest = {stretch_ == StretchMode::KEEP_ASPECT_CENTERED ? ((size - s) * 0.5f).floor() : Vector2{},
                    s};
            break;
        }
        case StretchMode::KEEP_ASPECT_COVERED: {
            // Fill the rectangle and cut the overflow from the picture, centred.
            const float k = std::max(size.x / ts.x, size.y / ts.y);
            // Here the larger ratio wins: the same 20x20 texture in 100x50 gets k = 5, so a 20x10
            // strip starting at y = 5 fills the control.
            const Vector2 shown = size / k;
            source = {(ts - shown) * 0.5f, shown};
            break;
        }
    }
}

void TextureRect::_draw() {
    if (!texture_) return;
    Rect2 dest, source;
    get_draw_rects(dest, source);
    if (flip_h_) {
        // Starting at the far edge with a negative size mirrors the picture over the same area: x
        // 10 with width 30 becomes x 40 with width -30.
        dest.position.x += dest.size.x;
        dest.size.x = -dest.size.x;
    }
    if (flip_v_) {
        dest.position.y += dest.size.y;
        dest.size.y = -dest.size.y;
    }
    draw_texture_rect_region(texture_, dest, source);
}

}  // namespace qrv
