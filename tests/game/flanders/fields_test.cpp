// The Flanders world laid onto a level root: which rivers, bridges, collision and vegetation, in
// which order, and which options of a pre-configured vegetation layer survive.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/physics/collision_shape2d.h"
#include "engine/physics/concave_polygon_shape2d.h"
#include "engine/render/node2d.h"
#include "game/flanders/fields.h"
#include "game/flanders/foliage.h"
#include "game/flanders/harvest_tree.h"
#include "game/flanders/landscape.h"

namespace {

using namespace qrv;
using qrv::flanders::Fields;
using qrv::flanders::Foliage;
using qrv::flanders::Landscape;

// Each test lays the environment on a bare node and reads the result back from the tree: child
// names in their order, the segments of the collision shape, and the fields of the returned
// vegetation layer. Since the names are compared as an ordered list, a change in the order of
// building fails here just as a missing node does. No game runs, so what is checked is what the
// builder leaves behind when it returns.
std::vector<std::string> names(const Node& parent) {
    std::vector<std::string> out;
    for (Node* n : parent.get_children()) out.emplace_back(n->get_name());
    return out;
}

TEST(FieldsEnvironment, OneRiverOrTwoThenCollisionThenVegetation) {
    {
        Node2D level;
        Foliage* plants = Fields::build_environment(level);
        ASSERT_NE(plants, nullptr);
        EXPECT_EQ(names(level), (std::vector<std::string>{"River", "TimberFootbridge", "BanksAndBridgeRails", "Foliage"}));
        EXPECT_FALSE(plants->campaign);
        EXPECT_FALSE(plants->get_trees().empty());
        auto* bridge = level.get_node_as<Node2D>("TimberFootbridge");
        ASSERT_NE(bridge, nullptr);
        // The bridge's position is the projection of the crossing's cell, so bridge and crossing
        // have to move together.
        EXPECT_EQ(bridge->get_position(), Landscape::project(Landscape::crossing(0)));
    }
    {
        Node2D level;
        const std::vector<Rect2> strips{{{-30.0f, -2.0f}, {60.0f, 1.0f}}};
        Foliage* plants = Fields::build_environment(level, true, strips);
        EXPECT_EQ(names(level), (std::vector<std::string>{"River", "TimberFootbridge", "River2", "TimberFootbridge2",
                                                          "BanksAndBridgeRails", "Foliage"}));
        EXPECT_TRUE(plants->campaign);
        EXPECT_EQ(plants->clearings, strips);
        auto* second = level.get_node_as<Node2D>("TimberFootbridge2");
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->get_position(), Landscape::project(Landscape::crossing(1)));
    }
}

TEST(FieldsEnvironment, WadingRemovesTheBankWallsOfTheOneRiverField) {
    // Edge and rails alone are 4 + 2 segments; the bank walls add many more.
    auto segments = [](bool allow_wading) {
        Node2D level;
        // The arguments after the root are the campaign flag, the clearings, the harvestable flag,
        // a prepared layer (none here) and the wading flag; only the last differs between the two
        // calls.
        Fields::build_environment(level, false, {}, false, nullptr, allow_wading);
        auto* shape = level.get_node_or_null("BanksAndBridgeRails")->get_child(0);
        auto* concave = dynamic_cast<ConcavePolygonShape2D*>(
            static_cast<CollisionShape2D*>(shape)->get_shape().get());
        // Two points make one segment, hence the half. A shape of another type gives 0, which
        // fails both checks below instead of passing unnoticed.
        return concave ? concave->get_segments().size() / 2 : size_t(0);
    };
    EXPECT_EQ(segments(true), 6u);
    EXPECT_GT(segments(false), 6u);
}

TEST(FieldsEnvironment, APreparedLayerKeepsItsOwnOptionsButTakesTheBuildersThree) {
    Node2D level;
    auto prepared = std::make_unique<Foliage>();
    // Taken before the layer is moved into the builder, so that the returned pointer can be
    // compared with it.
    Foliage* given = prepared.get();
    prepared->wheat_fields = {{{7.0f, -13.5f}, {6.0f, 3.0f}}};
    prepared->border_tree_rows = {-18.8};
    prepared->soft_map_edge = true;
    // Campaign and clearings are set to the opposite of what the call passes, so a builder that
    // left them alone would be caught.
    prepared->campaign = true;
    prepared->clearings = {{{0.0f, 0.0f}, {5.0f, 5.0f}}};
    prepared->set_name("Mine");
    Foliage* plants = Fields::build_environment(level, false, {}, true, std::move(prepared), true);
    EXPECT_EQ(plants, given);
    EXPECT_EQ(plants->get_name(), "Foliage");
    EXPECT_FALSE(plants->campaign);
    EXPECT_TRUE(plants->clearings.empty());
    EXPECT_TRUE(plants->harvestable);
    EXPECT_EQ(plants->wheat_fields.size(), 1u);
    // Wheat fields, border rows and the soft edge have no argument in the call, so the prepared
    // values have to come through unchanged.
    EXPECT_EQ(plants->border_tree_rows, std::vector<double>{-18.8});
    EXPECT_TRUE(plants->soft_map_edge);
    // Harvestable: every tree is a choppable one.
    ASSERT_FALSE(plants->get_trees().empty());
    for (Node2D* t : plants->get_trees()) EXPECT_NE(dynamic_cast<flanders::HarvestTree*>(t), nullptr) << t->get_name();
}

TEST(FieldsEnvironment, CalledTwiceBuildsASecondSet) {
    Node2D level;
    Fields::build_environment(level);
    Fields::build_environment(level);
    // A one-river field adds four children, so two calls give eight; nothing of the first set is
    // reused or replaced.
    EXPECT_EQ(level.get_child_count(), 8);
    // The name is already taken among the siblings, so the second layer gets a number after it.
    EXPECT_NE(level.get_node_or_null("Foliage2"), nullptr);
}

}  // namespace
