/*
 * Paints the preview in two layers and turns mouse events into callbacks. The control fills its
 * own background, then the child canvas draws grid, axis, picture and points through the draw
 * signal connected in the constructor. Whoever fills the public fields must call refresh()
 * afterwards, since nothing here watches them for changes.
 */
#include "game/labs/weapon_preview.h"

#include <cmath>

#include "engine/scene/input_event.h"

namespace qrv::labs {

WeaponPreview::WeaponPreview() : Control("Preview") {
    // The clip masks the children with this control's own drawing: one plain rectangle.
    set_clip_contents(true);
    set_mouse_filter(MouseFilter::STOP);
    canvas_ = add_child(std::make_unique<Control>("PictureCanvas"));
    canvas_->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    // The canvas covers the whole control, so it must let the mouse through for _gui_input to
    // receive it.
    canvas_->set_mouse_filter(MouseFilter::IGNORE);
    canvas_->set_texture_filter(TextureFilterMode::NEAREST);
    canvas_->draw.connect(this, [this] { draw_canvas(); });
}

void WeaponPreview::refresh() {
    queue_redraw();
    canvas_->queue_redraw();
}

// The radius is the starting best, so distances of 13, 9 and 9 give index 1.
int WeaponPreview::nearest_point(const std::vector<Point>& list, Vector2 pointer) {
    int best = -1;
    float best_distance = PICK_RADIUS;
    for (size_t i = 0; i < list.size(); ++i) {
        const float d = list[i].at.distance_to(pointer);
        if (d < best_distance) {
            best = int(i);
            best_distance = d;
        }
    }
    return best;
}

void WeaponPreview::_draw() {
    draw_rect(Rect2({0, 0}, get_size()), BACKGROUND);
}

void WeaponPreview::draw_canvas() {
    Control& c = *canvas_;
    const Vector2 size = c.get_size();
    // The step must be positive even when the geometry is not valid, or the loops below would
    // never end.
    const float step = PreviewGeometry::grid_step(geometry.zoom);
    for (float x = 0.0f; x <= size.x; x += step)
        c.draw_line({x, 0.0f}, {x, size.y}, GRID, 1.0f);
    for (float y = 0.0f; y <= size.y; y += step)
        c.draw_line({0.0f, y}, {size.x, y}, GRID, 1.0f);
    const float axis = std::round(size.y / 2.0f);
    c.draw_line({0.0f, axis}, {size.x, axis}, AXIS, 1.0f);
    if (!geometry.valid) return;
    if (texture) {
        // A copy, so that mirroring leaves the width in geometry.box positive.
        Rect2 box = geometry.box;
        // A negative width mirrors the picture inside the same box.
        if (geometry.mirrored) box.size.x = -box.size.x;
        const Vector2i t = geometry.texture;
        c.draw_texture_rect_region(texture, box, Rect2({0, 0}, {float(t.x), float(t.y)}));
    }
    if (!show_points) return;
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        const bool is_chosen = int(i) == chosen;
        c.draw_circle(p.at, is_chosen ? 8.0f : 6.0f, DISC);
        // The chosen ring, 2 wide at radius 6, reaches 7, where its side ticks begin.
        c.draw_arc(p.at, is_chosen ? 6.0f : 4.0f, 0.0f, 6.2831853f, 24, p.color, 2.0f, true);
        if (is_chosen) {
            c.draw_line(p.at + Vector2{-11.0f, 0.0f}, p.at + Vector2{-7.0f, 0.0f}, p.color, 2.0f);
            c.draw_line(p.at + Vector2{7.0f, 0.0f}, p.at + Vector2{11.0f, 0.0f}, p.color, 2.0f);
        }
    }
}

void WeaponPreview::_gui_input(InputEvent& event) {
    if (const auto* button = event.as<InputEventMouseButton>()) {
        if (button->button_index != MouseButton::LEFT) return;
        if (button->pressed) {
            // A press the handler declines is not accepted here.
            if (pressed && pressed(button->position)) accept_event();
        } else if (released) {
            released();
        }
        return;
    }
    if (const auto* motion = event.as<InputEventMouseMotion>()) {
        // Motion is passed on with or without a button held, so the handler must track dragging
        // itself.
        if (moved) moved(motion->position);
    }
}

}  // namespace qrv::labs
