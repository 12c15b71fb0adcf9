// One frame of a level shown through the pixel-camera frame: 100 soldiers walking (each drawn between
// its last two physics steps), 20 of them behind five brick walls (20 silhouettes), a panning camera
// snapped to whole pixels and a HUD layer lent to the unsnapped view. Figures are CPU time per frame
// (a physics step, the frame's update and the drawn picture) on the null device and on llvmpipe.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/physics/character_body2d.h"
#include "engine/render/camera2d.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/image_texture.h"
#include "engine/render/null_render_device.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite2d.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/color_rect.h"
#include "game/combat/battle_occlusion.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/pixel_battle.h"
#include "game/shell/scene_ids.h"
#include "render_bench.h"
#include "game/shell/project_theme.h"

namespace qrv::combat {
namespace {

// The first WALLS * HIDDEN_PER_WALL bodies, 20 of the 100, are placed behind walls; changing
// either factor changes the expected number of silhouettes.
constexpr int BODIES = 100;
constexpr int WALLS = 5;
constexpr int HIDDEN_PER_WALL = 4;
constexpr double STEP = 1.0 / 60.0;

// Walks back and forth along its row, as a squad on the move does.
class Walker : public CharacterBody2D {
  public:
    float phase = 0.0f;
    Vector2 home;

  protected:
    void _physics_process(double delta) override {
        // The position is worked out afresh from home and phase, so it never drifts: at most 40
        // units sideways and 3 up or down. A soldier homed at y 380 therefore stays above y 383,
        // short of the walls at 400, and keeps sorting behind them.
        phase += float(delta);
        set_position(home + Vector2{std::sin(phase * 1.7f) * 40.0f, std::cos(phase * 1.1f) * 3.0f});
    }
};

TextureRef solid(int w, int h, Color c) {
    auto img = Image::create(w, h, Image::Format::RGBA8);
    img->fill_rect({0, 0, w, h}, c);
    return ImageTexture::create_from_image(*img);
}

// Builds the level that run_frames() registers as the depot entry scene. Y-sorting on the root
// decides who is drawn in front, and the camera and occlusion nodes are later looked up by name,
// so their names must match those lookups.
std::unique_ptr<Node> crowded_level() {
    auto level = std::make_unique<Node2D>("Crowd");
    level->set_y_sort_enabled(true);
    const TextureRef soldier = solid(32, 48, Color(0.35f, 0.33f, 0.22f));
    const TextureRef bricks = solid(160, 80, Color(0.55f, 0.27f, 0.2f));
    for (int i = 0; i < BODIES; ++i) {
        auto walker = std::make_unique<Walker>();
        walker->set_name("Walker");
        const bool hidden = i < WALLS * HIDDEN_PER_WALL;
        // The first twenty stand behind the walls, the rest in open ground.
        walker->home = hidden ? Vector2{120.0f + float(i / HIDDEN_PER_WALL) * 360.0f + float(i % HIDDEN_PER_WALL) * 30.0f, 380.0f}
                              : Vector2{60.0f + float(i % 16) * 115.0f, 560.0f + float(i / 16) * 70.0f};
        // Staggered phases keep the soldiers from walking in unison.
        walker->phase = float(i) * 0.37f;
        walker->set_position(walker->home);
        walker->add_to_group(i % 2 ? "friendly_units" : "hostile_infantry");
        auto* art = walker->make_child<Node2D>("Art");
        auto* body = art->make_child<Sprite2D>("Body");
        body->set_texture(soldier);
        // Raises the picture by half its 48-pixel height, as the walls are raised by half of their
        // 80, so that sorting compares the feet of both.
        body->set_offset({0, -24});
        level->add_child(std::move(walker));
    }
    for (int w = 0; w < WALLS; ++w) {
        auto* wall = level->make_child<Sprite2D>("Wall");
        wall->set_texture(bricks);
        wall->set_offset({0, -40});
        // Centred on its four soldiers: the first wall stands at 165, midway between homes at 120
        // and 210, and both rows advance by 360 per wall.
        wall->set_position({165.0f + float(w) * 360.0f, 400.0f});
        wall->add_to_group("occluding_walls");
    }
    level->make_child<Camera2D>("Camera")->set_position({960, 540});
    // Created without a name of its own, yet fetched below as "BattleOcclusion", so that lookup
    // relies on the default name.
    level->make_child<BattleOcclusion>();
    auto* hud = level->make_child<CanvasLayer>("Hud");
    auto* panel = hud->add_child(std::make_unique<ColorRect>(Color(0.17f, 0.15f, 0.12f), "Panel"));
    panel->set_position({20, 980});
    panel->set_size({300, 60});
    return level;
}

// Runs the same scene and camera path for either device, so the two benchmarks differ only in the
// renderer passed in. The game takes ownership of that renderer, and the returned pointer is used
// for drawing.
void run_frames(benchmark::State& state, std::unique_ptr<Renderer> renderer) {
    GameOptions options;
    options.make_root = [] { return std::make_unique<Viewport>("root"); };
    Game game(std::move(options));
    qrv::shell::ProjectTheme::install(game);
    Viewport* root = game.tree().get_root()->as_viewport();
    root->set_size({1920, 1080});
    Renderer* drawing = game.set_service(std::move(renderer));
    // The level must be registered before start() opens the pixel-camera scene that shows it.
    game.registry().set_scene(shell::scene_ids::DEPOT_ENTRY, [](Game&) { return crowded_level(); });
    register_combat_scenes(game.registry());
    if (!game.start("dev/pixel_camera/depot_entry")) {
        state.SkipWithError("the frame did not open");
        return;
    }
    auto* frame = dynamic_cast<pixel_battle*>(game.tree().get_current_scene());
    auto* camera = frame->get_level()->get_node_as<Camera2D>("Camera");
    auto* occlusion = frame->get_level()->get_node_as<BattleOcclusion>("BattleOcclusion");
    float t = 0.0f;
    // Three untimed frames take first-use work out of the figures and give the walkers earlier
    // physics steps to be drawn between.
    for (int i = 0; i < 3; ++i) {
        game.iterate(STEP);
        drawing->draw_frame(*root);
    }
    for (auto _ : state) {
        t += 0.37f;
        // The pan moves 0.37 across and 0.148 down per frame, so the camera usually lies between
        // whole pixels and the snapping has work to do. After 271 frames t passes 100 and the
        // camera jumps back to its start.
        camera->set_position({960.0f + t, 540.0f + t * 0.4f});
        game.iterate(STEP);
        drawing->draw_frame(*root);
        if (t > 100.0f) t = 0.0f;
    }
    // Both counters are read once after the loop and describe the last frame.
    state.counters["bodies"] = double(frame->get_tracked_count());
    state.counters["silhouettes"] = double(occlusion->get_copy_count());
}

void BM_PixelFrame_NullDevice(benchmark::State& state) {
    auto device = std::make_unique<NullRenderDevice>();
    // Set before the device is moved into the renderer, after which this pointer is empty. Without
    // vertex recording, the figure leaves out the cost of storing them.
    device->set_record_vertices(false);
    run_frames(state, std::make_unique<Renderer>(std::move(device), nullptr));
}
BENCHMARK(BM_PixelFrame_NullDevice)->Unit(benchmark::kMicrosecond);

void BM_PixelFrame_Llvmpipe(benchmark::State& state) {
    Renderer* gl = bench::gl_renderer(state);
    if (!gl) return;
    // The game will own the renderer it is given, so a new one is built on the existing device and
    // window while gl itself is not handed over.
    run_frames(state, std::make_unique<Renderer>(gl->get_device(), gl->get_window()));
}
BENCHMARK(BM_PixelFrame_Llvmpipe)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qrv::combat

BENCHMARK_MAIN();
