#pragma once
// The input state of one scene tree: which actions, keys and mouse buttons are held, with what strength,
// and since which frame. Device events and synthetic ones enter through parse_input_event(): the state
// is updated first, then the event goes through the tree's input stages, so handlers already see the
// new state. Touches can stand in for the mouse (and the mouse for touches) as the platform's switch.
// Losing the application's focus or being paused lets go of everything held. One per tree, reached
// through the tree's game (Input::of); main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/vector2.h"
#include "engine/scene/input_event.h"

namespace qrv {

class SceneTree;

enum class MouseMode : uint8_t { VISIBLE, HIDDEN, CAPTURED, CONFINED };

class Input {
  public:
    // The tree must outlive this object (a Game keeps both and frees services after the tree, so the
    // destructor never touches the tree).
    explicit Input(SceneTree& tree);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // The Input of the game that owns `tree`, or null.
    static Input* of(const SceneTree* tree);

    // --- feeding events ---
    // Updates the state and sends the event through the tree's stages. Inside a frame the event waits
    // for flush_buffered_events(): the device pump calls it before each frame, and the tree's next
    // physics step or process stage (whichever comes first) does it otherwise, so "just pressed" lines
    // up with a frame.
    void parse_input_event(std::shared_ptr<InputEvent> event);
    void flush_buffered_events();
    int get_buffered_event_count() const { return int(buffer_.size()); }

    // An application or window notice (Node::NOTIFICATION_*) for every node of the tree. Losing the
    // application's focus or being paused (mobile background) first lets go of everything held.
    void notify(int what);
    void notify_focus(bool focused);
    void notify_paused(bool paused);
    // Releases every held action, key and mouse button (no events are sent) and forgets the touches.
    void release_all();

    // --- actions ---
    // Held by code with an analog strength (0..1; 0 or less releases), alongside any device holding it.
    void action_press(std::string_view action, float strength = 1.0f);
    void action_release(std::string_view action);
    bool is_action_pressed(std::string_view action) const;
    // Pressed in the current frame (in a physics step: since the previous step).
    bool is_action_just_pressed(std::string_view action) const;
    bool is_action_just_released(std::string_view action) const;
    // 0..1, after the action's dead zone.
    float get_action_strength(std::string_view action) const;
    float get_action_raw_strength(std::string_view action) const;
    // strength(positive) − strength(negative).
    float get_axis(std::string_view negative, std::string_view positive) const;
    // The four actions as a vector of length at most 1. Lengths up to the dead zone give zero and the
    // rest is rescaled to start from 0 there; a negative dead zone takes the mean of the four actions'.
    Vector2 get_vector(std::string_view negative_x, std::string_view positive_x, std::string_view negative_y,
                       std::string_view positive_y, float deadzone = -1.0f) const;

    // --- keys and mouse ---
    bool is_key_pressed(Key key) const;
    bool is_physical_key_pressed(Key key) const;
    bool is_anything_pressed() const;
    bool is_mouse_button_pressed(MouseButton button) const;
    uint32_t get_mouse_button_mask() const { return mouse_mask_; }
    // The pointer in window coordinates, from the last mouse event (emulated ones included).
    Vector2 get_mouse_position() const { return mouse_position_; }
    // Fingers down now: index → last position.
    const std::map<int, Vector2>& get_touches() const { return touches_; }

    // Touches also act as the left mouse button (the first finger only). On by default.
    void set_emulate_mouse_from_touch(bool on) { emulate_mouse_from_touch_ = on; }
    bool is_emulating_mouse_from_touch() const { return emulate_mouse_from_touch_; }
    // The left mouse button also acts as finger 0. Off by default.
    void set_emulate_touch_from_mouse(bool on) { emulate_touch_from_mouse_ = on; }
    bool is_emulating_touch_from_mouse() const { return emulate_touch_from_mouse_; }

    // The pointer's mode; the window applies it through the hook.
    void set_mouse_mode(MouseMode mode);
    MouseMode get_mouse_mode() const { return mouse_mode_; }
    void set_mouse_mode_hook(std::function<void(MouseMode)> hook) { mouse_mode_hook_ = std::move(hook); }

  private:
    // What holds an action: one device control (a key, a button, an axis direction) or code.
    using SourceId = uint64_t;
    struct Source {
        float strength = 0.0f;
        // An analog control inside the action's dead zone is not pressed but still counts for vectors.
        float raw_strength = 0.0f;
        bool pressed = false;
    };
    struct ActionState {
        std::unordered_map<SourceId, Source> sources;
        bool pressed = false;
        float strength = 0.0f;
        float raw_strength = 0.0f;
        uint64_t pressed_process_frame = UINT64_MAX;
        uint64_t pressed_physics_frame = UINT64_MAX;
        uint64_t released_process_frame = UINT64_MAX;
        uint64_t released_physics_frame = UINT64_MAX;
    };

    void dispatch(const std::shared_ptr<InputEvent>& event);
    void update_state(const InputEvent& event);
    void update_actions(const InputEvent& event);
    void set_source(std::string_view action, SourceId source, bool pressed, float strength, float raw);
    void refresh_action(ActionState& state);
    bool is_just(uint64_t process_frame, uint64_t physics_frame) const;
    const ActionState* find(std::string_view action) const;
    float action_deadzone(std::string_view action) const;
    void emulate(const InputEvent& event);

    SceneTree& tree_;
    std::vector<std::shared_ptr<InputEvent>> buffer_;
    std::map<std::string, ActionState, std::less<>> actions_;
    std::unordered_set<int32_t> keys_;
    std::unordered_set<int32_t> physical_keys_;
    uint32_t mouse_mask_ = 0;
    Vector2 mouse_position_;
    std::map<int, Vector2> touches_;
    bool emulate_mouse_from_touch_ = true;
    bool emulate_touch_from_mouse_ = false;
    MouseMode mouse_mode_ = MouseMode::VISIBLE;
    std::function<void(MouseMode)> mouse_mode_hook_;
    bool dispatching_ = false;
    // The tree's frame signals reach this object through it; it dies with this object.
    std::shared_ptr<Input*> self_;
};

}  // namespace qrv
