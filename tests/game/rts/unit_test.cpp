// The RTS soldier on its motor, on the null device: which pose it shows running, stopped and turning,
// how often it presents, how the hills lift its ring, shadow and art while its depth stays flat, and
// where it stands between two steps.
#include "game/rts/unit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/sprite2d.h"
#include "engine/render3d/animation_player3d.h"
#include "game/flanders/landscape.h"
#include "game/models/model_fixture.h"
#include "game/rts/terrain.h"
#include "game/rts/trench/navigation.h"
#include "game/rts/visual.h"

namespace qrv::rts {
namespace {

using flanders::Landscape;

// Gives each test a flat terrain with navigation configured on it, and keeps the units it makes so
// that they can be disposed at the end.
class UnitTest : public test::ModelSoldierTest {
  protected:
    Terrain terrain;
    trench::Navigation navigation;

    void SetUp() override {
        test::ModelSoldierTest::SetUp();
        // Every corner starts at the base height, so lift appears just where a test raises corners
        // itself.
        terrain.heights.assign(size_t(Terrain::CORNERS_X) * Terrain::CORNERS_Y, float(Terrain::BASE_HEIGHT));
        terrain.build_navigation();
        navigation.configure(terrain);
    }
    void TearDown() override {
        // Units go before the base fixture's own teardown, since they are children of its level
        // and point at its settings.
        for (Unit* u : units)
            u->dispose();
        test::ModelSoldierTest::TearDown();
    }
    Unit* unit(Vector2 ground, int64_t rate = 16, int number = 0) {
        // The rate must be in the settings before configure, after which the visual is expected to
        // hold it.
        settings().set_value(shell::Settings::GLOBAL, shell::Settings::ANIMATION_FPS, Variant(rate));
        auto* u = level()->make_child<Unit>();
        u->settings = &settings();
        EXPECT_TRUE(u->configure(terrain, navigation, ground, number));
        units.push_back(u);
        return u;
    }
    // One simulation step and one frame of 1/60 s.
    static void step(Unit& u, double alpha = 1.0) {
        // The motor moves first, so with alpha 1 the frame shows the step just made.
        u.motor.tick();
        u.present(alpha, 1.0 / 60.0);
    }
    static std::string clip(const Unit& u) { return u.visual->animator->get_assigned_animation(); }
    static double clip_time(const Unit& u) { return u.visual->animator->get_current_animation_position(); }

    std::vector<Unit*> units;
};

TEST_F(UnitTest, RunsWhileMovingAndStandsReadyStoppedOrTurningKeepingItsRunClock) {
    // Rate 0 presents a pose on every frame, so the clip time can be compared with the run clock
    // after any step. Number 3 starts that clock three stride offsets in.
    Unit* u = unit({-20.0f, 5.0f}, 0, 3);
    EXPECT_DOUBLE_EQ(u->clock, 3 * Unit::STRIDE_OFFSET);
    EXPECT_EQ(clip(*u), "rifle_ready");
    EXPECT_TRUE(u->selected);
    EXPECT_EQ(u->squad_id, 0);

    u->order_to({-10.0f, 5.0f});
    // Stops at the first running step; the limit of 40 keeps a soldier that never starts from
    // hanging the test.
    for (int i = 0; i < 40 && !u->gait_running; ++i)
        step(*u);
    ASSERT_TRUE(u->gait_running);
    for (int i = 0; i < 20; ++i)
        step(*u);
    EXPECT_EQ(clip(*u), "rifle_run");
    // The run clock keeps growing while the clip repeats, so the clip position is the clock modulo
    // the loop length.
    EXPECT_NEAR(clip_time(*u), std::fmod(u->clock, Unit::RUN_LOOP), 1e-9);
    const double ran = u->clock;
    EXPECT_GT(ran, 3 * Unit::STRIDE_OFFSET);

    u->stop();
    step(*u);
    EXPECT_FALSE(u->gait_running);
    EXPECT_EQ(clip(*u), "rifle_ready");
    EXPECT_EQ(clip_time(*u), 0.0);
    EXPECT_EQ(u->clock, ran) << "the run clock waits";

    // Turning in place also stands ready.
    u->motor.face_to(2);
    ASSERT_EQ(u->motor.num_work, trench::Infantry::Work::TURNING);
    step(*u);
    EXPECT_EQ(clip(*u), "rifle_ready");
    EXPECT_EQ(u->clock, ran);

    // Walking again picks the stride up where it stopped.
    u->order_to({-20.0f, 5.0f});
    for (int i = 0; i < 40 && !u->gait_running; ++i)
        step(*u);
    ASSERT_TRUE(u->gait_running);
    // The loop ended on the first running step, so the clock has gained exactly one frame since
    // the stop. Standing and turning added nothing.
    EXPECT_NEAR(u->clock, ran + 1.0 / 60.0, 1e-9);
}

TEST_F(UnitTest, PresentsAtThePoseRateOrEveryFrameAtRateZero) {
    struct Case {
        int64_t rate;
        int64_t per_second;
    };
    for (const Case c : {Case{16, 15}, {0, 60}, {-1, 60}, {60, 60}}) {
        SCOPED_TRACE(c.rate);
        Unit* u = unit({0.5f, 0.5f}, c.rate);
        ASSERT_EQ(u->visual->animation_fps, c.rate);
        const int64_t before = u->presentations;
        for (int i = 0; i < 60; ++i)
            u->present(1.0, 1.0 / 60.0);
        // The pose clock starts again from 0 on each pose: at 16 a second a 1/60 s frame reaches the
        // interval every fourth frame.
        EXPECT_NEAR(double(u->presentations - before), double(c.per_second), 1.0);
    }
}

TEST_F(UnitTest, OnAHillRingShadowAndArtRiseTogetherWhileTheDepthStaysFlat) {
    const Vector2 ground(10.5f, -6.5f);
    // Raises the four corners of the cell that holds (10.5, -6.5): u 10 and 11, v -7 and -6. With
    // all four equal, the height inside the cell is the same however it is interpolated.
    for (int x = 10; x <= 11; ++x)
        for (int y = -7; y <= -6; ++y)
            terrain.heights[size_t((x - Terrain::MIN_U) + Terrain::CORNERS_X * (y - Terrain::MIN_V))] = 130.0f;
    Unit* hill = unit(ground);
    Unit* level_one = unit({-30.5f, -6.5f});
    const float lift = 80.0f;
    // The node itself stays at the flat projection. The lift goes into the local positions of its
    // children, so the height does not change the position by which the soldier is sorted.
    EXPECT_EQ(hill->get_position(), Landscape::project(hill->rendered_ground));
    EXPECT_NEAR(hill->rendered_ground.x, ground.x, 1e-4);
    EXPECT_NEAR(hill->rendered_ground.y, ground.y, 1e-4);
    // Where the art rests without lift: its ground offset is taken back so that the feet meet the
    // node's origin.
    const Vector2 art = -hill->visual->ground_offset();
    EXPECT_EQ(hill->visual->get_position(), art - Vector2(0.0f, lift));
    EXPECT_EQ(hill->ring->get_position(), Vector2(0.0f, -lift));
    EXPECT_EQ(hill->shadow->get_position(), Vector2(3.0f, 1.0f - lift));
    EXPECT_EQ(hill->screen_foot(), hill->get_position() - Vector2(0.0f, lift));
    EXPECT_EQ(level_one->visual->get_position(), art);
    EXPECT_EQ(level_one->ring->get_position(), Vector2(0.0f, 0.0f));
    EXPECT_EQ(hill->visual->get_z_index(), 0);
    EXPECT_EQ(hill->shadow->get_scale(), Unit::SHADOW_SCALE);
}

TEST_F(UnitTest, AlphaOneShowsTheCurrentStepAndZeroThePreviousOne) {
    Unit* u = unit({0.5f, 0.5f});
    // Both positions are set by hand and the motor is not ticked, so present's blending is tested
    // alone. Alpha 0.5 lies halfway: u from 2 to 4 gives 3, v from 3 to 3.5 gives 3.25.
    u->motor.previous_pos = navigation.grid.to_world({2.0, 3.0});
    u->motor.pos = navigation.grid.to_world({4.0, 3.5});
    struct Case {
        double alpha;
        Vector2 ground;
    };
    for (const Case c : {Case{0.0, {2.0f, 3.0f}}, {1.0, {4.0f, 3.5f}}, {0.5, {3.0f, 3.25f}}}) {
        u->present(c.alpha, 0.0);
        EXPECT_NEAR(u->rendered_ground.x, c.ground.x, 1e-4) << c.alpha;
        EXPECT_NEAR(u->rendered_ground.y, c.ground.y, 1e-4) << c.alpha;
    }
    u->present(1.0, 0.0);
    const trench::Ground exact = navigation.grid.to_ground(u->motor.pos);
    // At alpha 1 the match must be exact, not merely near: the current position comes through with
    // no blending error.
    EXPECT_EQ(u->rendered_ground, Vector2(float(exact.u), float(exact.v)));
}

TEST_F(UnitTest, TheRingShowsOnlyWhenSelectedInTheSquadColour) {
    Unit* u = unit({0.5f, 0.5f});
    u->set_squad(3, Color(0.2f, 0.4f, 0.6f));
    EXPECT_EQ(u->squad_id, 3);
    // A new unit is already selected, so its ring is drawn without a call to select.
    EXPECT_FALSE(u->ring->get_draw_list().commands().empty());
    u->select(false);
    EXPECT_TRUE(u->ring->get_draw_list().commands().empty());
}

}  // namespace
}  // namespace qrv::rts
