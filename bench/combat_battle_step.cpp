// One step of a busy battle through the battle effects: 512 rounds in flight (machine-gun sweeps
// among them), 64 receivers carrying cover among sandbag posts and walls, and 40 blast marks with
// their bursts. Figures are CPU time per step (a physics step and a frame); the second case also
// records what the effects draw.
#include <benchmark/benchmark.h>

#include <memory>

#include "battle_world.h"
#include "engine/core/random_number_generator.h"
#include "engine/physics/character_body2d.h"
#include "engine/physics/circle_shape2d.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/physics/rectangle_shape2d.h"
#include "engine/physics/static_body2d.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/gun_effects.h"
#include "game/combat/hit_receiver.h"
#include "game/combat/infantry_cover.h"
#include "game/combat/sandbag_cover.h"

namespace qrv::combat {
namespace {

// The load that refill() restores after every step. RECEIVERS also bounds the random index into
// the targets, so the constructor must create exactly that many.
constexpr int ROUNDS = 512;
constexpr int SWEPT_EVERY = 8;  // one round in eight is a machine-gun sweep
constexpr int RECEIVERS = 64;
constexpr int MARKS = 40;
constexpr double STEP = 1.0 / 60.0;

// A unit that never falls, so the field stays as busy for the whole run.
class Target : public CharacterBody2D, public HitReceiver {
  public:
    // A child node of the target, held here without ownership; while it is null, hits count in
    // full.
    InfantryCover* cover = nullptr;
    float taken = 0.0f;
    float default_damage() const override { return 5.0f; }
    float get_max_health() const override { return 100.0f; }

  protected:
    // The conditional covers the whole right-hand side: the reduced damage is added when the hit
    // allows cover and the target has some, otherwise the full damage. Health is never lowered,
    // which is what keeps the target standing.
    void take_hit(float damage, bool use_cover) override { taken += use_cover && cover ? cover->reduce_damage(damage) : damage; }
};

// The battlefield and the code that keeps it equally busy. The constructor lays out posts, walls,
// receivers and marks, then fills the air with rounds; step() advances the game and calls refill()
// to replace what has ended. The targets must exist before the first refill(), which picks its
// victims from them.
struct Field : bench::BattleWorld {
    std::vector<Target*> targets;
    // The fixed seed gives both benchmarks the same starting field. Adding, removing or reordering
    // a draw shifts every later position, and figures from before and after such a change no
    // longer describe the same battle.
    RandomNumberGenerator rng{2303};
    uint64_t frame = 0;

    Field() {
        for (int i = 0; i < 24; ++i) {
            auto post = SandbagCover::make_2x1();
            post->set_position({rng.randf_range(0, 1280), rng.randf_range(0, 720)});
            battle->add_child(std::move(post));
            auto* wall = battle->make_child<StaticBody2D>();
            wall->set_position({rng.randf_range(0, 1280), rng.randf_range(0, 720)});
            wall->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(Vector2{40, 14}));
        }
        for (int i = 0; i < RECEIVERS; ++i) {
            auto* t = battle->make_child<Target>();
            t->set_position({rng.randf_range(0, 1280), rng.randf_range(0, 720)});
            t->set_collision_layer(2);
            t->make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(6.0f));
            t->add_to_group("friendly_units");
            t->add_to_group("grenade_targets");
            t->cover = t->make_child<InfantryCover>(t, Rect2(-12, -60, 24, 4));
            targets.push_back(t);
        }
        for (int i = 0; i < MARKS; ++i) add_mark(i);
        refill();
        // One untimed step, so the newly added nodes have been through a physics step and a frame
        // before measuring begins.
        game.iterate(STEP);
    }

    void add_mark(int i) {
        // Cycles through profile values 0, 1 and 2, so the 40 marks split 14, 13 and 13.
        auto profile = Blast::Profile(i % 3);
        effects->get_blast_effects()->add_impact({rng.randf_range(0, 1280), rng.randf_range(0, 720)}, profile);
    }

    void refill() {
        int n = 0;
        // Slots may be null, so the live rounds are counted instead of taking the list's size.
        for (const auto& r : effects->get_rounds()) n += r ? 1 : 0;
        // Numbering continues from the live count, and n also chooses the kind of round. With 500
        // in flight, n runs from 500 to 511 and only 504 becomes a sweep; an empty field gets 64
        // sweeps among 512. Each pass is one attempt: a round that is not accepted is not retried
        // until the next refill.
        for (; n < ROUNDS; ++n) {
            Target* victim = targets[size_t(rng.randi_range(0, RECEIVERS - 1))];
            Vector2 end = victim->get_position();
            Vector2 from = end + Vector2{rng.randf_range(-700, 700), rng.randf_range(-400, 400)};
            if (n % SWEPT_EVERY == 0) {
                (void)effects->emit_machine_gun_round(from, from + Vector2{0, 20}, end + Vector2{0, 10}, "", nullptr);
            } else {
                RoundOptions o;
                o.victim = victim;
                // Multiples of eight have already gone to the sweeps, so of every eight rounds
                // three are rifle shots and four are not.
                o.rifle = n % 2 == 0;
                o.damage = 3;
                (void)effects->emit_round(from, end, from.direction_to(end), from, true, o);
            }
        }
        Blast* blast = effects->get_blast_effects();
        for (int i = int(blast->get_marks().size()); i < MARKS; ++i) add_mark(i);
    }

    void step(bool draw) {
        // The units shuffle about, so cover is searched again now and then.
        Target* mover = targets[frame++ % RECEIVERS];
        // One unit moves per step, so each has its turn every 64 steps, a little over a second of
        // battle.
        mover->set_position(mover->get_position() + Vector2{rng.randf_range(-3, 3), rng.randf_range(-2, 2)});
        game.iterate(STEP);
        if (draw) {
            // The lists are requested after the game has advanced, so they belong to the new
            // state. DoNotOptimize keeps the otherwise unused results from being discarded.
            benchmark::DoNotOptimize(effects->get_draw_list().empty());
            Blast* blast = effects->get_blast_effects();
            benchmark::DoNotOptimize(blast->get_draw_list().empty());
            benchmark::DoNotOptimize(blast->get_ground_layer()->get_draw_list().empty());
        }
        // Refilling last lets the next step start at full load; its cost is part of the timed
        // step.
        refill();
    }
};

void BM_BattleStep(benchmark::State& state) {
    Field field;
    for (auto _ : state) field.step(false);
    // This is the size of the list, null slots included, so it can exceed the number of rounds in
    // flight.
    state.counters["rounds"] = double(field.effects->get_rounds().size());
    state.counters["marks"] = double(field.effects->get_blast_effects()->get_marks().size());
}
BENCHMARK(BM_BattleStep)->Unit(benchmark::kMicrosecond);

void BM_BattleStepWithDrawing(benchmark::State& state) {
    Field field;
    for (auto _ : state) field.step(true);
}
BENCHMARK(BM_BattleStepWithDrawing)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qrv::combat

BENCHMARK_MAIN();
