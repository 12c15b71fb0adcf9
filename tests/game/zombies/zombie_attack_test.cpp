// The zombie attack played alone, opened as the trials menu opens it: the start, the spawn clock,
// coins and hit sounds, the spade, the weapon reports by distance, the keys with the shop, the
// fall with its result, the restart and the way back.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log_capture.h"
#include "engine/physics/physics_world2d.h"

#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/panel_container.h"
#include "engine/render/sprite2d.h"
#include "game/rig/rig_art.h"
#include "engine/render/canvas_layer.h"
#include "game/flanders/landscape.h"
#include "game/flanders/wading.h"
#include "game/models/gear.h"
#include "game/shell/core/relay.h"
#include "game/shell/core/rules.h"
#include "game/shell/screens/mobile_controls.h"
#include "game/shell/screens/platform_buttons.h"
#include "game/combat/depot_camera.h"
#include "engine/platform/os_kind.h"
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
    // An online match of `humans` players hosted here, every client ready, so the battle runs.
    zombie_attack* host(int humans) {
        coop->online = true;
        coop->authority = true;
        coop->seat = 0;
        coop->human_count = humans;
        coop->mode = std::string(shell::Relay::FIELD_MODE);
        coop->load_field_round(shell::Rules::index(shell::Rules::ZOMBIE_ATTACK));
        frames(3);
        for (int seat = 1; seat < humans; ++seat)
            coop->packet_received.emit(shell::Relay::READY_PACKET, Variant(coop->epoch), seat);
        frames(1);
        zombie_attack* m = mode();
        return m && !m->opening_hold() ? m : nullptr;
    }
    // A zombie standing at `offset` from the fighter, its own step off so it stays there.
    Zombie* zombie_at(zombie_attack& m, Vector2 offset) {
        Zombie* z = m.add_zombie(1000 + int64_t(m.zombie_ids().size()), m.runner()->get_position() + offset, m.runner());
        z->set_physics_process(false);
        return z;
    }
};

TEST_F(ZombieAttackTest, StartsAloneAtTheStartWithTheSpadeAndTheFirstWaveCard) {
    LogCapture log(true);
    zombie_attack* m = start();
    ASSERT_NE(m, nullptr);
    frames(2);
    // The lab's start-up line, with no board named in a field that has none.
    EXPECT_TRUE(log.contains(LogLevel::INFO, "Shading lab started: zombie_player_art art, configured"));
    EXPECT_FALSE(log.contains(LogLevel::INFO, "board"));
    ASSERT_EQ(m->fighters().size(), 1u);
    EXPECT_EQ(m->fighters()[0], m->runner());
    EXPECT_TRUE(m->runner()->get_position().is_equal_approx(Landscape::project(zombie_attack::START), 0.01f));
    ASSERT_EQ(m->supply().loadouts.size(), 1u);
    EXPECT_EQ(m->supply().loadouts[0].active, Gear::id(Gear::SPADE));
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
    // The card counts the last second down and turns at 25 s.
    m->runner()->vitals.invulnerable = true;
    wait(24.95 - m->elapsed());
    EXPECT_EQ(m->wave, 1);
    EXPECT_EQ(m->wave_display()->get_text(), "Волна 1  ·  0:01");
    wait(25.05 - m->elapsed());
    EXPECT_EQ(m->wave, 2);
    EXPECT_EQ(m->wave_display()->get_text(), "Волна 2  ·  0:45");
    // In wave 2 one fighter waits 3.5 s between spawns.
    std::vector<double> times;
    size_t seen = m->zombie_ids().size();
    while (times.size() < 3 && m->elapsed() < 40.0) {
        frame();
        if (m->next_zombie > int64_t(seen)) {
            times.push_back(m->elapsed());
            seen = size_t(m->next_zombie);
        }
    }
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(times[1] - times[0], 3.5, 0.02);
    EXPECT_NEAR(times[2] - times[1], 3.5, 0.02);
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
    // The clock runs down with the frames; then the next hit sounds again.
    frames(6);
    EXPECT_EQ(m->hit_audio_clock, 0.0);
    m->on_zombie_hit({0, 0}, false);
    EXPECT_NEAR(m->hit_audio_clock, zombie_attack::HIT_SOUND_GAP, 1e-9);
    // A zombie the barbed wire kills pays its coin too.
    m->runner()->vitals.invulnerable = true;
    const Vector2 spot = m->runner()->get_position() + Vector2(0, -220);
    m->supply().add_structure(0, Gear::id(Gear::WIRE), zombies::Supply::snap(spot));
    Zombie* caught = m->add_zombie(500, spot, m->runner());
    caught->speed = 0.0f;  // it stays in the wire
    wait(2.5);
    EXPECT_TRUE(caught->downed());
    EXPECT_EQ(m->supply().coins, 3);
}

TEST_F(ZombieAttackTest, TheSpadeStrikesTheNearestZombieInFrontWithinReach) {
    struct Case {
        const char* what;
        Vector2 offset;
        Vector2 direction;
        bool wire_between;
        bool hit;
    };
    const Case cases[] = {
        {"in front", {50, 0}, {1, 0}, false, true},
        {"at the edge of the cone", {50, 40}, {1, 0}, false, true},
        {"outside the cone", {30, 50}, {1, 0}, false, false},
        {"behind", {-50, 0}, {1, 0}, false, false},
        {"76 px away", {76, 0}, {1, 0}, false, false},
        {"above", {0, -50}, {0, -1}, false, true},
        {"above, barbed wire between", {0, -70}, {0, -1}, true, false},
    };
    for (const Case& c : cases) {
        zombie_attack* m = start();
        ASSERT_NE(m, nullptr) << c.what;
        // On a point of the half-cell grid the wire's cell lies halfway, its 1-cell depth clear of both.
        if (c.wire_between)
            m->runner()->set_position(Landscape::project(zombies::Supply::snap(m->runner()->get_position())));
        Zombie* z = zombie_at(*m, c.offset);
        if (c.wire_between) {
            m->supply().add_structure(0, Gear::id(Gear::WIRE),
                                      zombies::Supply::snap(m->runner()->get_position() + c.offset * 0.5f));
            frames(2);
        }
        m->shovel_contact(0, c.direction);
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
    m->supply().loadouts[0].active = Gear::id(Gear::COLT);
    EXPECT_FALSE(m->shovel_attack(far->get_position(), false, 0));
}

TEST_F(ZombieAttackTest, ReportsPlayByTheListenersDistance) {
    zombie_attack* m = start();
    ASSERT_NE(m, nullptr);
    const Vector2 here = m->runner()->get_global_position();
    // Another seat's report: d = smoothstep(270, 610, distance); the third-person sound while
    // d < 0.99 at −15.5 + 20·log10(1 − d) dB, the distant one while d > 0.01 at −15.5 + 20·log10(d).
    struct Sound {
        std::string view;
        float db;
    };
    struct Case {
        float distance;
        std::vector<Sound> sounds;
    };
    const Case cases[] = {
        {0.0f, {{"tp", -15.5f}}},
        {200.0f, {{"tp", -15.5f}}},
        {270.0f, {{"tp", -15.5f}}},
        {285.0f, {{"tp", -15.5494f}}},
        {300.0f, {{"tp", -15.6931f}, {"dist", -48.6585f}}},
        {440.0f, {{"tp", -21.5206f}, {"dist", -21.5206f}}},
        {595.0f, {{"dist", -15.5494f}}},
        {610.0f, {{"dist", -15.5f}}},
        {700.0f, {{"dist", -15.5f}}},
    };
    for (const Case& c : cases) {
        m->play_weapon_report(1, Gear::id(Gear::ENFIELD), here + Vector2(c.distance, 0), 1.0f);
        ASSERT_EQ(m->last_report.size(), c.sounds.size()) << c.distance;
        for (size_t i = 0; i < c.sounds.size(); ++i) {
            EXPECT_EQ(m->last_report[i].first, "assets/dev/british_trail/zombie_enfield_" + c.sounds[i].view + ".wav")
                << c.distance;
            EXPECT_NEAR(m->last_report[i].second, c.sounds[i].db, 1e-3) << c.distance;
        }
    }
    // The own seat hears the first-person report; the spade has none.
    m->play_weapon_report(0, Gear::id(Gear::ENFIELD), here, 1.0f);
    ASSERT_EQ(m->last_report.size(), 1u);
    EXPECT_EQ(m->last_report[0].first, "assets/dev/british_trail/zombie_enfield_fp.wav");
    EXPECT_FLOAT_EQ(m->last_report[0].second, -14.0f);
    m->play_weapon_report(0, Gear::id(Gear::SPADE), here, 1.0f);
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
    EXPECT_EQ(m->supply().loadouts[0].active, Gear::id(Gear::SPADE));
    key(Key::B);
    EXPECT_TRUE(s->panel->is_visible());
    EXPECT_TRUE(m->blocks_shooting());
    EXPECT_TRUE(m->runner()->gate.input_blocked);
    // A number key for an owned weapon takes it and shuts the panel; R with no order passes on.
    m->supply().coins = 10;
    m->select_offer(Gear::id(Gear::COLT));
    key(Key::KEY_1);
    key(Key::B);
    ASSERT_TRUE(s->panel->is_visible());
    key(Key::KEY_2);
    EXPECT_EQ(m->supply().loadouts[0].active, Gear::id(Gear::COLT));
    EXPECT_FALSE(s->panel->is_visible());
    EXPECT_FALSE(m->runner()->gate.input_blocked);
    key(Key::R);
    EXPECT_FALSE(m->build_turned);
    key(Key::B);
    ASSERT_TRUE(s->panel->is_visible());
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

TEST_F(ZombieAttackTest, OnceTheFighterIsDownTheModesKeysAreIgnoredAndEscapeLeaves) {
    zombie_attack* m = start();
    ASSERT_NE(m, nullptr);
    zombies::Shop* s = m->shop();
    m->supply().coins = 10;
    m->select_offer(Gear::id(Gear::COLT));
    ASSERT_EQ(m->supply().loadouts[0].active, Gear::id(Gear::COLT));
    m->runner()->receive_hit(1000.0f, false);
    frames(2);
    ASSERT_TRUE(m->battle_finished());
    key(Key::B);
    EXPECT_FALSE(s->panel->is_visible());
    key(Key::KEY_1);
    EXPECT_EQ(m->supply().loadouts[0].active, Gear::id(Gear::COLT));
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
    // The fall shows: the model art gives way to the fighter's own, and the card keeps off it.
    frames(10);
    Runner* fallen = m->runner();
    EXPECT_FALSE(m->soldier()->is_visible());
    const bool own_art = (fallen->rig_art && fallen->rig_art->is_visible() && fallen->rig_art->get_self_modulate().a == 1.0f) ||
                         (fallen->sprite->is_visible() && fallen->sprite->get_self_modulate().a == 1.0f);
    EXPECT_TRUE(own_art);
    const Transform2D to_screen = m->get_canvas_transform();
    const Vector2 feet = to_screen.xform(fallen->get_global_position());
    const Vector2 head = to_screen.xform(fallen->get_global_position() - Vector2(0, zombie_attack::FIGURE_HEIGHT));
    const Rect2 figure(head - Vector2(30, 0), Vector2(60, feet.y - head.y));
    ASSERT_NE(m->result_card(), nullptr);
    EXPECT_FALSE(m->result_card()->get_global_rect().intersects(figure));
    const int64_t w = m->wave;
    const int s = int(std::floor(m->elapsed()));
    char expected[64];
    std::snprintf(expected, sizeof expected, "Волна %d · %d:%02d", int(w), s / 60, s % 60);
    EXPECT_EQ(m->result_details()->get_text(), expected);
    EXPECT_FALSE(m->runner()->gate.weapons_enabled);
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
    m->select_offer(Gear::id(Gear::COLT));
    EXPECT_EQ(m->supply().loadouts[0].owned & (int64_t{1} << Gear::id(Gear::COLT)), 0);
    m->supply().coins = 40;
    key(Key::B);
    ASSERT_TRUE(s->panel->is_visible());
    m->select_offer(Gear::id(Gear::COLT));
    EXPECT_NE(m->supply().loadouts[0].owned & (int64_t{1} << Gear::id(Gear::COLT)), 0);
    EXPECT_EQ(m->supply().loadouts[0].active, Gear::id(Gear::COLT));
    EXPECT_FALSE(s->panel->is_visible());  // a bought weapon closes the panel
    // Key 1 takes the spade back.
    key(Key::KEY_1);
    EXPECT_EQ(m->supply().loadouts[0].active, Gear::id(Gear::SPADE));

    // A building: the placement blocks shooting, R turns it, a place it may stand takes it.
    m->select_offer(Gear::id(Gear::BAGS));
    EXPECT_EQ(m->build_order, Gear::id(Gear::BAGS));
    EXPECT_TRUE(m->blocks_shooting());
    frames(1);
    EXPECT_TRUE(m->runner()->gate.input_blocked);
    ASSERT_TRUE(m->preview_outline().has_value());
    key(Key::R);
    EXPECT_TRUE(m->build_turned);
    const int64_t before = m->supply().coins;
    // Out of reach: refused, the placement goes on.
    m->place_order(m->runner()->get_position() + Vector2(2000, 0));
    EXPECT_EQ(m->build_order, Gear::id(Gear::BAGS));
    EXPECT_TRUE(m->supply().structures.empty());
    m->place_order(m->runner()->get_position() + Vector2(0, 90));
    EXPECT_EQ(m->build_order, -1);
    EXPECT_EQ(m->supply().structures.size(), 1u);
    EXPECT_LT(m->supply().coins, before);
    EXPECT_FALSE(m->blocks_shooting());
    // B during a placement cancels it and opens the panel.
    m->select_offer(Gear::id(Gear::BAGS));
    key(Key::B);
    EXPECT_EQ(m->build_order, -1);
    EXPECT_TRUE(s->panel->is_visible());
}

}  // namespace
}  // namespace style_lab_test

namespace style_lab_test {
namespace {

TEST_F(ZombieAttackTest, NoSpawnAtTheCapsAndAFailedAttemptComesAgainSoon) {
    struct Case {
        const char* what;
        int living;
        int fallen;
        bool spawns;
    };
    const Case cases[] = {
        {"63 living", 63, 0, true},
        {"64 living", 64, 0, false},
        {"60 living and 59 fallen", 60, 59, true},
        {"60 living and 60 fallen: 120 bodies", 60, 60, false},
    };
    for (const Case& c : cases) {
        zombie_attack* m = start();
        ASSERT_NE(m, nullptr) << c.what;
        m->runner()->vitals.invulnerable = true;
        for (int i = 0; i < c.living + c.fallen; ++i) {
            Zombie* z = zombie_at(*m, {30, 0});
            if (i >= c.living) z->receive_hit(float(Zombie::HEALTH));
        }
        frames(1);
        const size_t before = m->zombie_ids().size();
        m->spawn_left = 1e-3;
        frame();
        EXPECT_EQ(m->zombie_ids().size(), before + (c.spawns ? 1 : 0)) << c.what;
        // After a failed attempt the next one comes 0.45 s later, not after a whole interval.
        if (!c.spawns) { EXPECT_NEAR(m->spawn_left, zombies::ZombieWaves::FAILED_SPAWN_WAIT, 0.02) << c.what; }
    }
}

TEST_F(ZombieAttackTest, ZombiesComeOutOfSightOrAtTheEdgeWhenTheViewHoldsTheWholeField) {
    struct Case {
        const char* what;
        float zoom;  // none: the camera as it starts
        bool at_edge;
    };
    const Case cases[] = {
        {"the opening view", 0.0f, false},
        {"a view over the whole field", 0.12f, true},
    };
    for (const Case& c : cases) {
        zombie_attack* m = start();
        ASSERT_NE(m, nullptr) << c.what;
        if (c.zoom > 0.0f) {
            m->camera()->minimum_zoom = c.zoom;
            m->camera()->show_cinematic({0, 0}, c.zoom);
            frames(2);
            const Rect2 view = m->camera_view();
            for (Vector2 site : m->spawn_sites) ASSERT_TRUE(view.has_point(site)) << c.what;
        }
        m->spawn_left = 1e-3;
        frame();
        ASSERT_EQ(m->zombie_ids().size(), 1u) << c.what;
        const Vector2 at = m->zombies()[0]->get_position();
        const bool edge = std::find(m->edge_sites.begin(), m->edge_sites.end(), at) != m->edge_sites.end();
        EXPECT_TRUE(std::find(m->spawn_sites.begin(), m->spawn_sites.end(), at) != m->spawn_sites.end()) << c.what;
        if (c.at_edge) {
            EXPECT_TRUE(edge) << c.what;
        } else {
            EXPECT_FALSE(m->camera_view().grow(zombies::ZombieWaves::SPAWN_VIEW_PADDING).has_point(at)) << c.what;
        }
    }
}

TEST_F(ZombieAttackTest, TheLevelsZombieBesideFallsToTheHeldSpade) {
    game_args = {std::string(zombie_attack::BESIDE_ARG)};
    StyleLabTest::SetUp();
    zombie_attack* m = start();
    ASSERT_NE(m, nullptr);
    // It stands on the fighter's right under the first id; the clock's zombies come after it.
    ASSERT_EQ(m->zombie_ids().size(), 1u);
    Zombie* z = m->zombie(0);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(m->next_zombie, 1);
    EXPECT_LT(z->get_position().distance_to(m->runner()->get_position() + zombie_attack::BESIDE), 20.0f);
    // The fire button held with the cursor on that side: two swings, one kill, one coin.
    move_mouse(m->get_canvas_transform().xform(m->runner()->get_position() + Vector2(160, -35)));
    input().action_press("fire");
    for (int i = 0; i < 180 && !z->downed(); ++i) frame();
    input().action_release("fire");
    EXPECT_TRUE(z->downed());
    EXPECT_EQ(m->supply().coins, 1);
    EXPECT_GE(m->shot_counts[0], 2);
}

TEST_F(ZombieAttackTest, OnATouchScreenTheCardSitsBesideTheToolbarAndNoPanelIsLaidOut) {
    shell::PlatformButtons::Device android;
    android.os = OsKind::ANDROID;
    game->set_service(std::make_unique<shell::PlatformButtons::Device>(android));
    zombie_attack* m = start();
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->touch_play());
    EXPECT_TRUE(m->shop()->touch_mode);
    const shell::PlatformButtons* bar = m->mobile()->get_toolbar();
    ASSERT_TRUE(bar && bar->row());
    EXPECT_NEAR(m->wave_card()->get_global_rect().end().x, bar->row()->get_global_position().x - 10.0f, 0.5f)
        << "from the start";
    // The touch layer lays the lab's lists out after preparing the screen: this mode has none.
    m->layout_controls();
    tree().get_root()->as_viewport()->set_size({1000, 600});
    frames(2);
    EXPECT_EQ(m->main_scroll(), nullptr);
    EXPECT_EQ(m->pistol_scroll(), nullptr);
    EXPECT_EQ(m->panel(), nullptr);
    const shell::PlatformButtons* toolbar = m->mobile()->get_toolbar();
    ASSERT_TRUE(toolbar && toolbar->row());
    const Rect2 card = m->wave_card()->get_global_rect();
    EXPECT_NEAR(card.end().x, toolbar->row()->get_global_position().x - 10.0f, 0.5f);
    EXPECT_NEAR(card.position.y, toolbar->row()->get_global_position().y, 0.5f);
    // The result's buttons are finger-sized.
    m->runner()->receive_hit(1000.0f, false);
    frames(2);
    ASSERT_TRUE(m->battle_finished());
    for (const char* name : {"Restart", "Leave"}) {
        auto* button = dynamic_cast<Button*>(m->result_screen()->find_child(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->get_custom_minimum_size(), Vector2(64, 64)) << name;
    }
}

}  // namespace
}  // namespace style_lab_test

namespace style_lab_test {
namespace {

// One to three seats (solo, or hosting one or two clients): the row of fighters at the start, the
// wait between spawns and the result's title.
TEST_F(ZombieAttackTest, TheSeatsSetTheRowTheSpawnWaitAndTheResultTitle) {
    struct Case {
        int seats;
        std::vector<float> row;  // x of each seat from the projected start
        double wait;
        const char* title;
    };
    const Case cases[] = {
        {1, {0.0f}, 3.65, "Вас окружили"},
        {2, {-21.0f, 21.0f}, 3.65 / 1.35, "Отряд погиб"},
        {3, {-42.0f, 0.0f, 42.0f}, 3.65 / 1.7, "Отряд погиб"},
    };
    for (const Case& c : cases) {
        StyleLabTest::SetUp();
        zombie_attack* m = c.seats == 1 ? start() : host(c.seats);
        ASSERT_NE(m, nullptr) << c.seats;
        ASSERT_EQ(m->fighters().size(), size_t(c.seats));
        for (int seat = 0; seat < c.seats; ++seat)
            EXPECT_TRUE(m->fighter(seat)->get_position().is_equal_approx(
                Landscape::project(zombie_attack::START) + Vector2(c.row[size_t(seat)], 0), 0.01f))
                << c.seats << " seats, seat " << seat;
        for (Node2D* f : m->fighters()) dynamic_cast<Runner*>(f)->vitals.invulnerable = true;
        std::vector<double> times;
        for (int64_t seen = m->next_zombie; times.size() < 3 && m->elapsed() < 12.0;) {
            frame();
            if (m->next_zombie > seen) {
                times.push_back(m->elapsed());
                seen = m->next_zombie;
            }
        }
        ASSERT_EQ(times.size(), 3u) << c.seats;
        EXPECT_NEAR(times[0], zombies::ZombieWaves::FIRST_SPAWN, 0.02) << c.seats;
        EXPECT_NEAR(times[1] - times[0], c.wait, 0.02) << c.seats;
        EXPECT_NEAR(times[2] - times[1], c.wait, 0.02) << c.seats;
        // Every fighter falls: only the last fall ends the battle.
        for (int seat = 0; seat < c.seats; ++seat) {
            EXPECT_FALSE(m->battle_finished()) << c.seats;
            auto* f = dynamic_cast<Runner*>(m->fighter(seat));
            f->vitals.invulnerable = false;
            f->receive_hit(1000.0f, false);
        }
        frames(2);
        ASSERT_TRUE(m->battle_finished()) << c.seats;
        EXPECT_EQ(m->result_display()->get_text(), c.title) << c.seats;
        const int s = int(std::floor(m->elapsed()));
        char expected[64];
        std::snprintf(expected, sizeof expected, "Волна 1 · %d:%02d", s / 60, s % 60);
        EXPECT_EQ(m->result_details()->get_text(), expected) << c.seats;
    }
}

}  // namespace
}  // namespace style_lab_test

namespace style_lab_test {
namespace {

// The river's hooks the mode hands out: the depth, the pace in the water, what the waterline cuts
// and how far below it a corpse sinks as its fall plays.
TEST_F(ZombieAttackTest, InTheRiverFightersWadeSlowerAndACorpseSinksAsItFalls) {
    zombie_attack* m = start();
    ASSERT_NE(m, nullptr);
    const Vector2 mid_stream = Landscape::project({float(Landscape::river_center(8.0)), 8.0f});
    const Vector2 bridge = Landscape::project({float(Landscape::river_center(Landscape::BRIDGE_V)), float(Landscape::BRIDGE_V)});
    const Vector2 land = m->runner()->get_position();
    EXPECT_GT(m->water_depth(mid_stream), 0.9);
    EXPECT_EQ(m->water_depth(bridge), 0.0) << "the footbridge is dry";
    EXPECT_EQ(m->water_depth(land), 0.0);
    EXPECT_NEAR(m->terrain_speed(mid_stream), flanders::Wading::shallows_speed(m->water_depth(mid_stream)), 1e-9);
    EXPECT_LT(m->terrain_speed(mid_stream), 0.6);
    EXPECT_EQ(m->terrain_speed(land), 1.0);
    // Fighters and zombies take the pace from the mode.
    ASSERT_TRUE(m->runner()->hooks.terrain_speed);
    EXPECT_NEAR(m->runner()->hooks.terrain_speed(mid_stream), m->terrain_speed(mid_stream), 1e-6);

    flanders::Wading* wading = nullptr;
    for (Node* child : m->get_children())
        if (auto* w = dynamic_cast<flanders::Wading*>(child)) wading = w;
    ASSERT_NE(wading, nullptr);
    EXPECT_TRUE(wading->keep_downed_submerged);
    // The waterline cuts a zombie's body, and the fighter's model art with its own art's children.
    Zombie* z = zombie_at(*m, {0, -300});
    EXPECT_EQ(wading->sprites_of(*z), std::vector<Node*>{z->body});
    ASSERT_TRUE(z->terrain_speed);
    EXPECT_NEAR(z->terrain_speed(mid_stream), m->terrain_speed(mid_stream), 1e-6);
    const std::vector<Node*> cut = wading->sprites_of(*m->runner());
    ASSERT_FALSE(cut.empty());
    EXPECT_EQ(cut.front(), m->soldier());
    EXPECT_EQ(cut.size(), 1 + m->runner()->art->get_children().size());

    const double d = 0.5, line = flanders::Wading::water_height(d);
    EXPECT_EQ(wading->submerged_height(*z, d), line) << "standing";
    z->receive_hit(float(Zombie::HEALTH));
    struct Pose {
        int pose;
        double sunk;
    };
    // pose 22 + 16 × fall + step; p = step / 15; the corpse sinks 80 × smoothstep(0.37, 1, p).
    for (const Pose p : {Pose{22, 0.0}, Pose{22 + 5, 0.0}, Pose{22 + 16 + 8, 13.3435}, Pose{22 + 32 + 15, 80.0}}) {
        z->set_frame(p.pose);
        EXPECT_NEAR(wading->submerged_height(*z, d), line + p.sunk, 1e-3) << p.pose;
    }
}

}  // namespace
}  // namespace style_lab_test

namespace style_lab_test {
namespace {

// Round after round in one game, by "Заново" and by leaving with Escape for the trials menu and
// coming back: each starts as the first did. Nothing of the last round stays behind: no zombie, no
// building, no physics body; a building may stand on open ground beside the fighter; a zombie set
// near him walks up and takes his health.
TEST_F(ZombieAttackTest, EveryRestartAndReturnStartsAFreshRoundThatPlaysLikeTheFirst) {
    zombie_attack* m = start();
    ASSERT_NE(m, nullptr);
    // The bodies of the level's own scenery: each round's space (the battle's viewport) holds as many.
    ASSERT_NE(PhysicsWorld2D::of(*m), nullptr);
    const size_t opening_objects = PhysicsWorld2D::of(*m)->get_object_count();
    const Vector2 open_ground{0.0f, 90.0f};
    enum class Way { RESTART, LEAVE };
    const Way ways[] = {Way::RESTART, Way::RESTART, Way::LEAVE, Way::RESTART, Way::LEAVE, Way::LEAVE, Way::RESTART};
    for (size_t round = 0; round <= std::size(ways); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_NE(m, nullptr);
        ASSERT_FALSE(m->battle_finished());
        EXPECT_TRUE(m->zombie_ids().empty());
        EXPECT_TRUE(tree().get_nodes_in_group(Zombie::GROUP).empty());
        EXPECT_TRUE(m->supply().structures.empty());
        PhysicsWorld2D* space = PhysicsWorld2D::of(*m);
        ASSERT_NE(space, nullptr);
        EXPECT_EQ(space->get_object_count(), opening_objects);
        Runner* fighter = m->runner();
        ASSERT_NE(fighter, nullptr);
        frames(30);  // out of the opening hold

        // The preview's test passes on open ground, and each purchase stands there: a round leaves
        // bags, wire and a barrel (whose exit handler holds the supply) behind.
        m->supply().coins = 40;
        const std::pair<Gear::Buy, Vector2> buildings[] = {
            {Gear::Buy::BAGS, open_ground}, {Gear::Buy::WIRE, {170.0f, -10.0f}}, {Gear::Buy::BARREL, {-120.0f, 60.0f}}};
        for (const auto& [item, offset] : buildings) {
            const int64_t id = Gear::id(item);
            SCOPED_TRACE("building " + std::to_string(id));
            EXPECT_TRUE(m->supply().can_build(0, id, zombies::Supply::snap(fighter->get_position() + offset)));
            m->select_offer(id);
            ASSERT_TRUE(m->preview_outline().has_value());
            m->place_order(fighter->get_position() + offset);
            EXPECT_EQ(m->build_order, -1);
        }
        EXPECT_EQ(m->supply().structures.size(), std::size(buildings));

        // A zombie beside the fighter goes for him and hurts him.
        const float health = fighter->vitals.health();
        Zombie* z = m->add_zombie(1000, fighter->get_position() + Vector2(-90.0f, -20.0f), fighter);
        ASSERT_NE(z, nullptr);
        const float distance = z->get_position().distance_to(fighter->get_position());
        wait(4.0);
        ASSERT_NE(m->zombie(1000), nullptr);
        EXPECT_LT(z->get_position().distance_to(fighter->get_position()), distance);
        EXPECT_LT(fighter->vitals.health(), health);
        wait(6.0);  // the clock's zombies join in

        if (round == std::size(ways)) break;
        const ObjectId previous = m->get_instance_id();
        if (ways[round] == Way::RESTART) {
            fighter->vitals.invulnerable = false;
            fighter->receive_hit(1000.0f, false);
            frames(2);
            ASSERT_TRUE(m->battle_finished());
            m->restart_battle();
            frames(3);
        } else {
            key(Key::ESCAPE);
            frames(3);
            ASSERT_EQ(scene(), shell::scene_ids::TRIAL_MENU);
            m = start();
        }
        m = mode();
        ASSERT_NE(m, nullptr);
        EXPECT_NE(m->get_instance_id(), previous);
    }
}

}  // namespace
}  // namespace style_lab_test
