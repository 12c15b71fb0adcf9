// The radio panel drawn by the real renderer on the offscreen GL context over a small stretch of
// the port: the partner's move line with the chevrons on the sand ahead of the hero, and the
// enemy command's alert. The pictures go to the build folder (battle_render/) for a person to
// look at.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/render/polygon2d.h"
#include "engine/render/sub_viewport.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/battle/briefing_level.h"
#include "game/battle/depot_opening.h"
#include "game/battle/destructible_barracks.h"
#include "game/battle/tank_boss.h"
#include "game/combat/battle_world.h"
#include "offscreen_renderer.h"
#include "gl_required.h"

using namespace combat_test;
using namespace qrv::battle;

namespace {

constexpr Vector2i SIZE{960, 540};

void band(Node2D& parent, std::vector<Vector2> points, const char* colour, int z) {
    auto* p = parent.make_child<Polygon2D>();
    p->set_polygon(std::move(points));
    p->set_color(Color::html(colour));
    p->set_z_index(z);
}

}  // namespace

TEST(DepotOpeningRender, RadioPanelOverThePort) {
    std::unique_ptr<Renderer> renderer = testing_support::offscreen_renderer();
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    BattleWorld w;
    auto* view = w.view->make_child<SubViewport>("Battle");
    view->set_size(SIZE);
    view->set_update_mode(SubViewport::UpdateMode::ALWAYS);
    auto* level = view->add_child(std::make_unique<battle_test::BriefingLevel>());
    // Sea in the far corner, wet sand along it, then the dry beach and quay setts.
    band(*level, {{0, 0}, {960, 0}, {960, 540}, {0, 540}}, "#b8a46a", -6);
    band(*level, {{0, 0}, {620, 0}, {0, 310}}, "#8c7a4c", -5);
    band(*level, {{0, 0}, {520, 0}, {0, 260}}, "#3f6468", -4);
    band(*level, {{0, 0}, {440, 0}, {0, 220}}, "#2e4a4f", -4);
    band(*level, {{960, 260}, {960, 540}, {400, 540}}, "#7d7a55", -5);
    auto t = tank_boss::make();
    t->set_position({800, 250});
    level->boss = level->add_child(std::move(t));
    auto b = destructible_barracks::make(destructible_barracks::MaterialStyle::BRICK);
    b->set_position({620, 170});
    level->camps.push_back(level->add_child(std::move(b)));
    auto hero = Runner::make();
    hero->set_position({300, 400});
    hero->set_campaign_role(0);
    level->hero = level->add_child(std::move(hero));
    level->squad = {level->hero};
    depot_opening* opening = level->add_child(depot_opening::make());
    w.frames(1);

    opening->start_opening(*level);
    for (int i = 0; i < 4; ++i) opening->advance();
    ASSERT_EQ(opening->get_step(), depot_opening::Step::MOVE);
    level->hero->set_physics_process(false);
    w.frames(6);
    renderer->draw_frame(*w.view);
    Image shot = view->get_image();
    shot.convert(Image::Format::RGBA8);
    testing_support::save_picture(shot, "battle_render", "opening_move");

    // The far chevron's bright stroke lies on the sand ahead of the hero, up and to the right.
    const Vector2 tip = opening->get_start_point() + depot_opening::FORWARD * (77.0f + 8.0f);
    Color c = shot.get_pixel(int(std::lround(tip.x)), int(std::lround(tip.y)));
    EXPECT_GT(c.g, c.r + 0.1f);
    // The panel sits at the bottom centre, in the panel's dark green over the sand.
    Color panel = shot.get_pixel(SIZE.x / 2 - 200, SIZE.y - 30);
    EXPECT_LT(panel.r, 0.3f);
    EXPECT_LT(panel.g, 0.3f);

    opening->announce_tank_attack();  // waits through the practice and the sign-off
    for (int i = 0; i < 5; ++i) opening->advance();
    w.frames(int(60 * 2.7));
    ASSERT_EQ(opening->get_step(), depot_opening::Step::TANK_ALERT);
    renderer->draw_frame(*w.view);
    Image alert = view->get_image();
    alert.convert(Image::Format::RGBA8);
    testing_support::save_picture(alert, "battle_render", "opening_tank_alert");
    // No button and no chevrons while the enemy command speaks.
    EXPECT_FALSE(opening->get_next()->is_visible());
    Color ground = alert.get_pixel(int(std::lround(tip.x)), int(std::lround(tip.y)));
    EXPECT_LT(ground.g, ground.r);
}
