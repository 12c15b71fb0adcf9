// The input row a client sends: what the host takes from it and what it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/battle/battle_input.h"

namespace {

using qrv::Array;
using qrv::Rect2;
using qrv::Variant;
using qrv::Vector2;
using qrv::battle::BattleInput;

// Feeds rows to BattleInput::decode, together with the round the host expects and the camera
// bounds, and checks which are accepted and what they turn into. A wrong shape, round or vector
// refuses the whole row, whereas a flag of the wrong type merely counts as false. This rectangle
// is given as position and size, so it spans x −100 to 300 and y −50 to 250.
const Rect2 BOUNDS{-100.0f, -50.0f, 400.0f, 300.0f};
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// Builds a full row of seven entries in the order decode reads them, the last being the assist
// flag. The defaults are valid, so a test passes only what it wants to spoil.
Array row(Variant epoch, Variant move, Variant aim, Variant fire = true, Variant tap = false, Variant thrown = false) {
    return Array{epoch, move, aim, fire, tap, thrown, Variant(true)};
}

TEST(BattleInput, ARowSurvivesTheTripAndIsBoundedOnArrival) {
    BattleInput sent;
    sent.epoch = 3;
    // Length 5, so it must come back scaled to length 1: (0.6, 0.8).
    sent.move = {3.0f, 4.0f};
    sent.aim = {5000.0f, -900.0f};
    sent.fire_held = true;
    sent.tap_shot = true;
    sent.throw_queued = false;
    sent.assisted = true;
    std::optional<BattleInput> got = BattleInput::decode(sent.to_variant(), 3, BOUNDS);
    ASSERT_TRUE(got);
    EXPECT_NEAR(got->move.length(), 1.0f, 1e-6f);
    EXPECT_NEAR(got->move.x, 0.6f, 1e-6f);
    EXPECT_EQ(got->aim, (Vector2{300.0f, -50.0f})) << "clamped onto the camera bounds";
    EXPECT_TRUE(got->fire_held && got->tap_shot && got->assisted);
    EXPECT_FALSE(got->throw_queued);

    // Six entries are an older client's row: no assist.
    Array short_row = sent.to_variant().get<Array>();
    // The dropped entry was true, so the false below can only come from its absence.
    short_row.resize(6);
    got = BattleInput::decode(Variant(short_row), 3, BOUNDS);
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->assisted);
}

TEST(BattleInput, MalformedRowsAreRefused) {
    const Vector2 v{1.0f, 0.0f};
    struct Case {
        const char* what;
        Variant data;
    };
    // Five and eight entries lie just outside the accepted lengths of six and seven.
    Array five = row(int64_t(2), v, v);
    five.resize(5);
    Array eight = row(int64_t(2), v, v);
    eight.push_back(Variant(1));
    // Each row built here spoils one thing while the expected round stays 2. The round must be an
    // integer by type: 2.0 and true are refused although they could be converted.
    const Case cases[] = {
        {"not an array", Variant(int64_t(2))},
        {"a dictionary", Variant(qrv::Dictionary{{Variant("epoch"), Variant(int64_t(2))}})},
        {"five entries", Variant(five)},
        {"eight entries", Variant(eight)},
        {"another round", Variant(row(int64_t(1), v, v))},
        {"a round as text", Variant(row("2", v, v))},
        {"a fractional round", Variant(row(2.5, v, v))},
        {"a whole real round", Variant(row(2.0, v, v))},
        {"a boolean round", Variant(row(true, v, v))},
        {"move not a vector", Variant(row(int64_t(2), Variant(1.0), v))},
        {"move not finite", Variant(row(int64_t(2), Vector2{NaN, 0.0f}, v))},
        {"aim not finite", Variant(row(int64_t(2), v, Vector2{0.0f, INF}))},
        {"aim an integer vector", Variant(row(int64_t(2), v, qrv::Vector2i{1, 2}))},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(BattleInput::decode(c.data, 2, BOUNDS)) << c.what;
    // The same row unspoiled passes, which shows that the refusals above come from the spoiled
    // entry and not from the rest of the row.
    EXPECT_TRUE(BattleInput::decode(Variant(row(int64_t(2), v, v)), 2, BOUNDS)) << "the integer round";
}

TEST(BattleInput, FlagsCountOnlyWhenTheyAreTrueBooleans) {
    const Vector2 v{0.0f, 0.0f};
    std::optional<BattleInput> got =
        BattleInput::decode(Variant(row(int64_t(1), v, v, Variant(1), Variant("true"), Variant(1.0))), 1, BOUNDS);
    ASSERT_TRUE(got);
    // 1, "true" and 1.0 are not converted to booleans; the row itself is still accepted.
    EXPECT_FALSE(got->fire_held || got->tap_shot || got->throw_queued);
}

}  // namespace
