/*
 * Exercises InfantryRow, the nine-entry array that carries a soldier's state to a peer:
 * to_variant() writes it, and read() gives back either a row or nothing. Two kinds of bad input
 * are kept apart. A wrong type, length or index, or a non-finite number, refuses the whole row,
 * while excess speed, a negative death time and an overlong item are pulled into range. The one
 * infinity let through is a shot age of +inf.
 */
#include "game/models/infantry_row.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace qrv::models {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// Entry order is the format: weapon, headgear, aim point, velocity, shot age, stride time, wanted
// yaw, death time, item. The tests below spoil entries by these indices.
Array good_row() {
    return Array{Variant(int64_t(3)), Variant(int64_t(2)), Variant(Vector2{120, -40}), Variant(Vector2{30, 40}),
                 Variant(0.1),        Variant(1.5),        Variant(-0.7),               Variant(0.0),
                 Variant("mauser_scoped")};
}

TEST(InfantryRow, RoundTripsAndAcceptsIntegralNumbers) {
    InfantryRow row;
    row.weapon = 6;
    row.headgear = 1;
    row.aim_point = {5, 6};
    row.velocity = {-100, 20};
    row.gait_time = 2.25;
    row.wanted_yaw = 1.0;
    row.death_time = 3.0;
    row.item = "lewis";
    const auto back = InfantryRow::read(row.to_variant());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->weapon, 6);
    EXPECT_EQ(back->headgear, 1);
    EXPECT_EQ(back->velocity, (Vector2{-100, 20}));
    EXPECT_EQ(back->shot_age, INF);  // no shot yet travels as +inf
    EXPECT_EQ(back->item, "lewis");
    // A peer may send integers where reals are meant.
    Array r = good_row();
    r[0] = int64_t(3);
    r[4] = int64_t(1);
    // The leniency runs one way: a real field takes an integer, but an integer field refuses even
    // a whole real such as 2.0, as the cases below show.
    r[5] = int64_t(2);
    ASSERT_TRUE(InfantryRow::read(r));
    EXPECT_EQ(InfantryRow::read(r)->weapon, 3);
}

TEST(InfantryRow, RefusesAMalformedRowWhole) {
    const double nan = std::nan("");
    struct Case {
        const char* what;
        std::function<void(Array&)> spoil;
    };
    const Case cases[] = {
        {"eight entries", [](Array& r) { r.resize(8); }},
        {"ten entries", [](Array& r) { r.push_back(Variant(0)); }},
        {"weapon 9", [](Array& r) { r[0] = int64_t(9); }},
        {"weapon -1", [](Array& r) { r[0] = int64_t(-1); }},
        {"weapon 2.5", [](Array& r) { r[0] = 2.5; }},
        {"weapon 2.0", [](Array& r) { r[0] = 2.0; }},
        {"weapon true", [](Array& r) { r[0] = true; }},
        {"headgear 1.0", [](Array& r) { r[1] = 1.0; }},
        {"weapon as text", [](Array& r) { r[0] = "2"; }},
        {"headgear 3", [](Array& r) { r[1] = int64_t(3); }},
        {"aim not a vector", [](Array& r) { r[2] = 4.0; }},
        {"aim nan", [nan](Array& r) { r[2] = Vector2{float(nan), 0}; }},
        {"velocity inf", [](Array& r) { r[3] = Vector2{0, float(INF)}; }},
        {"shot age -inf", [](Array& r) { r[4] = -INF; }},
        {"shot age nan", [nan](Array& r) { r[4] = nan; }},
        {"stride inf", [](Array& r) { r[5] = INF; }},
        {"yaw nan", [nan](Array& r) { r[6] = nan; }},
        {"death time inf", [](Array& r) { r[7] = INF; }},
        {"item not text", [](Array& r) { r[8] = int64_t(1); }},
    };
    // The untouched row must pass first, or the refusals below would prove nothing about the
    // spoiled entry.
    ASSERT_TRUE(InfantryRow::read(good_row()));
    for (const Case& c : cases) {
        // Each case spoils a fresh row, so no earlier damage can cause its refusal.
        Array r = good_row();
        c.spoil(r);
        EXPECT_FALSE(InfantryRow::read(r)) << c.what;
    }
    EXPECT_FALSE(InfantryRow::read(Variant()));
    EXPECT_FALSE(InfantryRow::read(Variant(Dictionary{})));
}

TEST(InfantryRow, ClampsSpeedDeathTimeAndItem) {
    Array r = good_row();
    // The speed limit is 400, so 500 along x comes back as 400 and the zero y stays zero.
    r[3] = Vector2{500, 0};
    r[4] = INF;
    r[7] = -2.0;
    r[8] = std::string(50, 'a');
    const auto row = InfantryRow::read(r);
    ASSERT_TRUE(row);
    EXPECT_FLOAT_EQ(row->velocity.x, 400.0f);
    EXPECT_FLOAT_EQ(row->velocity.y, 0.0f);
    EXPECT_EQ(row->shot_age, INF);
    EXPECT_EQ(row->death_time, 0.0);
    EXPECT_EQ(row->item, std::string(40, 'a'));
    // Characters, not bytes: a Cyrillic text keeps 40 whole letters.
    std::string cyrillic;
    for (int i = 0; i < 45; ++i) cyrillic += "ж";
    // Each of these letters takes two bytes in UTF-8, so 40 kept letters make 80 bytes.
    EXPECT_EQ(InfantryRow::cut_text(cyrillic, 40).size(), 80u);
}

}  // namespace
}  // namespace qrv::models
