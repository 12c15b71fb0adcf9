#include "game/models/campaign_infantry_art.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/render/shader_material.h"
#include "engine/render3d/animation_player3d.h"
#include "engine/render3d/mesh_instance3d.h"
#include "engine/render3d/node3d.h"
#include "engine/render3d/skeleton3d.h"
#include "game/combat/ally_rifleman.h"
#include "game/combat/rifleman.h"
#include "game/combat/runner.h"
#include "game/models/infantry_row.h"
#include "game/models/model_fixture.h"  // IWYU pragma: keep

namespace qrv::models {
namespace {

constexpr double STEP = 1.0 / 60.0;

class CampaignInfantryTest : public test::ModelSoldierTest {
  protected:
    // An enemy that stands still (its own steps off), drawn by the art, under its own holder so that
    // two may share a name.
    campaign_infantry_art* enemy(const std::string& name, int64_t body = int64_t(ModelCatalog::GERMAN),
                                 int64_t weapon = Gear::id(Gear::MAUSER)) {
        auto* holder = level()->make_child<Node2D>("Holder");
        combat::Rifleman* unit = holder->add_child(combat::Rifleman::make());
        unit->set_name(name);
        auto* art = still_art<campaign_infantry_art>(unit, {200, 200});
        art->spawn_look = {-1, 0};
        EXPECT_TRUE(art->configure_unit(unit, body, weapon, 0));
        return art;
    }
    static combat::Rifleman* unit_of(campaign_infantry_art* art) {
        return dynamic_cast<combat::Rifleman*>(art->unit());
    }
    void run(double seconds) {
        for (int i = 0, n = int(std::lround(seconds / STEP)); i < n; ++i) tree_->process_frame(STEP);
    }
};

TEST_F(CampaignInfantryTest, BindsToTheUnit) {
    campaign_infantry_art* art = enemy("Wave1_0", int64_t(ModelCatalog::GERMAN), Gear::id(Gear::MP18));
    ASSERT_TRUE(art->is_ready());
    combat::Rifleman* unit = unit_of(art);
    EXPECT_FALSE(unit->art->is_visible()) << "the unit's own art is hidden";
    EXPECT_TRUE(unit->visual_weapon_anchor && unit->visual_shot_started);
    EXPECT_EQ(unit->get_node_as<Node2D>("AimTarget")->get_position().y, campaign_infantry_art::AIM_TARGET_Y);
    // The weapon's figures go to the proxy, never to the unit.
    EXPECT_FLOAT_EQ(art->proxy->weapon.sidearm_interval, 0.132f);
    EXPECT_EQ(art->weapon_stage, Gear::id(Gear::MP18));
    EXPECT_LT(std::abs(std::remainder(art->visual_yaw() - art->actor->get_rotation().y, 2 * M_PI)), 1e-5) << "faces its spawn look";
    // A shot gives a muzzle on the drawn weapon and raises it at once.
    unit->visual_shot_started(Vector2{100, 190}, false);
    EXPECT_EQ(art->raise_weight, 1.0);
    EXPECT_TRUE(unit->visual_weapon_anchor("muzzle").has_value());
    // Something that is no campaign unit is refused and the art hides.
    auto* stray = level()->make_child<CharacterBody2D>();
    auto* other = stray->make_child<campaign_infantry_art>();
    other->settings = settings_.get();
    EXPECT_FALSE(other->configure_unit(stray, 0, Gear::id(Gear::ENFIELD), 0));
    EXPECT_FALSE(other->is_visible());
}

TEST_F(CampaignInfantryTest, NetworkRowValidation) {
    campaign_infantry_art* host = enemy("Wave2_4", int64_t(ModelCatalog::GERMAN), Gear::id(Gear::MG0815));
    host->aim_point = {50, 60};
    host->gait_time = 0.75;
    host->wanted_yaw = 0.5;
    const Variant row = host->network_pose();
    ASSERT_EQ(row.as_array().size(), InfantryRow::ENTRIES);

    campaign_infantry_art* client = enemy("Wave2_4");
    const Variant before = client->network_pose();
    // A spoiled row changes nothing and leaves the art driven by its own unit.
    Array bad = row.as_array();
    bad[1] = int64_t(3);
    EXPECT_FALSE(client->apply_network_pose(bad));
    EXPECT_FALSE(client->apply_network_pose(Variant()));
    EXPECT_FALSE(client->replica);
    EXPECT_EQ(client->network_pose(), before);

    ASSERT_TRUE(client->apply_network_pose(row));
    EXPECT_TRUE(client->replica);
    EXPECT_EQ(client->weapon_stage, Gear::id(Gear::MG0815)) << "a new weapon is equipped";
    EXPECT_EQ(client->network_pose(), row);
    // Clamped on the way in: the speed to 400, a negative death time to 0.
    Array fast = row.as_array();
    fast[3] = Vector2{500, 0};
    fast[7] = -2.0;
    ASSERT_TRUE(client->apply_network_pose(fast));
    EXPECT_EQ(client->moving_velocity, (Vector2{400, 0}));
    EXPECT_EQ(client->death_time, 0.0);
}

TEST_F(CampaignInfantryTest, UnitsOfOneNameFallAlike) {
    // The variant is the name's stable hash modulo 3, so it spreads over the three falls.
    int seen[3] = {0, 0, 0};
    for (int i = 0; i < 30; ++i) ++seen[campaign_infantry_art::fall_variant_of("Wave" + std::to_string(i))];
    for (int v : seen) EXPECT_GT(v, 0);
    EXPECT_EQ(campaign_infantry_art::fall_variant_of("SquareOfficer"),
              campaign_infantry_art::fall_variant_of("SquareOfficer"));

    campaign_infantry_art* a = enemy("Wave5_2");
    campaign_infantry_art* b = enemy("Wave5_2");
    ASSERT_EQ(a->fall_variant, b->fall_variant);
    unit_of(a)->vitals.set_downed(true);
    unit_of(b)->vitals.set_downed(true);
    run(1.3);
    ASSERT_GT(a->death_time, campaign_infantry_art::FALL_TIME);
    for (int bone = 0; bone < a->skeleton->get_bone_count(); ++bone) {
        const Vector3 pa = a->skeleton->get_bone_global_pose(bone).origin;
        const Vector3 pb = b->skeleton->get_bone_global_pose(bone).origin;
        EXPECT_LT((pa - pb).length(), 1e-5f) << a->skeleton->get_bone_name(bone);
    }
    EXPECT_EQ(a->actor->get_position(), b->actor->get_position());
    EXPECT_GT(a->actor->get_position().y, 0.0f) << "lifted where a body part would sink";
}

TEST_F(CampaignInfantryTest, GermanFadeAndFallRates) {
    for (const double t : {0.0, 4.8}) EXPECT_EQ(campaign_infantry_art::german_alpha(t), 1.0) << t;
    EXPECT_NEAR(campaign_infantry_art::german_alpha(5.4), 0.5, 1e-9);
    for (const double t : {6.0, 9.0}) EXPECT_EQ(campaign_infantry_art::german_alpha(t), 0.0) << t;
    EXPECT_DOUBLE_EQ(campaign_infantry_art::fall_interval(16, 1.0 / 15), 1.0 / 16);
    EXPECT_EQ(campaign_infantry_art::fall_interval(0, 1.0 / 15), 0.0);
    EXPECT_DOUBLE_EQ(campaign_infantry_art::fall_interval(-1, 1.0 / 30), 1.0 / 30);

    campaign_infantry_art* german = enemy("Wave7_1");
    campaign_infantry_art* british = enemy("Wave7_2", int64_t(ModelCatalog::BRITISH));
    unit_of(german)->vitals.set_downed(true);
    unit_of(british)->vitals.set_downed(true);
    run(5.4);
    EXPECT_NEAR(german->get_modulate().a, 0.5f, 0.02f);
    EXPECT_EQ(british->get_modulate().a, 1.0f);
    run(0.65);
    EXPECT_EQ(german->get_modulate().a, 0.0f);
    EXPECT_EQ(british->get_modulate().a, 1.0f) << "a British body stays";

    // While falling the pose follows the rate: every frame at 0, every pose interval at −1; once
    // the body lies still nothing more is drawn.
    for (const int64_t rate : {int64_t(0), int64_t(-1), int64_t(16)}) {
        campaign_infantry_art* art = enemy("Rate" + std::to_string(rate));
        art->animation_fps = rate;
        art->pose_interval = 1.0 / 30;
        unit_of(art)->vitals.set_downed(true);
        const uint64_t start = art->get_render_requests();
        run(0.5);
        const uint64_t falling = art->get_render_requests() - start;
        const double expected = rate == 0 ? 30 : rate < 0 ? 15 : 8;
        EXPECT_NEAR(double(falling), expected, 2.0) << rate;
        run(1.0);
        const uint64_t settled = art->get_render_requests();
        run(1.0);
        EXPECT_EQ(art->get_render_requests(), settled) << rate;
    }
}

}  // namespace
}  // namespace qrv::models

namespace qrv::models {
namespace {

TEST_F(CampaignInfantryTest, FighterThrowsFromTheDrawnHand) {
    combat::Runner* fighter = level()->add_child(combat::Runner::make());
    auto* art = still_art<campaign_infantry_art>(fighter, {300, 200});
    ASSERT_TRUE(
        art->configure_unit(fighter, int64_t(ModelCatalog::BRITISH), Gear::id(Gear::ENFIELD), 2, "enfield"));
    ASSERT_TRUE(fighter->hooks.external_throw_origin);
    EXPECT_FALSE(fighter->hooks.external_throw_origin(0.48)) << "no throw under way";

    fighter->throws.throw_elapsed = 0.3;
    fighter->throws.throw_target = {400, 180};
    const std::optional<Vector2> release = fighter->hooks.external_throw_origin(0.48);
    ASSERT_TRUE(release);
    EXPECT_TRUE(std::isfinite(release->x) && std::isfinite(release->y));
    // The grenade leaves from above the feet, about hand height.
    EXPECT_LT(release->y, 200.0f);
    EXPECT_GT(release->y, 120.0f);
    // Between the release and the weapon's return neither shows; the grenade is in the hand before.
    (void)art->render_throw_pose(0.3, false);
    EXPECT_TRUE(art->held_grenade->is_visible());
    EXPECT_FALSE(art->props.at("enfield")->is_visible());
    (void)art->render_throw_pose(0.5, false);
    EXPECT_FALSE(art->held_grenade->is_visible());
    EXPECT_FALSE(art->props.at("enfield")->is_visible());
    (void)art->render_throw_pose(0.8, false);
    EXPECT_TRUE(art->props.at("enfield")->is_visible());
}

}  // namespace
}  // namespace qrv::models

namespace qrv::models {
namespace {

TEST_F(CampaignInfantryTest, OffScreenKeepsItsClocksAndDrawsNothing) {
    campaign_infantry_art* art = enemy("Wave9_1");
    combat::Rifleman* unit = unit_of(art);
    unit->set_position({2000, 2000});
    // A client's replica walking at 100 px/s that has just fired.
    Array row = art->network_pose().as_array();
    row[3] = Vector2{100, 0};
    row[4] = 0.0;
    row[5] = 0.0;
    ASSERT_TRUE(art->apply_network_pose(row));
    const uint64_t renders = art->get_render_requests();
    run(0.5);
    EXPECT_EQ(art->get_render_requests(), renders) << "well off screen nothing is posed";
    EXPECT_NEAR(art->shot_age, 0.5, 1e-6);
    EXPECT_NEAR(art->gait_time, 0.5 * 100 / campaign_infantry_art::PROXY_RUN_SPEED, 1e-6) << "the stride runs on";
    // Back in view it poses again at once.
    unit->set_position({20, 60});
    run(0.1);
    EXPECT_GT(art->get_render_requests(), renders);
}

TEST_F(CampaignInfantryTest, UnarmedFighterWalksWithEmptyHands) {
    combat::Runner* fighter = level()->add_child(combat::Runner::make());
    auto* art = still_art<campaign_infantry_art>(fighter, {30, 60});
    ASSERT_TRUE(
        art->configure_unit(fighter, int64_t(ModelCatalog::BRITISH), Gear::id(Gear::ENFIELD), 0, "unarmed"));
    EXPECT_TRUE(art->unarmed);
    EXPECT_EQ(art->animator->get_assigned_animation(), campaign_infantry_art::UNARMED_WALK);
    for (const auto& [key, prop] : art->props) EXPECT_FALSE(prop->is_visible()) << key;
}

}  // namespace
}  // namespace qrv::models

namespace qrv::models {
namespace {

TEST_F(CampaignInfantryTest, SquadmateMedkitThrowAndWading) {
    combat::AllyRifleman* medic = level()->add_child(combat::AllyRifleman::make());
    auto* art = still_art<campaign_infantry_art>(medic, {30, 60});
    ASSERT_TRUE(
        art->configure_unit(medic, int64_t(ModelCatalog::BRITISH), Gear::id(Gear::COLT), 0, "webley"));
    EXPECT_EQ(medic->health_bar_lift, campaign_infantry_art::BAR_LIFT);
    // A medkit throw under way is drawn with the grenade throw: the small grenade in the hand.
    medic->medkit_elapsed = 0.2;
    medic->medkit_target = {120, 40};
    run(STEP);
    EXPECT_TRUE(art->throwing_grenade());
    EXPECT_TRUE(art->held_grenade->is_visible());
    medic->medkit_elapsed = -1.0;
    run(STEP);
    EXPECT_FALSE(art->throwing_grenade());
    EXPECT_FALSE(art->held_grenade->is_visible());

    // Wading: the waterline in world coordinates, and off again on leaving the water.
    art->set_water_depth(12.0);
    auto param = [&](const char* name) { return art->pixel_material->get_shader_parameter(name); };
    ASSERT_TRUE(param("submerged") && param("water_y"));
    EXPECT_EQ(std::get<bool>(*param("submerged")), true);
    EXPECT_FLOAT_EQ(std::get<float>(*param("water_y")), 48.0f);
    art->set_water_depth(0.0);
    EXPECT_EQ(std::get<bool>(*param("submerged")), false);
}

}  // namespace
}  // namespace qrv::models
