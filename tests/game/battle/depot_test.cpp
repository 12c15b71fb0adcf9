// The port campaign level played alone in a headless game, as the menu's "Играть с ИИ" opens it:
// the squad, lives and respawns, both endings with their screen, restart and the next map, the
// wave clock out of the barracks, the sentries and the square guard, and the crews' order.
#include "game/battle/depot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/physics/physics_world2d.h"
#include "engine/physics/static_body2d.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/battle/barracks_spawn_marker.h"
#include "game/battle/battle_scenes.h"
#include "game/battle/campaign_rifleman.h"
#include "game/battle/defense.h"
#include "game/battle/depot_opening.h"
#include "game/battle/depot_scenes.h"
#include "game/battle/session_fixture.h"
#include "game/battle/destructible_barracks.h"
#include "game/battle/destructible_crates.h"
#include "game/battle/tank_boss.h"
#include "game/combat/ally_rifleman.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/gun_effects.h"
#include "game/combat/medkit.h"
#include "game/combat/pixel_battle.h"
#include "game/combat/rifleman.h"
#include "game/combat/runner.h"
#include "game/shell/core/arena.h"
#include "game/shell/coop.h"
#include "game/shell/placeholder_scene.h"
#include "game/shell/project_theme.h"

namespace {

using namespace qrv;
using namespace qrv::battle;
using qrv::combat::AllyRifleman;
using qrv::combat::Rifleman;
using qrv::combat::Runner;
using qrv::shell::Coop;

// One frame of game time. Waits in these tests are counted in such frames, so they do not depend
// on how fast the machine runs.
constexpr double STEP = 1.0 / 60.0;

// A whole game without a window, opened at the menu with the real scenes registered. Tests start a
// campaign through `coop`, advance frames, and fetch the level again through `level()` after
// anything that changes the scene, because the old depot pointer is dead by then.
struct Campaign {
    Game game;
    // Declared after `game`, so the theme is installed on a finished Game and before the
    // constructor body runs.
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    Coop* coop = nullptr;

    // These tests play the battle itself, so the briefing counts as seen unless asked for.
    explicit Campaign(bool briefing = false)
        : game([] {
              GameOptions o;
              o.make_root = [] { return std::make_unique<Viewport>("root"); };
              return o;
          }()) {
        game.tree().get_root()->as_viewport()->set_size({1280, 720});
        game.set_service(std::make_unique<Input>(game.tree()));
        // Set before the menu opens and thus before any level exists. With the flag true, the
        // level goes straight into battle; with false, the first solo start plays the briefing.
        depot_opening::run_flags(game).seen_this_run = !briefing;
        qrv::shell::PlaceholderScene::register_all(game.registry());
        qrv::combat::register_combat_scenes(game.registry());
        register_battle_scenes(game.registry());
        // Comes last, once the input service and all scene kinds are in place, since campaigns
        // started from this menu open those scenes.
        coop = battle_test::open_menu(game, "depot_test");
    }
    // "Играть с ИИ" with a loadout: the session's solo start, then the frames it takes to open.
    depot* solo(int loadout = 5) {
        coop->start_solo(loadout);
        return settle();
    }
    // Starting, restarting or changing the map only asks for a new scene; the frames stepped here
    // let it open. Session fields changed before this call are therefore still seen by the new
    // level.
    depot* settle() {
        steps(2);
        return level();
    }
    // Looks inside the pixel-camera frame that holds the level. Gives null when the current scene
    // is something else, such as the menu, so it also serves to check that a battle has been left.
    depot* level() const {
        auto* frame = dynamic_cast<qrv::combat::pixel_battle*>(game.tree().get_current_scene());
        return frame ? dynamic_cast<depot*>(frame->get_level()) : nullptr;
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) game.iterate(STEP);
    }
    // Rounds up to whole frames, so at least the asked time passes: 0.56 s is 33.6 frames and runs
    // as 34.
    void seconds(double s) { steps(int(std::ceil(s / STEP))); }
    std::string scene() const { return game.tree().get_current_scene_id(); }
};

// Empty when the level has no title label, so a comparison with an expected title fails instead of
// crashing.
std::string title_of(depot& d) {
    return d.death_title() ? d.death_title()->get_text() : "";
}

// Lists the direct children of the opponents node in their child order. An empty prefix matches
// every name, which the sentry test uses to get them all.
std::vector<std::string> opponents_named(depot& d, const std::string& prefix) {
    std::vector<std::string> out;
    for (Node* n : d.opponents()->get_children())
        if (n->get_name().rfind(prefix, 0) == 0) out.push_back(n->get_name());
    return out;
}

// Squad seats hold either a Runner or an AllyRifleman, so both casts are tried and just the
// matching one hits. The damage of 1000 is meant to exceed any soldier's health; a null member is
// left alone.
void kill(Node2D* member) {
    if (auto* r = dynamic_cast<Runner*>(member)) r->receive_hit(1000.0f, false);
    if (auto* a = dynamic_cast<AllyRifleman*>(member)) a->receive_hit(1000.0f, false);
}

// The squad is built from two sources: the fighter and the ally keep the names they have in the
// scene, while the third seat is added by the level. The names matter because other code and tests
// find the nodes by them.
TEST(Depot, TheSoloSquadIsTheScenesFighterAndAllyAndANewSupportBesideTheAlly) {
    Campaign c;
    depot* d = c.solo(5);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(c.scene(), "dev/pixel_camera/depot_entry");
    auto* own = dynamic_cast<Runner*>(d->squad_member(0));
    auto* ally = dynamic_cast<AllyRifleman*>(d->squad_member(1));
    auto* support = dynamic_cast<AllyRifleman*>(d->squad_member(2));
    ASSERT_TRUE(own && ally && support);
    EXPECT_EQ(own->get_name(), "Runner");
    EXPECT_EQ(ally->get_name(), "Ally");
    EXPECT_EQ(support->get_name(), "Support");
    EXPECT_EQ(d->local_fighter(), own);
    EXPECT_EQ(own->weapon.campaign_weapon, "enfield");
    EXPECT_FALSE(own->remote.controlled);
    // The AI seats take the classes the player's does not: the gunner and the medic.
    EXPECT_EQ(ally->weapon_id, "lewis");
    EXPECT_EQ(support->weapon_id, "webley");
    // Spawn positions are compared, not current ones, so the check holds even if the squadmates
    // have already moved in the frames that opened the level.
    const Vector2 offset = support->spawn_position - ally->spawn_position;
    EXPECT_NEAR(offset.x, -48.0f, 0.5f);
    EXPECT_NEAR(offset.y, -38.0f, 0.5f);
    EXPECT_EQ(d->seat_lives(), (std::array<int, 3>{3, 3, 3}));
    EXPECT_FALSE(d->death_screen->is_visible());
    EXPECT_FALSE(d->respawn_status->is_visible());
    EXPECT_EQ(d->get_node_or_null("CoopBattle"), nullptr) << "a solo level has no replication node";
}

// Gathers every place the layout names, plus the computed places of the square guard, and asks the
// physics world what lies under each. Moving scenery, a post or a barracks in the layout can make
// this fail for the piece now standing on a blocker.
TEST(Depot, NothingOfTheLevelStandsOnTheSceneryOrTheWater) {
    Campaign c;
    depot* d = c.solo(5);
    ASSERT_NE(d, nullptr);
    auto* blockers = d->get_node_as<StaticBody2D>("Blockers");
    ASSERT_NE(blockers, nullptr);
    // The outer walls alone put three polygons on this body, so more than four children shows that
    // water or scenery has been added too. Without this the search below could pass on an empty
    // body.
    ASSERT_GT(blockers->get_child_count(), 4) << "walls, water and scenery footprints";
    PhysicsWorld2D* space = PhysicsWorld2D::of(*d);
    ASSERT_NE(space, nullptr);
    const DepotScenes::Layout& l = DepotScenes::port_layout();
    std::vector<std::pair<std::string, Vector2>> spots = {{"runner", l.runner}, {"ally", l.ally}, {"tank", l.tank}};
    for (const auto& b : l.barracks) spots.push_back({b.scene, b.at});
    for (const auto& c2 : l.crews) spots.push_back({c2.scene, c2.at});
    for (const auto& p : l.props) spots.push_back({p.scene, p.at});
    for (const auto& s : l.sectors)
        for (const auto& p : s.posts) spots.push_back({std::string(s.name) + p.name, p.at});
    // The guards' places are worked out from the tank and are not in the layout table. They are
    // turned back into layout units here because the loop below converts every spot to world
    // units.
    for (ObjectId id : d->square_guards)
        if (auto* g = ObjectDB::get_as<Node2D>(id))
            spots.push_back({g->get_name(), shell::Arena::to_layout(g->get_global_position())});
    for (const auto& [name, at] : spots) {
        PhysicsPointQueryParameters2D q;
        q.position = shell::Arena::to_world(at);
        // Props and barracks may be found by the same mask at their own spots, so a hit alone
        // proves nothing. Up to 32 hits are taken and each is compared with the Blockers body,
        // which keeps a blocker from hiding behind another collider.
        q.collision_mask = 1;
        for (const PhysicsShapeResult2D& hit : space->intersect_point(q, 32))
            EXPECT_NE(hit.collider, blockers) << name << " stands on a blocker";
    }
}

// Signals are emitted by hand in place of a real throw or a real explosion, so this covers the
// level's handlers and not the weapons that normally raise them.
TEST(Depot, ThrownMedkitsLandAsNumberedPickupsAndBrokenPropsReopenTheWays) {
    Campaign c;
    depot* d = c.solo(2);
    ASSERT_NE(d, nullptr);
    const Vector2 at = d->squad_member(0)->get_global_position() + Vector2{60, 0};
    d->gun_effects()->medkit_landed.emit(at, 0);
    d->gun_effects()->medkit_landed.emit(at + Vector2{20, 0}, 0);
    // Pickups are numbered from zero in order of landing and are looked up at once, with no frame
    // in between: the handler adds them while the signal is being emitted.
    auto* first = d->medkit_drops()->get_node_as<qrv::combat::Medkit>("Medkit0");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->is_thrown());
    EXPECT_EQ(first->get_source_team(), 0);
    EXPECT_LT(first->get_global_position().distance_to(at), 0.01f);
    EXPECT_NE(d->medkit_drops()->get_node_or_null("Medkit1"), nullptr);
    // Lets any rebuild already waiting run before the counter is read; otherwise it would be added
    // to the one caused by the crates.
    c.steps(2);
    const int rebuilds = d->paths.get_path_rebuilds();
    auto crates = c.game.tree().get_nodes_in_group("destructible_crates");
    ASSERT_FALSE(crates.empty());
    static_cast<destructible_crates*>(crates.front())->broken.emit(Vector2{});
    c.steps(2);
    // Checked for exactly one more, over two frames: the break must mark the grid as stale once,
    // and the second frame must not rebuild it again.
    EXPECT_EQ(d->paths.get_path_rebuilds(), rebuilds + 1) << "one rebuild after the break";
}

// Seat 1 changes from an AI rifleman to a fighter driven from elsewhere, yet must keep the name
// Ally. It also fixes the rule of defeat for two humans: the battle goes on while either has lives
// left.
TEST(Depot, WithTwoHumansTheSeatOneFighterTakesTheAllysPlaceUnderItsExactName) {
    Campaign c;
    c.coop->start_solo(5);
    // Changes the session between the start and the frames that open the level, so the level is
    // built for two humans without any network. Seat 1 then holds loadout 0, which the check below
    // expects to be the lewis.
    c.coop->human_count = 2;
    c.coop->squad_weapons = {5, 0, 2};
    depot* d = c.settle();
    ASSERT_NE(d, nullptr);
    auto* seat1 = dynamic_cast<Runner*>(d->squad_member(1));
    ASSERT_NE(seat1, nullptr) << "seat 1 is a fighter";
    EXPECT_EQ(seat1->get_name(), "Ally");
    EXPECT_TRUE(seat1->remote.controlled);
    EXPECT_EQ(seat1->weapon.campaign_weapon, "lewis");
    // The pattern also catches a leftover squadmate that was given a changed name, such as Ally2,
    // because two siblings wanted the same one.
    EXPECT_EQ(d->find_children("Ally*", false).size(), 1u) << "the scene's squadmate is gone, not renamed";
    auto* support = dynamic_cast<AllyRifleman*>(d->squad_member(2));
    ASSERT_NE(support, nullptr);

    // The battle is lost only when both humans have spent their lives; an AI seat's third death
    // leaves it down for good.
    for (int life = 0; life < 3; ++life) {
        // Each round costs seats 0 and 2 one of their three lives. The 5.1 s wait outlasts the
        // five-second respawn, so the next hit finds a living soldier and takes another life.
        kill(d->squad_member(0));
        kill(support);
        c.seconds(5.1);
    }
    // Seat 0 is out of lives here, but seat 1 is a human with three left, so there is no defeat
    // yet.
    EXPECT_FALSE(d->battle_finished());
    EXPECT_EQ(d->seat_lives()[2], 0);
    EXPECT_TRUE(support->vitals.downed());
    // A time of zero means no return is pending; a seat without lives must not start a countdown.
    EXPECT_DOUBLE_EQ(d->seat_respawn_times()[2], 0.0);
    for (int life = 0; life < 3; ++life) {
        kill(seat1);
        c.seconds(5.1);
    }
    EXPECT_TRUE(d->battle_finished());
    EXPECT_EQ(title_of(*d), "Жизни закончились");
}

// Follows one player through three deaths. Lives go 3, 2, 1, 0, and the last one ends the battle
// at once, without another countdown.
TEST(Depot, LivesAndRespawnsUntilTheLastLifeEndsTheBattleAndARestartReloads) {
    Campaign c;
    depot* d = c.solo(5);
    ASSERT_NE(d, nullptr);
    Node2D* own = d->squad_member(0);

    kill(own);
    // Read with no frame in between: the life is taken and the message shown during the hit
    // itself.
    EXPECT_EQ(d->seat_lives()[0], 2);
    EXPECT_TRUE(d->respawn_status->is_visible());
    EXPECT_EQ(d->respawn_message->get_text(), "Возрождение через 5 с  ·  Жизни: 2");
    c.seconds(1.0);
    EXPECT_EQ(d->respawn_message->get_text(), "Возрождение через 4 с  ·  Жизни: 2");
    // A squadmate's line joins the own one, in seat order.
    kill(d->squad_member(2));
    EXPECT_EQ(d->respawn_message->get_text(),
              "Возрождение через 4 с  ·  Жизни: 2\nБоец 3 вернётся через 5 с  ·  Жизни: 2");
    // The two countdowns run apart. The player has now waited 5.1 s and is back; seat 2 was hit a
    // second later, so it has 5 - 4.1 = 0.9 s left, which the message rounds up to 1.
    c.seconds(4.1);
    auto* fighter = static_cast<Runner*>(own);
    EXPECT_FALSE(fighter->vitals.downed()) << "back at the spawn point";
    EXPECT_FLOAT_EQ(fighter->vitals.health(), fighter->vitals.max_health());
    EXPECT_EQ(d->respawn_message->get_text(), "Боец 3 вернётся через 1 с  ·  Жизни: 2");
    c.seconds(1.1);
    EXPECT_FALSE(d->respawn_status->is_visible());

    // R and the button do nothing before the end.
    d->restart_battle();
    c.steps(2);
    // Compared by instance id, which tells the same level from a fresh one of the same scene.
    EXPECT_EQ(c.level()->get_instance_id(), d->get_instance_id());

    kill(own);
    c.seconds(5.1);
    // AI lives do not count for the defeat: only the human's.
    kill(own);
    EXPECT_TRUE(d->battle_finished());
    EXPECT_TRUE(d->death_screen->is_visible());
    EXPECT_FALSE(d->respawn_status->is_visible());
    EXPECT_EQ(title_of(*d), "Жизни закончились");
    EXPECT_EQ(d->restart_button()->get_text(), "Начать бой заново");
    // The squadmate's lives are untouched, which shows the defeat came from the human's lives
    // alone.
    EXPECT_GT(d->seat_lives()[1], 0);

    // R after the end restarts the same level: a new level, its lives full again.
    const ObjectId ended = d->get_instance_id();
    auto key = InputEventKey::make_physical(Key::R, true);
    c.game.tree().push_input(key);
    c.steps(2);
    depot* again = c.level();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->get_instance_id(), ended);
    EXPECT_EQ(ObjectDB::get(ended), nullptr) << "the ended level is gone";
    EXPECT_EQ(c.scene(), "dev/pixel_camera/depot_entry");
    EXPECT_EQ(again->seat_lives(), (std::array<int, 3>{3, 3, 3}));
    EXPECT_FALSE(again->battle_finished());
    EXPECT_EQ(again->stage_number(), 1) << "a defeat keeps the stage";
}

// The stage number outlives the level: it is raised by a victory, read by the next level that
// opens, and put back to 1 by a new campaign.
TEST(Depot, TheTanksDestructionClearsTheStageAndTheNextMapFollowsWithTheStageRaised) {
    Campaign c;
    depot* d = c.solo(5);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->tank(), nullptr);
    d->tank()->receive_damage(tank_boss::MAX_HEALTH);
    EXPECT_TRUE(d->stage_cleared());
    EXPECT_TRUE(d->battle_finished());
    EXPECT_EQ(title_of(*d), "Уровень 1 пройден");
    EXPECT_EQ(d->restart_button()->get_text(), "Следующий уровень");
    // A barracks may have no marker at all, hence the null test first; one that exists must be
    // hidden once the stage is won.
    for (destructible_barracks* b : d->barracks()) EXPECT_FALSE(b->spawn_marker && b->spawn_marker->is_visible());
    auto* own = static_cast<Runner*>(d->squad_member(0));
    // After the victory the fighter can no longer be hurt, so a late hit cannot turn the won stage
    // into a death.
    EXPECT_TRUE(own->vitals.invulnerable);

    d->restart_button()->pressed.emit();
    d->restart_button()->pressed.emit();  // a second press during the restart is ignored
    c.steps(2);
    EXPECT_EQ(c.coop->campaign_map, "flanders");
    EXPECT_EQ(c.scene(), "dev/pixel_camera/flanders_battle");

    // Back on the port the next level reads stage 2.
    c.coop->load_campaign_map("port");
    depot* next = c.settle();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->stage_number(), 2);
    next->tank()->receive_damage(tank_boss::MAX_HEALTH);
    EXPECT_EQ(title_of(*next), "Уровень 2 пройден");

    // A new campaign from the menu starts at stage 1 again.
    depot* fresh = c.solo(5);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->stage_number(), 1);
    // The mark of a new campaign is already taken down when its first level is open. Left up, it
    // would make later levels look like the start of a campaign again.
    EXPECT_FALSE(c.coop->fresh_campaign);
}

// Combat begins on a signal from the squad, not on a timer. Which signals count depends on the
// player's class, so the medic and the unarmed loadout are both played.
TEST(Depot, TheFirstHumanShotStartsCombatNotAMedicsThrowAndAnUnarmedSquadsMateStartsIt) {
    Campaign c;
    depot* d = c.solo(2);  // the medic
    ASSERT_NE(d, nullptr);
    auto* own = static_cast<Runner*>(d->squad_member(0));
    ASSERT_TRUE(own->throws.medic);
    // For a medic this signal stands for a thrown medkit, which must leave the waves stopped.
    own->grenade_thrown.emit();
    c.steps(2);
    EXPECT_FALSE(d->combat_started);
    EXPECT_EQ(d->wave_index(), 0);
    own->weapon_fired.emit();
    // The shot starts the fight, and the wave clock needs the next frame to bring out wave 1.
    c.steps(1);
    EXPECT_TRUE(d->combat_started);
    EXPECT_EQ(d->wave_index(), 1);

    // An unarmed player fires nothing: the first shot of a squadmate starts the fight.
    d = c.solo(3);
    ASSERT_NE(d, nullptr);
    auto* mate = static_cast<AllyRifleman*>(d->squad_member(1));
    EXPECT_FALSE(d->combat_started);
    mate->weapon_fired.emit();
    // Checked with no frame after the shot: the flag is set inside the signal's handler.
    EXPECT_TRUE(d->combat_started);
}

// The names a wave has released so far.
std::set<std::string> wave_names(depot& d, int wave) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "Wave%02d", wave);
    // The prefix is the wave number in at least two digits, such as Wave01. Soldiers are counted
    // while their nodes remain among the opponents, and the set makes the order of release
    // irrelevant.
    std::vector<std::string> v = opponents_named(d, prefix);
    return {v.begin(), v.end()};
}

// The barracks whose door is nearest to a point.
int nearest_door(depot& d, Vector2 at) {
    // Stays -1 when the level has no barracks. Since only a strictly smaller distance replaces the
    // best, the earlier barracks wins a tie.
    int best = -1;
    float best_d = 1e30f;
    for (size_t i = 0; i < d.barracks().size(); ++i) {
        const float dist = d.barracks()[i]->get_node_as<Node2D>("Doorway")->get_global_position().distance_to(at);
        if (dist < best_d) {
            best_d = dist;
            best = int(i);
        }
    }
    return best;
}

// A wave of eleven leaves in three ticks about half a second apart, one soldier per barracks in
// each. The waits are a little longer than the ticks, so changing the clock's intervals means
// changing these too.
TEST(Depot, WavesLeaveTheBarracksInTicksAndEachWaveStartsOneBarracksFurtherOn) {
    Campaign c;
    depot* d = c.solo(5);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->barracks().size(), 4u);
    d->start_combat();
    c.steps(1);
    EXPECT_EQ(d->wave_index(), 1);
    // The first tick in the very step the wave begins: one rifleman per barracks.
    EXPECT_EQ(wave_names(*d, 1),
              (std::set<std::string>{"Wave01Rifleman01", "Wave01Rifleman02", "Wave01Rifleman03", "Wave01Rifleman04"}));
    auto* first = d->opponents()->get_node_as<Rifleman>("Wave01Rifleman01");
    ASSERT_NE(first, nullptr);
    const Vector2 door = d->barracks()[0]->get_node_as<Node2D>("Doorway")->get_global_position();
    // Not an exact match, as the soldier may have taken a step or been pushed since leaving the
    // door.
    EXPECT_LT(first->get_global_position().distance_to(door), 3.0f) << "out of the first barracks' door";
    c.seconds(0.56);
    EXPECT_EQ(wave_names(*d, 1).size(), 8u);
    c.seconds(0.56);
    EXPECT_EQ(wave_names(*d, 1).size(), 11u) << "4, 4 and 3";
    c.seconds(1.0);
    EXPECT_EQ(wave_names(*d, 1).size(), 11u);

    // Wave 2 fifteen seconds after wave 1, starting at the second barracks.
    c.seconds(13.0);
    EXPECT_EQ(d->wave_index(), 2);
    auto* second = d->opponents()->get_node_as<Rifleman>("Wave02Rifleman01");
    ASSERT_NE(second, nullptr);
    // Index 1 is the second barracks. The nearest door is asked for, not a small distance, because
    // the soldier has had some frames to walk.
    EXPECT_EQ(nearest_door(*d, second->get_global_position()), 1);
}

// A fallen barracks keeps its slot in the count but sends nobody. Numbers belong to slots and not
// to soldiers, so the wave gets smaller and its names are not closed up.
TEST(Depot, WithOneBarracksDownEveryTickStillUsesFourSlotsAndTheNamesShowGaps) {
    Campaign c;
    depot* d = c.solo(5);
    ASSERT_NE(d, nullptr);
    d->barracks()[1]->receive_damage(1000);
    c.steps(1);
    EXPECT_EQ(d->open_barracks, 3);
    d->start_combat();
    c.seconds(1.2);
    // With four slots to a tick, the barracks at index 1 owns 2, 6 and 10. Those three are missing
    // from the eleven, which leaves eight.
    EXPECT_EQ(wave_names(*d, 1),
              (std::set<std::string>{"Wave01Rifleman01", "Wave01Rifleman03", "Wave01Rifleman04", "Wave01Rifleman05",
                                     "Wave01Rifleman07", "Wave01Rifleman08", "Wave01Rifleman09",
                                     "Wave01Rifleman11"}));
    // Every barracks down: no further wave, no further release.
    for (destructible_barracks* b : d->barracks()) b->receive_damage(1000);
    c.steps(1);
    EXPECT_EQ(d->open_barracks, 0);
    const size_t count = d->opponents()->get_child_count();
    // Longer than the fifteen seconds between waves, so a second wave would have shown itself by
    // now.
    c.seconds(16.0);
    EXPECT_EQ(d->wave_index(), 1);
    // The number of opponents may fall during the wait if some die, but must not rise.
    EXPECT_LE(size_t(d->opponents()->get_child_count()), count);
}

// Six posts are offered as cover while four are manned at the start. The other two are free places
// that soldiers can take later.
TEST(Depot, SentriesHoldTheOccupiedPostsAndEveryPostCountsAsCover) {
    Campaign c;
    depot* d = c.solo(5);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->paths.cover_positions.size(), 6u);
    std::vector<std::string> sentries = opponents_named(*d, "");
    std::vector<std::string> named;
    for (const std::string& n : sentries)
        if (n.find("Sentry") != std::string::npos) named.push_back(n);
    // Compared as a list, so the order in which the sectors place their sentries is checked along
    // with the names.
    EXPECT_EQ(named, (std::vector<std::string>{"QuaySentryPost1", "YardSentryPost1", "YardSentryPost2",
                                               "RailsSentryPost2"}));
    auto* quay = d->opponents()->get_node_as<Rifleman>("QuaySentryPost1");
    ASSERT_NE(quay, nullptr);
    EXPECT_TRUE(quay->sentry);
}

// Runs each alarm in a new game, because an alert in one case must not be carried into the next.
// The last case raises the alarms after the battle has ended, when they must do nothing.
TEST(Depot, TheSquareGuardStandsBeforeTheTankUntilOneOfThreeThingsAlertsIt) {
    enum class Alarm { RANGE, OFFICER, TANK, AFTER_END };
    for (Alarm alarm : {Alarm::RANGE, Alarm::OFFICER, Alarm::TANK, Alarm::AFTER_END}) {
        SCOPED_TRACE(int(alarm));
        Campaign c;
        depot* d = c.solo(5);
        ASSERT_NE(d, nullptr);
        // Two squads of six and one officer. They are stored in that order, so index 11 is the
        // last soldier of the second squad and the officer comes last.
        ASSERT_EQ(d->square_guards.size(), 13u);
        std::vector<Rifleman*> guards;
        for (ObjectId id : d->square_guards) guards.push_back(ObjectDB::get_as<Rifleman>(id));
        EXPECT_EQ(guards.front()->get_name(), "Squad1Soldier1");
        EXPECT_EQ(guards[11]->get_name(), "Squad2Soldier6");
        EXPECT_EQ(guards.back()->get_name(), "SquareOfficer");
        const Vector2 front = d->tank()->get_global_position() + depot::FRONT_RANK_OFFSET;
        // Ranks are three files wide. Soldier 6 has index 5 in the squad, and 5 = 1 * 3 + 2, so he
        // stands one rank back and two files along from the squad's first man.
        const Vector2 s2r1c2 = front + depot::SQUAD_STEP + depot::FILE_STEP * 2.0f + depot::RANK_STEP;
        EXPECT_LT(d->opponents()->get_node_as<Rifleman>("Squad2Soldier6")->get_global_position().distance_to(s2r1c2),
                  0.5f);
        for (Rifleman* g : guards) EXPECT_TRUE(g->holding_formation);
        c.steps(2);
        EXPECT_FALSE(d->square_guards_alerted) << "the squad starts far away";
        switch (alarm) {
            case Alarm::RANGE:
                // Puts the player 360 units from a guard in the formation. Unlike the hits on the
                // officer and the tank, distance is looked at during a frame, so this case needs a
                // step before the check.
                d->squad_member(0)->set_global_position(guards[3]->get_global_position() + Vector2{-360, 0});
                c.steps(1);
                break;
            case Alarm::OFFICER:
                guards.back()->receive_hit(1.0f);
                break;
            case Alarm::TANK:
                d->tank()->receive_damage(1);
                break;
            case Alarm::AFTER_END:
                // Ends the battle first, then tries both the tank's damage and a direct call; the
                // guards must still be holding formation.
                d->show_restart("end");
                d->tank()->receive_damage(1);
                d->alert_square_guards();
                break;
        }
        const bool alerted = alarm != Alarm::AFTER_END;
        EXPECT_EQ(d->square_guards_alerted, alerted);
        for (Rifleman* g : guards) EXPECT_EQ(g->holding_formation, !alerted) << g->get_name();
    }
}

// The weapon standing at each scene position for the current order.
std::vector<int> pattern(depot& d) {
    std::vector<Defense*> crews;
    for (Node* n : d.emplacements()->get_children()) crews.push_back(dynamic_cast<Defense*>(n));
    std::vector<int> at(crews.size());
    // `emplacement_order()[i]` is the scene position given to crew i, so weapons are stored by
    // position and not by crew. With the order 2, 0, 1, 3 the weapon of crew 0 lands in entry 2.
    // Each child must be a Defense and have an entry in the order.
    for (size_t i = 0; i < crews.size(); ++i) at[size_t(d.emplacement_order()[i])] = int(crews[i]->weapon);
    return at;
}

// Compares weapons by position and not the order itself: swapping two crews with the same weapon
// would change the order, yet the player would meet the same defence.
TEST(Depot, EveryClearedStageMovesTheCrewsToADifferentWeaponPatternAndADefeatKeepsIt) {
    Campaign c;
    depot* d = c.solo(5);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->emplacement_order(), (std::vector<int>{0, 1, 2, 3})) << "the scene's own layout first";
    std::vector<int> before = pattern(*d);
    for (int stage = 0; stage < 6; ++stage) {
        d->tank()->receive_damage(tank_boss::MAX_HEALTH);
        d->restart_button()->pressed.emit();
        c.steps(2);
        // A victory leads on to another map, so the port is loaded again for the next stage. `d`
        // must then be fetched anew, as the level it pointed to is gone.
        c.coop->load_campaign_map("port");
        d = c.settle();
        ASSERT_NE(d, nullptr);
        std::vector<int> now = pattern(*d);
        EXPECT_NE(now, before) << "stage " << stage;
        // The crews stand where the order sends them.
        std::vector<Vector2> spots;
        for (const auto& crew : DepotScenes::port_layout().crews) spots.push_back(shell::Arena::to_world(crew.at));
        for (int i = 0; i < d->emplacements()->get_child_count(); ++i) {
            auto* crew = static_cast<Node2D*>(d->emplacements()->get_child(i));
            // Child i must stand at the spot its order entry names, which ties the order used by
            // `pattern` to where the crews really are.
            EXPECT_LT(crew->get_position().distance_to(spots[size_t(d->emplacement_order()[size_t(i)])]), 0.5f);
        }
        before = now;
    }
    // A defeat and reload keeps the layout of the stage.
    const std::vector<int> order = d->emplacement_order();
    kill(d->squad_member(0));
    c.seconds(5.1);
    kill(d->squad_member(0));
    c.seconds(5.1);
    // The third death spends the last life and ends the battle, so no wait follows and the restart
    // is accepted at once.
    kill(d->squad_member(0));
    d->restart_battle();
    d = c.settle();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->emplacement_order(), order);
    // A new campaign starts with the scene's layout.
    d = c.solo(5);
    EXPECT_EQ(d->emplacement_order(), (std::vector<int>{0, 1, 2, 3}));
}

// The same port level opened under another map name. The variant changes how soldiers are drawn,
// leaves out the crews, and leads to its own next map.
TEST(Depot, ThePortWithNewInfantryDrawsEverySoldierFromModelsAndHasNoCrews) {
    Campaign c;
    c.coop->start_solo(5, "port_infantry");
    depot* d = c.settle();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(c.scene(), "dev/pixel_camera/port_infantry");
    EXPECT_TRUE(d->infantry_3d());
    EXPECT_EQ(d->emplacements()->get_child_count(), 0);
    for (int seat = 0; seat < 3; ++seat)
        EXPECT_NE(d->squad_member(seat)->get_node_or_null("CampaignInfantry"), nullptr) << seat;
    auto* sentry = d->opponents()->get_node_as<campaign_rifleman>("QuaySentryPost1");
    ASSERT_NE(sentry, nullptr) << "enemies are campaign riflemen";
    EXPECT_EQ(d->next_campaign_map(), "flanders_infantry");
}

// A level whose waves are fed by no barracks at all.
class NoFeed : public depot {
  public:
    // Takes the barracks away from the waves only; `barracks()` still reports the one that stands,
    // so the test can tell the wave clock from the release of soldiers.
    std::vector<destructible_barracks*> wave_barracks() override { return {}; }
};

// Checks that the level copes with missing parts: it must open without a tank and run its waves
// with nobody to send.
TEST(Depot, ALevelWithoutTankOrBarracksPlacesWhatItCanAndItsWavesReleaseNobody) {
    Campaign c;
    c.coop->start_solo(5);
    c.steps(2);
    // The port's own level, stripped of its tank and all but one barracks, fed by nobody.
    std::unique_ptr<depot> made = DepotScenes::make_port(c.game, false);
    auto level = std::make_unique<NoFeed>();
    level->set_name("Stripped");
    for (Node* child : made->get_children()) {
        if (child->get_name() == "Tank") continue;
        // Removing a child hands over its ownership, and adding it passes that on to the new
        // level, so each node has one owner throughout. The tank is skipped and is destroyed along
        // with `made`.
        std::unique_ptr<Node> moved = made->remove_child(child);
        level->add_child(std::move(moved));
    }
    // The loop below drops the first child until one is left, so the last barracks of the scene is
    // the one that stays. This is done before the level enters the tree, which is when it looks
    // for its parts.
    Node* holder = level->get_node_or_null("Barracks");
    while (holder->get_child_count() > 1) holder->remove_child(holder->get_child(0)).reset();
    // The level is added directly under the root, next to the scene opened by the menu, so
    // `c.level()` would give the other one. The tree owns it and `d` only refers to it.
    NoFeed* d = static_cast<NoFeed*>(c.game.tree().get_root()->add_child(std::move(level)));
    EXPECT_EQ(d->tank(), nullptr);
    EXPECT_TRUE(d->square_guards.empty()) << "no tank: no formation to stand before it";
    EXPECT_EQ(d->barracks().size(), 1u);
    d->start_combat();
    // Two seconds, enough for all three ticks of a wave and well short of the second wave.
    for (int i = 0; i < 120; ++i) c.steps(1);
    EXPECT_EQ(d->wave_index(), 1) << "the clock runs while a barracks stands";
    EXPECT_TRUE(wave_names(*d, 1).empty());
    EXPECT_FALSE(d->battle_finished()) << "no tank: the stage is not cleared by itself";
}

}  // namespace

// The briefing holds the battle still, and skipping it gives the battle back at once while the
// radio goes on with its closing words. The same radio later reports on the fight.
TEST(Depot, TheFirstSoloStartPlaysTheBriefingAndTheRadioReportsTheBattle) {
    Campaign c(true);
    depot* d = c.solo(5);
    ASSERT_NE(d, nullptr);
    auto* radio = dynamic_cast<depot_opening*>(d->get_node_or_null("Opening"));
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->get_step(), depot_opening::Step::TANK);
    EXPECT_TRUE(d->opening_holds_battle());
    EXPECT_FALSE(d->tank()->is_physics_processing());
    c.game.tree().push_input(InputEventKey::make_physical(Key::ESCAPE));
    EXPECT_FALSE(d->opening_holds_battle());
    EXPECT_EQ(radio->get_step(), depot_opening::Step::SIGN_OFF);
    // Gives the closing words time before the tank is attacked, so this does not cover an alert
    // that comes while they are still being spoken.
    c.seconds(2.8);
    d->on_tank_attacked();
    EXPECT_EQ(radio->get_step(), depot_opening::Step::TANK_ALERT);

    // A new campaign in the same run goes straight into battle.
    d = c.solo(5);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->opening_holds_battle());
    // The radio node exists in the second campaign too; it just has nothing to play, as the
    // briefing was seen earlier in this run.
    EXPECT_EQ(dynamic_cast<depot_opening*>(d->get_node_or_null("Opening"))->get_step(), depot_opening::Step::IDLE);
}

// One key has two meanings, chosen by the state of the level: during the briefing it skips,
// afterwards it leaves for the menu.
TEST(Depot, EscapeSkipsTheBriefingThenLeavesForTheMenuInBattleAndOnTheEndScreen) {
    Campaign c(true);
    depot* d = c.solo(5);
    ASSERT_NE(d, nullptr);
    const ObjectId level = d->get_instance_id();
    c.game.tree().push_input(InputEventKey::make_physical(Key::ESCAPE));
    c.steps(2);
    ASSERT_EQ(c.level(), d) << "the first Escape only skips the briefing";
    EXPECT_FALSE(d->opening_holds_battle());
    c.game.tree().push_input(InputEventKey::make_physical(Key::ESCAPE));
    c.steps(2);
    EXPECT_EQ(ObjectDB::get(level), nullptr);
    EXPECT_EQ(c.scene(), Coop::MENU);
    EXPECT_EQ(c.coop->status, "");

    // On the "Жизни закончились" panel, its button focused.
    d = c.solo(5);
    ASSERT_NE(d, nullptr);
    d->show_restart(std::string(depot::LIVES_SPENT_TEXT));
    // The focused button gets keys first, so this makes sure Escape is tested in the case where
    // the panel could keep it from the level.
    ASSERT_TRUE(d->restart_button()->has_focus());
    c.game.tree().push_input(InputEventKey::make_physical(Key::ESCAPE));
    c.steps(2);
    EXPECT_EQ(c.level(), nullptr);
    EXPECT_EQ(c.scene(), Coop::MENU);
}
