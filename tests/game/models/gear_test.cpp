/*
 * Pins the item tables of Gear and the body tables of ModelCatalog to literal values, so a moved
 * id or an edited entry shows up as a failed row. The tests share no state and can run in any
 * order; they call static lookups and read static arrays. Item ids form one range, weapons 0 to 8
 * and then wares 9 to 13, and the same id serves as a table index and, for a weapon, as its bit in
 * an ownership mask. Several lookups also get ids outside the range and must answer with a neutral
 * value: 0, -1 or false.
 */
#include "game/models/gear.h"

#include <gtest/gtest.h>

#include "game/models/model_catalog.h"

namespace qrv::models {
namespace {

// After the spade and the Colt at 0, the other seven weapons follow 30 s apart, which puts the
// last one, the Vickers, at 7 × 30 = 210. Wares and unknown ids also answer 0, so a zero alone
// does not tell that an id is a weapon open from the start.
TEST(Gear, UnlockTimesFollowTheOrder) {
    struct Case {
        int64_t id;
        int64_t seconds;
    };
    // The first row has to name Case: the list's element type is deduced from it, and the bare
    // braces after it convert to that type.
    for (const Case c : {Case{Gear::id(Gear::MAUSER), 60},
                         {Gear::id(Gear::VICKERS), 210},
                         {Gear::id(Gear::SPADE), 0},
                         {Gear::id(Gear::COLT), 0},
                         {Gear::id(Gear::GRENADE), 0},
                         {Gear::id(Gear::MP18), 120},
                         {Gear::id(Gear::AUTO5), 150},
                         {Gear::id(Gear::MG0815), 180},
                         {Gear::id(Gear::DOUBLE), 90},
                         {Gear::id(Gear::ENFIELD), 30},
                         {-1, 0},
                         {99, 0}}) {
        EXPECT_EQ(Gear::unlock_time(c.id), c.seconds) << c.id;
    }
    // Every weapon is in the order exactly once.
    int64_t mask = 0;
    for (const auto weapon : Gear::PROGRESSION)
        mask |= Gear::bit(weapon);
    // With nine weapons the full mask is 2^9 - 1 = 511; a weapon left out of PROGRESSION would
    // leave its bit clear.
    EXPECT_EQ(mask, (int64_t{1} << Gear::WEAPON_COUNT) - 1);
}

// The answer is the id of the weapon directly before this one in the order if the mask lacks it,
// otherwise -1. The Colt's own id is 0, so a result must be compared with -1 and not tested for
// zero.
TEST(Gear, MissingPreviousWeapon) {
    struct Case {
        int64_t id;
        int64_t mask;
        int64_t missing;
    };
    // Mask 256 is bit 8, the spade alone, so the Enfield still lacks the Colt; 257 adds bit 0, the
    // Colt, and nothing is missing. The spade has no predecessor and the barrel is no weapon, so
    // both give -1 even with an empty mask.
    for (const Case c : {Case{Gear::id(Gear::ENFIELD), 256, Gear::id(Gear::COLT)},
                         {Gear::id(Gear::ENFIELD), 257, -1},
                         {Gear::id(Gear::SPADE), 0, -1},
                         {Gear::id(Gear::BARREL), 0, -1},
                         {Gear::id(Gear::COLT), 0, Gear::id(Gear::SPADE)},
                         {Gear::id(Gear::COLT), Gear::OPENING_WEAPONS, -1},
                         {Gear::id(Gear::VICKERS), 0, Gear::id(Gear::MG0815)},
                         {-5, 0, -1}}) {
        EXPECT_EQ(Gear::missing_previous(c.id, c.mask), c.missing) << c.id << " " << c.mask;
    }
    EXPECT_EQ(Gear::OPENING_WEAPONS, 256);
}

TEST(Gear, TheItemIdsAreTheNumbersPeersAndSavesCarry) {
    // One range, weapons first: the shop's rows, the loadout masks and the saves hold these numbers.
    const Gear::Weapon weapons[] = {Gear::COLT,   Gear::MP18,    Gear::ENFIELD, Gear::MAUSER, Gear::AUTO5,
                                    Gear::DOUBLE, Gear::VICKERS, Gear::MG0815,  Gear::SPADE};
    // The place in the array is the expected id, so a new enumerator put in the middle fails from
    // that place on.
    for (int64_t n = 0; n < Gear::WEAPON_COUNT; ++n) {
        EXPECT_EQ(Gear::id(weapons[n]), n);
        EXPECT_EQ(Gear::index(weapons[n]), size_t(n));
        EXPECT_EQ(Gear::bit(weapons[n]), int64_t{1} << n);
    }
    const Gear::Buy buys[] = {Gear::GRENADE, Gear::BAGS, Gear::WIRE, Gear::WIDE_WIRE, Gear::BARREL};
    for (int64_t n = 0; n < Gear::ITEM_COUNT - Gear::WEAPON_COUNT; ++n) {
        EXPECT_EQ(Gear::id(buys[n]), Gear::WEAPON_COUNT + n);
        // WARES is indexed by the full item id, so the first ware sits at 9, not at 0.
        EXPECT_EQ(Gear::TITLES[Gear::index(buys[n])], Gear::WARES[size_t(Gear::WEAPON_COUNT + n)].title);
    }
    EXPECT_EQ(Gear::OPENING_WEAPONS, Gear::bit(Gear::SPADE));
}

TEST(Gear, ItemClasses) {
    struct Case {
        int64_t id;
        bool weapon, building, rotates;
    };
    // The ids stand on the borders between the classes: 8 is the last weapon, 9 (the grenade) is
    // neither weapon nor building, 13 (the barrel) is a building that does not rotate, and -1 and
    // 14 lie just outside the range.
    for (const Case c : {Case{-1, false, false, false}, {0, true, false, false}, {8, true, false, false},
                         {9, false, false, false}, {10, false, true, true}, {12, false, true, true},
                         {13, false, true, false}, {14, false, false, false}}) {
        EXPECT_EQ(Gear::is_weapon(c.id), c.weapon) << c.id;
        EXPECT_EQ(Gear::is_building(c.id), c.building) << c.id;
        EXPECT_EQ(Gear::can_rotate(c.id), c.rotates) << c.id;
    }
}

TEST(Gear, PerWeaponTables) {
    // Weapons without clips of their own borrow a family: both shotguns use the rifle's and the
    // MG0815 uses the Vickers'. An item that is not a weapon gets an empty name.
    EXPECT_EQ(Gear::clip_family(Gear::id(Gear::AUTO5)), "rifle");
    EXPECT_EQ(Gear::clip_family(Gear::id(Gear::DOUBLE)), "rifle");
    EXPECT_EQ(Gear::clip_family(Gear::id(Gear::MG0815)), "vickers");
    EXPECT_EQ(Gear::clip_family(Gear::id(Gear::COLT)), "pistol");
    EXPECT_EQ(Gear::clip_family(Gear::id(Gear::SPADE)), "spade");
    EXPECT_EQ(Gear::clip_family(Gear::id(Gear::GRENADE)), "");
    EXPECT_EQ(Gear::IDS[Gear::id(Gear::MG0815)], "mg0815");
    EXPECT_EQ(Gear::NODES[Gear::id(Gear::COLT)], "TrailColt");
    EXPECT_EQ(Gear::TITLES[Gear::id(Gear::DOUBLE)], "Двустволка");
    EXPECT_EQ(Gear::TITLES[Gear::id(Gear::WIDE_WIRE)], "Колючка 3×5");
    EXPECT_EQ(Gear::COSTS[Gear::id(Gear::VICKERS)], 19);
    EXPECT_EQ(Gear::COSTS[Gear::id(Gear::BARREL)], 4);
    EXPECT_EQ(Gear::PELLETS[Gear::id(Gear::DOUBLE)], 7);
    EXPECT_DOUBLE_EQ(Gear::INTERVALS[Gear::id(Gear::MP18)], 0.132);
    EXPECT_EQ(Gear::build_scene(Gear::id(Gear::BAGS)), "props/sandbag_cover_2x1");
    EXPECT_EQ(Gear::build_scene(Gear::id(Gear::BARREL)), "props/explosive_barrel");
    EXPECT_EQ(Gear::build_scene(Gear::id(Gear::GRENADE)), "");
}

TEST(ModelCatalog, HeadgearTitlesAndBodies) {
    EXPECT_EQ(ModelCatalog::headgear_title(ModelCatalog::GERMAN, 2), "Пикельхельм");
    EXPECT_EQ(ModelCatalog::headgear_title(ModelCatalog::RUSSIAN, 2), "Каска");
    // A headgear number with no title of its own, here 7, falls back to the body's helmet title.
    EXPECT_EQ(ModelCatalog::headgear_title(ModelCatalog::BRITISH, 7), "Каска");
    for (int64_t body = 0; body < ModelCatalog::COUNT; ++body) {
        const auto model = static_cast<ModelCatalog::Model>(body);
        EXPECT_EQ(ModelCatalog::headgear_title(model, 1), "Без головного убора");
        EXPECT_EQ(ModelCatalog::headgear_title(model, 0), "Фуражка");
    }
    EXPECT_EQ(ModelCatalog::helmet_mesh(ModelCatalog::GERMAN), "Pickelhaube");
    EXPECT_EQ(ModelCatalog::helmet_mesh(ModelCatalog::BRITISH), "Helmet");
    EXPECT_EQ(ModelCatalog::BODIES[size_t(ModelCatalog::RUSSIAN)], "assets/dev/british_trail/handmade/russian_handmade.glb");
    EXPECT_EQ(ModelCatalog::BODY_TRIANGLES[size_t(ModelCatalog::GERMAN)], 2020);
    EXPECT_FALSE(ModelCatalog::is_model(3));
}

}  // namespace
}  // namespace qrv::models
