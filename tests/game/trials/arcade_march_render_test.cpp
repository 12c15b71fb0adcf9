// The arcade march drawn by the real renderer on the offscreen GL context: the rutted road and the
// roadside verge with its poplars, a full column of two files behind the officer, and a barrel, wire
// and a shell warning coming down the road.
#include <gtest/gtest.h>

#include "engine/render/renderer.h"
#include "game/combat/render_checks.h"
#include "game/trials/arcade_march.h"
#include "game/trials/field_battle.h"
#include "game/trials/verge.h"
#include "gl_required.h"
#include "offscreen_renderer.h"
#include "trials_fixture.h"

namespace {

using namespace qrv;
using qrv::trials::ArcadeMarch;
using qrv::trials::HazardKind;

TEST(ArcadeMarchRender, TheRoadTheVergeAndAFullColumn) {
    std::unique_ptr<Renderer> owned = testing_support::offscreen_renderer({1280, 720});
    if (!owned) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    trials_test::TrialSetup setup;
    setup.drawing = std::move(owned);
    trials_test::Trial t(std::move(setup));
    t.start(shell::Rules::ARCADE);
    ArcadeMarch* m = t.battle() ? t.battle()->march() : nullptr;
    ASSERT_NE(m, nullptr);
    m->next_wave = 1e9;
    m->next_recruit_distance = 1e12;
    ArcadeMarch::Formation& f = m->formations.at(0);
    for (int i = 0; i < ArcadeMarch::MAX_SOLDIERS; ++i) ASSERT_NE(m->add_follower(f), nullptr);
    m->add_hazard(HazardKind::BARREL, {260.0f, -60.0f});
    m->add_hazard(HazardKind::WIRE, {420.0f, 80.0f});
    m->add_hazard(HazardKind::GUARD_POST, {560.0f, -20.0f});
    m->add_hazard(HazardKind::RECRUIT, {330.0f, 40.0f}, -1, 0);
    ArcadeMarch::Hazard* shell = m->add_hazard(HazardKind::SHELL, {60.0f, 120.0f});
    shell->timer = 1e9;
    t.steps(40);
    ASSERT_NE(m->verge(), nullptr);
    EXPECT_FALSE(m->verge()->get_strips().empty()) << "a display scrolls the verge";
    Image shot = t.renderer->capture_screen();
    testing_support::save_picture(shot, "arcade_march", "column");
    // The road's dirt in the middle of the screen and grass beyond its edges.
    const Color road = shot.get_pixel(900, 360);
    EXPECT_GT(road.r, road.b) << "dirt is warm";
}

}  // namespace
