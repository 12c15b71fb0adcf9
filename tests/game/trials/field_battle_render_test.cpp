// The offense drawn by the real renderer on the offscreen GL context through the pixel-camera
// frame, from the player's camera and from further up the field: the Flanders tiles with the dug
// trenches, the wire, the sandbagged German crews, the troopers and the HUD over them.
#include <gtest/gtest.h>

#include <set>

#include "engine/render/renderer.h"
#include "game/combat/depot_camera.h"
#include "game/trials/field_battle.h"
#include "game/trials/ground.h"
#include "offscreen_renderer.h"
#include "game/combat/render_checks.h"
#include "trials_fixture.h"
#include "gl_required.h"

namespace {

using namespace qrv;
using qrv::trials::FieldBattle;
using qrv::trials::Ground;

size_t colour_count(const Image& shot) {
    std::set<uint32_t> colours;
    for (int y = 100; y < 700; y += 7)
        for (int x = 0; x < 1280; x += 7) {
            Color c = shot.get_pixel(x, y);
            colours.insert(uint32_t(c.r * 31) << 10 | uint32_t(c.g * 31) << 5 | uint32_t(c.b * 31));
        }
    return colours.size();
}

TEST(FieldBattleRender, TheOffenseFromThePlayersCameraAndUpTheField) {
    std::unique_ptr<Renderer> owned = testing_support::offscreen_renderer({1280, 720});
    if (!owned) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    trials_test::TrialSetup setup;
    setup.drawing = std::move(owned);
    trials_test::Trial t(std::move(setup));
    t.start(shell::Rules::OFFENSE);
    FieldBattle* b = t.battle();
    ASSERT_NE(b, nullptr);
    t.still();
    t.steps(30);
    Image start = t.renderer->capture_screen();
    testing_support::save_picture(start, "field_battle", "offense_start");
    EXPECT_GT(colour_count(start), 40u);

    // The player walks up to the wire: the second trench, the crews behind their bags and the
    // German line in view.
    b->player()->set_global_position(Ground::project({120, -120}));
    b->camera()->snap_to_runner();
    t.steps(30);
    Image front = t.renderer->capture_screen();
    testing_support::save_picture(front, "field_battle", "offense_front");
    EXPECT_GT(colour_count(front), 40u);
}

}  // namespace
