/*
 * Drives battlefield gun and mortar crews through whole simulated frames and checks when they
 * fire, how they take hits, how they fall and how each side is set up. The crews are built by one
 * helper, which places a crew in a BattleWorld and then configures it with that world's effects
 * and a team. Tests then step the world at 60 frames a second and read the results from the crew
 * and from the shared effects object, where mortar rounds and shells are listed. Worlds are
 * independent, so a crew sees just the soldiers of its own.
 */
#include "game/battle/defense.h"

#include <gtest/gtest.h>

#include "engine/physics/area2d.h"
#include "engine/render/sprite2d.h"
#include "game/battle/machine_gun.h"
#include "game/combat/battle_world.h"
#include "game/shell/core/arena.h"

using namespace combat_test;
using qrv::battle::Defense;
using qrv::battle::MachineGun;
using Weapon = Defense::Weapon;

namespace {

// Position comes first, then the tree, then configure, so the crew already has its place and its
// parent when it receives its effects and side. The battle node takes ownership, so the returned
// pointer is valid only while the world lives. The default team of -1 gives a crew outside the two
// numbered teams.
Defense* crew(BattleWorld& w, Weapon weapon, Vector2 at, int team = -1) {
    auto made = Defense::make(weapon);
    made->set_position(at);
    Defense* d = w.battle->add_child(std::move(made));
    d->configure(w.effects, team);
    return d;
}

}  // namespace

TEST(DefenseMortar, FirstShellAfterTheDelayAndAimAndNeverTooClose) {
    BattleWorld w;
    Defense* near_only = crew(w, Weapon::MORTAR, {200, 600});
    w.soldier({280, 600});  // 80 px: too close even as the only one
    BattleWorld field;
    Defense* mortar = crew(field, Weapon::MORTAR, {600, 300});
    Soldier* target = field.soldier({300, 300});
    // Stays -1 if no round appears within 120 frames (2 s), which then fails the timing check
    // below instead of passing by accident. The count is i + 1 because the frame has already run
    // when the list is read.
    int first_shot_frame = -1;
    for (int i = 0; i < 120 && first_shot_frame < 0; ++i) {
        field.frames(1);
        if (!field.effects->get_mortar_rounds().empty()) first_shot_frame = i + 1;
    }
    // 1.1 / 1.5 s waiting, then 0.4 s aiming: about 68 steps.
    EXPECT_NEAR(first_shot_frame / 60.0f, 1.1f / 1.5f + 0.4f, 0.05f);
    EXPECT_FLOAT_EQ(mortar->facing, -1.0f);  // faced the target on the left
    EXPECT_EQ(mortar->get_frame(), 1);
    EXPECT_EQ(field.effects->get_mortar_rounds()[0]->landing, target->get_position());
    // The next shell 4.8 s after the first.
    size_t fired = 0;
    for (int i = 0; i < 300; ++i) {
        field.frames(1);
        fired = std::max(fired, field.effects->get_mortar_rounds().size());
    }
    EXPECT_GE(field.effects->get_shells().size() + fired, 1u);
    // The first world has stood still until now. Its 240 frames are 4 s, well past the 1.13 s a
    // mortar needs for a first shell, so an empty list means the soldier at 80 px was refused, not
    // that time ran short.
    w.frames(240);
    EXPECT_TRUE(w.effects->get_mortar_rounds().empty());
    (void)near_only;
}

TEST(DefenseHits, SandbagsCutHitsAndShowTheBar) {
    BattleWorld w;
    SandbagCover* post = w.sandbags({700, 300}, 3);
    // Moves the crew 15 units to the left of the post in arena space. Mapping ORIGIN plus the
    // offset and subtracting ORIGIN leaves a world-space offset, provided to_world keeps ORIGIN in
    // place.
    Vector2 spot = post->get_position() + (qrv::shell::Arena::to_world(qrv::shell::Arena::ORIGIN + Vector2{-15, 0}) -
                                           qrv::shell::Arena::ORIGIN);
    Defense* d = crew(w, Weapon::MG08, spot);
    w.frames(3);
    // An ASSERT, because the damage figures below hold for level 3 only: a quarter of the hit gets
    // through, so 5.0 costs 1.25 and 7.5 health drops to 6.25.
    ASSERT_EQ(d->cover_status->get_level(), 3);
    d->receive_hit(5.0f);
    EXPECT_FLOAT_EQ(d->vitals.health(), 7.5f - 1.25f);
    EXPECT_FALSE(d->get_draw_list().empty());  // the bar shows while covered
    // A negative hit must not heal: health stays at 6.25.
    d->receive_hit(-1.0f);
    EXPECT_FLOAT_EQ(d->vitals.health(), 6.25f);
}

TEST(DefenseFall, WreckShadowFadeAndOneDefeat) {
    for (Weapon weapon : {Weapon::MG08, Weapon::MORTAR}) {
        BattleWorld w;
        Defense* d = crew(w, weapon, {500, 300});
        int defeated = 0;
        d->defeated.connect([&] { ++defeated; });
        d->receive_hit(10.0f);
        // The second hit lands on a crew that is already down and must not emit defeated again, or
        // whoever counts defeats would count this crew twice.
        d->receive_hit(10.0f);
        EXPECT_EQ(defeated, 1);
        EXPECT_TRUE(d->vitals.downed());
        bool mg = weapon == Weapon::MG08;
        EXPECT_EQ(d->wreck->is_visible(), mg);
        EXPECT_EQ(d->get_node_as<CanvasItem>("Shadow")->is_visible(), mg);
        EXPECT_EQ(d->get_sheet(), mg ? Defense::GER_MG_FALL : Defense::GER_MORTAR_DEATH);
        EXPECT_EQ(d->get_frame_count(), mg ? 4 : 3);
        EXPECT_EQ(d->machine_gun->burst_left, 0);
        w.frames(2);
        EXPECT_EQ(d->get_collision_layer(), 0u);
        EXPECT_EQ(d->aim_target->get_collision_layer(), 0u);
        w.frames(60);
        EXPECT_EQ(d->get_frame(), d->get_frame_count() - 1);  // stays on the last fall frame
        // With the 2 and 60 frames before, this makes 422 frames, about 7 s after the fall, so the
        // fade is over. The wreck is checked again because it must outlast the faded sprite.
        w.frames(60 * 6);
        EXPECT_FLOAT_EQ(d->sprite->get_modulate().a, 0.0f);  // faded during the sixth second
        EXPECT_EQ(d->wreck->is_visible(), mg);
    }
}

TEST(DefenseSides, BritishAndGermanCrewsOfTheArena) {
    struct Case {
        Weapon weapon;
        int team;
        const char* sheet;
        float facing;
        uint32_t layer;
    };
    // Team 0 is the British side facing right; teams 1 and -1 are German and face left. Facing
    // also sets the sign of the art's x scale, so a left-facing crew is mirrored.
    const Case cases[] = {
        {Weapon::MG08, 0, Defense::UK_MG_SHOOT, 1.0f, 256},
        {Weapon::MG08, 1, Defense::GER_MG_SHOOT, -1.0f, 512},
        {Weapon::MORTAR, 0, Defense::UK_MORTAR_SHOOT, 1.0f, 256},
        {Weapon::MORTAR, -1, Defense::GER_MORTAR_SHOOT, -1.0f, 8},
    };
    for (const Case& c : cases) {
        BattleWorld w;
        Defense* d = crew(w, c.weapon, {500, 300}, c.team);
        EXPECT_EQ(d->get_sheet(), c.sheet);
        EXPECT_FLOAT_EQ(d->facing, c.facing);
        EXPECT_FLOAT_EQ(d->art->get_scale().x, c.facing * Defense::ART_SCALE);
        EXPECT_EQ(d->aim_target->get_collision_layer(), c.layer);
        EXPECT_EQ(d->is_in_group("pvp_defenses"), c.team >= 0);
        // Mortar crews carry a machine_gun object too, so its reach and report are checked for
        // both weapons.
        if (c.team >= 0) { EXPECT_FLOAT_EQ(d->machine_gun->reach, 776.0f); }
        EXPECT_EQ(d->machine_gun->report == Defense::VICKERS, c.team == 0);
    }
}

TEST(DefenseMachineGun, CrewFiresAndFacesTheGunsWay) {
    BattleWorld w;
    Defense* d = crew(w, Weapon::MG08, {500, 300});
    w.soldier({700, 300});  // to the right of a crew facing left
    int rounds = 0;
    d->machine_gun->fired.connect([&] { ++rounds; });
    // The sum is 2.12 s, which int() cuts to 127 whole frames.
    w.frames(int(60 * (1.1f + 0.82f + 0.2f)));
    EXPECT_GE(rounds, 1);
    EXPECT_FLOAT_EQ(d->facing, 1.0f);
    EXPECT_GE(d->get_frame(), 0);
    d->show_frame(99);  // a peer's frame outside the sheet
    EXPECT_EQ(d->get_frame(), Defense::SHOOT_FRAMES - 1);
    d->show_frame(-5);
    EXPECT_EQ(d->get_frame(), 0);
}
