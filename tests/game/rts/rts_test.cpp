// The RTS screen in a game on the null device: the fixed-step simulation and its cap, how orders
// split the selection and reuse or make formations, the recruit queue at its pace and the soldier
// limit, the camera's limits, click and box selection with squads, the keys, a HUD press keeping the
// selection, touch, and leaving with every reference let go and the view put back.
#include "game/rts/rts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/camera2d.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/flanders/landscape.h"
#include "game/rts/barracks.h"
#include "game/rts/overlay.h"
#include "game/rts/terrain.h"
#include "game/rts/touch.h"
#include "game/rts/unit.h"
#include "game/shell/project_theme.h"

namespace qrv::rts {
namespace {

// Runs the RTS screen inside a real Game and checks what the player's input does to soldiers,
// squads, camera and HUD. The fixture starts the scene through the registry and iterates until its
// world is ready; tests then either push events through the scene tree, as a device would, or call
// the screen's methods directly. Selection, orders, squads and recruits share the screen's one
// list of units, and mode_message tells which command last took effect. Simulation time moves in
// fixed steps, apart from drawn frames. Once a test leaves for the menu, the screen pointer must
// not be used.
struct Screen : ::testing::Test {
    Game game{[] {
        GameOptions o;
        // The root has to be a Viewport, since the tests size it and read its canvas transform
        // through as_viewport.
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        return o;
    }()};
    // Members are built from top to bottom and install needs the game, so this must stay below it.
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    rts* screen = nullptr;

    Screen() {
        Viewport* root = game.tree().get_root()->as_viewport();
        // Sized before the scene starts, so the screen lays itself out for 960 by 540 from its
        // first frame.
        root->set_size({960, 540});
        // A bare node takes the menu's place, giving the screen somewhere to leave to; the tests
        // know it by its name.
        game.registry().set_scene(rts::MENU, [](Game&) { return std::make_unique<Node>("Menu"); });
        rts::register_scenes(game.registry());
        EXPECT_TRUE(game.start(rts::SCENE_ID));
        screen = dynamic_cast<rts*>(game.tree().get_current_scene());
        // The world is not ready at once. The cap of three frames makes a failed start show up as
        // a failed check instead of an endless loop.
        for (int i = 0; i < 3 && screen && !screen->ready_world; ++i)
            game.iterate(1.0 / 60.0);
    }
    void frame(double t = 1.0 / 60.0) { game.iterate(t); }
    void push(std::shared_ptr<InputEvent> e) { game.tree().push_input(std::move(e)); }
    // Sets the physical key as well as the key code, so a handler may read either one.
    static std::shared_ptr<InputEventKey> key(Key k, bool ctrl = false, bool alt = false, bool shift = false) {
        auto e = InputEventKey::make(k, true);
        e->physical_keycode = k;
        e->ctrl_pressed = ctrl;
        e->alt_pressed = alt;
        e->shift_pressed = shift;
        return e;
    }
    int selected() const { return int(screen->chosen_units().size()); }
};

TEST_F(Screen, StartsWithTwentyFourSelectedSoldiersByTheBarracks) {
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->ready_world);
    ASSERT_EQ(screen->units.size(), 24u);
    EXPECT_EQ(selected(), 24);
    // The soldiers start in rows of six, 0.72 apart: number 7 is in column 1 of row 1, at (-10.28,
    // -1.28).
    EXPECT_NEAR(screen->units[7]->ground().x, -11.0f + 0.72f, 1e-3);
    EXPECT_NEAR(screen->units[7]->ground().y, -2.0f + 0.72f, 1e-3);
    // The point lies 0.3 off the site on both axes, inside the house; to_world turns it into the
    // grid's units before at finds its cell.
    EXPECT_FALSE(screen->navigation.grid.open(screen->navigation.grid.at(
        screen->navigation.grid.to_world({double(Barracks::SITE.x) + 0.3, double(Barracks::SITE.y) + 0.3}))))
        << "the grid read the barracks' footprint";
    EXPECT_NE(screen->overlay->map_texture, nullptr);
}

TEST_F(Screen, TheSimulationStepsAtItsOwnRateAndCapsASlowFrame) {
    struct Case {
        double frame;
        int steps;
        double alpha;
    };
    // A step is 0.03 s: 0.045 runs one and keeps half a step, while 0.5 would need 16, so 8 run
    // and the rest is thrown away. Negative time does nothing. 0.09 must give three whole steps
    // although neither number is exact in binary.
    for (const Case c : {Case{0.09, 3, 0.0}, {0.02, 0, 2.0 / 3.0}, {0.03, 1, 0.0}, {0.045, 1, 0.5}, {0.5, 8, 0.0},
                         {-1.0, 0, 0.0}}) {
        // The remainder carries over between calls, so without this reset each case would start
        // with what the last one left.
        screen->sim_accumulator = 0.0;
        const int64_t before = screen->sim_ticks;
        screen->advance_simulation(c.frame);
        EXPECT_EQ(screen->last_steps, c.steps) << c.frame;
        EXPECT_EQ(screen->sim_ticks - before, c.steps) << c.frame;
        EXPECT_NEAR(screen->sim_accumulator / rts::SIM_STEP, c.alpha, 1e-6) << "the rest of a long frame is dropped";
    }
}

TEST_F(Screen, OrdersSplitBySquadAndReuseOrDetachFormations) {
    std::vector<Unit*>& u = screen->units;
    // Seven soldiers in squad 1 and two in squad 2; number 7 is left out between them, so the
    // loose soldiers are not neighbours in the list.
    ASSERT_TRUE(screen->army.create(std::vector<Unit*>{u[0], u[1], u[2], u[3], u[4], u[5], u[6]}));
    ASSERT_TRUE(screen->army.create(std::vector<Unit*>{u[8], u[9]}));
    screen->select_all();
    for (size_t i = 12; i < u.size(); ++i)
        u[i]->select(false);
    u[7]->select(true);  // with 10 and 11: three loose soldiers
    const Vector2 g(-5.0f, 6.0f);
    // One bucket for each squad, then one for the loose soldiers together, who keep the order of
    // the unit list.
    const std::vector<rts::Bucket> buckets = screen->order_buckets(g);
    ASSERT_EQ(buckets.size(), 3u);
    EXPECT_EQ(buckets[0].soldiers.size(), 7u);
    EXPECT_EQ(buckets[1].soldiers.size(), 2u);
    EXPECT_EQ(buckets[2].soldiers, (std::vector<Unit*>{u[7], u[10], u[11]}));
    const trench::Grid& grid = screen->navigation.grid;
    // Neighbouring goals lie 230 apart, a distance set by the largest bucket. The three are
    // centred on the ordered point, at -230, 0 and +230 along x.
    const double spread = 2 * 25 + 180;  // from the squad of seven
    for (size_t i = 0; i < 3; ++i) {
        const trench::Vec2 w = grid.to_world({buckets[i].goal.x, buckets[i].goal.y});
        const trench::Vec2 c = grid.to_world({g.x, g.y});
        EXPECT_NEAR(w.x - c.x, (double(i) - 1.0) * spread, 0.01) << i;
        EXPECT_NEAR(w.y, c.y, 0.01) << i;
    }

    screen->issue_order(g);
    ASSERT_EQ(screen->groups.size(), 3u);
    // Kept to tell by address whether later orders reuse this formation or make another.
    trench::Group* first = u[0]->motor.group;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(screen->mode_message, "Приказ принят");
    EXPECT_TRUE(screen->marker->is_visible());
    // A march over the river goes by a bridge: its route shows.
    screen->order_units({u[0], u[1], u[2], u[3], u[4], u[5], u[6]}, {14.0f, -2.0f});
    // A few steps let the march get under way, so that there is a route to draw.
    for (int i = 0; i < 6; ++i)
        screen->advance_simulation(rts::SIM_STEP);
    screen->routes->queue_redraw();
    EXPECT_FALSE(screen->routes->get_draw_list().commands().empty()) << "the routes show";

    // The same whole squad again reuses its formation.
    screen->order_units({u[0], u[1], u[2], u[3], u[4], u[5], u[6]}, {-3.0f, 6.0f});
    // The order names exactly the soldiers of the formation, so it gets a new goal and no fourth
    // group appears.
    EXPECT_EQ(u[0]->motor.group, first);
    EXPECT_EQ(screen->groups.size(), 3u);
    // A part of it leaves for a new formation; a single soldier for a move of its own.
    screen->order_units({u[0], u[1]}, {-3.0f, 2.0f});
    EXPECT_NE(u[0]->motor.group, first);
    EXPECT_EQ(u[0]->motor.group, u[1]->motor.group);
    EXPECT_EQ(u[2]->motor.group, first) << "the rest keeps its formation";
    // Seven less the two who left. The formation has to drop them at once, or it would go on
    // counting soldiers who march elsewhere.
    EXPECT_EQ(first->live, 5);
    // One soldier needs no formation: his group is cleared and he moves by himself.
    screen->order_units({u[3]}, {-3.0f, 0.0f});
    EXPECT_EQ(u[3]->motor.group, nullptr);
    EXPECT_TRUE(u[3]->active());

    for (Unit* s : u)
        s->select(false);
    // With nobody selected the order only changes the message.
    screen->issue_order(g);
    EXPECT_EQ(screen->mode_message, "Сначала выберите бойцов");
}

TEST_F(Screen, RecruitsComeAtTheirPaceGatherInColumnsAndStayUnderTheLimit) {
    screen->queue_recruits(3);
    EXPECT_EQ(screen->recruit_pending, 0) << "only 1, 5, 10 and 100";
    screen->queue_recruits(100);
    EXPECT_EQ(screen->recruit_pending, 100);
    EXPECT_EQ(screen->mode_message, "Заказано бойцов: 100");
    // Ticks are counted rather than calls, so the pace is measured against the steps that really
    // ran.
    const int64_t start = screen->sim_ticks;
    for (int i = 0; i < 40; ++i)
        screen->advance_simulation(rts::SIM_STEP);
    // One every third step.
    const int64_t steps = screen->sim_ticks - start;
    const int placed = int(screen->units.size()) - 24;
    // 40 steps make about 13.3, so 13 or 14 recruits pass, depending on where in the rhythm the
    // count starts.
    EXPECT_NEAR(double(placed), double(steps) / 3.0, 1.0);
    EXPECT_EQ(screen->recruited, placed);
    EXPECT_EQ(screen->recruit_pending, 100 - placed);
    // Stops the test here if it fails, because units[34], the eleventh recruit, is read below.
    ASSERT_GE(placed, 11);
    EXPECT_FALSE(screen->units[24]->selected) << "a recruit starts unselected";
    EXPECT_TRUE(screen->units[23]->selected);
    const Vector2 a0 = screen->units[24]->target(), a10 = screen->units[34]->target();
    // The first and eleventh recruits stand level in neighbouring columns; the second stands 0.55
    // further along the first column.
    EXPECT_NEAR(a10.x - a0.x, 0.9f, 0.05f) << "the eleventh starts the next column";
    EXPECT_NEAR(a10.y, a0.y, 0.05f);
    EXPECT_NEAR(screen->units[25]->target().y - a0.y, 0.55f, 0.05f);

    // The order is cut to what still fits under the limit.
    screen->recruit_pending = rts::MAX_UNITS - int(screen->units.size()) - 10;
    screen->queue_recruits(100);
    EXPECT_EQ(int(screen->units.size()) + screen->recruit_pending, rts::MAX_UNITS);
    EXPECT_NE(screen->mode_message.find("не поместится"), std::string::npos);
}

TEST_F(Screen, TheCameraKeepsItsZoomAndFocusInsideTheLimits) {
    for (int i = 0; i < 60; ++i)
        screen->zoom(1.2);
    EXPECT_DOUBLE_EQ(screen->zoom_level, rts::MIN_ZOOM);
    for (int i = 0; i < 60; ++i)
        push(InputEventMouseButton::make(MouseButton::WHEEL_UP, true, {400, 300}));
    EXPECT_DOUBLE_EQ(screen->zoom_level, rts::MAX_ZOOM);
    // The fingers go from 40 to 600 px apart, a fifteenfold spread, with the zoom already at its
    // maximum.
    screen->touch_down(0, {300, 300});
    screen->touch_down(1, {340, 300});
    screen->touch_drag(1, {900, 300});
    EXPECT_LE(screen->zoom_level, rts::MAX_ZOOM);
    screen->touch_up(1, {900, 300}, false);
    screen->touch_up(0, {300, 300}, false);
    // Zero means no pinch is under way; a distance left over would upset the next one.
    EXPECT_EQ(screen->pinch, 0.0);

    // The move is given along the screen, and the ground lies slantwise to it: down raises both x
    // and y, up lowers both, and right raises x while lowering y. Each huge move therefore ends in
    // a corner of the allowed area, x from -45 to 93 and y from -45 to 45.
    screen->move_camera({0.0f, 1.0e6f});
    EXPECT_EQ(screen->focus, Vector2(93.0f, 45.0f));
    screen->move_camera({0.0f, -1.0e6f});
    EXPECT_EQ(screen->focus, Vector2(-45.0f, -45.0f));
    screen->move_camera({1.0e6f, 0.0f});
    EXPECT_EQ(screen->focus, Vector2(93.0f, -45.0f));
    frame();  // the overlay lays out its minimap
    const Rect2 map = screen->overlay->mini_rect;
    ASSERT_GT(map.size.x, 0.0f);
    // Half a pixel inside the far corner, yet the focus is exactly the limit, so a jump by the
    // minimap is clamped too.
    screen->minimap_at(map.end() - Vector2(0.5f, 0.5f));
    EXPECT_EQ(screen->focus, Vector2(93.0f, 45.0f));
    screen->minimap_at(map.position + map.size * 0.5f);
    // The middle of the map is the middle of the limits: (-45 + 93) / 2 = 24, and 0.
    EXPECT_NEAR(screen->focus.x, 24.0f, 0.01f);
    EXPECT_NEAR(screen->focus.y, 0.0f, 0.01f);
    screen->center_barracks();
    EXPECT_EQ(screen->focus, Barracks::SITE);
}

TEST_F(Screen, ClickBoxShiftAndSquadsSelect) {
    std::vector<Unit*>& u = screen->units;
    frame();
    const Vector2 body = screen->screen_anchor(*u[5]);
    // Press and release are about a pixel apart and slightly off the body, which still counts as a
    // click.
    screen->select_screen(body + Vector2(3, 2), body + Vector2(2, 1));
    EXPECT_EQ(screen->chosen_units(), std::vector<Unit*>{u[5]}) << "a click takes the nearest soldier";
    // A box around the feet but not the body takes nobody.
    const Vector2 foot = screen->screen_foot(*u[5]);
    // This box is 38 by 8 px. Boxes go by the body's anchor, so the feet inside it do not count,
    // and the old selection is cleared.
    screen->select_screen(foot - Vector2(4, 4), foot + Vector2(4, 4) + Vector2(30, 0));
    EXPECT_EQ(selected(), 0);
    screen->select_screen(body - Vector2(4, 4), body + Vector2(4, 4) + Vector2(0, 0.5f));
    EXPECT_EQ(screen->chosen_units(), std::vector<Unit*>{u[5]});
    // Shift adds; one soldier of a squad brings the squad.
    ASSERT_TRUE(screen->army.create(std::vector<Unit*>{u[0], u[12]}));
    screen->select_screen(screen->screen_anchor(*u[0]), screen->screen_anchor(*u[0]), true);
    // The result follows the unit list, not the order of choosing: 5 was picked first but comes
    // after 0.
    EXPECT_EQ(screen->chosen_units(), (std::vector<Unit*>{u[0], u[5], u[12]}));
    // A box outside the window catches nobody and so clears the selection; later tests use it for
    // that.
    screen->select_screen({-50, -50}, {-40, -40});
    EXPECT_EQ(selected(), 0);
}

TEST_F(Screen, KeysDoWhatTheTableSays) {
    std::vector<Unit*>& u = screen->units;
    screen->select_screen({-50, -50}, {-40, -40});
    push(key(Key::A, true));
    EXPECT_EQ(selected(), 24);
    // Gives the soldiers a formation, so that the stop command has something to take away.
    screen->order_units(std::vector<Unit*>(u.begin(), u.end()), {-6.0f, 2.0f});
    push(key(Key::S, true));
    EXPECT_EQ(screen->mode_message, "Остановлено");
    EXPECT_EQ(u[0]->motor.group, nullptr);
    // Moved away first, so the check proves that the key brought the camera back.
    screen->focus = {0.0f, 0.0f};
    push(key(Key::SPACE));
    // The middle of the six starting columns: -11 + 2.5 * 0.72 = -9.2.
    EXPECT_NEAR(screen->focus.x, -11.0f + 2.5f * 0.72f, 0.05f);
    push(key(Key::G, true, true));
    ASSERT_EQ(screen->army.squads.size(), 1u) << "Ctrl wins over Alt";
    EXPECT_EQ(screen->army.squads[0].members.size(), 24u);
    // Each of these two is taken from the first squad into a squad of his own, numbers 2 and 3,
    // which leaves 22 in the first.
    for (Unit* one : {u[3], u[4]}) {
        for (Unit* s : u)
            s->select(false);
        one->select(true);
        push(key(Key::G, true));
    }
    ASSERT_EQ(screen->army.squads.size(), 3u);
    EXPECT_EQ(screen->army.squads[0].members.size(), 22u);
    push(key(Key::KEY_4));
    EXPECT_EQ(screen->chosen_units(), std::vector<Unit*>{u[4]}) << "no fourth squad";
    // Shift adds squad 2, soldier 3, to the soldier 4 still selected; the plain key after it
    // replaces the selection.
    push(key(Key::KEY_2, false, false, true));
    EXPECT_EQ(screen->chosen_units(), (std::vector<Unit*>{u[3], u[4]}));
    push(key(Key::KEY_1));
    EXPECT_EQ(selected(), 22);
    // Only the squad of the selected soldiers is dissolved; the two single ones stay.
    push(key(Key::G, false, true));
    EXPECT_EQ(screen->army.squads.size(), 2u);
    EXPECT_EQ(u[0]->squad_id, 0);
    EXPECT_EQ(screen->mode_message, "Отряды расформированы · бойцы сохранены");
    // Read first because the key toggles the grid, so the check does not depend on how it starts.
    const bool grid = screen->terrain->grid_node->is_visible();
    push(key(Key::G));
    EXPECT_NE(screen->terrain->grid_node->is_visible(), grid);
    push(key(Key::B));
    EXPECT_EQ(screen->focus, Barracks::SITE);
    EXPECT_FALSE(screen->handle_key(*key(Key::F))) << "a key of no command is left to others";
    EXPECT_TRUE(screen->handle_key(*key(Key::KEY_9))) << "a squad key, even for a squad that is not there";
    push(key(Key::ESCAPE));
    // The change of scene needs a frame to take effect, and afterwards only the tree may be asked.
    frame();
    EXPECT_EQ(game.tree().get_current_scene()->get_name(), "Menu");
}

TEST_F(Screen, AHudPressAndReleaseKeepTheSelection) {
    // One frame lays out the HUD, without which the button has no proper place to press.
    frame();
    Button* stop = screen->buttons.at("Стоп");
    const Vector2 at = stop->get_global_rect().get_center();
    // The pointer moves onto the button before it is pressed, as a real mouse would.
    push(InputEventMouseMotion::make(at));
    push(InputEventMouseButton::make(MouseButton::LEFT, true, at));
    push(InputEventMouseButton::make(MouseButton::LEFT, false, at));
    EXPECT_EQ(screen->mode_message, "Остановлено");
    // The release must be kept from the map as well; taken as a click on the ground, it would
    // clear the selection.
    EXPECT_EQ(selected(), 24);
    // A press on the ground and its release select.
    push(InputEventMouseButton::make(MouseButton::LEFT, true, {20, 520}));
    push(InputEventMouseButton::make(MouseButton::LEFT, false, {22, 521}));
    EXPECT_EQ(selected(), 0);
}

TEST_F(Screen, TouchTapsSelectOrderAndPanWhileAPinchNeverTaps) {
    std::vector<Unit*>& u = screen->units;
    frame();
    screen->select_screen({-50, -50}, {-40, -40});
    const Vector2 body = screen->screen_anchor(*u[9]);
    screen->touch_down(0, body);
    screen->touch_up(0, body, false);
    EXPECT_EQ(screen->chosen_units(), std::vector<Unit*>{u[9]});
    const Vector2 ground(700, 420);
    // The same tap on bare ground is an order now, because a soldier is selected.
    screen->touch_down(0, ground);
    screen->touch_up(0, ground, false);
    EXPECT_EQ(screen->mode_message, "Приказ принят");
    EXPECT_TRUE(u[9]->active());
    const Rect2 map = screen->overlay->mini_rect;
    screen->touch_down(0, map.position + map.size * 0.5f);
    screen->touch_up(0, map.position + map.size * 0.5f, false);
    EXPECT_NEAR(screen->focus.x, 24.0f, 0.01f);
    // A drag moves the camera and does not tap.
    const Vector2 before = screen->focus;
    // Emptied so that an order given by mistake would show up in it.
    screen->mode_message = "";
    screen->touch_down(0, {500, 400});
    screen->touch_drag(0, {560, 400});
    screen->touch_up(0, {560, 400}, false);
    EXPECT_NE(screen->focus, before);
    EXPECT_EQ(screen->mode_message, "");
    // Two fingers pinch; neither taps when lifted.
    screen->touch_down(0, {400, 400});
    screen->touch_down(1, {500, 400});
    // Neither finger has moved, so only the fact that there were two tells this from a pair of
    // taps.
    screen->touch_up(1, {500, 400}, false);
    screen->touch_up(0, {400, 400}, false);
    EXPECT_EQ(screen->mode_message, "");
}

TEST_F(Screen, LeavingLetsGoOfEverythingAndPutsTheViewBack) {
    Viewport* root = game.tree().get_root()->as_viewport();
    // A copy of the list, used to set up the orders; its pointers are not followed after the scene
    // changes.
    std::vector<Unit*> u = screen->units;
    // Leaves with a formation and a squad alive, so the teardown has links between soldiers,
    // groups and squads to undo.
    screen->order_units(std::vector<Unit*>(u.begin(), u.begin() + 6), {-6.0f, 2.0f});
    ASSERT_TRUE(screen->army.create(std::vector<Unit*>{u[0]}));
    // Makes sure the screen did change the content scale; otherwise finding it empty at the end
    // would prove nothing.
    ASSERT_NE(root->get_size_2d_override(), Vector2i());
    game.tree().change_scene_to(rts::MENU);
    frame();
    EXPECT_EQ(game.tree().get_current_scene()->get_name(), "Menu");
    EXPECT_EQ(root->get_size_2d_override(), Vector2i()) << "the content scale put back";
    EXPECT_EQ(root->get_canvas_transform(), Transform2D()) << "the menu is not seen through the camera";
}

}  // namespace
}  // namespace qrv::rts

namespace qrv::rts {
namespace {

// The touch layer on a forced touch screen: fingers on the map reach the screen, a finger on a
// panel is swallowed, and losing the fingers ends their gestures as cancelled.
struct TouchScreen : Screen {};

TEST_F(TouchScreen, MapFingersReachTheScreenAndPanelFingersDoNot) {
    ASSERT_NE(screen->touch, nullptr);
    Touch& touch = *screen->touch;
    // A log of what the layer passes on to the map, in order, with cancelled lifts marked.
    std::vector<std::string> heard;
    touch.map_down.connect([&](int i, Vector2) { heard.push_back("down " + std::to_string(i)); });
    touch.map_up.connect([&](int i, Vector2, bool c) { heard.push_back("up " + std::to_string(i) + (c ? " cancelled" : "")); });
    frame();
    const Rect2 panel = screen->command_panel->get_global_rect();
    const Vector2 status_line = screen->status->get_global_rect().get_center();
    // The chosen point must lie on the panel, or the silence checked below would mean nothing.
    ASSERT_TRUE(panel.has_point(status_line));
    touch.touch_down(0, status_line);
    touch.touch_up(0, status_line, false);
    EXPECT_TRUE(heard.empty()) << "the panel swallows it";
    touch.touch_down(1, {600, 420});
    touch.touch_down(2, {700, 420});
    // Both fingers are still down. Each gets its own lift, marked as cancelled so that it is not
    // taken for a tap.
    touch.release_actions();
    EXPECT_EQ(heard, (std::vector<std::string>{"down 1", "down 2", "up 1 cancelled", "up 2 cancelled"}));
    EXPECT_TRUE(touch.map_fingers.empty());
    EXPECT_TRUE(screen->touch_points.empty()) << "the screen let go of both";
}

}  // namespace
}  // namespace qrv::rts

namespace qrv::rts {
namespace {

// With its touch setting on, the screen starts closer to the barracks and lays its HUD out for
// fingers: no heading row, the back button at the end of the button row, no route, grid or zoom
// buttons, the touch layer on.
TEST(RtsTouchLayout, AForcedTouchScreenStartsForFingers) {
    Game game{[] {
        GameOptions o;
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        return o;
    }()};
    qrv::shell::ProjectTheme::install(game);
    Viewport* root = game.tree().get_root()->as_viewport();
    root->set_size({1280, 720});
    auto owned = std::make_unique<rts>();
    // Must be set before add_child, since entering the tree starts the screen and its layout
    // depends on it.
    owned->force_touch = true;
    rts* screen = root->add_child(std::move(owned));
    for (int i = 0; i < 4 && !screen->ready_world; ++i)
        game.iterate(1.0 / 60.0);
    ASSERT_TRUE(screen->ready_world);
    // One more frame after the world is ready, before the finished layout is read.
    game.iterate(1.0 / 60.0);
    EXPECT_DOUBLE_EQ(screen->zoom_level, rts::TOUCH_ZOOM);
    EXPECT_EQ(screen->focus, rts::TOUCH_FOCUS);
    ASSERT_NE(screen->touch, nullptr);
    EXPECT_TRUE(screen->touch->is_enabled());
    EXPECT_FALSE(screen->heading->is_visible());
    // Compared by parent, because the button is moved into the row rather than made a second time.
    EXPECT_EQ(screen->back_button->get_parent(), screen->button_row);
    // Buttons are looked up by caption; the zoom-out one is a true minus sign, not a hyphen, and
    // at would throw on the wrong one.
    for (const char* hidden : {"Маршрут", "Сетка", "−", "+"})
        EXPECT_FALSE(screen->buttons.at(hidden)->is_visible()) << hidden;
    EXPECT_TRUE(screen->buttons.at("Казарма")->is_visible());
    EXPECT_FALSE(screen->help->is_visible());
    // The phone rule: 720 / 390 device pixels a logical pixel.
    EXPECT_NEAR(screen->view_size().y, 390.0f, 1.0f);
    screen->toggle_army();
    // With no heading row above it, the opened panel sits 12 px from the top.
    EXPECT_FLOAT_EQ(screen->army_panel->get_position().y, 12.0f);
}

}  // namespace
}  // namespace qrv::rts
