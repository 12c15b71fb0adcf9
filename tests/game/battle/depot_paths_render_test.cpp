// The port level seen whole from above with its enemy walk grid drawn over it: a red dot on every
// cell the enemies cannot stand on and the outline of every generated blocker. Written to the
// build folder (battle_render/port_walk_grid.png) for a person to check that the sea, the sheds,
// cranes, wagons and palms block where their pictures stand and the yard stays open.
#include <gtest/gtest.h>

#include <memory>

#include "engine/input/input.h"
#include "engine/physics/collision_polygon2d.h"
#include "engine/physics/static_body2d.h"
#include "engine/render/camera2d.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "game/battle/battle_scenes.h"
#include "game/battle/depot.h"
#include "game/battle/depot_opening.h"
#include "game/battle/depot_scenes.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/depot_camera.h"
#include "game/shell/core/arena.h"
#include "game/shell/placeholder_scene.h"
#include "offscreen_renderer.h"
#include "gl_required.h"
#include "game/shell/project_theme.h"

namespace {

using namespace qrv;
using namespace qrv::battle;

constexpr Vector2i SIZE{1212, 648};

class GridMarks : public Node2D {
  public:
    depot* level = nullptr;

  protected:
    void _draw() override {
        const AStarGrid2D& grid = level->paths.paths;
        const Vector2i cells = grid.get_region().size;
        for (int32_t y = 0; y < cells.y; ++y)
            for (int32_t x = 0; x < cells.x; ++x)
                if (grid.is_point_solid({x, y}))
                    draw_rect(Rect2(level->paths.path_point({x, y}) - Vector2{5, 5}, {10, 10}),
                              Color{0.9f, 0.15f, 0.1f, 0.85f});
        for (const char* name : {"Blockers", "WaveGate"})
            if (auto* body = level->get_node_as<StaticBody2D>(name))
                for (Node* child : body->get_children())
                    if (auto* shape = dynamic_cast<CollisionPolygon2D*>(child)) {
                        std::vector<Vector2> outline;
                        for (Vector2 p : shape->get_polygon()) outline.push_back(to_local(body->to_global(p)));
                        if (outline.empty()) continue;
                        outline.push_back(outline.front());
                        draw_polyline(outline, Color{1.0f, 0.85f, 0.2f, 1.0f}, 3.0f);
                    }
    }
};

}  // namespace

TEST(DepotPathsRender, ThePortsWalkGrid) {
    std::unique_ptr<Renderer> renderer = testing_support::offscreen_renderer();
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    GameOptions options;
    options.make_root = [] { return std::make_unique<Viewport>("root"); };
    Game game(std::move(options));
    qrv::shell::ProjectTheme::install(game);
    game.tree().get_root()->as_viewport()->set_size({64, 48});
    game.set_service(std::make_unique<Input>(game.tree()));
    shell::PlaceholderScene::register_all(game.registry());
    combat::register_combat_scenes(game.registry());
    register_battle_scenes(game.registry());
    depot_opening::run_flags(game).seen_this_run = true;

    auto* view = game.tree().get_root()->make_child<SubViewport>("Battle");
    view->set_size(SIZE);
    view->set_update_mode(SubViewport::UpdateMode::ALWAYS);
    depot* level = view->add_child(DepotScenes::make_port(game, false));
    game.iterate(1.0 / 60.0);
    if (auto* own = level->camera()) own->set_enabled(false);
    auto* marks = level->make_child<GridMarks>();
    marks->level = level;
    marks->set_z_index(100);
    marks->set_z_as_relative(false);
    auto* overview = level->make_child<Camera2D>();
    overview->set_position(shell::Arena::to_world(shell::Arena::PLAY_AREA.get_center()));
    overview->set_zoom({0.25f, 0.25f});
    overview->set_limit_enabled(false);
    overview->make_current();
    game.iterate(1.0 / 60.0);

    renderer->draw_frame(*game.tree().get_root()->as_viewport());
    Image shot = view->get_image();
    shot.convert(Image::Format::RGBA8);
    testing_support::save_picture(shot, "battle_render", "port_walk_grid");

    // The sea along the port's edge is blocked, the yard in the middle of the field is not.
    const AStarGrid2D& grid = level->paths.paths;
    EXPECT_GT(level->paths.get_path_rebuilds(), 0);
    int solid = 0;
    const Vector2i cells = grid.get_region().size;
    for (int32_t y = 0; y < cells.y; ++y)
        for (int32_t x = 0; x < cells.x; ++x) solid += grid.is_point_solid({x, y}) ? 1 : 0;
    EXPECT_GT(solid, cells.x);              // at least the sea's rows and the scenery
    EXPECT_LT(solid, cells.x * cells.y / 2);  // most of the field stays open
}
