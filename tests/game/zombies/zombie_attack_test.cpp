// The zombie attack played alone, opened as the trials menu opens it: the start, the spawn clock,
// coins and hit sounds, the spade, the weapon reports by distance, the keys with the shop, the
// fall with its result, the restart and the way back.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/panel_container.h"
#include "engine/render/canvas_layer.h"
#include "game/flanders/landscape.h"
#include "game/models/gear.h"
#include "game/shell/core/rules.h"
#include "game/shell/scene_ids.h"
#include "game/zombies/shop.h"
#include "game/zombies/style_lab_fixture.h"
#include "game/zombies/zombie.h"
#include "game/zombies/zombie_attack.h"
#include "game/zombies/zombie_waves.h"

namespace style_lab_test {
namespace {

using combat::Runner;
using flanders::Landscape;
using models::Gear;
using zombies::Zombie;
using zombies::zombie_attack;

class ZombieAttackTest : public StyleLabTest {
  public:
    zombie_attack* start() {
        coop->start_field_solo(0, shell::Rules::index(shell::Rules::ZOMBIE_ATTACK), 1, shell::scene_ids::TRIAL_MENU,
                               true);
        frames(3);
        return mode();
    }
    zombie_attack* mode() { return dynamic_cast<zombie_attack*>(lab()); }
    // A zombie standing at `offset` from the fighter, its own step off so it stays there.
    Zombie* zombie_at(zombie_attack& m, Vector2 offset) {
        Zombie* z = m.add_zombie(1000 + int64_t(m.zombie_ids().size()), m.runner()->get_position() + offset, m.runner());
        z->set_physics_process(false);
        return z;
    }
};

TEST_F(ZombieAttackTest, StartsAloneAtTheStartWithTheSpadeAndTheFirstWaveCard) {
    zombie_attack* m = start();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->fighters().size(), 1u);
    EXPECT_EQ(m->fighters()[0], m->runner());
    EXPECT_TRUE(m->runner()->get_position().is_equal_approx(Landscape::project(zombie_attack::START), 0.01f));
    ASSERT_EQ(m->supply().loadouts.size(), 1u);
    EXPECT_EQ(m->supply().loadouts[0].active, Gear::SPADE);
    EXPECT_EQ(m->supply().coins, 0);
    ASSERT_NE(m->wave_display(), nullptr);
    EXPECT_EQ(m->wave_display()->get_text(), "Волна 1  ·  0:25");
    ASSERT_NE(m->result_screen(), nullptr);
    EXPECT_FALSE(m->result_screen()->is_visible());
    EXPECT_FALSE(m->battle_finished());
    // No practice board, no style panel: the mode's own world and controls.
    EXPECT_EQ(m->practice_target(), nullptr);
    EXPECT_EQ(m->panel(), nullptr);
    EXPECT_EQ(m->spawn_sites.size(), 135u);
}

TEST_F(ZombieAttackTest, ZombiesComeOnTheClockOutOfSightAndTheWaveTurns) {
    zombie_attack* m = start();
    ASSERT_NE(m, nullptr);
    // The first spawn 0.9 s in, the next 3.65 s later (one seat, wave 1).
    wait(0.85 - m->elapsed());
    EXPECT_TRUE(m->zombie_ids().empty());
    wait(0.1);
    ASSERT_EQ(m->zombie_ids().size(), 1u);
    // It came in out of the player's view, grown by its padding.
    EXPECT_FALSE(m->camera_view().grow(zombies::ZombieWaves::SPAWN_VIEW_PADDING - 1.0f).has_point(m->zombies()[0]->get_position()));
    wait(3.5);
    EXPECT_EQ(m->zombie_ids().size(), 1u);
    wait(0.2);
    EXPECT_EQ(m->zombie_ids().size(), 2u);
    // Ids count from 0 in spawn order.
    EXPECT_EQ(m->zombie_ids().begin()->first, 0);
    // The card turns at 25 s.
    m->runner()->vitals.invulnerable = true;
    wait(25.05 - m->elapsed());
    EXPECT_EQ(m->wave, 2);
    EXPECT_EQ(m->wave_display()->get_text(), "Волна 2  ·  0:45");
}

TEST_F(ZombieAttackTest, KillsPayCoinsAndHitSoundsKeepTheirGap) {
    zombie_attack* m = start();
    ASSERT_NE(m, nullptr);
    m->on_zombie_hit({0, 0}, true);
    EXPECT_NEAR(m->hit_audio_clock, zombie_attack::HIT_SOUND_GAP, 1e-9);
    m->hit_audio_clock = 0.03;
    m->on_zombie_hit({0, 0}, true);
    m->on_zombie_hit({0, 0}, false);
    EXPECT_EQ(m->supply().coins, 2);
    EXPECT_NEAR(m->hit_audio_clock, 0.03, 1e-9);  // no second sound inside the gap
}

TEST_F(ZombieAttackTest, TheSpadeStrikesTheNearestZombieInFrontWithinReach) {
    struct Case {
        const char* what;
        Vector2 offset;
        bool hit;
    };
    const Case cases[] = {
        {"in front", {50, 0}, true},
        {"at the edge of the cone", {50, 40}, true},
        {"outside the cone", {30, 50}, false},
        {"behind", {-50, 0}, false},
        {"76 px away", {76, 0}, false},
    };
    for (const Case& c : cases) {
        zombie_attack* m = start();
        ASSERT_NE(m, nullptr) << c.what;
        Zombie* z = zombie_at(*m, c.offset);
        m->shovel_contact(0, {1, 0});
        EXPECT_EQ(z->health(), c.hit ? Zombie::HEALTH - 3 : Zombie::HEALTH) << c.what;
    }
    // The nearer of two in front takes the blow; two blows kill.
    zombie_attack* m = start();
    Zombie* far = zombie_at(*m, {60, 0});
    Zombie* near = zombie_at(*m, {40, 5});
    m->shovel_contact(0, {1, 0});
    m->shovel_contact(0, {1, 0});
    EXPECT_TRUE(near->downed());
    EXPECT_EQ(far->health(), Zombie::HEALTH);
    // A swing counts as a shot and lands 0.16 s later; another weapon fires normally.
    const int64_t shots = m->shot_counts[0];
    EXPECT_TRUE(m->shovel_attack(far->get_position(), false, 0));
    EXPECT_EQ(m->shot_counts[0], shots + 1);
    EXPECT_EQ(far->health(), Zombie::HEALTH);
    wait(0.2);
    EXPECT_EQ(far->health(), Zombie::HEALTH - 3);
    m->supply().loadouts[0].active = Gear::COLT;
    EXPECT_FALSE(m->shovel_attack(far->get_position(), false, 0));
}

TEST_F(ZombieAttackTest, ReportsPlayByTheListenersDistance) {
    zombie_attack* m = start();
    ASSERT_NE(m, nullptr);
    const Vector2 here = m->runner()->get_global_position();
    struct Case {
        float distance;
        std::vector<std::string> views;
    };
    const Case cases[] = {
        {200.0f, {"tp"}},
        {300.0f, {"tp", "dist"}},
        {700.0f, {"dist"}},
    };
    for (const Case& c : cases) {
        m->play_weapon_report(1, Gear::ENFIELD, here + Vector2(c.distance, 0), 1.0f);
        ASSERT_EQ(m->last_report.size(), c.views.size()) << c.distance;
        for (size_t i = 0; i < c.views.size(); ++i)
            EXPECT_NE(m->last_report[i].first.find("_" + c.views[i] + ".wav"), std::string::npos) << c.distance;
    }
    // At 300 px: d = smoothstep(270, 610, 300); both gains follow from it.
    m->play_weapon_report(1, Gear::ENFIELD, here + Vector2(300, 0), 1.0f);
    const double t = 30.0 / 340.0, d = t * t * (3 - 2 * t);
    EXPECT_NEAR(m->last_report[0].second, -15.5 + 20 * std::log10(1 - d), 1e-3);
    EXPECT_NEAR(m->last_report[1].second, -15.5 + 20 * std::log10(d), 1e-3);
    // The own seat hears the first-person report; the spade has none.
    m->play_weapon_report(0, Gear::ENFIELD, here, 1.0f);
    ASSERT_EQ(m->last_report.size(), 1u);
    EXPECT_EQ(m->last_report[0].first, "assets/dev/british_trail/zombie_enfield_fp.wav");
    EXPECT_FLOAT_EQ(m->last_report[0].second, -14.0f);
    m->play_weapon_report(0, Gear::SPADE, here, 1.0f);
    EXPECT_TRUE(m->last_report.empty());
}

TEST_F(ZombieAttackTest, KeysWithTheShopOpenAndShut) {
    zombie_attack* m = start();
    ASSERT_NE(m, nullptr);
    zombies::Shop* s = m->shop();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->panel, nullptr);
    // 9 before the Vickers is bought changes nothing.
    key(Key::KEY_9);
    EXPECT_EQ(m->supply().loadouts[0].active, Gear::SPADE);
    key(Key::B);
    EXPECT_TRUE(s->panel->is_visible());
    EXPECT_TRUE(m->blocks_shooting());
    EXPECT_TRUE(m->runner()->weapon_input_blocked);
    // Escape with the panel open closes it and stays; a second one leaves for the trials menu.
    key(Key::ESCAPE);
    EXPECT_FALSE(s->panel->is_visible());
    EXPECT_FALSE(m->blocks_shooting());
    frames(2);
    EXPECT_NE(mode(), nullptr);
    key(Key::ESCAPE);
    frames(2);
    EXPECT_EQ(scene(), shell::scene_ids::TRIAL_MENU);
}

TEST_F(ZombieAttackTest, AFallEndsInTheResultThatRestartsOnceOrLeaves) {
    zombie_attack* m = start();
    ASSERT_NE(m, nullptr);
    m->runner()->vitals.invulnerable = true;
    wait(62.5);
    ASSERT_FALSE(m->battle_finished());
    m->runner()->vitals.invulnerable = false;
    m->runner()->receive_hit(1000.0f, false);
    frames(2);
    ASSERT_TRUE(m->battle_finished());
    EXPECT_TRUE(m->result_screen()->is_visible());
    EXPECT_EQ(m->result_display()->get_text(), "Вас окружили");
    const int64_t w = m->wave;
    const int s = int(std::floor(m->elapsed()));
    char expected[64];
    std::snprintf(expected, sizeof expected, "Волна %d · %d:%02d", int(w), s / 60, s % 60);
    EXPECT_EQ(m->result_details()->get_text(), expected);
    EXPECT_FALSE(m->runner()->weapons_enabled);
    // The clock stops with the battle.
    const double stopped = m->elapsed();
    frames(10);
    EXPECT_DOUBLE_EQ(m->elapsed(), stopped);
    // "Заново" twice: one restart, a fresh level.
    m->restart_battle();
    EXPECT_TRUE(m->round().restarting());
    m->restart_battle();
    const ObjectId first = m->get_instance_id();
    frames(3);
    zombie_attack* again = mode();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->get_instance_id(), first);
    EXPECT_FALSE(again->battle_finished());
    EXPECT_LT(again->elapsed(), 1.0);
    // "Выйти" goes back to the trials menu.
    again->back_to_sandbox();
    frames(2);
    EXPECT_EQ(scene(), shell::scene_ids::TRIAL_MENU);
}

}  // namespace
}  // namespace style_lab_test

namespace style_lab_test {
namespace {

TEST_F(ZombieAttackTest, TheSoloFighterStepsOutOfTheHoldAndAnOnlineMatchOpensTheMode) {
    zombie_attack* m = start();
    ASSERT_NE(m, nullptr);
    // Released, the solo player (no session online) steps: "authority" alone is never set solo.
    m->set_opening_hold(true);
    EXPECT_FALSE(m->runner()->is_physics_processing());
    m->set_opening_hold(false);
    EXPECT_TRUE(m->runner()->is_physics_processing());
    coop->online = true;
    std::unique_ptr<Node> made = game->registry().instantiate(zombie_attack::SCENE_ID, *game);
    EXPECT_NE(dynamic_cast<zombie_attack*>(made.get()), nullptr);
    coop->online = false;
}

}  // namespace
}  // namespace style_lab_test

namespace style_lab_test {
namespace {

TEST_F(ZombieAttackTest, CoinsBuyAWeaponAndABuildingStandsWhereThePreviewAllows) {
    zombie_attack* m = start();
    ASSERT_NE(m, nullptr);
    zombies::Shop* s = m->shop();
    ASSERT_NE(s, nullptr);
    // Too few coins: nothing changes.
    m->select_offer(Gear::COLT);
    EXPECT_EQ(m->supply().loadouts[0].owned & (int64_t{1} << Gear::COLT), 0);
    m->supply().coins = 40;
    key(Key::B);
    ASSERT_TRUE(s->panel->is_visible());
    m->select_offer(Gear::COLT);
    EXPECT_NE(m->supply().loadouts[0].owned & (int64_t{1} << Gear::COLT), 0);
    EXPECT_EQ(m->supply().loadouts[0].active, Gear::COLT);
    EXPECT_FALSE(s->panel->is_visible());  // a bought weapon closes the panel
    // Key 1 takes the spade back.
    key(Key::KEY_1);
    EXPECT_EQ(m->supply().loadouts[0].active, Gear::SPADE);

    // A building: the placement blocks shooting, R turns it, a place it may stand takes it.
    m->select_offer(Gear::BAGS);
    EXPECT_EQ(m->build_order, Gear::BAGS);
    EXPECT_TRUE(m->blocks_shooting());
    frames(1);
    EXPECT_TRUE(m->runner()->weapon_input_blocked);
    ASSERT_TRUE(m->preview_outline().has_value());
    key(Key::R);
    EXPECT_TRUE(m->build_turned);
    const int64_t before = m->supply().coins;
    // Out of reach: refused, the placement goes on.
    m->place_order(m->runner()->get_position() + Vector2(2000, 0));
    EXPECT_EQ(m->build_order, Gear::BAGS);
    EXPECT_TRUE(m->supply().structures.empty());
    m->place_order(m->runner()->get_position() + Vector2(0, 90));
    EXPECT_EQ(m->build_order, -1);
    EXPECT_EQ(m->supply().structures.size(), 1u);
    EXPECT_LT(m->supply().coins, before);
    EXPECT_FALSE(m->blocks_shooting());
    // B during a placement cancels it and opens the panel.
    m->select_offer(Gear::BAGS);
    key(Key::B);
    EXPECT_EQ(m->build_order, -1);
    EXPECT_TRUE(s->panel->is_visible());
}

}  // namespace
}  // namespace style_lab_test
