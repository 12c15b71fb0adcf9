// The defense's shop in the trials HUD: the "Магазин" toggle, the panel of three tabs with one card
// per order, the placement hint and its cancel button. The HUD only shows what the controller and
// the defense's record tell it and reports presses; the purse and the rules stay with the defense.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/label.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/style_box_flat.h"
#include "game/shell/screens/platform_buttons.h"
#include "game/trials/hud.h"
#include "game/trials/wave_defense.h"

namespace qrv::trials {

using Order = WaveDefense::Order;

// Builds the nodes once and leaves them filled in but locked; the controller's later update_shop
// calls unlock them. The other shop methods test these pointers for null, so they do nothing
// harmful before this has run.
void Hud::build_shop() {
    objective->hide();
    metrics->add_theme_font_size_override("font_size", 13);

    shop_toggle = rows->add_child(std::make_unique<Button>(SHOP_TEXT));
    shop_toggle->set_name("Shop");
    shop_toggle->set_toggle_mode(true);
    shop_toggle->set_custom_minimum_size({122.0f, 48.0f});
    shop_toggle->set_h_size_flags(Control::SIZE_SHRINK_BEGIN);
    // Opening lays the panel out afresh, since the view may have changed while it was hidden.
    // close_shop clears the toggle without a signal, so this handler runs for real toggles and not
    // for that reset.
    shop_toggle->toggled.connect(this, [this](bool on) {
        if (!shop_surface) return;
        shop_surface->set_visible(on);
        if (on) layout_shop();
    });
    build_hint = rows->add_child(std::make_unique<Label>());
    build_hint->set_name("BuildHint");
    build_hint->add_theme_color_override("font_color", Color::html(TITLE_COLOR));
    build_hint->hide();
    cancel_button = rows->add_child(std::make_unique<Button>(CANCEL_BUILD_TEXT));
    cancel_button->set_name("CancelBuild");
    cancel_button->set_custom_minimum_size({0.0f, 46.0f});
    cancel_button->hide();
    cancel_button->pressed.connect(this, [this] { placement_cancelled.emit(); });

    Control* root = get_node_as<Control>("Root");
    shop_surface = root->add_child(std::make_unique<PanelContainer>("ShopPanel"));
    shop_surface->add_to_group(BARRIER_GROUP);
    auto style = std::make_shared<StyleBoxFlat>();
    style->set_bg_color(Color::html(SHOP_COLOR));
    style->set_border_color(Color::html(SHOP_EDGE));
    style->set_border_width_all(1);
    style->set_corner_radius_all(6);
    style->set_content_margin(SIDE_LEFT, 12.0f);
    style->set_content_margin(SIDE_RIGHT, 12.0f);
    style->set_content_margin(SIDE_TOP, 10.0f);
    style->set_content_margin(SIDE_BOTTOM, 10.0f);
    shop_surface->add_theme_stylebox_override("panel", style);
    // Both side anchors sit on Root's right edge and both vertical anchors on its top, so the
    // offsets below are distances from the top right corner: -418 and -16 give a panel 402 wide.
    for (Side side : {SIDE_LEFT, SIDE_RIGHT}) shop_surface->set_anchor(side, 1.0f);
    for (Side side : {SIDE_TOP, SIDE_BOTTOM}) shop_surface->set_anchor(side, 0.0f);
    shop_surface->set_offset(SIDE_LEFT, -418.0f);
    shop_surface->set_offset(SIDE_RIGHT, -16.0f);
    shop_surface->set_offset(SIDE_TOP, SHOP_TOP);
    // The bottom offset equals the top one, which leaves the height to the contents' minimum size.
    shop_surface->set_offset(SIDE_BOTTOM, SHOP_TOP);
    shop_surface->hide();

    auto* column = shop_surface->add_child(std::make_unique<BoxContainer>(true, "Column"));
    column->add_theme_constant_override("separation", 8);
    auto* header = column->add_child(std::make_unique<BoxContainer>(false, "Header"));
    shop_balance = header->add_child(std::make_unique<Label>());
    shop_balance->set_name("Balance");
    shop_balance->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    shop_balance->set_vertical_alignment(VerticalAlignment::CENTER);
    shop_balance->add_theme_color_override("font_color", Color::html(TITLE_COLOR));
    auto* close = header->add_child(std::make_unique<Button>(CLOSE_TEXT));
    close->set_name("Close");
    close->set_custom_minimum_size({0.0f, 44.0f});
    close->pressed.connect(this, [this] { close_shop(); });

    auto* tabs = column->add_child(std::make_unique<BoxContainer>(false, "Tabs"));
    tabs->add_theme_constant_override("separation", 5);
    for (size_t tab = 0; tab < SHOP_SECTIONS.size(); ++tab) {
        auto* button = tabs->add_child(std::make_unique<Button>(SHOP_SECTIONS[tab].caption));
        button->set_toggle_mode(true);
        button->set_custom_minimum_size({0.0f, 46.0f});
        button->set_h_size_flags(Control::SIZE_EXPAND_FILL);
        // A toggle button flips itself when pressed, so pressing the tab already shown would
        // release it. set_shop_category sets every tab's state again and keeps exactly one down.
        button->pressed.connect(this, [this, tab] { set_shop_category(int(tab)); });
        shop_tabs[tab] = button;
    }
    auto* grid = column->add_child(std::make_unique<GridContainer>());
    grid->set_name("Cards");
    grid->set_columns(2);
    grid->add_theme_constant_override("h_separation", 6);
    grid->add_theme_constant_override("v_separation", 6);
    // Every card is made here once, in Order value order, so a card's index in shop_buttons is
    // also its index in TITLES and COSTS. Tabs only show and hide cards.
    for (int order = 0; order < SHOP_ORDERS; ++order) {
        auto* card = grid->add_child(std::make_unique<Button>());
        card->set_name("Card" + std::to_string(order));
        card->set_text_alignment(HorizontalAlignment::LEFT);
        card->set_h_size_flags(Control::SIZE_EXPAND_FILL);
        card->set_custom_minimum_size({168.0f, 63.0f});
        card->add_theme_font_size_override("font_size", 13);
        // The order is captured by value because the loop variable is gone by the time the card is
        // pressed.
        card->pressed.connect(this, [this, order] { purchase_pressed.emit(order); });
        shop_buttons[size_t(order)] = card;
    }
    // Gives the cards their first text. The last argument, false, keeps the toggle and all cards
    // disabled until the first real update arrives.
    update_shop(WaveDefense::START_COINS, WaveDefense::PISTOL, false, 0, 0, false);
    set_shop_category(0);
    layout_shop();
    root->resized.connect(this, [this] { layout_shop(); });
    // The per-frame call is needed for the notice countdown in _process.
    set_process(true);
}

bool Hud::shop_open() const {
    return shop_surface && shop_surface->is_visible();
}

// Places the panel against the right edge of the usable view. Runs on building, on opening and
// whenever Root is resized.
void Hud::layout_shop() {
    if (!shop_surface) return;
    Control* root = get_node_as<Control>("Root");
    Viewport* view = get_viewport();
    // Without a viewport the layout falls back on Root's own size, and without Root on an empty
    // rectangle.
    Rect2 bounds = view ? view->get_visible_rect() : Rect2({}, root ? root->get_size() : Vector2{});
    // On Android the panel keeps inside the display's safe area where that cuts the view.
    const shell::PlatformButtons::Device& device =
        shell::PlatformButtons::device_of(get_tree() ? get_tree()->game() : nullptr);
    if (view && device.os == OsKind::ANDROID && device.safe_area)
        if (std::optional<Rect2> safe = device.safe_area()) {
            const Rect2 area = shell::PlatformButtons::window_to_view(*view, *safe);
            // A safe area that misses the view altogether is ignored; intersecting with it would
            // leave no usable rectangle to lay out in.
            if (area.intersects(bounds)) bounds = bounds.intersection(area);
        }
    const float root_width = root ? root->get_size().x : bounds.size.x;
    // The offset is counted from Root's right edge, so the view's end is turned into a distance
    // from it. With Root 1280 wide and a safe area ending at 1240, the result is -40 less the
    // margin.
    const float right = bounds.end().x - root_width - SHOP_MARGIN;
    shop_surface->set_offset(SIDE_RIGHT, right);
    shop_surface->set_offset(SIDE_LEFT, right - SHOP_WIDTH);
    shop_surface->set_offset(SIDE_TOP, bounds.position.y + SHOP_TOP);
    shop_surface->set_offset(SIDE_BOTTOM, bounds.position.y + SHOP_TOP);
    // Lets the panel take its contents' size again after the offsets have flattened its height.
    shop_surface->reset_size();
}

// Hides the panel and releases the toggle together, so the button cannot stay down over a closed
// shop.
void Hud::close_shop() {
    if (shop_surface) shop_surface->hide();
    if (shop_toggle) shop_toggle->set_pressed_no_signal(false);
}

// Shows one section's cards and marks its tab. An index out of range is clamped: with three tabs,
// 5 selects the last and -1 the first.
void Hud::set_shop_category(int tab) {
    shop_category = std::clamp(tab, 0, int(SHOP_SECTIONS.size()) - 1);
    for (size_t i = 0; i < shop_tabs.size(); ++i)
        if (shop_tabs[i]) shop_tabs[i]->set_pressed_no_signal(int(i) == shop_category);
    const ShopSection& shown = SHOP_SECTIONS[size_t(shop_category)];
    // A section is an inclusive range of order numbers, so a card on either end of first..last is
    // shown.
    for (int order = 0; order < SHOP_ORDERS; ++order)
        if (Button* card = shop_buttons[size_t(order)]) card->set_visible(order >= shown.first && order <= shown.last);
    // Sections may hold different numbers of cards; without this the panel would keep the height
    // of a taller one.
    if (shop_surface) shop_surface->reset_size();
}

// Starts placing an order, or ends placing for any number outside the shop's range, which is
// stored as -1. A running notice is dropped, because both use the same label.
void Hud::select_build(int order) {
    placing_ = order >= 0 && order < SHOP_ORDERS ? order : -1;
    notice_left_ = 0.0;
    if (build_hint) build_hint->set_visible(placing_ >= 0);
    if (cancel_button) cancel_button->set_visible(placing_ >= 0);
    if (placing_ >= 0 && build_hint) {
        char line[160];
        std::snprintf(line, sizeof line, HINT_FORMAT, WaveDefense::TITLES[size_t(placing_)],
                      WaveDefense::COSTS[size_t(placing_)]);
        build_hint->set_text(line);
    }
    // The open panel would cover part of the field the player now has to pick a spot on.
    if (placing_ >= 0) close_shop();
}

// Borrows the placement hint's label for a while. placing_ and the cancel button stay untouched,
// so a placement goes on behind the notice and _process can bring its hint back.
void Hud::show_notice(const std::string& text) {
    if (!build_hint) return;
    build_hint->set_text(text);
    build_hint->show();
    notice_left_ = NOTICE_TIME;
}

// Counts a notice down and acts just once, on the frame where the time crosses zero: 0.01 s left
// and a 0.016 s frame give -0.006, and later frames leave at the first test.
void Hud::_process(double delta) {
    if (notice_left_ <= 0.0) return;
    notice_left_ -= delta;
    if (notice_left_ > 0.0) return;
    // Placing again restores its own hint; otherwise the hint goes.
    if (placing_ >= 0)
        select_build(placing_);
    else if (build_hint)
        build_hint->hide();
}

// Tells why an order can't be bought; an empty string means nothing stands in its way. The first
// match wins, so a card already owned says so instead of reporting missing coins. An unknown order
// also gives an empty string.
std::string Hud::shop_reason(int order, int coins, int kit, bool grenade, int soldiers, int structures) {
    if (order < 0 || order >= SHOP_ORDERS) return {};
    const Order o = Order(order);
    if (WaveDefense::is_defender(o) && soldiers >= WaveDefense::MAX_TROOPS) return TROOP_LIMIT_TEXT;
    if (o == Order::RIFLE_UP && kit != WaveDefense::PISTOL) return OWNED_TEXT;
    // The machine gun follows the rifle: a pistol kit is told to buy the rifle first, and any
    // other kit but the rifle counts as owning the upgrade.
    if (o == Order::MG_UP && kit != WaveDefense::RIFLE) return kit == WaveDefense::PISTOL ? RIFLE_FIRST_TEXT : OWNED_TEXT;
    if (o == Order::GRENADE && grenade) return OWNED_TEXT;
    if (coins < WaveDefense::cost(o)) {
        char line[48];
        // Shows the shortfall, not the price: an order costing 50 with 30 coins in hand reports
        // 20.
        std::snprintf(line, sizeof line, COINS_SHORT_FORMAT, WaveDefense::cost(o) - coins);
        return line;
    }
    // Destroyed structures count too, so the limit shows before a placement is tried.
    if (WaveDefense::is_structure(o) && structures >= WaveDefense::MAX_STRUCTURES) return STRUCTURE_LIMIT_TEXT;
    return {};
}

// Copies the defense's numbers onto the toggle, the balance and the cards. Hidden cards are
// refreshed too, so changing tabs needs no further update. Losing availability closes the panel
// but leaves a placement in progress alone.
void Hud::update_shop(int coins, int kit, bool grenade, int soldiers, int structures, bool available) {
    if (!shop_toggle) return;
    shop_toggle->set_disabled(!available);
    if (shop_balance) {
        char line[64];
        std::snprintf(line, sizeof line, BALANCE_FORMAT, coins);
        shop_balance->set_text(line);
    }
    if (!available) close_shop();
    for (int order = 0; order < SHOP_ORDERS; ++order) {
        Button* card = shop_buttons[size_t(order)];
        if (!card) continue;
        const std::string reason = shop_reason(order, coins, kit, grenade, soldiers, structures);
        char line[200];
        // The joined reason is a temporary string; it lives until the end of this whole statement,
        // so the pointer stays valid while snprintf reads it.
        std::snprintf(line, sizeof line, CARD_FORMAT, WaveDefense::TITLES[size_t(order)],
                      WaveDefense::COSTS[size_t(order)], reason.empty() ? "" : (" · " + reason).c_str());
        card->set_text(line);
        // The same reason drives text and state, so a card greyed out by a rule names that rule.
        // One disabled only because the shop is unavailable carries no reason.
        card->set_disabled(!available || !reason.empty());
    }
}

}  // namespace qrv::trials
