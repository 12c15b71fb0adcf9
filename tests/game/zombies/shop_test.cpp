// The shop's cards, slots and arrows as the mode's state changes: tables over time, coins and kit.
#include <gtest/gtest.h>

#include <memory>

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/hbox_container.h"
#include "game/models/gear.h"
#include "game/zombies/shop.h"

namespace {

using namespace qrv;
using namespace qrv::zombies;
using models::Gear;

// Owned weapons travel as a bit mask in which the bit at a weapon's id is set, so SPADE | COLT
// means both are held. The one is widened to 64 bits before the shift, because a plain int would
// overflow for ids past its width.
constexpr int64_t SPADE = int64_t{1} << Gear::id(Gear::SPADE);
constexpr int64_t COLT = int64_t{1} << Gear::id(Gear::COLT);
constexpr int64_t ENFIELD = int64_t{1} << Gear::id(Gear::ENFIELD);

TEST(ShopCards, DetailsAndStates) {
    struct Row {
        const char* what;
        int64_t id, coins, owned;
        bool grenade, enabled;
        double elapsed;
        const char* detail;
        bool disabled;
    };
    // The Mauser rows fix the unlock rule: it opens at 60 s, so 45 s leaves 15, and 59.5 s leaves
    // half a second that is rounded up to 1, never shown as 0. Grenades are marked as bought by
    // their own flag, since the mask in that row still holds only the spade.
    const Row rows[] = {
        {"Mauser at 0:45 waits 15 s", Gear::id(Gear::MAUSER), 7, SPADE | COLT | ENFIELD, false, true, 45.0,
         "Через 15 с", true},
        {"Mauser at 1:00 sells", Gear::id(Gear::MAUSER), 7, SPADE | COLT | ENFIELD, false, true, 60.0,
         "7 мон.", false},
        {"Mauser at 0:59.5 waits a whole second", Gear::id(Gear::MAUSER), 7, SPADE | COLT | ENFIELD, false,
         true, 59.5, "Через 1 с", true},
        {"Enfield after the Colt, whatever the time", Gear::id(Gear::ENFIELD), 99, SPADE, false, true, 900.0,
         "После Colt", true},
        {"owned weapon", Gear::id(Gear::COLT), 99, SPADE | COLT, false, true, 0.0, "В арсенале", true},
        {"grenades bought", Gear::id(Gear::GRENADE), 99, SPADE, true, true, 0.0, "В арсенале", true},
        {"grenades too dear still show the cost", Gear::id(Gear::GRENADE), 5, SPADE, false, true, 0.0,
         "6 мон.", true},
        {"building always shows its cost", Gear::id(Gear::WIDE_WIRE), 6, SPADE, false, true, 0.0, "6 мон.",
         false},
        {"building while the shop is shut", Gear::id(Gear::BAGS), 99, SPADE, false, false, 0.0, "3 мон.",
         true},
        {"the spade is owned from the start", Gear::id(Gear::SPADE), 0, SPADE, false, true, 0.0, "В арсенале",
         true},
    };
    for (const Row& r : rows) {
        // Everything the card depends on is passed in, so a row needs no shop object and leaves
        // nothing behind for the next one.
        const Shop::Card c = Shop::card(r.id, r.coins, r.owned, r.grenade, r.enabled, r.elapsed);
        EXPECT_EQ(c.detail, r.detail) << r.what;
        EXPECT_EQ(c.disabled, r.disabled) << r.what;
    }
}

// A shop with its two outgoing signals recorded. The handlers capture this object's address, so it
// has to stay where it was constructed; a moved copy would leave them writing to the old place.
struct Built {
    std::unique_ptr<Shop> shop = std::make_unique<Shop>();
    std::vector<int64_t> equips;
    int cancels = 0;
    explicit Built(bool touch) {
        // The mode is chosen before setup() runs, so the controls are set up with the flag already
        // in place.
        shop->touch_mode = touch;
        shop->setup(nullptr);
        shop->equip.connect([this](int64_t w) { equips.push_back(w); });
        shop->cancel_build.connect([this] { ++cancels; });
    }
};

TEST(ShopState, ShutWhileDownHeldOrFinished) {
    Built b(false);
    b.shop->toggle_shop();
    ASSERT_TRUE(b.shop->panel->is_visible());
    // Opening the panel emits cancel_build exactly once.
    EXPECT_EQ(b.cancels, 1);
    // The fifth argument, false here, shuts the shop. 50 coins and 100 s would otherwise let some
    // offers sell, so the disabled cards below come from that flag alone.
    b.shop->update_state(50, SPADE | COLT, Gear::id(Gear::COLT), false, false, 100.0);
    EXPECT_TRUE(b.shop->toggle->is_disabled());
    EXPECT_FALSE(b.shop->panel->is_visible());
    for (auto& [id, offer] : b.shop->offers) EXPECT_TRUE(offer->is_disabled()) << id;
    for (auto& [weapon, slot] : b.shop->slots) {
        EXPECT_TRUE(slot->is_disabled()) << weapon;
        // Shutting the shop disables the slots but does not hide them: visibility follows the
        // owned mask, and the pressed mark follows the weapon in hand.
        EXPECT_EQ(slot->is_visible(), weapon == Gear::id(Gear::SPADE) || weapon == Gear::id(Gear::COLT))
            << weapon;
        EXPECT_EQ(slot->is_pressed(), weapon == Gear::id(Gear::COLT)) << weapon;
    }
    EXPECT_EQ(b.shop->toggle->get_text(), "Магазин · 50");
    // The Enfield is not owned here, yet its hidden slot already carries its number and name.
    EXPECT_EQ(b.shop->slots[Gear::id(Gear::ENFIELD)]->get_text(), "3\nEnfield");
}

TEST(ShopState, TheSameStateWithinASecondChangesNothing) {
    Built b(false);
    b.shop->update_state(4, SPADE, Gear::id(Gear::SPADE), false, true, 10.1);
    // A text the shop would never write serves as a probe: it survives only while the cards are
    // not rewritten.
    b.shop->offers[Gear::id(Gear::COLT)]->set_text("marked");
    b.shop->update_state(4, SPADE, Gear::id(Gear::SPADE), false, true, 10.5);
    EXPECT_EQ(b.shop->offers[Gear::id(Gear::COLT)]->get_text(), "marked");
    // 10.1 and 10.5 fall in the same whole second and are skipped; 11.0 begins a new one, so the
    // cards are rewritten though coins and kit are unchanged.
    b.shop->update_state(4, SPADE, Gear::id(Gear::SPADE), false, true, 11.0);
    EXPECT_EQ(b.shop->offers[Gear::id(Gear::COLT)]->get_text(), "Colt\n3 мон.");
}

TEST(ShopState, TouchArrowsWrapAndNeedTwoWeapons) {
    Built b(true);
    b.shop->update_state(0, SPADE, Gear::id(Gear::SPADE), false, true, 0.0);
    EXPECT_TRUE(b.shop->previous_weapon->is_disabled());
    b.shop->update_state(0, SPADE | COLT | ENFIELD, Gear::id(Gear::SPADE), false, true, 0.0);
    EXPECT_FALSE(b.shop->previous_weapon->is_disabled());
    for (auto& [weapon, slot] : b.shop->slots) EXPECT_FALSE(slot->is_visible()) << "touch shows the arrows";
    b.shop->previous_weapon->pressed.emit();
    b.shop->next_weapon->pressed.emit();
    // Nothing feeds the equip signal back into the shop, so both presses start from the spade: one
    // back wraps to the Enfield, the last owned weapon, and one forward gives the Colt. For the
    // same reason the label still names the spade.
    EXPECT_EQ(b.equips, (std::vector<int64_t>{Gear::id(Gear::ENFIELD), Gear::id(Gear::COLT)}));
    EXPECT_EQ(b.shop->touch_weapon->get_text(), "Лопатка");
}

TEST(ShopState, PlacingTheBarrelHidesThePanelAndTheTurn) {
    Built b(false);
    b.shop->toggle_shop();
    b.shop->set_placement(Gear::id(Gear::BARREL));
    EXPECT_FALSE(b.shop->panel->is_visible());
    EXPECT_TRUE(b.shop->placement_controls->is_visible());
    EXPECT_FALSE(b.shop->turn_button->is_visible());
    EXPECT_EQ(b.shop->hint->get_text(), "Взрывная бочка · Укажите место   ×");
    // The wire can be turned and the barrel cannot, so the turn button has to come back when the
    // placed item changes without the placement ending in between.
    b.shop->set_placement(Gear::id(Gear::WIRE));
    EXPECT_TRUE(b.shop->turn_button->is_visible());
    // An id of -1 means that nothing is being placed.
    b.shop->set_placement(-1);
    EXPECT_FALSE(b.shop->placement_controls->is_visible());
}

TEST(ShopState, TabsShowTheirCards) {
    Built b(false);
    // Category 1 holds the buildings. Showing it must also release the other tab and hide its
    // cards, so that one category is seen at a time.
    b.shop->show_category(1);
    EXPECT_TRUE(b.shop->tabs[1]->is_pressed());
    EXPECT_FALSE(b.shop->tabs[0]->is_pressed());
    EXPECT_TRUE(b.shop->offers[Gear::id(Gear::BAGS)]->is_visible());
    EXPECT_FALSE(b.shop->offers[Gear::id(Gear::COLT)]->is_visible());
}

}  // namespace
