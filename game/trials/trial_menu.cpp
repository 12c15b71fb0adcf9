/*
 * Builds the trials menu and turns its buttons into changes of the session and of the scene. The
 * constructor creates all controls, and _ready later fills them from the session, so the controls
 * exist before any selection runs. Choosing a class or a weapon writes the loadout to the session
 * and then redraws the cards and the weapon picker from it. Starting a trial passes the current
 * choices on, while the lobby button stores them in the session before the scene changes.
 */
#include "game/trials/trial_menu.h"

#include <algorithm>

#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/center_container.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/label.h"
#include "engine/ui/option_button.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/style_box_flat.h"
#include "game/shell/coop.h"
#include "game/shell/core/relay.h"
#include "game/shell/core/rules.h"
#include "game/shell/screens/role_card.h"

namespace qrv::trials {

using shell::Coop;
using shell::Relay;
using shell::Rules;

namespace {

// The trials in the order of their rows: the artillery range stands right after rear life.
constexpr std::array<Rules::Scenario, Rules::SCENARIO_COUNT> ROW_ORDER = {
    Rules::MASS_ASSAULT, Rules::DEFENSE,   Rules::OFFENSE,       Rules::ARCADE, Rules::DEATH_RUN,
    Rules::REAR_LIFE,    Rules::ARTILLERY_LANDSCAPE, Rules::ZOMBIE_ATTACK,
};

// Echoes are dropped so a held key cancels once. Escape is also tested directly, so it works even
// when the ui_cancel action is not bound to it.
bool is_cancel(const InputEvent& event) {
    if (event.is_echo() || !event.is_pressed()) return false;
    if (event.is_action_pressed("ui_cancel")) return true;
    const auto* key = event.as<InputEventKey>();
    return key && key->keycode == Key::ESCAPE;
}

StyleBoxRef flat(std::string_view background) {
    auto style = std::make_shared<StyleBoxFlat>();
    style->set_bg_color(Color::html(background));
    style->set_border_width_all(1);
    style->set_border_color(Color::html("#5b7670"));
    style->set_content_margin(SIDE_LEFT, 12);
    style->set_content_margin(SIDE_RIGHT, 12);
    return style;
}

}  // namespace

// The factory makes a new menu each time it is called, so choices that should outlast a visit have
// to be in the session.
void TrialMenu::register_scenes(SceneRegistry& registry) {
    registry.set_scene(SCENE_ID, [](Game&) -> std::unique_ptr<Node> { return std::make_unique<TrialMenu>(); });
}

TrialMenu::TrialMenu() : Control("TrialMenu") {
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    build();
}

TrialMenu::~TrialMenu() = default;

// May return null, and each caller in this class checks for that: the menu can still be shown and
// clicked without a session.
Coop* TrialMenu::coop() const {
    return Coop::of(this);
}

// The minimum width of 0 leaves the width to the container; add_trial_row replaces it with 182 so
// that the descriptions start in one column.
Button* TrialMenu::add_button(Container& parent, std::string caption) {
    auto* b = parent.add_child(std::make_unique<Button>(std::move(caption)));
    b->set_custom_minimum_size({0, 40});
    b->set_default_cursor_shape(Control::CursorShape::POINTING_HAND);
    const StyleBoxRef normal = flat("#344b48");
    const StyleBoxRef lit = flat("#46625b");
    b->add_theme_stylebox_override("normal", normal);
    b->add_theme_stylebox_override("hover", lit);
    b->add_theme_stylebox_override("pressed", lit);
    b->add_theme_stylebox_override("hover_pressed", lit);
    return b;
}

void TrialMenu::add_trial_row(Container& parent, std::string_view title, std::string_view description, int trial) {
    auto* row = parent.add_child(std::make_unique<BoxContainer>(false, "Trial" + std::to_string(trial)));
    row->add_theme_constant_override("separation", 12);
    Button* b = add_button(*row, std::string(title));
    b->set_custom_minimum_size({182, 40});
    // The trial number is captured by value because the handler runs long after this call has
    // returned. It is the scenario's index, not the row's position.
    b->pressed.connect(this, [this, trial] { open_battle(trial); });
    auto* text = row->add_child(std::make_unique<Label>(std::string(description)));
    text->set_custom_minimum_size({430, 0});
    text->set_h_size_flags(SIZE_EXPAND_FILL);
    text->set_autowrap_mode(AutowrapMode::WORD);
    text->set_v_size_flags(SIZE_SHRINK_CENTER);
    // Rows are recorded as they are added, which keeps rows_ in screen order.
    rows_.push_back({b, trial});
}

void TrialMenu::build() {
    add_child(std::make_unique<ColorRect>(Color::html("#152225"), "Backdrop"))
        ->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    auto* scroll = add_child(std::make_unique<ScrollContainer>("Scroll"));
    scroll->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    scroll->set_horizontal_scroll_mode(ScrollContainer::ScrollMode::DISABLED);
    auto* center = scroll->add_child(std::make_unique<CenterContainer>("Center"));
    center->set_h_size_flags(SIZE_EXPAND_FILL);
    center->set_v_size_flags(SIZE_EXPAND_FILL);
    auto* column = center->add_child(std::make_unique<BoxContainer>(true, "Sections"));
    column->set_custom_minimum_size({655, 0});
    column->add_theme_constant_override("separation", 7);

    auto* heading = column->add_child(std::make_unique<BoxContainer>(false, "Heading"));
    heading->add_theme_constant_override("separation", 12);
    auto* title = heading->add_child(std::make_unique<Label>(std::string(TITLE)));
    title->set_name("Title");
    title->add_theme_font_size_override("font_size", 32);
    title->add_theme_color_override("font_color", Color::html("#edcd8b"));
    title->set_h_size_flags(SIZE_EXPAND_FILL);
    add_button(*heading, "К разделам")->pressed.connect(this, [this] { back(); });

    Button* lobby = add_button(*column, "Лобби испытаний");
    lobby->set_name("Lobby");
    lobby->pressed.connect(this, [this] { open_lobby(); });

    // The cards and the weapon picker must both exist before select_role runs, since it uses them
    // without a null check. Creating them here only connects the handlers; the first selection
    // comes from _ready.
    cards_ = shell::RoleCard::add_row(*column, [this](int i) { select_role(i); });
    weapon_picker_ = shell::RoleCard::add_weapon_picker(*heading, [this](int l) { select_weapon(l); });

    for (Rules::Scenario trial : ROW_ORDER) {
        // Titles and descriptions are looked up by scenario index, while ROW_ORDER decides only
        // where the row stands, so reordering the rows cannot mix up their texts.
        const int i = Rules::index(trial);
        add_trial_row(*column, Rules::TITLES[size_t(i)], Rules::DESCRIPTIONS[size_t(i)], i);
    }

    auto* settings = column->add_child(std::make_unique<BoxContainer>(false, "Settings"));
    settings->add_theme_constant_override("separation", 12);
    companions_ = settings->add_child(std::make_unique<OptionButton>("Companions"));
    for (std::string_view item : COMPANIONS) companions_->add_item(std::string(item));
    companions_->set_custom_minimum_size({0, 40});
    // Entry 1 is two companions, the same default _ready uses when there is no session.
    companions_->select(1);
}

void TrialMenu::_ready() {
    // A repeated _ready must not overwrite what the player has chosen since the first one.
    if (built_) return;
    built_ = true;
    const Coop* c = coop();
    const int role = c ? c->role : 0;
    // The session holds a loadout number, while the cards stand for classes, so it is converted
    // first; an invalid number falls back to class 0. select_role then makes the loadout kept for
    // that class the session's role.
    select_role(Relay::valid_role(role) ? Relay::role_class(role) : 0);
    const int count = c ? std::clamp(c->field_companions, 1, 2) : 2;
    // Entries count from 0 and companions from 1: a session value of 5 is clamped to 2 and selects
    // entry 1.
    companions_->select(count - 1);
}

void TrialMenu::_unhandled_input(InputEvent& event) {
    if (!is_cancel(event)) return;
    if (SceneTree* tree = get_tree()) tree->set_input_as_handled();
    back();
}

void TrialMenu::open_battle(int trial) {
    Coop* c = coop();
    if (!c || !Rules::valid_scenario(trial)) return;
    // The selected entry plus one is the companion count, so entry 0 means one companion. The role
    // comes from the session, where select_role put it, and SCENE_ID names this menu as the scene
    // to return to.
    c->start_field_solo(c->role, trial, companions_->get_selected() + 1, SCENE_ID);
}

// Takes a class from 0 to 3, not a loadout, and makes the loadout remembered for that class the
// current role. Without a session the loadouts are 0, 1, 2, 3, so class 2 shows loadout 2 and
// nothing is stored.
void TrialMenu::select_role(int role_class) {
    if (role_class < 0 || role_class > 3) return;
    Coop* c = coop();
    std::array<int, 4> loadouts = c ? c->british_loadouts : std::array<int, 4>{0, 1, 2, 3};
    if (c) c->role = loadouts[size_t(role_class)];
    const int role = loadouts[size_t(role_class)];
    shell::RoleCard::set_roles(cards_, loadouts);
    shell::RoleCard::set_weapon_options(*weapon_picker_, role_class, role, true);
    for (int i = 0; i < 4; ++i) {
        // Exactly one card ends up pressed. The state is set without a signal so that updating the
        // cards does not call back into this method.
        cards_[size_t(i)]->set_pressed_no_signal(i == role_class);
        cards_[size_t(i)]->sync_state();
    }
}

void TrialMenu::select_weapon(int loadout) {
    if (!Relay::valid_role(loadout)) return;
    const int role_class = Relay::role_class(loadout);
    // The loadout has to be stored under its class before select_role runs, because that method
    // reads it back from there; in the other order the previous weapon would be selected again.
    // Without a session the choice is not kept and the class shows its default.
    if (Coop* c = coop()) c->british_loadouts[size_t(role_class)] = loadout;
    select_role(role_class);
}

// The session is written before the scene change, so the next scene finds the mode and companion
// count in place. The role needs no writing here, as select_role has already stored it.
void TrialMenu::open_lobby() {
    if (Coop* c = coop()) {
        c->mode = std::string(Relay::FIELD_MODE);
        c->field_companions = companions_->get_selected() + 1;
    }
    if (SceneTree* tree = get_tree()) tree->change_scene_to(Coop::MENU);
}

// Leaving this way does not store the companion count; the class and weapon were saved when they
// were picked.
void TrialMenu::back() {
    if (SceneTree* tree = get_tree()) tree->change_scene_to(SANDBOX);
}

}  // namespace qrv::trials
