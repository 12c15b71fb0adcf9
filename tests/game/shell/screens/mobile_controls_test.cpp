#include "game/shell/screens/mobile_controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "game/combat/battle_world.h"
#include "engine/input/input.h"
#include "engine/scene/input_event.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "engine/ui/h_slider.h"
#include "engine/render/camera2d.h"
#include "game/combat/depot_camera.h"
#include "game/combat/touch_fighter.h"

using namespace combat_test;
using qrv::combat::TouchFighter;
using qrv::shell::MobileControls;

namespace {

// The fighter the layer serves, through the typed interface it reads and writes, recording the
// action events it is sent.
class Pilot : public Soldier, public TouchFighter {
  public:
    bool fire_suppressed = false;
    bool tap_pending = true;
    bool throw_held = false;
    double throw_elapsed = -1.0;
    bool use_revolver = false;
    double facing = 1.0;
    bool weapons_enabled = true;
    std::vector<std::pair<std::string, bool>> actions;

    int presses(const std::string& action) const {
        int n = 0;
        for (const auto& [a, pressed] : actions) n += a == action && pressed;
        return n;
    }

    bool sidearm_in_hand() const override { return use_revolver; }
    bool throw_in_hand() const override { return throw_held || throw_elapsed >= 0.0; }
    float facing_side() const override { return facing < 0.0 ? -1.0f : 1.0f; }
    bool weapons_ready() const override { return weapons_enabled; }
    void suppress_fire() override {
        fire_suppressed = true;
        tap_pending = false;
    }
    void drop_throw() override { throw_held = false; }

  protected:
    void _input(InputEvent& event) override {
        if (auto* a = event.as<InputEventAction>()) actions.push_back({a->action, a->pressed});
    }
};

// A battle on a 1280 × 720 screen with a forced touch layer, the fighter "Runner" and a clock the
// test moves: the stick sits at (99, 624), the throw button at (1212.2, 651.2) and the auto-fire
// switch 98.8 px left of it.
struct TouchWorld {
    BattleWorld w;
    Input* input = w.game.set_service(std::make_unique<Input>(w.game.tree()));
    double clock = 1.0;
    Pilot* runner = nullptr;
    MobileControls* controls = nullptr;

    explicit TouchWorld(std::function<void(MobileControls&)> configure = {}) {
        w.game.tree().set_clock([this] { return clock; });
        auto pilot = std::make_unique<Pilot>();
        pilot->set_name("Runner");
        pilot->set_position({640, 400});
        runner = w.battle->add_child(std::move(pilot));
        auto layer = std::make_unique<MobileControls>();
        layer->force_enabled = true;
        if (configure) configure(*layer);
        controls = w.battle->add_child(std::move(layer));
        w.frames(1);
    }
    // `ms` milliseconds pass in one frame.
    void wait(int ms) {
        clock += ms / 1000.0;
        w.frames(1, ms / 1000.0);
    }
    float strength(const char* action) const { return input->get_action_strength(action); }
    Soldier* enemy(Vector2 at) { return w.soldier(at, {"hostile_infantry"}, 2, false); }
};

}  // namespace

TEST(MobileControls, StickStrengthsFromTheFingerOffset) {
    struct Case {
        Vector2 offset;
        float left, right, up, down;
    };
    const float diagonal = std::sqrt(0.5f);  // (40, -40) / 56.16 is longer than 1: cut to length 1
    const Case cases[] = {
        {{5, 0}, 0, 0, 0, 0},
        {{100, 0}, 0, 1, 0, 0},
        {{40, -40}, 0, diagonal, diagonal, 0},
        {{-28.08f, 0}, 0.5f, 0, 0, 0},
        {{0, 56.16f}, 0, 0, 0, 1},
    };
    TouchWorld t;
    ASSERT_TRUE(t.controls->is_enabled());
    EXPECT_EQ(t.controls->get_stick_center(), (Vector2{99, 624}));
    for (const Case& c : cases) {
        // A finger takes the stick within 86 px of its centre, then may go farther.
        t.controls->touch_down(1, t.controls->get_stick_center());
        t.controls->touch_drag(1, t.controls->get_stick_center() + c.offset);
        EXPECT_NEAR(t.strength("move_left"), c.left, 1e-4f) << c.offset.x << "," << c.offset.y;
        EXPECT_NEAR(t.strength("move_right"), c.right, 1e-4f) << c.offset.x << "," << c.offset.y;
        EXPECT_NEAR(t.strength("move_up"), c.up, 1e-4f) << c.offset.x << "," << c.offset.y;
        EXPECT_NEAR(t.strength("move_down"), c.down, 1e-4f) << c.offset.x << "," << c.offset.y;
        t.controls->touch_up(1, t.controls->get_stick_center() + c.offset, false);
        for (const char* a : MobileControls::MOVE_ACTIONS) EXPECT_FALSE(t.input->is_action_pressed(a));
    }
    // Dragging off to the left lets go of "move_right".
    t.controls->touch_down(2, t.controls->get_stick_center() + Vector2{60, 0});
    t.controls->touch_drag(2, t.controls->get_stick_center() + Vector2{-60, 0});
    EXPECT_FALSE(t.input->is_action_pressed("move_right"));
    EXPECT_FLOAT_EQ(t.strength("move_left"), 1.0f);
}

TEST(MobileControls, BattlefieldFingersTapHoldOrNothing) {
    struct Step {
        int wait_ms;
        Vector2 drag;  // applied before the wait, relative to the first point
    };
    struct Case {
        const char* name;
        bool tap_only;
        int hold_ms;
        Vector2 moved;
        int shots;          // "fire" presses delivered
        bool held_while;    // continuous fire before the lift
    };
    const Case cases[] = {
        {"quick tap fires at the release point", false, 100, {5, 3}, 1, false},
        {"a 16 px move fires nothing", false, 100, {16, 0}, 0, false},
        {"a hold fires continuously", false, 200, {2, 0}, 1, true},
        {"tap-only: a long press is still a tap", true, 400, {2, 0}, 1, false},
        {"tap-only: a moved press is nothing", true, 400, {20, 0}, 0, false},
    };
    for (const Case& c : cases) {
        TouchWorld t([&](MobileControls& m) { m.tap_only = c.tap_only; });
        const Vector2 start{700, 300};
        t.controls->touch_down(3, start);
        EXPECT_EQ(t.controls->get_fire_touch(), 3) << c.name;
        t.controls->touch_drag(3, start + c.moved);
        t.wait(c.hold_ms);
        EXPECT_EQ(t.controls->is_fire_held(), c.held_while) << c.name;
        EXPECT_EQ(t.input->is_action_pressed("fire"), c.held_while) << c.name;
        t.controls->touch_up(3, start + c.moved, false);
        t.w.frames(1);
        EXPECT_EQ(t.runner->presses("fire"), c.shots) << c.name;
        EXPECT_FALSE(t.input->is_action_pressed("fire")) << c.name;
        EXPECT_EQ(t.controls->get_aim_position(), start + c.moved) << c.name;
        // The fighter aims where the finger is, in the world (no camera: the same point).
        EXPECT_EQ(MobileControls::world_aim(*t.runner), start + c.moved) << c.name;
    }
    // A cancelled touch never fires.
    TouchWorld t;
    t.controls->touch_down(1, {700, 300});
    t.controls->touch_up(1, {700, 300}, true);
    t.w.frames(1);
    EXPECT_EQ(t.runner->presses("fire"), 0);
}

TEST(MobileControls, FingersFromTheWindowAreConsumed) {
    TouchWorld t;
    // The window's 2560 × 1440 pixels show the 1280 × 720 screen.
    t.w.view->set_size({2560, 1440});
    t.w.view->set_size_2d_override({1280, 720});
    t.w.view->set_size_2d_override_stretch(true);
    t.w.frames(1);
    int reached = 0;
    struct Below : Node {
        int* count = nullptr;
        void _unhandled_input(InputEvent& e) override {
            if (e.as<InputEventScreenTouch>()) ++*count;
        }
    };
    t.w.battle->make_child<Below>()->count = &reached;
    t.input->parse_input_event(InputEventScreenTouch::make(0, {1400, 600}, true));
    EXPECT_EQ(t.controls->get_fire_touch(), 0);
    EXPECT_EQ(t.controls->get_aim_position(), (Vector2{700, 300}));
    t.input->parse_input_event(InputEventScreenTouch::make(0, {1400, 600}, false));
    t.w.frames(1);
    EXPECT_EQ(t.runner->presses("fire"), 1);
    EXPECT_EQ(reached, 0);
}

TEST(MobileControls, SecondFingerStopsFireAndPinchesTheCamera) {
    TouchWorld t;
    auto* camera = t.w.battle->make_child<DepotCamera>();
    camera->make_current();
    t.w.frames(1);
    const float zoom = camera->get_target_zoom();
    t.controls->touch_down(1, {500, 300});
    t.controls->touch_down(2, {700, 300});
    EXPECT_EQ(t.controls->get_fire_touch(), -1);
    EXPECT_FLOAT_EQ(t.controls->get_pinch_span(), 200.0f);
    t.controls->touch_drag(2, {800, 300});
    t.wait(300);  // long past the hold time: still no fire
    EXPECT_FALSE(t.controls->is_fire_held());
    EXPECT_NEAR(camera->get_target_zoom(), zoom * 1.5f, 1e-4f);
    t.controls->touch_up(2, {800, 300}, false);
    t.controls->touch_up(1, {500, 300}, false);
    t.w.frames(1);
    EXPECT_EQ(t.runner->presses("fire"), 0);
    EXPECT_TRUE(t.controls->get_world_touches().empty());
}

TEST(MobileControls, AimAssistReachScreenAndRescans) {
    TouchWorld t;
    Pilot& me = *t.runner;  // at (640, 400)
    Soldier* near = t.enemy({640 + 400, 400});   // 400 px: inside 470, outside 320
    auto aim = [&] { return MobileControls::automatic_aim(me); };
    ASSERT_TRUE(aim().has_value());
    EXPECT_EQ(*aim(), (near->get_position() + Vector2{0, -20}));
    // With the sidearm the reach is 320 px: after the next scan nothing is in reach.
    me.use_revolver = true;
    t.wait(50);
    EXPECT_TRUE(aim().has_value()) << "between scans the last target stays";
    t.wait(70);
    EXPECT_FALSE(aim().has_value());
    // Inside reach but in the 22 px band at the screen's edge: never chosen.
    Soldier* edge = t.enemy({640 + 300, 20 + 20 - 35});  // aim point 15 px from the top
    t.wait(120);
    EXPECT_FALSE(aim().has_value());
    edge->set_position({640 + 300, 400});
    // Touching the switch twice (off, on) scans at once.
    Vector2 sw = t.controls->get_auto_switch_rect().get_center();
    t.controls->touch_down(5, sw);
    t.controls->touch_up(5, sw, false);
    EXPECT_FALSE(MobileControls::auto_fire_enabled(me));
    EXPECT_FALSE(aim().has_value());
    t.controls->touch_down(5, sw);
    t.controls->touch_up(5, sw, false);
    ASSERT_TRUE(aim().has_value());
    EXPECT_EQ(*aim(), (edge->get_position() + Vector2{0, -20}));
    // A finger on the battlefield or a held throw stops assist; so does a downed fighter.
    t.controls->touch_down(6, {300, 300});
    EXPECT_FALSE(aim().has_value());
    t.controls->touch_up(6, {300, 300}, true);
    me.throw_held = true;
    EXPECT_FALSE(aim().has_value());
    me.throw_held = false;
    me.downed = true;
    EXPECT_FALSE(aim().has_value());
    me.downed = false;
    EXPECT_TRUE(aim().has_value());
    // Turned off in one battle, it stays off in the next of the run.
    t.controls->touch_down(5, sw);
    t.controls->touch_up(5, sw, false);
    t.controls->queue_free();
    t.w.frames(1);
    EXPECT_FALSE(MobileControls::of(t.w.view));
    EXPECT_FALSE(t.w.view->has_meta(MobileControls::AIM_KEY));
    auto* next = t.w.battle->make_child<MobileControls>();
    next->force_enabled = true;
    EXPECT_FALSE(MobileControls::auto_fire_enabled(*next));
}

TEST(MobileControls, WithoutTouchLayerNoAssistAndTheMouseAims) {
    BattleWorld w;
    Input* input = w.game.set_service(std::make_unique<Input>(w.game.tree()));
    auto* me = w.soldier({640, 400});
    w.soldier({700, 400}, {"hostile_infantry"});
    auto* layer = w.battle->make_child<MobileControls>();  // not forced, not a touch device
    w.frames(1);
    EXPECT_FALSE(layer->is_enabled());
    EXPECT_FALSE(MobileControls::automatic_aim(*me).has_value());
    // The window is drawn at a content scale: its 1920 × 1080 pixels show the 960 × 540 screen,
    // and a camera looks at the world around (1000, 500).
    w.view->set_size({1920, 1080});
    w.view->set_size_2d_override({960, 540});
    w.view->set_size_2d_override_stretch(true);
    auto* camera = w.battle->make_child<Camera2D>();
    camera->set_position({1000, 500});
    camera->make_current();
    w.frames(1);
    input->parse_input_event(InputEventMouseMotion::make({960 + 200, 540 + 100}));
    Vector2 aim = MobileControls::world_aim(*me);
    EXPECT_NEAR(aim.x, 1000 + 100, 0.01f);
    EXPECT_NEAR(aim.y, 500 + 50, 0.01f);
    // After the window is resized to 1280 × 720 (the same screen, a smaller scale).
    w.view->set_size({1280, 720});
    w.frames(1);
    input->parse_input_event(InputEventMouseMotion::make({640 + 200, 360 + 100}));
    aim = MobileControls::world_aim(*me);
    EXPECT_NEAR(aim.x, 1000 + 150, 0.01f);
    EXPECT_NEAR(aim.y, 500 + 75, 0.01f);
}

TEST(MobileControls, ThrowFingerAimsByDragAndFocusLossCancels) {
    TouchWorld t;
    const Vector2 button = t.controls->get_throw_center();
    const Vector2 before = t.controls->get_aim_position();
    struct Case {
        float drag;
        bool aims_at_finger;
    };
    for (const Case& c : {Case{20, false}, Case{30, true}}) {
        t.runner->actions.clear();
        t.controls->touch_down(4, button);
        EXPECT_EQ(t.controls->get_throw_touch(), 4);
        Vector2 to = button - Vector2{c.drag, 0};
        t.controls->touch_drag(4, to);
        t.controls->touch_up(4, to, false);
        t.w.frames(1);
        EXPECT_EQ(t.runner->presses("throw_grenade"), 1);
        EXPECT_EQ(t.controls->get_aim_position(), c.aims_at_finger ? to : before) << c.drag;
    }
    // Losing focus while aiming a throw cancels it: nothing is thrown, the button lets go.
    t.runner->actions.clear();
    t.controls->touch_down(4, button);
    t.runner->throw_held = true;  // the fighter holds its throw
    t.w.frames(1);
    t.w.game.tree().get_root()->propagate_notification(Node::NOTIFICATION_APPLICATION_FOCUS_OUT);
    t.w.frames(1);
    EXPECT_FALSE(t.runner->throw_held);
    EXPECT_FALSE(t.controls->is_app_active());
    EXPECT_EQ(t.controls->get_throw_touch(), -1);
    ASSERT_FALSE(t.runner->actions.empty());
    EXPECT_EQ(t.runner->actions.back(), (std::pair<std::string, bool>{"throw_grenade", false}));
    EXPECT_FALSE(MobileControls::automatic_aim(*t.runner).has_value());
    t.w.game.tree().get_root()->propagate_notification(Node::NOTIFICATION_APPLICATION_FOCUS_IN);
    EXPECT_TRUE(t.controls->is_app_active());
}

TEST(MobileControls, PlacementOverlayAndScreenButtons) {
    TouchWorld t([](MobileControls& m) { m.placement_mode = true; });
    std::vector<Vector2> placed;
    t.controls->placement_requested.connect([&](Vector2 at) { placed.push_back(at); });
    t.controls->touch_down(1, {400, 300});
    t.controls->touch_up(1, {410, 305}, false);
    t.controls->touch_down(2, {500, 300});
    t.controls->touch_up(2, {500, 300}, true);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0], (Vector2{410, 305}));
    // Near the stick a finger still moves the soldier.
    t.controls->touch_down(3, t.controls->get_stick_center() + Vector2{80, 0});
    EXPECT_EQ(t.controls->get_movement_touch(), 3);
    t.controls->release_actions();

    // While the result overlay shows, the battlefield ignores fingers; a screen button still works.
    TouchWorld o;
    auto* overlay = o.w.battle->make_child<Control>("DeathScreen");
    auto* again = overlay->make_child<Button>();
    again->set_position({600, 300});
    again->set_size({120, 60});
    int pressed = 0;
    again->pressed.connect([&] { ++pressed; });
    again->add_to_group("mobile_direct_button");
    auto fresh = std::make_unique<MobileControls>();
    fresh->force_enabled = true;
    o.controls->queue_free();
    o.w.frames(1);
    o.controls = o.w.battle->add_child(std::move(fresh));
    o.w.frames(1);
    o.controls->touch_down(1, {200, 200});
    EXPECT_EQ(o.controls->get_fire_touch(), -1);
    EXPECT_TRUE(o.controls->get_world_touches().empty());
    o.controls->touch_up(1, {200, 200}, false);
    o.controls->touch_down(2, {650, 320});
    EXPECT_EQ(o.controls->get_menu_touch(), 2);
    EXPECT_TRUE(o.runner->fire_suppressed);
    EXPECT_FALSE(o.runner->tap_pending);
    o.controls->touch_up(2, {655, 322}, false);
    EXPECT_EQ(pressed, 1);
    o.controls->touch_down(2, {650, 320});
    o.controls->touch_up(2, {650, 320}, true);  // cancelled: no press
    EXPECT_EQ(pressed, 1);
}

TEST(MobileControls, SlidersFollowTheFingerAndThrowsAimAhead) {
    TouchWorld t([](MobileControls& m) { m.default_throw_aim = true; });
    auto* panel = t.w.battle->make_child<Control>("Panel");
    auto* slider = panel->make_child<HSlider>();
    slider->set_position({400, 100});
    slider->set_size({200, 44});
    slider->set_max(100.0);
    slider->add_to_group("mobile_touch_slider");
    t.w.frames(1);
    t.controls->touch_down(1, {450, 120});
    EXPECT_EQ(t.controls->get_menu_touch(), 1);
    EXPECT_DOUBLE_EQ(slider->get_value(), 25.0);
    t.controls->touch_drag(1, {550, 120});
    EXPECT_DOUBLE_EQ(slider->get_value(), 75.0);
    t.controls->touch_up(1, {700, 120}, false);
    EXPECT_DOUBLE_EQ(slider->get_value(), 100.0);
    t.w.frames(1);
    EXPECT_EQ(t.runner->presses("fire"), 0);

    // Pressing throw aims it: with nobody in reach 150 px ahead of a fighter whose aim is on
    // itself, else at the nearest target's feet.
    auto* camera = t.w.battle->make_child<DepotCamera>();
    camera->set_runner(t.runner);
    camera->make_current();
    camera->snap_to_runner();
    t.w.frames(1);
    const Vector2 feet = t.runner->get_global_position();
    const Vector2 on_me = t.w.view->get_canvas_transform().xform(feet);
    t.controls->touch_down(2, on_me);
    t.controls->touch_up(2, on_me, true);
    t.controls->touch_down(3, t.controls->get_throw_center());
    Vector2 aim = MobileControls::world_aim(*t.runner);
    EXPECT_NEAR(aim.x, feet.x + 150.0f, 0.05f);
    EXPECT_NEAR(aim.y, feet.y, 0.05f);
    t.controls->touch_up(3, t.controls->get_throw_center(), true);
    Soldier* foe = t.enemy(feet + Vector2{200, 30});
    t.wait(120);  // the next scan finds it
    t.controls->touch_down(3, t.controls->get_throw_center());
    aim = MobileControls::world_aim(*t.runner);
    EXPECT_NEAR(aim.x, foe->get_position().x, 0.05f);
    EXPECT_NEAR(aim.y, foe->get_position().y - 20.0f + 34.0f, 0.05f);
}

// The real fighter under the layer: aim assist on touch repeats its sidearm at the target.
TEST(MobileControls, TouchAimAssistRepeatsTheFightersSidearmAtTheTarget) {
    BattleWorld w;
    w.game.set_service(std::make_unique<Input>(w.game.tree()));
    double clock = 1.0;
    w.game.tree().set_clock([&clock] { return clock; });
    std::unique_ptr<Runner> made = Runner::make();
    made->set_position({640, 400});
    made->set_campaign_role(2);  // the medic's Webley
    Runner* r = w.battle->add_child(std::move(made));
    Soldier* enemy = w.soldier({900, 400}, {"hostile_infantry"}, 2, false);
    enemy->invulnerable = true;
    auto layer = std::make_unique<MobileControls>();
    layer->force_enabled = true;
    w.battle->add_child(std::move(layer));
    int shots = 0;
    r->weapon_fired.connect([&shots] { ++shots; });
    for (int i = 0; i < 120; ++i) {  // two seconds, no finger on the trigger
        clock += 1.0 / 60.0;
        w.frames(1);
    }
    EXPECT_GE(shots, 4);
    ASSERT_FALSE(w.effects->get_rounds().empty());
    EXPECT_EQ(w.effects->get_rounds().back()->victim, enemy->get_instance_id());
}
