// The budget of a mass battle: 200 character bodies moving and sliding among 500 static shapes, and 2,000
// ray casts, per physics step. Figures are CPU time per step; the parts are measured apart as well.
#include <benchmark/benchmark.h>

#include <deque>
#include <memory>

#include "engine/core/random_number_generator.h"
#include "engine/physics/character_body2d.h"
#include "engine/physics/circle_shape2d.h"
#include "engine/physics/convex_polygon_shape2d.h"
#include "engine/physics/physics_world2d.h"
#include "engine/physics/rectangle_shape2d.h"
#include "engine/physics/static_body2d.h"

namespace qrv {
namespace {

// Fills one physics world with seeded scenery and soldiers, then times whole steps of it. The
// Battle constructor does all the building before the timed loop; each iteration calls tick, which
// opens the step, moves the soldiers, casts the rays or does both, and closes the step. The frame
// counter carries over between steps and shifts who turns and whom the rays aim at.
constexpr int STATICS = 500;
constexpr int CHARACTERS = 200;
constexpr int RAYS = 2000;
constexpr float FIELD_W = 3000.0f, FIELD_H = 1300.0f;
constexpr double STEP = 1.0 / 60.0;

struct Battle {
    // The bodies enter this world, so it is declared before them: members are destroyed in reverse
    // order, and the world goes last.
    PhysicsWorld2D world;
    // Deques, because emplace_back leaves earlier elements at their addresses, while a growing
    // vector would move bodies already in the world.
    std::deque<StaticBody2D> statics;
    std::deque<CharacterBody2D> soldiers;
    std::vector<Vector2> headings;
    // The seed is fixed, so every Battle in one build starts from the same layout and the rows can
    // be compared.
    RandomNumberGenerator rng{12345};
    int frame = 0;

    Battle() {
        auto box = std::make_shared<RectangleShape2D>(Vector2{48, 20});
        auto crate = std::make_shared<RectangleShape2D>(Vector2{24, 24});
        auto tree = std::make_shared<CircleShape2D>(10.0f);
        auto rock = std::make_shared<ConvexPolygonShape2D>(
            std::vector<Vector2>{{-14, 0}, {-6, -10}, {9, -8}, {15, 3}, {4, 11}, {-9, 8}});
        std::shared_ptr<Shape2D> kinds[] = {box, crate, tree, rock};
        for (int i = 0; i < STATICS; ++i) {
            StaticBody2D& s = statics.emplace_back();
            s.add_shape(kinds[i % 4]);
            s.set_global_transform(
                Transform2D(rng.randf_range(0.0f, 3.14f),
                            Vector2{rng.randf_range(0, FIELD_W), rng.randf_range(0, FIELD_H)}));
            s.set_collision_layer(1);
            s.set_collision_mask(0);
            s.enter_world(world);
        }
        auto feet = std::make_shared<CircleShape2D>(7.0f);
        for (int i = 0; i < CHARACTERS; ++i) {
            CharacterBody2D& c = soldiers.emplace_back();
            c.add_shape(feet);
            c.set_global_position({rng.randf_range(0, FIELD_W), rng.randf_range(0, FIELD_H)});
            // Team bodies: blocked by scenery, not by each other.
            c.set_collision_layer(i % 2 ? 1024 : 2048);
            c.set_collision_mask(1);
            c.enter_world(world);
            headings.push_back(Vector2::from_angle(rng.randf_range(-3.14f, 3.14f)) * 158.0f);
        }
    }

    void move_all() {
        for (int i = 0; i < CHARACTERS; ++i) {
            CharacterBody2D& c = soldiers[size_t(i)];
            // Turn now and then; walk back into the field when leaving it.
            if ((frame + i) % 90 == 0)
                headings[size_t(i)] = Vector2::from_angle(rng.randf_range(-3.14f, 3.14f)) * 158.0f;
            Vector2 p = c.get_global_position();
            // Comes after the random turn, so the way back wins. From p = (-10, 650) the centre
            // (1500, 650) lies along (1510, 0), and the heading becomes (158, 0).
            if (p.x < 0 || p.x > FIELD_W || p.y < 0 || p.y > FIELD_H)
                headings[size_t(i)] = (Vector2{FIELD_W, FIELD_H} * 0.5f - p).normalized() * 158.0f;
            c.set_velocity(headings[size_t(i)]);
            c.move_and_slide();
        }
    }

    int cast_rays() {
        int hits = 0;
        PhysicsRayQueryParameters2D q;
        for (int i = 0; i < RAYS; ++i) {
            const CharacterBody2D& from = soldiers[size_t(i % CHARACTERS)];
            // The frame shifts the target: ray 3 runs from soldier 3 towards soldier 21 at frame 0
            // and towards soldier 22 at frame 1.
            const CharacterBody2D& to = soldiers[size_t((i * 7 + frame) % CHARACTERS)];
            q.from = from.get_global_position();
            q.to = q.from + (to.get_global_position() - q.from).limit_length(430.0f);
            q.collision_mask = 1 | 1024 | 2048;
            q.hit_from_inside = (i % 2) == 0;
            // A ray starts at the caster's centre, inside its own circle, so the caster is left
            // out of the search.
            q.exclude = {&from};
            if (world.intersect_ray(q)) ++hits;
        }
        return hits;
    }

    void tick(bool move, bool rays) {
        world.begin_step(STEP);
        if (move) move_all();
        if (rays) benchmark::DoNotOptimize(cast_rays());
        world.step(STEP);
        // Advances even when nothing moves, so with rays alone the soldiers stand still while the
        // targets change.
        ++frame;
    }
};

void BM_MassBattleStep(benchmark::State& state) {
    Battle b;
    for (auto _ : state)
        b.tick(true, true);
}
BENCHMARK(BM_MassBattleStep)->Unit(benchmark::kMillisecond);

void BM_MassBattleMovesOnly(benchmark::State& state) {
    Battle b;
    for (auto _ : state)
        b.tick(true, false);
}
BENCHMARK(BM_MassBattleMovesOnly)->Unit(benchmark::kMillisecond);

void BM_MassBattleRaysOnly(benchmark::State& state) {
    Battle b;
    for (auto _ : state)
        b.tick(false, true);
}
BENCHMARK(BM_MassBattleRaysOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qrv
