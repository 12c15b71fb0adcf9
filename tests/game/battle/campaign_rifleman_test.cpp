/*
 * Puts riflemen into small battle worlds and checks how they are armed, how they fire and when
 * they hold their fire. A rifleman's loadout follows from its name, so two worlds that enlist the
 * same name must agree without exchanging anything. The firing tests search for a name with the
 * wanted loadout, enlist it, wrap its shot callback to record shots, and then run frames at 60 a
 * second. The wrapper must go on after the rifleman is configured and before the first frame, so
 * that it catches the opening shot.
 */
#include "game/battle/campaign_rifleman.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/combat/battle_world.h"
#include "game/models/campaign_infantry_art.h"
#include "game/models/gear.h"

using namespace combat_test;
using qrv::battle::campaign_rifleman;
namespace models = qrv::models;

namespace {

constexpr double STEP = 1.0 / 60.0;

// The first wave name that gives the loadout.
std::string name_with(int loadout) {
    // The loop has no upper bound: a loadout that no name of this form yields would hang the test,
    // not fail it. The callers ask for 4 and 5.
    for (int i = 0;; ++i) {
        const std::string name = "Wave1_" + std::to_string(i);
        if (campaign_rifleman::loadout_of(name) == loadout) return name;
    }
}

campaign_rifleman* enlist(BattleWorld& w, const std::string& name, Vector2 at) {
    // The name is set before add_child because it decides the loadout. Ownership passes to the
    // battle, and the raw pointer stays good as long as the world does.
    std::unique_ptr<campaign_rifleman> made = campaign_rifleman::make();
    made->set_name(name);
    made->set_position(at);
    made->set_seed(7);
    return w.battle->add_child(std::move(made));
}

}  // namespace

TEST(CampaignRifleman, ArmedByItsNameAlikeOnEveryPeer) {
    BattleWorld host, client;
    int seen[campaign_rifleman::LOADOUTS] = {};
    for (int i = 0; i < 24; ++i) {
        const std::string name = "Wave3_" + std::to_string(i);
        campaign_rifleman* a = enlist(host, name, {100.0f + 10.0f * float(i), 300});
        campaign_rifleman* b = enlist(client, name, {100.0f + 10.0f * float(i), 300});
        ASSERT_TRUE(a->presentation && b->presentation) << name;
        EXPECT_EQ(a->loadout, b->loadout) << name;
        EXPECT_EQ(a->presentation->weapon_stage, b->presentation->weapon_stage) << name;
        EXPECT_EQ(a->presentation->get_name(), "CampaignInfantry");
        ++seen[a->loadout];
        const campaign_rifleman::Arms arms = campaign_rifleman::arms_of(a->loadout);
        EXPECT_EQ(a->presentation->weapon_stage, arms.weapon);
        EXPECT_EQ(a->automatic_weapon, a->loadout >= 4);
        EXPECT_EQ(a->visual_report, std::string(arms.report));
        EXPECT_EQ(a->presentation->character_model, models::ModelCatalog::GERMAN);
    }
    int kinds = 0;
    for (int n : seen) kinds += n > 0;
    EXPECT_GE(kinds, 4) << "names spread over the loadouts";

    struct Case {
        int loadout;
        const char* name;
        int64_t headgear;
    };
    // SquareOfficer gets headgear 2, but one more letter at the end loses it, so matching a prefix
    // is not enough.
    for (const Case c : {Case{0, "Wave1_2", 0}, {4, "Wave1_2", 0}, {5, "Wave1_2", 2}, {0, "Squad2", 2},
                         {3, "SquareOfficer", 2}, {1, "SquareOfficerX", 0}}) {
        EXPECT_EQ(campaign_rifleman::headgear_of(c.loadout, c.name), c.headgear) << c.name << " " << c.loadout;
    }
}

TEST(CampaignRifleman, AutomaticBurstsAndTheirEnd) {
    struct Case {
        int loadout;
        size_t shots;
        double gap;
    };
    for (const Case c : {Case{4, 3, 0.15}, {5, 6, 0.12}}) {
        for (const bool target_dies : {false, true}) {
            BattleWorld w;
            Soldier* hero = w.soldier({300, 300});
            // Health is so large that hits cannot down the target; it goes down only where the
            // callback sets the flag.
            hero->health = hero->max_health = 1e9f;
            SandbagCover* post = w.sandbags({100, 300}, 2);
            campaign_rifleman* r = enlist(w, name_with(c.loadout), post->get_station()->get_global_position());
            r->configure_sentry(hero, w.effects, 0, post, {});
            std::vector<double> shots;
            double clock = 0.0;
            // The earlier callback is kept and called from the wrapper, so the rifleman's own
            // handling of a shot still runs.
            auto drawn = r->visual_shot_started;
            r->visual_shot_started = [&](Vector2 target, bool moving) {
                shots.push_back(clock);
                if (target_dies && shots.size() == 1) hero->downed = true;
                drawn(target, moving);
            };
            for (int i = 0; i < int(1.5 / STEP); ++i) {
                // The clock moves in steps of about 0.0167 s, which is why gaps get a tolerance of
                // 0.02. A gap of 0.12 s is 7.2 frames, so it shows as 7 or 8 frames, 0.117 or
                // 0.133 s.
                clock += STEP;
                w.frames(1);
            }
            if (target_dies) {
                EXPECT_EQ(shots.size(), 1u) << "a burst whose target is down stops at once";
                EXPECT_EQ(r->automatic_burst, 0);
                continue;
            }
            // The 1.5 s run must hold exactly one burst: six shots 0.12 s apart end 0.6 s after
            // the first, and a second burst starting in the remaining time would raise the count.
            ASSERT_EQ(shots.size(), c.shots) << c.loadout;
            for (size_t i = 1; i < shots.size(); ++i) EXPECT_NEAR(shots[i] - shots[i - 1], c.gap, 0.02) << i;
            // The last follow-up leaves the base reload to run down, without a bolt.
            EXPECT_EQ(r->automatic_burst, 0);
        }
    }
}

TEST(CampaignRifleman, FormationHoldsFireAndFacesItsLine) {
    BattleWorld w;
    Soldier* hero = w.soldier({300, 300});
    campaign_rifleman* r = enlist(w, name_with(5), {100, 300});
    r->configure(hero, w.effects, 0, {}, {100, 300});
    r->stand_in_formation(1.0f);
    int shots = 0;
    auto drawn = r->visual_shot_started;
    r->visual_shot_started = [&](Vector2 t, bool m) {
        ++shots;
        drawn(t, m);
    };
    r->automatic_burst = 3;  // a burst left over from before the formation
    w.frames(int(1.0 / STEP));
    EXPECT_EQ(shots, 0);
    EXPECT_NEAR(r->presentation->visual_yaw(), 0.0, 1e-6) << "looks along its line, to the right";
    EXPECT_EQ(r->presentation->aim_point, (Vector2{300, 300})) << "aims 200 pixels ahead on its side";
}
