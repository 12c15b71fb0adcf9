/*
 * Builds, describes, matches and moves input events. A query such as is_action_pressed goes
 * through get_action_status, which asks the event's InputMap; the map tries the action's bound
 * events in turn until one matches, and the resulting ActionMatch is narrowed to a bool or a
 * strength. Bindings are ordinary events, so action_match and is_match run on the bound event and
 * take the other one as argument. Neither compares devices, which is left to InputMap. xformed_by
 * leaves its event untouched and returns a moved copy.
 */
#include "engine/scene/input_event.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/scene/input_map.h"

namespace qrv {

namespace {

std::string key_name(Key k) {
    int32_t v = int32_t(k);
    // Printable codes are their own ASCII character, with letters shown in upper case: Key::A is
    // 97, 'a', and reads "A". Space (32) and DEL (127) fall outside the range and get names below.
    if (v > 32 && v < 127) {
        char c = char(v);
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        return std::string(1, c);
    }
    // Relies on F1 to F12 having consecutive values: F5 is 0x4000003E, minus 0x4000003A plus 1
    // gives 5.
    if (k >= Key::F1 && k <= Key::F12) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "F%d", int(v - int32_t(Key::F1) + 1));
        return buf;
    }
    switch (k) {
        case Key::NONE:
            return "None";
        case Key::BACKSPACE:
            return "Backspace";
        case Key::TAB:
            return "Tab";
        case Key::ENTER:
            return "Enter";
        case Key::ESCAPE:
            return "Escape";
        case Key::SPACE:
            return "Space";
        case Key::DEL:
            return "Delete";
        case Key::LEFT:
            return "Left";
        case Key::RIGHT:
            return "Right";
        case Key::UP:
            return "Up";
        case Key::DOWN:
            return "Down";
        case Key::HOME:
            return "Home";
        case Key::END:
            return "End";
        case Key::PAGEUP:
            return "PageUp";
        case Key::PAGEDOWN:
            return "PageDown";
        case Key::INSERT:
            return "Insert";
        case Key::KP_ENTER:
            return "Kp Enter";
        case Key::SHIFT:
            return "Shift";
        case Key::CTRL:
            return "Ctrl";
        case Key::ALT:
            return "Alt";
        case Key::META:
            return "Meta";
        case Key::BACK:
            return "Back";
        default:
            break;
    }
    // Keys without a name still get a distinct text from their code, so CAPSLOCK reads
    // "Key(0x40000039)".
    char buf[24];
    std::snprintf(buf, sizeof buf, "Key(0x%X)", unsigned(v));
    return buf;
}

std::string vec_text(Vector2 v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%g, %g)", double(v.x), double(v.y));
    return buf;
}

// Applied before std::clamp, which would pass a NaN through. An infinite value also becomes 0, not
// the nearest limit.
float finite_or_zero(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

// Result for inputs that are either down or up. A matched release keeps matched true with zero
// strength, which is how is_action_released tells it from an unrelated event.
ActionMatch pressed_match(bool matched, bool pressed) {
    ActionMatch m;
    m.matched = matched;
    if (matched) {
        m.pressed = pressed;
        m.strength = m.raw_strength = pressed ? 1.0f : 0.0f;
    }
    return m;
}

// The copy of a pointer event placed by `xform`: its position as a point, its motion (when it has
// one) as vectors.
template <class E>
std::shared_ptr<InputEvent> placed_copy(const E& event, const Transform2D& xform, Vector2 local_offset) {
    // Copying the concrete type E keeps each remaining field, including the device and the input
    // map, so the copy still answers action queries. A mouse event's global_position stays as it
    // was.
    auto e = std::make_shared<E>(event);
    // The offset is added in the event's old space, before the transform, so it is scaled and
    // rotated along with the position.
    e->position = xform.xform(event.position + local_offset);
    // Chosen at compile time: mouse motion and drags have both relative and velocity, while
    // buttons and touches have neither and skip this block.
    if constexpr (requires { event.relative; }) {
        e->relative = xform.basis_xform(event.relative);
        e->velocity = xform.basis_xform(event.velocity);
    }
    return e;
}

// A finger event of `index` at `position`.
template <class E>
std::shared_ptr<E> finger_event(int index, Vector2 position) {
    // Fields not set here keep their defaults, so the event comes from device 0 and has no input
    // map until one is set.
    auto e = std::make_shared<E>();
    e->index = index;
    e->position = position;
    return e;
}

}  // namespace

// --- InputEvent ---

ActionMatch InputEvent::get_action_status(std::string_view action, bool exact_match) const {
    // lock() holds the map alive for the length of the call. It yields null when no map was set or
    // the map is gone, and the action event fallback below then applies.
    if (auto map = map_.lock()) return map->event_get_action_status(*this, action, exact_match);
    // An action event names its action itself.
    if (const auto* a = as<InputEventAction>(); a && a->action == action)
        return a->action_match(*a, exact_match, 0.0f);
    // An empty result has matched false, so the pressed, released and strength queries built on it
    // answer false, false and 0.
    return {};
}

bool InputEvent::is_action(std::string_view action, bool exact_match) const {
    return get_action_status(action, exact_match).matched;
}

bool InputEvent::is_action_pressed(std::string_view action, bool allow_echo, bool exact_match) const {
    ActionMatch m = get_action_status(action, exact_match);
    // Key repeats are dropped unless allow_echo is set, so a held key counts as one press.
    return m.matched && m.pressed && (allow_echo || !is_echo());
}

bool InputEvent::is_action_released(std::string_view action, bool exact_match) const {
    ActionMatch m = get_action_status(action, exact_match);
    // The matched test matters: without it, an event that has nothing to do with the action would
    // read as its release.
    return m.matched && !m.pressed;
}

float InputEvent::get_action_strength(std::string_view action, bool exact_match) const {
    ActionMatch m = get_action_status(action, exact_match);
    return m.matched ? m.strength : 0.0f;
}

// --- modifiers ---

uint32_t InputEventWithModifiers::get_modifiers_mask() const {
    return (shift_pressed ? KEY_MASK_SHIFT : 0u) | (ctrl_pressed ? KEY_MASK_CTRL : 0u) |
           (alt_pressed ? KEY_MASK_ALT : 0u) | (meta_pressed ? KEY_MASK_META : 0u);
}

void InputEventWithModifiers::set_modifiers_mask(uint32_t mask) {
    // Overwrites all four flags, so a modifier missing from the mask is cleared; other bits are
    // ignored.
    shift_pressed = mask & KEY_MASK_SHIFT;
    ctrl_pressed = mask & KEY_MASK_CTRL;
    alt_pressed = mask & KEY_MASK_ALT;
    meta_pressed = mask & KEY_MASK_META;
}

// Runs on the binding, with the incoming event as argument. A Ctrl binding (mask 2) accepts a
// press with Ctrl+Shift held (mask 3), since 2 & 3 is 2; with exact_match it is refused because 2
// differs from 3. The exact comparison covers presses and releases alike.
bool InputEventWithModifiers::modifiers_match(const InputEventWithModifiers& event, bool exact_match) const {
    uint32_t bound = get_modifiers_mask(), held = event.get_modifiers_mask();
    // A release counts whatever is held by then, or a key let go after its modifier sticks.
    if (event.is_pressed() && (bound & held) != bound) return false;
    if (exact_match && bound != held) return false;
    return true;
}

std::string InputEventWithModifiers::modifiers_text() const {
    std::string s;
    if (ctrl_pressed) s += "Ctrl+";
    if (alt_pressed) s += "Alt+";
    if (shift_pressed) s += "Shift+";
    if (meta_pressed) s += "Meta+";
    return s;
}

// --- key ---

std::shared_ptr<InputEventKey> InputEventKey::make(Key key, bool pressed, bool echo, uint32_t modifiers) {
    auto e = std::make_shared<InputEventKey>();
    // Setting both codes lets the event trigger bindings by letter as well as bindings by
    // position.
    e->keycode = key;
    e->physical_keycode = key;
    e->pressed = pressed;
    e->echo = echo;
    e->set_modifiers_mask(modifiers);
    return e;
}

std::shared_ptr<InputEventKey> InputEventKey::make_physical(Key key, bool pressed, uint32_t modifiers) {
    // keycode stays NONE, which makes action_match compare physical_keycode when this event serves
    // as a binding.
    auto e = std::make_shared<InputEventKey>();
    e->physical_keycode = key;
    e->pressed = pressed;
    e->set_modifiers_mask(modifiers);
    return e;
}

std::string InputEventKey::as_text() const {
    // The layout-dependent key is preferred and the physical one is the fallback, so a binding
    // from make_physical still has a readable name, such as "Shift+Tab pressed".
    return modifiers_text() + key_name(keycode != Key::NONE ? keycode : physical_keycode) +
           (pressed ? " pressed" : " released") + (echo ? " (echo)" : "");
}

ActionMatch InputEventKey::action_match(const InputEvent& event, bool exact_match, float) const {
    const auto* k = event.as<InputEventKey>();
    if (!k) return {};
    bool match;
    // A binding with a keycode is compared by that alone, even if it also has a physical one; the
    // position counts only when keycode is NONE. A binding with neither matches nothing, which
    // keeps an empty binding from matching events whose codes are NONE too.
    if (keycode != Key::NONE)
        match = keycode == k->keycode;
    else if (physical_keycode != Key::NONE)
        match = physical_keycode == k->physical_keycode;
    else
        return {};
    match = match && modifiers_match(*k, exact_match);
    // The pressed state comes from the incoming event; the binding's own pressed flag plays no
    // part.
    return pressed_match(match, k->pressed);
}

// Compares what defines the binding: both codes and the exact modifiers. Pressed and echo are
// ignored, so a press and a release of the same key count as one binding.
bool InputEventKey::is_match(const InputEvent& event) const {
    const auto* k = event.as<InputEventKey>();
    return k && k->keycode == keycode && k->physical_keycode == physical_keycode &&
           k->get_modifiers_mask() == get_modifiers_mask();
}

// --- mouse ---

std::shared_ptr<InputEventMouseButton> InputEventMouseButton::make(MouseButton button, bool pressed,
                                                                   Vector2 position, uint32_t modifiers) {
    auto e = std::make_shared<InputEventMouseButton>();
    e->button_index = button;
    e->pressed = pressed;
    e->position = e->global_position = position;
    // A press reports its own button as held and a release reports none; other buttons held at the
    // same time have to be added by the caller.
    e->button_mask = pressed ? mouse_button_mask(button) : 0;
    e->set_modifiers_mask(modifiers);
    return e;
}

std::string InputEventMouseButton::as_text() const {
    // Indexed by the MouseButton value, so the order must follow that enum. Values outside 0 to 9
    // read as "Mouse " and the number.
    static const char* names[] = {"None",       "Left",       "Right",       "Middle",   "Wheel Up",
                                  "Wheel Down", "Wheel Left", "Wheel Right", "Mouse X1", "Mouse X2"};
    int i = int(button_index);
    std::string name = (i >= 0 && i < 10) ? names[i] : "Mouse " + std::to_string(i);
    return modifiers_text() + name + (pressed ? " pressed at " : " released at ") + vec_text(position) +
           (double_click ? " (double click)" : "");
}

ActionMatch InputEventMouseButton::action_match(const InputEvent& event, bool exact_match, float) const {
    const auto* mb = event.as<InputEventMouseButton>();
    if (!mb) return {};
    // Position and double_click are not compared, so a bound button triggers wherever the pointer
    // is.
    bool match = button_index == mb->button_index && modifiers_match(*mb, exact_match);
    return pressed_match(match, mb->pressed);
}

bool InputEventMouseButton::is_match(const InputEvent& event) const {
    const auto* mb = event.as<InputEventMouseButton>();
    return mb && mb->button_index == button_index && mb->get_modifiers_mask() == get_modifiers_mask();
}

std::shared_ptr<InputEvent> InputEventMouseButton::xformed_by(const Transform2D& xform, Vector2 local_offset) const {
    // Passing *this from the override gives placed_copy the concrete type, so the copy isn't cut
    // down to a base class.
    return placed_copy(*this, xform, local_offset);
}

std::shared_ptr<InputEventMouseMotion> InputEventMouseMotion::make(Vector2 position, Vector2 relative,
                                                                   uint32_t button_mask) {
    // velocity and pressure keep their zero defaults, and so does the modifier mask.
    auto e = std::make_shared<InputEventMouseMotion>();
    e->position = e->global_position = position;
    e->relative = relative;
    e->button_mask = button_mask;
    return e;
}

std::string InputEventMouseMotion::as_text() const {
    return "Mouse motion at " + vec_text(position) + " by " + vec_text(relative);
}

std::shared_ptr<InputEvent> InputEventMouseMotion::xformed_by(const Transform2D& xform, Vector2 local_offset) const {
    return placed_copy(*this, xform, local_offset);
}

// --- touch ---

std::shared_ptr<InputEventScreenTouch> InputEventScreenTouch::make(int index, Vector2 position,
                                                                   bool pressed) {
    // canceled and double_tap stay false; a caller that needs them sets them on the returned
    // event.
    auto e = finger_event<InputEventScreenTouch>(index, position);
    e->pressed = pressed;
    return e;
}

std::string InputEventScreenTouch::as_text() const {
    return "Touch " + std::to_string(index) + (pressed ? " down at " : " up at ") + vec_text(position) +
           (canceled ? " (canceled)" : "");
}

std::shared_ptr<InputEvent> InputEventScreenTouch::xformed_by(const Transform2D& xform, Vector2 local_offset) const {
    return placed_copy(*this, xform, local_offset);
}

std::shared_ptr<InputEventScreenDrag> InputEventScreenDrag::make(int index, Vector2 position,
                                                                 Vector2 relative) {
    // velocity isn't derived from relative and stays at its default.
    auto e = finger_event<InputEventScreenDrag>(index, position);
    e->relative = relative;
    return e;
}

std::string InputEventScreenDrag::as_text() const {
    return "Drag " + std::to_string(index) + " at " + vec_text(position) + " by " + vec_text(relative);
}

std::shared_ptr<InputEvent> InputEventScreenDrag::xformed_by(const Transform2D& xform, Vector2 local_offset) const {
    return placed_copy(*this, xform, local_offset);
}

// --- joypad ---

std::shared_ptr<InputEventJoypadButton> InputEventJoypadButton::make(JoyButton button, bool pressed,
                                                                     int device) {
    auto e = std::make_shared<InputEventJoypadButton>();
    e->button_index = button;
    e->pressed = pressed;
    // A synthetic button has no analog reading, so pressure is simply full or zero.
    e->pressure = pressed ? 1.0f : 0.0f;
    e->device = device;
    return e;
}

std::string InputEventJoypadButton::as_text() const {
    return "Joypad button " + std::to_string(int(button_index)) + (pressed ? " pressed" : " released");
}

ActionMatch InputEventJoypadButton::action_match(const InputEvent& event, bool, float) const {
    const auto* jb = event.as<InputEventJoypadButton>();
    if (!jb) return {};
    // Buttons have no modifiers and no travel to measure, so exact_match and the dead zone are
    // unused.
    return pressed_match(jb->button_index == button_index, jb->pressed);
}

bool InputEventJoypadButton::is_match(const InputEvent& event) const {
    const auto* jb = event.as<InputEventJoypadButton>();
    return jb && jb->button_index == button_index;
}

std::shared_ptr<InputEventJoypadMotion> InputEventJoypadMotion::make(JoyAxis axis, float value, int device) {
    auto e = std::make_shared<InputEventJoypadMotion>();
    e->axis = axis;
    e->axis_value = value;
    e->device = device;
    return e;
}

bool InputEventJoypadMotion::is_pressed() const {
    // A fixed threshold in either direction, apart from any action's dead zone: -0.5 counts as
    // pressed and 0.49 does not.
    return std::fabs(finite_or_zero(axis_value)) >= 0.5f;
}

std::string InputEventJoypadMotion::as_text() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Joypad axis %d = %g", int(axis), double(axis_value));
    return buf;
}

// A binding of -1 on an axis with dead zone 0.2 reads a value of -0.6 as pressed, with strength
// (0.6 - 0.2) / (1 - 0.2) = 0.5 and raw strength 0.6. A value of +0.6 still matches, but unpressed
// and with both strengths 0, so a stick flipped straight across releases the first direction.
ActionMatch InputEventJoypadMotion::action_match(const InputEvent& event, bool, float deadzone) const {
    const auto* jm = event.as<InputEventJoypadMotion>();
    if (!jm || jm->axis != axis) return {};
    // The axis matches either way; the other direction reads as released.
    ActionMatch m;
    m.matched = true;
    float value = std::clamp(finite_or_zero(jm->axis_value), -1.0f, 1.0f);
    float magnitude = std::fabs(value);
    // Only the sign of the binding's value counts, with 0 taken as positive. A centred stick
    // belongs to both directions, so neither is treated as the opposite one.
    bool same_direction = ((axis_value < 0) == (value < 0)) || value == 0.0f;
    m.pressed = same_direction && magnitude >= deadzone;
    // Strength is rescaled to start at 0 on the edge of the dead zone and reach 1 at full travel.
    // A dead zone of 1 would divide by zero, so there full travel gives 1 directly.
    if (m.pressed)
        m.strength =
            deadzone >= 1.0f ? 1.0f : std::clamp((magnitude - deadzone) / (1.0f - deadzone), 0.0f, 1.0f);
    // Raw strength skips the dead zone: a value of 0.1 under a dead zone of 0.2 is unpressed with
    // strength 0, yet reports 0.1 here.
    m.raw_strength = same_direction ? magnitude : 0.0f;
    return m;
}

bool InputEventJoypadMotion::is_match(const InputEvent& event) const {
    const auto* jm = event.as<InputEventJoypadMotion>();
    // Two values on the same side are the same binding, so -1 and -0.5 are duplicates while -1 and
    // 1 are two bindings.
    return jm && jm->axis == axis && (jm->axis_value < 0) == (axis_value < 0);
}

// --- action ---

std::shared_ptr<InputEventAction> InputEventAction::make(std::string action, bool pressed, float strength) {
    auto e = std::make_shared<InputEventAction>();
    e->action = std::move(action);
    e->pressed = pressed;
    // Stored as given; action_match brings it into range when it is read.
    e->strength = strength;
    return e;
}

std::string InputEventAction::as_text() const {
    return "Action \"" + action + (pressed ? "\" pressed" : "\" released");
}

ActionMatch InputEventAction::action_match(const InputEvent& event, bool, float) const {
    const auto* a = event.as<InputEventAction>();
    // Names are compared exactly, including case.
    if (!a || a->action != action) return {};
    ActionMatch m;
    m.matched = true;
    m.pressed = a->pressed;
    // A strength of 1.5 reads as 1, a NaN as 0, and a release as 0 whatever strength the event
    // carries.
    m.strength = m.raw_strength = a->pressed ? std::clamp(finite_or_zero(a->strength), 0.0f, 1.0f) : 0.0f;
    return m;
}

bool InputEventAction::is_match(const InputEvent& event) const {
    const auto* a = event.as<InputEventAction>();
    // The name alone identifies the binding; pressed and strength are ignored.
    return a && a->action == action;
}

}  // namespace qrv
