/*
 * Shapes the defense ground from sine curves in defense cells, which project turns into world
 * points. build passes the river curves to the river mesh builder and the road curve to the
 * planting, while add_boundaries takes its collision segments from the same river curves by way of
 * bank. The drawn water and the edge that blocks therefore move together when a curve changes. No
 * state is kept between calls.
 */
#include "game/trials/defense_landscape.h"

#include <memory>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/stable_math.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/physics/concave_polygon_shape2d.h"
#include "engine/physics/static_body2d.h"
#include "engine/render/mesh_instance2d.h"
#include "engine/render/shader_material.h"
#include "engine/render/tile_map_layer.h"
#include "game/flanders/foliage.h"
#include "game/flanders/landscape.h"
#include "game/flanders/river.h"
#include "game/trials/ground.h"

namespace qrv::trials {

using flanders::Landscape;

// The curves use the engine's stable sine and cosine: plants are sown beside them from fixed seeds,
// and every peer must skip the same draws.
Vector2 DefenseLandscape::project(Vector2 cell) {
    return Ground::project(cell * TILE);
}

// The two waves add up to at most 0.77, so the road stays within that many cells of the field's
// middle line.
double DefenseLandscape::road_center(double d) {
    return 0.54 * stable_sin((d + 11.0) * 0.25) + 0.23 * stable_sin(0.48 * d);
}

// The waves keep the left river's centre between -16.43 and -14.27 and the right one's between
// 16.27 and 19.03.
double DefenseLandscape::river_center(double d, int side) {
    if (side < 0) return -15.35 + 0.72 * stable_sin(0.28 * d) + 0.36 * stable_sin(0.61 * d);
    return 17.65 + 0.86 * stable_sin(0.16 * d + 0.7) - 0.52 * stable_sin(0.39 * d);
}

// These are half widths, and the waves are smaller than the base, so they stay positive: 0.92 to
// 1.36 on the left, 2.13 to 3.17 on the right.
double DefenseLandscape::river_width(double d, int side) {
    if (side < 0) return 1.14 + 0.22 * stable_cos(0.42 * d);
    return 2.65 + 0.34 * stable_cos(0.28 * d) + 0.18 * stable_sin(0.47 * d);
}

Vector2 DefenseLandscape::bank(double d, int side) {
    const double s = side < 0 ? -1.0 : 1.0;
    // Steps from the centre line towards the field. At depth 0 the left river has centre -15.35
    // and half width 1.36, which puts its bank at -13.99.
    return {float(d), float(river_center(d, side) - s * river_width(d, side))};
}

flanders::Foliage* DefenseLandscape::build(Node2D& terrain, Node2D& battlefield) {
    // Without a ground layer or its material just the shader settings are skipped; rivers, banks
    // and plants are still built.
    if (TileMapLayer* ground = Landscape::build_ground(terrain, false, FAR_TILE_EDGE, false, true))
        if (const MaterialRef& material = ground->get_material()) {
            material->set_shader_parameter("defense_map", true);
            material->set_shader_parameter("wheat_field", Landscape::shader_rect(WHEAT[0]));
            material->set_shader_parameter("second_wheat_field", Landscape::shader_rect(WHEAT[1]));
            material->set_shader_parameter("road_verge", ROAD_HALF);
            material->set_shader_parameter("poppy_field", Landscape::shader_rect(POPPIES));
            material->set_shader_parameter("flower_field", Landscape::shader_rect(FLOWERS));
        }

    // The river builder runs along its second coordinate; here that is the depth of the field.
    const auto swapped = [](Vector2 c) { return project({c.y, c.x}); };
    for (int i = 0; i < 2; ++i) {
        const int side = i == 0 ? -1 : 1;
        MeshInstance2D* water = flanders::River::populate(
            terrain, [side](double d) { return river_center(d, side); },
            [side](double d) { return river_width(d, side); }, swapped);
        if (!water) continue;
        water->set_name(side < 0 ? "LeftRiver" : "RightRiver");
        water->set_modulate(Color::html(WATER_TINTS[size_t(i)]));
        if (const MaterialRef& material = water->get_material())
            material->set_shader_parameter("current_direction", ShaderMaterial::Parameter(CURRENTS[size_t(i)]));
    }
    add_boundaries(terrain);

    auto* plants = battlefield.add_child(std::make_unique<flanders::Foliage>());
    plants->populate_defense(PLANT_AREA, {WHEAT.begin(), WHEAT.end()}, POPPIES, FLOWERS,
                             {TREES.begin(), TREES.end()}, &DefenseLandscape::project, &DefenseLandscape::road_center,
                             ROAD_HALF);
    return plants;
}

void DefenseLandscape::add_boundaries(Node2D& terrain) {
    std::vector<Vector2> segments;
    // Each bank is a chain of 64 pieces, 0.575 cells of depth apiece. The shape takes its points
    // in pairs, one pair per segment, so every inner point is pushed twice.
    for (int side : {-1, 1}) {
        Vector2 previous = project(bank(-DEPTH, side));
        for (int i = 1; i <= BANK_STEPS; ++i) {
            const Vector2 next = project(bank(-DEPTH + 2.0 * DEPTH * double(i) / double(BANK_STEPS), side));
            segments.push_back(previous);
            segments.push_back(next);
            previous = next;
        }
    }
    // Joins the two chains at both depths, using the same end points so that no gap is left at the
    // corners.
    for (double end : {-DEPTH, DEPTH}) {
        segments.push_back(project(bank(end, -1)));
        segments.push_back(project(bank(end, 1)));
    }
    auto* body = terrain.make_child<StaticBody2D>();
    body->set_name(BANKS);
    body->set_collision_layer(BANK_LAYER);
    // The body looks for nothing itself; movers are stopped by having BANK_LAYER in their own
    // mask.
    body->set_collision_mask(0);
    body->make_child<CollisionShape2D>(std::make_shared<ConcavePolygonShape2D>(std::move(segments)));
}

}  // namespace qrv::trials
