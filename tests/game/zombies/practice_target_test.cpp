// The practice board: where a tracer that crosses it ends (a table of traces in the board's own
// coordinates, and one placed in the world), and that a real fighter's shot stops on it, flashes it
// and never fells it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/physics/area2d.h"
#include "game/combat/battle_world.h"
#include "game/combat/round.h"
#include "game/zombies/practice_target.h"

namespace {

using namespace qrv;
using qrv::zombies::PracticeTarget;

::testing::AssertionResult near(Vector2 got, Vector2 want) {
    if ((got - want).length() < 1e-3f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ") is not (" << want.x << ", " << want.y
                                         << ")";
}

bool same(Color a, Color b) {
    return std::abs(a.r - b.r) < 1e-3f && std::abs(a.g - b.g) < 1e-3f && std::abs(a.b - b.b) < 1e-3f &&
           std::abs(a.a - b.a) < 1e-3f;
}

TEST(PracticeTargetTest, TracerEndsOnTheBoard) {
    const Vector2 centre = PracticeTarget::BOARD.get_center();  // (0, -53)
    struct Case {
        const char* name;
        Vector2 entry, aim, end, want;
    };
    const Case cases[] = {
        // Aimed at the centre from every side: the tracer ends exactly there.
        {"centre from the left", {-27, -53}, centre, {100, -53}, centre},
        {"centre from the right", {27, -53}, centre, {-100, -53}, centre},
        {"centre from above", {0, -76}, centre, {0, 50}, centre},
        {"centre from below", {0, -30}, centre, {0, -200}, centre},
        {"centre from the upper left", {-23, -76}, centre, Vector2{-23, -76} + (centre - Vector2{-23, -76}) * 8.0f,
         centre},
        // Aimed past the board: at most 10 px in, or half-way to the far edge when that is nearer.
        {"past the board, horizontal", {-27, -60}, {40, -60}, {300, -60}, {-17, -60}},
        {"past the board, near the far edge", {20, -60}, {50, -60}, {300, -60}, {23.5f, -60}},
        {"past the board, vertical", {5, -76}, {5, 100}, {5, 200}, {5, -66}},
        {"past the board, vertical near the bottom", {5, -34}, {5, 100}, {5, 200}, {5, -32}},
        {"upward trace past the board", {5, -31}, {5, -300}, {5, -400}, {5, -41}},
        // The trace end is nearer than both.
        {"short trace", {-27, -60}, {100, -60}, {-21, -60}, {-24, -60}},
        // On the board but missed: the line passes 3 px from the aim, or the aim lies past the end.
        {"aim beside the line", {-27, -53}, {0, -50}, {100, -53}, {-17, -53}},
        {"aim beyond the trace end", {-27, -53}, centre, {-20, -53}, {-23.5f, -53}},
        // The right and bottom edges do not belong to the board.
        {"aim on the right edge", {-27, -53}, {27, -53}, {100, -53}, {-17, -53}},
        {"aim on the left edge", {-27, -53}, {-27, -53}, {100, -53}, {-27, -53}},
        // A trace under 0.01 px ends at its entry.
        {"trace under 0.01 px", {0, -53}, {10, -53}, {0.005f, -53}, {0, -53}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(near(PracticeTarget::local_contact_point(c.entry, c.aim, c.end), c.want));
    }

    // Placed in the world, the same rule runs in the board's own coordinates.
    Node2D root("Root");
    auto* board = root.make_child<PracticeTarget>();
    board->set_position({500, 300});
    EXPECT_TRUE(near(board->projectile_contact_point({473, 247}, {500, 247}, {900, 247}), {500, 247}));
    EXPECT_TRUE(near(board->projectile_contact_point({473, 240}, {600, 240}, {900, 240}), {483, 240}));
}

TEST(PracticeTargetTest, ShotStopsOnTheBoardAndFlashesIt) {
    combat_test::BattleWorld w;
    auto* board = w.battle->make_child<PracticeTarget>();
    board->set_position({600, 300});
    ASSERT_TRUE(board->is_in_group("hostile_infantry"));
    Area2D* area = board->aim_target();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->get_name(), "AimTarget");
    EXPECT_EQ(area->get_collision_layer(), 8u);
    EXPECT_EQ(area->get_collision_mask(), 0u);

    combat::Runner* r = w.runner({300, 247}, 5);
    w.frames(2);
    const Vector2 centre = board->get_position() + PracticeTarget::BOARD.get_center();
    for (int shot = 0; shot < 4; ++shot) {
        r->shoot(centre);
        ASSERT_FALSE(w.effects->get_rounds().empty());
        EXPECT_TRUE(near(w.effects->get_rounds().back()->end, centre)) << "shot " << shot;
        for (int i = 0; i < 40; ++i) w.frames(1);
        EXPECT_FALSE(board->is_downed());
        EXPECT_TRUE(board->is_in_group("hostile_infantry"));
    }
    // Each hit flashes the board; the flash fades back to its own colours.
    board->receive_hit();
    EXPECT_DOUBLE_EQ(board->flash_left(), PracticeTarget::FLASH_TIME);
    EXPECT_TRUE(same(board->get_modulate(), PracticeTarget::FLASH));
    w.frames(12);
    EXPECT_EQ(board->flash_left(), 0.0);
    EXPECT_TRUE(same(board->get_modulate(), Color(1, 1, 1, 1)));
}

}  // namespace
