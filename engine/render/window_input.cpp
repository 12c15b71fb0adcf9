/*
 * Refreshes the window-to-buffer mapping, pumps SDL events into the Input, then passes
 * lost-picture notices to the window and close requests to the game.
 */
#include "engine/render/window_input.h"

#include "engine/core/transform2d.h"
#include "engine/input/input.h"
#include "engine/render/render_frame_source.h"
#include "engine/render/window.h"
#include "engine/scene/game.h"

namespace qrv {

WindowInput::WindowInput(Window& window, Input& input) : window_(window), input_(input) {
    sync_with_window();
}

void WindowInput::sync_with_window() {
    const Vector2i units = window_.get_size(), pixels = window_.get_drawable_size();
    // An empty size keeps the previous mapping and avoids dividing by zero. Otherwise 1280 units
    // over 2560 pixels scales by 2.
    if (units.x <= 0 || units.y <= 0 || pixels.x <= 0 || pixels.y <= 0) return;
    sdl_.set_window_size(Vector2(units));
    sdl_.set_window_transform(
        Transform2D::scaling({float(pixels.x) / float(units.x), float(pixels.y) / float(units.y)}));
}

bool WindowInput::pump() {
    sync_with_window();
    const bool close = sdl_.pump(input_);
    if (sdl_.take_exposed()) window_.mark_exposed();
    return close;
}

void WindowInput::attach(std::shared_ptr<WindowInput> self, RenderFrameSource& source) {
    // The lambda owns a reference, keeping this object alive as long as the pump is held.
    source.set_event_pump([self = std::move(self)](Game& game) {
        if (self->pump()) game.tree().quit(0);
    });
}

}  // namespace qrv
