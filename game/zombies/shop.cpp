/*
 * Builds the shop's buttons once and afterwards only repaints them from the state handed in.
 * `touch_mode` has to be chosen before `setup`, which picks sizes by it and creates the scroll
 * area and weapon arrows only for touch. A press on a card, slot or arrow emits a signal and
 * changes neither coins nor weapons here; the result shows when `update_state` next brings new
 * values. Offers and slots are keyed by gear id, while their order on screen follows the
 * progression.
 */
#include "game/zombies/shop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/ui/button.h"
#include "engine/ui/button_group.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/hbox_container.h"
#include "engine/ui/label.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/vbox_container.h"
#include "game/models/gear.h"

namespace qrv::zombies {

namespace {

using models::Gear;

// The pattern must hold exactly one `%s`. The text is cut to fit the buffer, 159 bytes and the
// terminator.
std::string format(const char* pattern, const std::string& value) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, value.c_str());
    return text;
}

// The pattern must hold one `%lld`; callers cast because `int64_t` is not `long long` on every
// platform.
std::string format(const char* pattern, long long value) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// Turns a weapon id into its place in the buying order, since the two numberings need not agree;
// -1 when the weapon is not in that order.
int order_position(int64_t weapon) {
    for (size_t i = 0; i < Gear::PROGRESSION.size(); ++i)
        if (Gear::id(Gear::PROGRESSION[i]) == weapon) return int(i);
    return -1;
}

}  // namespace

Shop::Shop() : owned_weapons(Gear::OPENING_WEAPONS), active_weapon(Gear::id(Gear::SPADE)) {
    set_name("Shop");
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    // The control covers the whole screen, so it has to let the mouse through to whatever lies
    // outside its buttons.
    set_mouse_filter(MouseFilter::IGNORE);
}

Shop::~Shop() = default;

// Built on the first call and shared afterwards. `setup` makes one button for each id listed here
// and `show_category` looks the buttons up by the same lists, so a new offer belongs here and
// nowhere else.
const std::array<std::vector<int64_t>, 2>& Shop::offers_by_tab() {
    static const std::array<std::vector<int64_t>, 2> tabs = [] {
        std::array<std::vector<int64_t>, 2> out;
        for (Gear::Weapon w : Gear::PROGRESSION)
            out[0].push_back(Gear::id(w));
        out[0].push_back(Gear::id(Gear::GRENADE));
        out[1] = {Gear::id(Gear::BAGS), Gear::id(Gear::WIRE), Gear::id(Gear::WIDE_WIRE),
                  Gear::id(Gear::BARREL)};
        return out;
    }();
    return tabs;
}

// Works out a card from plain values, without touching any widget. The first obstacle that applies
// gives the text: already bought, then a missing earlier weapon, then the wait, and the price only
// when none of these holds. A card that is merely too dear still shows its price but is disabled.
Shop::Card Shop::card(int64_t id, int64_t coins, int64_t owned, bool grenade, bool enabled, double elapsed) {
    Card c;
    const int64_t cost = id >= 0 && id < Gear::ITEM_COUNT ? Gear::COSTS[size_t(id)] : 0;
    // The grenade is a flag of its own, not a bit of `owned`. The weapon test comes before the
    // shift, so a building's id is never used as a bit number; buildings are never "bought" and
    // can be ordered again.
    const bool bought =
        id == Gear::id(Gear::GRENADE) ? grenade : Gear::is_weapon(id) && (owned >> id & 1) != 0;
    const int64_t previous = Gear::is_weapon(id) ? Gear::missing_previous(id, owned) : -1;
    // Rounded up so that the count never shows 0 while the weapon is still locked: with unlocking
    // at 60 s and 58.2 s elapsed, 1.8 becomes 2. It reaches zero exactly when `Supply::request`
    // would accept the time.
    const double wait = Gear::is_weapon(id) ? std::ceil(double(Gear::unlock_time(id)) - elapsed) : 0.0;
    if (bought) {
        c.detail = "В арсенале";
    } else if (previous >= 0) {
        c.detail = format("После %s", std::string(SHORT_NAMES[size_t(previous)]));
    } else if (wait > 0.0) {
        c.detail = format("Через %lld с", (long long)wait);
    } else {
        c.detail = format("%lld мон.", (long long)cost);
    }
    c.disabled = !enabled || bought || previous >= 0 || wait > 0.0 || cost > coins;
    return c;
}

// Call once, after `touch_mode` is set: children are added on every call, and the touch-only
// pointers stay null otherwise.
void Shop::setup(StyleBoxRef style) {
    const float card_w = touch_mode ? 124.0f : 110.0f, card_h = touch_mode ? 72.0f : 44.0f;
    // The offer panel and the placement row share this spot, which is why `set_placement` closes
    // the panel when it shows the row.
    const Vector2 below_toggle = touch_mode ? Vector2{14, 92} : Vector2{14, 61};

    toggle = make_child<Button>();
    toggle->set_name("Toggle");
    toggle->set_position({14, 14});
    toggle->set_custom_minimum_size(touch_mode ? Vector2{168, 64} : Vector2{140, 40});
    toggle->set_text(format("Магазин · %lld", 0LL));
    toggle->set_tooltip_text("Магазин (B)");
    toggle->add_to_group(BARRIER_GROUP);
    toggle->pressed.connect([this] { toggle_shop(); });

    panel = make_child<PanelContainer>();
    panel->set_name("Panel");
    panel->set_position(below_toggle);
    panel->set_visible(false);
    if (style) panel->add_theme_stylebox_override("panel", style);
    panel->add_to_group(BARRIER_GROUP);
    auto* column = panel->make_child<VBoxContainer>();
    auto* header = column->make_child<HBoxContainer>();
    const std::array<const char*, 2> tab_names = {"Оружие", "Стройка"};
    for (int t = 0; t < 2; ++t) {
        Button* tab = header->make_child<Button>();
        tab->set_text(tab_names[size_t(t)]);
        tab->set_toggle_mode(true);
        tab->set_custom_minimum_size({0, 35});
        tab->set_h_size_flags(SIZE_EXPAND_FILL);
        tab->pressed.connect([this, t] { show_category(t); });
        tabs[size_t(t)] = tab;
    }
    close = header->make_child<Button>();
    close->set_text("×");
    close->set_custom_minimum_size({38, 35});
    close->pressed.connect([this] { panel->set_visible(false); });

    Control* grid_parent = column;
    // Only touch puts the cards in a scroll area, whose size `place_bar` sets from the screen's
    // height.
    if (touch_mode) {
        cards_scroll = column->make_child<ScrollContainer>();
        cards_scroll->set_horizontal_scroll_mode(ScrollContainer::ScrollMode::DISABLED);
        grid_parent = cards_scroll;
    }
    auto* grid = grid_parent->make_child<GridContainer>();
    grid->set_columns(3);
    for (const std::vector<int64_t>& tab : offers_by_tab())
        for (int64_t id : tab) {
            Button* offer = grid->make_child<Button>();
            offer->set_custom_minimum_size({card_w, card_h});
            offer->add_theme_font_size_override("font_size", 14);
            // The id is captured by value, so each card keeps reporting its own offer after the
            // loop has moved on.
            offer->pressed.connect([this, id] { purchase.emit(id); });
            offers[id] = offer;
        }

    placement_controls = make_child<HBoxContainer>();
    placement_controls->set_name("Placement");
    placement_controls->set_position(below_toggle);
    placement_controls->set_visible(false);
    placement_controls->add_to_group(BARRIER_GROUP);
    // The prompt doubles as the cancel button: pressing the text itself drops the placement.
    hint = placement_controls->make_child<Button>();
    hint->pressed.connect([this] { cancel_build.emit(); });
    turn_button = placement_controls->make_child<Button>();
    turn_button->set_text("↻");
    turn_button->set_tooltip_text("Повернуть (R)");
    turn_button->set_custom_minimum_size({44, 40});
    turn_button->add_to_group(DIRECT_GROUP);
    turn_button->pressed.connect([this] { rotate_build.emit(); });

    inventory = make_child<HBoxContainer>();
    inventory->set_name("Inventory");
    // One group for all slots, so at most one weapon stays pressed.
    auto group = std::make_shared<ButtonGroup>();
    auto pressed_style = std::make_shared<StyleBoxFlat>();
    pressed_style->set_bg_color(Color::html("#33493bf2"));
    pressed_style->set_border_width_all(1);
    pressed_style->set_border_color(Color::html("#e5bf78"));
    pressed_style->set_corner_radius_all(3);
    for (size_t i = 0; i < Gear::PROGRESSION.size(); ++i) {
        const int64_t weapon = Gear::id(Gear::PROGRESSION[i]);
        Button* slot = inventory->make_child<Button>();
        // The number is the place in the progression, counted from 1, while the name is looked up
        // by weapon id.
        slot->set_text(std::to_string(i + 1) + "\n" + SHORT_NAMES[size_t(weapon)]);
        slot->set_custom_minimum_size({42, 35});
        slot->add_theme_font_size_override("font_size", 12);
        slot->set_toggle_mode(true);
        slot->set_button_group(group);
        slot->add_theme_stylebox_override("pressed", pressed_style);
        slot->add_theme_color_override("font_pressed_color", Color::html("#ffe1a1"));
        slot->add_to_group(BARRIER_GROUP);
        slot->pressed.connect([this, weapon] { equip.emit(weapon); });
        slots[weapon] = slot;
    }
    if (touch_mode) {
        auto arrow = [this](const char* text, int step) {
            Button* b = inventory->make_child<Button>();
            b->set_text(text);
            b->set_custom_minimum_size({72, 64});
            b->add_theme_font_size_override("font_size", 26);
            b->add_to_group(BARRIER_GROUP);
            b->add_to_group(DIRECT_GROUP);
            b->pressed.connect([this, step] { cycle_weapon(step); });
            return b;
        };
        // The box lays its children out in the order they are made, so the label has to be created
        // between the two arrows.
        previous_weapon = arrow("‹", -1);
        touch_weapon = inventory->make_child<Label>();
        touch_weapon->set_custom_minimum_size({102, 0});
        touch_weapon->set_horizontal_alignment(HorizontalAlignment::CENTER);
        touch_weapon->add_theme_color_override("font_color", Color::html("#ffe1a1"));
        touch_weapon->add_theme_color_override("font_outline_color", Color::html("#172621"));
        touch_weapon->add_theme_constant_override("outline_size", 5);
        touch_weapon->set_text(SHORT_NAMES[size_t(active_weapon)]);
        next_weapon = arrow("›", 1);
    }
    // Needs both tabs and every offer button to exist already, hence its place after the loops.
    show_category(0);
    resized.connect([this] { place_bar(); });
    inventory->resized.connect([this] { place_bar(); });
    // Slots appear as weapons are bought: the bar shrinks or grows to them and is centred again.
    inventory->minimum_size_changed.connect([this] { place_bar(); });
    panel->resized.connect([this] { place_bar(); });
    // The sizes may have settled before the signals were connected, so the first layout is done by
    // hand.
    place_bar();
}

void Shop::place_bar() {
    if (!inventory) return;
    const Vector2 screen = get_size();
    const Vector2 bar = inventory->get_combined_minimum_size();
    // Resizing the bar can raise `resized`, which leads back here; the comparison stops that loop
    // once the size fits.
    if (inventory->get_size() != bar) inventory->set_size(bar);
    // Rounding keeps the bar on whole pixels: a bar 400 wide on a screen of 1281 goes to 441, not
    // 440.5.
    inventory->set_position({std::round((screen.x - bar.x) * 0.5f), screen.y - (touch_mode ? 80.0f : 52.0f)});
    // The height follows the screen within limits: 720 gives 440, cut to 290; 480 gives 200; 360
    // gives 80, raised to 112.
    if (cards_scroll)
        cards_scroll->set_custom_minimum_size({408.0f, std::clamp(screen.y - 280.0f, 112.0f, 290.0f)});
}

void Shop::show_category(int tab) {
    if (tab < 0 || tab > 1 || !panel) return;
    // Both tabs are set on every call: the tabs are toggles, so pressing the open one would
    // otherwise leave it looking released.
    for (int t = 0; t < 2; ++t) tabs[size_t(t)]->set_pressed_no_signal(t == tab);
    for (int t = 0; t < 2; ++t)
        for (int64_t id : offers_by_tab()[size_t(t)]) offers[id]->set_visible(t == tab);
    // Asking for no size lets the panel shrink back to the minimum of the tab now shown; it would
    // keep the taller tab's size otherwise.
    panel->set_size({});
}

// Any placement under way is cancelled first, on closing as well as on opening, so the panel and
// the placement row do not cover each other.
void Shop::toggle_shop() {
    cancel_build.emit();
    if (panel) panel->set_visible(!panel->is_visible());
}

void Shop::set_placement(int64_t id) {
    if (!placement_controls) return;
    const bool building = Gear::is_building(id);
    placement_controls->set_visible(building);
    turn_button->set_visible(Gear::can_rotate(id));
    // Any id that is not a building just hides the row, and must leave before it is used as an
    // index into the titles.
    if (!building) return;
    panel->set_visible(false);
    hint->set_text(format("%s · Укажите место   ×", std::string(Gear::TITLES[size_t(id)])));
}

// Walks the order from the weapon in hand and reports the first owned one. `active_weapon` is left
// alone until `update_state` confirms the change. With no other weapon owned, nothing is emitted.
void Shop::cycle_weapon(int step) {
    const int start = order_position(active_weapon);
    if (start < 0 || (step != 1 && step != -1)) return;
    const int n = int(Gear::PROGRESSION.size());
    for (int k = 1; k < n; ++k) {
        // The second `+ n` and `% n` undo C++'s negative remainders: with nine weapons, going back
        // from place 0 gives -1, then 8.
        const int64_t weapon = Gear::id(Gear::PROGRESSION[size_t(((start + step * k) % n + n) % n)]);
        if ((owned_weapons >> weapon & 1) != 0) {
            equip.emit(weapon);
            return;
        }
    }
}

void Shop::update_state(int64_t coins, int64_t owned, int64_t active, bool grenade, bool enabled, double elapsed) {
    // Elapsed time is compared in whole seconds, so the clock alone causes one refresh a second
    // instead of one a frame.
    const State state{coins, owned, active, grenade, enabled, int64_t(std::floor(elapsed))};
    // A call before `setup` leaves without storing the state, so the first call afterwards still
    // fills the widgets.
    if (last_state_ == state || !toggle) return;
    last_state_ = state;
    owned_weapons = owned;
    active_weapon = active;

    toggle->set_text(format("Магазин · %lld", (long long)coins));
    toggle->set_tooltip_text("Магазин (B) · 1 монета за зомби");
    toggle->set_disabled(!enabled);
    if (!enabled) panel->set_visible(false);

    for (auto& [id, offer] : offers) {
        const Card c = card(id, coins, owned, grenade, enabled, elapsed);
        offer->set_text(std::string(Gear::TITLES[size_t(id)]) + "\n" + c.detail);
        offer->set_disabled(c.disabled);
    }
    // Touch hides every slot but still counts the owned weapons here, since the arrows have
    // nowhere to go with fewer than two.
    int owned_count = 0;
    for (auto& [weapon, slot] : slots) {
        const bool has = (owned >> weapon & 1) != 0;
        owned_count += has ? 1 : 0;
        slot->set_visible(!touch_mode && has);
        slot->set_disabled(!enabled);
        // Set silently: this mirrors the state received and must not look like the player choosing
        // a weapon.
        slot->set_pressed_no_signal(weapon == active);
    }
    if (touch_mode) {
        if (Gear::is_weapon(active)) touch_weapon->set_text(SHORT_NAMES[size_t(active)]);
        previous_weapon->set_disabled(!enabled || owned_count < 2);
        next_weapon->set_disabled(!enabled || owned_count < 2);
    }
}

}  // namespace qrv::zombies
