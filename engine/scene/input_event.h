/*
 * Defines the event classes together with the key, button and axis codes they carry. The same
 * classes serve as incoming events and as bindings stored in an InputMap: the virtual action_match
 * and is_match are called on the binding, and the defaults in the base make a type unusable as a
 * binding until it overrides them. Action queries on an event pass through the map it refers to,
 * so set_input_map has to come before them for anything but an action event. Concrete types supply
 * clone and as_text, and pointer types also supply xformed_by.
 */
#pragma once
// Input events: what the device layer produces and what nodes receive. Events are handed around as
// std::shared_ptr<InputEvent>; the static make() helpers build synthetic ones for tests and for the
// touch layer. Key codes carry SDL2's keycode values, so the device layer converts by a cast.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/transform2d.h"
#include "engine/core/vector2.h"

namespace qrv {

// A forward declaration is enough here because the event holds just a weak_ptr to it.
class InputMap;

// SDL2 keycode values (printable keys are their ASCII code; the rest are scancode | 1 << 30).
enum class Key : int32_t {
    // Means no key; InputEventKey's matching skips a code with this value.
    NONE = 0,
    BACKSPACE = 8,
    TAB = 9,
    ENTER = 13,
    ESCAPE = 27,
    SPACE = 32,
    QUOTE = 39,
    COMMA = 44,
    MINUS = 45,
    PERIOD = 46,
    SLASH = 47,
    KEY_0 = 48,
    // The digits run on from 48 and the letters from 97, in ASCII order, so the entries without a
    // value must stay in sequence.
    KEY_1,
    KEY_2,
    KEY_3,
    KEY_4,
    KEY_5,
    KEY_6,
    KEY_7,
    KEY_8,
    KEY_9,
    SEMICOLON = 59,
    EQUAL = 61,
    BRACKETLEFT = 91,
    BACKSLASH = 92,
    BRACKETRIGHT = 93,
    QUOTELEFT = 96,
    // Letters use the lower-case code whether or not Shift is held; Shift is carried in the
    // modifier flags.
    A = 97,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    DEL = 127,
    // From here the values have bit 30 set: scancode 0x39 becomes 0x40000039.
    CAPSLOCK = 0x40000039,
    // F2 to F12 count up from here, and the key's text is computed by subtracting F1, so nothing
    // may be inserted between them.
    F1 = 0x4000003A,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    PRINT = 0x40000046,
    SCROLLLOCK = 0x40000047,
    PAUSE = 0x40000048,
    INSERT = 0x40000049,
    HOME = 0x4000004A,
    PAGEUP = 0x4000004B,
    END = 0x4000004D,
    PAGEDOWN = 0x4000004E,
    RIGHT = 0x4000004F,
    LEFT = 0x40000050,
    DOWN = 0x40000051,
    UP = 0x40000052,
    NUMLOCK = 0x40000053,
    KP_DIVIDE = 0x40000054,
    KP_MULTIPLY = 0x40000055,
    KP_SUBTRACT = 0x40000056,
    KP_ADD = 0x40000057,
    KP_ENTER = 0x40000058,
    // The keypad digits run 1 to 9 and then 0, which puts KP_0 at 0x40000062, just before
    // KP_PERIOD.
    KP_1 = 0x40000059,
    KP_2,
    KP_3,
    KP_4,
    KP_5,
    KP_6,
    KP_7,
    KP_8,
    KP_9,
    KP_0,
    KP_PERIOD = 0x40000063,
    MENU = 0x40000065,
    // Left and right modifiers are separate keys: matching compares values, so a binding to CTRL
    // isn't triggered by RIGHT_CTRL. The unprefixed names are the left-hand keys.
    CTRL = 0x400000E0,
    SHIFT = 0x400000E1,
    ALT = 0x400000E2,
    META = 0x400000E3,
    RIGHT_CTRL = 0x400000E4,
    RIGHT_SHIFT = 0x400000E5,
    RIGHT_ALT = 0x400000E6,
    RIGHT_META = 0x400000E7,
    BACK = 0x4000010E,  // the Android back button
};

// The values are used as numbers: mouse_button_mask shifts by them and the button's text is looked
// up by them. Wheel steps are buttons too, so they can be bound to actions like any other.
enum class MouseButton : int32_t {
    NONE = 0,
    LEFT = 1,
    RIGHT = 2,
    MIDDLE = 3,
    WHEEL_UP = 4,
    WHEEL_DOWN = 5,
    WHEEL_LEFT = 6,
    WHEEL_RIGHT = 7,
    XBUTTON1 = 8,
    XBUTTON2 = 9,
};

// Bits of InputEventMouse::button_mask.
enum MouseButtonMask : uint32_t {
    // Names for the first three bits; mouse_button_mask produces bits for the remaining buttons by
    // the same rule.
    MOUSE_BUTTON_MASK_LEFT = 1u << 0,
    MOUSE_BUTTON_MASK_RIGHT = 1u << 1,
    MOUSE_BUTTON_MASK_MIDDLE = 1u << 2,
};
// Bit number is the button value minus 1: MIDDLE (3) gives 1 << 2 = 4 and XBUTTON2 (9) gives 1 <<
// 8 = 256. The range check returns 0 for NONE and unknown values, which also avoids a shift by a
// negative count.
constexpr uint32_t mouse_button_mask(MouseButton b) {
    return (b >= MouseButton::LEFT && b <= MouseButton::XBUTTON2) ? 1u << (int32_t(b) - 1) : 0u;
}

// Numbered in the order of SDL2's game controller buttons, so the sequence must not change.
enum class JoyButton : int32_t {
    INVALID = -1,
    A = 0,
    B,
    X,
    Y,
    BACK,
    GUIDE,
    START,
    LEFT_STICK,
    RIGHT_STICK,
    LEFT_SHOULDER,
    RIGHT_SHOULDER,
    DPAD_UP,
    DPAD_DOWN,
    DPAD_LEFT,
    DPAD_RIGHT
};
// Numbered in the order of SDL2's game controller axes. INVALID is the default of a new event.
enum class JoyAxis : int32_t {
    INVALID = -1,
    LEFT_X = 0,
    LEFT_Y,
    RIGHT_X,
    RIGHT_Y,
    TRIGGER_LEFT,
    TRIGGER_RIGHT
};

// Result of matching an incoming event against a bound one.
struct ActionMatch {
    // The binding concerns this event, whether it was pressed or released; the other fields mean
    // something only when this is true.
    bool matched = false;
    bool pressed = false;
    // From 0 to 1, measured from the edge of the dead zone for analog axes.
    float strength = 0.0f;
    // The same reading before the dead zone is applied, so it can be above 0 while pressed is
    // false.
    float raw_strength = 0.0f;
};

// Base of all events, handled through shared pointers and told apart at run time with as<T>(). It
// is abstract: each concrete type must be able to copy and describe itself.
class InputEvent {
  public:
    static constexpr int DEVICE_ALL = -1;       // a binding for every device
    static constexpr int DEVICE_EMULATED = -2;  // mouse events made from touches and the reverse

    virtual ~InputEvent() = default;
    // The overrides copy the whole concrete object, so the copy has the same device and refers to
    // the same input map.
    virtual std::shared_ptr<InputEvent> clone() const = 0;

    // In a binding this selects which device may trigger it, and DEVICE_ALL accepts any; in an
    // incoming event it is the source.
    int device = 0;

    // Stays false for mouse motion and drags, which have no pressed state.
    virtual bool is_pressed() const { return false; }
    virtual bool is_echo() const { return false; }
    virtual std::string as_text() const = 0;

    // Actions are looked up in the map of the tree that delivered the event; an action event answers
    // for its own action without a map. Without a map other events match nothing.
    bool is_action(std::string_view action, bool exact_match = false) const;
    // By default a key repeat isn't a press. exact_match additionally refuses modifiers that the
    // binding doesn't name.
    bool is_action_pressed(std::string_view action, bool allow_echo = false, bool exact_match = false) const;
    bool is_action_released(std::string_view action, bool exact_match = false) const;
    float get_action_strength(std::string_view action, bool exact_match = false) const;
    ActionMatch get_action_status(std::string_view action, bool exact_match = false) const;
    // Held weakly, so an event kept for later doesn't keep the map alive; once the map is gone,
    // queries behave as if none had been set.
    void set_input_map(std::weak_ptr<const InputMap> map) { map_ = std::move(map); }

    // This event as a binding: does `event` trigger it? (`deadzone` applies to analog axes.)
    virtual ActionMatch action_match(const InputEvent& event, bool exact_match, float deadzone) const {
        // Mouse motion, touches and drags keep this default, so adding one to an action never
        // triggers it.
        return {};
    }
    // Same binding (for erasing and de-duplicating bindings).
    virtual bool is_match(const InputEvent& event) const { return false; }

    // A copy with positions moved into another space (viewports, canvas layers).
    virtual std::shared_ptr<InputEvent> xformed_by(const Transform2D& xform,
                                                   Vector2 local_offset = {}) const {
        // Right for events without a position, such as keys and joypad input; callers can
        // transform any event without checking its type.
        return clone();
    }

    template <class T>
    T* as() {
        // Returns null when the event is of another type, and also accepts intermediate classes:
        // as<InputEventMouse>() finds both buttons and motion.
        return dynamic_cast<T*>(this);
    }
    template <class T>
    const T* as() const {
        return dynamic_cast<const T*>(this);
    }

  private:
    std::weak_ptr<const InputMap> map_;
};

enum KeyModifierMask : uint32_t {
    KEY_MASK_SHIFT = 1u << 0,
    KEY_MASK_CTRL = 1u << 1,
    KEY_MASK_ALT = 1u << 2,
    KEY_MASK_META = 1u << 3,
};

// Adds the state of the four modifier keys, kept as separate flags and converted to a
// KeyModifierMask when two events are compared.
class InputEventWithModifiers : public InputEvent {
  public:
    bool shift_pressed = false;
    bool ctrl_pressed = false;
    bool alt_pressed = false;
    bool meta_pressed = false;

    // Builds the mask from the flags on each call, so the flags can be changed directly without
    // anything going stale.
    uint32_t get_modifiers_mask() const;
    void set_modifiers_mask(uint32_t mask);

  protected:
    // Bound modifiers must be held on a press (extra ones are fine unless exact).
    bool modifiers_match(const InputEventWithModifiers& event, bool exact_match) const;
    std::string modifiers_text() const;
};

// A key press, repeat or release. Used as a binding, it goes by keycode if that is set and by
// physical_keycode otherwise.
class InputEventKey : public InputEventWithModifiers {
  public:
    Key keycode = Key::NONE;           // layout-dependent key
    Key physical_keycode = Key::NONE;  // position on a US keyboard
    // Not consulted by matching or as_text, and left at 0 by the make helpers.
    uint32_t unicode = 0;
    bool pressed = false;
    // A repeat of a held key: it has pressed set as well, and is_action_pressed filters it out by
    // default.
    bool echo = false;

    static std::shared_ptr<InputEventKey> make(Key key, bool pressed, bool echo = false,
                                               uint32_t modifiers = 0);
    // A binding by key position rather than by the printed letter.
    static std::shared_ptr<InputEventKey> make_physical(Key key, bool pressed = true, uint32_t modifiers = 0);

    std::shared_ptr<InputEvent> clone() const override { return std::make_shared<InputEventKey>(*this); }
    bool is_pressed() const override { return pressed; }
    bool is_echo() const override { return echo; }
    std::string as_text() const override;
    ActionMatch action_match(const InputEvent& event, bool exact_match, float deadzone) const override;
    bool is_match(const InputEvent& event) const override;
};

// Shared state of buttons and motion. It leaves clone and as_text undefined, so it can't be
// created by itself.
class InputEventMouse : public InputEventWithModifiers {
  public:
    uint32_t button_mask = 0;
    Vector2 position;         // in the receiving view
    // Not touched by xformed_by, so it still gives the window position after the event has passed
    // through several views.
    Vector2 global_position;  // in the window
};

class InputEventMouseButton : public InputEventMouse {
  public:
    MouseButton button_index = MouseButton::NONE;
    bool pressed = false;
    // Carried along for receivers; action matching doesn't look at it, and a canceled release
    // still counts as a release.
    bool canceled = false;
    bool double_click = false;
    // Matching ignores it, so a wheel step gives an action strength of 1 or 0 whatever the amount.
    float factor = 1.0f;  // wheel amount

    static std::shared_ptr<InputEventMouseButton> make(MouseButton button, bool pressed,
                                                       Vector2 position = {}, uint32_t modifiers = 0);

    std::shared_ptr<InputEvent> clone() const override {
        return std::make_shared<InputEventMouseButton>(*this);
    }
    bool is_pressed() const override { return pressed; }
    std::string as_text() const override;
    ActionMatch action_match(const InputEvent& event, bool exact_match, float deadzone) const override;
    bool is_match(const InputEvent& event) const override;
    std::shared_ptr<InputEvent> xformed_by(const Transform2D& xform,
                                           Vector2 local_offset = {}) const override;
};

class InputEventMouseMotion : public InputEventMouse {
  public:
    // Motion since an earlier position; xformed_by rotates and scales it but doesn't shift it.
    Vector2 relative;
    Vector2 velocity;
    float pressure = 0.0f;

    static std::shared_ptr<InputEventMouseMotion> make(Vector2 position, Vector2 relative = {},
                                                       uint32_t button_mask = 0);

    std::shared_ptr<InputEvent> clone() const override {
        return std::make_shared<InputEventMouseMotion>(*this);
    }
    std::string as_text() const override;
    std::shared_ptr<InputEvent> xformed_by(const Transform2D& xform,
                                           Vector2 local_offset = {}) const override;
};

// A finger going down or up. It has no modifiers and isn't usable as a binding.
class InputEventScreenTouch : public InputEvent {
  public:
    int index = 0;  // finger
    Vector2 position;
    bool pressed = false;
    bool canceled = false;
    bool double_tap = false;

    static std::shared_ptr<InputEventScreenTouch> make(int index, Vector2 position, bool pressed);

    std::shared_ptr<InputEvent> clone() const override {
        return std::make_shared<InputEventScreenTouch>(*this);
    }
    bool is_pressed() const override { return pressed; }
    std::string as_text() const override;
    std::shared_ptr<InputEvent> xformed_by(const Transform2D& xform,
                                           Vector2 local_offset = {}) const override;
};

class InputEventScreenDrag : public InputEvent {
  public:
    // The finger that moves, numbered as in InputEventScreenTouch, which lets a receiver pair a
    // drag with its touch.
    int index = 0;
    Vector2 position;
    Vector2 relative;
    Vector2 velocity;

    static std::shared_ptr<InputEventScreenDrag> make(int index, Vector2 position, Vector2 relative = {});

    std::shared_ptr<InputEvent> clone() const override {
        return std::make_shared<InputEventScreenDrag>(*this);
    }
    std::string as_text() const override;
    std::shared_ptr<InputEvent> xformed_by(const Transform2D& xform,
                                           Vector2 local_offset = {}) const override;
};

class InputEventJoypadButton : public InputEvent {
  public:
    JoyButton button_index = JoyButton::INVALID;
    bool pressed = false;
    // Informational: the action strength is taken from pressed, not from here.
    float pressure = 0.0f;

    static std::shared_ptr<InputEventJoypadButton> make(JoyButton button, bool pressed, int device = 0);

    std::shared_ptr<InputEvent> clone() const override {
        return std::make_shared<InputEventJoypadButton>(*this);
    }
    bool is_pressed() const override { return pressed; }
    std::string as_text() const override;
    ActionMatch action_match(const InputEvent& event, bool exact_match, float deadzone) const override;
    bool is_match(const InputEvent& event) const override;
};

class InputEventJoypadMotion : public InputEvent {
  public:
    JoyAxis axis = JoyAxis::INVALID;
    // Values outside the range and non-finite ones are accepted here and corrected when matched.
    float axis_value = 0.0f;  // -1..1

    static std::shared_ptr<InputEventJoypadMotion> make(JoyAxis axis, float value, int device = 0);

    std::shared_ptr<InputEvent> clone() const override {
        return std::make_shared<InputEventJoypadMotion>(*this);
    }
    bool is_pressed() const override;
    std::string as_text() const override;
    // As a binding the sign of axis_value picks the direction.
    ActionMatch action_match(const InputEvent& event, bool exact_match, float deadzone) const override;
    bool is_match(const InputEvent& event) const override;
};

// A synthetic event that names an action directly, with no key or button behind it. Queries
// compare that name, so it works even for an action that no map defines.
class InputEventAction : public InputEvent {
  public:
    std::string action;
    bool pressed = false;
    // Counts only while pressed; a release reads as strength 0.
    float strength = 1.0f;

    static std::shared_ptr<InputEventAction> make(std::string action, bool pressed, float strength = 1.0f);

    std::shared_ptr<InputEvent> clone() const override { return std::make_shared<InputEventAction>(*this); }
    bool is_pressed() const override { return pressed; }
    std::string as_text() const override;
    ActionMatch action_match(const InputEvent& event, bool exact_match, float deadzone) const override;
    bool is_match(const InputEvent& event) const override;
};

}  // namespace qrv
