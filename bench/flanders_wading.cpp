// The wading overlay per frame on a field of 60 soldiers, a third of them in the river (the
// depth query for everyone, waterlines and rings for the waders, the ring drawing recorded), and
// the depth rule alone per query.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/physics/character_body2d.h"
#include "engine/render/node2d.h"
#include "engine/render/polygon2d.h"
#include "engine/render/sprite2d.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/battle_groups.h"
#include "game/flanders/landscape.h"
#include "game/flanders/wading.h"

using namespace qrv;
using namespace qrv::flanders;

namespace {

struct Field {
    SceneTree tree{std::make_unique<Node2D>()};
    Wading* wading = nullptr;

    explicit Field(int soldiers) {
        Node* root = tree.get_root();
        wading = root->add_child(std::make_unique<Wading>());
        for (int i = 0; i < soldiers; ++i) {
            auto* body = root->add_child(std::make_unique<CharacterBody2D>());
            body->make_child<Polygon2D>()->set_name("Shadow");
            auto* art = body->make_child<Node2D>();
            art->set_name("Artwork");
            art->make_child<Sprite2D>();
            art->make_child<Sprite2D>();
            body->add_to_group(i % 2 ? combat::groups::FRIENDLY : combat::groups::HOSTILE);
            const double v = -15.0 + 30.0 * i / soldiers;
            // Every third soldier stands in the first river, the rest on its bank or beyond.
            const double u = Landscape::river_center(v) + (i % 3 == 0 ? 0.3 : 2.0 + i % 7);
            body->set_global_position(Landscape::project({float(u), float(v)}));
        }
    }
};

void BM_WadingFrame(benchmark::State& state) {
    Field field(int(state.range(0)));
    for (auto _ : state) {
        field.wading->step(1.0 / 60.0);
        benchmark::DoNotOptimize(field.wading->get_draw_list());
    }
    state.counters["waders"] = double(field.wading->swimmers().size());
}
BENCHMARK(BM_WadingFrame)->Arg(60)->Arg(240);

void BM_DepthQuery(benchmark::State& state) {
    std::vector<Vector2> points;
    for (int i = 0; i < 256; ++i)
        points.push_back(Landscape::project({float(-25.0 + 89.0 * (i % 16) / 16.0), float(-18.0 + 36.0 * (i / 16) / 16.0)}));
    for (auto _ : state)
        for (Vector2 p : points) benchmark::DoNotOptimize(Wading::depth(p));
    state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
}
BENCHMARK(BM_DepthQuery);

}  // namespace

BENCHMARK_MAIN();
