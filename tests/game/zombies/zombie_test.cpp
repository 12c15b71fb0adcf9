// The zombie in a small battlefield of stand-in fighters, walls and wire: one table over the cases
// where its rules decide something (reach, places, swings, facing, wire, falls, headshots, replicas).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "engine/physics/collision_polygon2d.h"
#include "engine/render/sprite2d.h"
#include <set>
#include "game/combat/battle_world.h"
#include "game/zombies/zombie.h"

namespace {

using namespace qrv;
using namespace qrv::zombies;
using combat_test::Soldier;

// The cases' waits are counted in steps of this length, 60 to the second.
constexpr double STEP = 1.0 / 60.0;

// Each case gets one of these as its whole world. It hands its zombies the shared fighter list and
// records their signals, so a case can check what was announced as well as the zombie's own state.
struct Field : combat_test::BattleWorld {
    // The zombies are given this same list, so a fighter added after a zombie was made can still
    // be found by it.
    std::shared_ptr<std::vector<ObjectId>> fighters = std::make_shared<std::vector<ObjectId>>();
    int strikes = 0;
    // One entry for each wounded signal, true when that wound was lethal, in the order they came.
    std::vector<bool> wounds;

    Soldier* fighter(Vector2 at) {
        Soldier* s = soldier(at, {"friendly_units"}, 2, false);
        fighters->push_back(s->get_instance_id());
        return s;
    }
    Zombie* zombie(Vector2 at, Node2D* target = nullptr) {
        auto* z = battle->make_child<Zombie>();
        z->fighters = fighters;
        // The target is passed as an instance id and not a pointer, which is what lets a case free
        // the fighter while a zombie is still after it. With no target given, the zombie has to
        // find one in the list.
        if (target) z->target = target->get_instance_id();
        z->set_position(at);
        z->struck_player.connect([this](Vector2, Vector2) { ++strikes; });
        z->wounded.connect([this](Vector2, bool lethal) { wounds.push_back(lethal); });
        return z;
    }
    // A wire section: a body on the wire layer with its ground outline as "Footprint".
    StaticBody2D* wire(Vector2 center, Vector2 size) {
        auto* w = battle->make_child<StaticBody2D>();
        w->set_position(center);
        // This replaces the body's whole layer value, so the wire is on no other layer. The empty
        // mask below means it looks for nothing itself and is there to be found.
        w->set_collision_layer(Zombie::WIRE_LAYER);
        w->set_collision_mask(0);
        // Half the size, because the outline's corners are relative to the body's centre: a 60 by
        // 60 section reaches 30 px to each side.
        Vector2 h = size * 0.5f;
        auto* footprint = w->make_child<CollisionPolygon2D>(
            std::vector<Vector2>{{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}});
        footprint->set_name("Footprint");
        return w;
    }
    // Rounds to the nearest whole number of steps, so a quotient that comes out just under an
    // integer doesn't lose a step. 0.6 s is 36 steps and 0.52 s is 31.
    void seconds(double s) { frames(int(std::lround(s / STEP)), STEP); }
};

struct Case {
    // This also becomes the gtest test name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    std::function<void(Field&)> run;
};

const Case CASES[] = {
    {"in_reach_without_place_swings_at_once",
     [](Field& f) {
         Soldier* s = f.fighter({200, 200});
         Zombie* z = f.zombie({229, 200}, s);
         // One frame runs before the fields are set by hand, so that the zombie's first choice of
         // target and place can't overwrite them. Other cases use the same order.
         f.frames(1);
         z->target_clock = 100.0f;  // no refresh: no place is chosen
         z->strike_slot = -1;
         z->swing = -1.0f;
         f.frames(1);
         EXPECT_GE(z->swing, 0.0f);
         // The remainder removes the direction from the cell number and leaves the pose within it.
         // Facing 4 is left, towards the target 29 px away.
         EXPECT_EQ(z->frame() % Frames::PER_DIRECTION, Frames::WAIT_POSE);
         EXPECT_EQ(z->facing, 4);
     }},
    {"in_reach_far_from_its_place_walks_to_it_facing_the_target",
     [](Field& f) {
         Soldier* s = f.fighter({200, 200});
         Zombie* z = f.zombie({229, 200}, s);
         f.frames(1);
         z->target_clock = 100.0f;
         z->strike_slot = 2;  // the place below the target, 39 px away
         z->swing = -1.0f;
         z->facing = 4;
         Vector2 before = z->get_position();
         f.frames(1);
         // A negative swing means no swing is under way. Being in reach is not enough here,
         // because the zombie has a place and is not yet near it.
         EXPECT_LT(z->swing, 0.0f);
         EXPECT_GT(z->get_position().distance_to(before), 0.5f);
         EXPECT_EQ(z->facing, 4);
     }},
    {"strike_lands_ten_percent_without_cover",
     [](Field& f) {
         Soldier* s = f.fighter({200, 200});
         s->cover_always = false;
         f.zombie({225, 200}, s);
         // Long enough for one swing to make contact and too short for a second, so exactly one
         // hit is expected.
         f.seconds(0.6);
         ASSERT_EQ(s->hits.size(), 1u);
         EXPECT_FLOAT_EQ(s->hits[0], 10.0f);
         EXPECT_EQ(f.strikes, 1);
     }},
    {"a_wall_between_stops_the_strike",
     [](Field& f) {
         Soldier* s = f.fighter({200, 200});
         Zombie* z = f.zombie({226, 200}, s);
         // The wall stands at x 213, between the target at 200 and the zombie at 226. At 26 px the
         // target would be in reach, so the wall is what stops the blow.
         f.wall({213, 200}, {2, 40});
         f.frames(1);
         z->target_clock = 100.0f;
         z->strike_slot = -1;
         // The swing is started by hand, so the case tests what happens at contact, whatever the
         // rules for beginning a swing decide.
         z->swing = 0.0f;
         z->facing = 4;
         f.seconds(0.6);
         EXPECT_TRUE(s->hits.empty());
         EXPECT_EQ(f.strikes, 0);
     }},
    {"target_leaving_before_contact_takes_nothing_and_recovery_follows",
     [](Field& f) {
         Soldier* s = f.fighter({200, 200});
         Zombie* z = f.zombie({225, 200}, s);
         f.frames(2);
         ASSERT_GE(z->swing, 0.0f);
         // Moves the target from 25 px to 125 px away while the swing is running. Reach has to be
         // tested again at contact for this to cost nothing.
         s->set_position({100, 200});
         f.seconds(0.5);
         EXPECT_TRUE(s->hits.empty());
         // By 0.9 s the swing is over, and a missed blow still leads to a recovery, with more than
         // 0.3 s of it left.
         f.seconds(0.4);
         EXPECT_LT(z->swing, 0.0f);
         EXPECT_GT(z->recovery, 0.3f);
     }},
    {"target_freed_mid_swing_ends_the_swing_without_a_strike",
     [](Field& f) {
         Soldier* s = f.fighter({200, 200});
         Zombie* z = f.zombie({225, 200}, s);
         f.frames(2);
         ASSERT_GE(z->swing, 0.0f);
         // The node is gone soon after this call, and the zombie is left with an id that finds no
         // object. It must drop the swing and not strike.
         s->queue_free();
         f.seconds(0.6);
         EXPECT_LT(z->swing, 0.0f);
         EXPECT_EQ(f.strikes, 0);
     }},
    {"downed_fighter_takes_no_strike",
     [](Field& f) {
         Soldier* s = f.fighter({200, 200});
         // A second fighter, far out of reach, gives the zombie somewhere to turn once the first
         // is down.
         Soldier* other = f.fighter({900, 600});
         Zombie* z = f.zombie({225, 200}, s);
         f.frames(2);
         s->downed = true;
         f.seconds(1.0);
         EXPECT_TRUE(s->hits.empty());
         EXPECT_EQ(z->target, other->get_instance_id());
     }},
    {"facing_keeps_within_hysteresis",
     [](Field& f) {
         Zombie* z = f.zombie({100, 100});
         f.frames(1);
         z->facing = 0;
         // Builds a vector 10 px long, well over the 1 px below which face() ignores a direction.
         auto at = [](float degrees) {
             float a = degrees * 3.14159265f / 180.0f;
             return Vector2{std::cos(a), std::sin(a)} * 10.0f;
         };
         // Eight facings are 45 degrees apart, so the midpoint between 0 and 1 is 22.5. At 30
         // degrees the old facing still holds and at 32 it gives way, which keeps a zombie from
         // flickering between two directions near the midpoint.
         z->face(at(30.0f));
         EXPECT_EQ(z->facing, 0);
         z->face(at(32.0f));
         EXPECT_EQ(z->facing, 1);
         z->face({0.5f, 0.5f});  // 1 px or less changes nothing
         EXPECT_EQ(z->facing, 1);
         z->face(at(-170.0f));
         EXPECT_EQ(z->facing, 4);
     }},
    {"three_zombies_take_three_places_near_their_bearings",
     [](Field& f) {
         Soldier* s = f.fighter({300, 300});
         Zombie* a = f.zombie({380, 300}, s);
         Zombie* b = f.zombie({381, 302}, s);
         Zombie* c = f.zombie({379, 298}, s);
         f.frames(1);
         // This zombie is straight to the right of the target, the bearing of place 0. The others
         // want it too and get its neighbours 1 and 7, as the eight places run in a ring. The set
         // leaves open which of them gets which.
         EXPECT_EQ(a->strike_slot, 0);
         std::set<int> slots{a->strike_slot, b->strike_slot, c->strike_slot};
         EXPECT_EQ(slots, (std::set<int>{0, 1, 7}));
     }},
    {"ninth_zombie_goes_for_the_target_itself",
     [](Field& f) {
         Soldier* s = f.fighter({300, 300});
         for (int i = 0; i < 8; ++i) {
             Zombie* z = f.zombie({600.0f + 30.0f * float(i), 600}, s);
             z->strike_slot = i;
         }
         Zombie* ninth = f.zombie({380, 300}, s);
         f.frames(1);
         // The frame may have changed the places, so they are set again by hand: first all to -2,
         // then 0 to 7 for the eight others. With none free, the ninth must get -1.
         for (Node* n : f.game.tree().get_nodes_in_group(Zombie::GROUP)) dynamic_cast<Zombie*>(n)->strike_slot = -2;
         int k = 0;
         for (Node* n : f.game.tree().get_nodes_in_group(Zombie::GROUP))
             if (n != ninth) dynamic_cast<Zombie*>(n)->strike_slot = k++;
         EXPECT_EQ(ninth->choose_strike_slot(), -1);
     }},
    {"standing_in_wire_loses_a_point_at_once_and_every_half_second",
     [](Field& f) {
         f.fighter({800, 600});
         Zombie* z = f.zombie({300, 300});
         // Without speed the zombie stays in the wire and doesn't walk off towards the fighter.
         z->speed = 0.0f;
         f.wire({300, 300}, {60, 60});
         f.frames(1);
         // From 4 points, the first frame takes one, the next second two more, and the last 31
         // steps, just over half a second, take the fourth. That makes four wounds with the last
         // one lethal.
         EXPECT_EQ(z->health(), 3);
         f.seconds(1.0);
         EXPECT_EQ(z->health(), 1);
         f.seconds(0.52);
         EXPECT_TRUE(z->downed());
         EXPECT_EQ(f.wounds, (std::vector<bool>{false, false, false, true}));
     }},
    {"a_short_wire_is_walked_around",
     [](Field& f) {
         Soldier* s = f.fighter({300, 500});
         Zombie* z = f.zombie({300, 300}, s);
         f.wire({300, 360}, {40, 16});
         f.frames(1);
         std::vector<Vector2> route = z->find_wire_bypass(s->get_position() - z->get_position());
         ASSERT_FALSE(route.empty());
         // The wire reaches 20 px to each side of x 300, so the first point of the route must lie
         // beyond one of its ends.
         EXPECT_GT(std::abs(route[0].x - 300.0f), 20.0f);
     }},
    {"a_long_wire_is_walked_through_slowed",
     [](Field& f) {
         Soldier* s = f.fighter({300, 420});
         Zombie* z = f.zombie({300, 300}, s);
         f.wire({300, 360}, {1000, 16});
         f.frames(1);
         // An empty route means to go straight on. This wire runs from x -200 to 800, too long to
         // be worth a detour.
         EXPECT_TRUE(z->find_wire_bypass(s->get_position() - z->get_position()).empty());
         z->set_position({300, 356});
         // Holds off the wire's damage, so that this single step shows the slowed walk alone.
         z->wire_damage_clock = 10.0f;
         Vector2 before = z->get_position();
         f.frames(1);
         EXPECT_TRUE(z->wire_contact);
         EXPECT_NEAR(z->get_position().distance_to(before), 64.0f * Zombie::WIRE_SPEED / 60.0f, 0.05f);
     }},
    {"a_wall_ahead_is_steered_around",
     [](Field& f) {
         Soldier* s = f.fighter({300, 600});
         Zombie* z = f.zombie({300, 300}, s);
         f.wall({300, 330}, {40, 10});
         f.frames(1);
         // The argument is the way to the target relative to the zombie, straight down. A result
         // with a sideways part shows that the wall 30 px ahead was noticed.
         Vector2 goal = z->walk_around({0, 300});
         EXPECT_NE(z->detour, 0.0f);
         EXPECT_GT(std::abs(goal.x), 1.0f);
     }},
    {"damage_is_whole_hit_points",
     [](Field& f) {
         Zombie* z = f.zombie({100, 100});
         f.frames(1);
         // Fractions still cost whole points: 0.3 takes one, from 4 to 3, and 1.5 takes two. The
         // huge value is far beyond an int and must be limited before it is converted. The hit
         // after the fall sends no further signal, so three wounds remain.
         z->receive_hit(0.3f);
         EXPECT_EQ(z->health(), 3);
         z->receive_hit(1.5f);
         EXPECT_EQ(z->health(), 1);
         z->receive_hit(1e30f);
         EXPECT_TRUE(z->downed());
         z->receive_hit(1.0f);
         EXPECT_EQ(f.wounds.size(), 3u);
     }},
    {"fall_one_plays_over_its_time_shadow_settles_corpse_leaves",
     [](Field& f) {
         Zombie* z = f.zombie({100, 100});
         z->death_variant = 1;
         f.frames(1);
         z->facing = 0;
         z->receive_hit(4.0f);
         f.seconds(1.0);
         // Fall 1 begins 16 cells after DEATH_START and its last cell is 15 further on. It isn't
         // reached after 1.0 s and is after 1.15 s.
         EXPECT_LT(z->frame(), Frames::index(0, Frames::DEATH_START + 16 + 15));
         f.seconds(0.15);
         EXPECT_EQ(z->frame(), Frames::index(0, Frames::DEATH_START + 16 + 15));
         // Facing right, fall 1 keeps the axis: across = (1, 0), 43 px along it.
         EXPECT_NEAR(z->shadow->get_position().x, 43.0f, 0.01f);
         // Both layers are cleared, so a corpse neither blocks the way nor catches shots through
         // its aim target.
         EXPECT_EQ(z->get_collision_layer(), 0u);
         EXPECT_EQ(z->aim_target->get_collision_layer(), 0u);
         // The id is kept because the pointer dangles once the corpse is freed. Counted from the
         // hit, it is still there at 6.65 s, fading at 6.9 s and gone at 7.1 s.
         ObjectId id = z->get_instance_id();
         f.seconds(5.5);
         EXPECT_TRUE(ObjectDB::get(id));
         f.seconds(0.25);
         ASSERT_TRUE(ObjectDB::get(id));
         EXPECT_LT(z->get_modulate().a, 1.0f);
         f.seconds(0.2);
         EXPECT_FALSE(ObjectDB::get(id));
     }},
    {"headshots_by_trace_and_by_the_seeded_generator",
     [](Field& f) {
         Zombie* z = f.zombie({100, 200});
         f.frames(1);
         // The head's top edge is 10 px above its centre: a trace along it grazes and counts.
         EXPECT_TRUE(z->is_headshot_trace({0, 124}, {200, 124}, false));
         EXPECT_FALSE(z->is_headshot_trace({0, 123.5f}, {200, 123.5f}, false));
         // With the last argument true the trace's geometry is not used and the generator decides,
         // so a trace nowhere near the head can count.
         EXPECT_FALSE(z->is_headshot_trace({0, 0}, {0, 1}, true));  // no generator: never
         z->random = std::make_shared<RandomNumberGenerator>(1914);
         int heads = 0;
         for (int i = 0; i < 2000; ++i) heads += z->is_headshot_trace({0, 0}, {0, 1}, true) ? 1 : 0;
         // The odds are 8 in 100. Over 2000 draws the share strays by about 0.006 as a standard
         // deviation, so 0.02 is a little over three of these. The same seed again must give the
         // same count.
         EXPECT_NEAR(double(heads) / 2000.0, 0.08, 0.02);
         auto again = std::make_shared<RandomNumberGenerator>(1914);
         z->random = again;
         int repeat = 0;
         for (int i = 0; i < 2000; ++i) repeat += z->is_headshot_trace({0, 0}, {0, 1}, true) ? 1 : 0;
         EXPECT_EQ(repeat, heads);
     }},
    {"replica_shows_the_cell_and_state_it_is_given",
     [](Field& f) {
         Zombie* z = f.zombie({100, 100});
         // A replica is driven from outside, so its own physics step is off and can't move it or
         // change its cell between updates.
         z->set_physics_process(false);
         f.frames(1);
         z->apply_replica(2, 574, Color(1, 0.5f, 0.5f, 1), 0.4f);
         EXPECT_EQ(z->frame(), 574);
         EXPECT_EQ(z->health(), 2);
         EXPECT_FLOAT_EQ(z->get_modulate().a, 0.4f);
         z->apply_replica(0, Frames::index(3, 40), Color(1, 1, 1, 1), 1.0f);
         EXPECT_TRUE(z->downed());
         EXPECT_EQ(z->aim_target->get_collision_layer(), 0u);
         Vector2 p = z->get_position();
         // Longer than the 7.1 s by which the corpse in the fall case is gone. A replica must stay
         // until whoever drives it removes it.
         f.seconds(8.0);
         EXPECT_EQ(z->get_position(), p);
         EXPECT_TRUE(ObjectDB::get(z->get_instance_id()));
     }},
    {"no_living_fighter_stands_still",
     [](Field& f) {
         Soldier* s = f.fighter({300, 300});
         s->downed = true;
         Zombie* z = f.zombie({100, 100});
         f.seconds(0.5);
         EXPECT_EQ(z->get_position(), Vector2(100, 100));
         // The one fighter in the list is down, so the target remains null and the zombie has
         // nowhere to walk.
         EXPECT_TRUE(z->target.is_null());
     }},
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Case. Without
// it a failing parameter would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class ZombieCase : public testing::TestWithParam<Case> {};

TEST_P(ZombieCase, Holds) {
    // A new field for each case, so no fighters, zombies or counts carry over.
    Field field;
    GetParam().run(field);
}

INSTANTIATE_TEST_SUITE_P(Zombie, ZombieCase, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Frames, CellsFollowTheLayout) {
    // Each direction has 70 cells, so direction 7 and cell 69 give 7 * 70 + 69 = 559. The atlas is
    // 23 cells wide with cells of 176 by 154 px: 574 = 24 * 23 + 22 is column 22 of row 24, and 23
    // begins row 1.
    EXPECT_EQ(Frames::index(7, 69), 559);
    EXPECT_EQ(Frames::cell_origin(574), Vector2i(22 * 176, 24 * 154));
    EXPECT_EQ(Frames::cell_origin(23), Vector2i(0, 154));
}

}  // namespace
