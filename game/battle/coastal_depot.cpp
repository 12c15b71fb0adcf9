#include "game/battle/coastal_depot.h"

#include <cmath>
#include <string>

#include "engine/core/stable_hash.h"
#include "engine/render/node2d.h"
#include "engine/render/tile_data.h"
#include "engine/render/tile_map_layer.h"
#include "engine/render/tile_set.h"
#include "engine/render/tile_set_atlas_source.h"
#include "engine/scene/scene_registry.h"
#include "game/battle/coastal_water.h"
#include "game/battle/port_scenery.h"
#include "game/rig/rig_pictures.h"
#include "game/shell/core/arena.h"

namespace qrv::battle {

namespace {

using shell::Arena;
using Kind = PortScenery::Kind;

// The quay's straight timber front, between the two beaches.
constexpr float QUAY_FROM = 620.0f;
constexpr float QUAY_TO = 2380.0f;
constexpr float QUAY_EDGE = -440.0f;  // layout y where the deck meets the water
constexpr float DECK_TO = -355.0f;    // the deck's inland edge
constexpr float RAIL_TRACKS[2] = {560.0f, 660.0f};
constexpr float APRON_TO = -60.0f;                // the paved apron's inland edge
constexpr float ROADS[2] = {1290.0f, 2000.0f};   // paved roads from the apron to the rails
constexpr float CART_LANE = 345.0f;               // layout y of the cart tracks through the yard

// The beaches' waterline: a slow swell of coves and points along the coast.
float beach_bank(float x) {
    return -470.0f + 42.0f * std::sin(x * 0.0043f + 0.6f) + 20.0f * std::sin(x * 0.011f + 2.0f);
}

float bank_at(float x) {
    if (x >= QUAY_FROM && x <= QUAY_TO) return QUAY_EDGE;
    return beach_bank(x);
}

uint64_t cell_hash(Vector2 layout, int salt) {
    return hash_ints({int64_t(std::lround(layout.x / 40.0f)), int64_t(std::lround(layout.y / 40.0f)), int64_t(salt),
                      9134});
}

// Now and then a plain tile gives way to its worn or littered kind.
CoastalDepot::Row sprinkle(CoastalDepot::Row row, Vector2 layout) {
    const bool rare = cell_hash(layout, 1) % 100 < 6;
    if (!rare) return row;
    if (row == CoastalDepot::Row::QUAY) return CoastalDepot::Row::QUAY_WORN;
    if (row == CoastalDepot::Row::SAND) return CoastalDepot::Row::BEACH_LITTER;
    return row;
}

// Coherent patches (drifted sand in the yard, grass on the dunes) from two slow waves.
float patches(Vector2 p, float phase) {
    return std::sin(p.x * 0.011f + phase) * std::sin(p.y * 0.014f + 1.3f * phase) +
           0.35f * std::sin((p.x + p.y) * 0.027f + phase);
}

template <class T>
T* add(Node& parent, std::unique_ptr<T> child) {
    return parent.add_child(std::move(child));
}

Node2D* place(Node& parent, Kind kind, const std::string& name, Vector2 layout) {
    auto prop = PortScenery::make(kind);
    prop->set_name(name);
    prop->set_position(Arena::to_world(layout));
    return add(parent, std::move(prop));
}

void add_scenery(Node2D& scenery) {
    // Warehouses behind the quay, with lanes between them.
    const float SHEDS[4] = {760.0f, 1060.0f, 1840.0f, 2140.0f};
    for (int i = 0; i < 4; ++i)
        place(scenery, i % 2 ? Kind::TIMBER_SHED : Kind::SHED, "Shed" + std::to_string(i + 1), {SHEDS[i], -215.0f});
    // Cranes on the deck, their jibs out over the water.
    const float CRANES[3] = {900.0f, 1480.0f, 2050.0f};
    for (int i = 0; i < 3; ++i)
        place(scenery, Kind::LOADING_CRANE, "LoadingCrane_" + std::to_string(i + 1), {CRANES[i], -400.0f});
    // Palms on the waterfront (mirrored in the sea), on the beaches and in the yard.
    const Vector2 QUAY_PALMS[4] = {{690.0f, -410.0f}, {1230.0f, -405.0f}, {1760.0f, -410.0f}, {2300.0f, -400.0f}};
    for (int i = 0; i < 4; ++i) place(scenery, Kind::PALM, "Palm_Quay" + std::to_string(i + 1), QUAY_PALMS[i]);
    const Vector2 BEACH_PALMS[6] = {{140.0f, -330.0f}, {250.0f, -240.0f}, {60.0f, -120.0f},
                                    {470.0f, -300.0f}, {2580.0f, -330.0f}, {2960.0f, -300.0f}};
    for (int i = 0; i < 6; ++i) place(scenery, Kind::PALM, "Palm_Beach" + std::to_string(i + 1), BEACH_PALMS[i]);
    // The fuel platform in the yard, and goods wagons standing on the tracks.
    place(scenery, Kind::FUEL_PLATFORM, "FuelPlatform1", {950.0f, 300.0f});
    place(scenery, Kind::FREIGHT_WAGON, "FreightWagon1", {820.0f, RAIL_TRACKS[0]});
    place(scenery, Kind::FREIGHT_WAGON, "FreightWagon2", {1650.0f, RAIL_TRACKS[1]});
    place(scenery, Kind::FREIGHT_WAGON, "FreightWagon3", {2150.0f, RAIL_TRACKS[0]});
    // Cargo waiting on the deck between the cranes.
    const Vector2 CARGO[5] = {{760.0f, -385.0f}, {1110.0f, -380.0f}, {1640.0f, -388.0f}, {1900.0f, -380.0f},
                              {2220.0f, -386.0f}};
    for (int i = 0; i < 5; ++i) place(scenery, Kind::CARGO, "Cargo" + std::to_string(i + 1), CARGO[i]);
    // Boats drawn up on the beaches, past the play area's edge.
    const Vector2 BOATS[3] = {{120.0f, -400.0f}, {360.0f, -395.0f}, {2760.0f, -392.0f}};
    for (int i = 0; i < 3; ++i) place(scenery, Kind::BOAT, "Boat" + std::to_string(i + 1), BOATS[i]);
    // Bollards along the quay's edge.
    int bollard = 0;
    for (float x = QUAY_FROM + 40.0f; x < QUAY_TO; x += 120.0f) {
        bool by_crane = false;
        for (float c : CRANES) by_crane = by_crane || std::fabs(x - c) < 50.0f;
        if (!by_crane) place(scenery, Kind::BOLLARD, "Bollard" + std::to_string(++bollard), {x, QUAY_EDGE + 8.0f});
    }
}

void add_tracks(Node2D& tracks) {
    const Rect2 world = Arena::CAMERA_BOUNDS.grow(160.0f);
    int piece = 0;
    for (float track : RAIL_TRACKS)
        for (float x = -1000.0f; x <= 4200.0f; x += PortScenery::RAIL_PIECE) {
            Vector2 at = Arena::to_world({x, track});
            if (!world.has_point(at)) continue;
            auto rail = PortScenery::make(Kind::RAILS);
            rail->set_name("Rails" + std::to_string(++piece));
            rail->set_position(at);
            rail->set_scale(PortScenery::RAIL_SCALE);
            add(tracks, std::move(rail));
        }
}

}  // namespace

std::string_view CoastalDepot::surface_of(Row row) {
    switch (row) {
        case Row::QUAY:
        case Row::QUAY_WORN: return "Quay";
        case Row::SAND:
        case Row::BEACH_LITTER:
        case Row::PACKED_SAND:
        case Row::WET_SAND:
        case Row::DUNE: return "Sand";
        case Row::WATER: return "Water";
        case Row::PLANKS: return "Planks";
    }
    return "Quay";
}

bool CoastalDepot::walkable(Row row) {
    return row != Row::WATER;
}

std::shared_ptr<TileSet> CoastalDepot::make_tile_set(Game& game) {
    auto set = TileSet::create();
    set->set_tile_shape(TileSet::TileShape::ISOMETRIC);
    set->set_tile_layout(TileSet::TileLayout::DIAMOND_DOWN);
    set->set_tile_size(TILE_SIZE);
    set->add_custom_data_layer(SURFACE, VariantType::STRING);
    set->add_custom_data_layer(WALKABLE, VariantType::BOOL);
    auto source = TileSetAtlasSource::create();
    source->set_texture(rig::RigPictures::of(game).texture(TILES_PICTURE));
    source->set_texture_region_size(TILE_SIZE);
    for (int row = 0; row < TILE_ROWS; ++row)
        for (int column = 0; column < TILE_COLUMNS; ++column) {
            source->create_tile({column, row});
            TileData* data = source->get_tile_data({column, row});
            data->set_custom_data(SURFACE, Variant(surface_of(Row(row))));
            data->set_custom_data(WALKABLE, Variant(walkable(Row(row))));
        }
    set->add_source(source, 0);
    return set;
}

CoastalDepot::Row CoastalDepot::ground_row(Vector2 p) {
    const float bank = bank_at(p.x);
    const float from_bank = p.y - bank;  // inland distance of the tile's centre from the waterline
    if (from_bank < 0.0f) return Row::WATER;
    const bool quay = p.x >= QUAY_FROM && p.x <= QUAY_TO;
    if (quay) {
        if (p.y <= DECK_TO) return Row::PLANKS;
    } else {
        if (from_bank < 40.0f) return Row::WET_SAND;
        // The beaches run inland at the British end and narrow to a strip at the far end.
        const bool near_beach = p.x < QUAY_FROM - 120.0f;
        if (from_bank < 130.0f || (near_beach && from_bank < 400.0f)) return Row::SAND;
        if (near_beach) return patches(p, 0.4f) > 0.2f ? Row::DUNE : Row::SAND;
    }
    // Past the yard's far edge the land goes back to dunes.
    if (p.y > Arena::PLAY_AREA.end().y + 60.0f) return patches(p, 2.1f) > 0.0f ? Row::DUNE : Row::SAND;
    // Paving: the apron behind the quay, the band along the rails and the roads between them.
    const bool apron = quay && p.y < APRON_TO;
    const bool rail_band = p.y > RAIL_TRACKS[0] - 90.0f && p.y < RAIL_TRACKS[1] + 70.0f && p.x > QUAY_FROM - 80.0f;
    bool road = false;
    for (float x : ROADS) road = road || (std::fabs(p.x - x) < 60.0f && p.y < RAIL_TRACKS[0]);
    if (apron || rail_band || road) return Row::QUAY;
    return Row::PACKED_SAND;
}

Vector2i CoastalDepot::ground_tile(Vector2 layout) {
    const Row row = ground_row(layout);
    if (row == Row::QUAY) {
        // Setts next to the beach lie under blown sand.
        bool by_sand = false;
        for (Vector2 d : {Vector2(-40, 0), Vector2(40, 0), Vector2(0, -40), Vector2(0, 40)}) {
            const Row next = ground_row(layout + d);
            by_sand = by_sand || next == Row::SAND || next == Row::DUNE || next == Row::WET_SAND || next == Row::PACKED_SAND;
        }
        if (by_sand && cell_hash(layout, 2) % 10 < 7) return {DRIFT_COLUMN, int(Row::QUAY_WORN)};
    }
    if (row == Row::PLANKS) {
        if (ground_row(layout - Vector2(0, 40)) == Row::WATER) return {DECK_EDGE_COLUMN, int(row)};
        return {int(cell_hash(layout, int(row)) % uint64_t(DECK_EDGE_COLUMN)), int(row)};
    }
    if (row == Row::PACKED_SAND) {
        // Cart tracks run the yard's length along one lane; grass holds where nothing runs.
        if (std::fabs(layout.y - CART_LANE) < 20.0f) return {PACKED_RUTS_COLUMN, int(row)};
        if (patches(layout, 3.7f) > 0.7f) return {PACKED_TUFTS_COLUMN, int(row)};
        constexpr int PLAIN[6] = {0, 1, 4, 6, 2, 3};
        const uint64_t h = cell_hash(layout, int(row)) % 16;
        return {PLAIN[h < 12 ? h % 4 : 4 + h % 2], int(row)};
    }
    const Row shown = sprinkle(row, layout);
    return {int(cell_hash(layout, int(shown)) % uint64_t(TILE_COLUMNS)), int(shown)};
}

std::unique_ptr<TileMapLayer> CoastalDepot::make_ground(Game& game) {
    auto ground = std::make_unique<TileMapLayer>("Ground");
    ground->set_tile_set(make_tile_set(game));
    // The ground's diamonds overlap by half: composed once, it is filled once a pixel.
    ground->set_baked(true);
    // Cell (0, 0) stands on the grid centre; the cells' axes run along the layout's axes.
    const Vector2 center = Arena::to_world(GRID_CENTER);
    ground->set_position(center - ground->map_to_local({0, 0}));
    const Rect2 cover = Arena::CAMERA_BOUNDS.grow(float(TILE_SIZE.x));
    for (int u = -80; u <= 80; ++u)
        for (int v = -80; v <= 80; ++v) {
            const Vector2i cell{u, v};
            const Vector2 world = ground->get_position() + ground->map_to_local(cell);
            if (!cover.has_point(world)) continue;
            const Vector2 layout = Arena::to_layout(world);
            ground->set_cell(cell, 0, ground_tile(layout));
        }
    return ground;
}

std::unique_ptr<Node2D> CoastalDepot::make_coastal_depot(Game& game) {
    auto depot = std::make_unique<Node2D>("CoastalDepot");
    depot->set_y_sort_enabled(true);
    TileMapLayer* ground = add(*depot, make_ground(game));
    ground->set_z_index(-5);
    auto* tracks = depot->make_child<Node2D>("Tracks");
    tracks->set_z_index(-3);
    add_tracks(*tracks);
    auto* scenery = depot->make_child<Node2D>("Scenery");
    scenery->set_y_sort_enabled(true);
    scenery->set_z_index(2);
    add_scenery(*scenery);
    auto* water = depot->make_child<coastal_water>();
    water->set_z_index(-4);
    return depot;
}

void CoastalDepot::register_scenes(SceneRegistry& registry) {
    registry.set_scene(SCENE_ID, [](Game& game) -> std::unique_ptr<Node> { return make_coastal_depot(game); });
    PortScenery::register_scenes(registry);
}

}  // namespace qrv::battle
