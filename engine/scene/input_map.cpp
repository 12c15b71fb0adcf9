/*
 * Keeps named actions, each with a dead zone and a list of bound events, and decides whether an
 * incoming event triggers one. Lookups go by exact name, and an unknown action gives an empty or
 * default answer instead of an error. Bindings are identified by device plus is_match when they
 * are added, erased or looked for, while triggering uses the looser device rule and action_match
 * in event_get_action_status.
 */
#include "engine/scene/input_map.h"

#include <algorithm>
#include <cmath>

namespace qrv {

void InputMap::add_action(std::string_view action, float deadzone) {
    if (action.empty()) return;
    // Creates the action or finds the existing one; calling this again changes the dead zone and
    // keeps the bindings.
    Action& a = actions_[std::string(action)];
    // Limited to 0 to 1, so 1.5 is stored as 1; NaN and infinity would be meaningless and give the
    // default.
    a.deadzone = std::isfinite(deadzone) ? std::clamp(deadzone, 0.0f, 1.0f) : DEFAULT_DEADZONE;
}

void InputMap::erase_action(std::string_view action) {
    auto it = actions_.find(action);
    if (it != actions_.end()) actions_.erase(it);
}

bool InputMap::has_action(std::string_view action) const {
    return actions_.find(action) != actions_.end();
}

std::vector<std::string> InputMap::get_actions() const {
    std::vector<std::string> out;
    for (const auto& kv : actions_)
        out.push_back(kv.first);
    return out;
}

void InputMap::action_set_deadzone(std::string_view action, float deadzone) {
    auto it = actions_.find(action);
    // Unlike add_action, a non-finite value leaves the current dead zone in place, and an unknown
    // action isn't created.
    if (it == actions_.end() || !std::isfinite(deadzone)) return;
    it->second.deadzone = std::clamp(deadzone, 0.0f, 1.0f);
}

float InputMap::action_get_deadzone(std::string_view action) const {
    auto it = actions_.find(action);
    return it == actions_.end() ? DEFAULT_DEADZONE : it->second.deadzone;
}

void InputMap::action_add_event(std::string_view action, std::shared_ptr<InputEvent> event) {
    if (!event || action.empty()) return;
    auto it = actions_.find(action);
    if (it == actions_.end()) {
        // Binding to an unknown action creates it with the default dead zone. The name isn't empty
        // at this point, so the second lookup finds it.
        add_action(action);
        it = actions_.find(action);
    }
    // The same input on the same device is kept once. A binding for DEVICE_ALL and one for device
    // 0 differ and can stand side by side.
    for (const auto& e : it->second.events)
        if (e->device == event->device && e->is_match(*event)) return;
    // The map shares the event with the caller, so changing it afterwards changes the binding.
    it->second.events.push_back(std::move(event));
}

void InputMap::action_erase_event(std::string_view action, const InputEvent& event) {
    auto it = actions_.find(action);
    if (it == actions_.end()) return;
    // DEVICE_ALL is no wildcard here: the event must carry the same device value as the binding to
    // be erased.
    std::erase_if(it->second.events,
                  [&](const auto& e) { return e->device == event.device && e->is_match(event); });
}

void InputMap::action_erase_events(std::string_view action) {
    auto it = actions_.find(action);
    // The action itself and its dead zone remain.
    if (it != actions_.end()) it->second.events.clear();
}

bool InputMap::action_has_event(std::string_view action, const InputEvent& event) const {
    auto it = actions_.find(action);
    if (it == actions_.end()) return false;
    for (const auto& e : it->second.events)
        if (e->device == event.device && e->is_match(event)) return true;
    return false;
}

std::vector<std::shared_ptr<InputEvent>> InputMap::action_get_events(std::string_view action) const {
    auto it = actions_.find(action);
    // The list is a copy, so the caller can erase bindings while walking it, but the events in it
    // are the stored ones.
    return it == actions_.end() ? std::vector<std::shared_ptr<InputEvent>>{} : it->second.events;
}

bool InputMap::event_is_action(const InputEvent& event, std::string_view action, bool exact_match) const {
    return event_get_action_status(event, action, exact_match).matched;
}

ActionMatch InputMap::event_get_action_status(const InputEvent& event, std::string_view action,
                                              bool exact_match) const {
    // An action event is settled by its own name, before the lookup, so the action needn't exist
    // in this map.
    if (const auto* a = event.as<InputEventAction>()) {
        if (a->action != action) return {};
        return a->action_match(*a, exact_match, 0.0f);
    }
    auto it = actions_.find(action);
    if (it == actions_.end()) return {};
    for (const auto& binding : it->second.events) {
        // An emulated mouse event (device -2) therefore triggers bindings for DEVICE_ALL but not
        // those for device 0.
        if (binding->device != InputEvent::DEVICE_ALL && binding->device != event.device) continue;
        ActionMatch m = binding->action_match(event, exact_match, it->second.deadzone);
        // The first binding that matches decides, pressed or not, so the order of adding matters
        // when several fit one event.
        if (m.matched) return m;
    }
    return {};
}

// Adds to what the map already holds. Running it again duplicates nothing, but sets the dead zones
// of these actions back.
void InputMap::load_defaults() {
    // Bound by position, so the movement keys keep their place on the keyboard under other
    // layouts.
    auto key = [](Key k, uint32_t mods = 0) {
        auto e = InputEventKey::make_physical(k, true, mods);
        e->device = InputEvent::DEVICE_ALL;
        return e;
    };
    auto mouse = [](MouseButton b) {
        auto e = InputEventMouseButton::make(b, true);
        e->device = InputEvent::DEVICE_ALL;
        return e;
    };
    auto pad = [](JoyButton b) { return InputEventJoypadButton::make(b, true, InputEvent::DEVICE_ALL); };
    // The sign of v picks the direction, so one axis can serve two opposite actions.
    auto axis = [](JoyAxis a, float v) { return InputEventJoypadMotion::make(a, v, InputEvent::DEVICE_ALL); };

    add_action("fire");
    action_add_event("fire", mouse(MouseButton::LEFT));
    action_add_event("fire", axis(JoyAxis::TRIGGER_RIGHT, 1.0f));
    add_action("throw_grenade");
    action_add_event("throw_grenade", key(Key::G));
    action_add_event("throw_grenade", pad(JoyButton::RIGHT_SHOULDER));

    // The movement vector applies its own dead zone to the sticks; the actions keep a small one.
    const float MOVE_DEADZONE = 0.2f;
    // With 0.2, a stick at -0.3 presses move_left with strength 0.1 / 0.8 = 0.125.
    add_action("move_left", MOVE_DEADZONE);
    action_add_event("move_left", key(Key::A));
    action_add_event("move_left", key(Key::LEFT));
    action_add_event("move_left", axis(JoyAxis::LEFT_X, -1.0f));
    add_action("move_right", MOVE_DEADZONE);
    action_add_event("move_right", key(Key::D));
    action_add_event("move_right", key(Key::RIGHT));
    action_add_event("move_right", axis(JoyAxis::LEFT_X, 1.0f));
    add_action("move_up", MOVE_DEADZONE);
    action_add_event("move_up", key(Key::W));
    action_add_event("move_up", key(Key::UP));
    // Negative values on the vertical axis mean up.
    action_add_event("move_up", axis(JoyAxis::LEFT_Y, -1.0f));
    add_action("move_down", MOVE_DEADZONE);
    action_add_event("move_down", key(Key::S));
    action_add_event("move_down", key(Key::DOWN));
    action_add_event("move_down", axis(JoyAxis::LEFT_Y, 1.0f));

    add_action("ui_accept");
    action_add_event("ui_accept", key(Key::ENTER));
    action_add_event("ui_accept", key(Key::KP_ENTER));
    action_add_event("ui_accept", key(Key::SPACE));
    action_add_event("ui_accept", pad(JoyButton::A));
    add_action("ui_cancel");
    action_add_event("ui_cancel", key(Key::ESCAPE));
    action_add_event("ui_cancel", key(Key::BACK));
    action_add_event("ui_cancel", pad(JoyButton::B));
    add_action("ui_up");
    action_add_event("ui_up", key(Key::UP));
    action_add_event("ui_up", pad(JoyButton::DPAD_UP));
    add_action("ui_down");
    action_add_event("ui_down", key(Key::DOWN));
    action_add_event("ui_down", pad(JoyButton::DPAD_DOWN));
    add_action("ui_left");
    action_add_event("ui_left", key(Key::LEFT));
    action_add_event("ui_left", pad(JoyButton::DPAD_LEFT));
    add_action("ui_right");
    action_add_event("ui_right", key(Key::RIGHT));
    action_add_event("ui_right", pad(JoyButton::DPAD_RIGHT));
    add_action("ui_focus_next");
    action_add_event("ui_focus_next", key(Key::TAB));
    add_action("ui_focus_prev");
    // Plain Tab above also accepts Shift+Tab unless the match is exact, so code that asks for both
    // actions must test this one first or use exact_match.
    action_add_event("ui_focus_prev", key(Key::TAB, KEY_MASK_SHIFT));
}

}  // namespace qrv
