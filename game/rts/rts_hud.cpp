// The RTS screen's HUD: the command panel, the status and help lines, the recruit panel over the
// barracks, the squad panel, the route lines and the per-frame texts.
#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/h_flow_container.h"
#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/panel_container.h"
#include "game/shell/project_theme.h"
#include "engine/ui/scroll_container.h"
#include "game/rts/barracks.h"
#include "game/rts/overlay.h"
#include "game/rts/rts.h"
#include "game/rts/terrain.h"
#include "game/rts/touch.h"
#include "game/rts/unit.h"

namespace qrv::rts {

namespace {

std::string with_number(std::string_view text, long long n) {
    return std::string(text) + std::to_string(n);
}

}  // namespace

// Builds a HUD button with the shared look and files it in buttons under its first label. That key
// stays as it was when the visible text changes later, so layout_ui and update_hud can go on
// finding buttons by the starting text. Labels must therefore differ: a second button with the
// same label takes over the entry of the first.
Button* rts::button(Control& parent, std::string label, std::function<void()> action, std::string tooltip) {
    auto* b = parent.add_child(std::make_unique<Button>(label));
    b->set_custom_minimum_size({44.0f, 36.0f});
    b->add_theme_font_size_override("font_size", 16);
    b->set_tooltip_text(std::move(tooltip));
    // Without keyboard focus a clicked button leaves later key presses to the game's own hotkeys.
    b->set_focus_mode(Control::FocusMode::NONE);
    b->pressed.connect(this, std::move(action));
    buttons[label] = b;
    return b;
}

// Creates the HUD tree from the root down. The order counts: build_army_ui hangs its panels under
// hud_root, and layout_ui runs last because it places the widgets through the member pointers
// filled in here.
void rts::build_ui() {
    hud = make_child<CanvasLayer>("Hud");
    hud->set_layer(1);
    hud_root = hud->make_child<Control>("HudRoot");
    hud_root->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    // The root covers the whole view, so it has to let the mouse through; otherwise it would catch
    // presses meant for the map beneath.
    hud_root->set_mouse_filter(Control::MouseFilter::IGNORE);
    hud_root->set_theme(shell::ProjectTheme::create());

    auto* panel = hud_root->make_child<PanelContainer>("CommandPanel");
    panel->set_anchors_and_offsets_preset(Control::PRESET_TOP_WIDE);
    panel->add_to_group(Touch::BARRIER);
    command_panel = panel;
    auto* margin = panel->make_child<MarginContainer>();
    margin->set_margin_all(8);
    auto* column = margin->add_child(std::make_unique<BoxContainer>(true, "Column"));
    column->add_theme_constant_override("separation", 6);
    auto* head = column->add_child(std::make_unique<BoxContainer>(false, "Heading"));
    heading = head;
    title = head->add_child(std::make_unique<Label>("RTS · Рубежи Фландрии"));
    title->add_theme_color_override("font_color", GOLD);
    title->add_theme_font_size_override("font_size", 22);
    title->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    // The button starts in the heading; layout_ui moves it into the button row on a phone, where
    // the heading is hidden.
    back_button = button(*head, "↩", [this] { back_to_menu(); }, "В главное меню");

    auto* row = column->add_child(std::make_unique<HFlowContainer>("Buttons"));
    row->add_theme_constant_override("h_separation", 6);
    row->add_theme_constant_override("v_separation", 6);
    button_row = row;
    // The label doubles as the lookup key in update_hud, which replaces the number with the live
    // unit count. If this text changes, the lookup there must change with it, or the count stays
    // frozen.
    button(*row, "Все · 24", [this] { select_all(); }, "Выбрать всех бойцов · Ctrl+A");
    button(*row, "Стоп", [this] { stop_selected(); }, "Остановить выбранных · Ctrl+S");
    button(*row, "К отряду", [this] { center_selection(); }, "Камера к выбранным · Space");
    button(*row, "Маршрут", [this] { toggle_paths(); }, "Показать маршруты");
    button(*row, "Сетка", [this] { toggle_grid(); }, "Показать сетку земли");
    // The two zoom factors are reciprocal, 1.2 and 1 / 1.2, so their product is 1 and a press of
    // one undoes a press of the other as long as no zoom limit is hit.
    button(*row, "−", [this] { zoom(1.2); }, "Отдалить");
    button(*row, "+", [this] { zoom(1.0 / 1.2); }, "Приблизить");
    button(*row, "Казарма", [this] { center_barracks(); }, "Камера к казарме · B");
    button(*row, "Отряды", [this] { toggle_army(); }, "Создать и выбрать постоянные отряды");
    status = column->add_child(std::make_unique<Label>("Подготовка карты…"));
    status->set_autowrap_mode(AutowrapMode::WORD);

    help = hud_root->add_child(
        std::make_unique<Label>("ЛКМ / рамка: выбор · ПКМ: приказ · WASD / СКМ: камера · Колесо: зум"));
    help->set_name("Help");
    help->add_theme_font_size_override("font_size", 13);
    help->set_autowrap_mode(AutowrapMode::WORD);
    help->set_mouse_filter(Control::MouseFilter::IGNORE);

    overlay = hud_root->make_child<Overlay>();
    overlay->scene = this;
    overlay->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    // Comes before layout_ui, whose last step is layout_army_ui; that one returns early while the
    // squad panel and its scroll area are still null.
    build_army_ui();
    layout_ui();
}

// Creates the recruit panel and the squad panel, the latter hidden until toggled. Positions are
// not set here: position_hire_panel and layout_army_ui compute them from the view size.
void rts::build_army_ui() {
    auto* hire = hud_root->make_child<PanelContainer>("HirePanel");
    hire->set_z_index(2);
    hire->add_to_group(Touch::BARRIER);
    hire_panel = hire;
    auto* hire_column = hire->add_child(std::make_unique<BoxContainer>(true, "HireColumn"));
    hire_status = hire_column->add_child(std::make_unique<Label>("Казарма"));
    hire_status->set_horizontal_alignment(HorizontalAlignment::CENTER);
    auto* amounts = hire_column->add_child(std::make_unique<BoxContainer>(false, "Amounts"));
    for (int amount : {1, 5, 10, 100}) {
        // The amount is captured by value because the loop variable is gone by the time the button
        // is pressed. The keys become "+1", "+5", "+10" and "+100", which do not clash with the
        // zoom button's "+".
        Button* b = button(*amounts, with_number("+", amount), [this, amount] { queue_recruits(amount); },
                           "Нанять " + std::to_string(amount) + " бойцов");
        b->set_custom_minimum_size({64.0f, 48.0f});
    }

    auto* squads = hud_root->make_child<PanelContainer>("ArmyPanel");
    squads->set_z_index(2);
    squads->add_to_group(Touch::BARRIER);
    squads->hide();
    army_panel = squads;
    auto* column = squads->add_child(std::make_unique<BoxContainer>(true, "ArmyColumn"));
    auto* header = column->add_child(std::make_unique<BoxContainer>(false, "Header"));
    auto* caption = header->add_child(std::make_unique<Label>("Отряды"));
    caption->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    button(*header, "×", [this] { toggle_army(); }, "Закрыть");
    squad_scroll = column->add_child(std::make_unique<ScrollContainer>("List"));
    squad_scroll->set_horizontal_scroll_mode(ScrollContainer::ScrollMode::DISABLED);
    squad_list = squad_scroll->add_child(std::make_unique<BoxContainer>(true, "Entries"));
    squad_list->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    squad_list->add_theme_constant_override("separation", 6);
    // These two buttons share the scrolled list with the squad buttons. Being added first they
    // stay on top, and since they are not in squad_buttons a rebuild leaves them alone.
    create_button = button(*squad_list, "Создать из выделения", [this] { create_squad(); }, "Постоянный отряд · Ctrl+G");
    dissolve_button = button(*squad_list, "Расформировать", [this] { dissolve_squads(); },
                             "Расформировать выбранные отряды · Alt+G");
    // The squad list follows the army through this signal, so code that changes squads does not
    // have to touch the buttons itself.
    army.changed.connect(this, [this] { rebuild_squad_list(); });
}

// Throws away the old squad buttons and makes new ones in the order of army.squads. remove_child
// hands back ownership, so resetting the pointer destroys the button; the map then holds dangling
// pointers until it is cleared, and nothing may read it in between.
void rts::rebuild_squad_list() {
    for (auto& [id, b] : squad_buttons) {
        std::unique_ptr<Node> gone = squad_list->remove_child(b);
        gone.reset();
    }
    squad_buttons.clear();
    for (const Army::Squad& s : army.squads) {
        auto* b = squad_list->add_child(std::make_unique<Button>(s.title + " · " + std::to_string(s.members.size())));
        b->set_toggle_mode(true);
        b->set_custom_minimum_size({44.0f, 36.0f});
        b->add_theme_color_override("font_color", s.color);
        b->add_theme_color_override("font_pressed_color", s.color);
        b->set_tooltip_text("Выбрать отряд; клавиши 1–9");
        b->set_focus_mode(Control::FocusMode::NONE);
        // The handler keeps the id and not a reference to the squad, because entries of
        // army.squads can move or vanish while the button lives.
        const int id = s.id;
        b->pressed.connect(this, [this, id] { select_squad(id); });
        squad_buttons[id] = b;
    }
    if (touch && touch->is_enabled()) touch->prepare_gui();
    // The number of rows has changed, and with it the natural height that sizes the scroll area.
    layout_army_ui();
}

// Adapts the HUD to the view and can be called repeatedly. A phone always counts as compact, but a
// narrow desktop window is not a phone: at 700 wide it gets the 17 title, 13 button text and no
// help line, yet keeps its heading and zoom buttons.
void rts::layout_ui() {
    if (!hud_root) return;
    const Vector2 size = view_size();
    const bool on_phone = mobile();
    const bool compact = size.x < 800.0f || on_phone;
    if (title) title->add_theme_font_size_override("font_size", compact ? 17 : 22);
    if (help) {
        help->set_visible(!compact);
        help->set_position({18.0f, size.y - 44.0f - 18.0f});
        help->set_size({550.0f, 18.0f});
    }
    if (back_button && heading && button_row) {
        Node* want = on_phone ? static_cast<Node*>(button_row) : static_cast<Node*>(heading);
        // Moves the button only when its parent is wrong, so repeated layouts do not shuffle it.
        // It must leave the heading on a phone, or it would be hidden together with it.
        if (back_button->get_parent() != want) (void)back_button->reparent(want);
        heading->set_visible(!on_phone);
    }
    for (const char* label : {"Маршрут", "Сетка", "−", "+"})
        if (auto it = buttons.find(label); it != buttons.end()) it->second->set_visible(!on_phone);
    // The phone case is tested first because compact is also true there; it gets larger text, 18,
    // for fingers.
    const int font = on_phone ? 18 : compact ? 13 : 16;
    if (button_row)
        for (Node* n : button_row->get_children())
            if (auto* b = dynamic_cast<Button*>(n)) b->add_theme_font_size_override("font_size", font);
    layout_army_ui();
}

// Docks the squad panel at the right edge with a margin of 14. The width is 310, or less in a
// narrow view: 320 wide gives 292, with the panel starting at x = 14.
void rts::layout_army_ui() {
    if (!army_panel || !squad_scroll) return;
    const Vector2 size = view_size();
    const bool touch_mode = touch_layout();
    const float width = std::min(310.0f, size.x - 28.0f);
    const float y = touch_mode ? 12.0f : (command_panel ? command_panel->get_size().y : 0.0f) + 8.0f;
    const float header = touch_mode ? 64.0f : 36.0f;
    const float natural = squad_list ? squad_list->get_combined_minimum_size().y : 64.0f;
    // The list is as tall as its content, at least 64, and capped by the room left. With a view
    // 720 high, y = 108 and a header of 36, the room is 540: content of 300 gives 300, content of
    // 900 gives 540 and scrolls.
    const float list = std::min(std::max(64.0f, size.y - y - header - 36.0f), std::max(64.0f, natural));
    squad_scroll->set_custom_minimum_size({width - 20.0f, list});
    army_panel->set_position({size.x - width - 14.0f, y});
    army_panel->set_size({width, 0.0f});
}

// Centres the recruit panel above the barracks roof, then keeps it inside the view. A roof at
// (640, 400) and a panel of 300 by 100 give a corner at (490, 300). Until the barracks exists
// there is nothing to follow.
void rts::position_hire_panel() {
    if (!hire_panel || !barracks) return;
    const Vector2 size = view_size();
    const Vector2 at = screen_at(barracks->roof_pixel());
    // The roof may lie up to 120 pixels outside the view before the panel disappears; until then
    // the limits below hold it at the edge.
    const bool near = Rect2({}, size).grow(120.0f).has_point(at);
    hire_panel->set_visible(!(army_panel && army_panel->is_visible()) && near);
    if (!hire_panel->is_visible()) return;
    const Vector2 panel = hire_panel->get_combined_minimum_size();
    hire_panel->set_size(panel);
    Vector2 p = at - Vector2(panel.x * 0.5f, panel.y);
    const float top = (command_panel ? command_panel->get_size().y : 0.0f) + 6.0f;
    // The lower bound is applied last, so it wins when the view is too small for the panel: the
    // left edge stays at 10, and the top stays below the command panel.
    p.x = std::max(std::min(p.x, size.x - panel.x - 10.0f), 10.0f);
    p.y = std::max(std::min(p.y, size.y - panel.y - 10.0f), top);
    hire_panel->set_position(p);
}

// Draws the remaining way of formations and of soldiers walking alone onto the routes layer.
// Points pass from navigation coordinates through ground coordinates to terrain pixels.
void rts::draw_routes() {
    auto* layer = dynamic_cast<CanvasItem*>(routes);
    if (!layer || !terrain || !show_paths) return;
    const trench::Grid& grid = navigation.grid;
    auto lifted = [&](trench::Vec2 w) {
        const trench::Ground g = grid.to_ground(w);
        return terrain->project({float(g.u), float(g.v)});
    };
    for (const auto& f : groups) {
        if (f->done) continue;
        std::vector<Vector2> line = {lifted(f->anchor())};
        // A negative index is raised to 0 first; cast straight to size_t it would become huge and
        // skip all the waypoints.
        for (size_t i = size_t(std::max(f->wp_next, 0)); i < f->waypoints.size(); ++i)
            line.push_back(lifted(f->waypoints[i]));
        if (line.size() >= 2) layer->draw_polyline(line, ROUTE_COLOR, 1.5f, true);
    }
    for (const Unit* u : units) {
        // Soldiers in a formation are left out, as the formation's own line stands for them.
        if (u->motor.group != nullptr || !u->active()) continue;
        std::vector<Vector2> line = {terrain->project(u->ground()), lifted(u->motor.dest)};
        trench::Vec2 w = u->motor.dest;
        for (size_t i = size_t(std::max(u->motor.path_index, 0)); i < u->motor.path.size(); ++i) {
            // Path entries are steps, not positions, so they are summed from dest: with dest (10,
            // 4), steps worth (1, 0) and (0, 1) give the points (11, 4) and (11, 5).
            w += trench::Grid::world(u->motor.path[i]);
            line.push_back(lifted(w));
        }
        line.push_back(terrain->project(u->target()));
        layer->draw_polyline(line, SINGLE_ROUTE_COLOR, 1.5f, true);
    }
}

// Runs the per-frame part of the HUD: keyboard panning, texts, button states and panel positions.
// Moving the camera comes first, so the recruit panel is placed against the view as it is now.
void rts::update_hud(double frame_time) {
    route_clock += frame_time;
    // Route lines are redrawn at most five times a second, not on every frame.
    if (route_clock >= 0.2) {
        route_clock = 0.0;
        if (routes) routes->queue_redraw();
    }
    if (const Input* input = Input::of(get_tree())) {
        Vector2 keys = input->get_vector("move_left", "move_right", "move_up", "move_down");
        // Ctrl+A and Ctrl+S are commands, and their letters also pan, so panning is off while Ctrl
        // is held.
        if (input->is_key_pressed(Key::CTRL) || input->is_key_pressed(Key::RIGHT_CTRL)) keys = {};
        // Keeps diagonal panning as fast as straight panning: (1, 1) has length 1.41 and is cut to
        // 1.
        if (keys.length() > 1.0f) keys = keys.normalized();
        // Dividing by the zoom keeps the speed on screen even: a frame of 0.02 s moves by 12 at
        // zoom 1.0 and by 24 at 0.5.
        if (keys != Vector2()) move_camera(keys * float(frame_time * 600.0 / zoom_level));
    }
    update_camera();
    const std::vector<Unit*> chosen = chosen_units();
    int moving = 0;
    for (const Unit* u : units)
        moving += u->active();
    if (status)
        status->set_text(mode_message + " · Выбрано " + std::to_string(chosen.size()) + "/" +
                         std::to_string(units.size()) + " · В пути " + std::to_string(moving));
    if (auto it = buttons.find("Все · 24"); it != buttons.end())
        it->second->set_text(with_number("Все · ", (long long)units.size()));
    if (hire_status)
        hire_status->set_text(recruit_pending > 0 ? with_number("Казарма · Очередь: ", recruit_pending)
                                                  : with_number("Казарма · Бойцов: ", (long long)units.size()));
    if (create_button) {
        create_button->set_text(with_number("Создать отряд · ", (long long)chosen.size()));
        create_button->set_disabled(chosen.empty());
    }
    bool in_squad = false;
    // A squad id of 0 means no squad, so one selected squad member is enough to enable dissolving.
    for (const Unit* u : chosen)
        in_squad = in_squad || u->squad_id != 0;
    if (dissolve_button) dissolve_button->set_disabled(!in_squad);
    for (auto& [id, b] : squad_buttons) {
        const Army::Squad* s = army.get_squad(id);
        // A squad button looks pressed only if the squad has members and all are selected; four of
        // five leaves it released. The emptiness test matters, since the loop would leave an empty
        // squad at true.
        bool all = s != nullptr && !s->members.empty();
        if (s)
            for (const Unit* m : s->members)
                all = all && m && m->selected;
        // The button mirrors the selection, so its state is set silently and overrides the toggle
        // made by the click itself.
        b->set_pressed_no_signal(all);
    }
    // The status text wraps and can change the height of the command panel, so an open squad panel
    // is placed anew.
    if (army_panel && army_panel->is_visible()) layout_army_ui();
    position_hire_panel();
    if (overlay) {
        // Also known between draws, for presses on the map.
        if (overlay->map_texture) overlay->mini_rect = Overlay::minimap_rect(overlay->get_size());
        overlay->queue_redraw();
    }
}

}  // namespace qrv::rts
