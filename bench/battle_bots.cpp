// The bots of a full PvP arena: 4 seat fighters and 12 barracks reinforcements, two sides on the
// arena's play area with its six barracks, walls and crates in between. Every fighter is driven by
// `Bots`: routes on the walk grid, targets, bursts, medic throws, sieges. Figures are CPU time per
// 60 Hz physics step: the bots' tick alone, the whole step with the fighters, their shots and the
// effects, and one rebuild of the walk grid (what a broken prop costs).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "battle_world.h"
#include "engine/core/random_number_generator.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/physics/rectangle_shape2d.h"
#include "engine/physics/static_body2d.h"
#include "engine/scene/scene_tree.h"
#include "game/battle/battlefield.h"
#include "game/battle/bots.h"
#include "game/battle/destructible_barracks.h"
#include "game/combat/runner.h"
#include "game/shell/core/arena.h"

namespace qrv::battle {
namespace {

using combat::Runner;
using shell::Arena;

constexpr double STEP = 1.0 / 60.0;
const Vector2 CENTRE = Arena::PLAY_AREA.get_center();

// A point of the arena from a British-side layout offset, mirrored for the Germans.
Vector2 mirrored(Vector2 anchor, int team) {
    return Arena::to_world(CENTRE + Vector2{team == 0 ? anchor.x : -anchor.x, anchor.y});
}

struct Root : Battlefield, BattleObjectives {
    Node2D* node = nullptr;
    std::vector<Runner*> seats;
    std::vector<destructible_barracks*> buildings;
    Node2D& battle_root() override { return *node; }
    void set_opening_hold(bool) override {}
    combat::GunEffects* gun_effects() override { return nullptr; }
    bool battle_finished() const override { return false; }
    Runner* local_fighter() override { return nullptr; }
    std::vector<Node2D*> fighters() override { return {seats.begin(), seats.end()}; }
    combat::DepotCamera* camera() override { return nullptr; }
    qrv::battle::tank_boss* tank() override { return nullptr; }
    std::vector<destructible_barracks*> barracks() override { return buildings; }
};

class Driver : public Node {
  public:
    Bots* bots = nullptr;

  protected:
    void _physics_process(double delta) override { bots->tick(delta); }
};

struct Arena16 : bench::BattleWorld {
    Root root;
    Bots bots{root};
    RandomNumberGenerator rng{5116};

    Arena16() {
        root.node = battle;
        battle->make_child<Driver>()->bots = &bots;
        const Vector2 lanes[3] = {{-1080, 0}, {-1030, -390}, {-1030, 390}};
        for (int team = 0; team < 2; ++team) {
            for (Vector2 lane : lanes) {
                auto made = destructible_barracks::make(destructible_barracks::MaterialStyle::BRICK);
                made->set_position(mirrored(lane, team));
                destructible_barracks* b = battle->add_child(std::move(made));
                b->team = team;
                b->max_health = b->health = 1000000;  // stands for the whole run
                root.buildings.push_back(b);
            }
            // Cover between the lines: walls and crate-sized blocks.
            for (int i = 0; i < 14; ++i) {
                auto* wall = battle->make_child<StaticBody2D>();
                wall->set_position(mirrored({rng.randf_range(-900, -250), rng.randf_range(-560, 560)}, team));
                wall->set_collision_layer(1);
                wall->set_collision_mask(0);
                Vector2 size = i % 2 ? Vector2{90, 24} : Vector2{34, 30};
                wall->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(size));
            }
        }
        // Seats: per side a rifleman and a medic; then 6 reinforcements per side.
        for (int seat = 0; seat < 4; ++seat) {
            int team = seat / 2;
            Runner* r = fighter(mirrored({-1330, seat % 2 ? 120.0f : -120.0f}, team), team, seat % 2 ? 2 : 5);
            root.seats.push_back(r);
            bots.add_fighter(*r, mirrored({-125, 80}, team));
        }
        for (int i = 0; i < 12; ++i) {
            int team = i % 2;
            int lane = (i / 2) % 3;
            Runner* r = fighter(mirrored(lanes[lane] + Vector2{82, 95}, team), team, 5);
            r->vitals.set_max_health(Runner::REINFORCEMENT_HEALTH);
            r->reinforcement = true;
            bots.add_reinforcement(*r, mirrored({-190, -70}, team), root.buildings[size_t((1 - team) * 3 + lane)]);
        }
        game.iterate(STEP);
    }

    std::vector<Bot*> records() {
        std::vector<Bot*> out;
        for (auto& bot : bots.bots) out.push_back(bot.get());
        return out;
    }

    Runner* fighter(Vector2 at, int team, int loadout) {
        std::unique_ptr<Runner> made = Runner::make();
        made->set_position(at);
        made->set_collision_layer(Runner::TEAM_BODY_LAYERS[size_t(team)]);
        made->set_campaign_role(loadout);
        made->remote.controlled = true;
        made->remote.bot = true;
        Runner* r = battle->add_child(std::move(made));
        r->configure_team(team);
        r->set_weapon(r->weapon.kind);
        // The fallen get up at once, so the field stays full.
        r->died.connect([r] { r->call_deferred([r] { r->respawn(); }); });
        return r;
    }
};

void BM_BotsTick(benchmark::State& state) {
    Arena16 arena;
    for (int i = 0; i < 120; ++i) arena.game.iterate(STEP);  // routes planned, fights begun
    for (auto _ : state) arena.bots.tick(STEP);
    state.counters["bots"] = double(arena.bots.bots.size());
}
BENCHMARK(BM_BotsTick)->Unit(benchmark::kMicrosecond);

void BM_BotsArenaStep(benchmark::State& state) {
    Arena16 arena;
    int shots = 0;
    for (Bot* bot : arena.records()) bot->driven()->weapon_fired.connect([&shots] { ++shots; });
    for (auto _ : state) arena.game.iterate(STEP);
    state.counters["bots"] = double(arena.bots.bots.size());
    // Shots per simulated second: the bots do fight.
    state.counters["shots_per_s"] = double(shots) / (double(state.iterations()) * STEP);
}
BENCHMARK(BM_BotsArenaStep)->Unit(benchmark::kMicrosecond);

void BM_BotsGridRebuild(benchmark::State& state) {
    Arena16 arena;
    for (auto _ : state) {
        arena.bots.invalidate_paths();
        arena.bots.tick(STEP);
    }
    state.counters["cells"] = double(arena.bots.grid.get_region().size.x * arena.bots.grid.get_region().size.y);
}
BENCHMARK(BM_BotsGridRebuild)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qrv::battle

BENCHMARK_MAIN();
