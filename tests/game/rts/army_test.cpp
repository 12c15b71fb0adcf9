// The RTS squads and the barracks: forming, numbering, colouring and dissolving squads, and where the
// barracks stands, opens its door and gathers its recruits.
#include "game/rts/army.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/battle/destructible_barracks.h"
#include "game/flanders/landscape.h"
#include "game/rts/barracks.h"
#include "game/rts/terrain.h"
#include "game/rts/unit.h"

namespace qrv::rts {
namespace {

// Checks the bookkeeping of squads and the placing of the barracks. The fixture shares eight
// soldiers and one Army among its tests' steps: create takes soldiers out of their old squads,
// stamps the new number and colour on them and fires `changed`, which the fixture counts, and
// dissolve clears those stamps again. Squads hold plain pointers to the soldiers, so `soldiers` is
// declared before `army` and outlives it. The barracks test stands apart and compares ground
// positions with their projected pixels on raised terrain.
struct ArmyTest : ::testing::Test {
    std::array<Unit, 8> soldiers;
    Army army;
    int changes = 0;
    ArmyTest() {
        army.changed.connect([this] { ++changes; });
    }
    // Keeps the given order, which matters because squads are compared member by member in the
    // order they were chosen.
    std::vector<Unit*> pick(std::initializer_list<int> which) {
        std::vector<Unit*> out;
        for (int i : which)
            out.push_back(&soldiers[size_t(i)]);
        return out;
    }
    // A missing squad also reads as an empty list, so a test for removal has to ask get_squad for
    // null.
    std::vector<Unit*> members(int id) const {
        const Army::Squad* s = army.get_squad(id);
        return s ? s->members : std::vector<Unit*>{};
    }
};

TEST_F(ArmyTest, ASquadFromTwoSquadsTakesItsSoldiersAndLeavesTheRest) {
    const auto a = army.create(pick({0, 1, 2}));
    const auto b = army.create(pick({3, 4}));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->title, "Отряд 1");
    // The colour follows the number: squad 2 takes entry 1.
    EXPECT_EQ(b->color, Army::COLORS[1]);
    EXPECT_EQ(soldiers[3].squad_id, 2);
    EXPECT_EQ(soldiers[3].squad_color, Army::COLORS[1]);

    // Two of the first and both of the second: the first keeps its third soldier, the second goes.
    const auto c = army.create(pick({4, 0, 3, 1}));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->id, 3);
    EXPECT_EQ(members(3), pick({4, 0, 3, 1}));
    EXPECT_EQ(members(1), pick({2}));
    // A squad that loses its last soldier is removed, not kept empty.
    EXPECT_EQ(army.get_squad(2), nullptr);
    ASSERT_EQ(army.squads.size(), 2u);
    EXPECT_EQ(army.squads[0].id, 1);
    EXPECT_EQ(army.squads[1].id, 3);
    for (int i : {4, 0, 3, 1}) {
        EXPECT_EQ(soldiers[size_t(i)].squad_id, 3);
        EXPECT_EQ(soldiers[size_t(i)].squad_color, Army::COLORS[2]);
    }
    // One signal for each of the three create calls; shrinking squad 1 and removing squad 2 add
    // none.
    EXPECT_EQ(changes, 3);

    // Numbers are never given twice, also after dissolving.
    const std::array<int, 2> both = {1, 3};
    // The freed soldiers come back squad by squad in the order of the ids, then in member order: 2
    // from squad 1, then 4, 0, 3, 1 from squad 3.
    EXPECT_EQ(army.dissolve(both), pick({2, 4, 0, 3, 1}));
    EXPECT_TRUE(army.squads.empty());
    EXPECT_EQ(army.create(pick({5}))->id, 4);
    EXPECT_EQ(soldiers[0].squad_id, 0);
    EXPECT_EQ(soldiers[0].squad_color, Unit::NO_SQUAD);
}

TEST_F(ArmyTest, TheSeventhSquadTakesTheFirstColourAgain) {
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(army.create(pick({i})));
    // Six colours go round by (number - 1) modulo 6, so squad 6 gets entry 5 and squad 7 entry 0.
    EXPECT_EQ(army.get_squad(7)->color, Army::COLORS[0]);
    EXPECT_EQ(army.get_squad(6)->color, Army::COLORS[5]);
    EXPECT_EQ(soldiers[6].squad_color, Army::COLORS[0]);
}

TEST_F(ArmyTest, NothingChosenMakesNoSquadAndDissolvingNothingStillReports) {
    // An empty choice must not use up a number or fire the signal.
    EXPECT_FALSE(army.create({}).has_value());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(army.next_id, 1);
    ASSERT_TRUE(army.create(pick({0, 1})));
    // Neither id exists, yet dissolve still fires: one signal from create and one from here make
    // 2.
    const std::array<int, 2> none = {7, -1};
    EXPECT_TRUE(army.dissolve(none).empty());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(members(1), pick({0, 1}));

    army.dispose();
    EXPECT_TRUE(army.squads.empty());
    EXPECT_EQ(changes, 2) << "dispose tells no one";
}

TEST(BarracksTest, StandsOnTheTerrainAndGathersRecruitsInColumnsOfTen) {
    Node2D world;
    auto* terrain = world.make_child<Terrain>();
    // Ground 40 pixels above the level.
    terrain->heights.assign(size_t(Terrain::CORNERS_X) * Terrain::CORNERS_Y, 90.0f);
    terrain->build_navigation();
    auto* barracks = world.make_child<Barracks>();
    barracks->configure(*terrain);
    const double lift = terrain->height_at(Barracks::SITE) - Terrain::BASE_HEIGHT;
    EXPECT_EQ(lift, 40.0);
    EXPECT_EQ(barracks->get_position(), flanders::Landscape::project(Barracks::SITE));
    ASSERT_NE(barracks->house, nullptr);
    // The node itself stays on the flat projection and only the house inside it is raised, by a
    // negative y.
    EXPECT_EQ(barracks->house->get_position(), Vector2(0.0f, -float(lift)));
    EXPECT_EQ(barracks->house->team, 0);

    // The door and the roof: the door on the flat ground plan, the roof above the lifted house.
    const Vector2 door = barracks->house->get_node_as<Node2D>("Doorway")->get_position();
    const Vector2 door_pixel = flanders::Landscape::project(barracks->doorway());
    EXPECT_NEAR(door_pixel.x, barracks->get_position().x + door.x, 1e-3);
    EXPECT_NEAR(door_pixel.y, barracks->get_position().y + door.y, 1e-3);
    // Unlike the door, the roof counts the lift: -202 - 40 puts it 242 px above the node.
    EXPECT_EQ(barracks->roof_pixel(), barracks->get_position() + Vector2(-35.0f, -202.0f - float(lift)));

    struct Case {
        int index;
        Vector2 offset;
    };
    // Index / 10 is the column, 0.9 apart, and index % 10 the place in it, 0.55 apart. Recruit 23
    // stands in column 2, place 3: (1.7 + 1.8, -1.7 + 1.65) = (3.5, -0.05) from the door.
    for (const Case c : {Case{0, {1.7f, -1.7f}}, {9, {1.7f, -1.7f + 9 * 0.55f}}, {10, {1.7f + 0.9f, -1.7f}},
                         {23, {1.7f + 1.8f, -1.7f + 3 * 0.55f}}}) {
        const Vector2 at = barracks->assembly(c.index) - barracks->doorway();
        EXPECT_NEAR(at.x, c.offset.x, 1e-5) << c.index;
        EXPECT_NEAR(at.y, c.offset.y, 1e-5) << c.index;
    }
}

}  // namespace
}  // namespace qrv::rts
