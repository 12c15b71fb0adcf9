/*
 * Feeds hand-built SDL events to SdlInput and checks the items that come out. translate turns a
 * batch of events into InputItems, each carrying either an input event or a notice, and deliver
 * passes them on to an Input. The translator keeps state between calls, such as the fingers that
 * are down and the window size, so the order of batches matters within a test. Only the pointer
 * test at the end needs SDL's video subsystem and a window.
 */
#include "engine/input/sdl_input.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/input/input.h"
#include "engine/scene/input_map.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"

using namespace qrv;

namespace {

// scancode is the key's position and sym is what the active layout prints on it. Passing them
// separately lets a case imitate a non-US keyboard.
SDL_Event key_event(bool down, SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod = KMOD_NONE,
                    bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event text_event(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The event starts zeroed and the copy stops one byte short, so the text stays terminated even
    // when it is cut to fit.
    std::strncpy(e.text.text, text, sizeof(e.text.text) - 1);
    return e;
}

SDL_Event button_event(bool down, uint8_t button, int x, int y, uint8_t clicks = 1) {
    SDL_Event e{};
    // The which field stays 0, so the event counts as a real mouse; a test that wants SDL's
    // touch-made copy sets it afterwards.
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.clicks = clicks;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event wheel_event(float precise_x, float precise_y, bool flipped = false, int ticks_y = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    // preciseY and the whole ticks in y are set independently, so a case can leave the precise
    // value at 0 and supply ticks alone.
    e.wheel.preciseX = precise_x;
    e.wheel.preciseY = precise_y;
    e.wheel.y = ticks_y;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    e.wheel.mouseX = 100;
    e.wheel.mouseY = 50;
    return e;
}

// Positions and movements are fractions of the window, as SDL reports them. A finger is identified
// by touch and finger together, so the same finger id on another touch device is another finger.
SDL_Event finger_event(uint32_t type, SDL_FingerID finger, float x, float y, float dx = 0.0f, float dy = 0.0f,
                       SDL_TouchID touch = 3) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.dx = dx;
    e.tfinger.dy = dy;
    return e;
}

// For size events data1 and data2 are the new width and height.
SDL_Event window_event(uint8_t what, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

// Gives the item's event as a T. If the item holds a notice or another kind of event, the test is
// marked as failed and an empty T is returned, so that the caller's checks can go on without a
// null dereference. The reference otherwise points into the item's event, so the items must
// outlive it.
template <class T>
const T& as(const InputItem& item) {
    const T* t = item.event ? item.event->as<T>() : nullptr;
    // An ASSERT macro would not compile here, since it returns without a value and this function
    // returns a reference.
    EXPECT_NE(t, nullptr);
    // Static, because the reference handed back must stay valid after the function returns.
    static const T EMPTY{};
    return t ? *t : EMPTY;
}

}  // namespace

TEST(SdlInput, KeysCarryBothCodesEchoAndModifiers) {
    struct Case {
        SDL_Event event;
        Key keycode, physical;
        // The cases mix left and right modifier keys, since either side must set the same flag.
        bool pressed, echo, shift, ctrl, alt, meta;
    };
    const Case cases[] = {
        {key_event(true, SDL_SCANCODE_E, SDLK_e), Key::E, Key::E, true, false, false, false, false, false},
        // An AZERTY keyboard: the key printed A sits where Q is.
        {key_event(true, SDL_SCANCODE_Q, SDLK_a), Key::A, Key::Q, true, false, false, false, false, false},
        {key_event(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, true), Key::ESCAPE, Key::ESCAPE, true,
         true, false, false, false, false},
        {key_event(false, SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT), Key::TAB, Key::TAB, false, false, true,
         false, false, false},
        {key_event(true, SDL_SCANCODE_4, SDLK_4, KMOD_RCTRL | KMOD_LALT), Key::KEY_4, Key::KEY_4, true, false,
         false, true, true, false},
        {key_event(true, SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LGUI), Key::LEFT, Key::LEFT, true, false, false,
         false, false, true},
        {key_event(true, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER), Key::KP_ENTER, Key::KP_ENTER, true, false,
         false, false, false, false},
        // Release events never count as repeats.
        {key_event(false, SDL_SCANCODE_E, SDLK_e, KMOD_NONE, true), Key::E, Key::E, false, false, false,
         false, false, false},
    };
    SdlInput sdl;
    for (const Case& c : cases) {
        // The braces form a batch of one event from a pointer and a count.
        auto items = sdl.translate({&c.event, 1});
        ASSERT_EQ(items.size(), 1u);
        const auto& k = as<InputEventKey>(items[0]);
        EXPECT_EQ(k.keycode, c.keycode) << int(c.keycode);
        EXPECT_EQ(k.physical_keycode, c.physical) << int(c.keycode);
        EXPECT_EQ(k.pressed, c.pressed) << int(c.keycode);
        EXPECT_EQ(k.echo, c.echo) << int(c.keycode);
        EXPECT_EQ(k.shift_pressed, c.shift) << int(c.keycode);
        EXPECT_EQ(k.ctrl_pressed, c.ctrl) << int(c.keycode);
        EXPECT_EQ(k.alt_pressed, c.alt) << int(c.keycode);
        EXPECT_EQ(k.meta_pressed, c.meta) << int(c.keycode);
    }
}

TEST(SdlInput, TextJoinsItsKeyPress) {
    SdlInput sdl;
    // "a" typed: the press carries its character.
    std::vector<SDL_Event> typed = {key_event(true, SDL_SCANCODE_A, SDLK_a), text_event("a"),
                                    key_event(false, SDL_SCANCODE_A, SDLK_a)};
    auto items = sdl.translate(typed);
    // Three SDL events give two items: the text is folded into the press before it and adds no
    // item of its own.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(as<InputEventKey>(items[0]).unicode, uint32_t('a'));
    EXPECT_EQ(as<InputEventKey>(items[1]).unicode, 0u);
    // Text on its own (an input method): one character-only press per character; bad bytes are skipped.
    std::vector<SDL_Event> composed = {text_event("\xD0\x96y\xFF\xE2\x82"), text_event("\xF0\x9F\x98\x80")};
    items = sdl.translate(composed);
    // The first event gives Ж and y. The stray byte and the unfinished sequence at its end are
    // dropped, and that unfinished sequence must not spoil the character in the next event.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(as<InputEventKey>(items[0]).unicode, 0x416u);  // Ж
    EXPECT_EQ(as<InputEventKey>(items[1]).unicode, uint32_t('y'));
    EXPECT_EQ(as<InputEventKey>(items[2]).unicode, 0x1F600u);
    // No key stands behind composed text, so the press has no key code and only its character is
    // meaningful.
    EXPECT_EQ(as<InputEventKey>(items[0]).keycode, Key::NONE);
    EXPECT_TRUE(as<InputEventKey>(items[0]).pressed);
}

TEST(SdlInput, MouseButtonsMotionAndContentScale) {
    SdlInput sdl;
    // Halves window coordinates: the click at 200, 100 is expected at 100, 50, and the motion of
    // 4, −2 becomes 2, −1.
    sdl.set_window_transform(Transform2D({0.5f, 0.0f}, {0.0f, 0.5f}, {0.0f, 0.0f}));
    std::vector<SDL_Event> events = {button_event(true, SDL_BUTTON_RIGHT, 200, 100),
                                     button_event(true, SDL_BUTTON_MIDDLE, 200, 100, 2),
                                     button_event(false, SDL_BUTTON_RIGHT, 200, 100)};
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 40;
    motion.motion.y = 60;
    motion.motion.xrel = 4;
    motion.motion.yrel = -2;
    motion.motion.state = SDL_BUTTON_MMASK;
    events.push_back(motion);
    SDL_Event from_touch = button_event(true, SDL_BUTTON_LEFT, 1, 1);
    from_touch.button.which = SDL_TOUCH_MOUSEID;  // SDL's own copy of a touch: dropped
    events.push_back(from_touch);

    auto items = sdl.translate(events);
    // Five events go in and four items come out, because the copy of a touch is dropped.
    ASSERT_EQ(items.size(), 4u);
    const auto& right = as<InputEventMouseButton>(items[0]);
    EXPECT_EQ(right.button_index, MouseButton::RIGHT);  // SDL numbers middle 2 and right 3
    EXPECT_EQ(right.position, Vector2(100.0f, 50.0f));
    // The mask already includes the button whose press is being reported.
    EXPECT_EQ(right.button_mask, uint32_t(MOUSE_BUTTON_MASK_RIGHT));
    const auto& middle = as<InputEventMouseButton>(items[1]);
    EXPECT_EQ(middle.button_index, MouseButton::MIDDLE);
    // A click count of 2 is what marks a double click.
    EXPECT_TRUE(middle.double_click);
    // The right button is still down when the middle one is pressed, so both bits are set.
    EXPECT_EQ(middle.button_mask, uint32_t(MOUSE_BUTTON_MASK_RIGHT | MOUSE_BUTTON_MASK_MIDDLE));
    EXPECT_FALSE(as<InputEventMouseButton>(items[2]).pressed);
    const auto& m = as<InputEventMouseMotion>(items[3]);
    EXPECT_EQ(m.position, Vector2(20.0f, 30.0f));
    EXPECT_EQ(m.relative, Vector2(2.0f, -1.0f));
    EXPECT_EQ(m.button_mask, uint32_t(MOUSE_BUTTON_MASK_MIDDLE));
}

TEST(SdlInput, WheelBecomesButtonPairsWithTheirFactor) {
    struct Case {
        SDL_Event event;
        // One entry per expected press, in order; the matching release is implied.
        std::vector<std::pair<MouseButton, float>> presses;
    };
    // Positive y scrolls up and positive x scrolls right, and a flipped wheel reverses the sign.
    // The button carries the direction, so the factor is the bare size: −2.5 becomes WHEEL_DOWN
    // with 2.5. When both axes move, the vertical pair comes first.
    const Case cases[] = {
        {wheel_event(0.0f, 1.0f), {{MouseButton::WHEEL_UP, 1.0f}}},
        {wheel_event(0.0f, -2.5f), {{MouseButton::WHEEL_DOWN, 2.5f}}},
        {wheel_event(0.0f, 0.25f), {{MouseButton::WHEEL_UP, 0.25f}}},  // a touchpad's fine scroll
        {wheel_event(0.0f, 1.0f, true), {{MouseButton::WHEEL_DOWN, 1.0f}}},
        {wheel_event(0.0f, 0.0f, false, 2), {{MouseButton::WHEEL_UP, 2.0f}}},  // no precise value
        {wheel_event(-1.5f, 0.0f), {{MouseButton::WHEEL_LEFT, 1.5f}}},
        {wheel_event(1.0f, -1.0f), {{MouseButton::WHEEL_DOWN, 1.0f}, {MouseButton::WHEEL_RIGHT, 1.0f}}},
        {wheel_event(0.0f, 0.0f), {}},
        {wheel_event(0.0f, NAN), {}},
    };
    SdlInput sdl;
    for (const Case& c : cases) {
        auto items = sdl.translate({&c.event, 1});
        // Two items per entry, since a notch has no lasting state and is released straight after
        // its press.
        ASSERT_EQ(items.size(), c.presses.size() * 2);
        for (size_t i = 0; i < c.presses.size(); ++i) {
            // Half 0 is the press and half 1 the release; both carry the same factor and position.
            for (size_t half = 0; half < 2; ++half) {
                const auto& b = as<InputEventMouseButton>(items[2 * i + half]);
                EXPECT_EQ(b.button_index, c.presses[i].first);
                EXPECT_FLOAT_EQ(b.factor, c.presses[i].second);
                EXPECT_EQ(b.pressed, half == 0);
                EXPECT_EQ(b.position, Vector2(100.0f, 50.0f));
            }
        }
    }
}

TEST(SdlInput, FingersGetSmallIndicesThatComeBack) {
    SdlInput sdl;
    // With this size the fraction 0.5, 0.5 becomes 400, 200, and a drag of 0.0625 in x becomes 50.
    sdl.set_window_size({800.0f, 400.0f});
    // Nine events, of which three are dropped: the lift and the motion of a finger that never came
    // down, and the copy of the mouse.
    std::vector<SDL_Event> events = {
        finger_event(SDL_FINGERDOWN, 1001, 0.5f, 0.5f),
        finger_event(SDL_FINGERDOWN, 77, 0.25f, 0.5f),
        finger_event(SDL_FINGERUP, 1001, 0.5f, 0.5f),
        finger_event(SDL_FINGERDOWN, 5, 0.1f, 0.1f),                      // takes index 0 again
        finger_event(SDL_FINGERMOTION, 77, 0.375f, 0.5f, 0.0625f, 0.0f),  // finger 1 drags
        finger_event(SDL_FINGERUP, 4242, 0.0f, 0.0f),                     // never came down: dropped
        finger_event(SDL_FINGERMOTION, 4242, 0.0f, 0.0f),
        finger_event(SDL_FINGERDOWN, 1, 0.0f, 0.0f, 0.0f, 0.0f,
                     SDL_MOUSE_TOUCHID),  // SDL's copy of the mouse
        finger_event(SDL_FINGERDOWN, 1001, 0.9f, 0.9f, 0.0f, 0.0f,
                     9),  // same finger id, other screen: index 2
    };
    auto items = sdl.translate(events);
    ASSERT_EQ(items.size(), 6u);
    struct Expect {
        int index;
        bool pressed;
        Vector2 position;
    };
    // The lifted finger frees index 0 while finger 77 keeps index 1, so the next finger down gets
    // 0 and not 2.
    const Expect touches[] = {{0, true, {400.0f, 200.0f}},
                              {1, true, {200.0f, 200.0f}},
                              {0, false, {400.0f, 200.0f}},
                              {0, true, {80.0f, 40.0f}}};
    for (int i = 0; i < 4; ++i) {
        const auto& t = as<InputEventScreenTouch>(items[size_t(i)]);
        EXPECT_EQ(t.index, touches[i].index) << i;
        EXPECT_EQ(t.pressed, touches[i].pressed) << i;
        EXPECT_EQ(t.position, touches[i].position) << i;
        // An ordinary lift is not a cancellation; that flag is expected when focus is lost.
        EXPECT_FALSE(t.canceled);
    }
    const auto& drag = as<InputEventScreenDrag>(items[4]);
    EXPECT_EQ(drag.index, 1);
    EXPECT_EQ(drag.position, Vector2(300.0f, 200.0f));
    EXPECT_EQ(drag.relative, Vector2(50.0f, 0.0f));
    // Indices 0 and 1 are held by fingers 5 and 77 at this point, so the finger on the other
    // device gets 2.
    EXPECT_EQ(as<InputEventScreenTouch>(items[5]).index, 2);
    // Still down are 77, 5 and the second 1001.
    EXPECT_EQ(sdl.get_active_touch_count(), 3);
}

TEST(SdlInput, FocusLossCancelsFingersAndNotifies) {
    SdlInput sdl;
    sdl.set_window_size({100.0f, 100.0f});
    std::vector<SDL_Event> down = {finger_event(SDL_FINGERDOWN, 10, 0.1f, 0.1f),
                                   finger_event(SDL_FINGERDOWN, 11, 0.2f, 0.2f),
                                   finger_event(SDL_FINGERMOTION, 11, 0.25f, 0.75f)};
    // The items are ignored; this batch only puts two fingers down and moves one of them.
    sdl.translate(down);
    SDL_Event lost = window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    auto items = sdl.translate({&lost, 1});
    // One cancelled touch for each finger comes first, then the focus notice, so fingers are
    // already let go when the notice arrives.
    ASSERT_EQ(items.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        const auto& t = as<InputEventScreenTouch>(items[size_t(i)]);
        EXPECT_EQ(t.index, i);
        EXPECT_FALSE(t.pressed);
        EXPECT_TRUE(t.canceled);
    }
    // Cancelled at the last place each finger was seen.
    EXPECT_EQ(as<InputEventScreenTouch>(items[1]).position, Vector2(25.0f, 75.0f));
    // A notice travels without an event, so code reading items has to check the pointer first.
    EXPECT_EQ(items[2].event, nullptr);
    EXPECT_EQ(items[2].notice, Node::NOTIFICATION_APPLICATION_FOCUS_OUT);
    // The device's own late lifts of those fingers are dropped.
    SDL_Event late = finger_event(SDL_FINGERUP, 10, 0.1f, 0.1f);
    // Cancelling also forgets the fingers, so this lift no longer matches one that is down.
    EXPECT_TRUE(sdl.translate({&late, 1}).empty());

    struct Case {
        SDL_Event event;
        int notice;
    };
    SDL_Event background{}, foreground{}, quit{};
    background.type = SDL_APP_WILLENTERBACKGROUND;
    foreground.type = SDL_APP_DIDENTERFOREGROUND;
    quit.type = SDL_QUIT;
    // Closing the window and quitting the application lead to the same notice.
    const Case notices[] = {
        {window_event(SDL_WINDOWEVENT_FOCUS_GAINED), Node::NOTIFICATION_APPLICATION_FOCUS_IN},
        {background, Node::NOTIFICATION_APPLICATION_PAUSED},
        {foreground, Node::NOTIFICATION_APPLICATION_RESUMED},
        {window_event(SDL_WINDOWEVENT_CLOSE), Node::NOTIFICATION_WM_CLOSE_REQUEST},
        {quit, Node::NOTIFICATION_WM_CLOSE_REQUEST},
    };
    for (const Case& c : notices) {
        auto out = sdl.translate({&c.event, 1});
        ASSERT_EQ(out.size(), 1u) << c.notice;
        EXPECT_EQ(out[0].notice, c.notice);
    }
    // The window's size events keep finger positions right.
    SDL_Event resized = window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 360);
    // A resize gives no item; its only effect here is the stored size that finger fractions are
    // multiplied by.
    EXPECT_TRUE(sdl.translate({&resized, 1}).empty());
    EXPECT_EQ(sdl.get_window_size(), Vector2(640.0f, 360.0f));
}

TEST(SdlInput, DeliveredIntoTheTreesInput) {
    SceneTree tree;
    tree.input_map().load_defaults();
    Input input(tree);
    SdlInput sdl;
    sdl.set_window_size({100.0f, 100.0f});
    // With emulation off the finger cannot act as the left button, so "fire" below comes from the
    // mouse event alone.
    input.set_emulate_mouse_from_touch(false);
    std::vector<SDL_Event> events = {key_event(true, SDL_SCANCODE_W, SDLK_z),  // AZERTY Z: physical W
                                     button_event(true, SDL_BUTTON_LEFT, 5, 5),
                                     finger_event(SDL_FINGERDOWN, 8, 0.5f, 0.5f)};
    SdlInput::deliver(sdl.translate(events), input);
    // The action answers to the physical position W, while the key query below uses the layout's
    // code Z. One press has to satisfy both.
    EXPECT_TRUE(input.is_action_pressed("move_up"));
    EXPECT_TRUE(input.is_key_pressed(Key::Z));
    EXPECT_TRUE(input.is_action_pressed("fire"));
    EXPECT_EQ(input.get_touches().size(), 1u);

    SDL_Event lost = window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    // A single focus event has to release the key, the button and the finger, although no release
    // events for them were sent.
    SdlInput::deliver(sdl.translate({&lost, 1}), input);
    EXPECT_FALSE(input.is_action_pressed("move_up"));
    EXPECT_FALSE(input.is_action_pressed("fire"));
    EXPECT_TRUE(input.is_action_just_released("fire"));
    EXPECT_TRUE(input.get_touches().empty());
}

TEST(SdlInput, MouseModeShowsAndHidesThePointer) {
    // The hint must be set before the video subsystem starts, because that is when SDL picks its
    // driver. The offscreen driver needs no display.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("input", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SceneTree tree;
    Input input(tree);
    // The lambda holds a copy of the window pointer, so the mode must not change again once the
    // window is destroyed.
    input.set_mouse_mode_hook([window](MouseMode m) { SdlInput::apply_mouse_mode(m, window); });
    // HIDDEN comes first, as a change from the visible pointer, and again after CONFINED, which
    // leaves the pointer shown.
    const std::pair<MouseMode, int> cases[] = {{MouseMode::HIDDEN, SDL_DISABLE},
                                               {MouseMode::VISIBLE, SDL_ENABLE},
                                               {MouseMode::CONFINED, SDL_ENABLE},
                                               {MouseMode::HIDDEN, SDL_DISABLE}};
    for (auto [mode, shown] : cases) {
        input.set_mouse_mode(mode);
        // SDL_QUERY reads the pointer's state without changing it.
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), shown) << int(mode);
    }
    // Pointer visibility belongs to SDL as a whole and not to this Input, so it is restored here,
    // while the window the hook uses still exists.
    input.set_mouse_mode(MouseMode::VISIBLE);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
