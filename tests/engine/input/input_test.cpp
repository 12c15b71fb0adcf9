#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/game.h"
#include "engine/scene/input_map.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"

using namespace qrv;

namespace {

// Records what reaches it and what Input says while it is being delivered.
class Recorder : public Node {
  public:
    explicit Recorder(Input& input) : Node("Recorder"), input_(input) {}

    std::vector<std::string> seen;  // stage: event text
    std::vector<int> notices;
    std::vector<bool> fire_held_during_input;
    std::vector<bool> physics_just, process_just;
    bool handle_everything = false;
    std::function<void()> on_process;

  protected:
    void _input(InputEvent& e) override {
        seen.push_back("input:" + e.as_text());
        fire_held_during_input.push_back(input_.is_action_pressed("fire"));
        if (handle_everything) get_tree()->set_input_as_handled();
    }
    void _unhandled_input(InputEvent& e) override { seen.push_back("unhandled:" + e.as_text()); }
    void _notification(int what) override {
        if (what >= 1000) notices.push_back(what);
    }
    void _physics_process(double) override { physics_just.push_back(input_.is_action_just_pressed("fire")); }
    void _process(double) override {
        process_just.push_back(input_.is_action_just_pressed("fire"));
        if (on_process) on_process();
    }

  private:
    Input& input_;
};

std::shared_ptr<InputEventKey> device_key(Key key, bool pressed, bool echo = false) {
    auto k = std::make_shared<InputEventKey>();
    k->keycode = key;
    k->physical_keycode = key;
    k->pressed = pressed;
    k->echo = echo;
    return k;
}

struct InputFixture : ::testing::Test {
    SceneTree tree;
    Input input{tree};
    Recorder* recorder = nullptr;

    void SetUp() override {
        tree.input_map().load_defaults();
        recorder = tree.get_root()->make_child<Recorder>(input);
    }
    void frame(double delta = 1.0 / 60.0) { tree.process_frame(delta); }
};

}  // namespace

TEST_F(InputFixture, ActionsFollowTheirBindingsAcrossFrames) {
    input.parse_input_event(device_key(Key::W, true));
    EXPECT_TRUE(input.is_action_pressed("move_up"));
    EXPECT_TRUE(input.is_action_just_pressed("move_up"));
    EXPECT_EQ(input.get_action_strength("move_up"), 1.0f);
    EXPECT_TRUE(input.is_physical_key_pressed(Key::W));
    frame();
    EXPECT_TRUE(input.is_action_pressed("move_up"));
    EXPECT_FALSE(input.is_action_just_pressed("move_up"));
    // A key repeat is no new press.
    input.parse_input_event(device_key(Key::W, true, true));
    EXPECT_FALSE(input.is_action_just_pressed("move_up"));

    // Two keys on one action: it stays held until both are up.
    input.parse_input_event(device_key(Key::UP, true));
    input.parse_input_event(device_key(Key::W, false));
    EXPECT_TRUE(input.is_action_pressed("move_up"));
    EXPECT_FALSE(input.is_action_just_released("move_up"));
    frame();
    input.parse_input_event(device_key(Key::UP, false));
    EXPECT_FALSE(input.is_action_pressed("move_up"));
    EXPECT_TRUE(input.is_action_just_released("move_up"));
    EXPECT_FALSE(input.is_anything_pressed());
    frame();
    EXPECT_FALSE(input.is_action_just_released("move_up"));

    // A mouse button held by the device.
    input.parse_input_event(InputEventMouseButton::make(MouseButton::LEFT, true, {30.0f, 40.0f}));
    EXPECT_TRUE(input.is_action_pressed("fire"));
    EXPECT_TRUE(input.is_mouse_button_pressed(MouseButton::LEFT));
    EXPECT_EQ(input.get_mouse_position(), Vector2(30.0f, 40.0f));
    // Wheel notches are momentary and never stick in the button mask.
    input.parse_input_event(InputEventMouseButton::make(MouseButton::WHEEL_UP, true));
    input.parse_input_event(InputEventMouseButton::make(MouseButton::WHEEL_UP, false));
    EXPECT_EQ(input.get_mouse_button_mask(), uint32_t(MOUSE_BUTTON_MASK_LEFT));
}

TEST_F(InputFixture, JustPressedLinesUpWithPhysicsStepsAndTheFrame) {
    input.parse_input_event(InputEventAction::make("fire", true));
    frame(2.0 / 60.0);  // two physics steps, then the frame's process
    EXPECT_EQ(recorder->physics_just, (std::vector<bool>{true, false}));
    EXPECT_EQ(recorder->process_just, (std::vector<bool>{true}));
    frame(1.0 / 60.0);
    EXPECT_EQ(recorder->physics_just.back(), false);
    EXPECT_EQ(recorder->process_just.back(), false);

    // A press in a frame with no physics step is still seen by the next step.
    input.parse_input_event(InputEventAction::make("fire", false));
    frame(0.0);
    input.parse_input_event(InputEventAction::make("fire", true));
    size_t steps = recorder->physics_just.size();
    frame(0.0);
    EXPECT_EQ(recorder->physics_just.size(), steps);
    frame(1.0 / 60.0);
    EXPECT_EQ(recorder->physics_just.back(), true);
}

TEST_F(InputFixture, StrengthAxisAndVectorDeadZone) {
    struct Case {
        float left, right, up, down, deadzone;
        Vector2 expected;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f, 0.0f, 0.2f, {1.0f, 0.0f}},
        {0.0f, 0.6f, 0.0f, 0.0f, 0.2f, {0.5f, 0.0f}},  // rescaled from the dead zone's edge
        {0.0f, 0.15f, 0.0f, 0.0f, 0.2f, {0.0f, 0.0f}},
        {0.0f, 0.3f, 0.0f, 0.4f, 0.0f, {0.3f, 0.4f}},
        {0.0f, 0.712f, 0.712f, 0.0f, 0.2f, {0.707107f, -0.707107f}},  // past length 1: normalised
        {0.5f, 0.5f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f}},
        {1.0f, 0.0f, 0.0f, 0.0f, 0.999f, {-1.0f, 0.0f}},
        // A negative dead zone takes the actions' own (0.2 each for movement).
        {0.0f, 0.6f, 0.0f, 0.0f, -1.0f, {0.5f, 0.0f}},
    };
    for (const Case& c : cases) {
        input.action_press("move_left", c.left);
        input.action_press("move_right", c.right);
        input.action_press("move_up", c.up);
        input.action_press("move_down", c.down);
        Vector2 v = input.get_vector("move_left", "move_right", "move_up", "move_down", c.deadzone);
        EXPECT_NEAR(v.x, c.expected.x, 1e-5f) << c.right << " " << c.deadzone;
        EXPECT_NEAR(v.y, c.expected.y, 1e-5f) << c.right << " " << c.deadzone;
    }
    input.action_press("move_left", 0.25f);
    input.action_press("move_right", 0.75f);
    EXPECT_FLOAT_EQ(input.get_axis("move_left", "move_right"), 0.5f);
    // Code-held strengths clamp to 0..1, and 0 releases.
    input.action_press("move_right", 7.0f);
    EXPECT_EQ(input.get_action_strength("move_right"), 1.0f);
    input.action_press("move_right", 0.0f);
    EXPECT_FALSE(input.is_action_pressed("move_right"));
    input.action_press("move_up", NAN);
    EXPECT_FALSE(input.is_action_pressed("move_up"));

    // A stick: strength past the action's dead zone, raw strength for the vector.
    input.release_all();
    input.parse_input_event(InputEventJoypadMotion::make(JoyAxis::LEFT_X, 0.6f));
    EXPECT_TRUE(input.is_action_pressed("move_right"));
    EXPECT_FLOAT_EQ(input.get_action_strength("move_right"), 0.5f);
    EXPECT_FLOAT_EQ(input.get_action_raw_strength("move_right"), 0.6f);
    // Inside the action's dead zone the stick is not pressed but still feeds the vector.
    input.parse_input_event(InputEventJoypadMotion::make(JoyAxis::LEFT_X, 0.15f));
    EXPECT_FALSE(input.is_action_pressed("move_right"));
    EXPECT_NEAR(input.get_vector("move_left", "move_right", "move_up", "move_down", 0.0f).x, 0.15f, 1e-6f);
    // The other way round releases it and presses the opposite action.
    input.parse_input_event(InputEventJoypadMotion::make(JoyAxis::LEFT_X, -1.0f));
    EXPECT_EQ(input.get_action_raw_strength("move_right"), 0.0f);
    EXPECT_TRUE(input.is_action_pressed("move_left"));

    // A released action event stops moving, whatever strength it carries (1 unless told).
    input.release_all();
    input.parse_input_event(InputEventAction::make("move_right", true));
    EXPECT_EQ(input.get_vector("move_left", "move_right", "move_up", "move_down").x, 1.0f);
    input.parse_input_event(InputEventAction::make("move_right", false));
    EXPECT_EQ(input.get_action_raw_strength("move_right"), 0.0f);
    EXPECT_EQ(input.get_vector("move_left", "move_right", "move_up", "move_down"), Vector2());
}

TEST_F(InputFixture, SyntheticEventsReachTheStagesAfterTheState) {
    input.parse_input_event(InputEventAction::make("fire", true));
    ASSERT_EQ(recorder->seen.size(), 2u);
    EXPECT_EQ(recorder->seen[0].rfind("input:", 0), 0u);
    EXPECT_EQ(recorder->seen[1].rfind("unhandled:", 0), 0u);
    // Handlers already see the state the event brings.
    EXPECT_EQ(recorder->fire_held_during_input, (std::vector<bool>{true}));

    // A handled event stops at the first stage.
    recorder->handle_everything = true;
    input.parse_input_event(InputEventAction::make("fire", false));
    EXPECT_EQ(recorder->seen.size(), 3u);
    EXPECT_FALSE(input.is_action_pressed("fire"));
    recorder->handle_everything = false;

    // Sent from inside a frame, an event waits for the next flush, then counts for the frame after.
    recorder->on_process = [&] {
        recorder->on_process = nullptr;
        input.parse_input_event(device_key(Key::G, true));
    };
    frame();
    EXPECT_FALSE(input.is_action_pressed("throw_grenade"));
    EXPECT_EQ(input.get_buffered_event_count(), 1);
    input.flush_buffered_events();  // what the device pump does before each frame
    EXPECT_TRUE(input.is_action_pressed("throw_grenade"));
    EXPECT_TRUE(input.is_action_just_pressed("throw_grenade"));
    EXPECT_EQ(recorder->seen.size(), 5u);

    // Without a pump the next frame delivers it before its physics step, in time for that frame.
    recorder->on_process = [&] {
        recorder->on_process = nullptr;
        input.parse_input_event(InputEventAction::make("fire", true));
    };
    frame();
    EXPECT_EQ(input.get_buffered_event_count(), 1);
    frame();
    EXPECT_EQ(input.get_buffered_event_count(), 0);
    EXPECT_EQ(recorder->physics_just.back(), true);
    EXPECT_EQ(recorder->process_just.back(), true);
    EXPECT_EQ(recorder->seen.size(), 7u);
}

TEST_F(InputFixture, FocusLossAndPauseReleaseEverything) {
    input.parse_input_event(device_key(Key::D, true));
    input.parse_input_event(InputEventMouseButton::make(MouseButton::LEFT, true));
    input.parse_input_event(InputEventScreenTouch::make(2, {5.0f, 5.0f}, true));
    input.action_press("throw_grenade");
    frame();
    input.notify_focus(false);
    for (const char* action : {"move_right", "fire", "throw_grenade"}) {
        EXPECT_FALSE(input.is_action_pressed(action)) << action;
        EXPECT_TRUE(input.is_action_just_released(action)) << action;
    }
    EXPECT_FALSE(input.is_anything_pressed());
    EXPECT_TRUE(input.get_touches().empty());
    EXPECT_EQ(recorder->notices, (std::vector<int>{Node::NOTIFICATION_APPLICATION_FOCUS_OUT}));
    // The device's late release of a key let go meanwhile changes nothing.
    frame();
    input.parse_input_event(device_key(Key::D, false));
    EXPECT_FALSE(input.is_action_just_released("move_right"));

    input.notify_focus(true);
    input.action_press("fire");
    input.notify_paused(true);
    EXPECT_FALSE(input.is_action_pressed("fire"));
    input.notify_paused(false);
    EXPECT_EQ(
        recorder->notices,
        (std::vector<int>{Node::NOTIFICATION_APPLICATION_FOCUS_OUT, Node::NOTIFICATION_APPLICATION_FOCUS_IN,
                          Node::NOTIFICATION_APPLICATION_PAUSED, Node::NOTIFICATION_APPLICATION_RESUMED}));
}

TEST_F(InputFixture, TouchAndMouseStandInForEachOther) {
    // On by default: the first finger also acts as the left button, and its drags as motion.
    input.parse_input_event(InputEventScreenTouch::make(0, {10.0f, 20.0f}, true));
    EXPECT_TRUE(input.is_mouse_button_pressed(MouseButton::LEFT));
    EXPECT_EQ(input.get_mouse_position(), Vector2(10.0f, 20.0f));
    input.parse_input_event(InputEventScreenDrag::make(0, {15.0f, 25.0f}, {5.0f, 5.0f}));
    EXPECT_EQ(input.get_mouse_position(), Vector2(15.0f, 25.0f));
    EXPECT_EQ(input.get_touches().at(0), Vector2(15.0f, 25.0f));
    // Other fingers never do.
    input.parse_input_event(InputEventScreenTouch::make(1, {90.0f, 90.0f}, true));
    EXPECT_EQ(input.get_mouse_position(), Vector2(15.0f, 25.0f));
    input.parse_input_event(InputEventScreenTouch::make(0, {15.0f, 25.0f}, false));
    EXPECT_FALSE(input.is_mouse_button_pressed(MouseButton::LEFT));
    input.parse_input_event(InputEventScreenTouch::make(1, {90.0f, 90.0f}, false));
    size_t seen = recorder->seen.size();
    EXPECT_EQ(seen, 2u * 8u);  // every event, emulated ones included, went through both stages

    // Switched off (as the touch layer does), touches stay touches.
    input.set_emulate_mouse_from_touch(false);
    input.parse_input_event(InputEventScreenTouch::make(0, {1.0f, 1.0f}, true));
    EXPECT_FALSE(input.is_mouse_button_pressed(MouseButton::LEFT));
    EXPECT_EQ(recorder->seen.size(), seen + 2);
    input.parse_input_event(InputEventScreenTouch::make(0, {1.0f, 1.0f}, false));

    // The reverse switch: the left button becomes finger 0; no loop back into the mouse.
    input.set_emulate_mouse_from_touch(true);
    input.set_emulate_touch_from_mouse(true);
    input.parse_input_event(InputEventMouseButton::make(MouseButton::LEFT, true, {7.0f, 8.0f}));
    ASSERT_EQ(input.get_touches().count(0), 1u);
    EXPECT_EQ(input.get_touches().at(0), Vector2(7.0f, 8.0f));
    input.parse_input_event(InputEventMouseMotion::make({9.0f, 9.0f}, {2.0f, 1.0f}, MOUSE_BUTTON_MASK_LEFT));
    EXPECT_EQ(input.get_touches().at(0), Vector2(9.0f, 9.0f));
    input.parse_input_event(InputEventMouseButton::make(MouseButton::LEFT, false, {9.0f, 9.0f}));
    EXPECT_TRUE(input.get_touches().empty());
    EXPECT_FALSE(input.is_mouse_button_pressed(MouseButton::LEFT));
}

TEST_F(InputFixture, MouseModeGoesToTheWindowOnChange) {
    std::vector<MouseMode> applied;
    input.set_mouse_mode_hook([&](MouseMode m) { applied.push_back(m); });
    input.set_mouse_mode(MouseMode::HIDDEN);
    input.set_mouse_mode(MouseMode::HIDDEN);
    input.set_mouse_mode(MouseMode::VISIBLE);
    EXPECT_EQ(applied, (std::vector<MouseMode>{MouseMode::HIDDEN, MouseMode::VISIBLE}));
}

TEST(Input, OnePerGameReachedThroughTheTree) {
    Game a, b;
    Input* ia = a.set_service(std::make_unique<Input>(a.tree()));
    Input* ib = b.set_service(std::make_unique<Input>(b.tree()));
    EXPECT_EQ(Input::of(&a.tree()), ia);
    EXPECT_EQ(Input::of(&b.tree()), ib);
    a.tree().input_map().load_defaults();
    b.tree().input_map().load_defaults();
    ia->action_press("fire");
    EXPECT_FALSE(ib->is_action_pressed("fire"));
    SceneTree lone;
    EXPECT_EQ(Input::of(&lone), nullptr);
    EXPECT_EQ(Input::of(nullptr), nullptr);
}
