// The supply rules over a stand-in battle: one table of requests, placements and records, each case
// a small field of fighters, zombies and buildings.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "engine/physics/collision_polygon2d.h"
#include "engine/physics/circle_shape2d.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/render/sprite2d.h"
#include "game/battle/barbed_wire.h"
#include "game/battle/explosive_barrel.h"
#include "game/combat/battle_world.h"
#include "game/combat/sandbag_cover.h"
#include "game/flanders/landscape.h"
#include "game/models/gear.h"
#include "game/rig/rig_pictures.h"
#include "game/zombies/supply.h"
#include "game/zombies/zombie.h"

namespace {

using namespace qrv;
using namespace qrv::zombies;
using combat_test::Soldier;
using models::Gear;
using flanders::Landscape;

// Plays both sides of the supply's world: the battle that holds the bodies, and the interface
// through which the supply asks about seats, clock, water and zombies. The answers come from plain
// members, so a case changes the world by assignment, with no battle rules running behind it.
struct Field : combat_test::BattleWorld, SupplyField {
    bool finished = false;
    bool hold = false;
    double time = 0.0;
    // The index is the seat number, the same one that requests and `loadouts` use.
    std::vector<Soldier*> seats;
    std::vector<Zombie*> walkers;
    // A log of the `dress` calls, oldest first, as seat, weapon and grenade. It shows what the
    // supply asked the fighter to wear, apart from what its own kit says.
    std::vector<std::tuple<int, int64_t, bool>> dressed;
    // Dry everywhere until a case puts in its own function of the world point, in pixels rather
    // than cells.
    std::function<double(Vector2)> water = [](Vector2) { return 0.0; };
    // Declared last on purpose of order: members are built top down and destroyed bottom up, so
    // the lists and the water function exist for as long as the supply can ask for them through
    // the interface.
    Supply supply{*this, true};

    bool battle_finished() const override { return finished; }
    bool opening_hold() const override { return hold; }
    // A seat outside the list gives null instead of reading past its end. With one fighter seated,
    // seat 1 takes this path.
    Node2D* fighter(int seat) const override { return seat >= 0 && size_t(seat) < seats.size() ? seats[size_t(seat)] : nullptr; }
    double elapsed() const override { return time; }
    double water_depth(Vector2 world) const override { return water(world); }
    std::vector<Zombie*> zombies() const override { return walkers; }
    combat::GunEffects* gun_effects() const override { return effects; }
    Node2D* scene() const override { return battle; }
    void dress(int seat, int64_t weapon, bool grenade) override { dressed.emplace_back(seat, weapon, grenade); }

    // A seat whose fighter stands at cell `cell`, clear of the buildings the cases place.
    Soldier* seat(Vector2 cell = {0, -3}) {
        Soldier* s = soldier(Landscape::project(cell), {"friendly_units"}, 2, false);
        // The fighter list and the supply's kits are matched by seat number, so both must grow
        // together. Pushing a fighter without `add_seat` would leave that seat without a kit.
        seats.push_back(s);
        supply.add_seat();
        return s;
    }
    Zombie* walker(Vector2 cell) {
        auto* z = battle->make_child<Zombie>();
        z->set_position(Landscape::project(cell));
        // Without its physics step the zombie stays on the cell it was given while a case runs
        // frames.
        z->set_physics_process(false);
        // The supply hears of zombies through `zombies()`, so one left out of this list would not
        // be reported to it.
        walkers.push_back(z);
        return z;
    }
    // The place and the turn matter for buildings only, and weapons leave them at their defaults.
    // The seat comes last because the cases buy for seat 0.
    bool buy(int64_t id, Vector2 at = {}, bool turned = false, int s = 0) {
        return supply.request(s, "purchase", id, at, turned);
    }
};

struct Case {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores, as googletest demands.
    const char* name;
    std::function<void(Field&)> run;
};

// Googletest finds this through the namespace of `Case`. Without it a failure would print the
// parameter as raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

const Case CASES[] = {
    {"weapons_open_by_time_and_order",
     [](Field& f) {
         f.seat();
         f.supply.coins = 100;
         f.time = 29.0;
         EXPECT_FALSE(f.buy(Gear::id(Gear::ENFIELD))) << "Colt not owned";
         EXPECT_TRUE(f.buy(Gear::id(Gear::COLT)));
         EXPECT_FALSE(f.buy(Gear::id(Gear::ENFIELD))) << "29 s";
         // With the Colt now owned, only the clock still refuses the Enfield, and 30.0 itself is
         // already late enough.
         f.time = 30.0;
         EXPECT_TRUE(f.buy(Gear::id(Gear::ENFIELD)));
         EXPECT_EQ(f.supply.loadouts[0].active, Gear::id(Gear::ENFIELD));
         // The Colt costs 3 and the Enfield 5, leaving 92. The two refused tries took nothing.
         EXPECT_EQ(f.supply.coins, 100 - 3 - 5);
         EXPECT_EQ(f.dressed.back(), std::make_tuple(0, int64_t(Gear::id(Gear::ENFIELD)), false));
     }},
    {"owned_items_are_refused_and_cost_nothing",
     [](Field& f) {
         f.seat();
         f.supply.coins = 20;
         // The spade belongs to the opening weapons, so it counts as owned before anything is
         // bought.
         EXPECT_FALSE(f.buy(Gear::id(Gear::SPADE)));
         EXPECT_TRUE(f.buy(Gear::id(Gear::COLT)));
         EXPECT_FALSE(f.buy(Gear::id(Gear::COLT)));
         EXPECT_TRUE(f.buy(Gear::id(Gear::GRENADE)));
         EXPECT_FALSE(f.buy(Gear::id(Gear::GRENADE)));
         // One Colt at 3 and one grenade at 6 leave 11. Charging for a repeated purchase would
         // show here.
         EXPECT_EQ(f.supply.coins, 20 - 3 - 6);
         EXPECT_TRUE(f.supply.request(0, "equip", Gear::id(Gear::SPADE)));
         EXPECT_FALSE(f.supply.request(0, "equip", Gear::id(Gear::MAUSER)));
         EXPECT_FALSE(f.supply.request(0, "sell", Gear::id(Gear::COLT)));
         EXPECT_FALSE(f.buy(14));
         // The whole kit is compared: a mask with one bit per owned weapon id, the active weapon,
         // and the grenade flag. The spade is active because of the equip request above, and the
         // refused requests after it changed nothing.
         EXPECT_EQ(f.supply.loadouts[0], (Supply::Kit{Gear::OPENING_WEAPONS | 1 << Gear::id(Gear::COLT),
                                                      Gear::id(Gear::SPADE), true}));
     }},
    {"too_few_coins_refuse",
     [](Field& f) {
         f.seat();
         // One coin short of the Colt's price of 3. A refusal must leave the purse as it was, not
         // empty it.
         f.supply.coins = 2;
         EXPECT_FALSE(f.buy(Gear::id(Gear::COLT)));
         EXPECT_EQ(f.supply.coins, 2);
     }},
    {"reach_is_325_px_from_the_buyer",
     [](Field& f) {
         Soldier* s = f.seat();
         f.supply.coins = 100;
         // Reach is measured in projected pixels, not in cells. The offset lies along x alone, so
         // it is itself the distance: 325 is still allowed and 326 is not.
         s->set_position(Landscape::project({0, 0}) + Vector2{325, 0});
         EXPECT_TRUE(f.supply.can_build(0, Gear::id(Gear::BAGS), {0, 0}));
         s->set_position(Landscape::project({0, 0}) + Vector2{326, 0});
         EXPECT_FALSE(f.supply.can_build(0, Gear::id(Gear::BAGS), {0, 0}));
     }},
    {"only_the_half_cell_grid_and_the_field",
     [](Field& f) {
         f.seat({3, -1});
         // 3.25 is no multiple of one half. `can_build` refuses such a cell rather than rounding
         // it, so a caller goes through `snap` first.
         EXPECT_FALSE(f.supply.can_build(0, Gear::id(Gear::BARREL), {3.25f, 1.0f}));
         // No coins were given in this case. `can_build` judges the place only, and the price is
         // left to the purchase request.
         EXPECT_TRUE(f.supply.can_build(0, Gear::id(Gear::BARREL), {3.5f, 1.0f}));
         // NaN compares false with everything, so a range check written as "refuse if below or
         // above" would let it through.
         EXPECT_FALSE(f.supply.can_build(0, Gear::id(Gear::BARREL), {NAN, 1.0f}));
         EXPECT_FALSE(f.supply.can_build(0, Gear::id(Gear::COLT), {3.5f, 1.0f}));
         // From a world point to the nearest half cell on each axis: 3.3 lies nearer 3.5 than 3.0,
         // and 0.74 nearer 0.5 than 1.0.
         EXPECT_EQ(Supply::snap(Landscape::project({3.3f, 0.74f})), Vector2(3.5f, 0.5f));
         // The buyer moves along to the edge, so that reach is not what refuses the wire.
         f.seats[0]->set_position(Landscape::project({22, -3}));
         EXPECT_TRUE(f.supply.can_build(0, Gear::id(Gear::WIRE), {22.0f, 0.0f}));  // reaches 24.5 exactly
         // The wire reaches 2.5 cells to each side of its centre, so half a cell further its end
         // would lie at 25, past the limit of 24.5.
         EXPECT_FALSE(f.supply.can_build(0, Gear::id(Gear::WIRE), {22.5f, 0.0f}));
     }},
    {"water_at_a_corner_refuses",
     [](Field& f) {
         f.seat();
         // Unturned bags cover 2 by 1 cells, so centred on the origin they have a corner at
         // exactly this point.
         const Vector2 corner = Landscape::project({1.0f, 0.5f});
         // A puddle of half a pixel about the corner, with the rest dry. Testing only the centre
         // of the footprint would miss it.
         f.water = [corner](Vector2 p) { return p.distance_to(corner) < 0.5f ? 0.03 : 0.0; };
         EXPECT_FALSE(f.supply.can_build(0, Gear::id(Gear::BAGS), {0, 0}));
         // Turned, the bags reach 0.5 along x and 1.0 along y, so their corner is no longer at the
         // puddle.
         EXPECT_TRUE(f.supply.can_build(0, Gear::id(Gear::BAGS), {0, 0}, true));
     }},
    {"a_turned_barrel_is_placed_unturned",
     [](Field& f) {
         f.seat();
         f.supply.coins = 10;
         ASSERT_TRUE(f.buy(Gear::id(Gear::BARREL), {0.5f, 0.5f}, true));
         ASSERT_EQ(f.supply.structures.size(), 1u);
         // The turn asked for is dropped when the barrel is stored, so the record carries the
         // unturned state as well.
         EXPECT_FALSE(f.supply.structures.at(0).turned);
         const Variant record = f.supply.snapshot();
         const Array& rows = record.get<Array>();
         // Element 2 of a record maps structure numbers to rows. A barrel's row is its item id,
         // its cell and its turn, with nothing after them.
         EXPECT_EQ(rows[2].get<Dictionary>().get(int64_t(0)).get<Array>().size(), 3u);
         // The barrel costs 4.
         EXPECT_EQ(f.supply.coins, 6);
     }},
    {"structures_keep_apart_and_wires_ruined_still_count",
     [](Field& f) {
         f.seat();
         // `add_structure` takes the number and place as given, without price, reach or spacing,
         // which lets the cases set up fields that purchases could not.
         f.supply.add_structure(0, Gear::id(Gear::BAGS), {0, 0});
         // Each of the two reaches 1 cell towards the other, so at 2.0 they touch with no gap. At
         // 2.5 the gap is 0.5.
         EXPECT_FALSE(f.supply.can_build(0, Gear::id(Gear::BAGS), {2.0f, 0.0f})) << "0.25 apart is needed";
         EXPECT_TRUE(f.supply.can_build(0, Gear::id(Gear::BAGS), {2.5f, 0.0f}));
         // Numbers 1 to 35 join the bags at 0 and make 36, the most that may stand. The wires are
         // packed around x = -20, far from the cell tried below, so the count alone can refuse it.
         for (int64_t k = 1; k < 36; ++k) {
             f.supply.add_structure(k, Gear::id(Gear::WIRE), {-20.0f, -15.0f + float(k) * 0.5f});
             // A structure's entry leads to its node through the object database, so the node is
             // looked up and cast before use.
             auto* wire = ObjectDB::get_as<battle::barbed_wire>(f.supply.structures.at(k).node);
             wire->destroyed = true;
         }
         EXPECT_FALSE(f.supply.can_build(0, Gear::id(Gear::BAGS), {2.5f, 0.0f})) << "37th";
     }},
    {"a_detonated_barrel_frees_its_place",
     [](Field& f) {
         f.seat();
         // Thirty-six barrels fill the limit, in a row well away from the cell tried below.
         for (int64_t k = 0; k < 36; ++k)
             f.supply.add_structure(k, Gear::id(Gear::BARREL), {-20.0f + float(k), -15.0f});
         EXPECT_FALSE(f.supply.can_build(0, Gear::id(Gear::BAGS), {2.5f, 0.0f}));
         ObjectDB::get_as<battle::explosive_barrel>(f.supply.structures.at(3).node)->detonate();
         // The entry is checked after three frames rather than straight after the blast. Unlike a
         // ruined wire, which keeps its entry and its place in the count, a spent barrel loses
         // both.
         f.frames(3);
         EXPECT_EQ(f.supply.structures.count(3), 0u);
         EXPECT_TRUE(f.supply.can_build(0, Gear::id(Gear::BAGS), {2.5f, 0.0f}));
     }},
    {"standing_bodies_in_the_footprint_block",
     [](Field& f) {
         f.seat({-3, -3});
         // The zombie's centre is 0.37 of a cell beyond the bags' edge at x = 1, yet it blocks: a
         // body counts with its width, not as a point.
         Zombie* z = f.walker({1.0f + 0.37f, 0.0f});
         f.frames(1);
         EXPECT_FALSE(f.supply.can_build(0, Gear::id(Gear::BAGS), {0, 0}));
         // The hit fells the zombie. It is still in `walkers`, so the supply itself must pass over
         // those that no longer stand.
         z->receive_hit(4.0f);
         EXPECT_TRUE(f.supply.can_build(0, Gear::id(Gear::BAGS), {0, 0}));
         // The buyer is a body too, and cannot build on the ground under their own feet.
         f.seats[0]->set_position(Landscape::project({0.3f, 0.0f}));
         EXPECT_FALSE(f.supply.can_build(0, Gear::id(Gear::BAGS), {0, 0}));
     }},
    {"scenery_under_the_outline_blocks",
     [](Field& f) {
         f.seat({-3, -3});
         f.wall(Landscape::project({0, 0}), {10, 10});
         EXPECT_FALSE(f.supply.can_build(0, Gear::id(Gear::BARREL), {0, 0}));
         EXPECT_TRUE(f.supply.can_build(0, Gear::id(Gear::BARREL), {-1.5f, 0}));
     }},
    {"nothing_while_held_finished_or_down",
     [](Field& f) {
         Soldier* s = f.seat();
         f.supply.coins = 100;
         f.hold = true;
         // The spade is owned from the start and equipping is free, so only the hold can be the
         // reason for this refusal.
         EXPECT_FALSE(f.supply.request(0, "equip", Gear::id(Gear::SPADE)));
         EXPECT_FALSE(f.buy(Gear::id(Gear::COLT)));
         // Each state is cleared before the next is set, so that each one has to refuse by itself.
         f.hold = false;
         f.finished = true;
         EXPECT_FALSE(f.buy(Gear::id(Gear::COLT)));
         f.finished = false;
         s->downed = true;
         EXPECT_FALSE(f.supply.request(0, "equip", Gear::id(Gear::SPADE)));
         EXPECT_FALSE(f.buy(Gear::id(Gear::COLT)));
         EXPECT_FALSE(f.supply.request(1, "equip", Gear::id(Gear::SPADE))) << "no such seat";
         EXPECT_EQ(f.supply.coins, 100);
     }},
    {"records_travel_to_a_client",
     [](Field& f) {
         f.seat({-3, 0});
         f.supply.coins = 40;
         ASSERT_TRUE(f.buy(Gear::id(Gear::COLT)));
         ASSERT_TRUE(f.buy(Gear::id(Gear::WIRE), {0, 0}, true));
         ASSERT_TRUE(f.buy(Gear::id(Gear::BAGS), {0, 4}));
         // The wire is ruined before the first record is taken, so both records sent below carry
         // the ruin.
         ObjectDB::get_as<battle::barbed_wire>(f.supply.structures.at(0).node)->destroyed = true;
         Field client;
         // The client needs as many seats as the record has kits, or the record would be refused
         // whole.
         client.seat();
         ASSERT_TRUE(client.supply.apply_snapshot(f.supply.snapshot()));
         EXPECT_EQ(client.supply.coins, f.supply.coins);
         EXPECT_EQ(client.supply.loadouts, f.supply.loadouts);
         // Structures keep the numbers given in order of purchase: the wire is 0 and the bags are
         // 1.
         ASSERT_EQ(client.supply.structures.size(), 2u);
         EXPECT_TRUE(client.supply.structures.at(0).turned);
         // The live flag is read for known wires only: the next record ruins it.
         ASSERT_TRUE(client.supply.apply_snapshot(f.supply.snapshot()));
         EXPECT_TRUE(ObjectDB::get_as<battle::barbed_wire>(client.supply.structures.at(0).node)->destroyed);
         Array later = f.supply.snapshot().get<Array>();
         // A record is the full list and not a change to it: a structure whose number is absent is
         // taken down on the client.
         later[2].get<Dictionary>().erase(int64_t(1));
         ASSERT_TRUE(client.supply.apply_snapshot(Variant(later)));
         EXPECT_EQ(client.supply.structures.count(1), 0u);
     }},
    {"malformed_records_are_ignored_whole",
     [](Field& f) {
         f.seat();
         // Builds coins, kits and rows in the order a record holds them. The defaults are valid,
         // so a bad record below differs from a good one only in the part it names.
         auto record = [](Array kits, Dictionary rows = {}, Variant coins = int64_t(5)) {
             return Variant(Array{coins, std::move(kits), std::move(rows)});
         };
         // A kit in a record: the mask of owned weapons, the active weapon's id, and the grenade
         // as a true boolean.
         const Array good{int64_t(Gear::OPENING_WEAPONS), int64_t(Gear::id(Gear::SPADE)), false};
         Dictionary many;
         // One more than the 36 structures that may stand.
         for (int64_t k = 0; k < 37; ++k)
             many.set(k, Array{int64_t(Gear::id(Gear::BAGS)), Vector2{float(k), 0}, true});
         // Weapon ids run from 0 to 8, so bit 9 is foreign, and bit 8, the spade, must be set. An
         // active id of 2 with only bit 8 set names a weapon the seat does not have.
         const std::vector<std::pair<const char*, Variant>> bad = {
             {"two kits for one seat", record(Array{good, good})},
             {"37 structures", record(Array{good}, many)},
             {"coins as a real", record(Array{good}, {}, 5.0)},
             {"a tenth weapon bit", record(Array{Array{int64_t(1 << 9 | 1 << 8), int64_t(8), false}})},
             {"no spade", record(Array{Array{int64_t(1), int64_t(0), false}})},
             {"active not owned", record(Array{Array{int64_t(1 << 8), int64_t(2), false}})},
             {"active out of range", record(Array{Array{int64_t(1 << 8), int64_t(9), false}})},
             {"grenade as an integer", record(Array{Array{int64_t(1 << 8), int64_t(8), int64_t(1)}})},
             {"not a list", Variant(int64_t(3))},
         };
         for (const auto& [what, r] : bad) {
             EXPECT_FALSE(f.supply.apply_snapshot(r)) << what;
             // The built records carry 5 coins, so a supply that stored the coins before checking
             // the rest would show 5 here.
             EXPECT_EQ(f.supply.coins, 0) << what;
         }
         // Only row 0 is good. The others have an item id that is not accepted, a cell that is not
         // a number, and a text key in place of an integer.
         Dictionary rows;
         rows.set(int64_t(0), Array{int64_t(Gear::id(Gear::BAGS)), Vector2{0, 0}, true});
         rows.set(int64_t(1), Array{int64_t(9), Vector2{3, 0}, true});
         rows.set(int64_t(2), Array{int64_t(Gear::id(Gear::BAGS)), Vector2{NAN, 0}, true});
         rows.set("3", Array{int64_t(Gear::id(Gear::BAGS)), Vector2{5, 0}, true});
         // Faults in single rows do not spoil the record, unlike faults in the kits or in the
         // number of rows.
         EXPECT_TRUE(f.supply.apply_snapshot(record(Array{good}, rows, int64_t(-4))));
         EXPECT_EQ(f.supply.coins, 0) << "negative coins read as 0";
         EXPECT_EQ(f.supply.structures.size(), 1u) << "bad rows are skipped alone";
     }},
};

class SupplyCase : public testing::TestWithParam<Case> {};

TEST_P(SupplyCase, Holds) {
    // A new field for each case, so no coins, clock or buildings carry over from one to the next.
    Field field;
    GetParam().run(field);
}

// The generator ends each test's name with its case's, as in
// Supply/SupplyCase.Holds/too_few_coins_refuse, so one case can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Supply, SupplyCase, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A placed building stands where its preview showed it: for every kind and turn, the prop's body
// covers exactly the footprint the rules test, and its pictures' ground points are spread evenly about
// the footprint's centre. Each picture is cut into columns that tile it, and each column sorts among
// the scene's bodies at the ground under its middle, on its picture's ground line.
TEST(SupplyBuilding, StandsOnItsFootprint) {
    struct Kind {
        Gear::Buy building;
        bool turned;
        // The start of the node names of this prop's picture columns, which tells them from its
        // other children.
        const char* art;
        // Size and ground point of the whole picture, before it is cut, in its own pixels.
        Vector2 size;
        Vector2 origin;
    };
    const Vector2 bags_size = combat::SandbagCover::PICTURE_SIZE, bags_origin = combat::SandbagCover::PICTURE_ORIGIN;
    // The size comes in whole pixels and is turned to floats to compare with the sprites' regions.
    // The wire's picture has one row, the wide wire's three.
    const auto wire_size = [](int rows) {
        const Vector2i size = battle::barbed_wire::picture_size(rows);
        return Vector2(float(size.x), float(size.y));
    };
    const Kind kinds[] = {
        {Gear::BAGS, false, "Art", bags_size, bags_origin},
        {Gear::BAGS, true, "Art", bags_size, bags_origin},
        {Gear::WIRE, false, "Artwork", wire_size(1), battle::barbed_wire::picture_origin(1)},
        {Gear::WIRE, true, "Artwork", wire_size(1), battle::barbed_wire::picture_origin(1)},
        {Gear::WIDE_WIRE, false, "Artwork", wire_size(3), battle::barbed_wire::picture_origin(3)},
        {Gear::WIDE_WIRE, true, "Artwork", wire_size(3), battle::barbed_wire::picture_origin(3)}};
    // The two coordinates differ and neither is zero, so swapped axes or a forgotten offset would
    // move the result.
    const Vector2 cell{1.5f, -0.5f};
    for (const Kind& k : kinds) {
        const int64_t id = Gear::id(k.building);
        const std::string what = std::string(Gear::TITLES[Gear::index(k.building)]) + (k.turned ? ", turned" : "");
        Field f;
        f.seat({-4, -4});
        f.supply.add_structure(0, id, cell, k.turned);
        auto* prop = ObjectDB::get_as<Node2D>(f.supply.structures.at(0).node);
        ASSERT_NE(prop, nullptr) << what;
        auto* body = prop->get_node_as<CollisionPolygon2D>("Footprint");
        ASSERT_NE(body, nullptr) << what;
        std::vector<Vector2> corners;
        // The polygon is in the body's own frame, while the rules' polygon is in world pixels, so
        // the corners are carried over first.
        for (Vector2 p : body->get_polygon()) corners.push_back(body->get_global_transform().xform(p));
        const auto bounds = [](const auto& points) {
            // Starts at the first point, since an empty rectangle at the origin would draw the
            // origin into the bounds. The list must therefore hold at least one point.
            Rect2 r{points[0], {}};
            for (Vector2 p : points) r = r.expand(p);
            return r;
        };
        const Rect2 built = bounds(corners);
        const Rect2 wanted = bounds(Supply::polygon(Supply::footprint(id, cell, k.turned)));
        EXPECT_NEAR(built.position.x, wanted.position.x, 0.01f) << what;
        EXPECT_NEAR(built.position.y, wanted.position.y, 0.01f) << what;
        EXPECT_NEAR(built.size.x, wanted.size.x, 0.01f) << what;
        EXPECT_NEAR(built.size.y, wanted.size.y, 0.01f) << what;

        ASSERT_TRUE(prop->is_y_sort_enabled()) << what << ": its columns join the scene's depth order";
        // Columns by their picture, found by its ground point in the prop's frame: [left, right) each.
        struct Picture {
            Vector2 ground;
            std::vector<std::pair<float, float>> columns;
        };
        std::map<std::pair<long, long>, Picture> pictures;
        for (Node* child : prop->get_children()) {
            // Passes over the other children, such as the body.
            if (!child->get_name().starts_with(k.art)) continue;
            auto* column = dynamic_cast<Sprite2D*>(child);
            ASSERT_NE(column, nullptr) << what;
            ASSERT_TRUE(column->is_region_enabled()) << what;
            const Rect2 region = column->get_region_rect();
            // The cuts run from top to bottom: a column keeps the picture's full height and
            // narrows only its width.
            EXPECT_EQ(region.position.y, 0.0f) << what;
            EXPECT_EQ(region.size.y, k.size.y) << what;
            // Where the picture's own ground point falls, and where this column sorts.
            const Vector2 ground = column->get_position() + column->get_offset() + k.origin - region.position;
            // Depth sorting goes by the node's position and not by its offset, so this is the
            // sorting point relative to the picture's ground.
            const Vector2 sorts = column->get_position() - ground;
            // For a column from 24 to 48 and a ground point at 60, the middle is 36 and the column
            // sorts at -24. The ground line falls 1 px for every 2 across, so its y must be -12.
            EXPECT_NEAR(sorts.x, region.get_center().x - k.origin.x, 0.001f) << what << ": under the column's middle";
            EXPECT_NEAR(sorts.y, sorts.x * 0.5f, 0.001f) << what << ": on the picture's ground line";
            // Columns of one picture reach the same ground point by different sums, so it is
            // rounded to an eighth of a pixel before it serves as a key. Raw floats could split
            // one picture into several.
            Picture& picture = pictures[{std::lround(ground.x * 8.0f), std::lround(ground.y * 8.0f)}];
            picture.ground = ground;
            picture.columns.emplace_back(region.position.x, region.end().x);
        }
        // If no child's name matched, the loop above would have checked nothing and passed.
        ASSERT_FALSE(pictures.empty()) << what;
        std::vector<Vector2> grounds;
        for (auto& [key, picture] : pictures) {
            grounds.push_back(Landscape::cell_at(prop->get_global_transform().xform(picture.ground)));
            auto& columns = picture.columns;
            // The children need not be in order from left to right, and the sweep below relies on
            // it.
            std::sort(columns.begin(), columns.end());
            // The right end of what is covered so far. Starting at 0, a column must begin exactly
            // there, as 0 to 24 and then 24 to 48, which rules out both gaps and overlaps.
            float edge = 0.0f;
            for (const auto& [left, right] : columns) {
                EXPECT_EQ(left, edge) << what << ": columns meet";
                EXPECT_LE(right - left, 24.0f) << what << ": narrow columns";
                edge = right;
            }
            EXPECT_EQ(edge, k.size.x) << what << ": the columns cover the picture";
        }
        // The pictures' ground points lie on the footprint, spread evenly about its centre.
        const Rect2 area = Supply::footprint(id, cell, k.turned);
        // The margin lets in ground points on the very edge of the footprint, and those moved by
        // rounding.
        for (Vector2 g : grounds)
            EXPECT_TRUE(area.grow(0.001f).has_point(g)) << what << ": a picture at " << g.x << ", " << g.y;
        EXPECT_LT(bounds(grounds).get_center().distance_to(cell), 0.001f) << what;
        // A blast ruins every column of a wire, each keeping its cut.
        if (auto* wire = dynamic_cast<battle::barbed_wire*>(prop)) {
            wire->show_ruined();
            const TextureRef ruined = rig::RigPictures::of(*wire)->texture(wire->ruined_texture);
            // Checked first, because columns without a texture would otherwise equal a missing
            // ruined one.
            ASSERT_TRUE(ruined) << what;
            for (Node* child : prop->get_children())
                if (auto* column = dynamic_cast<Sprite2D*>(child); column && child->get_name().starts_with(k.art)) {
                    EXPECT_EQ(column->get_texture(), ruined) << what;
                    // Changing the texture must not drop the cut, or each column would draw the
                    // whole picture.
                    EXPECT_TRUE(column->is_region_enabled()) << what;
                }
        }
    }
}

// The barrel is one small round picture: it keeps its own body, a 10 px circle on its cell, rather
// than the footprint's diamond, which would stop bodies 30 px from it.
TEST(SupplyBuilding, ABarrelKeepsItsOwnBody) {
    Field f;
    f.seat({-4, -4});
    const Vector2 cell{1.5f, -0.5f};
    f.supply.add_structure(0, Gear::id(Gear::BARREL), cell);
    auto* barrel = ObjectDB::get_as<battle::explosive_barrel>(f.supply.structures.at(0).node);
    ASSERT_NE(barrel, nullptr);
    // The same node name as on the other props, but a shape node here instead of a polygon, so
    // code looking for a polygon under this name does not find one on a barrel.
    auto* body = barrel->get_node_as<CollisionShape2D>("Footprint");
    ASSERT_NE(body, nullptr);
    auto* circle = dynamic_cast<const CircleShape2D*>(body->get_shape().get());
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->get_radius(), 10.0f);
    // The circle's centre, and not just the barrel's node, must lie on the cell's projected point.
    EXPECT_LT(body->get_global_position().distance_to(Landscape::project(cell)), 0.001f);
}

}  // namespace
