// The port level drawn by the real renderer through its pixel-camera frame, as a player sees it:
// the squad at the start, the defence line, a wave leaving the barracks, the tank behind its square
// guard, and the result screen over the battle.
#include <gtest/gtest.h>


#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_tree.h"
#include "game/battle/battle_scenes.h"
#include "game/battle/depot.h"
#include "game/battle/depot_opening.h"
#include "game/battle/depot_scenes.h"
#include "game/battle/session_fixture.h"
#include "game/battle/tank_boss.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/depot_camera.h"
#include "game/combat/gun_effects.h"
#include "game/combat/pixel_battle.h"
#include "game/combat/runner.h"
#include "game/shell/core/arena.h"
#include "game/shell/coop.h"
#include "game/shell/placeholder_scene.h"
#include "offscreen_renderer.h"
#include "gl_required.h"
#include "game/shell/project_theme.h"

using namespace qrv;
using namespace qrv::battle;

namespace {

constexpr Vector2i WINDOW{1280, 720};

int differing(const Image& shot, Rect2i area, Color from, float tolerance = 0.08f) {
    int n = 0;
    for (int y = area.position.y; y < area.end().y; ++y)
        for (int x = area.position.x; x < area.end().x; ++x) {
            Color c = shot.get_pixel(x, y);
            if (std::fabs(c.r - from.r) + std::fabs(c.g - from.g) + std::fabs(c.b - from.b) > tolerance) ++n;
        }
    return n;
}

}  // namespace

TEST(DepotRender, ThePortLevelFromTheSquadToTheTankAndTheResultScreen) {
    std::unique_ptr<Renderer> owned = testing_support::offscreen_renderer(WINDOW);
    if (!owned) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    GameOptions options;
    options.make_root = [] { return std::make_unique<Viewport>("root"); };
    Game game(std::move(options));
    qrv::shell::ProjectTheme::install(game);
    Renderer* renderer = game.set_service(std::move(owned));
    Viewport* root = game.tree().get_root()->as_viewport();
    root->set_size(WINDOW);
    game.set_service(std::make_unique<Input>(game.tree()));
    // The squad and the battle, not the briefing's camera shots.
    depot_opening::run_flags(game).seen_this_run = true;
    shell::PlaceholderScene::register_all(game.registry());
    combat::register_combat_scenes(game.registry());
    register_battle_scenes(game.registry());
    shell::Coop* coop = battle_test::open_menu(game, "depot_render");
    ASSERT_EQ(game.tree().get_current_scene_id(), shell::Coop::MENU);
    coop->start_solo(5);
    for (int i = 0; i < 3; ++i) game.iterate(1.0 / 60.0);
    auto* frame = dynamic_cast<combat::pixel_battle*>(game.tree().get_current_scene());
    ASSERT_NE(frame, nullptr);
    auto* level = dynamic_cast<depot*>(frame->get_level());
    ASSERT_NE(level, nullptr);
    level->gun_effects()->silent = true;
    for (int seat = 0; seat < 3; ++seat)
        if (auto* r = dynamic_cast<combat::Runner*>(level->squad_member(seat))) r->vitals.invulnerable = true;

    auto shoot = [&](const std::string& name) {
        for (int i = 0; i < 2; ++i) game.iterate(1.0 / 60.0);
        renderer->draw_frame(*root);
        Image shot = renderer->capture_screen();
        shot.convert(Image::Format::RGBA8);
        testing_support::save_picture(shot, "depot_render", name);
        return shot;
    };
    auto look_at = [&](Vector2 layout, float zoom) {
        combat::DepotCamera* camera = level->camera();
        if (!camera->is_cinematic()) camera->begin_cinematic();
        camera->show_cinematic(shell::Arena::to_world(layout), zoom);
    };

    Image start = shoot("start");
    // The ground is drawn all over the view (no clear colour showing through).
    const Color corner = start.get_pixel(4, 4);
    EXPECT_GT(corner.a, 0.99f);

    // Combat starts: the first wave leaves the barracks.
    level->start_combat();
    for (int i = 0; i < 90; ++i) game.iterate(1.0 / 60.0);
    EXPECT_GE(level->wave_index(), 1);
    look_at({2420, 300}, 0.85f);
    Image wave = shoot("wave");
    look_at({1500, 300}, 0.85f);
    shoot("defense_line");
    look_at({2850, 250}, 0.85f);
    Image tank = shoot("tank");

    // The result screen: the tank goes up, the panel shows over the battle.
    level->tank()->receive_damage(tank_boss::MAX_HEALTH);
    Image result = shoot("result");
    EXPECT_TRUE(level->battle_finished());
    // The panel's face in the middle of the view differs from the battle behind it.
    EXPECT_GT(differing(result, {WINDOW.x / 2 - 60, WINDOW.y / 2 - 10, 120, 20}, Color{0, 0, 0, 1}, 0.0f), 0);
    EXPECT_GT(differing(result, {WINDOW.x / 2 - 100, WINDOW.y / 2 - 40, 200, 80},
                        tank.get_pixel(WINDOW.x / 2, WINDOW.y / 2)),
              1000);
    std::printf("pictures in %s/depot_render\n", QRV_BINARY_DIR);
}
