// The defense drawn by the real renderer: the farm between its rivers with sandbags, wire and a
// machine-gun nest bought on it, the barracks behind them, and the shop open over the field.
#include <gtest/gtest.h>

#include <set>

#include "engine/render/renderer.h"
#include "engine/ui/button.h"
#include "game/battle/barbed_wire.h"
#include "game/battle/defense.h"
#include "game/combat/depot_camera.h"
#include "game/combat/sandbag_cover.h"
#include "game/trials/field_battle.h"
#include "game/trials/ground.h"
#include "game/trials/hud.h"
#include "game/trials/wave_defense.h"
#include "gl_required.h"
#include "offscreen_renderer.h"
#include "trials_fixture.h"

namespace {

using namespace qrv;
using qrv::trials::FieldBattle;
using qrv::trials::Ground;
using qrv::trials::WaveDefense;
using Order = WaveDefense::Order;

// Share of sampled pixels in a rectangle of the shot that a test picks out by colour.
double share(const Image& shot, Rect2 area, const std::function<bool(Color)>& pick) {
    int hit = 0, all = 0;
    for (int y = int(area.position.y); y < int(area.end().y); y += 3)
        for (int x = int(area.position.x); x < int(area.end().x); x += 3, ++all)
            if (pick(shot.get_pixel(x, y))) ++hit;
    return all ? double(hit) / all : 0.0;
}

TEST(WaveDefenseRender, TheFarmWithBagsWireAndAGunNest) {
    std::unique_ptr<Renderer> owned = testing_support::offscreen_renderer({1280, 720});
    if (!owned) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    trials_test::TrialSetup setup;
    setup.drawing = std::move(owned);
    trials_test::Trial t(std::move(setup));
    t.start(shell::Rules::DEFENSE, 0);
    FieldBattle* b = t.battle();
    ASSERT_NE(b, nullptr);
    WaveDefense* d = b->defense();
    ASSERT_NE(d, nullptr);
    d->coins = 500;
    b->player()->set_global_position(Ground::project({-200.0f, 160.0f}));
    ASSERT_EQ(d->purchase(0, Order::BAGS, {-160.0f, -40.0f}), WaveDefense::Purchase::BOUGHT);
    ASSERT_EQ(d->purchase(0, Order::BAGS, {-160.0f, 40.0f}), WaveDefense::Purchase::BOUGHT);
    ASSERT_EQ(d->purchase(0, Order::WIRE, {-40.0f, 0.0f}), WaveDefense::Purchase::BOUGHT);
    ASSERT_EQ(d->purchase(0, Order::MG, {-240.0f, 0.0f}), WaveDefense::Purchase::BOUGHT);
    b->camera()->snap_to_runner();
    t.steps(20);
    Image field = t.renderer->capture_screen();
    testing_support::save_picture(field, "wave_defense", "field");
    // Grass and the road's mud both show, and nothing is the clear colour.
    EXPECT_GT(share(field, {0, 120, 1280, 600}, [](Color c) { return c.g > c.r && c.g > c.b; }), 0.2);
    EXPECT_EQ(share(field, {0, 0, 1280, 720}, [](Color c) { return c.r + c.g + c.b < 0.02f; }), 0.0);

    // Up the field: the right river, the wheat and the far bank.
    b->player()->set_global_position(Ground::project({300.0f, 380.0f}));
    b->camera()->snap_to_runner();
    t.steps(10);
    Image river = t.renderer->capture_screen();
    testing_support::save_picture(river, "wave_defense", "river");

    // Placing bags: the footprint follows the aim, and the shop's hint shows.
    b->select_defense_order(int(Order::BAGS));
    t.steps(4);
    testing_support::save_picture(t.renderer->capture_screen(), "wave_defense", "placing");
    b->cancel_build();
    b->hud()->shop_toggle->set_pressed(true);
    b->hud()->set_shop_category(1);
    t.steps(4);
    testing_support::save_picture(t.renderer->capture_screen(), "wave_defense", "shop");
}

}  // namespace
