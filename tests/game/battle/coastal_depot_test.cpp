// The port's ground, scenery and sea: the tiles' custom data, the scenery the levels look up by name,
// and what the coastal water hands its shader (mesh, shore profile, wash strip, reflections).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "engine/core/geometry2d.h"
#include "engine/render/image_texture.h"
#include "engine/render/mesh2d.h"
#include "engine/render/shader_material.h"
#include "engine/render/sprite2d.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/tile_map_layer.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "game/battle/coastal_depot.h"
#include "game/battle/coastal_water.h"
#include "game/battle/port_scenery.h"
#include "game/shell/core/arena.h"
#include "game/shell/project_theme.h"

namespace {

using namespace qrv;
using namespace qrv::battle;
using shell::Arena;
using Row = CoastalDepot::Row;

// A game with the project's theme installed and a Viewport as its root. The member order matters:
// the theme is installed into the game, so the game has to be constructed first.
struct PortGame {
    // The options are filled in by a lambda called on the spot, because the root factory must be
    // in place before the Game constructor runs.
    Game game{[] {
        GameOptions o;
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        return o;
    }()};
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    Node* root() { return game.tree().get_root(); }
};

// A small port: a layer with the port's tile set, cells put by layout point, and a scenery node.
struct SmallPort {
    // Owns the game, and through its tree all the nodes below, so the raw pointers are valid as
    // long as the SmallPort is.
    PortGame g;
    Node2D* depot = nullptr;
    TileMapLayer* ground = nullptr;
    Node2D* scenery = nullptr;

    SmallPort() {
        auto d = std::make_unique<Node2D>("CoastalDepot");
        depot = d.get();
        ground = depot->make_child<TileMapLayer>("Ground");
        ground->set_tile_set(CoastalDepot::make_tile_set(g.game));
        // Shifts the layer so that the centre of cell (0, 0) falls on GRID_CENTER. With that,
        // grid(i, j) is the centre of cell (i, j), and the expected banks can be worked out as a
        // centre plus half a cell, 20 units.
        ground->set_position(Arena::to_world(CoastalDepot::GRID_CENTER) - ground->map_to_local({0, 0}));
        scenery = depot->make_child<Node2D>("Scenery");
        // Ground and Scenery are already children when the depot joins the tree. The tree takes
        // ownership here, while the depot pointer taken earlier keeps pointing at the same node.
        g.root()->add_child(std::move(d));
    }
    // Goes from layout to world to the layer's own space to a cell. The atlas row picks the
    // surface, and column 0 is used throughout.
    void put(Vector2 layout, Row row) {
        Vector2i cell = ground->local_to_map(ground->to_local(Arena::to_world(layout)));
        ground->set_cell(cell, 0, {0, int(row)});
    }
    Node2D* prop(PortScenery::Kind kind, const std::string& name, Vector2 layout) {
        auto p = PortScenery::make(kind);
        p->set_name(name);
        p->set_position(Arena::to_world(layout));
        return scenery->add_child(std::move(p));
    }
    // Call this after the last put and prop. The tests read the profile, mesh and reflections
    // straight after it returns, without running a frame, so what is to be seen by the water must
    // already stand in the depot.
    coastal_water* water() { return depot->make_child<coastal_water>(); }
};

// Grid points: x = 1534 + 40 i, y = 305 + 40 j.
Vector2 grid(int i, int j) { return CoastalDepot::GRID_CENTER + Vector2(40.0f * float(i), 40.0f * float(j)); }

TEST(CoastalDepot, GroundTilesCarrySurfaceAndWalkability) {
    PortGame g;
    auto ground = CoastalDepot::make_ground(g.game);
    // The count is asserted first so that the loop over the cells cannot pass by having next to
    // nothing to look at.
    ASSERT_GT(ground->get_cell_count(), 5000);
    std::map<std::string, int> seen;
    for (Vector2i cell : ground->get_used_cells()) {
        TileData* data = ground->get_cell_tile_data(cell);
        ASSERT_NE(data, nullptr);
        std::string surface(data->get_custom_data(CoastalDepot::SURFACE).as_string());
        const Variant& walkable = data->get_custom_data(CoastalDepot::WALKABLE);
        // The type is checked before the value, so that the comparison below works on a real
        // boolean.
        ASSERT_TRUE(walkable.is<bool>());
        EXPECT_EQ(walkable.as_bool(), surface != "Water") << surface;
        ++seen[surface];
    }
    // Indexing the map with a surface that was not met inserts a zero, so a missing surface fails
    // the comparison under its own name.
    for (const char* s : {"Quay", "Sand", "Water", "Planks"}) EXPECT_GT(seen[s], 20) << s;
    // The places the level keeps for itself stand on walkable ground, well inside the play area.
    std::vector<Vector2> spots{CoastalDepot::SQUAD_START, CoastalDepot::TANK_SQUARE};
    for (Vector2 p : CoastalDepot::CAMP_SPOTS) spots.push_back(p);
    for (Vector2 p : CoastalDepot::DEFENSE_SPOTS) spots.push_back(p);
    for (Vector2 p : spots) {
        // Growing by a negative amount shrinks the area by 60 units on each side, so a spot closer
        // than that to an edge fails.
        EXPECT_TRUE(Arena::PLAY_AREA.grow(-60.0f).has_point(p));
        Vector2i cell = ground->local_to_map(ground->to_local(Arena::to_world(p)));
        TileData* data = ground->get_cell_tile_data(cell);
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->get_custom_data(CoastalDepot::WALKABLE).as_bool());
    }
    // The sea is past the play area's upper edge; its deepest inland cells stay outside the area.
    for (Vector2i cell : ground->get_used_cells()) {
        TileData* data = ground->get_cell_tile_data(cell);
        if (data->get_custom_data(CoastalDepot::SURFACE).as_string() != "Water") continue;
        // Layout y grows downward, so a smaller y than the area's top edge means farther out to
        // sea. The point compared is the centre of the cell.
        Vector2 layout = Arena::to_layout(ground->to_global(ground->map_to_local(cell)));
        EXPECT_LT(layout.y, Arena::PLAY_AREA.position.y) << layout.x << " " << layout.y;
    }
}

TEST(CoastalDepot, SceneryIsNamedAsTheLevelsLookItUp) {
    PortGame g;
    auto depot = CoastalDepot::make_coastal_depot(g.game);
    ASSERT_NE(depot->get_node_as<TileMapLayer>("Ground"), nullptr);
    ASSERT_NE(depot->get_node_as<coastal_water>("CoastalWater"), nullptr);
    Node* scenery = depot->get_node_or_null("Scenery");
    ASSERT_NE(scenery, nullptr);
    std::map<std::string, int> counts;
    // No key is the beginning of another, so a name can match just one of them. A prop with a new
    // kind of name fails the assertion below until its prefix is added here.
    const char* keys[] = {"Shed", "FuelPlatform", "Palm", "LoadingCrane", "FreightWagon", "Bollard", "Cargo", "Boat"};
    for (Node* child : scenery->get_children()) {
        const std::string& name = child->get_name();
        const char* key = nullptr;
        for (const char* k : keys)
            if (!key && name.starts_with(k)) key = k;
        ASSERT_NE(key, nullptr) << name;
        ++counts[key];
        // A second tally across the kinds, for the names the water picks out to mirror. The
        // underscore and the Quay part count: Palm_Beach1 would be a Palm but not mirrored.
        if (name.starts_with("LoadingCrane_") || name.starts_with("Palm_Quay")) ++counts["mirrored"];
        EXPECT_NE(child->get_node_as<Sprite2D>("Artwork"), nullptr) << name;
    }
    EXPECT_EQ(counts["Shed"], 4);
    EXPECT_EQ(counts["LoadingCrane"], 3);
    EXPECT_EQ(counts["FuelPlatform"], 1);
    EXPECT_EQ(counts["FreightWagon"], 3);
    // There are three cranes, so a total of 7 needs at least four palms whose names start with
    // Palm_Quay.
    EXPECT_EQ(counts["mirrored"], 7);
    // Nothing that blocks stands within 150 layout units of the places kept for the level.
    std::vector<Vector2> spots{CoastalDepot::SQUAD_START, CoastalDepot::TANK_SQUARE};
    for (Vector2 p : CoastalDepot::CAMP_SPOTS) spots.push_back(p);
    for (Vector2 p : CoastalDepot::DEFENSE_SPOTS) spots.push_back(p);
    for (Node* child : scenery->get_children()) {
        // Decoration without a footprint stands only past the play area's edge, where nobody walks.
        const std::string& name = child->get_name();
        // The position is relative to the Scenery node and is read here as a world position, which
        // holds while Scenery and the depot carry no offset of their own.
        const Vector2 at = Arena::to_layout(dynamic_cast<Node2D*>(child)->get_position());
        if (name.starts_with("Bollard") || name.starts_with("Cargo") || name.starts_with("Boat")) {
            EXPECT_FALSE(Arena::PLAY_AREA.has_point(at)) << name;
            continue;
        }
        for (Vector2 p : spots) EXPECT_GT(at.distance_to(p), 150.0f) << name;
    }
}

TEST(CoastalDepot, PortScenesAreRegistered) {
    PortGame g;
    CoastalDepot::register_scenes(g.game.registry());
    for (const char* id : {"maps/coastal_depot", "props/rails", "props/loading_crane", "props/palm",
                           "props/fuel_platform", "props/freight_wagon"})
        EXPECT_NE(g.game.registry().instantiate(id, g.game), nullptr) << id;
    auto map = g.game.registry().instantiate(CoastalDepot::SCENE_ID, g.game);
    auto* ground = map->get_node_as<TileMapLayer>("Ground");
    ASSERT_NE(ground, nullptr);
    // The arena's three rows: quay, sand, sea.
    TileSetAtlasSource* source = ground->get_tile_set()->get_source(0);
    ASSERT_NE(source, nullptr);
    const char* surfaces[] = {"Quay", "Sand", "Water"};
    // Every column of a row must carry the row's surface, so that the choice of column cannot
    // change what a cell is. The row order is also what put relies on when it casts a Row to an
    // atlas coordinate.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < CoastalDepot::TILE_COLUMNS; ++column)
            EXPECT_EQ(source->get_tile_data({column, row})->get_custom_data(CoastalDepot::SURFACE).as_string(),
                      surfaces[row]);
}

TEST(CoastalWater, ShoreProfileWashAndShaderParameters) {
    SmallPort port;
    // Three columns of sea (i = 0, 1, 2); the middle one has no water, the first is deeper inland.
    for (int j = -6; j <= -3; ++j) port.put(grid(0, j), Row::WATER);
    // One more cell toward the land in column 0 moves its bank to 225 + 20 = 245, while column 2
    // ends at 185 + 20 = 205. The two values differ so that a mix-up of columns shows.
    port.put(grid(0, -2), Row::WATER);
    for (int j = -6; j <= -3; ++j) port.put(grid(2, j), Row::WATER);
    // Sand past the banks: 20 and 60 in reach, 100 not, nor sand before its column's bank.
    port.put(grid(0, -1), Row::SAND);  // bank 0 + 20
    port.put(grid(0, 0), Row::SAND);   // + 60
    port.put(grid(0, 1), Row::SAND);   // + 100
    port.put(grid(1, -4), Row::SAND);  // before column 1's bank (it takes column 0's)
    port.put(grid(3, 0), Row::SAND);   // outside the columns
    port.put(grid(2, -1), Row::QUAY);  // not sand: never washed
    coastal_water* water = port.water();
    const float bank0 = grid(0, -2).y + 20.0f, bank2 = grid(2, -3).y + 20.0f;
    ASSERT_EQ(water->shore_profile().size(), 3u);
    EXPECT_FLOAT_EQ(water->shore_profile()[0], bank0);
    // Column 1 has no water of its own and takes over the bank of the column before it, so the
    // profile has no hole between the first and the last sea column.
    EXPECT_FLOAT_EQ(water->shore_profile()[1], bank0);
    EXPECT_FLOAT_EQ(water->shore_profile()[2], bank2);
    // Five water cells in column 0 and four in column 2 make 9 quads. Of the sand, only the cells
    // centred at y 265 and 305 lie within reach of the bank at 245, which makes 2. At two
    // triangles a quad, the mesh has (9 + 2) * 2 = 22.
    EXPECT_EQ(water->water_quads(), 9);
    EXPECT_EQ(water->wash_quads(), 2);
    ASSERT_NE(water->get_mesh(), nullptr);
    EXPECT_EQ(water->get_mesh()->get_triangle_count(), 22);
    // Water quads first (kind 0), wash after (kind 1).
    const auto& uvs = water->get_mesh()->get_uvs();
    EXPECT_EQ(uvs[0].x, 0.0f);
    EXPECT_EQ(uvs.back().x, 1.0f);

    auto material = water->water_material();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(water->get_material(), material);
    auto param = [&](const char* name) { return material->get_shader_parameter(name); };
    ASSERT_NE(param("shore_left"), nullptr);
    // The profile starts at the left edge of the first column, not at its centre: 1534 - 20 =
    // 1514.
    EXPECT_FLOAT_EQ(std::get<float>(*param("shore_left")), grid(0, 0).x - 20.0f);
    EXPECT_FLOAT_EQ(std::get<float>(*param("shore_columns")), 3.0f);
    EXPECT_EQ(std::get<Vector2>(*param("layout_origin")), Arena::ORIGIN);
    EXPECT_EQ(std::get<int32_t>(*param("surf_profile")), 1);
    auto texture = std::dynamic_pointer_cast<ImageTexture>(std::get<TextureRef>(*param("shore_profile")));
    ASSERT_NE(texture, nullptr);
    // The profile reaches the shader as an image with one pixel to a column, holding the bank's
    // layout y as a float.
    const Image& profile = texture->get_image();
    ASSERT_EQ(profile.get_width(), 3);
    EXPECT_FLOAT_EQ(profile.get_pixel_rf(1, 0), bank0);
    EXPECT_FLOAT_EQ(profile.get_pixel_rf(2, 0), bank2);
    // Without scenery there is nothing to mirror.
    EXPECT_EQ(param("reflection_texture"), nullptr);

    // The surf profile is clamped and follows the keys 1 to 3.
    water->set_surf_profile(5);
    EXPECT_EQ(std::get<int32_t>(*param("surf_profile")), 2);
    water->set_surf_profile(-1);
    EXPECT_EQ(water->get_surf_profile(), 0);
    // The low 32 bits of this number are all zero, so narrowing it before clamping would give 0.
    // Expecting 2 shows that the clamp works on the full value.
    EXPECT_TRUE(water->set_property("surf_profile", Variant(int64_t(1) << 40)));
    EXPECT_EQ(water->get_property("surf_profile"), Variant(2));
    // Key 2 selects profile 1, as the profiles count from zero. The profile stood at 2 before, so
    // the key must really change it.
    port.g.game.tree().push_input(InputEventKey::make_physical(Key::KEY_2));
    EXPECT_EQ(water->get_surf_profile(), 1);
}

TEST(CoastalWater, ABackdropsSeaAndSandJoinTheMeshButNotTheBank) {
    SmallPort port;
    for (int i = 0; i <= 1; ++i) port.put(grid(i, -2), Row::WATER);
    port.put(grid(0, -1), Row::SAND);
    auto* backdrop = port.depot->make_child<TileMapLayer>(std::string(coastal_water::BACKDROP));
    // The backdrop shares the ground's tile set and position, so that the same layout point falls
    // on the same cell in both layers.
    backdrop->set_tile_set(port.ground->get_tile_set());
    backdrop->set_position(port.ground->get_position());
    auto put = [&](Vector2 layout, Row row) {
        backdrop->set_cell(backdrop->local_to_map(backdrop->to_local(Arena::to_world(layout))), 0, {0, int(row)});
    };
    put(grid(0, -3), Row::WATER);  // farther out: sea, but the bank stays the ground's
    put(grid(0, -4), Row::WATER);
    put(grid(3, -2), Row::WATER);  // past the ground's last column
    put(grid(3, -1), Row::SAND);   // by the held end bank: washed
    put(grid(3, 1), Row::SAND);    // out of the wash's reach
    put(grid(3, 0), Row::QUAY);
    coastal_water* water = port.water();
    // Two columns, although the backdrop has sea in column 3: the profile's width comes from the
    // ground alone.
    ASSERT_EQ(water->shore_profile().size(), 2u);
    EXPECT_FLOAT_EQ(water->shore_profile()[1], grid(1, -2).y + 20.0f);
    EXPECT_EQ(water->water_quads(), 2 + 3);
    // One washed cell is the ground's sand, 20 past the bank at 245. The other is the backdrop's
    // at (3, -1), measured against the last column's bank, also 245; the one at (3, 1) is 100 past
    // it and drops out.
    EXPECT_EQ(water->wash_quads(), 1 + 1);
}

TEST(CoastalWater, NoWaterBuildsNothing) {
    SmallPort port;
    port.put(grid(0, 0), Row::SAND);
    port.put(grid(1, 0), Row::QUAY);
    coastal_water* water = port.water();
    // With no sea cell in the ground there is neither mesh nor material, so callers must be ready
    // for null from both getters.
    EXPECT_EQ(water->get_mesh(), nullptr);
    EXPECT_EQ(water->water_material(), nullptr);
    EXPECT_EQ(water->get_material(), nullptr);
}

TEST(CoastalWater, QuayCranesAndPalmsAreMirroredOnceAtHalfSize) {
    SmallPort port;
    for (int i = 0; i < 4; ++i)
        for (int j = -6; j <= -3; ++j) port.put(grid(i, j), Row::WATER);
    const float bank = grid(0, -3).y + 20.0f;
    using Kind = PortScenery::Kind;
    port.prop(Kind::LOADING_CRANE, "LoadingCrane_1", {grid(1, 0).x, bank});
    port.prop(Kind::PALM, "Palm_Quay1", {grid(2, 0).x, bank + 40.0f});
    port.prop(Kind::PALM, "Palm_Beach1", {grid(3, 0).x, bank + 40.0f});
    Node2D* bare = port.prop(Kind::LOADING_CRANE, "LoadingCrane_2", {grid(3, 0).x, bank});
    // The crane keeps its name but loses its picture before the water is made, so there is nothing
    // to copy from it. The removed node is held here and freed at the end of the test.
    std::unique_ptr<Node> gone = bare->remove_child(bare->get_node_or_null("Artwork"));
    coastal_water* water = port.water();
    // A crane on the bank is mirrored 3 units short of it; a palm 40 inland 13 short.
    EXPECT_EQ(water->reflection_anchor({grid(1, 0).x, bank}), Vector2(grid(1, 0).x, bank - 3.0f));
    // Both points fit a gap of 3 plus a quarter of the distance inland: 3 + 40 / 4 = 13.
    EXPECT_EQ(water->reflection_anchor({grid(2, 0).x, bank + 40.0f}), Vector2(grid(2, 0).x, bank - 13.0f));
    auto* view = water->get_node_as<SubViewport>(coastal_water::REFLECTIONS);
    ASSERT_NE(view, nullptr);
    // Four props are placed but two copies are made: the beach palm has the wrong name and the
    // second crane has no artwork.
    EXPECT_EQ(view->get_child_count(), 2);
    EXPECT_EQ(view->get_update_mode(), SubViewport::UpdateMode::ONCE);
    EXPECT_TRUE(view->has_transparent_background());
    const Rect2 rect = water->reflection_rect();
    EXPECT_EQ(view->get_size().x, int(std::ceil(rect.size.x * 0.5f)));
    EXPECT_EQ(view->get_size().y, int(std::ceil(rect.size.y * 0.5f)));
    auto material = water->water_material();
    EXPECT_EQ(std::get<Vector2>(*material->get_shader_parameter("reflection_origin")), rect.position);
    // The shader gets twice the view's size, not the size of the rectangle. Halving rounds up, so
    // a width of 301 gives 151 pixels, which cover 302 units; passing 301 would stretch the
    // reflections slightly.
    EXPECT_EQ(std::get<Vector2>(*material->get_shader_parameter("reflection_size")), Vector2(view->get_size()) * 2.0f);
    // Each copy sits inside the view: its corners map within the view's pixels.
    for (Node* child : view->get_children()) {
        auto* copy = dynamic_cast<Sprite2D*>(child);
        ASSERT_NE(copy, nullptr);
        // The copies are direct children of the view, so their own transform already gives view
        // pixels. The checks ask for at least 7.9 pixels of margin on each side, which is 15.8
        // units at half size.
        Rect2 in_view = copy->get_transform().xform(copy->get_rect());
        EXPECT_GE(in_view.position.x, 7.9f);
        EXPECT_GE(in_view.position.y, 7.9f);
        EXPECT_LE(in_view.end().x, float(view->get_size().x) - 7.9f);
        EXPECT_LE(in_view.end().y, float(view->get_size().y) - 7.9f);
    }
}

}  // namespace
