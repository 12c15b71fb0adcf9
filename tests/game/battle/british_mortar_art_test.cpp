/*
 * Exercises the mortar crew art first by itself and then mounted on an emplacement. Two tests pass
 * a frame and a fallen flag to present() and read back visibility, joint angles and the render
 * count. Another cuts the tube from a plain sheet without any world. The last lets a Defense find
 * an enemy and fire, then compares the round's origin with the art's muzzle.
 */
#include "game/battle/british_mortar_art.h"

#include <gtest/gtest.h>

#include "engine/render/sub_viewport.h"
#include "game/battle/defense.h"
#include "game/combat/battle_world.h"
#include "game/rig/bone.h"
#include "game/rig/rig.h"

using namespace combat_test;
using qrv::battle::BritishMortarArt;
using qrv::battle::Defense;

namespace {

// The battle node takes ownership, so the returned pointer is only borrowed from the world.
BritishMortarArt* art_in(BattleWorld& w) {
    return w.battle->add_child(std::make_unique<BritishMortarArt>());
}

}  // namespace

TEST(BritishMortarArt, FramesShowTubeAndShellAndRenderOnlyOnChange) {
    BattleWorld w;
    BritishMortarArt* art = art_in(w);
    ASSERT_NE(art->operators[0], nullptr);
    ASSERT_NE(art->operators[1], nullptr);
    EXPECT_EQ(art->get_renders(), 1);  // frame 0 on entering
    EXPECT_TRUE(art->equipment->is_visible());
    EXPECT_FALSE(art->round_art->is_visible());
    art->present(0, false);
    // The same pose again costs no render.
    EXPECT_EQ(art->get_renders(), 1);
    struct Case {
        int frame;
        bool shell;
    };
    for (Case c : {Case{1, true}, Case{2, true}, Case{3, false}}) {
        art->present(c.frame, false);
        EXPECT_EQ(art->round_art->is_visible(), c.shell) << c.frame;
        EXPECT_TRUE(art->equipment->is_visible());
    }
    // One render on entering plus one for each of frames 1, 2 and 3 makes four.
    EXPECT_EQ(art->get_renders(), 4);
    art->present(9, false);  // a peer's frame past the poses drawn
    // Frame 9 is held to 3, the pose already shown, so the count below stays at four.
    EXPECT_EQ(art->last_frame, 3);
    EXPECT_EQ(art->get_renders(), 4);
}

TEST(BritishMortarArt, FallTurnsTheMenApartAndHidesTheTube) {
    BattleWorld w;
    BritishMortarArt* art = art_in(w);
    art->present(0, false);
    // The rest angles are read first because the fall is checked as a difference from them, not as
    // an absolute rotation.
    float rest_loader = art->operators[0]->joint(qrv::rig::ROOT)->get_rotation_degrees();
    float rest_spotter = art->operators[1]->joint(qrv::rig::ROOT)->get_rotation_degrees();
    for (int frame = 0; frame < 3; ++frame) {
        art->present(frame, true);
        // Gives 44, 64 and 84 degrees for frames 0, 1 and 2, negative for the first man and
        // positive for the second.
        float turn = 44.0f + 20.0f * float(frame);
        EXPECT_NEAR(art->operators[0]->joint(qrv::rig::ROOT)->get_rotation_degrees() - rest_loader, -turn, 0.01f);
        EXPECT_NEAR(art->operators[1]->joint(qrv::rig::ROOT)->get_rotation_degrees() - rest_spotter, turn, 0.01f);
        EXPECT_FALSE(art->equipment->is_visible());
        EXPECT_FALSE(art->round_art->is_visible());
    }
}

TEST(BritishMortarArt, TubeCutKeepsOnlyTheOutline) {
    Image sheet(512, 128, Image::Format::RGBA8);
    // The sheet is opaque all over, so transparency in the result can come only from the cut.
    sheet.fill(Color(0.3f, 0.3f, 0.3f, 1.0f));
    Image tube = BritishMortarArt::cut_tube(sheet);
    EXPECT_EQ(tube.get_size(), Vector2i(32, 27));
    // Sheet coordinates minus the box corner (33, 65): sheet pixel (47, 70) is (14, 5) in the cut
    // image.
    EXPECT_GT(tube.get_pixel(47 - 33, 70 - 65).a, 0.5f);  // inside the tube
    EXPECT_LT(tube.get_pixel(0, 0).a, 0.5f);  // the box's corner lies outside the outline
    EXPECT_LT(tube.get_pixel(60 - 33, 70 - 65).a, 0.5f);
}

TEST(BritishMortarArt, BritishTeamFiresFromTheRigMuzzleMirroredWithTheArt) {
    BattleWorld w;
    auto made = Defense::make(Defense::Weapon::MORTAR);
    made->set_position({300, 300});
    Defense* d = w.battle->add_child(std::move(made));
    d->configure(w.effects, 0);
    ASSERT_NE(d->mortar_art, nullptr);
    EXPECT_EQ(d->mortar_art->get_name(), "MortarCrewRig");
    EXPECT_FALSE(d->sprite->is_visible());
    Soldier* enemy = w.soldier({600, 300});
    enemy->team = 1;
    // Stops at the first round, within at most 90 frames.
    for (int i = 0; i < 90 && w.effects->get_mortar_rounds().empty(); ++i) w.frames(1);
    ASSERT_FALSE(w.effects->get_mortar_rounds().empty());
    Vector2 origin = w.effects->get_mortar_rounds()[0]->origin;
    // The enemy at x 600 is to the right of the mortar at 300, so the muzzle offset is added
    // unmirrored, scaled like the art.
    EXPECT_NEAR(origin.x, 300.0f + BritishMortarArt::MUZZLE.x * Defense::ART_SCALE, 0.01f);  // facing right
    EXPECT_NEAR(origin.y, 300.0f + BritishMortarArt::MUZZLE.y * Defense::ART_SCALE, 0.01f);
    EXPECT_EQ(d->mortar_art->last_frame, d->get_frame());
}
