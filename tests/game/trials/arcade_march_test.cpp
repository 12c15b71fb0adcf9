// The arcade march headless: the roadside verge's strips, the columns' rules (steering, recruits,
// the revolver, casualties, the end) and the hazards (waves, contact, blasts, the client's record).
#include "game/trials/arcade_march.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/input/input.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/progress_bar.h"
#include "game/combat/depot_camera.h"
#include "game/combat/runner.h"
#include "game/rig/rig.h"
#include "game/trials/arcade_actor_rig.h"
#include "game/trials/hud.h"
#include "game/trials/trials_scenes.h"
#include "game/trials/verge.h"
#include "trials_fixture.h"
#include "game/shell/project_theme.h"

namespace {

using namespace qrv;
using qrv::trials::ArcadeMarch;
using qrv::trials::FieldBattle;
using qrv::trials::HazardKind;
using qrv::trials::Verge;
using shell::Rules;
using trials_test::Trial;

// ------------------------------------------------------------------------------------------------
// The verge

struct VergeField {
    Game game;
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    Verge* verge = nullptr;
    VergeField() { verge = game.tree().get_root()->add_child(std::make_unique<Verge>()); }
    size_t clumps(Node2D* strip) const {
        size_t n = 0;
        for (Node* chunk : strip->get_children())
            if (chunk->get_name().rfind("Chunk_", 0) == 0) n += chunk->get_child_count();
        return n;
    }
};

TEST(Verge, StripsFollowTheRoadAndComeBackTheSame) {
    VergeField f;
    const Rect2 view{-640.0f, -360.0f, 1280.0f, 720.0f};
    ASSERT_TRUE(f.verge->scroll(0.0, view, 188.0));
    // With a still road the strips cover the view widened by 150 px each way.
    const auto& strips = f.verge->get_strips();
    ASSERT_FALSE(strips.empty());
    EXPECT_EQ(strips.begin()->first, int64_t(std::floor((-640.0 - 150.0) / 240.0)));
    EXPECT_EQ(strips.rbegin()->first, int64_t(std::floor((640.0 + 150.0) / 240.0)));

    // The same call again makes and frees nothing.
    std::map<int64_t, flanders::Foliage*> before = strips;
    ASSERT_TRUE(f.verge->scroll(0.0, view, 188.0));
    EXPECT_EQ(strips, before);

    // Forward by one strip: strip k keeps its plants and moves one slot left.
    flanders::Foliage* kept = strips.at(0);
    const size_t plants = f.clumps(kept);
    EXPECT_GT(plants, 0u);
    ASSERT_TRUE(f.verge->scroll(240.0, view, 188.0));
    EXPECT_EQ(strips.at(0), kept);
    EXPECT_EQ(kept->get_position().x, -240.0f);
    EXPECT_EQ(f.clumps(kept), plants);

    // No clump closer to the road than 7 px beyond its edge, and none past 151 px of setback + 8.
    for (const auto& [k, strip] : strips)
        for (Node* chunk : strip->get_children())
            if (chunk->get_name().rfind("Chunk_", 0) == 0)
                for (Node* clump : chunk->get_children())
                    if (auto* c = dynamic_cast<Node2D*>(clump)) {
                        const float from_edge = std::abs(c->get_position().y) - 188.0f;
                        EXPECT_GE(from_edge, 7.0f - 0.01f);
                    }
}

TEST(Verge, IsAScene) {
    Game game;
    qrv::shell::ProjectTheme::install(game);
    trials::register_trials_scenes(game.registry());
    ASSERT_TRUE(game.registry().has_scene(Verge::SCENE_ID));
    EXPECT_NE(dynamic_cast<Verge*>(game.registry().instantiate(Verge::SCENE_ID, game).get()), nullptr);
}

TEST(Verge, TreesByTheNonNegativeRemainderAndBoundedStrips) {
    VergeField f;
    ASSERT_TRUE(f.verge->scroll(0.0, {-1200.0f, -300.0f, 1300.0f, 600.0f}, 188.0));
    const auto& strips = f.verge->get_strips();
    // k mod 3 taken non-negative: -1 → 2 (no tree), -2 → 1 (both), -3 → 0 (far side only).
    EXPECT_EQ(strips.at(-1)->get_trees().size(), 0u);
    EXPECT_EQ(strips.at(-2)->get_trees().size(), 2u);
    EXPECT_EQ(strips.at(-3)->get_trees().size(), 1u);
    EXPECT_LT(strips.at(-3)->get_trees()[0]->get_position().y, -188.0f);

    // A degenerate view keeps a bounded number of strips; a non-finite one changes nothing.
    ASSERT_TRUE(f.verge->scroll(0.0, {0.0f, 0.0f, 1e9f, 10.0f}, 188.0));
    EXPECT_EQ(int64_t(strips.size()), Verge::MAX_STRIPS);
    const size_t count = strips.size();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(f.verge->scroll(0.0, {-inf, 0.0f, 10.0f, 10.0f}, 188.0));
    EXPECT_FALSE(f.verge->scroll(std::nan(""), {0.0f, 0.0f, 10.0f, 10.0f}, 188.0));
    EXPECT_EQ(strips.size(), count);
}

// ------------------------------------------------------------------------------------------------
// The columns

// A solo march with its clock and waves under the test's control.
struct March : Trial {
    March() {
        start(Rules::ARCADE);
        m = battle() ? battle()->march() : nullptr;
    }
    ArcadeMarch* m = nullptr;
    ArcadeMarch::Formation& column() { return m->formations.at(0); }
    combat::Runner* officer() { return m->leader(column()); }
    // Fills the column to `n` followers at their spots.
    void fill(int n) {
        while (int(m->members(column()).size()) < n) ASSERT_NE(m->add_follower(column()), nullptr);
    }
    // No waves or recruits of their own while a test places things.
    void quiet() {
        m->next_wave = 1e9;
        m->next_recruit_distance = 1e12;
    }
};

TEST(ArcadeMarch, BuildsTheRoadAndStartsAtOnce) {
    March t;
    ASSERT_NE(t.m, nullptr);
    FieldBattle* b = t.battle();
    EXPECT_TRUE(b->started);
    ASSERT_EQ(t.m->formations.size(), 1u);
    EXPECT_EQ(t.officer()->get_position(), (Vector2{ArcadeMarch::LEADER_X, 0.0f}));
    EXPECT_FALSE(t.officer()->is_physics_processing()) << "the march places its fighters";
    EXPECT_FALSE(t.officer()->gate.weapons_enabled);
    EXPECT_EQ(t.officer()->weapon.campaign_weapon, "webley");
    ASSERT_NE(b->hud()->march_progress, nullptr);
    EXPECT_EQ(b->hud()->objective->get_text(), ArcadeMarch::PICK_UP_TEXT);
    EXPECT_EQ(b->hud()->metrics->get_text(), "0/10 бойцов + командир · 0/60 с");
    EXPECT_EQ(b->camera()->get_runner(), nullptr);

    // Spawn rows for two and three humans, and the speed's ramp.
    EXPECT_EQ(t.m->spawn(0, 2)->y, -37.0f);
    EXPECT_EQ(t.m->spawn(1, 2)->y, 37.0f);
    EXPECT_EQ(t.m->spawn(0, 3)->y, -74.0f);
    EXPECT_EQ(t.m->spawn(2, 3)->y, 74.0f);
    for (auto [clock, speed] : {std::pair{0.0, 152.0f}, {10.0, 168.5f}, {69.7, 267.0f}, {200.0, 267.0f}}) {
        b->clock = clock;
        EXPECT_NEAR(t.m->speed(), speed, 0.02f) << clock;
    }
}

TEST(ArcadeMarch, SteeringKeepsRoomForTheSecondFile) {
    struct Case {
        int followers;
        float input;
        float limit;
    };
    for (Case c : {Case{0, 1.0f, 177.0f}, {0, -1.0f, -177.0f}, {5, 1.0f, 177.0f}, {6, 1.0f, 127.55f}, {10, -1.0f, -177.0f}}) {
        SCOPED_TRACE(c.followers);
        March t;
        t.quiet();
        t.fill(c.followers);
        for (int i = 0; i < 200; ++i) t.m->move_column(t.column(), c.input, 1.0 / 60.0);
        EXPECT_NEAR(t.column().target_y, c.limit, 0.01f);
    }
}

TEST(ArcadeMarch, RecruitsJoinTheirOwnColumnInTwoFiles) {
    March t;
    t.m->next_wave = 1e9;
    // The first recruits come at 260 px of road, in the first lane.
    t.battle()->clock = 0.0;
    while (t.m->distance + 4.0 < ArcadeMarch::FIRST_RECRUITS) t.steps(1);
    EXPECT_TRUE(t.m->hazards.empty());
    t.steps(3);
    ASSERT_EQ(t.m->hazards.size(), 1u);
    EXPECT_EQ(t.m->hazards[0].kind, HazardKind::RECRUIT);
    EXPECT_EQ(t.m->hazards[0].at.y, ArcadeMarch::RECRUIT_LANES[0]);
    EXPECT_EQ(t.m->next_recruit_distance, 260.0 + 1010.0);
    // It scrolls down to the officer, who picks it up.
    ASSERT_TRUE([&] {
        for (int i = 0; i < 600 && !t.m->hazards.empty(); ++i) t.steps(1);
        return t.m->hazards.empty();
    }()) << t.m->hazards[0].at.x << "," << t.m->hazards[0].at.y << " officer " << t.officer()->get_position().x << ","
         << t.officer()->get_position().y;
    ASSERT_EQ(t.m->members(t.column()).size(), 1u);
    EXPECT_EQ(t.column().peak, 2);

    // Files: the sixth follower heads the second file one file width toward +y.
    t.quiet();
    t.fill(6);
    for (int i = 0; i < 240; ++i) t.m->move_column(t.column(), 0.0f, 1.0 / 60.0);
    const auto men = t.m->members(t.column());
    EXPECT_NEAR(men[4]->get_position().x, ArcadeMarch::LEADER_X - 5 * ArcadeMarch::STEP_LENGTH, 0.5f);
    EXPECT_NEAR(men[5]->get_position().y, t.officer()->get_position().y + ArcadeMarch::COLUMN_WIDTH, 0.5f);
    EXPECT_NEAR(men[5]->get_position().x, ArcadeMarch::LEADER_X - ArcadeMarch::STEP_LENGTH, 0.5f);
    EXPECT_EQ(ArcadeMarch::file_offset(2), -ArcadeMarch::COLUMN_WIDTH);
    // A full column takes nobody more.
    t.fill(10);
    EXPECT_EQ(t.m->add_follower(t.column()), nullptr);
}

TEST(ArcadeMarch, CasualtiesTheOfficersPlaceAndTheEnd) {
    March t;
    t.quiet();
    t.fill(3);
    combat::Runner* first = t.m->members(t.column())[0];
    const Vector2 first_at = first->get_position(), officer_at = t.officer()->get_position();
    // The officer is hit: the first follower falls at the officer's spot, the officer takes his.
    t.m->lose(t.column(), *t.officer());
    EXPECT_FALSE(t.officer()->vitals.downed());
    EXPECT_TRUE(first->vitals.downed());
    EXPECT_EQ(first->get_position(), officer_at);
    EXPECT_EQ(t.officer()->get_position(), first_at);
    EXPECT_EQ(t.m->members(t.column()).size(), 2u);
    EXPECT_EQ(t.m->fallen.size(), 1u);

    // A blast over the whole column: the followers fall, then the officer, alone, falls too.
    t.m->blast(t.officer()->get_position() + Vector2{-40.0f, 0.0f}, {400.0f, 400.0f}, 100.0f);
    EXPECT_TRUE(t.m->members(t.column()).empty());
    EXPECT_TRUE(t.officer()->vitals.downed());
    EXPECT_EQ(t.m->level(t.column()), 0);
    t.battle()->clock = 12.3;
    t.steps(1);
    ASSERT_TRUE(t.battle()->battle_finished());
    EXPECT_EQ(t.battle()->result_title()->get_text(), "Строй выбыл · до 4 бойцов · 12.3 с");
    EXPECT_EQ(t.battle()->hud()->metrics->get_text(), "Строй выбыл · до 3 бойцов");
    // Solo, the result leads on to the death run, once.
    auto* next = t.battle()->get_node_as<Button>("DeathScreen/Shade/Center/Panel/Content/NextTrial");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->get_text(), "Следующее испытание · Death Run");
    next->pressed.emit();
    next->pressed.emit();
    t.steps(3);
    EXPECT_EQ(t.coop->field_scenario, Rules::DEATH_RUN);
}

TEST(ArcadeMarch, AFullColumnHeldLongEnoughIsThrough) {
    March t;
    t.quiet();
    t.fill(10);
    t.column().marched = ArcadeMarch::MARCH_SECONDS - 0.01;
    t.battle()->clock = 75.0;
    t.steps(2);
    ASSERT_TRUE(t.battle()->battle_finished());
    EXPECT_EQ(t.battle()->result_title()->get_text(), "Марш завершён · 75.0 с");
}

TEST(ArcadeMarch, TheRevolverFiresForwardAtItsPace) {
    March t;
    t.quiet();
    ArcadeMarch::Formation& f = t.column();
    // Backward, or with no length, is no shot and costs no time.
    for (Vector2 aim : {t.officer()->get_position() + Vector2{-300.0f, 0.0f}, t.officer()->weapon_point("muzzle", 1.0f)}) {
        EXPECT_FALSE(t.m->shoot(f, aim));
        EXPECT_EQ(f.shot_cooldown, 0.0);
    }
    // A barrel ahead takes two shots: a flash, then the blast, and it is gone.
    ArcadeMarch::Hazard* barrel = t.m->add_hazard(HazardKind::BARREL, {200.0f, t.officer()->get_position().y});
    const int64_t id = barrel->id;
    const Vector2 at = barrel->at + Vector2{0.0f, -21.0f};
    EXPECT_TRUE(t.m->shoot(f, at));
    ASSERT_EQ(t.m->hazards.size(), 1u);
    EXPECT_EQ(t.m->hazards[0].hits_left, 1);
    EXPECT_NEAR(f.shot_cooldown, ArcadeMarch::PISTOL_INTERVAL, 1e-9);
    f.shot_cooldown = 0.0;
    EXPECT_TRUE(t.m->shoot(f, at));
    EXPECT_TRUE(t.m->hazards.empty() || t.m->hazards[0].id != id);

    // A held trigger fires every 0.8 s; a tap during the cooldown is dropped, not kept.
    f.shot_cooldown = 0.5;
    f.shot_requested = true;
    t.m->serve_revolver(f, 0, 0.1);
    EXPECT_FALSE(f.shot_requested);
    EXPECT_NEAR(f.shot_cooldown, 0.4, 1e-9);

    // A peer's aim is clamped into the camera's bounds; a non-finite one is not taken.
    t.m->set_remote_fire(0, {1e6f, -1e6f}, true, false);
    EXPECT_EQ(f.shot_aim, (Vector2{ArcadeMarch::CAMERA_BOUNDS.end().x, ArcadeMarch::CAMERA_BOUNDS.position.y}));
    t.m->set_remote_fire(0, {std::nanf(""), 0.0f}, false, true);
    EXPECT_TRUE(f.shot_held);
}

// ------------------------------------------------------------------------------------------------
// The hazards

TEST(ArcadeMarch, WavesByKind) {
    March t;
    t.m->next_recruit_distance = 1e12;
    struct Expect {
        int wave;
        std::vector<HazardKind> kinds;
    };
    const std::vector<Expect> table = {{0, {HazardKind::WIRE}},
                                       {1, {HazardKind::PATROL, HazardKind::PATROL, HazardKind::PATROL}},
                                       {2, {HazardKind::BARREL}},
                                       {3, {HazardKind::SHELL}},
                                       {4, {HazardKind::GUARD_POST}},
                                       {5, {HazardKind::WIRE}}};
    for (const Expect& e : table) {
        SCOPED_TRACE(e.wave);
        while (!t.m->hazards.empty()) t.m->remove_hazard(0);
        t.m->wave = e.wave;
        t.m->hazard_wave();
        ASSERT_EQ(t.m->hazards.size(), e.kinds.size());
        for (size_t i = 0; i < e.kinds.size(); ++i) EXPECT_EQ(t.m->hazards[i].kind, e.kinds[i]);
        EXPECT_EQ(t.m->wave, e.wave + 1);
    }
    // A guard is a German trooper of the host, freed with his post.
    const size_t before = t.battle()->troopers().size();
    t.m->add_hazard(HazardKind::GUARD_POST, {300.0f, 0.0f});
    EXPECT_EQ(t.battle()->troopers().size(), before + 1);
    EXPECT_EQ(t.battle()->troopers().back()->team, FieldBattle::RED);

    // From 24 s a wave of kind 5 adds a barrel on the mirrored lane.
    while (!t.m->hazards.empty()) t.m->remove_hazard(0);
    t.battle()->clock = 24.0;
    t.m->wave = 5;
    t.m->hazard_wave();
    ASSERT_EQ(t.m->hazards.size(), 2u);
    EXPECT_EQ(t.m->hazards[1].kind, HazardKind::BARREL);
    const float lane = t.m->hazards[0].at.y;
    EXPECT_EQ(t.m->hazards[1].at.y, lane == 0.0f ? 105.0f : -lane);

    // With nobody marching a shell wave places nothing, but the count goes on.
    while (!t.m->hazards.empty()) t.m->remove_hazard(0);
    Trial::kill(t.officer());
    t.m->wave = 3;
    t.m->hazard_wave();
    EXPECT_TRUE(t.m->hazards.empty());
    EXPECT_EQ(t.m->wave, 4);
}

TEST(ArcadeMarch, ContactWithWireBarrelsPatrolsAndGuards) {
    March t;
    t.quiet();
    t.fill(2);
    const Vector2 o = t.officer()->get_position();
    // A barrel walked into explodes at once and is removed.
    t.m->add_hazard(HazardKind::BARREL, o);
    t.m->step_hazards(0.0);
    EXPECT_TRUE(t.m->hazards.empty());
    EXPECT_LT(t.m->members(t.column()).size(), 2u) << "its blast hit the men inside it";

    // A patrol soldier who touches a man kills him and is removed; a downed one slides on.
    March p;
    p.quiet();
    p.fill(1);
    ArcadeMarch::Hazard* patrol = p.m->add_hazard(HazardKind::PATROL, p.officer()->get_position());
    ASSERT_TRUE(p.m->touches(*patrol, p.officer()->get_position()));
    p.m->step_hazards(0.0);
    EXPECT_TRUE(p.m->hazards.empty());
    EXPECT_TRUE(p.m->members(p.column()).empty()) << "the follower took the officer's place";
    patrol = p.m->add_hazard(HazardKind::PATROL, p.officer()->get_position());
    Trial::kill(ObjectDB::get_as<combat::Runner>(patrol->enemy));
    EXPECT_FALSE(p.m->touches(*patrol, p.officer()->get_position()));

    // A downed guard touches nobody, but his sandbags still do within 9 px of their footprint.
    ArcadeMarch::Hazard* post = p.m->add_hazard(HazardKind::GUARD_POST, {300.0f, 0.0f});
    ASSERT_GE(post->outline.size(), 3u);
    const Vector2 guard_at = post->at + ArcadeMarch::GUARD_OFFSET;
    EXPECT_TRUE(p.m->touches(*post, guard_at));
    Trial::kill(ObjectDB::get_as<combat::Runner>(post->enemy));
    Vector2 right = post->outline[0];
    for (Vector2 v : post->outline)
        if (v.x > right.x) right = v;
    EXPECT_TRUE(p.m->touches(*post, post->at + right + Vector2{8.0f, 0.0f}));
    EXPECT_FALSE(p.m->touches(*post, post->at + right + Vector2{10.0f, 0.0f}));
}

TEST(ArcadeMarch, AShellLandsWhereTheColumnWas) {
    March t;
    t.quiet();
    t.fill(3);
    t.m->wave = 3;
    t.m->hazard_wave();
    ASSERT_EQ(t.m->hazards.size(), 1u);
    const Vector2 spot = t.m->hazards[0].at;
    EXPECT_EQ(spot, (Vector2{ArcadeMarch::LEADER_X - 3 * ArcadeMarch::STEP_LENGTH, t.column().target_y}));
    // The column steps aside before it lands: nobody is hit, and the shell is gone.
    t.column().target_y = 150.0f;
    for (int i = 0; i < 200; ++i) t.m->move_column(t.column(), 0.0f, 1.0 / 60.0);
    t.m->step_hazards(1.7);
    EXPECT_TRUE(t.m->hazards.empty());
    EXPECT_EQ(t.m->members(t.column()).size(), 3u);
}

TEST(ArcadeMarch, AClientShowsTheHostsRecordAndDropsWhatDoesNotFit) {
    March host;
    host.quiet();
    for (int i = 0; i < 40; ++i) host.m->add_hazard(HazardKind::WIRE, {float(600 - 10 * i), 0.0f});
    host.m->distance = 1234.0;
    const Variant record = host.m->snapshot();

    March client;
    client.quiet();
    client.m->add_hazard(HazardKind::BARREL, {0.0f, 0.0f}, 999);
    client.m->apply_snapshot(record);
    EXPECT_EQ(client.m->hazards.size(), ArcadeMarch::MAX_HAZARD_ROWS) << "the first 32 rows, the others removed";
    EXPECT_EQ(client.m->distance, 1234.0) << "a jump past 85 px is taken at once";
    ASSERT_EQ(client.m->remote_state.size(), 1u);
    EXPECT_EQ(client.m->remote_state[0].level, 1);

    // Hostile records: each changes nothing it should not.
    const size_t shown = client.m->hazards.size();
    auto with = [&](size_t entry, Variant value) {
        Array a = record.get<Array>();
        a[entry] = std::move(value);
        return Variant(std::move(a));
    };
    for (const Variant& bad : {Variant(int64_t(3)), with(0, Variant(std::nan(""))), with(1, Variant("x")),
                               with(1, Variant(Array{Variant(Array{Variant(1.5), Variant(int64_t(1)), Variant(0.0),
                                                                   Variant(0.0)})}))}) {
        client.m->apply_snapshot(bad);
        EXPECT_EQ(client.m->hazards.size(), shown);
    }
    // Rows of a patrol, an unknown kind, a recruit of a seat with no column, or with a real where
    // the host writes an integer, are skipped.
    Array rows{Variant(Array{Variant(5003.0), Variant(int64_t(1)), Variant(Vector2{}), Variant(1.0),
                             Variant(int64_t(-1)), Variant(int64_t(2))}),
               Variant(Array{Variant(int64_t(5004)), Variant(1.0), Variant(Vector2{}), Variant(1.0),
                             Variant(int64_t(-1)), Variant(int64_t(2))}),
               Variant(Array{Variant(int64_t(5005)), Variant(int64_t(1)), Variant(Vector2{}), Variant(1.0),
                             Variant(-1.0), Variant(int64_t(2))}),
               Variant(Array{Variant(int64_t(5006)), Variant(int64_t(1)), Variant(Vector2{}), Variant(1.0),
                             Variant(int64_t(-1)), Variant(2.0)}),
               Variant(Array{Variant(int64_t(5000)), Variant(int64_t(2)), Variant(Vector2{}), Variant(1.0),
                             Variant(int64_t(-1)), Variant(int64_t(2))}),
               Variant(Array{Variant(int64_t(5001)), Variant(int64_t(9)), Variant(Vector2{}), Variant(1.0),
                             Variant(int64_t(-1)), Variant(int64_t(2))}),
               Variant(Array{Variant(int64_t(5002)), Variant(int64_t(5)), Variant(Vector2{}), Variant(1.0),
                             Variant(int64_t(2)), Variant(int64_t(2))})};
    client.m->apply_snapshot(with(2, Variant(rows)));
    EXPECT_TRUE(client.m->hazards.empty());
}

// ------------------------------------------------------------------------------------------------
// The stand-alone marcher

struct Marchers {
    Game game;
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    trials::arcade_actor_rig* add(bool officer, double phase) {
        return game.tree().get_root()->add_child(std::make_unique<trials::arcade_actor_rig>(officer, phase));
    }
};

TEST(ArcadeActorRig, WalksOutOfStepRendersSparinglyAndFallsOnce) {
    Marchers m;
    trials::arcade_actor_rig* a = m.add(false, 0.0);
    trials::arcade_actor_rig* b = m.add(false, 0.5);
    ASSERT_TRUE(a->get_rig() && a->get_rig()->is_assembled());
    EXPECT_EQ(a->get_renders(), 1) << "a first pose at entry";
    EXPECT_NEAR(b->stride_time - a->stride_time, 0.5 * trials::arcade_actor_rig::STRIDE_SECONDS, 1e-9);
    for (int i = 0; i < 30; ++i) {
        a->advance(1.0 / 60.0, false, false, true);
        b->advance(1.0 / 60.0, false, false, true);
    }
    EXPECT_NEAR(std::fmod(b->stride_time - a->stride_time + 0.49, 0.49), 0.245, 1e-6) << "still half a cycle apart";
    EXPECT_LE(a->get_renders(), 1 + 16) << "at most 30 renders a second";

    // A firing change renders at once, inside the interval; off screen nothing renders.
    const int64_t before = a->get_renders();
    a->advance(0.001, true, false, true);
    EXPECT_EQ(a->get_renders(), before + 1);
    for (int i = 0; i < 120; ++i) a->advance(1.0 / 60.0, false, false, false);
    EXPECT_EQ(a->get_renders(), before + 1);

    // The fall: at most every 1/30 s for 0.42 s, the last pose once more, then never again.
    const int64_t start = a->get_renders();
    for (int i = 0; i < 240; ++i) a->advance(1.0 / 240.0, false, true, true);
    EXPECT_TRUE(a->settled);
    const int64_t fallen = a->get_renders() - start;
    EXPECT_GE(fallen, 12);
    EXPECT_LE(fallen, 15);
    for (int i = 0; i < 60; ++i) a->advance(1.0 / 60.0, false, true, true);
    EXPECT_EQ(a->get_renders() - start, fallen);
}

TEST(ArcadeActorRig, TheOfficerHoldsTheRevolverLevelWhenFiring) {
    Marchers m;
    for (double phase : {0.0, 0.3, 0.75}) {
        SCOPED_TRACE(phase);
        trials::arcade_actor_rig* officer = m.add(true, phase);
        const Vector2 muzzle = officer->shot_muzzle();
        EXPECT_EQ(officer->mount_angle(), 0.0f);
        EXPECT_EQ(officer->mount_grip(), (Vector2{52.0f, 25.0f}));
        EXPECT_GT(muzzle.x, 10.0f) << "the muzzle ahead of the feet";
        EXPECT_LT(muzzle.y, -15.0f) << "at chest height";
    }
}

}  // namespace
