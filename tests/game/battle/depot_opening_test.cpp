/*
 * Plays the level briefing and the radio reports against a small stand-alone level and checks each
 * step's text, camera, timing and release of the battle. The opening is a sequence of steps moved
 * on by time, by advance() or by what the player does; while it runs the briefing it holds the
 * level, and during the shots it also takes the camera and stops the hero. Shots lead to practice,
 * then to a sign-off, then to idle. Reports that arrive during a briefing wait until it is over,
 * and a briefing runs once per game run, so each test builds a fresh world.
 */
#include "game/battle/depot_opening.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/platform/os_kind.h"
#include "engine/render/canvas_layer.h"
#include "engine/scene/input_event.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/battle/battlefield.h"
#include "game/battle/briefing_level.h"
#include "game/battle/destructible_barracks.h"
#include "game/battle/tank_boss.h"
#include "game/combat/battle_world.h"
#include "game/combat/depot_camera.h"
#include "game/shell/screens/platform_buttons.h"

using namespace combat_test;
using qrv::battle::depot_opening;
using qrv::battle::destructible_barracks;
using qrv::battle::tank_boss;
using Step = depot_opening::Step;

namespace {

// A campaign level as the briefing sees it, with the briefing under test.
struct Level : battle_test::BriefingLevel {
    using BriefingLevel::BriefingLevel;
    depot_opening* opening = nullptr;
};

// The world is declared before the pointer into it and owns the whole tree, so level and
// everything reached through it live exactly as long as the Briefing.
struct Briefing {
    BattleWorld w;
    Level* level = nullptr;

    // The defaults give a tank, two barracks and loadout 0. Tests pass other values to take
    // targets away from the camera shots or to change the practice lines.
    explicit Briefing(bool with_tank = true, int barracks = 2, int loadout = 0) {
        level = w.view->make_child<Level>("Level");
        auto hero = Runner::make();
        hero->set_position({600, 300});
        hero->set_campaign_role(loadout);
        level->hero = level->add_child(std::move(hero));
        // The hero comes first. The other two stand 40 px up-left and 40 px down-right of him, so
        // the squad's mean is {600, 300}.
        level->squad = {level->hero, level->make_child<Node2D>("Ally"), level->make_child<Node2D>("Support")};
        level->squad[1]->set_position({560, 260});
        level->squad[2]->set_position({640, 340});
        auto cam = std::make_unique<DepotCamera>();
        level->cam = level->add_child(std::move(cam));
        level->cam->set_runner(level->hero);
        if (with_tank) {
            auto t = tank_boss::make();
            t->set_position({1500, 200});
            level->boss = level->add_child(std::move(t));
        }
        for (int i = 0; i < barracks; ++i) {
            auto b = destructible_barracks::make(destructible_barracks::MaterialStyle(0));
            // Gives {1000, 0} for the first barracks and {1200, 100} for the second, about 500 and
            // 632 px from the hero, so the second is the farthest.
            b->set_position({1000.0f + 200.0f * float(i), float(i) * 100.0f});
            level->camps.push_back(level->add_child(std::move(b)));
        }
        level->opening = level->add_child(depot_opening::make());
        w.frames(1);
    }
    depot_opening& o() { return *level->opening; }
    // Rounds to the nearest whole frame, so short margins survive: 0.05 s is 3 frames and 0.08 s
    // is 5. Plain truncation could lose a frame to floating-point error.
    void run(double seconds) { w.frames(int(std::lround(seconds * 60.0))); }
    std::string line() { return o().get_line()->get_text(); }
    std::string speaker() { return o().get_speaker()->get_text(); }
    bool next_shown() { return o().get_next()->is_visible(); }
    void escape() { w.game.tree().push_input(InputEventKey::make_physical(Key::ESCAPE)); }
};

// Allows half a pixel on each axis; the label tells which case or value failed.
void expect_near(Vector2 a, Vector2 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 0.5f) << what;
    EXPECT_NEAR(a.y, b.y, 0.5f) << what;
}

}  // namespace

TEST(DepotOpening, FourShotsThenPractice) {
    Briefing b;
    b.o().start_opening(*b.level);
    EXPECT_TRUE(b.level->held);
    EXPECT_FALSE(b.level->hero->is_physics_processing());
    EXPECT_TRUE(b.level->cam->is_cinematic());
    EXPECT_TRUE(b.o().get_overlay()->is_visible());
    EXPECT_EQ(b.speaker(), "КОМАНДОВАНИЕ");
    EXPECT_EQ(b.o().get_next()->get_text(), "Далее");

    const Vector2 mean = (Vector2{600, 300} + Vector2{560, 260} + Vector2{640, 340}) / 3.0f;
    // Centres are a target point plus a fixed framing offset: the tank at {1500, 200} gives {1345,
    // 80}, and the squad's mean gives {655, 257}. Travel is the time the camera needs to arrive,
    // duration the length of the whole shot, both in seconds.
    struct Shot {
        Step step;
        Vector2 center;
        float zoom;
        double travel, duration;
    } shots[] = {
        {Step::TANK, Vector2{1500, 200} + Vector2{-155, -120}, 1.05f, 1.55, 5.0},
        {Step::GUARDS, Vector2{1500, 200} + Vector2{-225, -135}, 1.24f, 0.85, 4.1},
        {Step::RESERVES, Vector2{1200, 100} + Vector2{12, -87}, 1.26f, 1.25, 5.4},
        {Step::HEROES, mean + Vector2{55, -43}, 1.3f, 1.15, 3.9},
    };
    for (const Shot& s : shots) {
        ASSERT_EQ(b.o().get_step(), s.step);
        EXPECT_EQ(b.line(), std::string(depot_opening::BRIEFING(s.step)));
        expect_near(b.o().get_shot().center, s.center, "centre");
        // Frame by frame: the camera has arrived after the travel time; the shot lasts its duration.
        int frames = 0;
        bool checked = false;
        // The cap of 1000 frames ends the loop if a step never finishes. The step is tested again
        // after each frame, since that frame may already have started the next shot, whose camera
        // target differs. For the tank the camera is checked once, at the first frame past 1.56 s
        // of the 5 s shot.
        while (b.o().get_step() == s.step && frames < 1000) {
            b.w.frames(1);
            ++frames;
            if (!checked && b.o().get_step() == s.step && b.o().get_step_time() >= s.travel + 0.01) {
                checked = true;
                expect_near(b.level->cam->get_position(), b.level->cam->bounded(s.center), "camera");
                EXPECT_NEAR(b.level->cam->get_current_zoom(), s.zoom, 1e-3f);
            }
        }
        // Without this, a shot that ended before its travel time would skip the camera checks
        // unnoticed.
        EXPECT_TRUE(checked);
        EXPECT_NEAR(frames / 60.0, s.duration, 1.5 / 60.0);
    }
    // The shots are over: camera and hero back to the player; the battle stays held for practice.
    EXPECT_EQ(b.o().get_step(), Step::MOVE);
    EXPECT_EQ(b.speaker(), "НАПАРНИК");
    EXPECT_EQ(b.line(), "WASD — двигайся. Идём вверх и вправо.");
    EXPECT_FALSE(b.level->cam->is_cinematic());
    EXPECT_NEAR(b.level->cam->get_current_zoom(), DepotCamera::DEFAULT_ZOOM, 1e-3f);
    EXPECT_TRUE(b.level->hero->is_physics_processing());
    EXPECT_TRUE(b.level->held);

    // A second level of the same run shows no briefing.
    Level* again = b.w.view->make_child<Level>("Again");
    auto* second = again->add_child(depot_opening::make());
    b.w.frames(1);
    second->start_opening(*again);
    EXPECT_EQ(second->get_step(), Step::IDLE);
    // A refused start must leave the level alone: a hold taken here would have no briefing to
    // release it.
    EXPECT_EQ(again->holds, 0);
}

TEST(DepotOpening, PracticeStepsInAnyOrder) {
    Briefing b;
    b.o().start_opening(*b.level);
    for (int i = 0; i < 4; ++i) b.o().advance();  // Next through the shots
    ASSERT_EQ(b.o().get_step(), Step::MOVE);

    // A shot while the move line shows counts for the fire line, which is then skipped.
    b.level->hero->weapon_fired.emit();
    // 28 px from the start point is enough to complete the move line; the 10 px used in the
    // time-limit test is not.
    b.level->hero->set_position(b.o().get_start_point() + Vector2{28, 0});
    b.run(0.3);
    EXPECT_EQ(b.o().get_step(), Step::MOVE);  // done, but shown at least 0.52 s
    b.run(0.3);
    ASSERT_EQ(b.o().get_step(), Step::ZOOM);
    b.level->cam->wheel_zoomed.emit();
    // ZOOM is done by the wheel signal and leaves after its minimum time. FIRE comes next in
    // order, but the shot emitted earlier has already completed it, so GRENADE follows directly.
    b.run(0.6);
    ASSERT_EQ(b.o().get_step(), Step::GRENADE);
    EXPECT_EQ(b.line(), "Удерживай G для прицела. Отпусти G, чтобы бросить гранату с замаха.");
    // The press that reaches Next fires no shot.
    b.o().get_next()->button_down.emit();
    EXPECT_TRUE(b.level->hero->weapon.fire_suppressed);
    b.o().advance();
    ASSERT_EQ(b.o().get_step(), Step::READY);
    EXPECT_EQ(b.speaker(), "КОМАНДОВАНИЕ");
    EXPECT_EQ(b.o().get_next()->get_text(), "К бою");
    EXPECT_EQ(b.line(), std::string(depot_opening::OBJECTIVE));
    // READY releases the battle by itself between 78 and 81 frames, that is 1.30 to 1.35 s,
    // without a press on the button.
    b.run(1.3);
    EXPECT_TRUE(b.level->held);
    b.run(0.05);
    // Released: the sign-off shows for 2.65 s with no button, then the radio goes quiet.
    EXPECT_EQ(b.o().get_step(), Step::SIGN_OFF);
    EXPECT_FALSE(b.level->held);
    EXPECT_FALSE(b.next_shown());
    EXPECT_FALSE(b.o().is_taking_input());
    b.run(2.6);
    EXPECT_EQ(b.o().get_step(), Step::SIGN_OFF);
    b.run(0.08);
    EXPECT_EQ(b.o().get_step(), Step::IDLE);
    EXPECT_FALSE(b.o().get_overlay()->is_visible());
}

TEST(DepotOpening, PracticeEndsByTimeOrDistance) {
    // The practice as a whole has a limit of its own, apart from the steps: 17.9 s (1074 frames)
    // keeps the hold and 18.05 s (1083 frames) ends it. Running 421 px away ends it within 6
    // frames, whatever the clock says.
    struct Case {
        const char* what;
        Vector2 walk;  // where the hero stands during the practice, from the start
        double seconds;
        bool released;
    } cases[] = {
        {"17.9 s near the start", {10, 0}, 17.9, false},
        {"18 s near the start", {10, 0}, 18.05, true},
        {"ran off", {421, 0}, 0.1, true},
    };
    for (const Case& c : cases) {
        Briefing b;
        b.o().start_opening(*b.level);
        for (int i = 0; i < 4; ++i) b.o().advance();
        // Hold the practice on its first line: the hero never moves far enough for it.
        b.level->hero->set_physics_process(false);
        b.level->hero->set_position(b.o().get_start_point() + c.walk);
        b.run(c.seconds);
        // The sign-off lasts 2.65 s, so it is still showing when the released cases are read here.
        EXPECT_EQ(b.o().get_step() == Step::SIGN_OFF, c.released) << c.what;
        EXPECT_EQ(b.level->held, !c.released) << c.what;
    }
}

TEST(DepotOpening, MedicOnTouchSeesItsOwnLines) {
    Briefing b(true, 2, 2);  // loadout 2: the medic with the Webley
    // The device service is in place before the briefing starts, so the lines come out in their
    // touch wording.
    auto* device = b.w.game.set_service(std::make_unique<shell::PlatformButtons::Device>());
    device->os = OsKind::ANDROID;
    b.o().start_opening(*b.level);
    for (int i = 0; i < 4; ++i) b.o().advance();
    EXPECT_EQ(b.line(), "Двигайся джойстиком слева. Идём вверх и вправо.");
    // Two advances pass MOVE and ZOOM. Nobody has fired here, so FIRE is shown and not skipped.
    b.o().advance();
    b.o().advance();
    ASSERT_EQ(b.o().get_step(), Step::FIRE);
    EXPECT_EQ(b.line(), "Коснись цели, чтобы выстрелить из Webley.");
    b.o().advance();
    EXPECT_EQ(b.line(), "Потяни от кнопки «Бросок» и отпусти. Аптечка летит не дальше двух метров.");
}

TEST(DepotOpening, EscapeDuringTheFirstShot) {
    Briefing b;
    b.o().start_opening(*b.level);
    // Half a second is inside the tank shot's 1.55 s of travel, so Escape catches the camera on
    // its way. Camera, zoom, hero and hold must all be given back at once, and the practice is
    // passed over.
    b.run(0.5);
    b.escape();
    EXPECT_FALSE(b.level->cam->is_cinematic());
    EXPECT_NEAR(b.level->cam->get_current_zoom(), DepotCamera::DEFAULT_ZOOM, 1e-3f);
    EXPECT_TRUE(b.level->hero->is_physics_processing());
    EXPECT_FALSE(b.level->held);
    EXPECT_EQ(b.o().get_step(), Step::SIGN_OFF);
    EXPECT_EQ(b.speaker(), "КОМАНДОВАНИЕ");
    EXPECT_EQ(b.line(), std::string(depot_opening::OBJECTIVE));
    EXPECT_FALSE(b.o().get_skip()->is_visible());
    // Input is off after the release: a second Escape is left to others.
    EXPECT_FALSE(b.w.game.tree().push_input(InputEventKey::make_physical(Key::ESCAPE)));
    b.run(2.7);
    EXPECT_EQ(b.o().get_step(), Step::IDLE);
}

TEST(DepotOpening, ShotsWithoutATankOrASecondBarracks) {
    // Each shot falls back when its target is absent: the tank shots use the farthest barracks,
    // and with no barracks left both kinds use the hero. With one barracks the reserves shot is
    // centred on {1000, 0} + {12, -87} = {1012, -87}.
    struct Case {
        const char* what;
        bool tank;
        int barracks;
        Vector2 tank_point;
        Vector2 reserves_point;
    } cases[] = {
        {"no tank: the farthest camp", false, 2, {1200, 100}, {1200, 100}},
        {"one barracks: that one", true, 1, {1500, 200}, {1000, 0}},
        {"neither: the hero", false, 0, {600, 300}, {600, 300}},
    };
    for (const Case& c : cases) {
        Briefing b(c.tank, c.barracks);
        b.o().start_opening(*b.level);
        expect_near(b.o().get_shot().center, c.tank_point + Vector2{-155, -120}, c.what);
        // From TANK through GUARDS to RESERVES. The steps keep their order even when there is no
        // tank to show.
        b.o().advance();
        b.o().advance();
        ASSERT_EQ(b.o().get_step(), Step::RESERVES) << c.what;
        expect_near(b.o().get_shot().center, c.reserves_point + Vector2{12, -87}, c.what);
    }
}

TEST(DepotOpening, RadioReportsAndTheirTimes) {
    Briefing b;
    // Quiet battle: a report shows at once, for 2.65 s, without a button.
    b.o().announce_barracks_destroyed(2);
    EXPECT_EQ(b.o().get_step(), Step::BARRACKS_REPORT);
    EXPECT_EQ(b.speaker(), "НАПАРНИК");
    EXPECT_EQ(b.line(), std::string(depot_opening::BARRACKS_DOWN));
    EXPECT_FALSE(b.next_shown());
    EXPECT_TRUE(b.o().get_overlay()->is_visible());
    b.run(1.0);
    // The tank under fire cuts it short; a barracks report during the alert waits for it.
    b.o().announce_tank_attack();
    EXPECT_EQ(b.o().get_step(), Step::TANK_ALERT);
    EXPECT_EQ(b.speaker(), "КОМАНДОВАНИЕ ПРОТИВНИКА");
    EXPECT_EQ(b.line(), std::string(depot_opening::TANK_ATTACKED));
    b.o().announce_barracks_destroyed(0);
    EXPECT_EQ(b.o().get_step(), Step::TANK_ALERT);
    // 225 frames leave the alert on screen and 6 more end it, so it lasts between 3.75 and 3.85 s.
    // The waiting report follows at once, with no idle step between.
    b.run(3.75);
    EXPECT_EQ(b.o().get_step(), Step::TANK_ALERT);
    b.run(0.1);
    EXPECT_EQ(b.o().get_step(), Step::BARRACKS_REPORT);
    EXPECT_EQ(b.line(), std::string(depot_opening::LAST_BARRACKS_DOWN));
    b.run(2.7);
    EXPECT_EQ(b.o().get_step(), Step::IDLE);
    EXPECT_FALSE(b.o().get_overlay()->is_visible());

    // During the briefing two collapses leave only the later line, told after the sign-off.
    b.o().start_opening(*b.level);
    // Just one barracks report can wait, so the second call replaces the first. Neither disturbs
    // the TANK shot on screen.
    b.o().announce_barracks_destroyed(1);
    b.o().announce_barracks_destroyed(0);
    EXPECT_EQ(b.o().get_step(), Step::TANK);
    b.escape();
    EXPECT_EQ(b.o().get_step(), Step::SIGN_OFF);
    b.run(2.7);
    EXPECT_EQ(b.o().get_step(), Step::BARRACKS_REPORT);
    EXPECT_EQ(b.line(), std::string(depot_opening::LAST_BARRACKS_DOWN));
    // The waiting report is cleared once it is told; otherwise it would be told again after this
    // one.
    EXPECT_TRUE(b.o().get_pending_barracks_report().empty());
}

TEST(DepotOpening, FlandersBriefing) {
    Briefing b;
    const Vector2 first{900, 100}, second{1500, -300};
    b.o().start_flanders(*b.level, first, second);
    EXPECT_TRUE(b.level->held);
    EXPECT_EQ(b.o().get_step(), Step::FLANDERS_FIRST);
    // Read before any frame has run since the start, so the zoom is set by start_flanders itself
    // and not reached by travel.
    EXPECT_NEAR(b.level->cam->get_current_zoom(), depot_opening::FLANDERS_ZOOM, 1e-3f);
    b.o().announce_tank_attack();  // waits for the briefing's end
    b.run(6.25);
    ASSERT_EQ(b.o().get_step(), Step::FLANDERS_SECOND);
    EXPECT_EQ(b.o().get_next()->get_text(), "К бою");
    b.run(1.3);
    expect_near(b.level->cam->get_position(), b.level->cam->bounded(second), "pan");
    // Together with the 1.3 s above, the second view has had 5.55 s and is over. Unlike the depot
    // briefing, this one has no practice or sign-off, so the waiting alert comes straight after
    // it.
    b.run(4.25);
    // Over: the battle runs and the waiting alert is told.
    EXPECT_FALSE(b.level->held);
    EXPECT_FALSE(b.level->cam->is_cinematic());
    EXPECT_EQ(b.o().get_step(), Step::TANK_ALERT);
    // Once per run.
    b.o().start_flanders(*b.level, first, second);
    // A second start that was accepted would have put the step back to FLANDERS_FIRST and cut off
    // the alert.
    EXPECT_EQ(b.o().get_step(), Step::TANK_ALERT);
}
