#pragma once
// Named actions and the events bound to them; one map per tree. An action event ("fire" pressed)
// matches its action directly, so the touch layer can press actions without a binding.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/input_event.h"

namespace qrv {

class InputMap {
  public:
    static constexpr float DEFAULT_DEADZONE = 0.5f;

    void add_action(std::string_view action, float deadzone = DEFAULT_DEADZONE);
    void erase_action(std::string_view action);
    bool has_action(std::string_view action) const;
    std::vector<std::string> get_actions() const;
    // Clamped to 0..1; ignored for an unknown action.
    void action_set_deadzone(std::string_view action, float deadzone);
    float action_get_deadzone(std::string_view action) const;
    // Adds the binding unless an equal one is there; the action is created when missing.
    void action_add_event(std::string_view action, std::shared_ptr<InputEvent> event);
    void action_erase_event(std::string_view action, const InputEvent& event);
    void action_erase_events(std::string_view action);
    bool action_has_event(std::string_view action, const InputEvent& event) const;
    std::vector<std::shared_ptr<InputEvent>> action_get_events(std::string_view action) const;

    bool event_is_action(const InputEvent& event, std::string_view action, bool exact_match = false) const;
    // The first binding (for the event's device) that the event triggers.
    ActionMatch event_get_action_status(const InputEvent& event, std::string_view action,
                                        bool exact_match = false) const;

    // The game's bindings: "fire" (left mouse, right trigger), "throw_grenade" (G, right shoulder),
    // "move_*" (WASD, arrows, left stick), "ui_accept" (Enter, keypad Enter, Space, pad A),
    // "ui_cancel" (Escape, Android back, pad B), "ui_up/down/left/right" (arrows, d-pad),
    // "ui_focus_next" (Tab), "ui_focus_prev" (Shift+Tab).
    void load_defaults();

  private:
    struct Action {
        float deadzone = DEFAULT_DEADZONE;
        std::vector<std::shared_ptr<InputEvent>> events;
    };
    std::map<std::string, Action, std::less<>> actions_;
};

}  // namespace qrv
