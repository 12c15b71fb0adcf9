// The death run drawn by the real renderer on the offscreen GL context: the start line with the
// numbered racers, the crowd behind the sandbags, the race strip and the trip button; then further
// up the course under shell fire.
#include <gtest/gtest.h>

#include <set>

#include "engine/render/renderer.h"
#include "game/combat/depot_camera.h"
#include "game/combat/runner.h"
#include "game/trials/field_battle.h"
#include "game/trials/hud.h"
#include "game/trials/race.h"
#include "game/trials/race_progress.h"
#include "gl_required.h"
#include "offscreen_renderer.h"
#include "trials_fixture.h"

namespace {

using namespace qrv;
using qrv::trials::FieldBattle;
using qrv::trials::Race;

size_t colour_count(const Image& shot, int top, int bottom) {
    std::set<uint32_t> colours;
    for (int y = top; y < bottom; y += 5)
        for (int x = 0; x < 1280; x += 5) {
            Color c = shot.get_pixel(x, y);
            colours.insert(uint32_t(c.r * 31) << 10 | uint32_t(c.g * 31) << 5 | uint32_t(c.b * 31));
        }
    return colours.size();
}

// A pixel of the picture close to a colour.
bool shows(const Image& shot, Rect2i area, Color wanted) {
    for (int y = area.position.y; y < area.position.y + area.size.y; ++y)
        for (int x = area.position.x; x < area.position.x + area.size.x; ++x) {
            Color c = shot.get_pixel(x, y);
            if (std::abs(c.r - wanted.r) < 0.05f && std::abs(c.g - wanted.g) < 0.05f && std::abs(c.b - wanted.b) < 0.05f)
                return true;
        }
    return false;
}

TEST(RaceRender, TheStartLineAndTheCourseUnderShellFire) {
    std::unique_ptr<Renderer> owned = testing_support::offscreen_renderer({1280, 720});
    if (!owned) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    trials_test::TrialSetup setup;
    setup.drawing = std::move(owned);
    trials_test::Trial t(std::move(setup));
    t.start(shell::Rules::DEATH_RUN);
    FieldBattle* b = t.battle();
    ASSERT_NE(b, nullptr);
    Race* race = b->race();
    ASSERT_NE(race, nullptr);
    t.steps(20);
    Image start = t.renderer->capture_screen();
    testing_support::save_picture(start, "race", "start_line");
    EXPECT_GT(colour_count(start, 120, 640), 40u);
    // The strip across the top in its panel colour, with the local racer's marker at the start.
    trials::RaceProgress* strip = b->hud()->race_progress;
    const Rect2 strip_rect = strip->get_global_rect();
    EXPECT_TRUE(shows(start, Rect2i(int(strip_rect.position.x) + 30, 18, 40, 6), Color::html("#142425")));
    EXPECT_TRUE(shows(start, Rect2i(int(strip_rect.position.x) + 10, 14, 30, 40), Color::html(Race::PALETTE[0])));

    // Up the course: the player beyond the first river, a strike telegraphed ahead of it.
    t.seconds(3.2);
    combat::Runner* me = b->player();
    me->set_global_position(Race::project({30.0f, 0.0f}));
    race->warnings = {{33.0f, 0.5f, 0.6f}, {36.5f, -2.5f, 1.2f}};
    race->redraw();
    b->camera()->snap_to_runner();
    t.steps(2);
    Image course = t.renderer->capture_screen();
    testing_support::save_picture(course, "race", "shell_warning");
    EXPECT_GT(colour_count(course, 120, 640), 40u);
}

}  // namespace
