// The UI stage of the tree's input: which control gets an event, what climbs to the parents, what
// reaches the unhandled stages, pop-ups taking the pointer and the cancel key, button groups, the
// keyboard focus, scroll areas and tooltips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/canvas_layer.h"
#include "engine/ui/button.h"
#include "engine/ui/confirmation_dialog.h"
#include "engine/ui/h_slider.h"
#include "engine/ui/hbox_container.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/option_button.h"
#include "engine/ui/popup_menu.h"
#include "engine/ui/scroll_bar.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/spin_box.h"
#include "engine/ui/vbox_container.h"
#include "ui_fixture.h"

using namespace qrv;

namespace {

// Counts what the unhandled stages see.
struct Unhandled : Node {
    int keys = 0, events = 0;
    std::vector<std::string> cancels;
    Unhandled() : Node("Unhandled") {}
    void _unhandled_key_input(InputEvent& e) override {
        ++keys;
        if (e.is_action_pressed("ui_cancel")) cancels.push_back("cancel");
    }
    void _unhandled_input(InputEvent& e) override {
        if (!e.as<InputEventMouseMotion>()) ++events;
    }
};

// A plain control that counts presses it is given (and accepts them when asked).
struct Probe : Control {
    int presses = 0;
    bool accepts = false;
    Vector2 last;  // where the last press was, in the probe's own space
    Probe() : Control("Probe") {}
    void _gui_input(InputEvent& e) override {
        if (auto* mb = e.as<InputEventMouseButton>(); mb && mb->pressed) {
            ++presses;
            last = mb->position;
            if (accepts) accept_event();
        }
    }
};

Button* add_button(Control* parent, const std::string& text, Vector2 min = {120, 40}) {
    auto* b = parent->add_child(std::make_unique<Button>(text));
    b->set_custom_minimum_size(min);
    return b;
}

}  // namespace

struct FilterCase {
    const char* name;
    Control::MouseFilter parent, child;
    bool child_accepts;
    int parent_presses, child_presses;
    bool reaches_unhandled;
};

TEST(MouseFilter, StopPassAndIgnoreDecideWhoSeesAClick) {
    using F = Control::MouseFilter;
    const FilterCase cases[] = {
        {"child STOP keeps it", F::STOP, F::STOP, false, 0, 1, false},
        {"child PASS hands it to a STOP parent", F::STOP, F::PASS, false, 1, 1, false},
        {"PASS all the way reaches the game", F::PASS, F::PASS, false, 1, 1, true},
        {"an accepting PASS child ends it", F::PASS, F::PASS, true, 0, 1, false},
        {"IGNORE child lets the parent take it", F::STOP, F::IGNORE, false, 1, 0, false},
        {"nobody takes it", F::IGNORE, F::IGNORE, false, 0, 0, true},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::UiTree ui;
        auto* game = ui.view->add_child(std::make_unique<Unhandled>());
        ui.view->move_child(game, 0);
        auto* parent = ui.add<Probe>();
        parent->set_size({200, 200});
        parent->set_mouse_filter(c.parent);
        auto* child = parent->add_child(std::make_unique<Probe>());
        child->set_position({50, 50});
        child->set_size({50, 50});
        child->set_mouse_filter(c.child);
        child->accepts = c.child_accepts;
        const bool used = ui.press({60, 60});
        EXPECT_EQ(parent->presses, c.parent_presses);
        EXPECT_EQ(child->presses, c.child_presses);
        EXPECT_EQ(used, !c.reaches_unhandled);
        EXPECT_EQ(game->events, c.reaches_unhandled ? 1 : 0);
    }
}

TEST(MouseFilter, HiddenAndClippedControlsAreNotHit) {
    test::UiTree ui;
    auto* clip = ui.add<Control>();
    clip->set_size({100, 100});
    clip->set_clip_contents(true);
    clip->set_mouse_filter(Control::MouseFilter::IGNORE);
    auto* inside = clip->add_child(std::make_unique<Probe>());
    inside->set_position({50, 50});
    inside->set_size({100, 100});  // half of it sticks out of the clipping parent
    EXPECT_EQ(ui.gui().find_control_at({75, 75}), inside);
    EXPECT_EQ(ui.gui().find_control_at({125, 125}), nullptr);
    EXPECT_FALSE(inside->is_point_visible({125, 125}));
    EXPECT_TRUE(inside->is_point_visible({75, 75}));
    clip->hide();
    EXPECT_EQ(ui.gui().find_control_at({75, 75}), nullptr);
    EXPECT_FALSE(inside->is_point_visible({75, 75}));
}

TEST(MouseFilter, ALayersOffsetAndScaleMapThePointerIntoTheControl) {
    test::UiTree ui;
    auto* under = ui.add<Probe>();
    under->set_size({400, 300});
    // A HUD layer above the screen, moved and drawn at twice the size.
    auto* hud = ui.view->add_child(std::make_unique<CanvasLayer>("Hud"));
    hud->set_layer(9);
    hud->set_offset({100, 50});
    hud->set_scale({2, 2});
    auto* probe = hud->add_child(std::make_unique<Probe>());
    probe->set_position({10, 10});
    probe->set_size({50, 50});
    EXPECT_EQ(probe->get_global_rect(), Rect2(10, 10, 50, 50));
    EXPECT_EQ(probe->get_screen_rect(), Rect2(120, 70, 100, 100));
    ui.press({140, 90});
    EXPECT_EQ(probe->presses, 1);
    EXPECT_EQ(probe->last, Vector2(10, 10));
    EXPECT_EQ(under->presses, 0);  // the higher layer is hit first
    ui.release({140, 90});
    // Inside the probe's unscaled rectangle on screen, but outside it in the layer: the screen below.
    ui.press({65, 65});
    EXPECT_EQ(probe->presses, 1);
    EXPECT_EQ(under->presses, 1);
    EXPECT_EQ(under->last, Vector2(65, 65));
}

TEST(Buttons, PressFiresOnReleaseInsideOnly) {
    test::UiTree ui;
    Button* b = add_button(ui.screen, "OK");
    int pressed = 0, down = 0, up = 0;
    b->pressed.connect([&] { ++pressed; });
    b->button_down.connect([&] { ++down; });
    b->button_up.connect([&] { ++up; });
    EXPECT_TRUE(ui.click({10, 10}));
    EXPECT_EQ(pressed, 1);
    // Pressed inside, let go outside: no press.
    ui.press({10, 10});
    EXPECT_EQ(b->get_draw_mode(), BaseButton::DrawMode::PRESSED);
    ui.move({300, 300});
    EXPECT_EQ(b->get_draw_mode(), BaseButton::DrawMode::NORMAL);
    ui.release({300, 300});
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(down, 2);
    EXPECT_EQ(up, 2);
    // A press the game had comes back to the game with its release, even over the button.
    auto* game = ui.view->add_child(std::make_unique<Unhandled>());
    ui.view->move_child(game, 0);
    EXPECT_FALSE(ui.press({500, 500}));
    ui.move({10, 10});
    EXPECT_FALSE(ui.release({10, 10}));
    EXPECT_EQ(game->events, 2);
    EXPECT_EQ(pressed, 1);
    // Disabled buttons do nothing, but still keep the click from the game.
    b->set_disabled(true);
    EXPECT_TRUE(ui.click({10, 10}));
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(b->get_draw_mode(), BaseButton::DrawMode::DISABLED);
}

TEST(Buttons, AnExclusiveGroupKeepsExactlyOneChoice) {
    test::UiTree ui;
    auto* row = ui.add<VBoxContainer>();
    auto group = std::make_shared<ButtonGroup>();
    std::vector<Button*> toggles;
    std::vector<std::string> log;
    for (const char* name : {"Кампания", "PvP 2×2", "Испытания"}) {
        Button* b = add_button(row, name);
        b->set_toggle_mode(true);
        b->set_button_group(group);
        b->toggled.connect([&log, name](bool on) { log.push_back(std::string(name) + (on ? "+" : "-")); });
        toggles.push_back(b);
    }
    ui.layout();
    auto centre = [](Button* b) { return b->get_screen_rect().get_center(); };
    ui.click(centre(toggles[0]));
    ui.click(centre(toggles[2]));
    EXPECT_FALSE(toggles[0]->is_pressed());
    EXPECT_TRUE(toggles[2]->is_pressed());
    EXPECT_EQ(group->get_pressed_button(), toggles[2]);
    EXPECT_EQ(log, (std::vector<std::string>{"Кампания+", "Кампания-", "Испытания+"}));
    // Pressing the pressed one keeps it pressed.
    ui.click(centre(toggles[2]));
    EXPECT_TRUE(toggles[2]->is_pressed());
    // Setting without a signal touches neither the log nor the rest of the group.
    log.clear();
    toggles[1]->set_pressed_no_signal(true);
    EXPECT_TRUE(toggles[1]->is_pressed());
    EXPECT_TRUE(toggles[2]->is_pressed());
    EXPECT_TRUE(log.empty());
    // set_pressed does both.
    toggles[0]->set_pressed(true);
    EXPECT_FALSE(toggles[1]->is_pressed());
    EXPECT_FALSE(toggles[2]->is_pressed());
    EXPECT_EQ(log, (std::vector<std::string>{"PvP 2×2-", "Испытания-", "Кампания+"}));
}

TEST(Popups, CancelClosesAnOpenListBeforeAnythingElseSeesIt) {
    test::UiTree ui;
    auto* game = ui.view->add_child(std::make_unique<Unhandled>());
    auto* picker = ui.add<OptionButton>();
    for (const char* s : {"Все режимы", "Кампания · Порт", "PvP 2×2"})
        picker->add_item(s);
    picker->set_position({100, 100});
    ui.layout();
    PopupMenu* list = picker->get_popup();
    ui.click(picker->get_screen_rect().get_center());
    ASSERT_TRUE(list->is_open());
    EXPECT_TRUE(ui.gui().has_open_popup());
    // The list opens below the picker, on top of everything.
    EXPECT_EQ(list->get_screen_rect().position.y, picker->get_screen_rect().end().y);
    EXPECT_TRUE(list->has_focus());

    EXPECT_TRUE(ui.key(Key::ESCAPE));
    EXPECT_FALSE(list->is_open());
    EXPECT_TRUE(game->cancels.empty());
    EXPECT_TRUE(picker->has_focus());  // the focus comes back
    // The next cancel is the screen's.
    EXPECT_FALSE(ui.key(Key::ESCAPE));
    EXPECT_EQ(game->cancels.size(), 1u);

    // A screen that watches the cancel key in the early stage does not see it either.
    struct Screen : Control {
        int cancels = 0;
        void _input(InputEvent& e) override {
            if (e.is_action_pressed("ui_cancel")) ++cancels;
        }
    };
    auto* screen = ui.add<Screen>();
    auto* inner = screen->add_child(std::make_unique<OptionButton>());
    inner->add_item("Фуражка");
    inner->show_popup();
    ASSERT_TRUE(inner->get_popup()->is_open());
    EXPECT_TRUE(ui.key(Key::ESCAPE));
    EXPECT_FALSE(inner->get_popup()->is_open());
    EXPECT_EQ(screen->cancels, 0);
    ui.key(Key::ESCAPE);
    EXPECT_EQ(screen->cancels, 1);

    // A synthetic cancel action closes it the same way.
    picker->show_popup();
    ASSERT_TRUE(list->is_open());
    EXPECT_TRUE(ui.tree.push_input(InputEventAction::make("ui_cancel", true)));
    EXPECT_FALSE(list->is_open());
}

TEST(Popups, ChoosingAnItemAndClickingOutside) {
    test::UiTree ui;
    auto* picker = ui.add<OptionButton>();
    picker->add_item("1 напарник ИИ", 1);
    picker->add_item("2 напарника ИИ", 2);
    picker->set_item_tooltip(1, "Два бота");
    Button* behind = add_button(ui.screen, "behind", {300, 300});
    behind->set_position({0, 200});
    ui.layout();
    std::vector<int> chosen;
    picker->item_selected.connect([&](int32_t i) { chosen.push_back(i); });
    int behind_pressed = 0;
    behind->pressed.connect([&] { ++behind_pressed; });

    picker->show_popup();
    PopupMenu* list = picker->get_popup();
    const Vector2 second = list->get_screen_rect().position + list->get_item_rect(1).get_center();
    EXPECT_EQ(list->get_tooltip(list->get_item_rect(1).get_center()), "Два бота");
    ui.click(second);
    EXPECT_FALSE(list->is_open());
    EXPECT_EQ(chosen, std::vector<int>{1});
    EXPECT_EQ(picker->get_selected_id(), 2);
    EXPECT_EQ(picker->get_text(), "2 напарника ИИ");
    // select() changes the choice silently.
    picker->select(0);
    EXPECT_EQ(picker->get_selected_id(), 1);
    EXPECT_EQ(chosen.size(), 1u);

    // A click outside an open list only closes it.
    picker->show_popup();
    EXPECT_TRUE(ui.click({150, 450}));
    EXPECT_FALSE(list->is_open());
    EXPECT_EQ(behind_pressed, 0);
    ui.click({150, 450});
    EXPECT_EQ(behind_pressed, 1);

    // Keys drive an open list.
    picker->show_popup();
    ui.key(Key::DOWN);
    ui.key(Key::ENTER);
    EXPECT_FALSE(list->is_open());
    EXPECT_EQ(chosen, (std::vector<int>{1, 1}));
}

TEST(Popups, CheckItemsCanKeepTheListOpen) {
    test::UiTree ui;
    auto* anchor = ui.add<Button>("Части ▾");
    auto* menu = anchor->add_overlay_child(std::make_unique<PopupMenu>());
    menu->add_check_item("Голова", 10);
    menu->add_separator();
    menu->add_check_item("Оружие", 11);
    menu->set_hide_on_checkable_item_selection(false);
    std::vector<int64_t> ids;
    menu->id_pressed.connect([&](int64_t id) { ids.push_back(id); });
    menu->popup({{0, 50}, {0, 0}});
    ui.layout();
    ui.click(menu->get_screen_rect().position + menu->get_item_rect(0).get_center());
    ui.click(menu->get_screen_rect().position + menu->get_item_rect(1).get_center());  // the separator
    EXPECT_TRUE(menu->is_open());
    EXPECT_TRUE(menu->is_item_checked(0));
    EXPECT_EQ(ids, std::vector<int64_t>{10});
    // The keyboard skips the separator.
    ui.key(Key::DOWN);
    EXPECT_EQ(menu->get_focused_item(), 2);
}

TEST(Focus, TabArrowsAndEnterWorkWithoutAPointer) {
    test::UiTree ui;
    auto* column = ui.add<VBoxContainer>();
    Button* first = add_button(column, "Играть с ИИ");
    Button* second = add_button(column, "Найти лобби");
    auto* label = column->add_child(std::make_unique<Control>());  // takes no focus
    label->set_custom_minimum_size({10, 10});
    Button* third = add_button(column, "Создать лобби");
    ui.layout();
    int presses = 0;
    third->pressed.connect([&] { ++presses; });

    // Tab with nobody focused starts at the first focusable control.
    EXPECT_TRUE(ui.key(Key::TAB));
    EXPECT_TRUE(first->has_focus());
    ui.key(Key::TAB);
    EXPECT_TRUE(second->has_focus());
    ui.key(Key::DOWN);
    EXPECT_TRUE(third->has_focus());
    ui.key(Key::TAB);
    EXPECT_TRUE(first->has_focus());  // wraps
    ui.key(Key::TAB, KEY_MASK_SHIFT);
    EXPECT_TRUE(third->has_focus());
    ui.key(Key::UP);
    EXPECT_TRUE(second->has_focus());
    // An explicit neighbour wins over the geometry.
    second->set_focus_neighbor(SIDE_BOTTOM, first);
    ui.key(Key::DOWN);
    EXPECT_TRUE(first->has_focus());

    third->grab_focus();
    EXPECT_TRUE(ui.key(Key::ENTER));
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(ui.gui().is_focus_visible());
    // A click gives the focus without showing the frame.
    ui.click(first->get_screen_rect().get_center());
    EXPECT_TRUE(first->has_focus());
    EXPECT_FALSE(ui.gui().is_focus_visible());
    // Hiding the focused control drops the focus.
    first->hide();
    EXPECT_EQ(ui.gui().get_focus_owner(), nullptr);
}

TEST(ScrollArea, AClickOnAScrolledButtonAndTheWheelOverButtons) {
    test::UiTree ui;
    auto* scroll = ui.add<ScrollContainer>();
    scroll->set_size({200, 100});
    scroll->set_horizontal_scroll_mode(ScrollContainer::ScrollMode::DISABLED);
    auto* column = scroll->add_child(std::make_unique<VBoxContainer>());
    column->add_theme_constant_override("separation", 0);
    std::vector<Button*> buttons;
    std::vector<int> presses(8, 0);
    for (int i = 0; i < 8; ++i) {
        buttons.push_back(add_button(column, "Кнопка " + std::to_string(i), {0, 40}));
        buttons.back()->pressed.connect([&presses, i] { ++presses[size_t(i)]; });
    }
    ui.layout();
    EXPECT_TRUE(scroll->get_v_scroll_bar()->is_visible());
    EXPECT_LT(column->get_size().x, 200.0f);  // the bar takes its strip
    // Button 1 spans 40..80; scrolled by 50 it spans −10..30.
    scroll->set_v_scroll(50);
    EXPECT_EQ(buttons[1]->get_screen_rect().position.y, -10.0f);
    ui.click({50, 20});
    EXPECT_EQ(presses[1], 1);
    // Button 0 lies above the view now: a click there (outside the scroll area) misses it.
    EXPECT_FALSE(buttons[0]->is_point_visible({50, -20}));

    // The wheel over a button scrolls the area.
    ui.wheel({50, 50});
    EXPECT_GT(scroll->get_v_scroll(), 50.0f);
    // Scrolling never leaves the content: 8 × 40 − 100.
    scroll->set_v_scroll(10000);
    EXPECT_EQ(scroll->get_v_scroll(), 220.0f);
    // At the end the wheel is not used: it goes on to what lies around the area.
    EXPECT_FALSE(ui.wheel({50, 50}));

    // A strip that scrolls only sideways: the sideways wheel, Shift with the wheel and the plain
    // wheel all move it.
    auto* strip = ui.add<ScrollContainer>();
    strip->set_position({300, 0});
    strip->set_size({200, 60});
    strip->set_vertical_scroll_mode(ScrollContainer::ScrollMode::DISABLED);
    auto* row = strip->add_child(std::make_unique<HBoxContainer>());
    for (int i = 0; i < 6; ++i)
        add_button(row, "Карта " + std::to_string(i), {100, 40});
    ui.layout();
    const Vector2 over = strip->get_screen_rect().get_center();
    ui.wheel(over, MouseButton::WHEEL_RIGHT);
    const float step = strip->get_h_scroll();
    EXPECT_GT(step, 0.0f);
    auto shifted = InputEventMouseButton::make(MouseButton::WHEEL_DOWN, true, over);
    shifted->shift_pressed = true;
    ui.tree.push_input(shifted);
    EXPECT_EQ(strip->get_h_scroll(), 2 * step);
    ui.wheel(over, MouseButton::WHEEL_DOWN);
    EXPECT_EQ(strip->get_h_scroll(), 3 * step);
    ui.wheel(over, MouseButton::WHEEL_UP);
    EXPECT_EQ(strip->get_h_scroll(), 2 * step);
    EXPECT_EQ(strip->get_v_scroll(), 0.0f);
}

TEST(ScrollArea, AFingerDragScrollsOnlyPastTheDeadZoneAndCancelsThePress) {
    test::UiTree ui;
    auto* scroll = ui.add<ScrollContainer>();
    scroll->set_size({200, 100});
    scroll->set_scroll_deadzone(12);
    auto* column = scroll->add_child(std::make_unique<VBoxContainer>());
    Button* b = add_button(column, "Настройки", {150, 60});
    add_button(column, "Редактор", {150, 60});
    add_button(column, "RTS", {150, 60});
    ui.layout();
    int presses = 0;
    b->pressed.connect([&] { ++presses; });
    // A finger with its emulated mouse button, as the input layer sends them.
    auto finger = [&](Vector2 at, bool down) {
        ui.tree.push_input(InputEventScreenTouch::make(0, at, down));
        auto mb = InputEventMouseButton::make(MouseButton::LEFT, down, at);
        mb->device = InputEvent::DEVICE_EMULATED;
        ui.tree.push_input(mb);
    };
    auto drag = [&](Vector2 at, Vector2 rel) {
        ui.tree.push_input(InputEventScreenDrag::make(0, at, rel));
        auto mm = InputEventMouseMotion::make(at, rel, MOUSE_BUTTON_MASK_LEFT);
        mm->device = InputEvent::DEVICE_EMULATED;
        ui.tree.push_input(mm);
    };
    // A wobble under the dead zone is still a tap.
    finger({50, 30}, true);
    drag({50, 25}, {0, -5});
    drag({50, 22}, {0, -3});
    finger({50, 22}, false);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(scroll->get_v_scroll(), 0.0f);
    // A longer drag scrolls and lets go of the button without pressing it.
    finger({50, 50}, true);
    drag({50, 40}, {0, -10});
    drag({50, 30}, {0, -10});
    EXPECT_TRUE(scroll->is_drag_scrolling());
    EXPECT_EQ(scroll->get_v_scroll(), 20.0f);
    EXPECT_FALSE(b->is_pressing());
    finger({50, 30}, false);
    EXPECT_EQ(presses, 1);
}

TEST(ScrollArea, FollowsTheKeyboardFocus) {
    test::UiTree ui;
    auto* scroll = ui.add<ScrollContainer>();
    scroll->set_size({200, 100});
    scroll->set_follow_focus(true);
    auto* column = scroll->add_child(std::make_unique<VBoxContainer>());
    column->add_theme_constant_override("separation", 10);
    std::vector<Button*> buttons;
    for (int i = 0; i < 6; ++i)
        buttons.push_back(add_button(column, "Пункт " + std::to_string(i), {150, 40}));
    ui.layout();
    // Button 4 spans 200..240: the view scrolls to show its bottom edge.
    buttons[4]->grab_focus();
    EXPECT_EQ(scroll->get_v_scroll(), 140.0f);
    const Rect2 view = scroll->get_screen_rect();
    EXPECT_TRUE(view.encloses(buttons[4]->get_screen_rect()));
    // Back up through the keyboard: the view follows to the top.
    buttons[1]->grab_focus();
    EXPECT_EQ(scroll->get_v_scroll(), 50.0f);
    ui.key(Key::TAB, KEY_MASK_SHIFT);
    EXPECT_TRUE(buttons[0]->has_focus());
    EXPECT_EQ(scroll->get_v_scroll(), 0.0f);
    // Without following, the focus moves and the view stays.
    scroll->set_follow_focus(false);
    buttons[5]->grab_focus();
    EXPECT_EQ(scroll->get_v_scroll(), 0.0f);
}

TEST(Pointer, TooltipsWaitForTheirDelayAndButtonsShowTheHand) {
    test::UiTree ui;
    Button* b = add_button(ui.screen, "");
    b->set_tooltip_text("На весь экран");
    std::vector<Control::CursorShape> shapes;
    ui.gui().set_cursor_shape_hook([&](Control::CursorShape s) { shapes.push_back(s); });
    ui.move({10, 10});
    EXPECT_EQ(ui.gui().get_cursor_shape(), Control::CursorShape::POINTING_HAND);
    ui.frame(0.3);
    EXPECT_EQ(ui.gui().get_tooltip_text(), "");
    ui.frame(0.3);
    EXPECT_EQ(ui.gui().get_tooltip_text(), "На весь экран");
    ASSERT_NE(ui.gui().get_tooltip_panel(), nullptr);
    EXPECT_TRUE(ui.gui().get_tooltip_panel()->is_visible());
    EXPECT_GT(ui.gui().get_tooltip_panel()->get_position().y, 10.0f);  // below the pointer
    // A hint changed while it shows follows at once; one taken away closes it.
    b->set_tooltip_text("Выйти из полного экрана");
    ui.frame();
    EXPECT_EQ(ui.gui().get_tooltip_text(), "Выйти из полного экрана");
    b->set_tooltip_text("");
    ui.frame();
    EXPECT_EQ(ui.gui().get_tooltip_text(), "");
    EXPECT_FALSE(ui.gui().get_tooltip_panel()->is_visible());
    b->set_tooltip_text("На весь экран");
    ui.move({12, 12});
    ui.frame(0.6);
    ASSERT_EQ(ui.gui().get_tooltip_text(), "На весь экран");
    // Leaving hides it and puts the arrow back.
    ui.move({500, 500});
    EXPECT_EQ(ui.gui().get_tooltip_text(), "");
    EXPECT_FALSE(ui.gui().get_tooltip_panel()->is_visible());
    EXPECT_EQ(shapes, (std::vector<Control::CursorShape>{Control::CursorShape::POINTING_HAND,
                                                         Control::CursorShape::ARROW}));
    // The accessible name falls back to the tooltip when there is no caption.
    EXPECT_EQ(b->get_accessibility_name(), "На весь экран");
    b->set_text("Menu");
    EXPECT_EQ(b->get_accessibility_name(), "Menu");
    b->set_accessibility_name("Вернуться в главное меню");
    EXPECT_EQ(b->get_accessibility_name(), "Вернуться в главное меню");
}

TEST(Focus, AnInertScreenTakesNoInputButKeepsItFromTheGame) {
    test::UiTree ui;
    auto* game = ui.view->add_child(std::make_unique<Unhandled>());
    ui.view->move_child(game, 0);
    auto* page = ui.add<VBoxContainer>();
    Button* settings = add_button(page, "Настройки");
    Button* editor = add_button(page, "Редактор/Песочница");
    // A modal panel on a layer of its own, as the settings overlay opens.
    auto* overlay = ui.view->add_child(std::make_unique<CanvasLayer>("Overlay"));
    overlay->set_layer(20);
    auto* panel = overlay->add_child(std::make_unique<VBoxContainer>());
    panel->set_position({500, 300});
    Button* done = add_button(panel, "Готово");
    ui.layout();
    int presses = 0;
    settings->pressed.connect([&] { ++presses; });
    settings->grab_focus();

    page->set_process_mode(ProcessMode::DISABLED);
    EXPECT_TRUE(settings->is_inert());
    EXPECT_FALSE(done->is_inert());
    // A click on the page is kept from the game but presses nothing and lights nothing up.
    EXPECT_TRUE(ui.click(settings->get_screen_rect().get_center()));
    EXPECT_EQ(presses, 0);
    EXPECT_FALSE(settings->is_hovered());
    EXPECT_EQ(game->events, 0);
    // Keys go past the page: Enter presses nothing, Tab finds only the panel.
    ui.key(Key::ENTER);
    EXPECT_EQ(presses, 0);
    ui.key(Key::TAB);
    EXPECT_TRUE(done->has_focus());
    ui.key(Key::TAB);
    EXPECT_TRUE(done->has_focus());
    editor->grab_focus();
    EXPECT_TRUE(done->has_focus());

    // Live again, the page works as before.
    page->set_process_mode(ProcessMode::INHERIT);
    ui.click(settings->get_screen_rect().get_center());
    EXPECT_EQ(presses, 1);
    settings->grab_focus();
    EXPECT_TRUE(settings->has_focus());
}

TEST(Touch, EachFingerStaysWithWhatItLandedOn) {
    test::UiTree ui;
    auto* game = ui.view->add_child(std::make_unique<Unhandled>());
    ui.view->move_child(game, 0);
    Button* fire_mode = add_button(ui.screen, "Огонь", {100, 60});
    const Vector2 on_button = fire_mode->get_screen_rect().get_center(), on_field{600, 400};
    auto touch = [&](int finger, Vector2 at, bool down) {
        return ui.tree.push_input(InputEventScreenTouch::make(finger, at, down));
    };
    auto drag = [&](int finger, Vector2 at) {
        return ui.tree.push_input(InputEventScreenDrag::make(finger, at));
    };
    // Finger 0 lands on the button, finger 1 on the field; then each slides over the other's ground.
    EXPECT_TRUE(touch(0, on_button, true));
    EXPECT_FALSE(touch(1, on_field, true));
    EXPECT_TRUE(drag(0, on_field));
    EXPECT_FALSE(drag(1, on_button));
    EXPECT_TRUE(touch(0, on_field, false));
    EXPECT_FALSE(touch(1, on_button, false));
    EXPECT_EQ(game->events, 3);
    // A finger on a control that lets the pointer through reaches the game.
    fire_mode->set_mouse_filter(Control::MouseFilter::PASS);
    EXPECT_FALSE(touch(2, on_button, true));
    EXPECT_FALSE(touch(2, on_button, false));
    EXPECT_EQ(game->events, 5);
}

TEST(Buttons, AHandlerMayFreeWhatCalledIt) {
    test::UiTree ui;
    auto* list = ui.add<VBoxContainer>();
    // Frees `c` from its parent at once, as a list rebuilt on a press does.
    auto free_now = [](Node* c) { c->get_parent()->remove_child(c); };
    auto alive = [](ObjectId id) { return ObjectDB::get(id) != nullptr; };

    Button* by_click = add_button(list, "Удалить");
    const ObjectId click_id = by_click->get_instance_id();
    by_click->pressed.connect([&] { free_now(by_click); });
    ui.layout();
    EXPECT_TRUE(ui.click(by_click->get_screen_rect().get_center()));
    EXPECT_FALSE(alive(click_id));

    Button* by_key = add_button(list, "Удалить клавишей");
    const ObjectId key_id = by_key->get_instance_id();
    by_key->button_down.connect([&] { free_now(by_key); });
    by_key->grab_focus();
    EXPECT_TRUE(ui.key(Key::ENTER));
    EXPECT_FALSE(alive(key_id));

    auto group = std::make_shared<ButtonGroup>();
    Button* first = add_button(list, "Первый");
    Button* second = add_button(list, "Второй");
    for (Button* b : {first, second}) {
        b->set_toggle_mode(true);
        b->set_button_group(group);
    }
    first->set_pressed(true);
    const ObjectId first_id = first->get_instance_id(), second_id = second->get_instance_id();
    second->toggled.connect([&](bool on) {
        if (on) free_now(second);
    });
    ui.layout();
    ui.click(second->get_screen_rect().get_center());
    EXPECT_FALSE(alive(second_id));
    ASSERT_TRUE(alive(first_id));
    EXPECT_FALSE(first->is_pressed());

    auto* menu = ui.screen->add_overlay_child(std::make_unique<PopupMenu>());
    menu->add_item("Сбросить", 7);
    const ObjectId menu_id = menu->get_instance_id();
    int64_t chosen = -1;
    menu->id_pressed.connect([&](int64_t id) {
        chosen = id;
        free_now(menu);
    });
    menu->set_focused_item(0);
    menu->popup({{300, 100}, {0, 0}});
    ui.layout();
    ui.key(Key::ENTER);
    EXPECT_EQ(chosen, 7);
    EXPECT_FALSE(alive(menu_id));

    // A field whose form closes on Enter.
    auto* name = list->add_child(std::make_unique<LineEdit>());
    const ObjectId name_id = name->get_instance_id();
    std::string submitted;
    name->text_submitted.connect([&](const std::string& t) {
        submitted = t;
        free_now(name);
    });
    name->grab_focus();
    ui.type('A');
    EXPECT_TRUE(ui.key(Key::ENTER));
    EXPECT_EQ(submitted, "A");
    EXPECT_FALSE(alive(name_id));

    // A picker freed by its own choice, with its list inside it.
    auto* picker = list->add_child(std::make_unique<OptionButton>());
    picker->add_item("Фуражка");
    picker->add_item("Каска");
    const ObjectId picker_id = picker->get_instance_id();
    picker->item_selected.connect([&](int32_t) { free_now(picker); });
    ui.layout();
    picker->show_popup();
    PopupMenu* items = picker->get_popup();
    ui.click(items->get_screen_rect().position + items->get_item_rect(1).get_center());
    EXPECT_FALSE(alive(picker_id));

    auto* dialog = ui.screen->add_overlay_child(std::make_unique<ConfirmationDialog>());
    const ObjectId dialog_id = dialog->get_instance_id();
    dialog->set_text("Вернуться к разделам?");
    dialog->confirmed.connect([&] { free_now(dialog); });
    dialog->popup_centered({300, 0});
    ui.layout();
    ui.click(dialog->get_ok_button()->get_screen_rect().get_center());
    EXPECT_FALSE(alive(dialog_id));
    EXPECT_FALSE(ui.gui().has_open_popup());

    // Value controls whose change rebuilds the form: a click on a slider, the wheel on a spin box.
    auto* volume = list->add_child(std::make_unique<HSlider>());
    volume->set_custom_minimum_size({200, 20});
    const ObjectId volume_id = volume->get_instance_id();
    volume->value_changed.connect([&](double) { free_now(volume); });
    auto* count = list->add_child(std::make_unique<SpinBox>());
    const ObjectId count_id = count->get_instance_id();
    count->value_changed.connect([&](double) { free_now(count); });
    ui.layout();
    EXPECT_TRUE(ui.click(volume->get_screen_rect().get_center()));
    EXPECT_FALSE(alive(volume_id));
    ui.layout();
    EXPECT_TRUE(ui.wheel(count->get_screen_rect().get_center(), MouseButton::WHEEL_UP));
    EXPECT_FALSE(alive(count_id));

    // The tree goes on working: what is left still answers the pointer and the keys.
    int presses = 0;
    Button* last = add_button(list, "Готово");
    last->pressed.connect([&] { ++presses; });
    ui.layout();
    ui.click(last->get_screen_rect().get_center());
    last->grab_focus();
    ui.key(Key::ENTER);
    EXPECT_EQ(presses, 2);
}
