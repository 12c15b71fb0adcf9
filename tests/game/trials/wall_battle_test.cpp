// The mass assault headless, played solo from the menu's start: the scenery, the armies' posts
// and their pacing out of the doors, the attack order, the advance across the ford, fire at the
// nearest enemy and at the enemy barracks, and the caps on what the players may order.
#include "game/trials/wall_battle.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/area2d.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/battle/destructible_barracks.h"
#include "game/combat/battle_targets.h"
#include "game/combat/depot_camera.h"
#include "game/combat/gun_effects.h"
#include "game/flanders/foliage.h"
#include "game/flanders/wading.h"
#include "game/trials/ground.h"
#include "game/trials/hud.h"
#include "trials_fixture.h"

namespace {

using namespace qrv;
using qrv::trials::FieldBattle;
using qrv::trials::Ground;
using qrv::trials::Hud;
using qrv::trials::WallBattle;
using combat::Runner;
using shell::Rules;
using trials_test::Trial;

struct Assault : Trial {
    FieldBattle* b = nullptr;
    WallBattle* wall = nullptr;
    explicit Assault(int companions = 1) {
        start(Rules::MASS_ASSAULT, companions);
        b = battle();
        if (b) wall = b->wall_battle();
    }
    Runner* fighter(const WallBattle::Soldier& s) const { return ObjectDB::get_as<Runner>(s.fighter); }
    std::vector<const WallBattle::Soldier*> army(int team) const {
        std::vector<const WallBattle::Soldier*> out;
        for (const WallBattle::Soldier& s : wall->troops)
            if (s.team == team) out.push_back(&s);
        return out;
    }
    static Vector2 layout_of(const Node2D& n) { return Ground::unproject(n.get_global_position()); }
};

void expect_layout(const Node2D& n, Vector2 layout, float tolerance) {
    const Vector2 at = Ground::unproject(n.get_global_position());
    EXPECT_NEAR(at.x, layout.x, tolerance) << n.get_name();
    EXPECT_NEAR(at.y, layout.y, tolerance) << n.get_name();
}

TEST(WallBattle, TheFieldTwoArmiesBehindTheirSandbags) {
    Assault a;
    ASSERT_NE(a.b, nullptr);
    ASSERT_NE(a.wall, nullptr);
    EXPECT_FALSE(a.b->started);
    EXPECT_TRUE(a.b->online_ready);
    EXPECT_EQ(a.b->hud()->title->get_text(), "Стенка на стенку");
    EXPECT_EQ(a.b->hud()->objective->get_text(), "Помогите своей армии уничтожить казарму противника");
    for (int team = 0; team < 2; ++team) {
        battle::destructible_barracks* base = a.wall->base(team);
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base->team, team);
        expect_layout(*base, {team == 0 ? -653.0f : 653.0f, 10.0f}, 0.01f);
        EXPECT_EQ(base->get_scale().x, team == 0 ? -1.0f : 1.0f) << "the British barracks is mirrored";
    }
    auto* foliage = a.b->get_node_as<flanders::Foliage>("Foliage");
    ASSERT_NE(foliage, nullptr);
    EXPECT_FALSE(foliage->is_cleared(Ground::project({300.0f, 0.0f})));
    EXPECT_TRUE(foliage->is_cleared(Ground::project({60.0f, 1300.0f}))) << "the ford's strip stays clear";
    auto* wading = a.b->get_node_as<flanders::Wading>("Wading");
    ASSERT_NE(wading, nullptr);
    EXPECT_TRUE(wading->keep_downed_submerged);
    EXPECT_NE(a.b->get_node_or_null("River"), nullptr);

    // The ford: full depth within 33 px of the middle, dry from 58 px; its pace follows.
    struct Water {
        float depth_px;
        double depth, speed;
    };
    for (const Water& w : {Water{0.0f, 1.0, 0.48}, Water{-33.0f, 1.0, 0.48}, Water{45.5f, 0.5, 0.74},
                           Water{58.0f, 0.0, 1.0}, Water{-300.0f, 0.0, 1.0}}) {
        const Vector2 at = Ground::project({w.depth_px, 120.0f});
        EXPECT_NEAR(WallBattle::water_depth(at), w.depth, 1e-6) << w.depth_px;
        EXPECT_NEAR(WallBattle::water_speed(at), w.speed, 1e-6) << w.depth_px;
    }
    EXPECT_EQ(WallBattle::water_depth({std::nanf(""), 0.0f}), 0.0);
    EXPECT_FLOAT_EQ(a.b->player()->hooks.terrain_speed(Ground::project({0.0f, 0.0f})), 0.48f) << "the squad wades too";

    // Ten a side at their posts at once, ready, standing.
    for (int team = 0; team < 2; ++team) {
        std::vector<const WallBattle::Soldier*> army = a.army(team);
        ASSERT_EQ(army.size(), 10u);
        for (const WallBattle::Soldier* s : army) {
            EXPECT_TRUE(s->ready && s->at_door && !s->committed);
            Runner* f = a.fighter(*s);
            ASSERT_NE(f, nullptr);
            EXPECT_TRUE(f->is_visible());
            EXPECT_EQ(f->team, team);
            EXPECT_EQ(f->get_collision_mask(), 32u);
            EXPECT_FALSE(f->gate.weapons_enabled);
        }
    }
    a.seconds(1.0);
    for (const WallBattle::Soldier& s : a.wall->troops) expect_layout(*a.fighter(s), s.post, 0.01f);
    // The walk grid is sampled while the armies wait, a few rows a step; the fields wait for the order.
    EXPECT_EQ(a.wall->routes.sampled_rows(), trials::Routes::ROWS);
    EXPECT_FALSE(a.wall->routes.has_fields());
    EXPECT_EQ(a.b->hud()->metrics->get_text().rfind("Британцы 10   Немцы 10   FPS ", 0), 0u)
        << a.b->hud()->metrics->get_text();
}

TEST(WallBattle, RecruitsFillTheLineAndComeOutInStep) {
    Assault a;
    ASSERT_NE(a.wall, nullptr);
    // Posts by slot (the ten starting soldiers hold slots 0..9).
    struct Post {
        int slot;
        float across, rear;
    };
    const std::vector<Post> posts = {{0, 0.0f, 37.0f},     {1, 304.0f, 37.0f},  {2, -418.0f, 37.0f},
                                     {3, -114.0f, 37.0f},  {4, 190.0f, 37.0f},  {5, 494.0f, 37.0f},
                                     {6, -228.0f, 37.0f},  {26, -304.0f, 37.0f},
                                     {27, 0.0f, 69.8f},  {28, 304.0f, 69.8f}, {54, 0.0f, 98.3f}};
    ASSERT_EQ(a.wall->recruit(25), 25);
    ASSERT_EQ(a.wall->recruit(25), 25) << "a second batch ordered at once";
    ASSERT_EQ(a.wall->army_count, 60);
    for (const Post& p : posts) {
        SCOPED_TRACE(p.slot);
        const WallBattle::Soldier& brit = a.wall->troops[size_t(2 * p.slot)];
        const WallBattle::Soldier& german = a.wall->troops[size_t(2 * p.slot + 1)];
        EXPECT_NEAR(brit.post.x, -(338.0f + p.rear), 0.05f);
        EXPECT_NEAR(german.post.x, 338.0f + p.rear, 0.05f);
        EXPECT_NEAR(brit.post.y, p.across, 0.001f);
        EXPECT_EQ(german.post.y, brit.post.y) << "mirror images";
        const int column = p.slot % 27;
        EXPECT_EQ(brit.door, Vector2(-615.0f, 13.0f + 5.0f * float(column % 7 - 3)));
    }
    // Pacing: one pair every 0.038 s, the second batch after the first.
    const WallBattle::Soldier& first = a.wall->troops[20];
    const WallBattle::Soldier& eleventh = a.wall->troops[40];
    const WallBattle::Soldier& second_batch = a.wall->troops[70];
    EXPECT_EQ(first.wait_left, 0.0);
    EXPECT_NEAR(eleventh.wait_left, 10 * 0.038, 1e-9);
    EXPECT_NEAR(second_batch.wait_left, 25 * 0.038, 1e-9);
    EXPECT_TRUE(a.fighter(first)->is_visible());
    EXPECT_FALSE(a.fighter(eleventh)->is_visible());
    EXPECT_FALSE(a.fighter(second_batch)->is_visible());
    auto shown = [&] {
        int n = 0;
        for (size_t i = 20; i < a.wall->troops.size(); ++i) n += a.fighter(a.wall->troops[i])->is_visible() ? 1 : 0;
        return n;
    };
    a.seconds(0.5);
    EXPECT_NEAR(shown(), 2 * 14, 2);
    a.seconds(1.0);
    EXPECT_NEAR(shown(), 2 * 40, 2);
    a.seconds(1.0);
    EXPECT_EQ(shown(), 100);
    // They walked out of the doors to their posts and stand ready there.
    a.seconds(12.0);
    for (size_t i = 20; i < a.wall->troops.size(); ++i) {
        const WallBattle::Soldier& s = a.wall->troops[i];
        EXPECT_TRUE(s.ready) << i;
        expect_layout(*a.fighter(s), s.post, 4.5f);
    }
}

TEST(WallBattle, TheArmiesAreCappedAndOrdersAreTakenAFewTimesASecond) {
    Assault a;
    ASSERT_NE(a.wall, nullptr);
    Hud* hud = a.b->hud();
    ASSERT_NE(hud->orders, nullptr);
    EXPECT_TRUE(hud->orders->is_visible());
    ASSERT_EQ(hud->recruit_buttons[2]->get_text(), "+25");
    EXPECT_EQ(hud->recruit_buttons[0]->get_text(), "+1");
    EXPECT_EQ(hud->whistle->get_text(), "В атаку");

    // A press is taken; the next within a quarter of a second is not; then it is.
    hud->recruit_buttons[1]->pressed.emit();
    EXPECT_EQ(a.wall->army_count, 20);
    hud->recruit_buttons[1]->pressed.emit();
    a.b->request_recruit(25);
    EXPECT_EQ(a.wall->army_count, 20);
    a.seconds(0.3);
    a.b->request_recruit(25);
    EXPECT_EQ(a.wall->army_count, 45);
    a.seconds(0.3);
    a.b->request_recruit(7);
    EXPECT_EQ(a.wall->army_count, 45) << "only the amounts of the buttons";
    // Another seat has its own quarter second.
    a.b->request_recruit(1, 0);
    a.b->request_recruit(1, 1);
    EXPECT_EQ(a.wall->army_count, 47);

    // The batch that would overfill is cut to fit; then the buttons show a full army.
    while (a.wall->army_count + 25 <= WallBattle::MAX_ARMY) ASSERT_EQ(a.wall->recruit(25), 25);
    const int left = WallBattle::MAX_ARMY - a.wall->army_count;
    ASSERT_GT(left, 0);
    EXPECT_EQ(a.wall->recruit(25), left);
    EXPECT_EQ(a.wall->army_size(0), WallBattle::MAX_ARMY);
    EXPECT_EQ(a.wall->army_size(1), WallBattle::MAX_ARMY);
    EXPECT_EQ(a.wall->recruit(1), 0);
    a.seconds(0.3);
    for (Button* button : hud->recruit_buttons) EXPECT_TRUE(button->is_disabled());
    EXPECT_FALSE(hud->whistle->is_disabled());
    // A fallen soldier makes room for one more pair.
    Trial::kill(a.fighter(a.wall->troops[0]));
    EXPECT_EQ(a.wall->room(), 0) << "the fuller army decides";
    Trial::kill(a.fighter(a.wall->troops[1]));
    EXPECT_EQ(a.wall->recruit(25), 1);

    // With a barracks down nobody more is recruited.
    Assault b;
    ASSERT_NE(b.wall, nullptr);
    b.wall->base(1)->receive_damage(1000);
    EXPECT_EQ(b.wall->recruit(25), 0);
    EXPECT_EQ(b.wall->troops.size(), 20u);
}

TEST(WallBattle, AnAttackOrderSendsEveryoneStandingAndNobodyElse) {
    // Nobody to send: nothing changes, no whistle, no start.
    Assault none;
    ASSERT_NE(none.wall, nullptr);
    for (const WallBattle::Soldier& s : none.wall->troops) Trial::kill(none.fighter(s));
    none.key(Key::SPACE);
    EXPECT_FALSE(none.b->started);
    EXPECT_EQ(none.wall->attack_orders, 0);
    EXPECT_EQ(none.b->whistle(), nullptr);
    EXPECT_FALSE(none.b->player()->is_physics_processing()) << "the squad still waits";

    Assault a;
    ASSERT_NE(a.wall, nullptr);
    EXPECT_FALSE(a.b->player()->is_physics_processing());
    ASSERT_EQ(a.wall->recruit(1), 1);
    const ObjectId late_id = a.wall->troops[20].fighter;
    a.steps(3);
    a.key(Key::SPACE);
    EXPECT_TRUE(a.b->started);
    EXPECT_EQ(a.wall->attack_orders, 1);
    EXPECT_NE(a.b->whistle(), nullptr);
    EXPECT_TRUE(a.b->player()->is_physics_processing());
    EXPECT_EQ(a.b->camera()->get_runner(), nullptr) << "the mass assault keeps its wide view";
    EXPECT_TRUE(a.wall->routes.has_fields());
    EXPECT_GT(a.wall->routes.mapped(0), 5000u);
    EXPECT_GT(a.wall->routes.mapped(1), 5000u);
    for (const WallBattle::Soldier& s : a.wall->troops) EXPECT_TRUE(s.committed);
    // Once everyone is on the way the order changes nothing; a later recruit waits for the next.
    a.b->request_whistle();
    EXPECT_EQ(a.wall->attack_orders, 1);
    a.seconds(0.3);
    ASSERT_EQ(a.wall->recruit(1), 1);
    EXPECT_FALSE(a.wall->troops.back().committed);
    a.b->request_whistle();
    EXPECT_EQ(a.wall->attack_orders, 2);

    // The recruit ordered while still walking out went to its door and on, never to its post.
    auto* f = ObjectDB::get_as<Runner>(late_id);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->team, 0);
    const Vector2 post = a.wall->record_of(*f)->post;
    float nearest_post = 1e9f;
    bool out = false;
    for (int i = 0; i < 300 && !f->vitals.downed(); ++i) {
        a.steps(1);
        const WallBattle::Soldier* late = a.wall->record_of(*f);
        ASSERT_NE(late, nullptr);
        EXPECT_FALSE(late->ready);
        nearest_post = std::min(nearest_post, Assault::layout_of(*f).distance_to(post));
        out = out || late->at_door;
    }
    EXPECT_TRUE(out);
    EXPECT_GT(nearest_post, 30.0f);
    EXPECT_GT(Assault::layout_of(*f).x, post.x + 30.0f) << "on toward the ford";
}

// One British soldier sent alone at a German: it targets the nearest, slows from 56 px and halts
// 23 px from it; with nobody left it shoots the barracks in reach standing still.
TEST(WallBattle, FireAtTheNearestEnemyThenAtTheBarracks) {
    Assault a(1);
    ASSERT_NE(a.wall, nullptr);
    a.still();
    for (Runner* f : a.b->squad()) f->set_physics_process(false);
    a.key(Key::SPACE);
    ASSERT_TRUE(a.b->started);
    for (Runner* f : a.b->squad()) f->set_physics_process(false);
    WallBattle::Soldier* brit = nullptr;
    WallBattle::Soldier* german = nullptr;
    for (WallBattle::Soldier& s : a.wall->troops) {
        if (!brit && s.team == 0) brit = &s;
        else if (!german && s.team == 1) german = &s;
        else Trial::kill(a.fighter(s));
    }
    Runner* b = a.fighter(*brit);
    Runner* g = a.fighter(*german);
    // In the open behind the German lines, the German standing 45 px on along the Briton's way.
    const Vector2 from = Ground::project({400.0f, 0.0f});
    b->set_global_position(from);
    const Vector2 way = (a.wall->routes.next_point(Ground::unproject(from), 0, from) - from).normalized();
    g->set_global_position(from + way * 45.0f);
    german->committed = false;
    german->ready = true;
    g->vitals.invulnerable = true;
    a.seconds(0.6);
    EXPECT_EQ(brit->target, g->get_instance_id());
    EXPECT_TRUE(b->remote.fire);
    EXPECT_GT(b->remote.direction.length(), 0.0f);
    EXPECT_LT(b->remote.direction.length(), 0.7f) << "slowing from 56 px";
    a.seconds(3.0);
    const float gap = b->get_global_position().distance_to(g->get_global_position());
    EXPECT_GT(gap, 21.0f);
    EXPECT_LT(gap, 30.0f);
    EXPECT_LT(b->remote.direction.length(), 0.05f) << "halted";

    // The German gone: the barracks in reach and in sight becomes the target, and the Briton stands.
    g->vitals.invulnerable = false;
    Trial::kill(g);
    battle::destructible_barracks* base = a.wall->base(1);
    a.seconds(0.6);
    const Vector2 before = b->get_global_position();
    a.seconds(1.0);
    EXPECT_EQ(brit->target, base->get_instance_id());
    EXPECT_EQ(b->remote.direction, Vector2());
    EXPECT_TRUE(b->remote.fire);
    EXPECT_LT(b->get_global_position().distance_to(before), 1.0f);
    a.seconds(3.0);
    EXPECT_LT(base->health, battle::destructible_barracks::MAX_HEALTH) << "the shots land";
}

TEST(WallBattle, HiddenRecruitsInTheDoorwayTakeNothing) {
    Assault a;
    ASSERT_NE(a.wall, nullptr);
    ASSERT_EQ(a.wall->recruit(25), 25);
    const WallBattle::Soldier& shown = a.wall->troops[21];
    const WallBattle::Soldier& hidden = a.wall->troops[23];
    Runner* out = a.fighter(shown);
    Runner* waiting = a.fighter(hidden);
    ASSERT_TRUE(out->is_visible());
    ASSERT_FALSE(waiting->is_visible());
    EXPECT_EQ(waiting->get_collision_layer(), 0u);
    EXPECT_EQ(waiting->team_target->get_collision_layer(), 0u);
    // A grenade in the German doorway hurts the one out, not the ones waiting.
    combat::GunEffects* fx = a.b->effects();
    fx->grenade_blast(waiting->get_global_position(), 0);
    EXPECT_LT(out->vitals.health(), out->vitals.max_health());
    for (size_t i = 23; i < a.wall->troops.size(); i += 2) {
        Runner* w = a.fighter(a.wall->troops[i]);
        if (!w->is_visible()) { EXPECT_EQ(w->vitals.health(), w->vitals.max_health()) << i; }
    }
    // Nor do aim assist and target picking find them.
    Node2D* picked = combat::BattleTargets::closest(*a.b->player(), 5000.0f, 0);
    EXPECT_TRUE(picked == nullptr || picked->is_visible_in_tree());
    // Shown, it has its body and hit area back.
    a.seconds(2.0);
    EXPECT_TRUE(waiting->is_visible());
    EXPECT_EQ(waiting->get_collision_layer(), Runner::TEAM_BODY_LAYERS[1]);
    EXPECT_EQ(waiting->team_target->get_collision_layer(), Runner::TEAM_HIT_LAYERS[1]);
}

TEST(WallBattle, TheArmiesCrossTheFordAndTheRoundEndsWhenABarracksFalls) {
    Assault a;
    ASSERT_NE(a.wall, nullptr);
    a.b->request_recruit(25);
    a.seconds(4.0);
    a.key(Key::SPACE);
    bool wading = false;
    for (int i = 0; i < 240 && !a.b->battle_finished(); ++i) {
        a.seconds(0.5);
        for (Runner* t : a.b->troopers())
            if (!t->vitals.downed() && WallBattle::water_depth(t->get_global_position()) > 0.5) wading = true;
    }
    EXPECT_TRUE(wading);
    ASSERT_TRUE(a.b->battle_finished());
    const std::array<bool, 2> fallen = a.wall->bases_destroyed();
    EXPECT_TRUE(fallen[0] || fallen[1]);
    const std::string line = a.b->result_title()->get_text();
    EXPECT_NE(line.find(" · потери "), std::string::npos) << line;
    EXPECT_GT(a.b->casualties[0] + a.b->casualties[1], 0);
    EXPECT_EQ(a.wall->recruit(1), 0);
    EXPECT_FALSE(a.b->hud()->orders->is_visible());
}

}  // namespace
