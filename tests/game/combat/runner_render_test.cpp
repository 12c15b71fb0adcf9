// A small battle drawn by the real renderer on the offscreen GL context: a Lewis gunner drawn by its
// rig walking across the field, a wounded rifleman on the flat sheets firing at a soldier behind
// sandbags, the tracer in flight.
#include <gtest/gtest.h>

#include <filesystem>

#include "battle_world.h"
#include "engine/render/polygon2d.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite2d.h"
#include "engine/render/sub_viewport.h"
#include "game/rig/rig_art.h"
#include "game/rig/rig_pictures.h"
#include "offscreen_renderer.h"
#include "render_checks.h"
#include "gl_required.h"

using namespace combat_test;
namespace fs = std::filesystem;

namespace {

constexpr Vector2i SIZE{480, 270};
const Color GRASS = Color::html("#56682f");

Color at(const Image& img, Vector2 p) {
    return img.get_pixel(int(p.x), int(p.y));
}

}  // namespace

TEST(RunnerRender, AFighterWalksAndAnotherFires) {
    std::unique_ptr<Renderer> renderer = testing_support::offscreen_renderer();
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";

    SceneTree tree(std::make_unique<Viewport>("root"));
    Viewport* root = tree.get_root()->as_viewport();
    root->set_size({64, 48});
    auto* view = root->make_child<SubViewport>("Battle");
    view->set_size(SIZE);
    view->set_update_mode(SubViewport::UpdateMode::ALWAYS);
    auto* grass = view->make_child<Polygon2D>("Grass");
    grass->set_polygon({{0, 0}, {480, 0}, {480, 270}, {0, 270}});
    grass->set_color(GRASS);
    grass->set_z_index(-2);
    grass->set_z_as_relative(false);
    auto* track = view->make_child<Polygon2D>("Track");
    track->set_polygon({{0, 170}, {480, 140}, {480, 200}, {0, 235}});
    track->set_color(Color::html("#656344"));
    track->set_z_index(-2);
    track->set_z_as_relative(false);
    auto* effects = view->make_child<GunEffects>();
    effects->silent = true;

    // The enemy on the right, behind bags.
    auto* enemy = view->make_child<Soldier>();
    enemy->set_position({420, 140});
    // Drawn as a German rifleman facing the fighters (the fighters' art scale).
    auto* german = enemy->make_child<Sprite2D>();
    german->set_centered(false);
    german->set_offset({-56, -93});
    german->set_scale({-Runner::ART_SCALE, Runner::ART_SCALE});
    rig::RigPictures::show(*german, "assets/qrv/ger/ger_sold_stay_shoot.png");
    auto* aim = enemy->make_child<Area2D>();
    aim->set_collision_layer(8);
    aim->set_position({0, -30});
    aim->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(Vector2{20, 60}));

    // The bags in front of the enemy.
    auto post = SandbagCover::make_2x1();
    post->set_position({400, 150});
    view->add_child(std::move(post));
    // The walker: a Lewis gunner drawn by its bone rig.
    std::unique_ptr<Runner> made = Runner::make();
    made->set_position({70, 250});
    made->set_campaign_role(0);
    made->remote.controlled = true;
    Runner* walker = view->add_child(std::move(made));
    walker->enable_rig_art();
    // The shooter, a rifleman on the flat sheets, wounded, so its health bar shows.
    made = Runner::make();
    made->set_name("Shooter");
    made->set_position({200, 150});
    made->set_campaign_role(5);
    made->remote.controlled = true;
    Runner* shooter = view->add_child(std::move(made));
    shooter->vitals.set_health(62.0f);

    for (int i = 0; i < 40; ++i) {
        walker->remote.direction = {1.0f, -0.15f};
        walker->remote.aim = {480, 200};
        walker->remote.time = 0.45f;
        shooter->remote.aim = {420, 112};
        shooter->remote.time = 0.45f;
        if (i == 36) {
            shooter->weapon.tap_pending = true;
            shooter->weapon.tap_target = {420, 112};
        }
        tree.process_frame(1.0 / 60.0);
    }
    ASSERT_FALSE(effects->get_rounds().empty());

    renderer->draw_frame(*root);
    Image shot = view->get_image();
    ASSERT_EQ(shot.get_size(), SIZE);
    shot.convert(Image::Format::RGBA8);
    const fs::path out_dir = fs::path(QRV_BINARY_DIR) / "combat_render";
    fs::create_directories(out_dir);
    ASSERT_TRUE(shot.save_png((out_dir / "runner_battle.png").string()));
    Image closer = shot;
    ASSERT_TRUE(closer.resize(SIZE.x * 3, SIZE.y * 3, Image::Interpolation::NEAREST));
    ASSERT_TRUE(closer.save_png((out_dir / "runner_battle_x3.png").string()));

    // Each fighter stands on its feet: drawn pixels just above them, none far below.
    for (Runner* r : {walker, shooter}) {
        Vector2 feet = r->get_position();
        SCOPED_TRACE(r->get_name());
        EXPECT_GT(drawn_in(shot, Rect2(feet + Vector2{-12, -60}, {24, 55}), at(shot, feet + Vector2{0, 14})), 200);
    }
    EXPECT_GT(walker->get_position().x, 130.0f);
    EXPECT_TRUE(walker->rig_art->is_visible());
    EXPECT_EQ(shooter->sprite->get_texture()->get_width(), 4 * 128);  // the standing sheet
    // The shooter's health bar: the green fill at its left, the dark bar at its right end.
    Vector2 bar = shooter->get_position() + shooter->health_bar_rect().position;
    EXPECT_NEAR(at(shot, bar + Vector2{4, 3}).g, Color::html("#81db88").g, 0.05f);
    EXPECT_NEAR(at(shot, bar + Vector2{46, 3}).g, Color::html("#455146").g, 0.05f);
}
