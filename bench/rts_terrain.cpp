// The RTS ground and its soldiers. Generating the terrain (heights, 239 ground rows, the river and
// its bridges, trees and plant patches, walkability and the minimap): its time and the heap it
// keeps. 124 soldiers presenting on it at the default pose rate while half of them run, on the null
// device and on the GL device (SDL's offscreen driver, Mesa's llvmpipe): pose renders a second and
// the process's CPU time a frame. And one 1920 x 1080 frame with the whole field in view at the
// farthest zoom: its draw calls.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/render/camera2d.h"
#include "engine/render/node2d.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "game/flanders/landscape.h"
#include "game/rts/terrain.h"
#include "game/rts/trench/navigation.h"
#include "game/rts/unit.h"
#include "game/rts/visual.h"
#include "render_bench.h"
#include "game/shell/project_theme.h"

using namespace qrv;
using namespace qrv::rts;

namespace {

// A frame is shorter than a simulation step, so frames and steps do not pair up. After one frame
// 0.0167 s has gathered and nothing steps; after two, 0.0333 s covers one step and leaves 0.0033 s
// over.
constexpr double FRAME = 1.0 / 60.0;
constexpr double STEP = 0.03;
constexpr int SOLDIERS = 124;
constexpr float FARTHEST_ZOOM = 0.12f;

// A game whose root is a Viewport, holding one y-sorted layer with a terrain that is already
// generated once the constructor returns. The raw pointers only borrow: the scene tree in game
// owns the nodes, so none of them may be used after the World is gone.
struct World {
    Game game{[] {
        GameOptions o;
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        return o;
    }()};
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    Viewport* root = nullptr;
    Node2D* layer = nullptr;
    Terrain* terrain = nullptr;
    Camera2D* camera = nullptr;

    World() {
        root = game.tree().get_root()->as_viewport();
        root->set_size({1920, 1080});
        layer = root->make_child<Node2D>("World");
        layer->set_y_sort_enabled(true);
        terrain = layer->make_child<Terrain>();
        terrain->generate();
        camera = root->make_child<Camera2D>();
    }
};

// Times generate() alone. Making the nodes, reading the heap and tearing down all happen while the
// clock is paused.
void BM_GenerateTerrain(benchmark::State& state) {
    World world;
    Node* root = world.root;
    double kept = 0.0;
    int64_t runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* layer = root->make_child<Node2D>("Layer");
        auto* terrain = layer->make_child<Terrain>();
        // Read after the layer and terrain nodes exist, so the difference taken later holds only
        // what generate() leaves allocated.
        const size_t before = mallinfo2().uordblks;
        state.ResumeTiming();
        terrain->generate();
        state.PauseTiming();
        // Both readings become double before the subtraction, because size_t would wrap round if
        // the heap had shrunk.
        kept += double(mallinfo2().uordblks) - double(before);
        ++runs;
        benchmark::DoNotOptimize(terrain->blocked.data());
        // remove_child hands back ownership, and resetting it here frees the whole layer off the
        // clock, before the next run takes its own heap reading.
        std::unique_ptr<Node> gone = root->remove_child(layer);
        gone.reset();
        state.ResumeTiming();
    }
    // The timed terrains are already freed, so these counts come from the one the World generated
    // for itself.
    size_t plants = 0;
    for (const Terrain::PlantPatch& p : world.terrain->plant_patches)
        plants += p.points.size();
    state.counters["heap_MiB"] = kept / double(runs) / (1024.0 * 1024.0);
    state.counters["world_nodes"] = double(world.layer->get_child_count());
    state.counters["plant_patches"] = double(world.terrain->plant_patches.size());
    state.counters["plants"] = double(plants);
    state.counters["trees"] = double(world.terrain->tree_sites.size());
}
BENCHMARK(BM_GenerateTerrain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Shared body of the two soldier benchmarks. It takes ownership of the renderer and passes it to
// the game, keeping only a borrowed pointer to draw with.
void soldiers(benchmark::State& state, std::unique_ptr<Renderer> renderer) {
    // Before the world: the soldiers' motors let go of it when the world goes.
    trench::Navigation navigation;
    World world;
    Renderer* drawing = world.game.set_service(std::move(renderer));
    navigation.configure(*world.terrain);
    std::vector<Unit*> units;
    for (int i = 0; i < SOLDIERS; ++i) {
        auto* u = world.layer->make_child<Unit>();
        // Rows of twelve, 0.9 apart: soldier 25 is in column 1 of row 2, at (-21.1, -6.2).
        const Vector2 at(-22.0f + float(i % 12) * 0.9f, -8.0f + float(i / 12) * 0.9f);
        if (!u->configure(*world.terrain, navigation, at, i)) {
            state.SkipWithError("the soldier art could not be set up");
            return;
        }
        units.push_back(u);
    }
    world.camera->set_position(world.terrain->project({-17.0f, -4.0f}));
    world.camera->make_current();
    double accumulator = 0.0, time = 0.0;
    int64_t steps = 0;
    // One frame as a fixed-step loop: run the simulation steps that have come due, present every
    // soldier between steps, then draw.
    auto frame = [&] {
        time += FRAME;
        accumulator += FRAME;
        // The small tolerance absorbs rounding in the running sum. Nine frames and five steps both
        // make 0.15 s, and without it the fifth step could slip to the next frame.
        while (accumulator + 1e-8 >= STEP) {
            accumulator -= STEP;
            ++steps;
            // Half of them run to and fro across a few cells.
            if (steps % 200 == 1)
                for (size_t i = 0; i < units.size(); i += 2) {
                    // The condition holds on steps 1, 201, 401 and so on, six simulated seconds
                    // apart. Step 1 sends the even-numbered soldiers 4 to the right of where they
                    // stand, step 201 sends them 4 to the left.
                    const Vector2 g = units[i]->ground();
                    units[i]->order_to(g + Vector2((steps / 200) % 2 == 0 ? 4.0f : -4.0f, 0.0f));
                }
            // Once a step and ahead of all the motors, so that every motor in the step ticks
            // within the same finder tick.
            navigation.finder.begin_tick();
            for (Unit* u : units)
                u->motor.tick();
        }
        // The first argument is how far the frame lies into the next step: 0.0033 s left over
        // gives about 0.11. The tolerance above can make it a hair below zero.
        for (Unit* u : units)
            u->present(accumulator / STEP, FRAME);
        drawing->draw_frame(*world.root);
    };
    // Half a simulated second of warm-up keeps the first draws and the first marching orders out
    // of the measurement.
    for (int i = 0; i < 30; ++i)
        frame();
    // The render counters run from each soldier's creation, so the warm-up's share is noted here
    // and subtracted at the end.
    uint64_t before = 0;
    for (Unit* u : units)
        before += u->visual->get_render_count();
    const double start = time;
    double draw_calls = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        frame();
        draw_calls += double(drawing->get_frame_stats().draw_calls);
        ++frames;
    }
    uint64_t after = 0;
    for (Unit* u : units)
        after += u->visual->get_render_count();
    state.counters["soldiers"] = double(units.size());
    // Divided by simulated time, not wall time: 240 frames are 4 s however long they took to
    // compute, so the rate does not depend on the machine's speed.
    state.counters["renders_per_second"] = double(after - before) / (time - start);
    state.counters["draw_calls_per_frame"] = draw_calls / double(frames);
}

void BM_SoldiersPresentingNull(benchmark::State& state) {
    auto device = std::make_unique<NullRenderDevice>();
    device->set_record_vertices(false);
    soldiers(state, std::make_unique<Renderer>(std::move(device), nullptr));
}
BENCHMARK(BM_SoldiersPresentingNull)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(240);

// Builds a second renderer on the borrowed one's device and window, since soldiers() gives its
// renderer away to a game that is destroyed on return.
void BM_SoldiersPresentingGlOffscreen(benchmark::State& state) {
    Renderer* gl = bench::gl_renderer(state);
    if (!gl) return;
    soldiers(state, std::make_unique<Renderer>(gl->get_device(), gl->get_window()));
}
BENCHMARK(BM_SoldiersPresentingGlOffscreen)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(240);

// Draws the same unmoving view again and again, straight through the given renderer without
// running the game loop. At zoom 0.12 the 1920 x 1080 view spans 16000 x 9000 world units.
void whole_field(benchmark::State& state, Renderer& renderer) {
    World world;
    world.camera->set_position({960.0f, 460.0f});
    world.camera->set_zoom({FARTHEST_ZOOM, FARTHEST_ZOOM});
    world.camera->make_current();
    renderer.draw_frame(*world.root);  // records every item and uploads the pictures
    for (auto _ : state)
        renderer.draw_frame(*world.root);
    // These are the figures of the last frame drawn, which stands for all of them because nothing
    // moves between frames.
    state.counters["draw_calls"] = double(renderer.get_frame_stats().draw_calls);
    state.counters["triangles"] = double(renderer.get_frame_stats().primitives);
}

void BM_WholeFieldFarthestZoomNull(benchmark::State& state) {
    Renderer renderer = bench::null_renderer();
    whole_field(state, renderer);
}
BENCHMARK(BM_WholeFieldFarthestZoomNull)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WholeFieldFarthestZoomGlOffscreen(benchmark::State& state) {
    if (Renderer* renderer = bench::gl_renderer(state)) whole_field(state, *renderer);
}
BENCHMARK(BM_WholeFieldFarthestZoomGlOffscreen)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::gl_bench_main(argc, argv);
}
