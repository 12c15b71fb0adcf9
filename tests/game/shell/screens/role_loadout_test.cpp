/*
 * Checks the lookups behind a role card: which class name, weapon line, hint, weapon choices,
 * profile picture and insignia mask a loadout number or weapon id leads to. The card test goes
 * through texts(), which asks RoleLoadout::fills for the four cards of a side and then turns each
 * card's weapon id and insignia into its line. The tests build no card and no game and share no
 * state, so their order does not matter. Labels are compared as exact Russian strings, so
 * rewording one means changing it here too.
 */
#include "game/shell/screens/role_loadout.h"

#include <gtest/gtest.h>

#include "game/rig/catalog.h"
#include "game/rig/weapon_view.h"
#include "game/shell/core/relay.h"

using qrv::shell::RoleLoadout;
using Fill = RoleLoadout::Fill;

namespace {

// Name and line are kept apart so that a failure tells a wrong class from a wrong weapon text.
struct CardText {
    std::string name, line;
};

// The position in the array decides the class and the number only the weapon within it: {4, 5, 12,
// 3} puts 5 in slot 1, which reads "Стрелок" and "Enfield".
std::array<CardText, 4> texts(const std::array<int, 4>& loadouts, bool german) {
    std::array<CardText, 4> out;
    auto fills = RoleLoadout::fills(loadouts, german);
    for (size_t i = 0; i < 4; ++i)
        out[i] = {fills[i].class_name, RoleLoadout::loadout_line(fills[i].weapon_id, fills[i].insignia)};
    return out;
}

}  // namespace

TEST(RoleLoadoutTest, CardsReadTheirClassAndWeapon) {
    struct Case {
        const char* name;
        std::array<int, 4> loadouts;
        bool german;
        std::array<CardText, 4> expected;
    };
    // In the German row the numbers do not reach the cards: 9 is the scoped Mauser in
    // weapon_choices, yet slot 1 expects the plain one, and 12 is the Luger, yet the medic expects
    // a Mauser. In the last row 5 belongs to slot 1, so slot 0 falls back to Lewis.
    const Case cases[] = {
        {"default loadouts",
         {0, 1, 2, 3},
         false,
         {{{"Пулемётчик", "Lewis"},
           {"Снайпер", "Enfield с оптикой"},
           {"Медик", "Webley Mk VI · аптечка"},
           {"Без оружия", "Пустые руки"}}}},
        {"plain Enfield makes a rifleman",
         {4, 5, 12, 3},
         false,
         {{{"Пулемётчик", "MG 08/15"},
           {"Стрелок", "Enfield"},
           {"Медик", "Luger · аптечка"},
           {"Без оружия", "Пустые руки"}}}},
        {"scoped with bayonet is a sniper again",
         {0, 7, 2, 3},
         false,
         {{{"Пулемётчик", "Lewis"},
           {"Снайпер", "Enfield с оптикой и штыком"},
           {"Медик", "Webley Mk VI · аптечка"},
           {"Без оружия", "Пустые руки"}}}},
        {"German side ignores the British loadouts",
         {4, 9, 12, 3},
         true,
         {{{"Пулемётчик", "MG 08/15"},
           {"Стрелок", "Mauser"},
           {"Медик", "Mauser · аптечка"},
           {"Без оружия", "Пустые руки"}}}},
        // A loadout id from another class (or out of range) never shows a foreign weapon.
        {"foreign ids fall back to the class's first",
         {5, 99, -1, 0},
         false,
         {{{"Пулемётчик", "Lewis"},
           {"Снайпер", "Enfield с оптикой"},
           {"Медик", "Webley Mk VI · аптечка"},
           {"Без оружия", "Пустые руки"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = texts(c.loadouts, c.german);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(got[i].name, c.expected[i].name) << i;
            EXPECT_EQ(got[i].line, c.expected[i].line) << i;
        }
    }
    // The table above compares texts only, so the insignia is checked here: 5 is the plain Enfield
    // and must bring the rifleman's symbol, not the sniper's.
    auto fills = RoleLoadout::fills({0, 5, 2, 3}, false);
    EXPECT_EQ(fills[1].insignia, RoleLoadout::RIFLEMAN);
    // The unarmed card carries an empty weapon id, and its "Пустые руки" comes from loadout_line.
    EXPECT_EQ(fills[3], (Fill{"Без оружия", "", RoleLoadout::UNARMED}));
    EXPECT_EQ(RoleLoadout::hint("webley", RoleLoadout::MEDIC), "Webley Mk VI · аптечка\nG · бросить аптечку");
    EXPECT_EQ(RoleLoadout::hint("lewis", RoleLoadout::GUNNER), "Lewis");
}

// The lists are compared in order, because the first entry is also the weapon a foreign loadout
// number falls back to on the British side.
TEST(RoleLoadoutTest, WeaponChoicesPerClass) {
    auto texts_of = [](int role_class) {
        std::vector<std::pair<int, std::string>> out;
        for (auto& c : RoleLoadout::weapon_choices(role_class))
            out.emplace_back(c.loadout, c.text);
        return out;
    };
    using V = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(texts_of(0), (V{{0, "Lewis"}, {4, "MG 08/15"}}));
    EXPECT_EQ(texts_of(1), (V{{1, "Enfield с оптикой"},
                              {5, "Enfield"},
                              {6, "Enfield со штыком"},
                              {7, "Enfield с оптикой и штыком"},
                              {8, "Mauser"},
                              {9, "Mauser с оптикой"},
                              {10, "Mauser со штыком"},
                              {11, "Mauser с оптикой и штыком"}}));
    // Choices give the bare weapon name; the "· аптечка" part is added by loadout_line for the
    // medic's insignia.
    EXPECT_EQ(texts_of(2), (V{{2, "Webley Mk VI"}, {12, "Luger"}}));
    EXPECT_EQ(texts_of(3).size(), 1u);
    // A class outside 0 to 3 gives an empty list and does not fall back to another class.
    EXPECT_TRUE(texts_of(4).empty());
    EXPECT_TRUE(texts_of(-1).empty());
    EXPECT_EQ(RoleLoadout::weapon_name("no_such_thing"), "no_such_thing");
}

TEST(RoleLoadoutTest, EveryCardWeaponHasAPictureWithAGrip) {
    for (std::string_view id : qrv::shell::Relay::BRITISH_WEAPONS) {
        if (id == "unarmed") continue;
        const qrv::rig::WeaponView* view = RoleLoadout::profile_view(id);
        // An assert and not an expect, since the next lines read through the pointer.
        ASSERT_NE(view, nullptr) << id;
        EXPECT_FALSE(view->texture.empty()) << id;
        EXPECT_NE(view->grip, qrv::rig::WeaponView::NONE) << id;
    }
    // Null is the normal answer for empty hands, so a caller has to test the result before reading
    // its texture.
    EXPECT_EQ(RoleLoadout::profile_view("unarmed"), nullptr);
}

TEST(RoleLoadoutTest, InsigniaMasksKeepTheirShapes) {
    // Every symbol but the hand is mirror-symmetric about column 5; a mistyped span breaks that.
    for (auto insignia :
         {RoleLoadout::GUNNER, RoleLoadout::SNIPER, RoleLoadout::RIFLEMAN, RoleLoadout::MEDIC}) {
        // Column 0 is compared with 10, column 4 with 6, and 5 with itself. The literal 10 fits a
        // mask centred on column 5, so a different MASK_SIZE needs a different number here.
        for (int row = 0; row < RoleLoadout::MASK_SIZE; ++row)
            for (int col = 0; col < RoleLoadout::MASK_SIZE; ++col)
                EXPECT_EQ(RoleLoadout::lit(insignia, col, row), RoleLoadout::lit(insignia, 10 - col, row))
                    << int(insignia) << " at " << col << "," << row;
    }
    // Spot checks from each mask, including the hand's thumb and wrist.
    EXPECT_TRUE(RoleLoadout::lit(RoleLoadout::GUNNER, 9, 1));
    // Mirror symmetry alone would also pass for a wrong but symmetric shape, so single cells are
    // pinned as well; the arguments are column first, then row.
    EXPECT_FALSE(RoleLoadout::lit(RoleLoadout::GUNNER, 3, 5));
    EXPECT_FALSE(RoleLoadout::lit(RoleLoadout::GUNNER, 0, 8));
    EXPECT_TRUE(RoleLoadout::lit(RoleLoadout::SNIPER, 5, 5));
    EXPECT_FALSE(RoleLoadout::lit(RoleLoadout::SNIPER, 4, 5));
    EXPECT_TRUE(RoleLoadout::lit(RoleLoadout::RIFLEMAN, 10, 8));
    EXPECT_TRUE(RoleLoadout::lit(RoleLoadout::MEDIC, 1, 5));
    EXPECT_FALSE(RoleLoadout::lit(RoleLoadout::MEDIC, 1, 3));
    EXPECT_TRUE(RoleLoadout::lit(RoleLoadout::UNARMED, 0, 5));
    EXPECT_FALSE(RoleLoadout::lit(RoleLoadout::UNARMED, 1, 5));
    EXPECT_TRUE(RoleLoadout::lit(RoleLoadout::UNARMED, 7, 10));
    EXPECT_FALSE(RoleLoadout::lit(RoleLoadout::UNARMED, 8, 10));
    // Columns beyond either edge read as unlit, so a caller may probe past the mask without a
    // bounds check.
    EXPECT_FALSE(RoleLoadout::lit(RoleLoadout::UNARMED, 11, 0));
    EXPECT_FALSE(RoleLoadout::lit(RoleLoadout::UNARMED, -1, 0));
}
