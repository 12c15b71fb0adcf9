// The fighter in the small battle world: health, downing and respawn, wire, throws, remote input,
// the fire decision per weapon and the shot's trace and damage.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "battle_world.h"
#include "engine/input/input.h"
#include "engine/render/sprite2d.h"
#include "engine/scene/input_event.h"
#include "game/combat/touch_aim.h"
#include "game/rig/battle_throw.h"
#include "game/rig/rig_art.h"
#include "game/rig/sprite_mount.h"
#include "game/shell/core/arena.h"

using namespace combat_test;

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr double STEP = 1.0 / 60.0;

// Loadout ids.
constexpr int LEWIS = 0;
constexpr int SCOPED_ENFIELD = 1;
constexpr int WEBLEY = 2;
constexpr int ENFIELD = 5;

// A receiver whose head every shot finds.
class HeadTarget : public Soldier {
  public:
    bool is_headshot_trace(Vector2, Vector2, bool) override { return true; }
};

// A barracks of one side: a solid body the wall ray meets.
class Barracks : public StaticBody2D, public HitReceiver {
  public:
    int team = 0;
    float default_damage() const override { return 1.0f; }
    int get_team() const override { return team; }

  protected:
    void take_hit(float, bool) override {}
};

// A fighter driven like a peer's: every field refreshed as one input packet would.
void packet(Runner& r, Vector2 direction, Vector2 aim, bool fire) {
    r.remote.direction = direction;
    r.remote.aim = aim;
    r.remote.fire = fire;
    r.remote.time = 0.45f;
}

// A peer's rifleman in the small world, its shots counted.
struct RemoteRifleman {
    BattleWorld w;
    Runner* r = w.runner({300, 300}, ENFIELD);
    int shots = 0;
    RemoteRifleman() {
        r->remote.controlled = true;
        r->weapon_fired.connect([this] { ++shots; });
        w.frames(1);
    }
};

std::shared_ptr<Round> last_round(BattleWorld& w) {
    return w.effects->get_rounds().empty() ? nullptr : w.effects->get_rounds().back();
}

}  // namespace

TEST(Runner, DownsOnceAndRespawnRestoresItsLayers) {
    BattleWorld w;
    Runner* r = w.runner({300, 300});
    r->configure_team(0);
    w.frames(1);
    const uint32_t layer = r->alive_layer, mask = r->alive_mask;
    ASSERT_NE(layer, 0u);
    int deaths = 0;
    r->died.connect([&deaths] { ++deaths; });

    // What a hit of nothing, a negative or non-finite one, or one on an invulnerable fighter does: nothing.
    for (float d : {-3.0f, NaN}) r->receive_hit(d);
    r->vitals.invulnerable = true;
    r->receive_hit(50.0f);
    r->vitals.invulnerable = false;
    EXPECT_EQ(r->vitals.health(), Runner::MAX_HEALTH);
    EXPECT_EQ(r->state.hit_glow, 0.0f);
    r->receive_hit(0.0f, false);  // the fighter's own default hit
    EXPECT_FLOAT_EQ(r->vitals.health(), Runner::MAX_HEALTH - Runner::HIT_DAMAGE);

    // Two lethal hits in one step: one death.
    r->vitals.set_health(4.0f);
    r->receive_hit(30.0f, false);
    r->receive_hit(30.0f, false);
    EXPECT_TRUE(r->vitals.downed());
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(r->restore_health(50.0f));
    // The body keeps its layers until the physics step is over.
    EXPECT_EQ(r->get_collision_layer(), layer);
    w.frames(2);
    EXPECT_EQ(r->get_collision_layer(), 0u);
    EXPECT_EQ(r->get_collision_mask(), 0u);
    EXPECT_EQ(r->team_target->get_collision_layer(), 0u);
    EXPECT_EQ(r->sprite->get_frame(), 0);
    w.frames(20);
    EXPECT_EQ(r->sprite->get_frame(), 3);  // the fall has reached its last frame

    r->set_position({500, 340});
    r->remote.fire = true;
    r->respawn();
    EXPECT_FALSE(r->vitals.downed());
    EXPECT_EQ(r->vitals.health(), r->vitals.max_health());
    EXPECT_EQ(r->get_position(), Vector2(300, 300));
    EXPECT_FALSE(r->remote.fire);
    w.frames(2);
    EXPECT_EQ(r->get_collision_layer(), layer);
    EXPECT_EQ(r->get_collision_mask(), mask);
    EXPECT_EQ(r->team_target->get_collision_layer(), Runner::TEAM_HIT_LAYERS[0]);
    EXPECT_FALSE(r->restore_health(5.0f));  // full already
    r->receive_hit(20.0f, false);
    EXPECT_TRUE(r->restore_health(5.0f));
    EXPECT_FLOAT_EQ(r->vitals.health(), 85.0f);
    EXPECT_EQ(deaths, 1);
}

TEST(Runner, WireSlowsAndWoundsThroughCover) {
    BattleWorld w;
    // The wire strip from x 380 on, with a full sandbag post beside it.
    auto* wire = w.wall({460, 300}, {160, 60});
    wire->set_collision_layer(Runner::WIRE_LAYER);
    w.sandbags({400, 330}, 3);
    Runner* r = w.runner({300, 300});
    r->remote.controlled = true;
    w.frames(1);

    // Open ground first: full speed.
    packet(*r, {1, 0}, {900, 300}, false);
    w.frames(10);
    EXPECT_NEAR(r->get_real_velocity().x, r->movement.run_speed, 0.5f);
    // Walk into the wire: a quarter of the speed.
    for (int i = 0; i < 60 && r->get_position().x < 400.0f; ++i) {
        packet(*r, {1, 0}, {900, 300}, false);
        w.frames(1);
    }
    ASSERT_GE(r->get_position().x, 390.0f);
    packet(*r, {1, 0}, {900, 300}, false);
    w.frames(1);
    EXPECT_NEAR(r->get_real_velocity().x, r->movement.run_speed * Runner::WIRE_SPEED_MULTIPLIER, 0.5f);

    // Standing in it: 2.5 every half second, not cut by the bags.
    float before = r->vitals.health();
    packet(*r, {}, {900, 300}, false);
    w.frames(60);
    float taken = before - r->vitals.health();
    EXPECT_NEAR(taken, 2.0f * Runner::WIRE_DAMAGE, Runner::WIRE_DAMAGE + 0.01f);
    EXPECT_EQ(std::fmod(taken, Runner::WIRE_DAMAGE), 0.0f);
    // Wire alone downs a fighter.
    r->vitals.set_health(2.0f);
    w.frames(40);
    EXPECT_TRUE(r->vitals.downed());
}

TEST(Runner, MedicThrowsMedkitsShortAndSlowGrenadiersThrowOnTheSpot) {
    struct Case {
        int loadout;
        bool medkit;
        float cooldown;
    };
    for (Case c : {Case{WEBLEY, true, Runner::MEDKIT_COOLDOWN}, Case{ENFIELD, false, Runner::GRENADE_COOLDOWN}}) {
        SCOPED_TRACE(c.loadout);
        BattleWorld w;
        Runner* r = w.runner({300, 300}, c.loadout);
        int thrown = 0;
        r->grenade_thrown.connect([&thrown] { ++thrown; });
        w.frames(1);
        const Vector2 target{620, 360};
        r->try_throw_grenade(target);
        EXPECT_TRUE(r->is_throwing());
        EXPECT_EQ(r->throws.throw_underfoot, c.medkit);
        EXPECT_FLOAT_EQ(r->throws.grenade_cooldown, c.cooldown);
        for (int i = 0; i < 40 && thrown == 0; ++i) w.frames(1);
        ASSERT_EQ(thrown, 1);
        const auto& flying = c.medkit ? w.effects->get_medkit_throws() : w.effects->get_grenades();
        ASSERT_EQ(flying.size(), 1u);
        Vector2 landing = flying[0]->landing;
        w.frames(40);
        EXPECT_FALSE(r->is_throwing());
        EXPECT_EQ(thrown, 1);
        if (c.medkit) {
            float reach = (shell::Arena::to_layout(landing) - shell::Arena::to_layout(r->get_position())).length();
            EXPECT_NEAR(reach, rig::BattleThrow::MAX_SHORT_DISTANCE, 0.5f);
        } else {
            EXPECT_EQ(landing, target);
        }
        // The next throw waits for the cooldown; a request a hair before its end counts.
        r->try_throw_grenade(target);
        EXPECT_FALSE(r->is_throwing());
        r->throws.grenade_cooldown = Runner::GRENADE_READY_EPSILON;
        r->try_throw_grenade(target);
        EXPECT_TRUE(r->is_throwing());
    }
}

TEST(Runner, AGermanStandsToThrowAndABritonThrowsOnTheMove) {
    for (int side : {0, 1}) {
        SCOPED_TRACE(side);
        BattleWorld w;
        Runner* r = w.runner({300, 300}, ENFIELD);
        r->configure_team(side);
        r->remote.controlled = true;
        w.frames(1);
        packet(*r, {0, 1}, {300, 600}, false);
        w.frames(10);
        r->try_throw_grenade({300, 600});
        ASSERT_TRUE(r->is_throwing());
        packet(*r, {0, 1}, {300, 600}, false);
        w.frames(4);
        if (side == 1)
            EXPECT_EQ(r->get_real_velocity(), Vector2());
        else
            EXPECT_NEAR(r->get_real_velocity().y, r->movement.run_speed, 0.5f);
        EXPECT_EQ(r->throws.throw_stride >= 0.0f, side == 0);
    }
}

TEST(Runner, RemoteFighterStopsAfterItsPacketsAndStillFiresAQueuedTap) {
    RemoteRifleman peer;
    BattleWorld& w = peer.w;
    Runner* r = peer.r;
    int& shots = peer.shots;

    packet(*r, {1, 0}, {900, 300}, true);
    w.frames(20);  // 0.33 s: still within the packet
    EXPECT_GT(r->get_real_velocity().x, 100.0f);
    int fired = shots;
    EXPECT_GE(fired, 1);
    w.frames(15);  // past 0.45 s without a packet
    EXPECT_EQ(r->remote.time, 0.0f);
    EXPECT_EQ(r->get_real_velocity(), Vector2());
    int stopped = shots;
    w.frames(60);
    EXPECT_EQ(shots, stopped);

    // A tap queued with no fresh input still goes off, toward its own point.
    r->weapon.tap_pending = true;
    r->weapon.tap_target = {300, 600};
    w.frames(2);
    EXPECT_EQ(shots, stopped + 1);
    EXPECT_FALSE(r->weapon.tap_pending);
    ASSERT_NE(last_round(w), nullptr);
    EXPECT_GT(last_round(w)->direction.y, 0.9f);
    // A grenade asked for with no valid input is dropped, not thrown later.
    r->remote.grenade = true;
    r->remote.grenade_target = {400, 300};
    w.frames(1);
    EXPECT_FALSE(r->remote.grenade);
    EXPECT_FALSE(r->is_throwing());
}

TEST(Runner, RemoteInputIsTakenBounded) {
    BattleWorld w;
    Runner* r = w.runner({300, 300}, ENFIELD);
    r->remote.controlled = true;
    w.frames(1);

    // An over-long move vector runs at full speed, no faster; a non-finite one stands still.
    packet(*r, {40, 0}, {900, 300}, false);
    w.frames(5);
    EXPECT_NEAR(r->get_real_velocity().length(), r->movement.run_speed, 0.5f);
    packet(*r, {NaN, 1}, {900, 300}, false);
    w.frames(2);
    EXPECT_EQ(r->get_real_velocity(), Vector2());
    EXPECT_TRUE(r->get_position().is_finite());

    // A non-finite aim: the shot goes at the last good one.
    packet(*r, {}, {NaN, NaN}, true);
    w.frames(1);
    ASSERT_NE(last_round(w), nullptr);
    EXPECT_TRUE(last_round(w)->end.is_finite());
    EXPECT_GT(last_round(w)->direction.x, 0.9f);
    packet(*r, {}, {900, 300}, false);

    // A grenade target that is no point is not thrown; a far one lands no farther than a local
    // throw can reach: the screen around the fighter.
    r->remote.grenade = true;
    r->remote.grenade_target = {NaN, 0};
    w.frames(1);
    EXPECT_FALSE(r->is_throwing());
    r->remote.grenade = true;
    r->remote.grenade_target = {1.0e9f, -1.0e9f};
    r->remote.time = 0.45f;
    w.frames(40);
    ASSERT_EQ(w.effects->get_grenades().size(), 1u);
    Vector2 landing = w.effects->get_grenades()[0]->landing;
    Vector2 feet = r->get_position();
    EXPECT_LE(std::fabs(landing.x - feet.x), 640.5f);
    EXPECT_LE(std::fabs(landing.y - feet.y), 360.5f);
    EXPECT_GT(landing.x - feet.x, 600.0f);
}

TEST(Runner, TapDuringCooldownFiresOnceAtTheTappedPoint) {
    RemoteRifleman peer;
    BattleWorld& w = peer.w;
    Runner* r = peer.r;
    int& shots = peer.shots;
    packet(*r, {}, {900, 300}, false);
    r->weapon.tap_pending = true;
    r->weapon.tap_target = {900, 300};
    w.frames(1);
    ASSERT_EQ(shots, 1);
    ASSERT_GT(r->weapon.cooldown, 0.3f);
    // Two taps during the cooldown, at a point below; the aim stays to the right.
    for (int i = 0; i < 2; ++i) {
        r->weapon.tap_pending = true;
        r->weapon.tap_target = {310, 700};
        packet(*r, {}, {900, 300}, false);
        w.frames(5);
        EXPECT_EQ(shots, 1);
    }
    for (int i = 0; i < 30; ++i) {
        packet(*r, {}, {900, 300}, false);
        w.frames(1);
    }
    EXPECT_EQ(shots, 2);
    ASSERT_NE(last_round(w), nullptr);
    EXPECT_GT(last_round(w)->direction.y, 0.9f);  // toward the tapped point, not the aim
}

TEST(Runner, SidearmRepeatsOnlyForAssistBotsAndTuning) {
    struct Case {
        const char* who;
        bool remote, bot, auto_fire, tuned;
        bool repeats;
        int once;  // shots without repeat: a human's press queues one, a held peer trigger none
    };
    const Case cases[] = {
        {"human holding fire", false, false, false, false, false, 1},
        {"human with auto-repeat tuning", false, false, false, true, true, 0},
        {"bot", true, true, false, false, true, 0},
        {"peer with aim assist", true, false, true, false, true, 0},
        {"peer without", true, false, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        BattleWorld w;
        Runner* r = w.runner({300, 300}, WEBLEY);
        r->remote.controlled = c.remote;
        r->remote.bot = c.bot;
        r->remote.auto_fire = c.auto_fire;
        r->weapon.sidearm_auto_repeat = c.tuned;
        int shots = 0;
        r->weapon_fired.connect([&shots] { ++shots; });
        w.frames(1);
        Input* input = w.game.set_service(std::make_unique<Input>(w.game.tree()));
        if (!c.remote) input->parse_input_event(InputEventAction::make("fire", true));
        for (int i = 0; i < 120; ++i) {  // two seconds with the trigger held
            if (c.remote) packet(*r, {}, {900, 300}, true);
            w.frames(1);
        }
        if (c.repeats)
            EXPECT_GE(shots, 4);
        else
            EXPECT_EQ(shots, c.once);
    }
}

TEST(Runner, HeadshotDoublesTheResolvedDefault) {
    struct Case {
        int loadout;
        bool hostile;
        int damage;
    };
    // A fighter-like receiver's default of 5 doubles to 10; a rifle on infantry 3 to 6; a
    // sidearm's 2 to 4.
    for (Case c : {Case{LEWIS, false, 10}, Case{ENFIELD, true, 6}, Case{WEBLEY, true, 4}}) {
        SCOPED_TRACE(c.loadout);
        BattleWorld w;
        auto* head = w.battle->make_child<HeadTarget>();
        head->set_position({500, 300});
        if (c.hostile) head->add_to_group("hostile_infantry");
        auto* aim = head->make_child<Area2D>();
        aim->set_collision_layer(8);
        aim->set_position({0, -30});
        aim->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(Vector2{30, 80}));
        Runner* r = w.runner({300, 300}, c.loadout);
        w.frames(1);
        r->shoot({500, 260});
        auto round = last_round(w);
        ASSERT_NE(round, nullptr);
        EXPECT_TRUE(round->headshot);
        EXPECT_EQ(round->damage, c.damage);
        EXPECT_EQ(round->victim, head->get_instance_id());
        w.frames(30);
        EXPECT_FLOAT_EQ(head->taken(), float(c.damage));
    }
}

TEST(Runner, TeamModeDamageAndOwnBarracksHarmless) {
    struct Case {
        int loadout;
        bool reinforcement;
        int damage;
    };
    for (Case c : {Case{ENFIELD, false, Runner::PVP_RIFLE_DAMAGE}, Case{LEWIS, false, Runner::PVP_MG_DAMAGE},
                   Case{WEBLEY, false, Runner::PVP_MG_DAMAGE}, Case{ENFIELD, true, 18}}) {
        SCOPED_TRACE(c.loadout);
        BattleWorld w;
        Runner* shooter = w.runner({300, 300}, c.loadout);
        Runner* enemy = w.runner({560, 300}, ENFIELD);
        shooter->configure_team(0);
        shooter->reinforcement = c.reinforcement;
        enemy->configure_team(1);
        w.frames(1);
        shooter->shoot(enemy->get_position() + Vector2{0, -32});
        auto round = last_round(w);
        ASSERT_NE(round, nullptr);
        EXPECT_EQ(round->victim, enemy->get_instance_id());
        EXPECT_EQ(round->damage, c.damage);
        w.frames(30);
        EXPECT_FLOAT_EQ(enemy->vitals.health(), enemy->vitals.max_health() - float(c.damage));
    }

    // Barracks: the own side's takes nothing, the other side's 2 from a reinforcement.
    for (int side : {0, 1}) {
        BattleWorld w;
        auto* barracks = w.battle->make_child<Barracks>();
        barracks->team = side;
        barracks->set_position({480, 300});
        barracks->add_to_group("destructible_barracks");
        barracks->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(Vector2{40, 160}));
        Runner* r = w.runner({300, 300}, ENFIELD);
        r->configure_team(0);
        r->reinforcement = true;
        w.frames(1);
        r->shoot({600, 300});
        auto round = last_round(w);
        ASSERT_NE(round, nullptr);
        if (side == 0) {
            EXPECT_FALSE(round->victim.is_valid());
            EXPECT_FALSE(round->impact);
        } else {
            EXPECT_EQ(round->victim, barracks->get_instance_id());
            EXPECT_EQ(round->damage, 2);
        }
    }
}

TEST(Runner, PelletsFanAboutTheFeetAndOnlyTheMainBulletSounds) {
    BattleWorld w;
    Runner* r = w.runner({300, 300}, WEBLEY);
    r->weapon.sidearm_pellets = 5;
    int shots = 0, sounds = 0;
    r->weapon_fired.connect([&shots] { ++shots; });
    w.effects->sound_played.connect([&sounds](std::string, Vector2, float) { ++sounds; });
    w.frames(1);
    const Vector2 target{700, 300};
    r->shoot(target);
    const auto& rounds = w.effects->get_rounds();
    ASSERT_EQ(rounds.size(), 5u);
    EXPECT_EQ(shots, 1);
    EXPECT_EQ(sounds, 1);
    // Each pellet heads for the target turned about the feet.
    const float angles[] = {-0.17f, -0.17f / 3.0f, 0.17f / 3.0f, 0.17f};
    const Vector2 feet = r->get_position();
    for (int k = 1; k < 5; ++k) {
        SCOPED_TRACE(k);
        Vector2 pellet_target = feet + (target - feet).rotated(angles[k - 1]);
        Vector2 expected = (pellet_target - rounds[size_t(k)]->origin).normalized();
        EXPECT_NEAR(rounds[size_t(k)]->direction.angle_to(expected), 0.0f, 0.002f);
    }
    // The main bullet flies straight at the target.
    Vector2 straight = (target - rounds[0]->origin).normalized();
    EXPECT_NEAR(rounds[0]->direction.angle_to(straight), 0.0f, 0.02f);
}

TEST(Runner, WallBetweenFeetAndMuzzleKillsTheRoundInTeamModes) {
    BattleWorld w;
    Runner* r = w.runner({300, 300}, ENFIELD);
    r->configure_team(0);
    Runner* enemy = w.runner({600, 255}, ENFIELD);
    enemy->configure_team(1);
    // A thin wall just in front of the feet, lower than the muzzle: a parapet.
    w.wall({325, 290}, {4, 30});
    w.frames(1);
    Vector2 muzzle = r->weapon_point("muzzle", 1.0f);
    ASSERT_GT(muzzle.x, 330.0f);
    r->shoot({600, 240});
    auto round = last_round(w);
    ASSERT_NE(round, nullptr);
    EXPECT_NEAR(round->origin.distance_to(round->end), 1.0f, 0.01f);
    EXPECT_FALSE(round->victim.is_valid());
    w.frames(30);
    EXPECT_EQ(enemy->vitals.health(), enemy->vitals.max_health());

    // Outside team modes the trace starts below the muzzle, past the parapet, and reaches on.
    BattleWorld open;
    Runner* free_runner = open.runner({300, 300}, ENFIELD);
    open.wall({325, 290}, {4, 30});
    open.frames(1);
    free_runner->shoot({600, 240});
    ASSERT_NE(last_round(open), nullptr);
    EXPECT_GT(last_round(open)->origin.distance_to(last_round(open)->end), 200.0f);
}

TEST(Runner, KeyboardMovesAndThrowButtonThrowsAtTheAim) {
    BattleWorld w;
    Runner* r = w.runner({300, 300}, ENFIELD);
    w.frames(1);
    Input* input = w.game.set_service(std::make_unique<Input>(w.game.tree()));
    input->parse_input_event(InputEventAction::make("move_left", true));
    w.frames(30);
    EXPECT_NEAR(r->get_real_velocity().x, -r->movement.run_speed, 0.5f);
    EXPECT_EQ(r->movement.facing, -1.0f);
    EXPECT_EQ(r->art->get_scale().x, -Runner::ART_SCALE);
    input->parse_input_event(InputEventAction::make("move_left", false, 0.0f));
    w.frames(2);
    EXPECT_EQ(r->get_real_velocity(), Vector2());

    // Throws locked: the button does nothing; unlocked: press, release, a throw.
    r->throws.grenade_unlocked = false;
    input->parse_input_event(InputEventAction::make("throw_grenade", true));
    input->parse_input_event(InputEventAction::make("throw_grenade", false));
    w.frames(1);
    EXPECT_FALSE(r->is_throwing());
    r->throws.grenade_unlocked = true;
    input->parse_input_event(InputEventAction::make("throw_grenade", true));
    w.frames(1);
    EXPECT_TRUE(r->throws.throw_held);
    EXPECT_TRUE(w.effects->is_preview_visible());
    input->parse_input_event(InputEventAction::make("throw_grenade", false));
    w.frames(1);
    EXPECT_FALSE(r->throws.throw_held);
    EXPECT_TRUE(r->is_throwing());
    EXPECT_FALSE(w.effects->is_preview_visible());
    // No shot while the throw runs; the tap is dropped.
    int shots = 0;
    r->weapon_fired.connect([&shots] { ++shots; });
    input->parse_input_event(InputEventAction::make("fire", true));
    input->parse_input_event(InputEventAction::make("fire", false));
    w.frames(2);
    EXPECT_EQ(shots, 0);
    EXPECT_FALSE(r->weapon.tap_pending);

    // With the touch layer's aim on the view, a key's tap aims there (the view shows the world 1:1).
    w.frames(60);
    w.view->set_meta(TouchAim::AIM_KEY, Vector2{800, 420});
    input->parse_input_event(InputEventAction::make("fire", true));
    EXPECT_TRUE(r->weapon.tap_pending);
    EXPECT_EQ(r->weapon.tap_target, Vector2(800, 420));
    w.frames(2);
    EXPECT_EQ(shots, 1);
}

TEST(Runner, TheTouchLayerReadsAndWritesTheFighterThroughItsInterface) {
    BattleWorld w;
    Runner* r = w.runner({300, 300}, WEBLEY);
    w.frames(1);
    TouchFighter* touch = TouchFighter::of(r);
    ASSERT_EQ(touch, static_cast<TouchFighter*>(r));
    EXPECT_TRUE(touch->sidearm_in_hand());
    EXPECT_TRUE(touch->weapons_ready());
    EXPECT_FALSE(touch->throw_in_hand());
    EXPECT_EQ(touch->facing_side(), 1.0f);

    r->movement.facing = -1.0f;
    EXPECT_EQ(touch->facing_side(), -1.0f);
    r->throws.throw_held = true;
    EXPECT_TRUE(touch->throw_in_hand());
    touch->drop_throw();
    EXPECT_FALSE(r->throws.throw_held);
    EXPECT_FALSE(touch->throw_in_hand());
    r->throws.throw_elapsed = 0.1;  // a throw running
    EXPECT_TRUE(touch->throw_in_hand());
    r->throws.throw_elapsed = -1.0;

    r->weapon.tap_pending = true;
    touch->suppress_fire();
    EXPECT_TRUE(r->weapon.fire_suppressed);
    EXPECT_FALSE(r->weapon.tap_pending);

    r->hold_tea(true);
    EXPECT_FALSE(touch->weapons_ready());
    r->set_campaign_role(LEWIS);
    EXPECT_FALSE(touch->sidearm_in_hand());
    EXPECT_TRUE(touch->weapons_ready());
}

TEST(Runner, LoadoutsPickTheirSheetsAndReports) {
    struct Case {
        int loadout;
        int team;
        const char* stand;
        const char* report;
    };
    const Case cases[] = {
        {LEWIS, -1, Runner::STAND, ""},
        {SCOPED_ENFIELD, -1, Runner::RIFLE_STAND, Runner::RIFLE_REPORT},
        {WEBLEY, -1, Runner::STAND, Runner::REVOLVER_REPORT},
        {4, -1, Runner::STAND, Runner::MG_REPORT},
        {8, -1, Runner::RIFLE_STAND, Runner::MAUSER_REPORT},
        {12, -1, Runner::STAND, Runner::LUGER_REPORT},
        {ENFIELD, 1, Runner::MAUSER_STAND, Runner::MAUSER_REPORT},
        {LEWIS, 1, Runner::MG_STAND, Runner::MG_REPORT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loadout);
        BattleWorld w;
        Runner* r = w.runner({300, 300}, c.loadout);
        if (c.team >= 0) {
            r->configure_team(c.team);
            r->set_weapon(r->weapon.kind);
        }
        EXPECT_EQ(r->stand_sheet, c.stand);
        EXPECT_EQ(r->weapon.report, c.report);
    }
    // The unarmed loadout and a held prop switch the weapons off.
    BattleWorld w;
    Runner* r = w.runner({300, 300}, 3);
    EXPECT_FALSE(r->gate.weapons_enabled);
    EXPECT_TRUE(r->is_unarmed());
    r->set_campaign_role(ENFIELD);
    EXPECT_TRUE(r->gate.weapons_enabled);
    r->hold_tea(true);
    EXPECT_FALSE(r->gate.weapons_enabled);
    r->hold_tea(false);
    EXPECT_TRUE(r->gate.weapons_enabled);
}

TEST(Runner, RigArtFallsAndStandsAgainAfterRespawn) {
    BattleWorld w;
    Runner* r = w.runner({300, 300}, LEWIS);
    r->enable_rig_art();
    r->enable_rig_art();  // once only
    w.frames(1);
    ASSERT_NE(r->rig_art, nullptr);
    EXPECT_EQ(r->art->get_child_count(), 2);
    EXPECT_TRUE(r->rig_art->is_visible());
    EXPECT_FALSE(r->sprite->is_visible());
    // A muzzle taken from the rig lies ahead of the fighter at chest height.
    Vector2 muzzle = r->weapon_point("muzzle", 1.0f);
    EXPECT_GT(muzzle.x, 320.0f);
    EXPECT_LT(muzzle.y, 290.0f);

    r->receive_hit(500.0f, false);
    w.frames(5);
    EXPECT_TRUE(r->rig_art->falling);
    EXPECT_TRUE(r->rig_art->is_visible());
    EXPECT_FALSE(r->sprite->is_visible());
    r->respawn();
    w.frames(2);
    EXPECT_FALSE(r->rig_art->falling);
    EXPECT_TRUE(r->rig_art->is_visible());
    EXPECT_EQ(r->get_collision_layer(), r->alive_layer);
}

TEST(Runner, EveryBritishLoadoutShowsItsSheetsOnTheRigAndShootsFromTheAimedRig) {
    struct Loadout {
        const char* name;
        int id;
        bool rifle;
    };
    const Loadout loadouts[] = {
        {"lewis", LEWIS, false}, {"enfield", ENFIELD, true}, {"enfield_scoped", SCOPED_ENFIELD, true},
        {"webley", WEBLEY, false}};
    for (const Loadout& l : loadouts) {
        SCOPED_TRACE(l.name);
        BattleWorld w;
        Runner* r = w.runner({300, 300}, l.id);
        r->enable_rig_art();
        w.frames(1);
        ASSERT_NE(r->rig_art, nullptr);
        EXPECT_EQ(r->stand_sheet, l.rifle ? Runner::RIFLE_STAND : Runner::STAND);

        // The weapon's own sheets show as rig poses; any other sheet shows flat.
        struct Sheet {
            std::string path;
            int frames;
            bool rig;
        };
        for (const Sheet& sheet : {Sheet{r->stand_sheet, 4, true}, Sheet{r->run_sheet, 3, true},
                                   Sheet{r->run_fire_sheet, 1, true}, Sheet{Runner::FALL, 4, false}}) {
            SCOPED_TRACE(sheet.path);
            r->set_pose(sheet.path, sheet.frames, 1);
            EXPECT_EQ(r->rig_art->is_visible(), sheet.rig);
            EXPECT_EQ(r->sprite->is_visible(), !sheet.rig);
        }
        r->set_pose(r->stand_sheet, 4, 0);
        ASSERT_TRUE(r->rig_art->is_visible());

        // A shot above the line aims the rig's weapon first: the tracer starts at the aimed rig's
        // muzzle, not at the flat sheet's.
        const float before = r->rig_art->aim_angle;
        r->shoot({700, 150});
        auto round = last_round(w);
        ASSERT_NE(round, nullptr);
        EXPECT_NE(r->rig_art->aim_angle, before);
        const Vector2 rig_muzzle = r->rig_art->get_global_transform().xform(r->rig_art->point_in_art("muzzle"));
        EXPECT_LT(round->origin.distance_to(rig_muzzle), 0.01f);
        ASSERT_NE(r->weapon_mount, nullptr);
        const Vector2 sheet_muzzle = r->weapon_mount->point("muzzle", 0, r->get_global_position(), 1.0f,
                                                            Runner::ART_SCALE);
        EXPECT_GT(round->origin.distance_to(sheet_muzzle), 0.5f);
    }
}

TEST(Runner, AFighterOnFlatSheetsThrowsWithATemporaryRig) {
    BattleWorld w;
    Runner* r = w.runner({300, 300}, ENFIELD);
    w.frames(1);
    EXPECT_EQ(r->temporary_throw_art, nullptr);
    r->try_throw_grenade({500, 300});
    ASSERT_NE(r->temporary_throw_art, nullptr);
    EXPECT_EQ(r->temporary_throw_art->get_name(), "ThrowRig");
    EXPECT_TRUE(r->temporary_throw_art->is_visible());
    EXPECT_FALSE(r->sprite->is_visible());
    w.frames(40);
    EXPECT_FALSE(r->is_throwing());
    EXPECT_FALSE(r->temporary_throw_art->is_visible());
    EXPECT_TRUE(r->sprite->is_visible());
    // A German on flat sheets shows no throw art; a presentation that draws its own throw neither.
    BattleWorld g;
    Runner* german = g.runner({300, 300}, ENFIELD);
    german->configure_team(1);
    Runner* modelled = g.runner({300, 400}, ENFIELD);
    modelled->hooks.external_throw_origin = [](double) { return std::optional<Vector2>(); };
    int thrown = 0;
    for (Runner* t : {german, modelled}) t->grenade_thrown.connect([&thrown] { ++thrown; });
    g.frames(1);
    german->try_throw_grenade({100, 300});
    modelled->try_throw_grenade({500, 400});
    EXPECT_EQ(german->temporary_throw_art, nullptr);
    EXPECT_EQ(modelled->temporary_throw_art, nullptr);
    g.frames(40);
    EXPECT_EQ(thrown, 2);  // released from the fighters' own points
}

TEST(Runner, MovementHooksShapeTheStep) {
    struct Case {
        const char* name;
        std::function<void(Runner&)> set;
        Vector2 input;
        Vector2 velocity;
    };
    const float v = 158.0f;
    const Case cases[] = {
        {"plain", [](Runner&) {}, {1, 0}, {v, 0}},
        {"terrain at half speed", [](Runner& r) { r.hooks.terrain_speed = [](Vector2) { return 0.5f; }; }, {1, 0}, {v / 2, 0}},
        {"terrain that answers no number", [](Runner& r) { r.hooks.terrain_speed = [](Vector2) { return NaN; }; }, {1, 0},
         {v, 0}},
        {"horizontal only", [](Runner& r) { r.movement.horizontal_only = true; }, {0, 1}, {0, 0}},
        {"projection onto the other axis",
         [](Runner& r) { r.hooks.movement_projection = [](Vector2 m) { return Vector2{m.y, m.x}; }; }, {1, 0}, {0, v}},
        {"stumbling", [](Runner& r) { r.movement.stumble_left = 1.0f; }, {1, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoteRifleman peer;
        c.set(*peer.r);
        for (int i = 0; i < 5; ++i) {
            packet(*peer.r, c.input, {900, 300}, false);
            peer.w.frames(1);
        }
        EXPECT_NEAR(peer.r->get_real_velocity().x, c.velocity.x, 0.5f);
        EXPECT_NEAR(peer.r->get_real_velocity().y, c.velocity.y, 0.5f);
    }
}

TEST(Runner, ShotHooksVetoRedirectConsumeAndVoice) {
    RemoteRifleman peer;
    Runner& r = *peer.r;
    std::vector<std::string> sounds;
    peer.w.effects->sound_played.connect([&sounds](std::string path, Vector2, float) { sounds.push_back(path); });
    // A presentation that is not ready keeps the tap waiting.
    bool ready = false;
    r.hooks.weapon_ready_to_fire = [&ready] { return ready; };
    r.weapon.tap_pending = true;
    r.weapon.tap_target = {900, 300};
    packet(r, {}, {900, 300}, false);
    peer.w.frames(3);
    EXPECT_EQ(peer.shots, 0);
    EXPECT_TRUE(r.weapon.tap_pending);
    // Ready, the target turned straight down and the report replaced.
    ready = true;
    r.hooks.weapon_target_override = [&r](Vector2) { return r.get_position() + Vector2{0, 300}; };
    r.hooks.weapon_shot_report = [] { return std::string(Runner::MG_REPORT); };
    peer.w.frames(1);
    ASSERT_EQ(peer.shots, 1);
    EXPECT_GT(last_round(peer.w)->direction.y, 0.9f);
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.back(), Runner::MG_REPORT);
    // An alternate action takes the shot: no bullet, no signal.
    size_t rounds = peer.w.effects->get_rounds().size();
    r.hooks.weapon_alternate_action = [](Vector2, bool) { return true; };
    r.weapon.cooldown = 0.0f;
    r.weapon.tap_pending = true;
    peer.w.frames(1);
    EXPECT_EQ(peer.shots, 1);
    EXPECT_EQ(peer.w.effects->get_rounds().size(), rounds);
    EXPECT_FALSE(r.weapon.tap_pending);
}
