/*
 * Sets the barracks building on the terrain and answers where recruits appear and gather.
 * configure lifts the house to the ground's height, blocks the cells under its footprint and
 * rebuilds the map; the other methods derive their points from the position it set. Before
 * configure there is no house, and they fall back to the node's own position.
 */
#include "game/rts/barracks.h"

#include <algorithm>
#include <vector>

#include "engine/core/geometry2d.h"
#include "engine/physics/collision_polygon2d.h"
#include "game/battle/destructible_barracks.h"
#include "game/flanders/landscape.h"
#include "game/rts/terrain.h"

namespace qrv::rts {

using flanders::Landscape;

Barracks::Barracks() : Node2D("Barracks") {}

void Barracks::configure(Terrain& ground) {
    terrain = &ground;
    set_position(Landscape::project(SITE));
    auto building = battle::destructible_barracks::make(battle::destructible_barracks::MaterialStyle::WOOD);
    building->set_position({0.0f, -float(ground.height_at(SITE) - Terrain::BASE_HEIGHT)});
    house = add_child(std::move(building));
    house->hide_spawn_marker();
    house->team = 0;

    // The footprint in the barracks' own frame, without the house's lift.
    std::vector<Vector2> outline;
    if (auto* footprint = house->get_node_as<CollisionPolygon2D>("Footprint")) {
        const Vector2 offset = footprint->get_position() + Vector2(house->get_position().x, 0.0f);
        for (Vector2 p : footprint->get_polygon())
            outline.push_back(p + offset);
    }
    // An outline of fewer than three points encloses nothing, and the marks need the terrain's
    // blocked array at its full size.
    if (outline.size() >= 3 && ground.blocked.size() == size_t(Terrain::COUNT)) {
        const Vector2 here = get_position();
        for (int id = 0; id < Terrain::COUNT; ++id)
            if (Geometry2D::is_point_in_polygon(Landscape::project(Terrain::center(id)) - here, outline))
                ground.blocked[size_t(id)] = 1;
    }
    ground.build_map();
}

Vector2 Barracks::doorway() const {
    const auto* door = house ? house->get_node_as<Node2D>("Doorway") : nullptr;
    const Vector2 local = door ? door->get_position() + Vector2(house->get_position().x, 0.0f) : Vector2();
    return Landscape::cell_at(get_position() + local);
}

Vector2 Barracks::roof_pixel() const {
    return get_position() + (house ? house->get_position() : Vector2()) + ROOF;
}

Vector2 Barracks::assembly(int index) const {
    index = std::max(index, 0);
    // Index 23 stands in column 2, row 3, at (3.5, -0.05) from the doorway; a negative index
    // counts as 0.
    return doorway() + Vector2(1.7f + float(index / 10) * 0.9f, -1.7f + float(index % 10) * 0.55f);
}

}  // namespace qrv::rts
