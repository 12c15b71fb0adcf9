/*
 * Checks how standing near sandbags lowers the damage a soldier takes, and how a sandbag post
 * keeps track of who holds it. Apart from the last test, which builds props by id from the scene
 * registry, each works in its own BattleWorld. The tests place units, run frames and then read the
 * cover level or the recorded hits. The level is refreshed by a frame, so a test that moves or
 * downs a soldier has to run one before reading it, and queued removals need a frame too.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "battle_world.h"
#include "engine/scene/scene_registry.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/medkit.h"
#include "game/shell/core/arena.h"
#include "game/shell/project_theme.h"

using namespace combat_test;
using qrv::shell::Arena;

namespace {

// A world offset that is `layout` away on the ground.
Vector2 ground_offset(Vector2 layout) {
    // The step is measured at Arena::ORIGIN and then added to post positions elsewhere. That is
    // right only as long as to_world keeps ORIGIN in place and turns equal layout steps into equal
    // world steps.
    return Arena::to_world(Arena::ORIGIN + layout) - Arena::ORIGIN;
}

}  // namespace

TEST(HitReceiverContract, ZeroMeansTheReceiversOwnDefaultAndBadDamageIsDropped) {
    BattleWorld w;
    Soldier* fighter = w.soldier({0, 0}, {}, 2, false);
    Soldier* rifleman = w.soldier({50, 0}, {}, 2, false);
    // A default that differs from the fighter's 5 shows that a hit of 0 is filled in by the
    // soldier struck, not by one shared constant.
    rifleman->default_hit = 1.0f;
    fighter->receive_hit(0.0f);
    fighter->receive_hit();
    rifleman->receive_hit(0.0f);
    fighter->receive_hit(-3.0f);
    fighter->receive_hit(std::nanf(""));
    fighter->receive_hit(INFINITY);
    EXPECT_EQ(fighter->hits, (std::vector<float>{5.0f, 5.0f}));
    EXPECT_EQ(rifleman->hits, (std::vector<float>{1.0f}));
}

TEST(InfantryCoverStatus, LevelFollowsTheUnitAsItMovesAndHoldsWhileItStands) {
    BattleWorld w;
    SandbagCover* low = w.sandbags({400, 300}, 2);
    SandbagCover* high = w.sandbags({400 + 60, 300 + 30}, 3);  // 60 layout units along the field's x... apart
    Soldier* s = w.soldier({900, 300});
    w.frames(1);
    EXPECT_EQ(s->cover->get_level(), 0);

    // Beside the level-2 post only: 10 layout units out from its long face.
    Vector2 beside_low = low->get_position() + ground_offset({-19.0f, -14.0f});
    // If the level-3 post were in reach too, the expected 2 would fail for a reason that has
    // nothing to do with the status.
    ASSERT_TRUE(low->near_cover_edge(beside_low, InfantryCover::NEAR_DISTANCE));
    ASSERT_FALSE(high->near_cover_edge(beside_low, InfantryCover::NEAR_DISTANCE));
    s->set_position(beside_low);
    w.frames(1);
    EXPECT_EQ(s->cover->get_level(), 2);

    // Standing still: the status does not search again, so a changed post is not noticed...
    low->cover_level = 3;
    w.frames(3);
    EXPECT_EQ(s->cover->get_level(), 2);
    // ...until the unit steps a pixel.
    s->set_position(beside_low + Vector2{1.0f, 0.0f});
    w.frames(1);
    EXPECT_EQ(s->cover->get_level(), 3);
    // Lowering this post to 1 leaves the other as the sole source of a 3 in the next step.
    low->cover_level = 1;

    // In reach of both posts the higher level counts.
    Vector2 between = (low->get_position() + high->get_position()) * 0.5f;
    ASSERT_TRUE(low->near_cover_edge(between, 16.0f));
    ASSERT_TRUE(high->near_cover_edge(between, 16.0f));
    s->set_position(between);
    w.frames(1);
    EXPECT_EQ(s->cover->get_level(), 3);

    // Down: no cover, and up again the post counts again.
    s->downed = true;
    // The soldier keeps its place through both frames, so going down and getting up must each
    // change the level without a step.
    w.frames(1);
    EXPECT_EQ(s->cover->get_level(), 0);
    s->downed = false;
    w.frames(1);
    EXPECT_EQ(s->cover->get_level(), 3);

    // Stepping away 21 layout units from the bags loses the cover.
    s->set_position(low->get_position() + ground_offset({-30.0f, 0.0f}));
    w.frames(1);
    EXPECT_EQ(s->cover->get_level(), 0);
}

TEST(InfantryCoverStatus, ReductionByLevelAndAFarPostDoesNotCount) {
    BattleWorld w;
    struct Case {
        int level;
        float hit;
        float left;
    };
    // Each level takes off a quarter of the hit: level 3 leaves 5 * 0.25 = 1.25, level 1 leaves 32
    // * 0.75 = 24 and level 2 leaves 18 * 0.5 = 9.
    for (Case c : {Case{3, 5.0f, 1.25f}, Case{1, 32.0f, 24.0f}, Case{2, 18.0f, 9.0f}}) {
        SandbagCover* post = w.sandbags({200, 200}, c.level);
        Soldier* s = w.soldier(post->get_position() + ground_offset({-15.0f, 0.0f}));
        EXPECT_FLOAT_EQ(s->cover->reduce_damage(c.hit), c.left) << "level " << c.level;
        post->queue_free();
        s->queue_free();
        // The frame removes the queued post before the next one is put on the same spot. A
        // leftover level-3 post would win over level 1 and leave 8 of 32 instead of 24.
        w.frames(1);
    }
    // A post whose outline is near but whose position lies 130 px or more away is not searched.
    auto long_post = SandbagCover::make_2x1();
    Soldier* s = w.soldier({0, 0});
    SandbagCover* post = w.battle->add_child(std::move(long_post));
    post->set_position({0, 0});
    ASSERT_TRUE(post->near_cover_edge({0, 0}, 0.0f));  // inside the footprint: near at any reach
    s->set_position(post->get_position() + Vector2{131.0f, 0.0f});
    EXPECT_FLOAT_EQ(s->cover->reduce_damage(4.0f), 4.0f);
}

TEST(InfantryCoverStatus, FighterHitsPassedWithoutCoverAreNeverCut) {
    BattleWorld w;
    SandbagCover* post = w.sandbags({300, 300}, 3);
    Soldier* fighter = w.soldier(post->get_position() + ground_offset({-15.0f, 0.0f}));
    // The false lets this hit bypass the cover, so 8 arrives whole. The same hit without it is cut
    // at level 3 to 8 * 0.25 = 2.
    fighter->receive_hit(8.0f, false);
    fighter->receive_hit(8.0f);
    EXPECT_EQ(fighter->hits, (std::vector<float>{8.0f, 2.0f}));
}

TEST(InfantryCoverStatus, BadgeSitsAboveTheBarAndDrawsOnlyWithCover) {
    BattleWorld w;
    Soldier* s = w.soldier({900, 300});
    EXPECT_FLOAT_EQ(s->cover->get_position().x, 0.0f);
    EXPECT_FLOAT_EQ(s->cover->get_position().y, -60.0f - 7.0f * 1.2f - 3.0f);
    EXPECT_FLOAT_EQ(s->cover->get_scale().x, 1.2f);
    s->cover->queue_redraw();
    EXPECT_TRUE(s->cover->get_draw_list().empty());
    SandbagCover* post = w.sandbags({300, 300}, 2);
    s->set_position(post->get_position() + ground_offset({-15.0f, 0.0f}));
    w.frames(1);
    ASSERT_EQ(s->cover->get_level(), 2);
    EXPECT_FALSE(s->cover->get_draw_list().empty());
}

TEST(SandbagPost, OnlyTheOccupantReleasesAndARemovedOccupantFreesThePost) {
    BattleWorld w;
    SandbagCover* post = w.sandbags({300, 300}, 2);
    Soldier* a = w.soldier({0, 0});
    Soldier* b = w.soldier({10, 0});
    EXPECT_TRUE(post->available());
    post->claim(a);
    EXPECT_FALSE(post->available());
    post->release(b);
    EXPECT_EQ(post->get_occupant(), a);
    post->claim(b);  // replaces
    EXPECT_EQ(post->get_occupant(), b);
    b->downed = true;
    EXPECT_TRUE(post->available());
    // Back on its feet first, so that the post coming free below is due to the removal and not to
    // the downed state.
    b->downed = false;
    b->queue_free();
    w.frames(1);
    EXPECT_TRUE(post->available());
    EXPECT_EQ(post->get_occupant(), nullptr);
    ASSERT_NE(post->get_station(), nullptr);
    ASSERT_NE(post->get_footprint(), nullptr);
    EXPECT_EQ(post->get_layout_edges().size(), 4u);
}

TEST(CombatScenes, PropScenesBuildThePropsUnderTheirIds) {
    Game game;
    qrv::shell::ProjectTheme::install(game);
    register_combat_scenes(game.registry());
    std::unique_ptr<Node> post = game.registry().instantiate(SandbagCover::SCENE_ID, game);
    auto* cover = dynamic_cast<SandbagCover*>(post.get());
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(cover->is_in_group(SandbagCover::GROUP));
    EXPECT_EQ(cover->get_cover_level(), 2);
    EXPECT_EQ(cover->get_collision_layer(), 1u);
    std::unique_ptr<Node> kit = game.registry().instantiate(Medkit::SCENE_ID, game);
    auto* medkit = dynamic_cast<Medkit*>(kit.get());
    ASSERT_NE(medkit, nullptr);
    EXPECT_FALSE(medkit->is_thrown());
}
