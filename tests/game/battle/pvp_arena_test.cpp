// The PvP arena played in training on the null backend: what it builds on entry, how fast the
// capture bar moves by man advantage and how the round ends, the reinforcements' waves, the base
// medkits, the capture row from a peer, the seat lists it refuses, and a round that ends and
// starts again.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

#include "engine/audio/audio_server.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/core/geometry2d.h"
#include "engine/input/input.h"
#include "engine/physics/collision_polygon2d.h"
#include "engine/physics/static_body2d.h"
#include "engine/render/tile_map_layer.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/label.h"
#include "game/battle/battle_scenes.h"
#include "game/battle/defense.h"
#include "game/battle/destructible_barracks.h"
#include "game/battle/pvp_arena.h"
#include "game/battle/tank_boss.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/medkit.h"
#include "game/combat/pixel_battle.h"
#include "game/combat/runner.h"
#include "game/rig/pose_bank.h"
#include "game/shell/coop.h"
#include "game/shell/placeholder_scene.h"
#include "pvp_training.h"

namespace {

using namespace qrv;
using battle::pvp_arena;
using combat::Runner;
using shell::Coop;

using battle_test::Training;

// Looks at direct children alone and compares the exact class name, so a prop nested deeper or a
// subclass reporting its own name is not counted.
int count_class(const Node& parent, std::string_view cls) {
    int n = 0;
    for (Node* child : parent.get_children())
        if (child->get_class() == cls) ++n;
    return n;
}

TEST(PvpArena, BuildsTheMirroredQuayWithItsPropsCrewsTilesAndFighters) {
    Training t(0, 0);
    pvp_arena* a = t.arena();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->get_node_as<TileMapLayer>("Port/Ground")->get_cell_count(), 107 * 68);
    EXPECT_EQ(a->get_node("Port/Scenery")->get_children().size(), 6u);
    EXPECT_EQ(count_class(*a, "destructible_barracks"), 6);
    EXPECT_EQ(count_class(*a, "destructible_crates"), 24);
    EXPECT_EQ(count_class(*a, "explosive_barrel"), 8);
    EXPECT_EQ(count_class(*a, "SandbagCover"), 8);
    EXPECT_EQ(count_class(*a, "barbed_wire"), 10);
    EXPECT_EQ(a->get_node("Bounds")->get_children().size(), 4u + 4u) << "four boundaries and four fixtures";

    // Crews per team: the three lane nests, then wing −1 mortar and nest, wing +1 mortar and nest.
    std::vector<Node*> crews = a->emplacements()->get_children();
    ASSERT_EQ(crews.size(), 14u);
    using W = battle::Defense::Weapon;
    const W order[7] = {W::MG08, W::MG08, W::MG08, W::MORTAR, W::MG08, W::MORTAR, W::MG08};
    // The crews stand in one list, team after team: i % 7 is the place within a team and i / 7 the
    // team, so crew 9 is the third nest of team 1.
    for (size_t i = 0; i < crews.size(); ++i) {
        auto* crew = dynamic_cast<battle::Defense*>(crews[i]);
        ASSERT_NE(crew, nullptr);
        EXPECT_EQ(crew->weapon, order[i % 7]) << i;
        EXPECT_EQ(crew->team, int(i / 7)) << i;
        // Mirrored: the German crew stands where the British one would with layout x negated.
        auto* twin = dynamic_cast<battle::Defense*>(crews[i < 7 ? i + 7 : i - 7]);
        Vector2 l = shell::Arena::to_layout(crew->get_position()) - pvp_arena::LAYOUT_CENTER;
        Vector2 m = shell::Arena::to_layout(twin->get_position()) - pvp_arena::LAYOUT_CENTER;
        EXPECT_NEAR(l.x, -m.x, 0.05f);
        EXPECT_NEAR(l.y, m.y, 0.05f);
    }
    // A mortar reaches over the whole capture zone.
    auto* mortar = dynamic_cast<battle::Defense*>(crews[3]);
    // The farthest point of the capture circle lies at the distance to its centre plus the radius,
    // so a longer range than that covers the whole circle.
    EXPECT_GT(mortar->mortar_range, mortar->get_position().distance_to(a->center) + pvp_arena::CAPTURE_RADIUS);

    // German footprints are the world mirror of the British ones, with the British winding.
    auto* home = a->barracks_at(0);
    auto* away = a->barracks_at(3);
    ASSERT_TRUE(home && away);
    auto* hf = home->get_node_as<CollisionPolygon2D>("Footprint");
    auto* af = away->get_node_as<CollisionPolygon2D>("Footprint");
    // Mirroring a polygon reverses its winding and with it the sign of its area, unless the order
    // of the points is reversed too. A positive product shows that both signs agree; the sizes are
    // compared separately.
    const double home_area = Geometry2D::get_polygon_signed_area(hf->get_polygon());
    const double away_area = Geometry2D::get_polygon_signed_area(af->get_polygon());
    EXPECT_GT(home_area * away_area, 0.0) << "same winding";
    EXPECT_NEAR(std::fabs(home_area), std::fabs(away_area), 1.0);
    EXPECT_EQ(away->team, 1);

    // The tank: shots pass, grenades ignore it, walkers go round it.
    auto* objective = ObjectDB::get_as<battle::tank_boss>(a->tank_id);
    ASSERT_NE(objective, nullptr);
    EXPECT_TRUE(objective->capture_objective);
    EXPECT_FALSE(objective->is_physics_processing());
    EXPECT_FALSE(objective->is_in_group("grenade_targets"));
    EXPECT_EQ(objective->get_node_as<CollisionObject2D>("AimTarget")->get_collision_layer(), 0u);
    EXPECT_EQ(objective->get_node_as<CollisionObject2D>("Footprint")->get_collision_layer(), 33u);

    // Training: [side, side, other, other]; the player's own seat is local, the rest bots.
    std::vector<Runner*> f = a->seat_fighters();
    ASSERT_EQ(f.size(), 4u);
    const int teams[4] = {0, 0, 1, 1};
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(f[size_t(s)]->team, teams[s]);
        EXPECT_EQ(f[size_t(s)]->remote.controlled, s != 0);
        EXPECT_EQ(f[size_t(s)]->remote.bot, s != 0);
        EXPECT_EQ(f[size_t(s)]->get_collision_layer(), Runner::TEAM_BODY_LAYERS[size_t(teams[s])]);
    }
    EXPECT_EQ(a->local_fighter(), f[0]);
    // Both sides share one list of spawn anchors, and mirrored_point places an anchor for the
    // given side. Seat 2 is the first man of side 1, so it starts from anchor 0 again.
    EXPECT_EQ(f[1]->spawn_position, pvp_arena::mirrored_point(pvp_arena::SPAWN_ANCHORS[1], 0));
    EXPECT_EQ(f[2]->spawn_position, pvp_arena::mirrored_point(pvp_arena::SPAWN_ANCHORS[0], 1));
    EXPECT_TRUE(f[3]->weapon.rifle()) << "German class 1 carries the rifle";
    EXPECT_FALSE(f[2]->weapon.rifle()) << "German class 0 carries the machine gun";
    EXPECT_FALSE(a->round.held()) << "training starts at once";
    EXPECT_EQ(a->hud_label("Line/LocalTeam")->get_text(), "Ваша команда · Британцы");
}

TEST(PvpArena, TheBackdropFillsWhatTheCameraReachesPastTheGroundWithSeaAndSand) {
    Training t(0, 0);
    pvp_arena* a = t.arena();
    ASSERT_NE(a, nullptr);
    auto* ground = a->get_node_as<TileMapLayer>("Port/Ground");
    auto* backdrop = a->get_node_as<TileMapLayer>("Port/Backdrop");
    ASSERT_TRUE(ground && backdrop);
    EXPECT_LT(backdrop->get_index(), ground->get_index()) << "drawn under the ground";
    EXPECT_EQ(backdrop->get_z_index(), ground->get_z_index());
    // A source id of -1 marks an empty cell, so the backdrop may fill only cells the ground leaves
    // free.
    for (Vector2i cell : backdrop->get_used_cells()) ASSERT_EQ(ground->get_cell_source_id(cell), -1) << cell.x << "," << cell.y;
    // Every point the camera can show lies on a tile of one layer or the other: the sea side is
    // sea and the rest sand, as the ground's own edge.
    const Rect2 view = shell::Arena::CAMERA_BOUNDS;
    int sea = 0, sand = 0;
    for (float x = view.position.x; x <= view.end().x; x += 37.0f) {
        for (float y = view.position.y; y <= view.end().y; y += 19.0f) {
            // The layer expects a point in its own space, so its position is taken off first.
            // Points already on the ground are skipped, leaving just the area the backdrop has to
            // cover.
            Vector2i cell = ground->local_to_map(Vector2{x, y} - ground->get_position());
            if (ground->get_cell_source_id(cell) >= 0) continue;
            ASSERT_GE(backdrop->get_cell_source_id(cell), 0) << "uncovered at " << x << "," << y;
            Vector2 offset = shell::Arena::to_layout(Vector2{x, y}) - pvp_arena::LAYOUT_CENTER;
            const int row = backdrop->get_cell_atlas_coords(cell).y;
            // Within 40 units of the shoreline a tile can straddle it, so a point may fall on the
            // other side from its tile's kind. That band is checked for cover but not for sea or
            // sand.
            if (std::fabs(offset.y - pvp_arena::SEA_ACROSS) < 40.0f) continue;
            EXPECT_EQ(row, offset.y < pvp_arena::SEA_ACROSS ? 2 : 1) << x << "," << y;
            ++(row == 2 ? sea : sand);
        }
    }
    // These counts prove the loop did test both kinds. Had every point been skipped, the checks
    // inside it would have passed without looking at anything.
    EXPECT_GT(sea, 100);
    EXPECT_GT(sand, 100);
}

TEST(PvpArena, GermanMedicsCarryARifleAndUnarmedGermansARig) {
    Training t(2, 1);
    pvp_arena* a = t.arena();
    ASSERT_NE(a, nullptr);
    Runner* me = a->local_fighter();
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->team, 1);
    EXPECT_TRUE(me->throws.medic);
    EXPECT_TRUE(me->weapon.rifle());
    EXPECT_EQ(a->hud_label("Line/LocalTeam")->get_text(), "Ваша команда · Немцы · Медик");

    Training unarmed(3, 1);
    Runner* bare = unarmed.arena()->local_fighter();
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->is_unarmed());
    EXPECT_NE(bare->rig_art, nullptr) << "an unarmed German is drawn on the bone rig";
    // The seats list the player's own side first, so with a German player seat 2 is the first
    // British one.
    EXPECT_NE(unarmed.arena()->seat_fighters()[2]->rig_art, nullptr) << "British seats are drawn on the rig";
}

TEST(PvpArena, TheBarMovesByManAdvantageAndTheFullBarEndsTheRound) {
    struct Case {
        std::array<int, 4> inside;  // seats standing in the zone (1) or out of it (0); 2: down inside
        double per_second;
        const char* message;
    };
    const double rate = pvp_arena::CAPTURE_RATE;
    // The rate is multiplied by British men minus German men standing in the zone: two against one
    // gives +1, none against two gives -2. A downed man does not count, so the row with a 2 gives
    // 0 - 1 = -1. An equal fight and an empty zone both stop the bar but show different messages.
    const Case cases[] = {
        {{1, 1, 1, 0}, rate, "Захват танка · Британцы"},
        {{1, 1, 0, 0}, 2 * rate, "Захват танка · Британцы"},
        {{1, 0, 1, 0}, 0.0, "Танк оспаривается"},
        {{0, 0, 1, 1}, -2 * rate, "Захват танка · Немцы"},
        {{2, 0, 1, 0}, -rate, "Захват танка · Немцы"},
        {{0, 0, 0, 0}, 0.0, "Танк · зона захвата свободна"},
    };
    for (const Case& c : cases) {
        Training t;
        pvp_arena* a = t.arena();
        ASSERT_NE(a, nullptr);
        t.still();
        std::vector<Runner*> f = a->seat_fighters();
        for (int s = 0; s < 4; ++s) {
            // Seats in the zone are set 12 px apart so that no two share a point; the others stay
            // where they are.
            Vector2 at = c.inside[size_t(s)] ? a->center + Vector2{float(s) * 12.0f, 6.0f} : f[size_t(s)]->get_position();
            f[size_t(s)]->set_global_position(at);
            // A downed player returns after 5 s, so he stays down through the whole two-second
            // measurement.
            if (c.inside[size_t(s)] == 2) f[size_t(s)]->receive_hit(1000.0f, false);
        }
        // One step runs before the first reading, so the bar is measured after the new positions
        // have been through an update.
        t.steps(1);
        const double before = a->capture_progress;
        t.seconds(2.0);
        EXPECT_NEAR((a->capture_progress - before) / 2.0, c.per_second, 1e-4) << c.message;
        EXPECT_EQ(a->hud_label("Message")->get_text(), c.message);
    }

    // Two men of advantage take 18 s from the start to a capture.
    Training t;
    pvp_arena* a = t.arena();
    t.still();
    std::vector<Runner*> f = a->seat_fighters();
    f[0]->set_global_position(a->center + Vector2{-20, 0});
    f[1]->set_global_position(a->center + Vector2{20, 0});
    // The bar starts at 0.5, and two men fill the other half at twice the rate in about 18 s. The
    // two readings bracket that moment at 17.5 s and 18.5 s.
    t.seconds(17.5);
    EXPECT_FALSE(a->battle_finished());
    t.seconds(1.0);
    ASSERT_TRUE(a->battle_finished());
    EXPECT_EQ(a->death_title()->get_text(), "Британцы захватили танк");
    EXPECT_EQ(a->restart_button()->get_text(), "Новый раунд");
    EXPECT_TRUE(a->death_screen()->is_visible_in_tree());
    EXPECT_NEAR(a->hud_fill(true)->get_size().x, 300.0f, 0.01f);

    Training g;
    pvp_arena* b = g.arena();
    // Puts the bar just above the German end. One man moves it about 0.5 / 36 = 0.014 a second, so
    // 0.001 is gone within a tenth of a second.
    b->capture_progress = 0.001;
    g.still();
    b->seat_fighters()[2]->set_global_position(b->center);
    g.seconds(0.5);
    EXPECT_TRUE(b->battle_finished());
    EXPECT_EQ(b->death_title()->get_text(), "Немцы захватили танк");
}

TEST(PvpArena, BarracksSendReinforcementsEveryTwentySecondsUpToSixASide) {
    Training t;
    pvp_arena* a = t.arena();
    ASSERT_NE(a, nullptr);
    t.still();
    // The readings at 7.9 s and 8.1 s bracket the first wave. Its six men are three lanes on two
    // sides, with the British labels first, so Reserve3 is the first German.
    t.seconds(7.9);
    EXPECT_TRUE(a->reserves.empty());
    t.seconds(0.2);
    ASSERT_EQ(a->reserves.size(), 6u) << "the first wave: every lane of both sides";
    Runner* first = a->reinforcement("Reserve0");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->vitals.max_health(), Runner::REINFORCEMENT_HEALTH);
    EXPECT_EQ(first->vitals.health(), Runner::REINFORCEMENT_HEALTH);
    EXPECT_TRUE(first->weapon.rifle());
    EXPECT_TRUE(first->reinforcement);
    EXPECT_TRUE(first->is_in_group("pvp_reinforcements"));
    EXPECT_EQ(first->get_position(),
              pvp_arena::mirrored_point(pvp_arena::BARRACKS_ANCHORS[0] + pvp_arena::RESERVE_EXIT, 0));
    EXPECT_EQ(a->reinforcement("Reserve3")->team, 1);
    auto* poses = ObjectDB::get_as<rig::PoseBank>(a->british_poses);
    ASSERT_NE(poses, nullptr);
    EXPECT_EQ(poses->soldier_count(), 3u) << "the British reinforcements are drawn from the shared poses";

    // A destroyed barracks sends none; the other lanes still do.
    a->barracks_at(1)->receive_damage(1000);
    // This reaches the second wave at about 28 s. The British had three men and get two from the
    // barracks still standing, which makes 5; the Germans get three and reach 6.
    t.seconds(20.0);
    EXPECT_EQ(a->living_reinforcements(0), 5);
    EXPECT_EQ(a->living_reinforcements(1), 6);
    // At the third wave two British lanes could send a man each but there is one place left, so
    // the cap cuts a wave short instead of holding it back.
    t.seconds(20.0);
    EXPECT_EQ(a->living_reinforcements(0), 6) << "capped at six";
    EXPECT_EQ(a->living_reinforcements(1), 6);

    // A fallen reinforcement's body goes 2.2 s after it fell and frees a place for the next wave.
    Runner* fallen = a->reinforcement("Reserve0");
    ASSERT_NE(fallen, nullptr);
    fallen->receive_hit(1000.0f, false);
    // The body is still there 2.0 s after the fall and gone after 2.4 s, either side of the 2.2 s.
    // The next wave comes at about 68 s, inside the 20 s run below.
    t.seconds(2.0);
    EXPECT_NE(a->reinforcement("Reserve0"), nullptr);
    t.seconds(0.4);
    EXPECT_EQ(a->reinforcement("Reserve0"), nullptr);
    t.seconds(20.0);
    EXPECT_EQ(a->living_reinforcements(0), 6);
}

TEST(PvpArena, BaseMedkitsAppearAtOnceAndReturnThirtySecondsAfterTheyAreTaken) {
    Training t;
    pvp_arena* a = t.arena();
    ASSERT_NE(a, nullptr);
    auto* home = a->medkit_drops()->get_node_as<combat::Medkit>("BaseMedkit0");
    ASSERT_NE(home, nullptr);
    ASSERT_NE(a->medkit_drops()->get_node_as<combat::Medkit>("BaseMedkit1"), nullptr);
    // The spot is copied now because the medkit is freed below and its pointer must not be used
    // afterwards.
    const Vector2 spot = home->get_global_position();
    EXPECT_EQ(spot, pvp_arena::mirrored_point(pvp_arena::BARRACKS_ANCHORS[0] + pvp_arena::BASE_MEDKIT_OFFSET, 0));

    home->queue_free();  // taken
    t.steps(2);
    EXPECT_EQ(a->medkit_drops()->get_node_or_null("BaseMedkit0"), nullptr);
    // The two steps and 29.5 s stay short of thirty seconds, and the further 0.6 s passes them.
    // The new medkit takes the same name and the same place.
    t.seconds(29.5);
    EXPECT_EQ(a->medkit_drops()->get_node_or_null("BaseMedkit0"), nullptr);
    t.seconds(0.6);
    auto* back = a->medkit_drops()->get_node_as<combat::Medkit>("BaseMedkit0");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_global_position(), spot);
}

TEST(PvpArena, APeersCaptureRowIsCheckedWholeAndClamped) {
    Training t;
    pvp_arena* a = t.arena();
    ASSERT_NE(a, nullptr);
    a->set_opening_hold(true);
    const double nan = std::nan("");
    // A row is the bar's progress, the two sides' counts and four respawn times. These five are a
    // bare number, a row without times, a NaN progress, a single count and two times. Each is
    // refused whole, so progress stays at 0.5 and the opening hold set above remains, even where
    // the other parts are valid.
    const Variant bad[] = {
        Variant(1.0),
        Variant(Array{Variant(0.7), Variant(Array{Variant(int64_t(1)), Variant(int64_t(0))})}),
        Variant(Array{Variant(nan), Variant(Array{Variant(int64_t(1)), Variant(int64_t(0))}),
                      Variant(Array{Variant(0.0), Variant(0.0), Variant(0.0), Variant(0.0)})}),
        Variant(Array{Variant(0.7), Variant(Array{Variant(int64_t(1))}),
                      Variant(Array{Variant(0.0), Variant(0.0), Variant(0.0), Variant(0.0)})}),
        Variant(Array{Variant(0.7), Variant(Array{Variant(int64_t(1)), Variant(int64_t(0))}),
                      Variant(Array{Variant(0.0), Variant(0.0)})}),
    };
    for (const Variant& row : bad) {
        a->apply_capture_snapshot(row);
        EXPECT_EQ(a->capture_progress, 0.5) << row.to_string();
        EXPECT_TRUE(a->round.held());
    }
    const double inf = std::numeric_limits<double>::infinity();
    // A row of the right shape is accepted and its values are limited one by one: progress 3.0
    // becomes 1.0, a count of 9 becomes 2, the times 99 and -4 become 5 and 0, and infinity
    // becomes 0. The text in place of a count leaves that side's own value, 0.
    a->apply_capture_snapshot(Variant(Array{
        Variant(3.0), Variant(Array{Variant(int64_t(9)), Variant("x")}),
        Variant(Array{Variant(99.0), Variant(inf), Variant(-4.0), Variant(2.5)})}));
    EXPECT_EQ(a->capture_progress, 1.0);
    EXPECT_EQ(a->occupying[0], 2);
    EXPECT_EQ(a->occupying[1], 0);
    EXPECT_EQ(a->round.respawn_times(), (std::vector<float>{5.0f, 0.0f, 0.0f, 2.5f}));
    // The host counts in integers: a real or a boolean count keeps the side's own.
    a->apply_capture_snapshot(Variant(Array{Variant(1.0), Variant(Array{Variant(0.0), Variant(true)}),
                                            Variant(Array{Variant(5.0), Variant(0.0), Variant(0.0), Variant(2.5)})}));
    EXPECT_EQ(a->occupying[0], 2);
    EXPECT_EQ(a->occupying[1], 0);
    EXPECT_FALSE(a->round.held());
    EXPECT_EQ(a->ring_color(), Color::html("#78c9ed"));
    // What the host writes, a client takes back unchanged.
    Variant row = a->capture_snapshot();
    a->capture_progress = 0.2;
    a->apply_capture_snapshot(row);
    EXPECT_EQ(a->capture_progress, 1.0);
}

TEST(PvpArena, OpenedOutsideAMatchOrWithSeatListsThatOverfillASideItGoesBackToTheMenu) {
    Training t(-1);
    t.coop->mode = "pvp";  // neither training nor online
    t.coop->open_gameplay(Coop::PVP_ARENA);
    t.steps(3);
    EXPECT_EQ(t.arena(), nullptr);
    EXPECT_EQ(t.game.tree().get_current_scene_id(), Coop::MENU);

    t.coop->mode = "pvp";
    t.coop->training = true;
    // Three seats on side 0 are more than the two a side holds. Training is on this time, so the
    // seat list is the reason for going back.
    t.coop->teams = {0, 0, 0, 1};
    t.coop->squad_weapons = {0, 1, 2, 0};
    t.coop->open_gameplay(Coop::PVP_ARENA);
    t.steps(3);
    EXPECT_EQ(t.arena(), nullptr);
    EXPECT_EQ(t.game.tree().get_current_scene_id(), Coop::MENU);
}

TEST(PvpArena, ATrainingRoundEndsRestartsOnceOnRAndEscapeLeaves) {
    Training t;
    pvp_arena* a = t.arena();
    ASSERT_NE(a, nullptr);
    // The respawn line counts a fallen player down in whole seconds.
    Runner* me = a->local_fighter();
    me->receive_hit(1000.0f, false);
    // The line rounds the remaining time up: just under 5 s still reads 5, and about 3.5 s reads
    // 4. The last run brings the total past 5 s, when the player stands at his spawn again.
    t.steps(1);
    Label* respawn = a->hud_label("Respawn");
    EXPECT_TRUE(respawn->is_visible());
    EXPECT_EQ(respawn->get_text(), "Возвращение через 5 с");
    t.seconds(1.5);
    EXPECT_EQ(respawn->get_text(), "Возвращение через 4 с");
    t.seconds(3.6);
    EXPECT_FALSE(me->vitals.downed());
    EXPECT_FALSE(respawn->is_visible());
    EXPECT_EQ(me->get_global_position(), me->spawn_position);

    t.key(Key::R);
    EXPECT_EQ(t.arena(), a) << "no restart before the end";
    EXPECT_FALSE(a->round.restarting());
    a->show_restart(pvp_arena::BRITISH_WIN_TEXT);
    EXPECT_FALSE(a->seat_fighters()[1]->is_physics_processing());
    // The reload frees the old arena, so its id is kept to prove that; a must not be used after
    // the steps below.
    const ObjectId old = a->get_instance_id();
    // Both presses go straight into the tree with no step between them, so the second arrives
    // while the restart is still pending, and the direct call makes a third request. They must
    // lead to one reload, which the epoch of 1 confirms below.
    t.game.tree().push_input(InputEventKey::make(Key::R, true));
    EXPECT_TRUE(a->round.restarting());
    t.game.tree().push_input(InputEventKey::make(Key::R, true));  // again while the reload is pending
    a->restart_battle();
    t.steps(2);
    EXPECT_EQ(ObjectDB::get(old), nullptr);
    pvp_arena* next = t.arena();
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->battle_finished());
    EXPECT_EQ(next->capture_progress, 0.5);
    EXPECT_TRUE(t.coop->training);
    EXPECT_EQ(t.coop->epoch, 1);

    t.key(Key::ESCAPE);
    t.steps(2);
    EXPECT_EQ(t.arena(), nullptr);
    EXPECT_FALSE(t.coop->training);
    EXPECT_EQ(t.coop->status, "Вы вышли из тренировки.");
}

}  // namespace

namespace {

TEST(PvpArena, BotsPlayATrainingRoundToItsEnd) {
    Training t;
    pvp_arena* a = t.arena();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->bot_controller, nullptr);
    // The player stays at the spawn; the three bots fight for the tank until one side holds it.
    int fired = 0;
    // Counts shots of the four seats alone, because the reinforcements come later and are not
    // connected.
    for (Runner* f : a->seat_fighters()) f->weapon_fired.connect([&fired] { ++fired; });
    double elapsed = 0.0;
    // Checks once a second of game time and gives up after 240 s, so a round the bots cannot
    // settle fails with the bar's position instead of running forever.
    while (!a->battle_finished() && elapsed < 240.0) {
        t.seconds(1.0);
        elapsed += 1.0;
    }
    EXPECT_TRUE(a->battle_finished()) << "after " << elapsed << " s, bar at " << a->capture_progress;
    EXPECT_GT(fired, 0) << "the bots fired";
    // The first wave leaves at about 8 s, and until then two men at most can be ahead, who need
    // about 18 s to fill the bar. The round therefore cannot end before labels have been given
    // out. Labels are counted rather than men, who may have fallen by now.
    EXPECT_GT(a->reserves.labels_given(), 0) << "the barracks sent reinforcements";
    const std::string title = a->death_title()->get_text();
    EXPECT_TRUE(title == pvp_arena::BRITISH_WIN_TEXT || title == pvp_arena::GERMAN_WIN_TEXT) << title;
}

}  // namespace
