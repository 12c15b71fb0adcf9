#pragma once
// Turns SDL's events into the engine's: keys with their layout code, their code by position, the echo
// flag and the modifiers; mouse buttons, the wheel as button presses carrying the scroll amount, motion;
// fingers with small stable indices, cancelled when the window loses the focus or the application goes
// to the background; and the focus, pause and close notices. SDL's own translation between touches and
// the mouse is switched off: Input does that, under its own switches.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/transform2d.h"
#include "engine/core/vector2.h"
#include "engine/input/input.h"
#include "engine/input/touch_index_map.h"
#include "engine/scene/input_event.h"

union SDL_Event;
struct SDL_Window;

namespace qrv {

// One translated item: an event, or a notice (Node::NOTIFICATION_*) when `event` is null.
struct InputItem {
    std::shared_ptr<InputEvent> event;
    int notice = 0;
};

class SdlInput {
  public:
    SdlInput();

    // The window's size in SDL's window coordinates: finger positions are fractions of it. Kept up to
    // date by the window's size events.
    void set_window_size(Vector2 size);
    Vector2 get_window_size() const { return window_size_; }
    // Maps window coordinates to the coordinates events carry (the content scale); identity by default.
    void set_window_transform(const Transform2D& xform) { window_xform_ = xform; }

    // Translates a batch of SDL events in order. A key press directly followed by its text input gets
    // the text's first character; other text arrives as character-only key presses.
    std::vector<InputItem> translate(std::span<const SDL_Event> events);
    // Hands items to the tree's input: events to parse_input_event, notices to notify.
    static void deliver(const std::vector<InputItem>& items, Input& input);
    // Polls SDL's queue, translates and delivers; true when the window was asked to close.
    bool pump(Input& input);

    // Whether the window system asked for the picture again (exposed) since the last call.
    bool take_exposed() { return std::exchange(exposed_, false); }

    int get_active_touch_count() const { return fingers_.get_active_count(); }

    // Shows, hides, captures (hidden, relative motion) or confines the pointer; the window installs
    // this as the Input's mouse-mode hook.
    static void apply_mouse_mode(MouseMode mode, SDL_Window* window);

  private:
    void translate_one(const SDL_Event& e, std::vector<InputItem>& out);
    void cancel_touches(std::vector<InputItem>& out);
    Vector2 to_events(Vector2 window_point) const { return window_xform_.xform(window_point); }

    Vector2 window_size_{1.0f, 1.0f};
    Transform2D window_xform_;
    TouchIndexMap fingers_;
    std::map<int, Vector2> finger_positions_;  // index → last position
    uint32_t mouse_mask_ = 0;                  // engine mask bits
    uint32_t modifiers_ = 0;                   // KEY_MASK_* from the last key event
    bool last_was_key_press_ = false;
    bool exposed_ = false;
};

}  // namespace qrv
