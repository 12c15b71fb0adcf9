// The Flanders vegetation: sowing the campaign field and the artillery range, clearing a blast, and
// 1920 x 1080 frames of the sown campaign at the game's zoom (0.85) and of the range at its lowest
// zoom (0.24) while its level of detail bakes and after, on the null device (the renderer's own
// work) and on the GL device (llvmpipe: wall time beside CPU time). The campaign frame also runs
// with every plant frame as a picture of its own, the way plants drew before they were regions of
// one picture, to show what the shared picture saves in draw calls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/render/camera2d.h"
#include "engine/render/image_texture.h"
#include "engine/render/region_texture.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite2d.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_tree.h"
#include "game/flanders/artillery_plant_lod.h"
#include "game/flanders/bridge.h"
#include "game/flanders/foliage.h"
#include "game/flanders/landscape.h"
#include "game/flanders/river.h"
#include "render_bench.h"
#include "game/shell/project_theme.h"

using namespace qrv;
using namespace qrv::flanders;

namespace {

const Rect2 RANGE_WHEAT{{4.0f, -14.0f}, {16.0f, 28.0f}};
const Rect2 RANGE_MEADOW{{-2.0f, -20.0f}, {26.0f, 40.0f}};

struct Scene {
    Game game{[] {
        GameOptions o;
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        return o;
    }()};
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    Viewport* root = nullptr;
    Node2D* map = nullptr;
    Foliage* foliage = nullptr;
    Camera2D* camera = nullptr;

    explicit Scene(bool campaign) {
        root = game.tree().get_root()->as_viewport();
        root->set_size({1920, 1080});
        map = root->make_child<Node2D>("Map");
        map->set_y_sort_enabled(true);
        Landscape::build_ground(*map, campaign);
        for (int river = 0; river < (campaign ? 2 : 1); ++river) {
            const LandscapeCurves curves = Landscape::curves(river, campaign);
            River::populate(*map, curves.river_center, curves.half_width);
            Bridge::populate(*map, Landscape::project(Landscape::crossing(river)),
                             Landscape::bridge_half_span(river), Landscape::HALF_DECK);
        }
        foliage = map->make_child<Foliage>();
        foliage->campaign = campaign;
        camera = root->make_child<Camera2D>();
    }
};

void BM_PopulateCampaign(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>(true);
        state.ResumeTiming();
        scene->foliage->populate();
        benchmark::DoNotOptimize(scene->foliage->get_chunks().size());
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PopulateCampaign)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PopulateArtilleryRange(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>(false);
        state.ResumeTiming();
        benchmark::DoNotOptimize(scene->foliage->populate_artillery_range(RANGE_WHEAT, RANGE_MEADOW, 17.86));
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PopulateArtilleryRange)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ClearBlast(benchmark::State& state) {
    Scene scene(true);
    scene.foliage->populate();
    int i = 0;
    for (auto _ : state) {
        // A shell's flash somewhere new each time, over a field that keeps most of its plants.
        const Vector2 at = Landscape::project({float(-20 + (i * 7) % 80), float(-15 + (i * 11) % 30)});
        scene.foliage->clear_blast(at, 160.0);
        ++i;
    }
}
BENCHMARK(BM_ClearBlast)->Unit(benchmark::kMicrosecond);

// Plants drawn from separate pictures (one per frame), as before the region textures.
void unshare_frames(Foliage& foliage) {
    const std::vector<PlantFrame> frames = Foliage::_grass_frames();
    std::vector<TextureRef> own;
    for (const PlantFrame& f : frames)
        own.push_back(ImageTexture::create_from_image(f.image));
    // Every clump shows a region of the shared picture; its place there names the frame.
    for (const auto& [key, chunk] : foliage.get_chunks())
        for (Node* n : chunk->get_children()) {
            auto* s = static_cast<Sprite2D*>(n);
            const auto* region = static_cast<const RegionTexture*>(s->get_texture().get());
            const int f = int((region->get_region().position.x - float(Foliage::FRAME_GAP)) /
                                  float(Foliage::GRASS_SIZE.x + Foliage::FRAME_GAP) +
                              0.5f);
            s->set_texture(own[size_t(std::clamp(f, 0, Foliage::GRASS_FRAMES - 1))]);
        }
}

void campaign_frame(benchmark::State& state, Renderer& renderer, bool shared) {
    Scene scene(true);
    scene.foliage->populate();
    if (!shared) unshare_frames(*scene.foliage);
    scene.camera->set_zoom({0.85f, 0.85f});
    scene.camera->set_position(Landscape::project({-6.0f, 0.0f}));
    scene.foliage->update_actor(scene.camera->get_position(), scene.camera->get_position());
    scene.game.iterate(1.0 / 60.0);
    renderer.draw_frame(*scene.root);
    for (auto _ : state) {
        scene.game.iterate(1.0 / 60.0);
        renderer.draw_frame(*scene.root);
    }
    state.counters["draw_calls"] = double(renderer.get_frame_stats().draw_calls);
    state.counters["triangles"] = double(renderer.get_frame_stats().primitives);
}

void BM_CampaignFoliageFrameNullDevice(benchmark::State& state) {
    Renderer renderer = bench::null_renderer();
    campaign_frame(state, renderer, true);
}
BENCHMARK(BM_CampaignFoliageFrameNullDevice)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CampaignFoliageFrameGlOffscreen(benchmark::State& state) {
    if (Renderer* renderer = bench::gl_renderer(state)) campaign_frame(state, *renderer, true);
}
BENCHMARK(BM_CampaignFoliageFrameGlOffscreen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CampaignFoliageSeparatePicturesGlOffscreen(benchmark::State& state) {
    if (Renderer* renderer = bench::gl_renderer(state)) campaign_frame(state, *renderer, false);
}
BENCHMARK(BM_CampaignFoliageSeparatePicturesGlOffscreen)->Unit(benchmark::kMillisecond)->UseRealTime();

// The range at its lowest zoom: while baking (a fresh layer every 30 frames, so most frames bake
// their budget) and once every tile is baked.
void range_frame(benchmark::State& state, Renderer& renderer, bool baking) {
    auto make = [] {
        auto scene = std::make_unique<Scene>(false);
        scene->foliage->populate_artillery_range(RANGE_WHEAT, RANGE_MEADOW, 17.86);
        scene->camera->set_zoom({0.24f, 0.24f});
        scene->camera->set_position(Landscape::project({8.0f, 0.0f}));
        scene->foliage->update_actor(Landscape::project({-8.0f, 0.0f}), Landscape::project({-8.0f, 0.0f}));
        return scene;
    };
    auto scene = make();
    if (!baking)
        for (int i = 0; i < 60 && (i == 0 || scene->foliage->get_artillery_lod()->pending); ++i)
            scene->game.iterate(1.0 / 60.0);
    renderer.draw_frame(*scene->root);
    int frames = 0;
    for (auto _ : state) {
        if (baking && ++frames % 30 == 0) {
            state.PauseTiming();
            scene = make();
            state.ResumeTiming();
        }
        scene->game.iterate(1.0 / 60.0);
        renderer.draw_frame(*scene->root);
    }
    state.counters["draw_calls"] = double(renderer.get_frame_stats().draw_calls);
    state.counters["tiles"] = double(scene->foliage->get_artillery_lod()->tiles.size());
}

void BM_RangeFarBakingGlOffscreen(benchmark::State& state) {
    if (Renderer* renderer = bench::gl_renderer(state)) range_frame(state, *renderer, true);
}
BENCHMARK(BM_RangeFarBakingGlOffscreen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RangeFarBakedGlOffscreen(benchmark::State& state) {
    if (Renderer* renderer = bench::gl_renderer(state)) range_frame(state, *renderer, false);
}
BENCHMARK(BM_RangeFarBakedGlOffscreen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RangeFarBakedNullDevice(benchmark::State& state) {
    Renderer renderer = bench::null_renderer();
    range_frame(state, renderer, false);
}
BENCHMARK(BM_RangeFarBakedNullDevice)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
