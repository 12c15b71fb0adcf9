// The offense drawn by the real renderer on the offscreen GL context through the pixel-camera
// frame, from the player's camera and from further up the field: the Flanders tiles with the dug
// trenches, the wire, the sandbagged German crews, the troopers and the HUD over them.
#include <gtest/gtest.h>

#include <set>

#include "engine/render/renderer.h"
#include "game/combat/depot_camera.h"
#include "game/trials/field_battle.h"
#include "game/trials/ground.h"
#include "game/trials/wall_battle.h"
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

// Pixels near a palette ramp (within a small distance of any of its colours).
size_t near_ramp(const Image& shot, std::initializer_list<const char*> ramp, Rect2i area) {
    std::vector<Color> colours;
    for (const char* c : ramp) colours.push_back(Color::html(c));
    size_t n = 0;
    for (int y = area.position.y; y < area.position.y + area.size.y; ++y)
        for (int x = area.position.x; x < area.position.x + area.size.x; ++x) {
            const Color p = shot.get_pixel(x, y);
            for (const Color& c : colours)
                if (std::abs(p.r - c.r) + std::abs(p.g - c.g) + std::abs(p.b - c.b) < 0.06f) {
                    ++n;
                    break;
                }
        }
    return n;
}

TEST(FieldBattleRender, TheMassAssaultBothArmiesAtTheFord) {
    std::unique_ptr<Renderer> owned = testing_support::offscreen_renderer({1280, 720});
    if (!owned) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    trials_test::TrialSetup setup;
    setup.drawing = std::move(owned);
    trials_test::Trial t(std::move(setup));
    t.start(shell::Rules::MASS_ASSAULT);
    FieldBattle* b = t.battle();
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->wall_battle(), nullptr);
    while (b->wall_battle()->army_count < 110) ASSERT_GT(b->wall_battle()->recruit(25, true), 0);
    t.steps(20);
    Image lines = t.renderer->capture_screen();
    testing_support::save_picture(lines, "field_battle", "mass_assault_lines");
    t.key(Key::SPACE);
    t.seconds(1.8);
    Image ford = t.renderer->capture_screen();
    testing_support::save_picture(ford, "field_battle", "mass_assault_ford");
    EXPECT_GT(colour_count(ford), 40u);
    const Rect2i whole{{0, 120}, {1280, 600}};
    // Khaki against field grey: both armies show in their own cloth.
    const size_t khaki = near_ramp(ford, {"#5e5532", "#857a48", "#a89c63"}, whole);
    const size_t grey = near_ramp(ford, {"#4a5046", "#68705f", "#8a9180"}, whole);
    EXPECT_GT(khaki, 400u);
    EXPECT_GT(grey, 400u);

    // Close on the British at the water: riflemen, not boxes.
    b->camera()->zoom_by(3.0f, {std::nanf(""), 0.0f});
    b->camera()->set_position(Ground::project({-60.0f, 0.0f}));
    t.steps(20);
    Image close = t.renderer->capture_screen();
    testing_support::save_picture(close, "field_battle", "mass_assault_close");
}

}  // namespace
