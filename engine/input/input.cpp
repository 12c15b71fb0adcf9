/*
 * Turns input events into queryable state and passes them on to the scene tree. An event that
 * arrives outside a frame is dispatched at once; one that arrives during a frame or another
 * dispatch waits in buffer_, which the tree's physics and idle signals drain. Dispatch updates the
 * state, pushes the event to the tree, then may create a matching mouse or touch event that goes
 * back in through the same entry point. Each action remembers its contributing sources separately,
 * and the queries read the merged result.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/game.h"
#include "engine/scene/input_map.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"

namespace qrv {

namespace {

// Source ids: the kind in the top byte, the control below it.
constexpr uint64_t SOURCE_KEY = 1ull << 56;
constexpr uint64_t SOURCE_MOUSE = 2ull << 56;
constexpr uint64_t SOURCE_JOY_BUTTON = 3ull << 56;
constexpr uint64_t SOURCE_JOY_AXIS = 4ull << 56;
// Action events and calls from code each have one id with no control part, so releasing an action
// through one does not cancel a press made through the other.
constexpr uint64_t SOURCE_ACTION_EVENT = 5ull << 56;
constexpr uint64_t SOURCE_CODE = 6ull << 56;

// Nested events (sent by handlers of an event) are flushed right after it, a bounded number of rounds so
// that handlers feeding each other cannot hang the frame.
constexpr int MAX_FLUSH_ROUNDS = 16;

// Returns false, leaving source untouched, for event kinds that cannot drive an action.
bool source_of(const InputEvent& event, uint64_t& source) {
    if (auto* k = event.as<InputEventKey>()) {
        // The physical key names the same control even if its layout meaning changes between press
        // and release; the keycode is used only when there is no physical one.
        Key code = k->physical_keycode != Key::NONE ? k->physical_keycode : k->keycode;
        source = SOURCE_KEY | uint32_t(code);
    } else if (auto* b = event.as<InputEventMouseButton>()) {
        source = SOURCE_MOUSE | uint32_t(b->button_index);
    } else if (auto* j = event.as<InputEventJoypadButton>()) {
        // The device sits above the 16-bit control number, so two pads never share a source:
        // device 1, button 3 gives 0x0300000000010003.
        source = SOURCE_JOY_BUTTON | (uint64_t(uint32_t(event.device)) << 16) | uint16_t(j->button_index);
    } else if (auto* m = event.as<InputEventJoypadMotion>()) {
        source = SOURCE_JOY_AXIS | (uint64_t(uint32_t(event.device)) << 16) | uint16_t(m->axis);
    } else if (event.as<InputEventAction>()) {
        source = SOURCE_ACTION_EVENT;
    } else {
        return false;
    }
    return true;
}

float clamp_strength(float s) {
    // std::clamp would let NaN through, so non-finite values become 0 first; that includes
    // infinity.
    return std::isfinite(s) ? std::clamp(s, 0.0f, 1.0f) : 0.0f;
}

bool is_wheel(MouseButton b) {
    // Relies on the wheel buttons being contiguous in the enum.
    return b >= MouseButton::WHEEL_UP && b <= MouseButton::WHEEL_RIGHT;
}

}  // namespace

Input::Input(SceneTree& tree) : tree_(tree), self_(std::make_shared<Input*>(this)) {
    // The callbacks hold only a weak reference to the token, so a signal fired after this object
    // is destroyed finds nothing to lock and does nothing.
    std::weak_ptr<Input*> self = self_;
    auto flush = [self] {
        if (auto input = self.lock()) (*input)->flush_buffered_events();
    };
    tree.physics_frame.connect(flush);
    tree.idle_frame.connect(flush);
}

// The tree may already be gone (a game frees its services after its tree): only the token goes.
Input::~Input() = default;

// Null when there is no tree or the tree has no game.
Input* Input::of(const SceneTree* tree) {
    if (!tree || !tree->game()) return nullptr;
    return tree->game()->service<Input>();
}

// --- feeding ---

void Input::parse_input_event(std::shared_ptr<InputEvent> event) {
    if (!event) return;
    // Queuing keeps a handler's new event from being delivered in the middle of the current one.
    if (dispatching_ || tree_.is_in_frame()) {
        buffer_.push_back(std::move(event));
        return;
    }
    dispatch(event);
    // Events still queued after the last round stay in buffer_ for a later flush.
    for (int round = 0; round < MAX_FLUSH_ROUNDS && !buffer_.empty(); ++round)
        flush_buffered_events();
}

void Input::flush_buffered_events() {
    if (dispatching_) return;
    std::vector<std::shared_ptr<InputEvent>> events;
    // Takes the current batch out first, so events queued by handlers go into an empty buffer_
    // instead of growing the vector being walked.
    events.swap(buffer_);
    for (auto& e : events)
        dispatch(e);
}

void Input::dispatch(const std::shared_ptr<InputEvent>& event) {
    // Must come before the push, so that handlers querying this object already see the event's
    // effect.
    update_state(*event);
    dispatching_ = true;
    tree_.push_input(event);
    // Cleared before emulation, so that outside a frame the emulated event is dispatched
    // immediately instead of queued.
    dispatching_ = false;
    emulate(*event);
}

void Input::update_state(const InputEvent& event) {
    if (auto* k = event.as<InputEventKey>()) {
        if (!k->echo) {
            if (k->pressed) {
                if (k->keycode != Key::NONE) keys_.insert(int32_t(k->keycode));
                if (k->physical_keycode != Key::NONE) physical_keys_.insert(int32_t(k->physical_keycode));
            } else {
                // NONE is never inserted, so erasing it for a release that lacks one of the codes
                // has no effect.
                keys_.erase(int32_t(k->keycode));
                physical_keys_.erase(int32_t(k->physical_keycode));
            }
        }
    } else if (auto* b = event.as<InputEventMouseButton>()) {
        // Wheel steps stay out of the mask and so never count as held buttons.
        if (!is_wheel(b->button_index)) {
            uint32_t bit = mouse_button_mask(b->button_index);
            mouse_mask_ = b->pressed ? (mouse_mask_ | bit) : (mouse_mask_ & ~bit);
        }
        mouse_position_ = b->position;
    } else if (auto* m = event.as<InputEventMouseMotion>()) {
        mouse_position_ = m->position;
    } else if (auto* t = event.as<InputEventScreenTouch>()) {
        if (t->pressed)
            touches_[t->index] = t->position;
        else
            touches_.erase(t->index);
    } else if (auto* d = event.as<InputEventScreenDrag>()) {
        // A drag only moves a touch that is already down. Creating one here could leave a touch
        // that no release removes.
        if (auto it = touches_.find(d->index); it != touches_.end()) it->second = d->position;
    }
    update_actions(event);
}

void Input::update_actions(const InputEvent& event) {
    uint64_t source = 0;
    if (!source_of(event, source)) return;
    if (event.is_echo()) return;
    const InputMap& map = tree_.input_map();
    const InputEventAction* action_event = event.as<InputEventAction>();
    if (action_event) {
        // A released action has no strength, whatever the event carries.
        const float s = action_event->pressed ? clamp_strength(action_event->strength) : 0.0f;
        // Applied directly, so an action event works even for an action the map does not list.
        set_source(action_event->action, source, action_event->pressed, s, s);
    }
    for (const std::string& action : map.get_actions()) {
        // Already set above under the same source; a map match would overwrite its strength.
        if (action_event && action == action_event->action) continue;
        ActionMatch m = map.event_get_action_status(event, action);
        if (!m.matched) continue;
        set_source(action, source, m.pressed, clamp_strength(m.strength), clamp_strength(m.raw_strength));
    }
}

void Input::set_source(std::string_view action, SourceId source, bool pressed, float strength, float raw) {
    // An unpressed source with raw strength is kept too: raw 0.3 inside the dead zone is stored
    // with strength 0, so get_vector can still apply its own dead zone to it.
    bool keep = pressed || raw > 0.0f;
    auto it = actions_.find(action);
    if (it == actions_.end()) {
        // Releasing an unknown action creates no entry. Once created, entries stay, because they
        // carry the release frames.
        if (!keep) return;
        it = actions_.emplace(std::string(action), ActionState{}).first;
    }
    ActionState& state = it->second;
    if (keep)
        state.sources[source] = {pressed ? strength : 0.0f, raw, pressed};
    else
        state.sources.erase(source);
    refresh_action(state);
}

void Input::refresh_action(ActionState& state) {
    bool pressed = false;
    float strength = 0.0f, raw = 0.0f;
    for (auto& [id, s] : state.sources) {
        pressed = pressed || s.pressed;
        // Sources merge by maximum, not by sum: two at 0.5 give 0.5.
        strength = std::max(strength, s.strength);
        raw = std::max(raw, s.raw_strength);
    }
    state.strength = strength;
    state.raw_strength = raw;
    // Frames are stamped only when the merged state flips. A second key for a held action is not a
    // new press, and letting go of one of two keys is not a release.
    if (pressed == state.pressed) return;
    state.pressed = pressed;
    if (pressed) {
        state.pressed_process_frame = tree_.get_process_frames();
        state.pressed_physics_frame = tree_.get_physics_frames();
    } else {
        state.released_process_frame = tree_.get_process_frames();
        state.released_physics_frame = tree_.get_physics_frames();
    }
}

void Input::emulate(const InputEvent& event) {
    // Stops the loop that would arise with both options on, where touch makes mouse and mouse
    // makes touch again.
    if (event.device == InputEvent::DEVICE_EMULATED) return;
    if (emulate_mouse_from_touch_) {
        // Only the first finger drives the mouse, since there is just one pointer.
        if (auto* t = event.as<InputEventScreenTouch>(); t && t->index == 0) {
            auto b = std::make_shared<InputEventMouseButton>();
            b->device = InputEvent::DEVICE_EMULATED;
            b->button_index = MouseButton::LEFT;
            b->pressed = t->pressed;
            b->canceled = t->canceled;
            b->double_click = t->double_tap;
            b->position = b->global_position = t->position;
            // Computed here because mouse_mask_ changes only once the emulated event is itself
            // dispatched.
            b->button_mask =
                t->pressed ? (mouse_mask_ | MOUSE_BUTTON_MASK_LEFT) : (mouse_mask_ & ~MOUSE_BUTTON_MASK_LEFT);
            parse_input_event(std::move(b));
            return;
        }
        if (auto* d = event.as<InputEventScreenDrag>(); d && d->index == 0) {
            auto m = std::make_shared<InputEventMouseMotion>();
            m->device = InputEvent::DEVICE_EMULATED;
            m->position = m->global_position = d->position;
            m->relative = d->relative;
            m->velocity = d->velocity;
            m->button_mask = mouse_mask_ | MOUSE_BUTTON_MASK_LEFT;
            parse_input_event(std::move(m));
            return;
        }
    }
    if (emulate_touch_from_mouse_) {
        if (auto* b = event.as<InputEventMouseButton>(); b && b->button_index == MouseButton::LEFT) {
            auto t = std::make_shared<InputEventScreenTouch>();
            t->device = InputEvent::DEVICE_EMULATED;
            t->index = 0;
            t->position = b->position;
            t->pressed = b->pressed;
            t->canceled = b->canceled;
            t->double_tap = b->double_click;
            parse_input_event(std::move(t));
            return;
        }
        // Motion without the left button is skipped: a drag needs a finger down.
        if (auto* m = event.as<InputEventMouseMotion>(); m && (m->button_mask & MOUSE_BUTTON_MASK_LEFT)) {
            auto d = std::make_shared<InputEventScreenDrag>();
            d->device = InputEvent::DEVICE_EMULATED;
            d->index = 0;
            d->position = m->position;
            d->relative = m->relative;
            d->velocity = m->velocity;
            parse_input_event(std::move(d));
        }
    }
}

// --- focus and pause ---

void Input::release_all() {
    // Outside a dispatch, this applies queued presses before the clearing below, so they cannot
    // bring an action back afterwards.
    flush_buffered_events();
    for (auto& [name, state] : actions_) {
        // The entry is refreshed, not erased, so a held action gets its release stamp and
        // is_action_just_released reports it.
        state.sources.clear();
        refresh_action(state);
    }
    keys_.clear();
    physical_keys_.clear();
    mouse_mask_ = 0;
    touches_.clear();
}

void Input::notify(int what) {
    // Released before the nodes are told, so their handlers find nothing held.
    if (what == Node::NOTIFICATION_APPLICATION_FOCUS_OUT || what == Node::NOTIFICATION_APPLICATION_PAUSED)
        release_all();
    if (Node* root = tree_.get_root()) root->propagate_notification(what);
}

void Input::notify_focus(bool focused) {
    notify(focused ? Node::NOTIFICATION_APPLICATION_FOCUS_IN : Node::NOTIFICATION_APPLICATION_FOCUS_OUT);
}

void Input::notify_paused(bool paused) {
    notify(paused ? Node::NOTIFICATION_APPLICATION_PAUSED : Node::NOTIFICATION_APPLICATION_RESUMED);
}

// --- actions ---

void Input::action_press(std::string_view action, float strength) {
    float s = clamp_strength(strength);
    // A strength of 0 or a non-finite one acts as a release of the code source.
    set_source(action, SOURCE_CODE, s > 0.0f, s, s);
}

void Input::action_release(std::string_view action) {
    // Removes only the code source; a key held for the same action keeps it pressed.
    set_source(action, SOURCE_CODE, false, 0.0f, 0.0f);
}

const Input::ActionState* Input::find(std::string_view action) const {
    auto it = actions_.find(action);
    // Null means the action has had no input yet, which the queries report as unpressed with
    // strength 0.
    return it == actions_.end() ? nullptr : &it->second;
}

bool Input::is_just(uint64_t process_frame, uint64_t physics_frame) const {
    // Physics and process frames are counted separately, so a press is compared with the counter
    // of the kind of frame that is asking.
    return tree_.is_in_physics_frame() ? physics_frame == tree_.get_physics_frames()
                                       : process_frame == tree_.get_process_frames();
}

bool Input::is_action_pressed(std::string_view action) const {
    const ActionState* s = find(action);
    return s && s->pressed;
}

bool Input::is_action_just_pressed(std::string_view action) const {
    const ActionState* s = find(action);
    // Also requires the action to be still down: a press and release within one frame reports only
    // the release.
    return s && s->pressed && is_just(s->pressed_process_frame, s->pressed_physics_frame);
}

bool Input::is_action_just_released(std::string_view action) const {
    const ActionState* s = find(action);
    return s && !s->pressed && is_just(s->released_process_frame, s->released_physics_frame);
}

float Input::get_action_strength(std::string_view action) const {
    const ActionState* s = find(action);
    return s ? s->strength : 0.0f;
}

float Input::get_action_raw_strength(std::string_view action) const {
    const ActionState* s = find(action);
    return s ? s->raw_strength : 0.0f;
}

float Input::get_axis(std::string_view negative, std::string_view positive) const {
    // Opposite directions held equally cancel to 0.
    return get_action_strength(positive) - get_action_strength(negative);
}

float Input::action_deadzone(std::string_view action) const {
    const InputMap& map = tree_.input_map();
    return map.has_action(action) ? map.action_get_deadzone(action) : InputMap::DEFAULT_DEADZONE;
}

Vector2 Input::get_vector(std::string_view negative_x, std::string_view positive_x,
                          std::string_view negative_y, std::string_view positive_y, float deadzone) const {
    // Uses raw strengths so that the dead zone is applied once, to the whole vector, and not to
    // each axis beforehand.
    Vector2 v(get_action_raw_strength(positive_x) - get_action_raw_strength(negative_x),
              get_action_raw_strength(positive_y) - get_action_raw_strength(negative_y));
    // Written as a negation so that NaN, like a negative value, selects the average of the four
    // actions' dead zones.
    if (!(deadzone >= 0.0f))
        deadzone = 0.25f * (action_deadzone(negative_x) + action_deadzone(positive_x) +
                            action_deadzone(negative_y) + action_deadzone(positive_y));
    // Keeps the divisor 1 - deadzone above zero.
    deadzone = std::min(deadzone, 0.999f);
    float length = v.length();
    // The equality also catches length 0 with a dead zone of 0, which would otherwise divide by
    // zero.
    if (length <= deadzone) return {};
    // Two full directions give (1, 1), which becomes about (0.707, 0.707), so diagonals are no
    // stronger. Below full length, a dead zone of 0.2 turns (0.6, 0) into (0.5, 0).
    if (length > 1.0f) return v / length;
    // Rescaled so that the strength grows from 0 at the dead zone's edge to 1 at full tilt.
    return v * ((length - deadzone) / (1.0f - deadzone) / length);
}

// --- keys and mouse ---

bool Input::is_key_pressed(Key key) const {
    return keys_.count(int32_t(key)) != 0;
}

bool Input::is_physical_key_pressed(Key key) const {
    return physical_keys_.count(int32_t(key)) != 0;
}

bool Input::is_anything_pressed() const {
    if (!keys_.empty() || !physical_keys_.empty() || mouse_mask_ != 0 || !touches_.empty()) return true;
    // Covers actions held by code or a joypad; a joypad button that matches no action is not
    // counted.
    for (auto& [name, s] : actions_)
        if (s.pressed) return true;
    return false;
}

bool Input::is_mouse_button_pressed(MouseButton button) const {
    uint32_t bit = mouse_button_mask(button);
    return bit != 0 && (mouse_mask_ & bit) != 0;
}

void Input::set_mouse_mode(MouseMode mode) {
    if (mode == mouse_mode_) return;
    // Stored before the hook runs, so a hook that sets the same mode again returns early instead
    // of recursing.
    mouse_mode_ = mode;
    if (mouse_mode_hook_) mouse_mode_hook_(mode);
}

}  // namespace qrv
