/*
 * Covers the way from a raw input event to a named action: matching against an InputMap, editing
 * the bindings, delivery through a SceneTree, and copies of events moved by a transform. The map
 * tests hand events directly to a map, while the delivery test asks the event itself, which
 * answers through the map of the tree delivering it.
 */
#include <gtest/gtest.h>

#include "engine/scene/input_event.h"
#include "engine/scene/input_map.h"
#include "engine/scene/scene_tree.h"

using namespace qrv;

TEST(InputMap, DefaultBindingsTable) {
    InputMap map;
    map.load_defaults();
    // Returns the base pointer so that every kind of event fits the same table column; the false
    // passed on is the echo flag.
    auto key = [](Key k, bool pressed, uint32_t mods = 0) {
        std::shared_ptr<InputEvent> e = InputEventKey::make(k, pressed, false, mods);
        return e;
    };
    auto axis = [](JoyAxis a, float v) {
        std::shared_ptr<InputEvent> e = InputEventJoypadMotion::make(a, v);
        return e;
    };
    struct Case {
        std::shared_ptr<InputEvent> event;
        const char* action;
        bool exact;
        bool matched, pressed;
        float strength;
    };
    // Matched means the event belongs to the action, even when it reports a release. Shift+Tab
    // also matches ui_focus_next unless exact is set, so telling the two focus actions apart needs
    // an exact query. A stick at 0.6 gives 0.5, as a dead zone of 0.2 does: (0.6 - 0.2) / (1 -
    // 0.2). Out-of-range 5.0 is capped at 1, and NaN counts as no strength, though an action event
    // stays pressed.
    const Case cases[] = {
        {key(Key::W, true), "move_up", false, true, true, 1.0f},
        {key(Key::W, false), "move_up", false, true, false, 0.0f},
        {key(Key::W, true, KEY_MASK_CTRL), "move_up", false, true, true, 1.0f},  // extra modifiers are fine
        {key(Key::UP, true), "ui_up", false, true, true, 1.0f},
        {key(Key::UP, true), "move_up", false, true, true, 1.0f},
        {key(Key::W, true), "move_down", false, false, false, 0.0f},
        {key(Key::G, true), "throw_grenade", false, true, true, 1.0f},
        {key(Key::ESCAPE, true), "ui_cancel", false, true, true, 1.0f},
        {key(Key::BACK, true), "ui_cancel", false, true, true, 1.0f},
        {key(Key::KP_ENTER, true), "ui_accept", false, true, true, 1.0f},
        {key(Key::TAB, true, KEY_MASK_SHIFT), "ui_focus_prev", true, true, true, 1.0f},
        {key(Key::TAB, true, KEY_MASK_SHIFT), "ui_focus_next", false, true, true, 1.0f},
        {key(Key::TAB, true, KEY_MASK_SHIFT), "ui_focus_next", true, false, false, 0.0f},
        {key(Key::TAB, true), "ui_focus_prev", false, false, false, 0.0f},  // Shift is required
        {InputEventMouseButton::make(MouseButton::LEFT, true), "fire", false, true, true, 1.0f},
        {InputEventMouseButton::make(MouseButton::RIGHT, true), "fire", false, false, false, 0.0f},
        // Sticks: strength past the dead zone; the other direction matches as released.
        {axis(JoyAxis::LEFT_X, -0.6f), "move_left", false, true, true, 0.5f},
        {axis(JoyAxis::LEFT_X, -0.6f), "move_right", false, true, false, 0.0f},
        {axis(JoyAxis::LEFT_X, 0.1f), "move_right", false, true, false, 0.0f},
        {axis(JoyAxis::LEFT_X, NAN), "move_right", false, true, false, 0.0f},
        {axis(JoyAxis::LEFT_Y, 5.0f), "move_down", false, true, true, 1.0f},
        {InputEventAction::make("fire", true, 0.7f), "fire", false, true, true, 0.7f},
        {InputEventAction::make("fire", true, 0.7f), "move_up", false, false, false, 0.0f},
        {InputEventAction::make("fire", false), "fire", false, true, false, 0.0f},
        {InputEventAction::make("fire", true, NAN), "fire", false, true, true, 0.0f},
    };
    // Counts rows for the failure messages, since several rows share an event and an action.
    int i = 0;
    for (const Case& c : cases) {
        ActionMatch m = map.event_get_action_status(*c.event, c.action, c.exact);
        EXPECT_EQ(m.matched, c.matched) << i << ": " << c.event->as_text() << " / " << c.action;
        EXPECT_EQ(m.pressed, c.pressed) << i << ": " << c.event->as_text() << " / " << c.action;
        EXPECT_FLOAT_EQ(m.strength, c.strength) << i << ": " << c.event->as_text() << " / " << c.action;
        ++i;
    }
}

TEST(InputMap, EditingBindingsAndDevices) {
    InputMap map;
    map.add_action("jump", 0.3f);
    map.action_add_event("jump", InputEventKey::make(Key::SPACE, true));
    map.action_add_event("jump", InputEventKey::make(Key::SPACE, true));
    EXPECT_EQ(map.action_get_events("jump").size(), 1u) << "no duplicate bindings";
    // The last argument is the device; a binding made for device 1 matches that pad alone.
    auto pad1 = InputEventJoypadButton::make(JoyButton::A, true, 1);
    map.action_add_event("jump", pad1);
    EXPECT_TRUE(map.event_is_action(*InputEventJoypadButton::make(JoyButton::A, true, 1), "jump"));
    EXPECT_FALSE(map.event_is_action(*InputEventJoypadButton::make(JoyButton::A, true, 0), "jump"))
        << "a binding for pad 1 ignores pad 0";
    // Bindings are compared by key and not by pressed state, so a release event removes the
    // binding made with a press.
    map.action_erase_event("jump", *InputEventKey::make(Key::SPACE, false));
    EXPECT_FALSE(map.event_is_action(*InputEventKey::make(Key::SPACE, true), "jump"));
    // The dead zone is limited to 1 at the top.
    map.action_set_deadzone("jump", 7.0f);
    EXPECT_FLOAT_EQ(map.action_get_deadzone("jump"), 1.0f);
    map.erase_action("jump");
    EXPECT_FALSE(map.has_action("jump"));
    // Asking about an action that no longer exists is a plain no, not an error.
    EXPECT_FALSE(map.event_is_action(*InputEventKey::make(Key::SPACE, true), "jump"));
}

TEST(InputEvent, ActionQueriesUseTheMapOfTheDeliveringTree) {
    struct Reader : Node {
        std::vector<std::string> seen;
        void _unhandled_input(InputEvent& e) override {
            // Echo events do not count as pressed by default, so the repeated W adds no second
            // "up".
            if (e.is_action_pressed("fire")) seen.push_back("fire");
            if (e.is_action_pressed("move_up")) seen.push_back("up");
            // Allowing echo also lets the first press through; is_echo() then keeps only the
            // repeats.
            if (e.is_action_pressed("move_up", /*allow_echo=*/true) && e.is_echo()) seen.push_back("up echo");
            if (e.is_action_released("move_up")) seen.push_back("up released");
        }
    };
    SceneTree tree;
    // The map belongs to the tree, so the defaults must be loaded here before events are pushed.
    tree.input_map().load_defaults();
    auto* r = tree.get_root()->add_child(std::make_unique<Reader>());
    // push_input delivers before it returns, while queue_input holds the event until a frame is
    // processed.
    tree.push_input(InputEventMouseButton::make(MouseButton::LEFT, true, {5, 5}));
    tree.push_input(InputEventKey::make(Key::W, true));
    tree.push_input(InputEventKey::make(Key::W, true, /*echo=*/true));
    tree.queue_input(InputEventKey::make(Key::W, false));
    EXPECT_EQ(r->seen.size(), 3u) << "queued events wait for the next frame";
    // Even a frame with zero delta delivers the queue.
    tree.process_frame(0.0);
    EXPECT_EQ(r->seen, (std::vector<std::string>{"fire", "up", "up echo", "up released"}));

    // Outside a tree only action events answer.
    auto loose = InputEventKey::make(Key::W, true);
    // A key needs a map to be turned into an action, whereas an action event carries its action
    // name itself.
    EXPECT_FALSE(loose->is_action("move_up"));
    EXPECT_TRUE(InputEventAction::make("move_up", true)->is_action_pressed("move_up"));
}

TEST(InputEvent, TransformedCopiesMovePositionsAndDirections) {
    auto motion = InputEventMouseMotion::make({10, 20}, {2, 0});
    // Scales by 2 and then shifts by 1, so scaling and shifting leave different traces in the
    // results.
    Transform2D xf = Transform2D::scaling({2, 2});
    xf.origin = {1, 1};
    auto moved = motion->xformed_by(xf);
    auto* m = moved->as<InputEventMouseMotion>();
    ASSERT_NE(m, nullptr);
    // 10 * 2 + 1 = 21 and 20 * 2 + 1 = 41. The relative motion is only scaled, and the global
    // position keeps its untransformed value.
    EXPECT_EQ(m->position, Vector2(21, 41));
    EXPECT_EQ(m->relative, Vector2(4, 0)) << "directions are not shifted";
    EXPECT_EQ(m->global_position, Vector2(10, 20));
    EXPECT_EQ(motion->position, Vector2(10, 20)) << "the original stays";
    auto touch = InputEventScreenTouch::make(3, {1, 2}, true)->xformed_by(xf);
    EXPECT_EQ(touch->as<InputEventScreenTouch>()->position, Vector2(3, 5));
    // The finger index is no coordinate and passes through unchanged.
    EXPECT_EQ(touch->as<InputEventScreenTouch>()->index, 3);
}
