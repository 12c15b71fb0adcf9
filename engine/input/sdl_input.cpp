/*
 * Drains SDL's queue and turns the batch into an ordered list of events and notices, which then
 * goes to Input in that same order. pump() runs the whole path: translate() passes each SDL event
 * to translate_one(), and deliver() hands over the results. Finger slots, finger positions, the
 * button mask and the modifiers persist from one event to the next, because later events are
 * completed from them. Losing the focus or entering the background resets all four, so nothing
 * held before carries over.
 */
#include "engine/input/sdl_input.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstring>

#include "engine/core/utf8.h"
#include "engine/input/input.h"
#include "engine/input/physical_key.h"
#include "engine/scene/node.h"

namespace qrv {

namespace {

// Any other button number gives NONE, which makes translate_one() drop the event.
MouseButton button_from_sdl(uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return MouseButton::LEFT;
        case SDL_BUTTON_MIDDLE:
            return MouseButton::MIDDLE;
        case SDL_BUTTON_RIGHT:
            return MouseButton::RIGHT;
        case SDL_BUTTON_X1:
            return MouseButton::XBUTTON1;
        case SDL_BUTTON_X2:
            return MouseButton::XBUTTON2;
        default:
            return MouseButton::NONE;
    }
}

// Bits are carried over one button at a time, so nothing depends on SDL and the engine numbering
// their mask bits alike.
uint32_t mask_from_sdl_state(uint32_t state) {
    uint32_t mask = 0;
    if (state & SDL_BUTTON_LMASK) mask |= mouse_button_mask(MouseButton::LEFT);
    if (state & SDL_BUTTON_MMASK) mask |= mouse_button_mask(MouseButton::MIDDLE);
    if (state & SDL_BUTTON_RMASK) mask |= mouse_button_mask(MouseButton::RIGHT);
    if (state & SDL_BUTTON_X1MASK) mask |= mouse_button_mask(MouseButton::XBUTTON1);
    if (state & SDL_BUTTON_X2MASK) mask |= mouse_button_mask(MouseButton::XBUTTON2);
    return mask;
}

// SDL's combined masks match the left or the right key of each pair; lock states such as Caps Lock
// are left out.
uint32_t modifiers_from_sdl(uint16_t mod) {
    uint32_t m = 0;
    if (mod & KMOD_SHIFT) m |= KEY_MASK_SHIFT;
    if (mod & KMOD_CTRL) m |= KEY_MASK_CTRL;
    if (mod & KMOD_ALT) m |= KEY_MASK_ALT;
    if (mod & KMOD_GUI) m |= KEY_MASK_META;
    return m;
}

// Finger ids are only meaningful within one touch device, so the device id is mixed in. Two
// fingers of the same device keep different keys, since both are XORed with the same value. The
// arithmetic is unsigned because the product may wrap.
int64_t finger_key(SDL_TouchID touch, SDL_FingerID finger) {
    return int64_t(uint64_t(finger) ^ (uint64_t(touch) * 0x9E3779B97F4A7C15ull));
}

}  // namespace

SdlInput::SdlInput() {
    // Input decides itself whether touches act as the mouse and the reverse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

// A size that is not finite or is below one unit is ignored and the last good one stays, so a
// window reporting 0 by 0 doesn't collapse every finger position onto one point.
void SdlInput::set_window_size(Vector2 size) {
    if (size.is_finite() && size.x >= 1.0f && size.y >= 1.0f) window_size_ = size;
}

std::vector<InputItem> SdlInput::translate(std::span<const SDL_Event> events) {
    std::vector<InputItem> out;
    for (const SDL_Event& e : events)
        translate_one(e, out);
    return out;
}

// Ends each touch at its last known position, which is already in event coordinates and must not
// be transformed again. Emptying the slots as well means a late lift or motion of such a finger
// finds no index and is dropped, and the next finger down starts again from 0.
void SdlInput::cancel_touches(std::vector<InputItem>& out) {
    for (auto& [index, position] : finger_positions_) {
        auto t = std::make_shared<InputEventScreenTouch>();
        t->index = index;
        t->position = position;
        t->pressed = false;
        t->canceled = true;
        out.push_back({t, 0});
    }
    finger_positions_.clear();
    fingers_.clear();
}

void SdlInput::translate_one(const SDL_Event& e, std::vector<InputItem>& out) {
    // Stays false for everything but a translated key press. It is stored at the end of each call,
    // so even an event that yields no item breaks the link between a press and the text after it.
    bool key_press = false;
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Keysym& ks = e.key.keysym;
            // Dropped only when both the key code and the position are unknown; a key with just
            // one of them still gets through.
            if (ks.sym == 0 && ks.scancode == SDL_SCANCODE_UNKNOWN) break;
            auto k = std::make_shared<InputEventKey>();
            k->keycode = Key(ks.sym);
            k->physical_keycode = Key(physical_keycode_from_scancode(int32_t(ks.scancode)));
            k->pressed = e.type == SDL_KEYDOWN;
            k->echo = k->pressed && e.key.repeat != 0;
            // Kept for the mouse and text events that follow, which take their modifiers from
            // here.
            modifiers_ = modifiers_from_sdl(ks.mod);
            k->set_modifiers_mask(modifiers_);
            out.push_back({k, 0});
            key_press = k->pressed;
            break;
        }
        case SDL_TEXTINPUT: {
            // The length is bounded by the array's size, so the read stays inside it even if no
            // terminator is found.
            std::vector<uint32_t> cps =
                utf8::decode(std::string_view(e.text.text, strnlen(e.text.text, sizeof(e.text.text))),
                             utf8::Malformed::SKIP);
            size_t first = 0;
            // For a press of A followed by the text "a", the press already in the list gets the
            // character and no second event is made. With the text "ab", the 'b' becomes an event
            // of its own below. The press must be in this batch: if it ended the previous one, the
            // list is empty here and the text arrives separately.
            if (last_was_key_press_ && !cps.empty() && !out.empty())
                if (auto* k = out.back().event ? out.back().event->as<InputEventKey>() : nullptr;
                    k && k->pressed && k->unicode == 0) {
                    k->unicode = cps[0];
                    first = 1;
                }
            // These presses carry a character but no key code, and no release is generated for
            // them.
            for (size_t i = first; i < cps.size(); ++i) {
                auto k = std::make_shared<InputEventKey>();
                k->unicode = cps[i];
                k->pressed = true;
                k->set_modifiers_mask(modifiers_);
                out.push_back({k, 0});
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Marks a mouse event SDL made out of a touch. The finger events already report that
            // touch, so taking both would count it twice.
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            MouseButton button = button_from_sdl(e.button.button);
            if (button == MouseButton::NONE) break;
            bool pressed = e.type == SDL_MOUSEBUTTONDOWN;
            uint32_t bit = mouse_button_mask(button);
            // Updated before the event is built, so a press includes its own button in the mask
            // and a release doesn't.
            mouse_mask_ = pressed ? (mouse_mask_ | bit) : (mouse_mask_ & ~bit);
            auto b = std::make_shared<InputEventMouseButton>();
            b->button_index = button;
            b->pressed = pressed;
            // A third quick click has a count of 3 and is flagged as a double click too.
            b->double_click = pressed && e.button.clicks >= 2;
            b->position = b->global_position = to_events(Vector2(float(e.button.x), float(e.button.y)));
            b->button_mask = mouse_mask_;
            b->set_modifiers_mask(modifiers_);
            out.push_back({b, 0});
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            // The precise amount is used when there is one, otherwise the whole steps. A flipped
            // device reports reversed signs: y = -1 becomes dy = 1 and scrolls up.
            float dy = (e.wheel.preciseY != 0.0f ? e.wheel.preciseY : float(e.wheel.y)) * flip;
            float dx = (e.wheel.preciseX != 0.0f ? e.wheel.preciseX : float(e.wheel.x)) * flip;
            Vector2 at = to_events(Vector2(float(e.wheel.mouseX), float(e.wheel.mouseY)));
            // Positive y scrolls away from the user (up), positive x to the right.
            auto emit = [&](MouseButton button, float amount) {
                // An axis that didn't move ends here: a purely vertical scroll has dx = 0, which
                // picks WHEEL_LEFT below but emits nothing.
                if (!(std::isfinite(amount) && amount > 0.0f)) return;
                // A wheel has no held state, so each scroll is a press followed at once by its
                // release. The wheel's bit appears only in the press's mask and never enters
                // mouse_mask_.
                for (bool pressed : {true, false}) {
                    auto b = std::make_shared<InputEventMouseButton>();
                    b->button_index = button;
                    b->pressed = pressed;
                    b->factor = amount;
                    b->position = b->global_position = at;
                    b->button_mask = pressed ? (mouse_mask_ | mouse_button_mask(button)) : mouse_mask_;
                    b->set_modifiers_mask(modifiers_);
                    out.push_back({b, 0});
                }
            };
            // The direction goes into the button and the size into the factor, so dy = -2 gives
            // WHEEL_DOWN with a factor of 2.
            emit(dy > 0.0f ? MouseButton::WHEEL_UP : MouseButton::WHEEL_DOWN, std::fabs(dy));
            emit(dx > 0.0f ? MouseButton::WHEEL_RIGHT : MouseButton::WHEEL_LEFT, std::fabs(dx));
            break;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            // Motion reports every button's state, so it replaces the mask and corrects it if a
            // press or release was missed.
            mouse_mask_ = mask_from_sdl_state(e.motion.state);
            auto m = std::make_shared<InputEventMouseMotion>();
            m->position = m->global_position = to_events(Vector2(float(e.motion.x), float(e.motion.y)));
            // A movement is a difference, so only the basis applies; the transform's offset would
            // otherwise be added to every motion.
            m->relative = window_xform_.basis_xform(Vector2(float(e.motion.xrel), float(e.motion.yrel)));
            m->button_mask = mouse_mask_;
            m->set_modifiers_mask(modifiers_);
            out.push_back({m, 0});
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            const SDL_TouchFingerEvent& f = e.tfinger;
            // The reverse of the mouse check: a touch SDL made out of the mouse.
            if (f.touchId == SDL_MOUSE_TOUCHID) break;
            if (!std::isfinite(f.x) || !std::isfinite(f.y)) break;
            int64_t id = finger_key(f.touchId, f.fingerId);
            // Positions arrive as fractions of the window: x = 0.5 in a window 800 wide is 400
            // before the transform.
            Vector2 at = to_events(Vector2(f.x * window_size_.x, f.y * window_size_.y));
            if (e.type == SDL_FINGERMOTION) {
                // Negative for a finger past the limit or already cancelled, whose movement has no
                // touch to belong to.
                int index = fingers_.find(id);
                if (index < 0) break;
                auto d = std::make_shared<InputEventScreenDrag>();
                d->index = index;
                d->position = at;
                // An unusable delta counts as no movement, while the position is still reported.
                Vector2 rel(std::isfinite(f.dx) ? f.dx : 0.0f, std::isfinite(f.dy) ? f.dy : 0.0f);
                d->relative =
                    window_xform_.basis_xform(Vector2(rel.x * window_size_.x, rel.y * window_size_.y));
                finger_positions_[index] = at;
                out.push_back({d, 0});
                break;
            }
            bool pressed = e.type == SDL_FINGERDOWN;
            // A release frees the slot but still returns the index it had, so the event can name
            // it.
            int index = pressed ? fingers_.press(id) : fingers_.release(id);
            if (index < 0) break;  // past the finger limit, or lifted after a cancel
            auto t = std::make_shared<InputEventScreenTouch>();
            t->index = index;
            t->position = at;
            t->pressed = pressed;
            // Kept in step with the slots, since cancel_touches() walks these positions to know
            // which touches to end.
            if (pressed)
                finger_positions_[index] = at;
            else
                finger_positions_.erase(index);
            out.push_back({t, 0});
            break;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // The cancellations go into the list before the notice, so they are delivered
                    // first. Buttons and modifiers are cleared because their releases may never
                    // reach this window.
                    cancel_touches(out);
                    mouse_mask_ = 0;
                    modifiers_ = 0;
                    out.push_back({nullptr, Node::NOTIFICATION_APPLICATION_FOCUS_OUT});
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    out.push_back({nullptr, Node::NOTIFICATION_APPLICATION_FOCUS_IN});
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // Takes effect at once, so finger events later in the same batch are scaled by
                    // the new size.
                    set_window_size(Vector2(float(e.window.data1), float(e.window.data2)));
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_RESTORED:
                    // Produces no item; the flag waits until take_exposed() reads and clears it.
                    exposed_ = true;
                    break;
                case SDL_WINDOWEVENT_ENTER:
                    out.push_back({nullptr, Node::NOTIFICATION_WM_MOUSE_ENTER});
                    break;
                case SDL_WINDOWEVENT_LEAVE:
                    out.push_back({nullptr, Node::NOTIFICATION_WM_MOUSE_EXIT});
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    out.push_back({nullptr, Node::NOTIFICATION_WM_CLOSE_REQUEST});
                    break;
                default:
                    break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            cancel_touches(out);
            mouse_mask_ = 0;
            modifiers_ = 0;
            out.push_back({nullptr, Node::NOTIFICATION_APPLICATION_PAUSED});
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            out.push_back({nullptr, Node::NOTIFICATION_APPLICATION_RESUMED});
            break;
        case SDL_QUIT:
            out.push_back({nullptr, Node::NOTIFICATION_WM_CLOSE_REQUEST});
            break;
        default:
            break;
    }
    last_was_key_press_ = key_press;
}

void SdlInput::deliver(const std::vector<InputItem>& items, Input& input) {
    for (const InputItem& item : items) {
        // An item with neither an event nor a notice is skipped.
        if (item.event)
            input.parse_input_event(item.event);
        else if (item.notice)
            input.notify(item.notice);
    }
}

bool SdlInput::pump(Input& input) {
    // Events still waiting from earlier go out first, so they stay ahead of the ones polled now.
    input.flush_buffered_events();
    std::vector<SDL_Event> events;
    SDL_Event e;
    while (SDL_PollEvent(&e))
        events.push_back(e);
    std::vector<InputItem> items = translate(events);
    // A close request is both returned to the caller and delivered to the tree as a notice,
    // whether it came from the window or from SDL_QUIT.
    bool close = false;
    for (const InputItem& item : items)
        close = close || item.notice == Node::NOTIFICATION_WM_CLOSE_REQUEST;
    deliver(items, input);
    return close;
}

// Capturing implies confining. Without a window only the grab is skipped; relative mode and cursor
// visibility are not tied to one and still change.
void SdlInput::apply_mouse_mode(MouseMode mode, SDL_Window* window) {
    bool captured = mode == MouseMode::CAPTURED;
    bool confined = mode == MouseMode::CONFINED || captured;
    SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE);
    if (window) SDL_SetWindowGrab(window, confined ? SDL_TRUE : SDL_FALSE);
    SDL_ShowCursor(mode == MouseMode::VISIBLE || mode == MouseMode::CONFINED ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace qrv
