// The trials menu headless: its rows, the companions and the lobby, the class and weapon choice, a
// trial started from it and the way out.
#include "game/trials/trial_menu.h"

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/option_button.h"
#include "game/shell/screens/role_card.h"
#include "trials_fixture.h"

namespace {

using namespace qrv;
using qrv::trials::TrialMenu;
using shell::Rules;
using trials_test::Trial;

struct Menu : Trial {
    TrialMenu* open() {
        game.tree().change_scene_to(TrialMenu::SCENE_ID);
        steps(2);
        return menu();
    }
    TrialMenu* menu() const { return dynamic_cast<TrialMenu*>(game.tree().get_current_scene()); }
    std::string current() const {
        Node* scene = game.tree().get_current_scene();
        if (auto* card = dynamic_cast<shell::PlaceholderScene*>(scene)) return card->get_scene_id();
        if (dynamic_cast<TrialMenu*>(scene)) return std::string(TrialMenu::SCENE_ID);
        return scene ? scene->get_name() : "";
    }
};

TEST(TrialMenu, RowsInOrderEachStartingItsTrialAloneAndComingBack) {
    Menu m;
    TrialMenu* menu = m.open();
    ASSERT_NE(menu, nullptr);
    const std::vector<std::string> titles = {"Стенка на стенку", "Оборона", "Наступление", "Аркада",
                                             "Death Run", "Тыловая жизнь", "Артиллерийский полигон",
                                             "Zombie Attack"};
    ASSERT_EQ(menu->rows().size(), titles.size());
    for (size_t i = 0; i < titles.size(); ++i) {
        EXPECT_EQ(menu->rows()[i].button->get_text(), titles[i]);
        EXPECT_EQ(Rules::TITLES[size_t(menu->rows()[i].trial)], titles[i]);
    }

    // The offense with one companion, from here: it returns here, and the picker remembers one.
    menu->companions()->select(0);
    menu->rows()[2].button->pressed.emit();
    m.steps(3);
    ASSERT_NE(m.battle(), nullptr);
    EXPECT_EQ(m.coop->field_scenario, Rules::OFFENSE);
    EXPECT_EQ(m.coop->field_companions, 1);
    EXPECT_EQ(m.battle()->squad().size(), 2u);
    EXPECT_FALSE(m.coop->online);
    m.key(Key::ESCAPE);
    m.steps(2);
    ASSERT_NE(m.menu(), nullptr) << m.current();
    EXPECT_EQ(m.menu()->companions()->get_selected(), 0);
    EXPECT_EQ(m.menu()->companions()->get_item_text(0), "1 напарник ИИ");

    // Escape here opens the developer page.
    m.key(Key::ESCAPE);
    m.steps(2);
    EXPECT_EQ(m.current(), "dev/sandbox");
}

TEST(TrialMenu, CompanionsStartFromTheSessionAndGoToTheLobby) {
    for (int count : {1, 2}) {
        SCOPED_TRACE(count);
        Menu m;
        m.coop->field_companions = count;
        TrialMenu* menu = m.open();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->companions()->get_selected(), count - 1);
        menu->companions()->select(2 - count);
        menu->open_lobby();
        m.steps(2);
        EXPECT_EQ(m.current(), "coop/menu");
        EXPECT_EQ(m.coop->mode, "fields");
        EXPECT_EQ(m.coop->field_companions, 3 - count);
    }
}

TEST(TrialMenu, AWeaponSelectsItsCardAndTheUnarmedClassHidesThePicker) {
    Menu m;
    TrialMenu* menu = m.open();
    ASSERT_NE(menu, nullptr);
    // The session's loadout chooses the first card.
    EXPECT_TRUE(menu->cards()[0]->is_pressed());
    EXPECT_TRUE(menu->weapon_picker()->is_visible());

    // The plain Enfield (5) is a rifleman's weapon: its card is chosen and shows it.
    const std::string before = menu->cards()[1]->loadout_text();
    menu->select_weapon(5);
    EXPECT_EQ(m.coop->role, 5);
    EXPECT_EQ(m.coop->british_loadouts[1], 5);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(menu->cards()[size_t(i)]->is_pressed(), i == 1) << i;
    EXPECT_NE(menu->cards()[1]->loadout_text(), before);
    EXPECT_TRUE(menu->weapon_picker()->is_visible());
    EXPECT_EQ(menu->weapon_picker()->get_selected_id(), 5);

    // Another class and back keeps the rifleman's Enfield.
    menu->select_role(3);
    EXPECT_FALSE(menu->weapon_picker()->is_visible()) << "a single loadout needs no picker";
    EXPECT_EQ(m.coop->role, 3);
    menu->select_role(1);
    EXPECT_EQ(m.coop->role, 5);
    // Garbage from a picker changes nothing.
    menu->select_weapon(99);
    menu->select_role(7);
    EXPECT_EQ(m.coop->role, 5);

    // The next trial starts with that loadout.
    menu->rows()[2].button->pressed.emit();
    m.steps(3);
    ASSERT_NE(m.battle(), nullptr);
    EXPECT_EQ(m.coop->role, 5);
}

}  // namespace
