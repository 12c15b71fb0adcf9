// The rear-life train drawn by the real renderer on the offscreen GL context, on the field's ground:
// the engine's picture stands over its place on the track and, once the train has run its 9 s,
// the place shows the track again while the tower stays. The pictures are kept under
// build/flanders_render/.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/render/renderer.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "game/flanders/landscape.h"
#include "game/flanders/train.h"
#include "gl_required.h"
#include "offscreen_renderer.h"
#include "game/shell/project_theme.h"

namespace {

using namespace qrv;
using namespace qrv::flanders;

float gap(const Color& a, const Color& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

TEST(TrainRender, TheEngineStandsOnItsTrackAndLeavesItBare) {
    std::unique_ptr<Renderer> renderer = testing_support::offscreen_renderer();
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    Game game{[] {
        GameOptions o;
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        return o;
    }()};
    qrv::shell::ProjectTheme::install(game);
    Viewport* root = game.tree().get_root()->as_viewport();
    root->set_size({64, 48});
    auto* view = root->make_child<SubViewport>("Siding");
    view->set_size({960, 540});
    view->set_update_mode(SubViewport::UpdateMode::ALWAYS);
    auto* map = view->make_child<Node2D>("Map");
    map->set_y_sort_enabled(true);
    Landscape::build_ground(*map);
    Train* train = map->add_child(std::make_unique<Train>());
    for (int i = 0; i < 3; ++i) game.iterate(1.0 / 60.0);

    const Vector2 engine = Train::point(Train::TRACK, Train::ENGINE_V);
    const Vector2 tower = Train::point(Train::TOWER_CELL);
    const Vector2 centre = (engine + tower) * 0.5f;
    const Transform2D to_view({1.0f, 0.0f}, {0.0f, 1.0f}, (Vector2(480, 270) - centre).round());
    view->set_canvas_transform(to_view);
    auto shoot = [&](const char* name) {
        train->update_art(1.0 / 60.0);
        for (int i = 0; i < 2; ++i) renderer->draw_frame(*root);
        Image shot = view->get_image();
        shot.convert(Image::Format::RGBA8);
        testing_support::save_picture(shot, "flanders_render", name);
        return shot;
    };
    auto at = [&](const Image& shot, Vector2 world) {
        const Vector2 p = to_view.xform(world);
        return shot.get_pixel(int(std::floor(p.x)), int(std::floor(p.y)));
    };

    const Image standing = shoot("rear_life_train");
    // The engine's cab side and the tower's tank, raised by their lifts over their points.
    const Vector2 cab = engine + Vector2(0.0f, -35.0f);
    const Vector2 tank = tower + Vector2(0.0f, -100.0f);
    train->departure = Train::DEPARTURE_TIME;
    game.iterate(1.0 / 60.0);
    const Image gone = shoot("rear_life_train_gone");
    EXPECT_GT(gap(at(standing, cab), at(gone, cab)), 0.15f) << "the engine stood where the track now shows";
    EXPECT_LT(gap(at(standing, tank), at(gone, tank)), 0.02f) << "the tower stays";
    EXPECT_GT(gap(at(gone, tank), at(gone, tower + Vector2(60.0f, -100.0f))), 0.1f) << "the tower's tank is drawn";
    EXPECT_NEAR(train->car(0)->get_position().distance_to(engine), Train::point(0.0f, 30.0f).length(), 0.5f);
}

}  // namespace
