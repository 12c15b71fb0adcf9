// The mass assault's light British art on the null renderer: one art per British trooper sharing
// one march clip, the stride that steps and ignores corrections, no posing out of view, the shot
// pose from a muzzle request and from a replicated sheet frame, the level rifle for a rear aim and
// the collapse that fades out.
#include "game/trials/wall_soldiers.h"

#include <gtest/gtest.h>

#include "engine/render/sprite2d.h"
#include "game/combat/runner.h"
#include "game/rig/rig.h"
#include "game/trials/ground.h"
#include "game/trials/wall_battle.h"
#include "trials_fixture.h"

namespace {

using namespace qrv;
using qrv::trials::WallBattle;
using qrv::trials::WallSoldierArt;
using qrv::trials::WallSoldiers;
using combat::Runner;
using shell::Rules;
using trials_test::Trial;

struct Troops : Trial {
    WallSoldiers* soldiers = nullptr;
    Runner* brit = nullptr;
    WallSoldierArt* art = nullptr;
    Troops() {
        start(Rules::MASS_ASSAULT, 1);
        if (!battle()) return;
        soldiers = battle()->get_node_as<WallSoldiers>("WallSoldiers");
        for (Runner* t : battle()->troopers())
            if (t->team == 0 && !brit) brit = t;
        if (soldiers && brit) art = soldiers->art_of(*brit);
        // The manager's own frames stay out of the way: the test advances the art itself.
        if (soldiers) soldiers->set_process(false);
    }
};

TEST(WallSoldiers, EveryBritishTrooperGetsOneArtAndTheGermansKeepTheirSheets) {
    Troops t;
    ASSERT_NE(t.soldiers, nullptr);
    EXPECT_EQ(t.soldiers->size(), 10u);
    ASSERT_NE(t.art, nullptr);
    EXPECT_EQ(t.art->get_name(), "WallSkeleton");
    EXPECT_EQ(t.art->get_parent(), t.brit->art);
    EXPECT_FALSE(t.brit->sprite->is_visible()) << "the trooper's own sprite is hidden";
    ASSERT_NE(t.art->rig(), nullptr);
    EXPECT_FALSE(t.art->rig()->is_visible()) << "the rig never draws itself";
    EXPECT_GE(t.art->parts().size(), 13u);
    for (Runner* trooper : t.battle()->troopers()) {
        WallSoldierArt* a = t.soldiers->art_of(*trooper);
        if (trooper->team == 1) {
            EXPECT_EQ(a, nullptr);
            EXPECT_TRUE(trooper->sprite->is_visible());
        } else {
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->movement, t.soldiers->movement) << "one march clip for all";
        }
    }
    EXPECT_EQ(t.battle()->player()->get_node_or_null("Artwork/WallSkeleton"), nullptr) << "not for the squad";
    // Every piece is drawn from one shared sheet.
    ASSERT_NE(t.soldiers->sheet, nullptr);
    for (Runner* trooper : t.battle()->troopers())
        if (WallSoldierArt* a = t.soldiers->art_of(*trooper)) { EXPECT_EQ(a->sheet, t.soldiers->sheet); }
    for (Sprite2D* part : t.art->parts()) EXPECT_TRUE(t.soldiers->sheet->at.count(part->get_texture().get()));
    // A trooper that leaves the scene leaves the manager.
    t.battle()->remove_force(*t.brit);
    t.steps(1);
    EXPECT_EQ(t.soldiers->size(), 9u);
}

TEST(WallSoldiers, TheStrideStepsWithTheTrooperAndNotWithACorrection) {
    Troops t;
    ASSERT_NE(t.art, nullptr);
    const Vector2 at = t.brit->get_global_position();
    const float before = t.art->stride;
    t.brit->set_global_position(at + Vector2{50.0f, 0.0f});
    t.art->advance(0.02, true);
    EXPECT_FLOAT_EQ(t.art->stride, before) << "48 px or more is a correction";
    t.brit->set_global_position(at + Vector2{50.0f + 31.0f, 0.0f});
    t.art->advance(0.02, true);
    EXPECT_NEAR(t.art->stride, std::fmod(before + 0.5f, 1.0f), 1e-4f) << "a cycle per 62 px";
    EXPECT_GT(t.art->move_left, 0.0);

    // Out of view the stride and the timers go on, but nothing is posed.
    const int poses = t.art->poses;
    const float stride = t.art->stride;
    for (int i = 0; i < 10; ++i) {
        t.brit->set_global_position(t.brit->get_global_position() + Vector2{6.2f, 0.0f});
        t.art->advance(0.05, false);
    }
    EXPECT_EQ(t.art->poses, poses);
    EXPECT_NEAR(t.art->stride, std::fmod(stride + 1.0f, 1.0f), 1e-3f);
    t.brit->set_global_position(t.brit->get_global_position() + Vector2{6.2f, 0.0f});
    t.art->advance(0.05, true);
    EXPECT_EQ(t.art->poses, poses + 1) << "back in view it poses again";
    // At rest it poses ten times a second, moving twenty-four.
    const int resting = t.art->poses;
    for (int i = 0; i < 60; ++i) t.art->advance(1.0 / 60.0, true);
    EXPECT_NEAR(t.art->poses - resting, 10, 1);
}

TEST(WallSoldiers, TheShotPoseOnTheHostAndOnAClientAndARearAimStaysLevel) {
    Troops t;
    ASSERT_NE(t.art, nullptr);
    t.art->advance(0.2, true);
    const float carried = t.art->rifle_angle;
    EXPECT_LT(carried, -10.0f) << "carried up across the body";
    // A muzzle request (the host's shot) puts the rifle to the aim for 0.14 s.
    const Vector2 at = t.brit->get_global_position();
    t.brit->remote.aim = at + Vector2{300.0f, -40.0f};
    const Vector2 muzzle = t.art->weapon_anchor("muzzle", 0);
    EXPECT_NEAR(t.art->shot_left, 0.14, 1e-9);
    EXPECT_GT(t.art->rifle_angle, -13.01f);
    EXPECT_LT(t.art->rifle_angle, 0.0f) << "aimed a little up, toward the point";
    EXPECT_GT(muzzle.x, 15.0f) << "the muzzle in front of the body";
    // An aim to the rear keeps the rifle level.
    t.brit->remote.aim = at + Vector2{-300.0f, -80.0f};
    t.art->weapon_anchor("muzzle", 0);
    EXPECT_EQ(t.art->rifle_angle, 0.0f);
    t.art->advance(0.2, true);
    t.art->advance(0.2, true);
    EXPECT_LT(t.art->rifle_angle, -10.0f) << "the shot pose is over";
    // A client sees the shot from the replicated standing-sheet frame 1, the bolt from frame 2.
    t.brit->set_pose(t.brit->stand_sheet, 4, 1);
    t.art->advance(0.2, true);
    EXPECT_EQ(t.art->rifle_angle, 0.0f);
    t.brit->set_pose(t.brit->stand_sheet, 4, 2);
    t.art->advance(0.2, true);
    EXPECT_FLOAT_EQ(t.art->rifle_angle, -34.0f);
}

TEST(WallSoldiers, AFallenTrooperCollapsesAndFadesOutInTheFord) {
    Troops t;
    ASSERT_NE(t.art, nullptr);
    t.brit->set_global_position(trials::Ground::project({-20.0f, 0.0f}));
    t.art->advance(0.02, true);
    t.art->advance(0.2, true);
    ASSERT_TRUE(t.art->waterline().has_value()) << "wading in the ford";
    Trial::kill(t.brit);
    for (int i = 0; i < 30; ++i) t.art->advance(1.0 / 30.0, true);
    EXPECT_TRUE(t.art->settled);
    EXPECT_NEAR(t.art->rifle_angle, 79.0f, 0.01f);
    EXPECT_TRUE(t.art->waterline().has_value()) << "it keeps its waterline as it falls";
    const int poses = t.art->poses;
    for (int i = 0; i < 60; ++i) t.art->advance(1.0 / 30.0, true);
    EXPECT_EQ(t.art->poses, poses) << "a settled body is not posed again";
    EXPECT_LT(t.art->get_modulate().a, 0.01f) << "gone by 2.9 s";
}

}  // namespace
