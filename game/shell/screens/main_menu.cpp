/*
 * Builds the menu page once, when the node becomes ready, and from then on keeps its widgets in
 * step with the session (Coop) and the release service. A choice handler writes the player's pick
 * into the session, then the page state is computed anew by MenuView from a snapshot of the
 * session and pushed into the widgets; refresh() is where that state is stored for the start
 * buttons to check. The start buttons hand the stored choices to the session. Geometry runs
 * separately: apply_content_scale() sets the view's logical size and layout_content() arranges the
 * page in it. The view's earlier settings are put back when the menu leaves the tree.
 */
#include "game/shell/screens/main_menu.h"

#include <algorithm>

#include "engine/platform/web_page_bridge.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/gui.h"
#include "engine/ui/h_separator.h"
#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/option_button.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/popup_menu.h"
#include "game/shell/project_theme.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/style_box_flat.h"
#include "game/shell/android_game_files.h"
#include "game/shell/coop.h"
#include "game/shell/core/relay.h"
#include "game/shell/core/rules.h"
#include "game/shell/screens/platform_buttons.h"
#include "game/shell/release_info.h"
#include "game/shell/screens/role_card.h"
#include "game/shell/scene_ids.h"
#include "game/shell/screens/settings_panel.h"

namespace qrv::shell {

namespace {


// The two tables and the modes_ buttons share one index: button i shows MODE_TITLES[i] and
// choose_mode(i) stores MODE_NAMES[i]. Reorder them only together, and keep MenuView's
// pressed_mode in the same order.
constexpr std::array<std::string_view, 3> MODE_NAMES = {Relay::COOP_MODE, Relay::PVP_MODE, Relay::FIELD_MODE};
constexpr std::array<std::string_view, 3> MODE_TITLES = {"Кампания", "PvP 2×2", "Испытания"};

// The parent owns the new button; the returned pointer is only borrowed. Captions are clipped by
// default, so a caller whose text must stay whole has to switch that off, as the footer links do.
Button* add_button(Control& parent, std::string text, bool primary = false, float height = 44.0f) {
    auto* b = parent.add_child(std::make_unique<Button>(std::move(text)));
    b->set_custom_minimum_size({0, height});
    b->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    b->add_theme_font_size_override("font_size", 16);
    b->set_default_cursor_shape(Control::CursorShape::POINTING_HAND);
    b->set_clip_text(true);
    if (primary) b->set_theme_type_variation("PrimaryButton");
    return b;
}

Button* add_toggle(Control& parent, std::string text) {
    Button* b = add_button(parent, std::move(text), false, 39.0f);
    b->set_toggle_mode(true);
    return b;
}

// A button in a narrow grid cell: 6 pixels beside its caption instead of the theme's 12, so that
// "RTS · Рубежи" fits a third of a phone's column.
void tighten(Button& b) {
    // Each state's box is copied before its margins change, so other buttons drawn with the same
    // theme box keep theirs. A state for which the theme gives no box is skipped.
    for (const char* state : {"normal", "hover", "pressed", "hover_pressed", "disabled", "focus"}) {
        StyleBoxRef theme_style = b.get_theme_stylebox(state);
        if (!theme_style) continue;
        auto style = std::make_shared<StyleBoxFlat>(*theme_style);
        style->set_content_margin(SIDE_LEFT, 6);
        style->set_content_margin(SIDE_RIGHT, 6);
        b.add_theme_stylebox_override(state, style);
    }
}

Label* add_caption(Control& parent, std::string text) {
    auto* l = parent.add_child(std::make_unique<Label>(std::move(text)));
    l->set_theme_type_variation("MutedLabel");
    l->add_theme_font_size_override("font_size", 15);
    l->set_v_size_flags(Control::SIZE_SHRINK_CENTER);
    return l;
}

// Every picker of the menu, the class cards' weapon picker included, looks and opens alike.
void dress_picker(OptionButton& p) {
    p.set_custom_minimum_size({0, 44});
    p.set_h_size_flags(Control::SIZE_EXPAND_FILL);
    p.set_clip_text(true);
    p.add_theme_font_size_override("font_size", 16);
    p.set_default_cursor_shape(Control::CursorShape::POINTING_HAND);
    if (PopupMenu* list = p.get_popup()) {
        list->add_theme_font_size_override("font_size", 16);
        list->add_theme_constant_override("v_separation", 18);
    }
}

OptionButton* add_picker(Control& parent, std::string name) {
    auto* p = parent.add_child(std::make_unique<OptionButton>(std::move(name)));
    dress_picker(*p);
    return p;
}

GridContainer* add_grid(Control& parent, std::string name, int columns, int gap = 8) {
    auto* g = parent.add_child(std::make_unique<GridContainer>(std::move(name)));
    g->set_columns(columns);
    g->add_theme_constant_override("h_separation", gap);
    g->add_theme_constant_override("v_separation", gap);
    g->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    return g;
}

}  // namespace

MainMenu::MainMenu() : Control("MainMenu") {}

MainMenu::~MainMenu() = default;

Coop* MainMenu::coop() const {
    return Coop::of(this);
}

// Looked up at every call and null when the menu is outside a tree, the tree has no game or the
// game has no such service; callers test for that.
ReleaseInfo* MainMenu::release() const {
    SceneTree* tree = get_tree();
    Game* game = tree ? tree->game() : nullptr;
    return game ? game->service<ReleaseInfo>() : nullptr;
}

// panel_ is an id, and a null result here is how the rest of the menu knows that no settings panel
// is open.
SettingsPanel* MainMenu::settings_panel() const {
    return ObjectDB::get_as<SettingsPanel>(panel_);
}

PlatformButtons* MainMenu::platform_buttons() const {
    return ObjectDB::get_as<PlatformButtons>(platform_buttons_);
}

// Only Android reports an area. The device gives it in window coordinates, so it is converted to
// the view's before the layout uses it; if any piece is missing the layout gets none.
std::optional<Rect2> MainMenu::safe_area() const {
    if (platform_ != MenuView::Platform::ANDROID) return std::nullopt;
    const SceneTree* tree = get_tree();
    const PlatformButtons::Device& device = PlatformButtons::device_of(tree ? tree->game() : nullptr);
    const Viewport* view = get_viewport();
    if (!device.safe_area || !view) return std::nullopt;
    const std::optional<Rect2> window_area = device.safe_area();
    if (!window_area) return std::nullopt;
    return PlatformButtons::window_to_view(*view, *window_area);
}

void MainMenu::_ready() {
    if (built_) return;
    // Set before build() and not after it: build() ends by calling refresh() and layout_content(),
    // and both return at once while built_ is false, which would leave the page without its first
    // state and layout.
    built_ = true;
    build();
}

void MainMenu::build() {
    // A platform chosen beforehand wins over the device's. Any system other than Android and the
    // browser counts as desktop.
    if (!platform_set_) {
        const SceneTree* tree = get_tree();
        const OsKind os = PlatformButtons::device_of(tree ? tree->game() : nullptr).os;
        platform_ = os == OsKind::ANDROID ? MenuView::Platform::ANDROID
                    : os == OsKind::WEB   ? MenuView::Platform::WEB
                                          : MenuView::Platform::DESKTOP;
    }
    ProjectTheme::dress_page(*this);
    set_mouse_filter(MouseFilter::IGNORE);

    // The logical view grows in either direction to fill the window while the menu is shown.
    if (Viewport* view = get_viewport()) {
        // Read before apply_content_scale() overwrites both values further down; _exit_tree()
        // needs the originals.
        saved_override_ = view->get_size_2d_override();
        saved_stretch_ = view->is_size_2d_override_stretch_enabled();
        saved_ = true;
    }

    scroll_ = add_child(std::make_unique<ScrollContainer>("Scroll"));
    scroll_->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    scroll_->set_horizontal_scroll_mode(ScrollContainer::ScrollMode::DISABLED);
    scroll_->set_follow_focus(true);
    scroll_->set_scroll_deadzone(12.0f);
    auto* holder = scroll_->add_child(std::make_unique<BoxContainer>(true, "Holder"));
    holder->set_h_size_flags(SIZE_EXPAND_FILL);
    holder->set_mouse_filter(MouseFilter::IGNORE);
    // The holder takes the full width of the scroll area while the page shrinks to its centre, so
    // the column width set by layout_content() stays centred in a wide window.
    page_ = holder->add_child(std::make_unique<BoxContainer>(true, "Page"));
    page_->set_h_size_flags(SIZE_SHRINK_CENTER);
    page_->add_theme_constant_override("separation", 14);

    // Header.
    auto* header = page_->add_child(std::make_unique<BoxContainer>(false, "Header"));
    title_ = header->add_child(std::make_unique<Label>("Quorvel"));
    title_->set_theme_type_variation("TitleLabel");
    title_->set_autowrap_mode(AutowrapMode::WORD);
    title_->set_h_size_flags(SIZE_EXPAND_FILL);
    // Keeps 52 pixels free at the right end of the title row on the one platform that also gets
    // the full-screen switch at the end of build().
    if (platform_ == MenuView::Platform::WEB) {
        auto* clearance = header->add_child(std::make_unique<Control>("FullscreenClearance"));
        clearance->set_custom_minimum_size({52, 0});
    }

    // Setup block: the settings column beside or above the class group.
    setup_ = add_grid(*page_, "Setup", 1, 12);
    settings_column_ = setup_->add_child(std::make_unique<BoxContainer>(true, "SettingsColumn"));
    settings_column_->add_theme_constant_override("separation", 8);
    class_group_ = setup_->add_child(std::make_unique<BoxContainer>(true, "ClassGroup"));
    class_group_->add_theme_constant_override("separation", 8);
    class_group_->set_h_size_flags(SIZE_EXPAND_FILL);

    mode_grid_ = add_grid(*settings_column_, "Modes", 3);
    for (int i = 0; i < 3; ++i) {
        modes_[size_t(i)] = add_toggle(*mode_grid_, std::string(MODE_TITLES[size_t(i)]));
        // A toggle flips itself when pressed, so pressing the current mode would release it.
        // choose_mode() ends in mode_update(), which sets all three buttons from the session's
        // mode and so presses it again.
        modes_[size_t(i)]->pressed.connect(this, [this, i] { choose_mode(i); });
    }
    rts_ = add_button(*mode_grid_, "RTS · Рубежи");  // a plain button, not one of the toggles
    rts_->set_tooltip_text("Экспериментальный одиночный полигон движения пехоты");
    rts_->pressed.connect(this, [this] { open_scene(scene_ids::RTS); });
    for (Button* b : {modes_[0], modes_[1], modes_[2], rts_})
        tighten(*b);

    side_row_ = add_grid(*settings_column_, "SideRow", 2);
    add_caption(*side_row_, "Сторона");
    auto* sides = add_grid(*side_row_, "Sides", 2);
    sides_[0] = add_toggle(*sides, "Британцы");
    sides_[1] = add_toggle(*sides, "Немцы");
    for (int t = 0; t < 2; ++t)
        sides_[size_t(t)]->pressed.connect(this, [this, t] { choose_side(t); });

    map_row_ = add_grid(*settings_column_, "MapRow", 2);
    add_caption(*map_row_, "Начальная карта");
    // Row i is map i of Relay::CAMPAIGN_MAPS, which chosen_map() relies on. No selection handler
    // is connected: the row is read when a game is started.
    map_picker_ = add_picker(*map_row_, "MapPicker");
    for (size_t i = 0; i < Relay::CAMPAIGN_MAPS.size(); ++i)
        map_picker_->add_item(std::string(Relay::CAMPAIGN_TITLES[i]), int64_t(i));
    map_picker_->set_tooltip_text("При подключении карту выбирает создатель лобби.");

    trial_row_ = add_grid(*settings_column_, "TrialRow", 3);
    add_caption(*trial_row_, "Испытание");
    trial_picker_ = add_picker(*trial_row_, "TrialPicker");
    // Rows follow TRIAL_ORDER while the item id carries the scenario number, so a row must not be
    // used as a scenario. If the order began with 3, row 0 would have id 3, and the code would get
    // the scenario with get_item_id(0).
    for (int s : MenuView::TRIAL_ORDER)
        trial_picker_->add_item(std::string(Rules::TITLES[size_t(s)]), s);
    trial_picker_->item_selected.connect(this, [this](int32_t i) { choose_trial(i); });
    companions_ = add_picker(*trial_row_, "Companions");
    companions_->add_item("1 напарник ИИ", 1);
    companions_->add_item("2 напарника ИИ", 2);

    // Class group.
    class_heading_ = add_caption(*class_group_, "Класс");
    cards_ = RoleCard::add_row(*class_group_, [this](int i) { choose_card(i); });
    // The grid is taken from the first card's parent, so the cast holds only while
    // RoleCard::add_row() puts the cards directly into a GridContainer.
    card_grid_ = static_cast<GridContainer*>(cards_[0]->get_parent());
    weapon_row_ = add_grid(*class_group_, "WeaponRow", 2);
    add_caption(*weapon_row_, "Оружие");
    weapon_picker_ = RoleCard::add_weapon_picker(*weapon_row_, [this](int l) { choose_loadout(l); });
    dress_picker(*weapon_picker_);

    // Actions.
    action_grid_ = add_grid(*page_, "Actions", 3);
    actions_[0] = add_button(*action_grid_, "Играть с ИИ", true);
    actions_[1] = add_button(*action_grid_, "Найти лобби");
    actions_[2] = add_button(*action_grid_, "Создать лобби");
    actions_[0]->pressed.connect(this, [this] { press_first_action(); });
    actions_[1]->pressed.connect(this, [this] { press_find(); });
    actions_[2]->pressed.connect(this, [this] { press_create(); });
    // In a browser lan_ stays null, which is why each later use tests it and a browser game is
    // always begun with the local network off.
    if (platform_ != MenuView::Platform::WEB) {
        lan_ = page_->add_child(std::make_unique<CheckBox>("Локальная сеть"));
        lan_->set_custom_minimum_size({0, 34});
    }

    // Lobby panel.
    lobby_ = page_->add_child(std::make_unique<PanelContainer>("Lobby"));
    auto* lobby_margin = lobby_->add_child(std::make_unique<MarginContainer>("Margin"));
    lobby_margin->set_margin_all(10);
    auto* lobby_box = lobby_margin->add_child(std::make_unique<BoxContainer>(true, "LobbyBox"));
    lobby_box->add_theme_constant_override("separation", 8);
    status_ = lobby_box->add_child(std::make_unique<Label>());
    status_->set_name("Status");
    status_->add_theme_color_override("font_color", ProjectTheme::GOLD);
    status_->set_autowrap_mode(AutowrapMode::WORD);
    auto* lobby_buttons = add_grid(*lobby_box, "LobbyButtons", 2);
    start_ = add_button(*lobby_buttons, "Начать вдвоём + ИИ", true);
    cancel_ = add_button(*lobby_buttons, "Отмена");
    start_->pressed.connect(this, [this] { press_start(); });
    cancel_->pressed.connect(this, [this] { press_cancel(); });

    // Footer.
    page_->add_child(std::make_unique<HSeparator>());
    footer_ = add_grid(*page_, "Footer", 2, 10);
    version_ = footer_->add_child(std::make_unique<Label>());
    version_->set_name("Version");
    version_->set_theme_type_variation("MutedLabel");
    version_->add_theme_font_size_override("font_size", 13);
    version_->set_autowrap_mode(AutowrapMode::WORD);
    version_->set_h_size_flags(SIZE_EXPAND_FILL);
    version_->set_v_size_flags(SIZE_SHRINK_CENTER);
    links_ = add_grid(*footer_, "Links", 3);
    links_->set_h_size_flags(SIZE_SHRINK_END);
    settings_ = add_button(*links_, "Настройки");
    sandbox_ = add_button(*links_, "Редактор/Песочница");
    update_ = add_button(
        *links_, MenuView::update_button_text(platform_, release() && release()->uses_launcher()), true);
    // The links keep their natural width: they must never cut their text.
    for (Button* b : {settings_, sandbox_, update_}) {
        b->set_h_size_flags(SIZE_SHRINK_BEGIN);
        b->set_clip_text(false);
    }
    settings_->pressed.connect(this, [this] { open_settings(); });
    sandbox_->pressed.connect(this, [this] { open_scene(scene_ids::SANDBOX); });
    update_->pressed.connect(this, [this] { press_update(); });

    // Preselect from the session.
    if (Coop* c = coop()) {
        // Map 0 stays selected when the session's map is not in the list.
        int map_index = 0;
        for (size_t i = 0; i < Relay::CAMPAIGN_MAPS.size(); ++i)
            if (Relay::CAMPAIGN_MAPS[i] == c->campaign_map) map_index = int(i);
        map_picker_->select(map_index);
        // Turns the scenario number back into a row, the reverse of the item ids given above; a
        // scenario without a row gives a negative index and falls back to the first row.
        const int32_t trial_index = trial_picker_->get_item_index(Rules::index(c->field_scenario));
        trial_picker_->select(trial_index >= 0 ? trial_index : 0);
        // Rows count from 0 and companions from 1: 2 companions select row 1, and a stored 0 or 5
        // is first brought to 1 or 2, giving row 0 or 1.
        companions_->select(std::clamp(c->field_companions, 1, 2) - 1);
        c->status_changed.connect(this, [this](const std::string& message) { refresh(message); });
    } else {
        map_picker_->select(0);
        trial_picker_->select(0);
        // Without a session the picker starts at row 1, two companions.
        companions_->select(1);
    }
    // The signal covers the end of the start-up check, a new offer and each change of the status
    // text, so the footer needs no polling of its own.
    if (ReleaseInfo* r = release()) r->update_available.connect(this, [this] { update_footer(); });

    mode_update();
    class_choice();
    update_footer();
    // Comes after all widgets exist, because it ends in layout_content(), which touches nearly all
    // of them.
    apply_content_scale();
    if (Viewport* view = get_viewport())
        view_resized_ = view->size_changed.connect(this, [this] { apply_content_scale(); });
    resized.connect(this, [this] { layout_content(); });

    // The browser build's full-screen switch, reachable by the keyboard; no leave button here.
    if (platform_ == MenuView::Platform::WEB) {
        auto row = std::make_unique<PlatformButtons>();
        row->keyboard_fullscreen = true;
        // The id is taken while `row` still owns the object; after the move below the pointer is
        // empty.
        platform_buttons_ = row->get_instance_id();
        add_child(std::move(row));
    }
    // The start got this far: the game pack in use is a good one.
    if (platform_ == MenuView::Platform::ANDROID) {
        // Kept as the last step of build(), so a start that breaks off while the page is being
        // made never confirms the pack.
        SceneTree* tree = get_tree();
        if (Game* game = tree ? tree->game() : nullptr)
            if (auto* files = game->service<AndroidGameFiles>()) files->confirm_launch();
    }
}

void MainMenu::_exit_tree() {
    // saved_ is set only if build() found a view; without it there are no earlier values to
    // restore and no resize connection to drop.
    if (Viewport* view = get_viewport(); view && saved_) {
        // Not resized by the view's own change back: the next screen gets the view as it was.
        view->size_changed.disconnect(view_resized_);
        view->set_size_2d_override_stretch(saved_stretch_);
        view->set_size_2d_override(saved_override_);
    }
}

MenuView::Session MainMenu::session() const {
    MenuView::Session s;
    if (Coop* c = coop()) {
        // Copies just the CoopMatch part of the session, so MenuView computes from a snapshot and
        // cannot change the live session.
        static_cast<CoopMatch&>(s) = *c;
        s.can_start_room = c->can_start_room();
    }
    const int32_t trial = trial_picker_ ? trial_picker_->get_selected() : -1;
    // The scenario comes from the picker's selected row, not from the session's field_scenario;
    // with nothing selected it is 0.
    s.scenario = trial >= 0 ? int(trial_picker_->get_item_id(trial)) : 0;
    if (ReleaseInfo* r = release()) s.updating = r->updating();
    return s;
}

// ---- Choices ----

void MainMenu::choose_mode(int index) {
    Coop* c = coop();
    if (!c || index < 0 || index >= int(MODE_NAMES.size())) return;
    c->mode = std::string(MODE_NAMES[size_t(index)]);
    // The role is fitted to the new mode before mode_update() draws the cards from it. The empty
    // refresh must come last: both calls before it end by refreshing with the session's status,
    // which would bring the old message back.
    class_choice();
    mode_update();
    refresh("");
}

void MainMenu::choose_side(int team) {
    Coop* c = coop();
    if (!c || team < 0 || team > 1) return;
    c->team = team;
    class_choice();
    mode_update();
    refresh("");
}

void MainMenu::class_choice() {
    Coop* c = coop();
    if (!c) {
        // Without a session there is no role to fit, but the cards and the weapon picker still get
        // their default state.
        loadout_update();
        return;
    }
    const int role_class = std::clamp(Relay::role_class(c->role), 0, 3);
    // The team counts only in PvP, so a German side picked there does not carry over into the
    // campaign or the trials.
    const bool german = c->pvp() && c->team == 1;
    // The German side uses the class number itself as the role, the British side the loadout last
    // picked for that class. If british_loadouts[2] holds 6, class 2 gives role 2 for the Germans
    // and 6 for the British.
    c->role = german ? role_class : c->british_loadouts[size_t(role_class)];
    loadout_update();
}

void MainMenu::choose_card(int index) {
    Coop* c = coop();
    if (!c || index < 0 || index > 3) return;
    const bool german = c->pvp() && c->team == 1;
    c->role = german ? index : c->british_loadouts[size_t(index)];
    loadout_update();
}

void MainMenu::choose_loadout(int loadout) {
    Coop* c = coop();
    // The check also guards the array index below, which is worked out from the loadout.
    if (!c || !Relay::valid_role(loadout)) return;
    // Remembered per class as well as made the current role, so coming back to this class later
    // brings the same weapon back.
    c->british_loadouts[size_t(Relay::role_class(loadout))] = loadout;
    c->role = loadout;
    loadout_update();
}

void MainMenu::choose_trial(int picker_index) {
    Coop* c = coop();
    if (picker_index < 0 || picker_index >= trial_picker_->get_item_count()) return;
    // When the picker itself made the call the row is already selected; this serves a direct call
    // with another row.
    if (trial_picker_->get_selected() != picker_index) trial_picker_->select(picker_index);
    // An id that names no scenario leaves the session's trial as it was.
    if (c)
        if (auto trial = Rules::scenario_of(trial_picker_->get_item_id(picker_index))) c->field_scenario = *trial;
    mode_update();
    refresh(c ? c->status : std::string());
}

// Moves only the picker; the session learns of the map when a start button passes chosen_map() on.
void MainMenu::choose_map(int picker_index) {
    if (picker_index >= 0 && picker_index < map_picker_->get_item_count()) map_picker_->select(picker_index);
}

void MainMenu::mode_update() {
    // The empty message does no harm here: the status is not taken from this result, and
    // loadout_update() below refreshes it with the session's own text.
    const MenuView::State v = MenuView::compute(session(), "");
    for (int i = 0; i < 3; ++i)
        modes_[size_t(i)]->set_pressed_no_signal(i == v.pressed_mode);
    side_row_->set_visible(v.side_row_visible);
    map_row_->set_visible(v.map_row_visible);
    trial_row_->set_visible(v.trial_row_visible);
    const int team = coop() ? coop()->team : 0;
    for (int t = 0; t < 2; ++t)
        sides_[size_t(t)]->set_pressed_no_signal(t == team);
    // The trial update: heading, cards, companions, first action and the picker's hint.
    class_heading_->set_text(v.class_heading);
    // In the trials the heading stays visible even when its text is empty.
    class_heading_->set_visible(!v.class_heading.empty() || v.trials);
    trial_picker_->set_tooltip_text(v.trial_hint);
    loadout_update();
}

void MainMenu::loadout_update() {
    const MenuView::Session s = session();
    const MenuView::State v = MenuView::compute(s, "");
    RoleCard::set_roles(cards_, s.british_loadouts, v.german);
    RoleCard::set_weapon_options(*weapon_picker_, v.weapon_class, s.role, v.weapon_picker_allowed);
    // Read after set_weapon_options() has dealt with the picker, so that the row, caption
    // included, goes away together with a hidden picker.
    weapon_row_->set_visible(weapon_picker_->is_visible() && v.weapon_row_allowed);
    refresh(coop() ? coop()->status : std::string());
}

void MainMenu::refresh(const std::string& message) {
    if (!built_) return;
    // Stored and not just applied: the start handlers test view_.controls_enabled, so a press is
    // judged by the state that was last shown.
    view_ = MenuView::compute(session(), message);
    const MenuView::State& v = view_;
    status_->set_text(v.status);
    status_->set_visible(v.status_visible);
    lobby_->set_visible(v.lobby_visible);

    for (Button* b : actions_)
        b->set_disabled(!v.controls_enabled);
    for (Button* b : modes_)
        b->set_disabled(!v.controls_enabled);
    for (Button* b : sides_)
        b->set_disabled(!v.controls_enabled);
    rts_->set_disabled(!v.controls_enabled);
    sandbox_->set_disabled(!v.controls_enabled);
    map_picker_->set_disabled(!v.controls_enabled);
    trial_picker_->set_disabled(!v.controls_enabled);
    companions_->set_disabled(!v.controls_enabled);
    if (lan_) lan_->set_disabled(!v.controls_enabled);
    // The weapon picker follows the cards' flag, not the one for the other controls, because both
    // choose the role.
    weapon_picker_->set_disabled(!v.cards_enabled);

    card_grid_->set_visible(v.cards_visible);
    companions_->set_visible(v.companions_visible);
    actions_[0]->set_text(v.first_action);
    for (int i = 0; i < 4; ++i) {
        RoleCard* card = cards_[size_t(i)];
        card->set_disabled(!v.cards_enabled);
        card->set_pressed_no_signal(i == v.pressed_card);
        card->sync_state();
    }

    cancel_->set_visible(v.cancel_visible);
    start_->set_visible(v.start_visible);
    start_->set_disabled(!v.start_enabled);
    start_->set_text(v.start_text);
    start_->set_tooltip_text(v.start_hint);
}

void MainMenu::update_footer() {
    MenuView::Release r;
    r.platform = platform_;
    if (ReleaseInfo* info = release()) {
        r.uses_launcher = info->uses_launcher();
        r.local = info->local_release();
        r.latest = info->latest_release();
        // The offer is tested first, since the service can be present without one and the call
        // needs a release to judge.
        r.latest_requires_apk = r.latest && info->android_requires_apk(*r.latest);
        r.android_ready_build = info->android_ready_build();
        r.update_status = info->update_status();
        r.version_check_finished = info->version_check_finished();
        r.checked_server_build = info->checked_server_build();
        r.updating = info->updating();
    }
    const MenuView::Footer f = MenuView::footer(r);
    update_->set_visible(f.update_visible);
    update_->set_disabled(!f.update_enabled);
    update_->set_text(f.update_text);
    version_->set_text(f.version_line);
    // An update under way changes which controls may be used; refresh() reads that through
    // session(), so the rest of the page follows the footer.
    if (f.refresh_controls) refresh(coop() ? coop()->status : std::string());
}

// ---- Starts ----

std::string MainMenu::chosen_map() const {
    const int32_t i = map_picker_->get_selected();
    // No selection (a negative row) or a row past the table gives the first map. The sign is
    // tested before the cast, which would turn -1 into a huge index.
    const size_t index = i >= 0 && size_t(i) < Relay::CAMPAIGN_MAPS.size() ? size_t(i) : 0;
    return std::string(Relay::CAMPAIGN_MAPS[index]);
}

// Uses the session without a test, so call it only after checking for one, as the three start
// handlers do.
void MainMenu::store_trial_choice() {
    Coop* c = coop();
    const int32_t trial = trial_picker_->get_selected();
    if (trial >= 0)
        if (auto scenario = Rules::scenario_of(trial_picker_->get_item_id(trial))) c->field_scenario = *scenario;
    // The reverse of the preselection in build(): row 0 means 1 companion and row 1 means 2; no
    // selection (-1) is raised to row 0 and gives 1.
    c->field_companions = std::clamp(companions_->get_selected(), 0, 1) + 1;
}

void MainMenu::press_first_action() {
    Coop* c = coop();
    if (!c || !view_.controls_enabled) return;
    if (c->pvp()) {
        c->start_pvp_training(c->role, c->team);
    } else if (c->mode == Relay::FIELD_MODE) {
        // Must run before the start, whose arguments are read from the session fields that it
        // fills.
        store_trial_choice();
        c->start_field_solo(c->role, Rules::index(c->field_scenario), c->field_companions);
    } else {
        c->start_solo(c->role, chosen_map());
    }
}

void MainMenu::press_find() {
    Coop* c = coop();
    if (!c || !view_.controls_enabled) return;
    if (c->mode == Relay::FIELD_MODE) store_trial_choice();
    // The trial, if any, travels through the session, stored just above; everything else is passed
    // here. A missing network box counts as unticked.
    c->begin("join", c->role, lan_ && lan_->is_pressed(), c->mode, c->team, chosen_map());
}

void MainMenu::press_create() {
    Coop* c = coop();
    if (!c || !view_.controls_enabled) return;
    if (c->mode == Relay::FIELD_MODE) store_trial_choice();
    c->begin("host", c->role, lan_ && lan_->is_pressed(), c->mode, c->team, chosen_map());
}

void MainMenu::press_start() {
    // Asked again at the press, since the room may have changed after the button was last enabled.
    if (Coop* c = coop(); c && c->can_start_room()) c->start_room();
}

void MainMenu::press_cancel() {
    if (Coop* c = coop()) c->cancel();
}

void MainMenu::press_update() {
    ReleaseInfo* r = release();
    if (!r || r->updating()) return;
    Coop* c = coop();
    // On Android and with the launcher an update ends in a restart, an installer or the game's
    // exit, so a busy session is cancelled before it begins. On the other platforms the session is
    // left as it is.
    if (c && c->busy && (platform_ == MenuView::Platform::ANDROID || r->uses_launcher())) c->cancel();
    r->open_update();
}

void MainMenu::open_scene(std::string_view scene_id) {
    Coop* c = coop();
    ReleaseInfo* r = release();
    // Tested here as well as through the buttons' disabled state, so no path leaves the menu while
    // a session is busy or an update is running.
    if ((c && c->busy) || (r && r->updating())) return;
    if (SceneTree* tree = get_tree()) tree->change_scene(scene_id);
}

void MainMenu::open_settings() {
    Coop* c = coop();
    // The panel edits the session's settings, so it needs a session, and a second one is not
    // opened over the first.
    if (!c || settings_panel()) return;
    // While the panel is open the page below neither takes the mouse nor keeps the focus; the
    // closed handler undoes the first and gives the focus to the settings button.
    scroll_->set_mouse_filter(MouseFilter::IGNORE);
    if (Gui* gui = get_gui()) gui->set_focus(nullptr);
    auto panel = std::make_unique<SettingsPanel>(c->game_settings);
    SettingsPanel* raw = panel.get();
    panel_ = raw->get_instance_id();
    raw->closed.connect(this, [this] {
        // Cleared at once, so the settings can be opened again without waiting for the old panel
        // object to disappear.
        panel_ = ObjectId{};
        scroll_->set_mouse_filter(MouseFilter::STOP);
        settings_->grab_focus();
    });
    add_child(std::move(panel));
}

void MainMenu::_unhandled_input(InputEvent& event) {
    // The key is marked as handled only when it really cancels something. With the panel open or
    // the session idle it is left for others.
    if (!event.is_action_pressed("ui_cancel") || settings_panel()) return;
    Coop* c = coop();
    if (!c || !c->busy) return;
    c->cancel();
    if (SceneTree* tree = get_tree()) tree->set_input_as_handled();
}

// ---- Layout ----

void MainMenu::apply_content_scale() {
    Viewport* view = get_viewport();
    if (!view) return;
    ContentScale::Platform p = ContentScale::Platform::DESKTOP;
    if (platform_ == MenuView::Platform::ANDROID) p = ContentScale::Platform::ANDROID;
    if (platform_ == MenuView::Platform::WEB) p = ContentScale::Platform::WEB;
    // Stays 0 outside a browser, and in a browser without a page bridge.
    double css_width = 0.0;
    if (platform_ == MenuView::Platform::WEB) {
        const SceneTree* tree = get_tree();
        const PlatformButtons::Device& device = PlatformButtons::device_of(tree ? tree->game() : nullptr);
        if (device.web) css_width = device.web->inner_width();
    }
    scale_ = ContentScale::compute(view->get_size(), p, css_width);
    // Written only on a difference, because this runs on the view's size_changed and the change
    // made here can raise that signal again. The scale is computed from get_size(), not from the
    // override, so a second pass finds the same values and stops.
    if (view->get_size_2d_override() != scale_.logical_size || !view->is_size_2d_override_stretch_enabled()) {
        view->set_size_2d_override(scale_.logical_size);
        view->set_size_2d_override_stretch(true);
    }
    layout_content();
}

void MainMenu::layout_content() {
    if (!built_) return;
    Vector2 size = get_size();
    // Before the menu has been given a size of its own, the visible part of the view stands in for
    // it.
    if (size.x <= 0 || size.y <= 0) {
        if (Viewport* view = get_viewport()) size = view->get_visible_rect().size;
    }
    layout_ = MenuLayout::compute(Rect2(Vector2(0, 0), size), safe_area());
    const MenuLayout& l = layout_;
    page_->set_custom_minimum_size({l.column_width, 0});
    page_->add_theme_constant_override("separation", int(l.page_spacing));

    setup_->set_columns(l.landscape ? 2 : 1);
    // Side by side, the settings column has a fixed width and the class group takes the rest;
    // stacked, the minimum is dropped and the column expands to the full width.
    settings_column_->set_custom_minimum_size({l.landscape ? MenuLayout::SETTINGS_COLUMN_WIDTH : 0.0f, 0});
    settings_column_->set_h_size_flags(l.landscape ? SIZE_FILL : SIZE_EXPAND_FILL);
    settings_column_->add_theme_constant_override("separation", int(l.settings_column_spacing));
    card_grid_->set_columns(l.card_columns);
    for (RoleCard* card : cards_)
        card->set_compact(l.compact_cards);
    action_grid_->set_columns(l.action_columns);
    mode_grid_->set_columns(l.mode_columns);
    side_row_->set_columns(l.captions_above ? 1 : 2);
    map_row_->set_columns(l.captions_above ? 1 : 2);
    trial_row_->set_columns(l.trial_columns);
    title_->add_theme_font_size_override("font_size", l.title_font_size);
    footer_->set_columns(l.footer_stacked ? 1 : 2);
    links_->set_columns(l.links_stacked ? 1 : 3);
    links_->set_h_size_flags(l.links_left ? SIZE_SHRINK_BEGIN : SIZE_SHRINK_END);
    if (lan_) lan_->set_custom_minimum_size({0, l.lan_height});
    // Placed last: a container never shrinks below its content's minimum, so the page's new
    // width must be known first. Anchored to the whole menu, so the area follows every resize; the offsets
    // keep the gap and the safe area.
    scroll_->set_offset(SIDE_LEFT, l.scroll.position.x);
    scroll_->set_offset(SIDE_TOP, l.scroll.position.y);
    // The right and bottom offsets count from the menu's far edges, hence the subtraction: in a
    // menu 400 wide, an area at x 10 with width 380 gives 10 + 380 - 400 = -10, a gap of 10 on the
    // right.
    scroll_->set_offset(SIDE_RIGHT, l.scroll.position.x + l.scroll.size.x - size.x);
    scroll_->set_offset(SIDE_BOTTOM, l.scroll.position.y + l.scroll.size.y - size.y);
    scroll_->set_size(l.scroll.size);
}

}  // namespace qrv::shell
