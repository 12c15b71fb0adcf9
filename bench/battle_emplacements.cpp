// One frame of a fortified battle: 6 barracks, 14 crews (10 machine-gun nests firing bursts with
// their translucent warning cones, 4 mortar teams) and the tank boss, against a squad that never
// falls. Figures are CPU time per frame (a physics step, the frame's update and the drawn picture)
// on the null device and on llvmpipe, where the cones' blended fans are the risk.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "battle_world.h"
#include "engine/physics/character_body2d.h"
#include "engine/physics/circle_shape2d.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/render/renderer.h"
#include "game/battle/defense.h"
#include "game/battle/destructible_barracks.h"
#include "game/battle/machine_gun.h"
#include "game/battle/tank_boss.h"
#include "game/combat/hit_receiver.h"
#include "render_bench.h"

namespace qrv::battle {
namespace {

constexpr int BARRACKS = 6;
constexpr int MACHINE_GUNS = 10;
constexpr int MORTARS = 4;
constexpr int SQUAD = 5;
constexpr double STEP = 1.0 / 60.0;

// A squad member who takes every hit and never falls, so the guns keep firing.
class Standing : public CharacterBody2D, public combat::HitReceiver {
  public:
    float default_damage() const override { return 5.0f; }

  protected:
    void take_hit(float, bool) override {}
};

struct Field : bench::BattleWorld {
    std::vector<Defense*> crews;
    tank_boss* tank = nullptr;

    Field() {
        std::vector<Standing*> squad;
        for (int i = 0; i < SQUAD; ++i) {
            auto* s = battle->make_child<Standing>();
            s->set_position({640.0f + float(i % 3) * 30.0f, 330.0f + float(i) * 16.0f});
            s->set_collision_layer(2);
            s->set_collision_mask(1);
            s->make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(6.0f));
            s->add_to_group("friendly_units");
            squad.push_back(s);
        }
        for (int i = 0; i < BARRACKS; ++i) {
            auto b = destructible_barracks::make(destructible_barracks::MaterialStyle(i % 3));
            b->set_position({140.0f + float(i) * 200.0f, i % 2 ? 120.0f : 660.0f});
            battle->add_child(std::move(b));
        }
        for (int i = 0; i < MACHINE_GUNS + MORTARS; ++i) {
            auto d = Defense::make(i < MACHINE_GUNS ? Defense::Weapon::MG08 : Defense::Weapon::MORTAR);
            float angle = float(i) * 6.2831853f / float(MACHINE_GUNS + MORTARS);
            d->set_position(Vector2{640.0f, 360.0f} + Vector2::from_angle(angle) * Vector2{300.0f, 230.0f});
            Defense* crew = battle->add_child(std::move(d));
            crew->configure(effects);
            crews.push_back(crew);
        }
        auto t = tank_boss::make();
        t->set_position({1120, 380});
        tank = battle->add_child(std::move(t));
        tank->configure(squad.front(), effects);
        // Past the first delays: every gun is in its cycle when the measuring starts.
        for (int i = 0; i < 180; ++i) game.iterate(STEP);
    }
    int firing() const {
        int n = 0;
        for (const Defense* c : crews) n += c->machine_gun->burst_left > 0;
        return n;
    }
};

void run(benchmark::State& state, Renderer& renderer) {
    Field field;
    Viewport& root = *field.game.tree().get_root()->as_viewport();
    int firing = 0, frames = 0;
    for (auto _ : state) {
        field.game.iterate(STEP);
        renderer.draw_frame(root);
        firing += field.firing();
        ++frames;
    }
    state.counters["guns_in_burst"] = frames ? double(firing) / double(frames) : 0.0;
    state.counters["rounds"] = double(field.effects->get_rounds().size());
}

void BM_FortifiedBattleNull(benchmark::State& state) {
    Renderer renderer = bench::null_renderer();
    run(state, renderer);
}
BENCHMARK(BM_FortifiedBattleNull)->Unit(benchmark::kMicrosecond);

void BM_FortifiedBattleLlvmpipe(benchmark::State& state) {
    Renderer* renderer = bench::gl_renderer(state);
    if (!renderer) return;
    run(state, *renderer);
}
BENCHMARK(BM_FortifiedBattleLlvmpipe)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace qrv::battle

BENCHMARK_MAIN();
