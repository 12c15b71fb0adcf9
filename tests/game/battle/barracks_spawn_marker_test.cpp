// The roof flag: its loop, its phase by position, the stretched tall-shield cloth, the team cloth,
// and the budget of one cloth update per frame number while shown.
#include <gtest/gtest.h>

#include "engine/scene/game.h"
#include "engine/scene/scene_tree.h"
#include "game/battle/barracks_spawn_marker.h"
#include "game/shell/project_theme.h"

namespace {

using qrv::Color;
using qrv::Vector2;
using qrv::battle::barracks_spawn_marker;
using Design = barracks_spawn_marker::Design;

// Runs roof flags in a real game with the project theme installed and reads their loop state
// straight from their fields, without drawing. The theme goes in as the fixture is built, before a
// flag can be added. Flags get their place before they enter the tree, which then owns them, so a
// test can read the starting frame at once; frames then moves the loop on in steps of 1/60 s.
struct Roof {
    qrv::Game game;
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    barracks_spawn_marker* flag(float x) {
        auto made = barracks_spawn_marker::make();
        made->set_position({x, 100.0f});
        return game.tree().get_root()->add_child(std::move(made));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            game.iterate(1.0 / 60.0);
    }
};

TEST(SpawnMarker, FlagsWaveOutOfStepByTheirPlaceAndLoopInOnePointTwoSeconds) {
    Roof roof;
    barracks_spawn_marker* a = roof.flag(40.0f);
    // Seven times 18 pixels further on gives the same phase: 40 and 166 both leave 4 when divided
    // by 18.
    barracks_spawn_marker* b = roof.flag(40.0f + 18.0f * 7.0f);
    // The remainder must not be negative: −15 counts as 3, whereas the % operator in C++ would
    // give −15.
    barracks_spawn_marker* c = roof.flag(-14.6f);  // rounds to −15: slot 3
    barracks_spawn_marker* d = roof.flag(45.0f);
    EXPECT_EQ(a->current_frame, 4);
    EXPECT_EQ(b->current_frame, a->current_frame);
    EXPECT_EQ(b->column_lift, a->column_lift);
    EXPECT_EQ(c->current_frame, 3);
    EXPECT_NE(d->current_frame, a->current_frame);
    EXPECT_NE(d->column_lift, a->column_lift);
    // The cloth at the pole stays still; the free end moves between frames.
    EXPECT_EQ(a->column_lift[0], 0);
    EXPECT_EQ(a->column_lift[1], 0);

    // A copy, so the comparison after the loop is against the old lifts and not the live array.
    const auto start = a->column_lift;
    const int frame = a->current_frame;
    const int updates = a->get_cloth_updates();
    roof.frames(72);  // 1.2 s: one loop
    EXPECT_EQ(a->current_frame, frame);
    EXPECT_EQ(a->column_lift, start);
    // 18 frame numbers pass in 72 frames, one every 4 frames; the bounds allow one update more or
    // less at the ends.
    EXPECT_LE(a->get_cloth_updates() - updates, 19) << "once per frame number, not every frame";
    EXPECT_GE(a->get_cloth_updates() - updates, 17);
}

TEST(SpawnMarker, AHiddenFlagKeepsItsPlaceInTheLoop) {
    Roof roof;
    barracks_spawn_marker* flag = roof.flag(0.0f);
    roof.frames(10);
    const double kept = flag->elapsed;
    flag->hide();
    EXPECT_FALSE(flag->is_processing());
    roof.frames(30);
    EXPECT_DOUBLE_EQ(flag->elapsed, kept);
    flag->show();
    EXPECT_TRUE(flag->is_processing());
    roof.frames(1);
    // Only the one frame since show() is added, not the 30 that passed while hidden.
    EXPECT_NEAR(flag->elapsed, kept + 1.0 / 60.0, 1e-9);
}

TEST(SpawnMarker, TheTallShieldClothIsStretchedUpwardFromItsFoot) {
    Roof roof;
    barracks_spawn_marker* flag = roof.flag(0.0f);
    ASSERT_EQ(flag->get_design(), Design::TALL_SHIELD);
    // Flattens the wave so that only the stretch is measured. Heights above −18 grow by half: −36
    // lies 18 above the foot, becomes 27 above it and lands at −45, while −18 itself stays.
    flag->column_lift.fill(0);
    EXPECT_EQ(flag->cloth_point({10.0f, -36.0f}), (Vector2{10.0f, -45.0f}));
    EXPECT_EQ(flag->cloth_point({10.0f, -18.0f}), (Vector2{10.0f, -18.0f}));
    flag->set_design(Design::SHIELD);
    // Flattened again after the design change, so the result does not depend on whether that
    // change set new lifts.
    flag->column_lift.fill(0);
    EXPECT_EQ(flag->cloth_point({10.0f, -36.0f}), (Vector2{10.0f, -36.0f}));
    // The lift between two columns is interpolated.
    flag->column_lift[3] = 2;
    flag->column_lift[4] = 4;
    // Midway between the columns the lift is (2 + 4) / 2 = 3. It is added to y, which points down,
    // so −30 becomes −27.
    EXPECT_EQ(flag->cloth_point({10.5f, -30.0f}), (Vector2{10.5f, -27.0f}));
}

}  // namespace
