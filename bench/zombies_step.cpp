// The zombie attack's heaviest field: 64 walking zombies, 56 corpses and 12 wire sections around
// three fighters, one physics step at a time (targets, strike places, steering rays, the wire probe
// and routes, swings and falls); and the atlas bake's wall time on llvmpipe.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "battle_world.h"
#include "engine/physics/character_body2d.h"
#include "engine/physics/circle_shape2d.h"
#include "engine/physics/collision_polygon2d.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/physics/static_body2d.h"
#include "engine/render/image.h"
#include "game/combat/hit_receiver.h"
#include "game/zombies/atlas_bake.h"
#include "game/zombies/zombie.h"
#include "render_bench.h"

using namespace qrv;

namespace {

// A fighter that takes the strikes and never falls, so the field stays as it is.
class Fighter : public CharacterBody2D, public combat::HitReceiver {
  public:
    float default_damage() const override { return 5.0f; }
    float get_health() const override { return 100.0f; }
    float get_max_health() const override { return 100.0f; }

  protected:
    void take_hit(float, bool) override {}
};

struct Field : bench::BattleWorld {
    std::shared_ptr<std::vector<ObjectId>> fighters = std::make_shared<std::vector<ObjectId>>();
    std::vector<zombies::Zombie*> corpses;

    Field() {
        const Vector2 centres[3] = {{600, 400}, {760, 430}, {680, 560}};
        for (Vector2 c : centres) {
            auto* f = battle->make_child<Fighter>();
            f->set_position(c);
            f->set_collision_layer(2);
            f->set_collision_mask(1);
            f->make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(6.0f));
            fighters->push_back(f->get_instance_id());
        }
        for (int i = 0; i < 12; ++i) {
            const float a = float(i) * 6.2831853f / 12.0f;
            auto* w = battle->make_child<StaticBody2D>();
            w->set_position(Vector2{680, 470} + Vector2{std::cos(a), std::sin(a)} * 230.0f);
            w->set_rotation(a);
            w->set_collision_layer(zombies::Zombie::WIRE_LAYER);
            w->set_collision_mask(0);
            auto* outline = w->make_child<CollisionPolygon2D>(
                std::vector<Vector2>{{-8, -40}, {8, -40}, {8, 40}, {-8, 40}});
            outline->set_name("Footprint");
        }
        for (int i = 0; i < 120; ++i) {
            const float a = float(i) * 2.39996f;
            const float r = 260.0f + float(i % 7) * 40.0f;
            auto* z = battle->make_child<zombies::Zombie>();
            z->fighters = fighters;
            z->set_position(Vector2{680, 470} + Vector2{std::cos(a), std::sin(a)} * r);
            z->speed = 60.0f + float(i % 5) * 4.0f;
            z->death_variant = i % 3;
            if (i < 64) {
                z->vitals.invulnerable = true;  // the walkers stay walking through the wire
            } else {
                corpses.push_back(z);
            }
        }
        game.iterate(1.0 / 60.0);
        for (zombies::Zombie* z : corpses) z->receive_hit(4.0f);
    }
};

void BM_ZombieFieldPhysicsStep(benchmark::State& state) {
    Field field;
    // A few seconds in, so the walkers have reached the fighters and the wire.
    for (int i = 0; i < 240; ++i) {
        for (zombies::Zombie* z : field.corpses) z->fall_time = 1.5f;
        field.game.iterate(1.0 / 60.0);
    }
    for (auto _ : state) {
        // The corpses stay lying rather than fading out of the field.
        for (zombies::Zombie* z : field.corpses) z->fall_time = 1.5f;
        field.game.iterate(1.0 / 60.0);
    }
}
BENCHMARK(BM_ZombieFieldPhysicsStep)->Unit(benchmark::kMicrosecond);

void BM_ZombieAtlasBakeGl(benchmark::State& state) {
    Renderer* renderer = bench::gl_renderer(state);
    if (!renderer) return;
    for (auto _ : state) {
        SceneTree tree(std::make_unique<Viewport>("root"));
        tree.get_root()->as_viewport()->set_size({64, 48});
        Image atlas;
        const zombies::AtlasBake::Result result = zombies::AtlasBake{}.bake(tree, *renderer, atlas);
        if (result.outcome != zombies::AtlasBake::Outcome::SAVED) state.SkipWithError(result.line().c_str());
    }
}
BENCHMARK(BM_ZombieAtlasBakeGl)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

QRV_GL_BENCH_MAIN()
