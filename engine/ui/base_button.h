#pragma once
// What every button shares: press handling by pointer and keyboard ("ui_accept" on the focused
// button), toggle mode with an exclusive group, a disabled state, and the look state that styles
// are picked by. A press fires on release inside the button by default; a release outside, or a
// press taken over by a scrolling drag, fires nothing.
#include <memory>
#include <string>

#include "engine/core/signal.h"
#include "engine/ui/button_group.h"
#include "engine/ui/control.h"

namespace qrv {

class BaseButton : public Control {
  public:
    enum class DrawMode : uint8_t { NORMAL, PRESSED, HOVER, DISABLED, HOVER_PRESSED };
    enum class ActionMode : uint8_t { BUTTON_PRESS, BUTTON_RELEASE };

    explicit BaseButton(std::string name = {});
    ~BaseButton() override;
    std::string_view get_class() const override { return "BaseButton"; }

    void set_disabled(bool disabled);
    bool is_disabled() const { return disabled_; }
    void set_toggle_mode(bool on);
    bool is_toggle_mode() const { return toggle_mode_; }
    // Toggle buttons only: sets the state and emits toggled (pressing one releases the rest of
    // its group).
    void set_pressed(bool pressed);
    // The same without any signal and without touching the group.
    void set_pressed_no_signal(bool pressed);
    // The toggle state, or for a plain button whether it is being held.
    bool is_pressed() const;
    // Being pressed by the pointer or the keyboard right now.
    bool is_pressing() const { return press_attempt_; }
    void set_action_mode(ActionMode mode) { action_mode_ = mode; }
    ActionMode get_action_mode() const { return action_mode_; }
    void set_keep_pressed_outside(bool keep) { keep_pressed_outside_ = keep; }
    // Mouse buttons that press it (MouseButtonMask bits; left by default).
    void set_button_mask(uint32_t mask) { button_mask_ = mask; }
    void set_button_group(ButtonGroupRef group);
    const ButtonGroupRef& get_button_group() const { return group_; }
    DrawMode get_draw_mode() const;

    // Presses the button from code, as a click would (nothing when disabled).
    void press();

    Signal<> pressed;
    Signal<> button_down;
    Signal<> button_up;
    Signal<bool> toggled;

  protected:
    void _gui_input(InputEvent& event) override;
    void _notification(int what) override;
    virtual void _pressed() {}
    virtual void _toggled(bool pressed) {}

  private:
    void action_event(bool down);
    // False when a handler freed the button.
    bool fire();
    // Releases the rest of the group; false when a handler freed this button.
    bool unpress_group();

    ButtonGroupRef group_;
    uint32_t button_mask_ = 1;
    ActionMode action_mode_ = ActionMode::BUTTON_RELEASE;
    bool disabled_ = false;
    bool toggle_mode_ = false;
    bool toggled_on_ = false;
    bool press_attempt_ = false;
    bool pressing_inside_ = false;
    bool keep_pressed_outside_ = false;
};

}  // namespace qrv
