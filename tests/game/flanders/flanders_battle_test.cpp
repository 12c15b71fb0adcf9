// The two Flanders campaign maps played alone in a headless game, as the menu opens them: where the
// defences, camps, guards and squad stand, what raises the two alarms and what they open, the
// crossings a wading human takes, the objective line, the victory and the map after it, the
// campaign record a client applies, the squadmates' route and Escape.
#include "game/flanders/flanders_battle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/utf8.h"
#include "engine/input/input.h"
#include "engine/render/canvas_item.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/battle/barbed_wire.h"
#include "game/battle/barracks_spawn_marker.h"
#include "game/battle/battle_scenes.h"
#include "game/battle/defense.h"
#include "game/battle/depot_opening.h"
#include "game/battle/destructible_crates.h"
#include "game/battle/explosive_barrel.h"
#include "game/battle/destructible_barracks.h"
#include "game/battle/session_fixture.h"
#include "game/battle/tank_boss.h"
#include "game/combat/ally_rifleman.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/depot_camera.h"
#include "game/combat/gun_effects.h"
#include "game/combat/pixel_battle.h"
#include "game/combat/rifleman.h"
#include "game/combat/runner.h"
#include "game/combat/sandbag_cover.h"
#include "game/flanders/flanders_scenes.h"
#include "game/flanders/foliage.h"
#include "game/flanders/landscape.h"
#include "game/flanders/wading.h"
#include "game/shell/coop.h"
#include "game/shell/placeholder_scene.h"
#include "game/shell/project_theme.h"

namespace {

using namespace qrv;
using qrv::battle::Defense;
using qrv::battle::destructible_barracks;
using qrv::combat::AllyRifleman;
using qrv::combat::Rifleman;
using qrv::combat::Runner;
using qrv::combat::SandbagCover;
using qrv::flanders::flanders_battle;
using qrv::flanders::Landscape;
using qrv::shell::Coop;

// A fixture holds a whole headless game and starts a solo battle through the menu; the tests then
// move figures, deal damage or press keys, advance fixed steps of this length and read the level's
// state. Some effects arrive inside the call that causes them and others only at the next step, so
// the number of steps between an act and its check is part of what is tested. Positions are mostly
// written in map cells and projected to world units. Camps, alarms, waves and the objective line
// depend on one another, which is why one act is often checked in several places.
constexpr double STEP = 1.0 / 60.0;

// One running game with the services and scenes a battle needs. The members are built in the order
// they are declared, so the theme is installed on a finished game.
struct Flanders {
    Game game;
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    Coop* coop = nullptr;

    // By default the briefing counts as already seen, so the battle is open from the start;
    // passing true keeps the briefing and lets it hold the battle.
    explicit Flanders(bool briefing = false)
        : game([] {
              GameOptions o;
              o.make_root = [] { return std::make_unique<Viewport>("root"); };
              return o;
          }()) {
        game.tree().get_root()->as_viewport()->set_size({1280, 720});
        game.set_service(std::make_unique<Input>(game.tree()));
        battle::depot_opening::run_flags(game).flanders_seen = !briefing;
        // The scenes are registered before the menu opens, because the solo start below finds them
        // by their id in the registry.
        qrv::shell::PlaceholderScene::register_all(game.registry());
        qrv::combat::register_combat_scenes(game.registry());
        battle::register_battle_scenes(game.registry());
        qrv::flanders::register_flanders_scenes(game.registry());
        coop = battle_test::open_menu(game, "flanders_battle_test");
    }
    // Starts the map and takes two steps before looking for the level. The result is null when the
    // running scene is not a Flanders battle, so callers assert on it first.
    flanders_battle* solo(std::string_view map = "flanders") {
        coop->start_solo(5, map);
        steps(2);
        return level();
    }
    // The battle is not the current scene itself but the level inside a pixel frame; null if
    // either cast fails, as in the menu.
    flanders_battle* level() const {
        auto* frame = dynamic_cast<qrv::combat::pixel_battle*>(game.tree().get_current_scene());
        return frame ? dynamic_cast<flanders_battle*>(frame->get_level()) : nullptr;
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) game.iterate(STEP);
    }
    // Rounded up, so at least the given time passes: 0.99 s would take 60 steps, not 59.
    void seconds(double s) { steps(int(std::ceil(s / STEP))); }
    std::string scene() const { return game.tree().get_current_scene_id(); }
    // The step after the key lets the game act on it before the test goes on.
    void key(Key code) {
        game.tree().push_input(InputEventKey::make_physical(code));
        steps(1);
    }
};

Vector2 world(Vector2 cell) { return Landscape::project(cell); }

// Compares in cells, not world units, within 0.01 of a cell. A failed ASSERT leaves only this
// helper and the calling test goes on, so a caller that then uses the node needs a null check of
// its own.
void near_cell(Node2D* node, Vector2 cell, const char* what) {
    ASSERT_NE(node, nullptr) << what;
    const Vector2 at = Landscape::cell_at(node->get_global_position());
    EXPECT_NEAR(at.x, cell.x, 0.01) << what;
    EXPECT_NEAR(at.y, cell.y, 0.01) << what;
}

// A missing label reads as an empty line instead of crashing the test.
std::string text(const flanders_battle& d) { return d.objective ? d.objective->get_text() : std::string(); }

// Null when no child has that name or when it is not a Rifleman.
Rifleman* opponent(flanders_battle& d, const std::string& name) {
    return d.opponents()->get_node_as<Rifleman>(name);
}

std::vector<Node*> in_group(flanders_battle& d, const char* group) {
    return d.get_tree()->get_nodes_in_group(group);
}

// A camp or marker that is missing counts as a hidden flag, so a false result alone does not prove
// that the marker exists.
bool flag_shown(destructible_barracks* b) { return b && b->spawn_marker && b->spawn_marker->is_visible(); }

TEST(FlandersBattle, BothMapsPlaceTheirCampsDefencesGuardsAndSquadInCode) {
    // Both variants go through the same checks; they differ in scene id, next map, the wading
    // option and the gun crews.
    for (const bool infantry : {false, true}) {
        SCOPED_TRACE(infantry ? "flanders_infantry" : "flanders");
        Flanders f;
        flanders_battle* d = f.solo(infantry ? "flanders_infantry" : "flanders");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(f.scene(), infantry ? "dev/pixel_camera/flanders_infantry" : "dev/pixel_camera/flanders_battle");
        EXPECT_EQ(d->infantry_3d(), infantry);
        EXPECT_EQ(d->next_campaign_map(), infantry ? "port_infantry" : "port");

        // The world: two rivers, two footbridges, the field's collision and the vegetation.
        for (const char* name : {"Ground", "River", "TimberFootbridge", "River2", "TimberFootbridge2",
                                 "BanksAndBridgeRails", "Foliage", "Wading"})
            EXPECT_NE(d->get_node_or_null(name), nullptr) << name;
        EXPECT_EQ(d->plants, d->get_node_or_null("Foliage"));
        EXPECT_EQ(d->wading->keep_downed_submerged, infantry);

        // Camps in order: pair 0 left and right, pair 1 left and right, every flag hidden.
        const std::vector<destructible_barracks*> camps = d->barracks();
        ASSERT_EQ(camps.size(), 4u);
        using Style = destructible_barracks::MaterialStyle;
        const Style styles[] = {Style::WOOD, Style::BRICK, Style::IRON, Style::WOOD};
        const Vector2 camp_cells[] = {flanders_battle::roadside(22.0, -4.1), flanders_battle::roadside(22.9, 4.1),
                                      flanders_battle::roadside(56.6, -5.1), flanders_battle::roadside(57.5, 5.1)};
        for (size_t i = 0; i < 4; ++i) {
            near_cell(camps[i], camp_cells[i], "camp");
            EXPECT_EQ(camps[i]->material_style, styles[i]) << i;
            EXPECT_FALSE(flag_shown(camps[i])) << i;
        }
        EXPECT_EQ(d->open_barracks, 4);
        EXPECT_TRUE(d->active_camps.empty());

        // Wire: ten narrow five-cell sections on the two lines and four wide ones before the
        // second, each laid from three mirrored pieces of two cells; the road between v -1.26
        // and 2.1 stays open on both lines.
        std::vector<float> line_v, wide_v;
        for (Node* n : in_group(*d, battle::barbed_wire::GROUP)) {
            auto* wire = dynamic_cast<battle::barbed_wire*>(n);
            ASSERT_NE(wire, nullptr);
            EXPECT_EQ(wire->get_scale().x, -1.0f);
            const Vector2 cell = Landscape::cell_at(wire->get_global_position());
            // The two wire lines are known by their cell x, 4.65 and 34.7; any other piece must
            // belong to the wide sections, whose x is checked below.
            if (std::abs(cell.x - 4.65f) < 0.01f || std::abs(cell.x - 34.7f) < 0.01f) {
                line_v.push_back(cell.y);
                // A piece is two cells long, so it reaches one cell either way from its middle.
                // Testing the ends and not the middle keeps the wire itself out of the road.
                EXPECT_TRUE(cell.y + 1.0f <= -1.26f + 0.01f || cell.y - 1.0f >= 2.1f - 0.01f) << cell.y;
            } else {
                wide_v.push_back(cell.y);
                // The wide sections are staggered: those nearer the road stand at x 38.75 and the
                // outer ones at 37.5.
                EXPECT_NEAR(cell.x, std::abs(cell.y) < 6.6f ? 38.75f : 37.5f, 0.01f);
            }
        }
        // Ten sections of three pieces make 30 here, and four wide ones make 12 below.
        ASSERT_EQ(line_v.size(), 30u);
        ASSERT_EQ(wide_v.size(), 12u);
        // The first line's first section: centre -16.2, from -18.7 to -13.7.
        EXPECT_NEAR(line_v[0], -18.7f + 1.0f, 0.01f);
        // Pieces of two cells centred at -17.7, -16.2 and -14.7 overlap by half a cell, which is
        // how three of them fill five cells without a gap.
        EXPECT_NEAR(line_v[1], -16.2f, 0.01f);
        EXPECT_NEAR(line_v[2], -13.7f - 1.0f, 0.01f);
        EXPECT_NEAR(wide_v[1], -3.0f, 0.01f);

        // The first crossing's four posts, across the road: their stations 0.77 cell further on.
        ASSERT_EQ(d->bridge_posts.size(), 4u);
        const float post_v[] = {-2.0f, 2.8f, -7.7f, 9.9f};
        for (size_t i = 0; i < 4; ++i) {
            SandbagCover* post = d->bridge_posts[i];
            near_cell(post, {5.78f, post_v[i]}, "bridge post");
            EXPECT_EQ(post->get_scale().x, -1.0f);
            near_cell(post->get_station(), {5.78f + 0.77f, post_v[i]}, "station");
            // Post and cover position share an index, so adding or reordering covers must leave
            // these four in front.
            EXPECT_EQ(d->paths.cover_positions[i], post);
            // Its sentry stands at the station.
            Rifleman* sentry = opponent(*d, "BridgeSentry" + std::to_string(i));
            near_cell(sentry, {5.78f + 0.77f, post_v[i]}, "sentry");
            // The helper above has already checked for null, but its ASSERT could not stop this
            // test, and the next line reads the sentry.
            ASSERT_NE(sentry, nullptr);
            // The sentry remembers his cover by instance id and not by pointer.
            EXPECT_EQ(sentry->cover, post->get_instance_id());
        }
        // Four bridge posts, two machine-gun posts, four mortar nests of three, two at the tank.
        EXPECT_EQ(in_group(*d, SandbagCover::GROUP).size(), 4u + 2u + 12u + 2u);
        near_cell(opponent(*d, "BankGuard0"), {3.25f, -1.35f}, "bank guard");
        near_cell(opponent(*d, "BankGuard1"), {3.5f, 2.05f}, "bank guard");
        EXPECT_EQ(d->square_guards.size(), 2u);
        // Counted before any alarm: a wave that left a camp at the start would push the number
        // above six.
        EXPECT_EQ(d->opponents()->get_child_count(), 6) << "four sentries and two bank guards";

        // Crews: two machine guns at their posts' stations and four mortars, none with models.
        std::vector<Defense*> crews;
        for (Node* n : d->emplacements()->get_children()) crews.push_back(dynamic_cast<Defense*>(n));
        // The infantry map leaves the emplacements empty, so the order and places of the crews are
        // checked on the other map only.
        if (infantry) {
            EXPECT_TRUE(crews.empty());
        } else {
            ASSERT_EQ(crews.size(), 6u);
            near_cell(crews[0], {35.75f + 0.77f, -1.94f}, "machine gun");
            near_cell(crews[1], {35.75f + 0.77f, 2.76f}, "machine gun");
            const Vector2 mortars[] = {{7.85f, -5.8f}, {7.85f, 6.9f}, {40.15f, -7.6f}, {40.15f, 7.9f}};
            for (size_t i = 0; i < 4; ++i) {
                // Machine guns come first in the list, so mortar i is crew 2 + i.
                EXPECT_EQ(crews[2 + i]->weapon, Defense::Weapon::MORTAR);
                near_cell(crews[2 + i], mortars[i], "mortar");
            }
            EXPECT_EQ(crews[0]->weapon, Defense::Weapon::MG08);
        }

        // Tank, squad and their spawn points; everything stands at depth 0 and wades.
        near_cell(d->tank(), flanders_battle::roadside(62.7), "tank");
        auto* own = dynamic_cast<Runner*>(d->squad_member(0));
        near_cell(own, flanders_battle::roadside(-18.2), "runner");
        near_cell(d->squad_member(1), flanders_battle::roadside(-19.35, -0.92), "ally");
        near_cell(d->squad_member(2), flanders_battle::roadside(-19.55, 0.98), "support");
        // Seat 0 is the runner and has no AllyRifleman behind it; the squadmate checks start at
        // seat 1.
        for (int seat = 0; seat < 3; ++seat) {
            Node2D* member = d->squad_member(seat);
            ASSERT_NE(member, nullptr);
            EXPECT_EQ(member->get_z_index(), 0) << seat;
            auto* mate = dynamic_cast<AllyRifleman*>(member);
            if (seat > 0) {
                ASSERT_NE(mate, nullptr);
                // The spawn point has to equal the place where he stands now, or he would come
                // back somewhere else than he started.
                EXPECT_EQ(mate->spawn_position, mate->get_position());
                EXPECT_EQ(mate->advance_layout, (Vector2{0.0f, 1.0f}));
                EXPECT_EQ(mate->formation_bounds, d->path_bounds());
                ASSERT_TRUE(mate->terrain_speed);
            }
        }
        ASSERT_TRUE(own->hooks.terrain_speed);
        const Vector2 mid_river = world({float(Landscape::river_center(9.0, 0)), 9.0f});
        // In the middle of the first river the factor is 0.23, so a figure moves there at less
        // than a quarter of its speed on land. The same value is asked of an enemy further down.
        EXPECT_NEAR(own->hooks.terrain_speed(mid_river), 0.23f, 1e-4);
        EXPECT_EQ(own->spawn_position, own->get_position());
        EXPECT_EQ(opponent(*d, "BankGuard0")->get_z_index(), 0);
        EXPECT_EQ(d->tank()->get_z_index(), 0);

        // Crates by the start and at every camp; barrels there and at the tank's position.
        std::vector<Vector2> crates, barrels;
        for (Node* n : in_group(*d, battle::destructible_crates::GROUP))
            crates.push_back(Landscape::cell_at(static_cast<Node2D*>(n)->get_global_position()));
        for (Node* n : in_group(*d, battle::explosive_barrel::GROUP))
            barrels.push_back(Landscape::cell_at(static_cast<Node2D*>(n)->get_global_position()));
        // One crate by the start and one at each of four camps make five; the barrels add four
        // more at the tank and come to nine.
        ASSERT_EQ(crates.size(), 5u);
        ASSERT_EQ(barrels.size(), 9u);
        auto same = [](Vector2 a, Vector2 b) { return a.distance_to(b) < 0.01f; };
        EXPECT_TRUE(same(crates[0], flanders_battle::roadside(-11.0, 2.35)));
        EXPECT_TRUE(same(barrels[0], flanders_battle::roadside(-11.5, 3.25)));
        EXPECT_TRUE(same(crates[1], camp_cells[0] + Vector2{-1.8f, -1.35f}));
        // Index 0 is the barrel by the start, so camp i has barrel i + 1 and the tank's four
        // follow from 5 to 8.
        EXPECT_TRUE(same(barrels[4], camp_cells[3] + Vector2{-1.55f, 2.1f}));
        EXPECT_TRUE(same(barrels[5], flanders_battle::roadside(62.3, -2.3)));
        EXPECT_TRUE(same(barrels[8], flanders_battle::roadside(63.4, 2.9)));

        // The enemies wade too.
        ASSERT_TRUE(opponent(*d, "BankGuard0")->terrain_speed);
        EXPECT_NEAR(opponent(*d, "BankGuard0")->terrain_speed(mid_river), 0.23f, 1e-4);

        EXPECT_EQ(d->path_bounds(), (Rect2{{-394.0f, -1005.0f}, {1424.0f, 3544.0f}}));
        EXPECT_EQ(d->camera()->world_bounds, flanders_battle::CAMERA_BOUNDS);
        // Every prop stands inside the field.
        for (Node* child : d->get_children()) {
            auto* prop = dynamic_cast<Node2D*>(child);
            // Only sandbags and wire that are direct children of the level are measured; other
            // nodes are passed over.
            if (!prop || !(child->is_in_group(SandbagCover::GROUP) || child->is_in_group(battle::barbed_wire::GROUP)))
                continue;
            const Vector2 cell = Landscape::cell_at(prop->get_global_position());
            EXPECT_TRUE(cell.x > -25.0f && cell.x < 64.0f && std::abs(cell.y) < 18.0f) << child->get_name();
        }
        EXPECT_EQ(text(*d), "Поля Фландрии  ·  Захватите первую переправу");
    }
}

TEST(FlandersBattle, TheScenesCarryTheContractWithEmptyHoldersForTheMap) {
    Flanders f;
    for (const bool infantry : {false, true}) {
        // The root is built but not put into a running battle, so what is found here comes from
        // the scene and not from the map's own setup.
        std::unique_ptr<flanders_battle> root = qrv::flanders::FlandersScenes::make_battle(f.game, infantry);
        EXPECT_EQ(root->infantry_3d(), infantry);
        for (const char* path : {"Runner", "Ally", "Opponents", "MedkitDrops", "GunEffects", "Tank", "Opening",
                                 "DepotCamera", "DeathScreen", "RespawnStatus/Top/Panel/Message",
                                 flanders_battle::OBJECTIVE_LABEL})
            EXPECT_NE(root->get_node_or_null(path), nullptr) << path;
        // The map fills these itself; the port's line and ground are not part of it.
        EXPECT_EQ(root->get_node_or_null("Barracks")->get_child_count(), 0);
        EXPECT_EQ(root->get_node_or_null("Emplacements")->get_child_count(), 0);
        EXPECT_EQ(root->get_node_or_null("DefenseLine"), nullptr);
        EXPECT_EQ(root->get_node_or_null("CoastalDepot"), nullptr);
    }
}

TEST(FlandersBattle, TheGrassBendsBehindTheRunnerAndBlastsClearThePlants) {
    Flanders f;
    flanders_battle* d = f.solo();
    ASSERT_NE(d, nullptr);
    const Vector2 at = d->runner->get_global_position();
    // The wake trails the runner by an exponential step, and jumps to him from far away.
    d->grass_wake = at + Vector2{100.0f, 0.0f};
    d->update_grass_wake(0.1);
    // The distance shrinks by exp(-6.5 · time): after 0.1 s, 100 units have become about 52.2.
    EXPECT_NEAR(d->grass_wake.x, at.x + 100.0f * std::exp(-0.65f), 0.01f);
    d->grass_wake = at + Vector2{0.0f, 170.0f};
    // With a step of zero the wake must not move at all, which shows that 170 units is still near
    // enough to trail and not to jump.
    d->update_grass_wake(0.0);
    EXPECT_NEAR(d->grass_wake.y, at.y + 170.0f, 0.01f);
    d->grass_wake = at + Vector2{0.0f, 500.0f};
    d->update_grass_wake(0.05);
    // Exact equality: from 500 units away the wake is set onto the runner, where trailing for 0.05
    // s would have left it far behind.
    EXPECT_EQ(d->grass_wake, at);

    // A shell in the meadow by the start takes the plants around it.
    auto plants_near = [&](Vector2 p) {
        int n = 0;
        for (const auto& [key, chunk] : d->plants->get_chunks())
            for (Node* child : chunk->get_children()) {
                auto* clump = dynamic_cast<CanvasItem*>(child);
                auto* placed = dynamic_cast<Node2D*>(child);
                // A plant marked for deletion can still be in the tree, so it is left out together
                // with the hidden ones.
                if (clump && placed && clump->is_visible() && !child->is_queued_for_deletion() &&
                    placed->get_global_position().distance_to(p) < 30.0f)
                    ++n;
            }
        return n;
    };
    const Vector2 blast = world({-15.0f, -4.0f});
    const int before = plants_near(blast);
    // Without plants here to begin with, the count of zero after the blast would prove nothing.
    ASSERT_GT(before, 0);
    d->gun_effects()->explode(blast, 144.0f);
    f.steps(2);
    EXPECT_EQ(plants_near(blast), 0);
}

// One way of raising the alarms, and what the map shows after it.
struct AlarmCase {
    const char* name;
    // Run once on a fresh battle, before any checked step.
    std::function<void(Flanders&, flanders_battle&)> act;
    bool alarm0, alarm1;
    // Crossings are counted apart from alarms: attacking the tank raises both alarms and takes no
    // crossing.
    int crossings;
    size_t camps;
};

// Each case gets a game of its own, since an alarm once raised stays raised and would spoil the
// next case. The cases that expect nothing mark the limits of those that do.
TEST(FlandersBattle, TheAlarmsOpenTheirCampPairsOnceEach) {
    auto put = [](flanders_battle& d, int seat, Vector2 cell) {
        d.squad_member(seat)->set_global_position(world(cell));
    };
    const AlarmCase cases[] = {
        {"a bridge sentry is hit", [](Flanders&, flanders_battle& d) { opponent(d, "BridgeSentry2")->receive_hit(1.0f, false); },
         true, false, 0, 2},
        {"a bank guard is hit", [](Flanders&, flanders_battle& d) { opponent(d, "BankGuard1")->receive_hit(1.0f, false); },
         true, false, 0, 2},
        {"a squad member comes within range of a bank guard on the near bank",
         [&](Flanders&, flanders_battle& d) { put(d, 0, {-2.6f, -1.35f}); }, true, false, 0, 2},
        {"a human wades across the first river far from the bridge",
         [&](Flanders&, flanders_battle& d) {
             // The far edge is the river's centre plus half its width at this v. Here he stands
             // 0.4 cell beyond it, past the 0.35 needed; the next case stops at 0.3 and takes
             // nothing.
             const float v = 14.0f;
             put(d, 0, {float(Landscape::river_center(v, 0) + Landscape::half_width(v, 0)) + 0.4f, v});
         },
         true, false, 1, 2},
        {"a human just short of 0.35 cell past the far bank takes nothing",
         [&](Flanders&, flanders_battle& d) {
             const float v = 14.0f;
             put(d, 0, {float(Landscape::river_center(v, 0) + Landscape::half_width(v, 0)) + 0.3f, v});
         },
         false, false, 0, 0},
        {"an AI squadmate across the river takes no crossing",
         [&](Flanders&, flanders_battle& d) { put(d, 1, {12.0f, 15.0f}); }, false, false, 0, 0},
        {"a downed human across the river takes no crossing",
         [&](Flanders&, flanders_battle& d) {
             put(d, 0, {12.0f, 15.0f});
             // He is moved first and downed at once, before a step can count him as standing
             // across the river.
             dynamic_cast<Runner*>(d.squad_member(0))->receive_hit(1000.0f, false);
         },
         false, false, 0, 0},
        {"a human near the second crossing raises both alarms in one step",
         [&](Flanders&, flanders_battle& d) { put(d, 0, {25.4f, 12.0f}); }, true, true, 1, 4},
        {"a human past the second river has taken both crossings",
         [&](Flanders&, flanders_battle& d) { put(d, 0, {36.0f, 12.0f}); }, true, true, 2, 4},
        {"the tank is attacked", [](Flanders&, flanders_battle& d) { d.tank()->receive_damage(1); }, true, true, 0, 4},
        {"a hit after the end raises nothing",
         [](Flanders&, flanders_battle& d) {
             // Ends the battle before the hit, so the hit comes from a sentry who would otherwise
             // raise the first alarm.
             d.show_restart("Жизни закончились");
             opponent(d, "BridgeSentry0")->receive_hit(1.0f, false);
         },
         false, false, 0, 0},
    };
    for (const AlarmCase& c : cases) {
        SCOPED_TRACE(c.name);
        Flanders f;
        flanders_battle* d = f.solo();
        ASSERT_NE(d, nullptr);
        c.act(f, *d);
        // Two steps, because the tank's attack raises the first alarm only at the step after the
        // second one.
        f.steps(2);
        EXPECT_EQ(d->alarms[0], c.alarm0);
        EXPECT_EQ(d->alarms[1], c.alarm1);
        EXPECT_EQ(d->crossings_taken, c.crossings);
        ASSERT_EQ(d->active_camps.size(), c.camps);
        const std::vector<destructible_barracks*> camps = d->barracks();
        for (size_t i = 0; i < 4; ++i) {
            // Camps 0 and 1 belong to the first alarm, 2 and 3 to the second.
            const bool open = (i < 2 && c.alarm0) || (i >= 2 && c.alarm1);
            EXPECT_EQ(flag_shown(camps[i]), open) << i;
        }
        // An opened pair sends a wave at once; none opened, none leaves.
        EXPECT_EQ(d->wave_index() > 0, c.camps > 0);
        // With all four open, the order depends on which alarm came first, so it is checked only
        // when the first pair stands alone.
        if (c.camps == 2) {
            EXPECT_EQ(d->active_camps[0], camps[0]);
            EXPECT_EQ(d->active_camps[1], camps[1]);
        }
    }
}

TEST(FlandersBattle, TheTankAttackRaisesTheSecondAlarmAtOnceAndTheFirstAtTheNextStep) {
    Flanders f;
    flanders_battle* d = f.solo();
    ASSERT_NE(d, nullptr);
    d->tank()->receive_damage(1);
    // No step has run yet: the alarm is raised inside the call that deals the damage.
    EXPECT_TRUE(d->alarms[1]);
    EXPECT_FALSE(d->alarms[0]);
    EXPECT_TRUE(d->square_guards_alerted);
    ASSERT_EQ(d->active_camps.size(), 2u);
    // The pair opened first heads the list, so here the far camps stand before the near ones.
    EXPECT_EQ(d->active_camps[0], d->barracks()[2]);
    f.steps(1);
    EXPECT_TRUE(d->alarms[0]);
    ASSERT_EQ(d->active_camps.size(), 4u);
    // The first pair is added behind and the list is not sorted again; an index into it is
    // therefore not a camp number.
    EXPECT_EQ(d->active_camps[2], d->barracks()[0]);
}

TEST(FlandersBattle, NoAlarmDuringTheBriefingTheSameGuardsLaterHitRaisesIt) {
    Flanders f(true);
    flanders_battle* d = f.solo();
    ASSERT_NE(d, nullptr);
    auto* briefing = dynamic_cast<battle::depot_opening*>(d->opening);
    ASSERT_NE(briefing, nullptr);
    EXPECT_EQ(briefing->get_step(), battle::depot_opening::Step::FLANDERS_FIRST);
    ASSERT_TRUE(d->opening_holds_battle());
    Rifleman* sentry = opponent(*d, "BridgeSentry1");
    // A single point of damage leaves the sentry alive, so the same man can be hit again once the
    // briefing is over.
    sentry->receive_hit(1.0f, false);
    // This attack raises no alarm either, but it is remembered and decides which step the briefing
    // goes to when it is skipped.
    d->tank()->receive_damage(1);
    f.steps(2);
    EXPECT_FALSE(d->alarms[0]);
    EXPECT_FALSE(d->alarms[1]);
    // Escape skips the briefing and stays on the map; the radio then reports the tank attack.
    f.key(Key::ESCAPE);
    EXPECT_EQ(briefing->get_step(), battle::depot_opening::Step::TANK_ALERT);
    // The radio message is still on, yet it does not hold the battle as the briefing did, so a hit
    // counts again.
    EXPECT_FALSE(d->opening_holds_battle());
    EXPECT_EQ(f.level(), d);
    sentry->receive_hit(1.0f, false);
    EXPECT_TRUE(d->alarms[0]);
    // Now Escape leaves the battle for the menu.
    f.key(Key::ESCAPE);
    f.steps(2);
    EXPECT_EQ(f.scene(), Coop::MENU);
}

TEST(FlandersBattle, TheTankAimsAtTheNearestStandingSquadMember) {
    Flanders f;
    flanders_battle* d = f.solo();
    ASSERT_NE(d, nullptr);
    const Vector2 tank = d->tank()->get_global_position();
    // Seats 1 and 2 equally near: the lower seat wins the tie.
    d->squad_member(1)->set_global_position(tank + Vector2{-300.0f, 0.0f});
    d->squad_member(2)->set_global_position(tank + Vector2{300.0f, 0.0f});
    f.steps(1);
    EXPECT_EQ(d->tank()->target, d->squad_member(1)->get_instance_id());
    // Now 200 against 300: the nearer one wins even though his seat is higher.
    d->squad_member(2)->set_global_position(tank + Vector2{200.0f, 0.0f});
    f.steps(1);
    EXPECT_EQ(d->tank()->target, d->squad_member(2)->get_instance_id());
    // A downed member is passed over.
    dynamic_cast<AllyRifleman*>(d->squad_member(2))->receive_hit(1000.0f, false);
    f.steps(1);
    // Seat 2 is still the nearest, but he is down, so the target goes back to seat 1 at 300 units.
    EXPECT_EQ(d->tank()->target, d->squad_member(1)->get_instance_id());
}

TEST(FlandersBattle, AnAlarmWhosePairIsDestroyedOpensNothingButShowsTheAlarmWord) {
    Flanders f;
    flanders_battle* d = f.solo();
    ASSERT_NE(d, nullptr);
    // Both camps of the first pair fall before anyone has raised the alarm that would open them.
    for (size_t i : {size_t(0), size_t(1)}) d->barracks()[i]->receive_damage(1000);
    f.steps(2);
    ASSERT_EQ(d->open_barracks, 2);
    opponent(*d, "BridgeSentry0")->receive_hit(1.0f, false);
    f.steps(1);
    EXPECT_TRUE(d->alarms[0]);
    // The alarm is raised all the same, but destroyed camps are not put on the wave list.
    EXPECT_TRUE(d->active_camps.empty());
    EXPECT_FALSE(flag_shown(d->barracks()[0]));
    // The count gives the camps destroyed out of four, and the alarm word stands in front of the
    // objective for a time.
    EXPECT_EQ(text(*d), "Тревога!  ·  Захватите первую переправу  ·  Казармы 2/4");
    // A tenth of a second past the alert time, so that rounding to whole steps cannot leave the
    // word standing.
    f.seconds(flanders_battle::ALERT_TIME + 0.1);
    EXPECT_EQ(text(*d), "Захватите первую переправу  ·  Казармы 2/4");
    EXPECT_EQ(d->wave_index(), 0) << "no camp opened, no wave";
}

TEST(FlandersBattle, WavesStopWhenTheOpenedCampsFallAndTheTankEndsTheStage) {
    Flanders f;
    flanders_battle* d = f.solo();
    ASSERT_NE(d, nullptr);
    const float v = 12.0f;
    // Past the second river both crossings are taken and both alarms raised, so all four camps are
    // open without a shot fired.
    d->squad_member(0)->set_global_position(world({36.0f, v}));
    f.steps(1);
    EXPECT_EQ(d->crossings_taken, 2);
    EXPECT_EQ(text(*d), "Тревога!  ·  Уничтожьте танк  ·  Казармы 0/4");
    // One camp down: it leaves the wave list, the count follows.
    d->barracks()[1]->receive_damage(1000);
    f.steps(2);
    EXPECT_EQ(d->active_camps.size(), 3u);
    EXPECT_EQ(text(*d), "Тревога!  ·  Уничтожьте танк  ·  Казармы 1/4");
    // The list of camps keeps the fallen ones, so camp 1 is hit a second time here.
    for (destructible_barracks* b : d->barracks()) b->receive_damage(1000);
    f.steps(2);
    EXPECT_TRUE(d->active_camps.empty());
    // The wave number is kept after the last camp has fallen; 16 seconds later it must still be
    // the same.
    const int wave = d->wave_index();
    f.seconds(16.0);
    EXPECT_EQ(d->wave_index(), wave);

    d->tank()->receive_damage(10000);
    // The end of the battle is read after two steps and not straight after the killing blow.
    f.steps(2);
    ASSERT_TRUE(d->battle_finished());
    EXPECT_TRUE(d->stage_cleared());
    EXPECT_EQ(text(*d), "Вражеский танк уничтожен");
    EXPECT_EQ(d->death_title()->get_text(), "Поля Фландрии пройдены");
    EXPECT_EQ(d->restart_button()->get_text(), "Следующий уровень");
    // After the victory the runner can no longer be hurt, so a late shot cannot turn it into a
    // defeat.
    EXPECT_TRUE(dynamic_cast<Runner*>(d->squad_member(0))->vitals.invulnerable);
    // The next map is the port, one stage further on.
    const int stage = d->stage_number();
    d->restart_battle();
    f.steps(3);
    EXPECT_EQ(f.scene(), "dev/pixel_camera/depot_entry");
    // The stage number is kept with the game and not with the level, so it is still there on the
    // next map.
    EXPECT_EQ(battle::depot::progress(f.game).stage_number, stage + 1);
}

TEST(FlandersBattle, AClientTakesOnlyAWellFormedCampaignRecord) {
    Flanders f;
    flanders_battle* d = f.solo();
    ASSERT_NE(d, nullptr);
    const std::vector<destructible_barracks*> camps = d->barracks();
    // A record is an array of two entries, the objective text and an array of four flags in camp
    // order; this helper builds the second.
    auto flags = [](std::vector<Variant> v) { return Variant(Array(std::move(v))); };
    const Variant four_true = flags({Variant(true), Variant(true), Variant(true), Variant(true)});

    // A record of the right shape sets the line and the flags.
    d->apply_campaign_snapshot(Variant(Array{Variant("Казармы"), four_true}));
    EXPECT_EQ(text(*d), "Казармы");
    for (destructible_barracks* b : camps) EXPECT_TRUE(flag_shown(b));
    // What the map writes has the same shape it accepts, so a host's record can be applied by a
    // client as it is.
    const Variant record = d->campaign_snapshot();
    ASSERT_NE(record.get_if<Array>(), nullptr);
    EXPECT_EQ(record.get<Array>()[0].as_string(), "Казармы");
    EXPECT_EQ(record.get<Array>()[1].get<Array>().size(), 4u);

    // Each entry breaks the shape in one way: no array, too few or too many entries, a text that
    // is a number or a StringName, three flags in place of four, a flag list that is no list, or a
    // dictionary.
    const Variant hostile[] = {
        Variant(),
        Variant("Казармы"),
        Variant(Array{Variant("Чужое")}),
        Variant(Array{Variant("Чужое"), four_true, Variant(1)}),
        Variant(Array{Variant(int64_t(7)), four_true}),
        Variant(Array{Variant(StringName("Чужое")), four_true}),
        Variant(Array{Variant("Чужое"), flags({Variant(false), Variant(false), Variant(false)})}),
        Variant(Array{Variant("Чужое"), Variant(false)}),
        Variant(Dictionary{}),
    };
    for (const Variant& v : hostile) {
        // A bad record is dropped whole. In several of these the text or the flags would be fine
        // alone, and still neither the line nor a single flag may change.
        d->apply_campaign_snapshot(v);
        EXPECT_EQ(text(*d), "Казармы");
        for (destructible_barracks* b : camps) EXPECT_TRUE(flag_shown(b));
    }

    // Only the boolean true shows a flag; a destroyed barracks never does.
    camps[3]->receive_damage(1000);
    f.steps(2);
    // The shape is right, so this record is taken; the integer 1 and the text "true" are then read
    // as not shown, which hides two flags that were up.
    d->apply_campaign_snapshot(
        Variant(Array{Variant("x"), flags({Variant(int64_t(1)), Variant("true"), Variant(true), Variant(true)})}));
    EXPECT_FALSE(flag_shown(camps[0]));
    EXPECT_FALSE(flag_shown(camps[1]));
    EXPECT_TRUE(flag_shown(camps[2]));
    EXPECT_FALSE(flag_shown(camps[3]));

    // A long line with control characters: the controls go, 128 code points stay, whole.
    std::string long_line = "Тревога!\n\x1b[31m";
    // Each of these letters takes two bytes in UTF-8, so a limit counted in bytes would give
    // another length than one counted in code points.
    for (int i = 0; i < 200; ++i) long_line += "ж";
    long_line += "\xd0";  // a cut sequence at the end
    d->apply_campaign_snapshot(Variant(Array{Variant(long_line), four_true}));
    const std::string shown = text(*d);
    EXPECT_TRUE(utf8::is_valid(shown));
    const std::vector<uint32_t> chars = utf8::decode(shown);
    // Without its two control characters the opening is 12 characters long, so 116 of the 200
    // letters stay: 12 + 116 = 128 code points, which is 251 bytes.
    EXPECT_EQ(chars.size(), 128u);
    // Only the line break and the escape character are removed; the printable rest of the
    // sequence, "[31m", stays in the text.
    EXPECT_EQ(shown.rfind("Тревога![31m", 0), 0u);
    for (uint32_t c : chars) EXPECT_GE(c, 0x20u);
}

TEST(FlandersBattle, SquadmatesWalkStraightWhenClearElseAlongTheEnemyGrid) {
    Flanders f;
    flanders_battle* d = f.solo();
    ASSERT_NE(d, nullptr);
    f.steps(1);
    // Open ground on the start side: straight to the goal.
    const Vector2 from = world({-16.0f, 8.0f}), to = world({-12.0f, 9.0f});
    // The goal itself comes back, not a point on the way, because nothing blocks the straight
    // walk.
    EXPECT_EQ(d->rear_waypoint(from, to, {}, true), to);
    // Through the first wire line: a nearby point of a route, short of the goal, walked to straight.
    const Vector2 behind = world({3.6f, -13.0f}), beyond = world({6.5f, -13.0f});
    // Makes sure that the wire at x 4.65 really blocks the walk from 3.6 to 6.5; otherwise the
    // checks below would be testing the straight case again.
    ASSERT_FALSE(d->clear_walk_segment(behind, beyond, flanders_battle::WALK_CLEARANCE));
    const Vector2 step = d->rear_waypoint(behind, beyond, {}, true);
    EXPECT_NE(step, beyond);
    EXPECT_NE(step, behind);
    // The limit is 288 world units: the mate gets a point close ahead and asks again from there,
    // not the far end of the route.
    EXPECT_LT(step.distance_to(behind), 8.0f * 24.0f * 1.5f);
    // The step is tested with its own clearance and not with the one used for the straight walk to
    // the goal.
    EXPECT_TRUE(d->clear_walk_segment(behind, step, flanders_battle::STEP_CLEARANCE));
    // No free cell near the start: stay.
    const Vector2 outside = world({-40.0f, 0.0f});
    // Cell x -40 lies outside the field. Returning the start itself means standing still, so a
    // caller needs no separate sign for having no route.
    EXPECT_EQ(d->rear_waypoint(outside, beyond, {}, true), outside);
}

}  // namespace
