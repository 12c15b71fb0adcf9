/*
 * Computes the map's rivers, road and plant densities from closed formulas in cell coordinates,
 * and builds the ground tiles and boundary collision on top of them. The river curves fix where
 * the bridges stand, and the road curves are anchored to those crossings, so a change to a river
 * curve moves its bridge, road, rails and banks together. The ground shader receives its crossings
 * and field rectangles from the same constants and functions. Cells become world points through
 * project(), which cell_at() undoes.
 */
#include "game/flanders/landscape.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/color.h"
#include "engine/core/random_number_generator.h"
#include "engine/core/stable_math.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/physics/concave_polygon_shape2d.h"
#include "engine/physics/static_body2d.h"
#include "engine/render/polygon2d.h"
#include "engine/render/shader_material.h"
#include "engine/render/tile_map_layer.h"
#include "engine/render/tile_set.h"
#include "engine/render/tile_set_atlas_source.h"
#include "game/flanders/flanders_shaders.h"
#include "game/rig/rig_pictures.h"

namespace qrv::flanders {

namespace {

double sin_(double x) {
    return stable_sin(x);
}
double cos_(double x) {
    return stable_cos(x);
}

// A tile set on the ground atlas; its texture comes from the tree's picture store once the layer is
// in a tree (and again whenever it enters one).
std::shared_ptr<TileSet> make_tile_set(std::shared_ptr<TileSetAtlasSource>& source) {
    // The atlas source goes back through the reference so that the caller can give it a texture
    // later. It is registered under id 0, the id build_ground passes to set_cell.
    auto set = TileSet::create();
    set->set_tile_shape(TileSet::TileShape::ISOMETRIC);
    set->set_tile_layout(TileSet::TileLayout::DIAMOND_DOWN);
    set->set_tile_size(Landscape::TILE_SIZE);
    source = TileSetAtlasSource::create();
    source->set_texture_region_size(Landscape::TILE_SIZE);
    for (int row : {Landscape::ROUGH_ROW, Landscape::PLAIN_ROW})
        for (int column = 0; column < Landscape::ATLAS_COLUMNS; ++column)
            (void)source->create_tile({column, row});
    (void)set->add_source(source, 0);
    return set;
}

}  // namespace

Vector2 Landscape::project(Vector2 cell) {
    return {40.0f * (cell.x - cell.y), 20.0f * (cell.x + cell.y)};
}

// Solves project() for the cell: x / 2 + y leaves 40u and y - x / 2 leaves 40v. World point (1200,
// 600) gives (30, 0).
Vector2 Landscape::cell_at(Vector2 world_position) {
    const float x = world_position.x, y = world_position.y;
    return {(x / 2.0f + y) / 40.0f, (y - x / 2.0f) / 40.0f};
}

// Bends a diagonal onto the 2:1 slope of the cell axes and keeps its length: (1, 1) becomes about
// (1.26, 0.63). A direction along one screen axis needs no bending and is returned as it is.
Vector2 Landscape::project_movement(Vector2 direction) {
    constexpr float NEARLY_ZERO = 1e-5f;
    if (std::fabs(direction.x) < NEARLY_ZERO || std::fabs(direction.y) < NEARLY_ZERO) return direction;
    const Vector2 scaled{direction.x * float(TILE_SIZE.x), direction.y * float(TILE_SIZE.y)};
    return scaled.normalized() * direction.length();
}

double Landscape::river_center(double v, int river) {
    if (river == 1) return 30.0 + 1.25 * sin_(0.23 * v + 0.4) - 0.52 * sin_(0.53 * v);
    return 1.6 * sin_(0.21 * v) + 0.64 * sin_(0.46 * v + 0.7) - 0.3;
}

// The waves are smaller than the constant term, so the half width stays positive: about 1.34 to
// 2.2 cells for the first river and 1.47 to 2.25 for the second.
double Landscape::half_width(double v, int river) {
    if (river == 1) return 1.86 + 0.28 * cos_(0.32 * v - 0.4) + 0.11 * sin_(0.22 * v);
    return 1.77 + 0.28 * cos_(0.38 * v + 0.2) + 0.15 * sin_(0.22 * v);
}

Vector2 Landscape::crossing(int river) {
    return {float(river_center(BRIDGE_V, river)), float(BRIDGE_V)};
}

double Landscape::bridge_half_span(int river) {
    return half_width(BRIDGE_V, river) + 0.93;
}

// Negative in the water, zero at the waterline, positive on land, measured along u and not square
// to the bank. With the centre at u 0 and a half width of 1.8, u = 3 gives 1.2; a
// first_river_scale of 0.5 makes that 2.1. The scale leaves the second river alone.
double Landscape::bank_distance(Vector2 cell, bool campaign, double first_river_scale) {
    const double u = cell.x, v = cell.y;
    const double first = std::fabs(u - river_center(v)) - half_width(v) * first_river_scale;
    if (!campaign) return first;
    // The smaller over both rivers: a unit in the second river is in the water too.
    const double second = std::fabs(u - river_center(v, 1)) - half_width(v, 1);
    return std::min(first, second);
}

// The first factor is 0 at offset 0, so the road meets the bridge exactly at BRIDGE_V and runs
// level there. It grows with distance, to about 0.63 at 4 cells, and lets the wave and the slow
// drift come in.
double Landscape::road_curve(double offset) {
    return BRIDGE_V +
           (1.0 - stable_exp(-0.25 * std::fabs(offset))) * (0.58 * sin_(0.28 * offset) + 0.036 * offset);
}

double Landscape::trail_center(double u, bool campaign) {
    const double first = road_curve(u - double(crossing(0).x));
    if (!campaign) return first;
    // Between u 12 and 23 the road passes from the first bridge's curve to the second's; at 17.5
    // it is the mean of both.
    const double t = smoothstep(12.0, 23.0, u);
    if (t <= 0.0) return first;
    const double second = road_curve(u - double(crossing(1).x));
    // Past the blend the road is the second bridge's own curve, to the bit.
    if (t >= 1.0) return second;
    return first + (second - first) * t;
}

// The two limits must differ, since their difference is the divisor. For a = 0, b = 4, x = 1, t is
// 0.25 and the result 0.15625.
double Landscape::smoothstep(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

double Landscape::meadow_distance(Vector2 cell) {
    const double u = cell.x, v = cell.y;
    // Centre and half size of REACTIVE_MEADOW written out again, so a change to that rectangle has
    // to be repeated here. KU and KV are the radii of the rounded corners.
    constexpr double CU = -12.6, CV = -1.5, HU = 10.2, HV = 9.3, KU = 3.0, KV = 2.1;
    const double qu = std::fabs(u - CU) - HU + KU;
    const double qv = std::fabs(v - CV) - HV + KV;
    const double mu = std::max(qu, 0.0) / KU, mv = std::max(qv, 0.0) / KV;
    double d = std::sqrt(mu * mu + mv * mv) - 1.0;
    // A signed distance to the rounded rectangle: negative inside, 0 on the outline. At the centre
    // it is 2.1 * -1 - 7.2 = -9.3, half the height. The waves added below then shift the outline
    // by up to 1.34 so that it looks uneven.
    d = 2.1 * d + std::min(std::max(qu, qv), 0.0);
    return d + 0.82 * sin_(0.69 * u + 0.57 * v) + 0.52 * sin_(1.37 * v - 0.42 * u);
}

double Landscape::meadow_density(Vector2 cell) {
    return 1.0 - smoothstep(-3.1, MEADOW_FRINGE, meadow_distance(cell));
}

// Falls from 1 inside the field to 0 beyond its edge, using the distance to the rectangle of
// HALF_U by HALF_V. Right on the edge, before the unevenness, it is about 0.67.
double Landscape::field_edge_growth(Vector2 cell) {
    const double u = cell.x, v = cell.y;
    const double qu = std::fabs(u) - HALF_U, qv = std::fabs(v) - HALF_V;
    const double ou = std::max(qu, 0.0), ov = std::max(qv, 0.0);
    const double distance = std::sqrt(ou * ou + ov * ov) + std::min(std::max(qu, qv), 0.0);
    const double unevenness = 1.1 * sin_(0.62 * u + 0.78 * v) + 0.5 * sin_(1.65 * v - 0.84 * u);
    return 1.0 - smoothstep(-3.1, 5.0, distance + unevenness);
}

std::array<float, 4> Landscape::shader_rect(const Rect2& area) {
    const Vector2 end = area.end();
    return {area.position.x, area.position.y, end.x, end.y};
}

// An end_u of zero or less selects the map's default edge. A fraction is rounded up, so 43.2 gives
// 44 and the last painted column is 43.
int Landscape::ground_far_edge(bool campaign, double end_u) {
    if (end_u > 0.0) return int(std::ceil(end_u));
    return campaign ? 83 : 43;
}

// The fixed sizes act as a minimum. An end_u of 100 gives (5280, 2640), while the default of -1
// keeps (4600, 2500).
Vector2 Landscape::backdrop_far_corner(double end_u) {
    return {float(std::max(4600.0, (end_u + 32.0) * 40.0)), float(std::max(2500.0, (end_u + 32.0) * 20.0))};
}

TileMapLayer* Landscape::build_ground(Node2D& parent, bool campaign, double end_u, bool open_meadow,
                                      bool wheat, double first_river_scale) {
    // Backdrop under and past the tiles, so the view never shows the clear colour.
    const Vector2 far = backdrop_far_corner(end_u);
    auto* backdrop = parent.make_child<Polygon2D>("Backdrop");
    backdrop->set_polygon({{-4300.0f, -2300.0f}, {far.x, -2300.0f}, {far.x, far.y}, {-4300.0f, far.y}});
    backdrop->set_color(Color::html(BACKDROP_COLOR));
    backdrop->set_z_index(-6);

    std::shared_ptr<TileSetAtlasSource> source;
    auto* layer = parent.make_child<TileMapLayer>("Ground");
    layer->set_tile_set(make_tile_set(source));
    layer->set_z_index(-5);
    // Each tile's diamond centred on its cell's point, so cell (u, v) is map cell (u, v).
    layer->set_position({-float(TILE_SIZE.x) * 0.5f, -float(TILE_SIZE.y) * 0.5f});
    layer->set_texture_filter(CanvasItem::TextureFilterMode::NEAREST);
    auto dress = [layer, source] {
        if (rig::RigPictures* pictures = rig::RigPictures::of(*layer))
            source->set_texture(pictures->texture(ATLAS));
    };
    // Called at once for a parent that is already in a tree, then again on each entry. The lambda
    // shares the source with the tile set, so the texture reaches tiles painted before it was set.
    dress();
    layer->tree_entered.connect(layer, dress);

    auto material = ShaderMaterial::create(FlandersShaders::get(parent, GROUND));
    material->set_shader_parameter("crossing_u", double(crossing(0).x));
    material->set_shader_parameter("second_crossing_u", double(crossing(1).x));
    material->set_shader_parameter("campaign", campaign);
    material->set_shader_parameter("open_meadow", open_meadow);
    material->set_shader_parameter("show_wheat", wheat);
    material->set_shader_parameter("first_river_scale", first_river_scale);
    material->set_shader_parameter("second_river", SECOND_RIVER);
    material->set_shader_parameter("reactive_field", shader_rect(REACTIVE_MEADOW));
    material->set_shader_parameter("meadow_fringe", MEADOW_FRINGE);
    material->set_shader_parameter("wheat_field", shader_rect(campaign ? CAMPAIGN_WHEAT[0] : WHEAT_FIELD));
    material->set_shader_parameter("second_wheat_field", shader_rect(CAMPAIGN_WHEAT[1]));
    material->set_shader_parameter("road_verge", ROAD_VERGE);
    material->set_shader_parameter("wheat_verge", WHEAT_VERGE);
    layer->set_material(material);

    // A fresh generator per call: every call (and every peer) paints the same tiles.
    RandomNumberGenerator random(TILE_SEED);
    const int far_edge = ground_far_edge(campaign, end_u);
    // Two draws per cell, with u in the outer loop, keep the sequence fixed: a larger far edge
    // adds columns and leaves the earlier ones unchanged. Reordering the loops or the draws would
    // repaint the whole ground.
    for (int u = -42; u < far_edge; ++u)
        for (int v = -36; v <= 36; ++v) {
            const float r = random.randf();
            const int row = r < 0.13f ? ROUGH_ROW : PLAIN_ROW;
            const int column = random.randi_range(0, ATLAS_COLUMNS - 1);
            // The inverse transform undoes the half-tile shift of the layer: cell (0, 0) becomes
            // local (40, 20), the middle of its diamond.
            const Vector2 at = layer->get_transform().affine_inverse().xform(project({float(u), float(v)}));
            layer->set_cell(layer->local_to_map(at), 0, {column, row});
        }
    return layer;
}

void Landscape::append_segment(std::vector<Vector2>& segments, Vector2 from, Vector2 to) {
    segments.push_back(project(from));
    segments.push_back(project(to));
}

void Landscape::append_bank(std::vector<Vector2>& segments, double start, double end, double side) {
    // Five pieces per cell, rounded up: from -18 to -0.52 is 17.48 cells, hence 88 steps. An empty
    // or reversed range adds nothing.
    const int steps = int(std::ceil(5.0 * (end - start)));
    auto point = [side](double v) {
        return Vector2(float(river_center(v) + side * half_width(v)), float(v));
    };
    Vector2 previous = point(start);
    for (int i = 1; i <= steps; ++i) {
        const Vector2 next = point(start + (end - start) * double(i) / double(steps));
        append_segment(segments, previous, next);
        previous = next;
    }
}

void Landscape::add_boundaries(Node2D& parent, bool campaign, bool allow_wading) {
    std::vector<Vector2> segments;
    const float end = float(campaign ? CAMPAIGN_END : HALF_U);
    const float hu = float(HALF_U), hv = float(HALF_V);
    const Vector2 corners[4] = {{-hu, -hv}, {end, -hv}, {end, hv}, {-hu, hv}};
    for (int i = 0; i < 4; ++i)
        append_segment(segments, corners[i], corners[(i + 1) % 4]);
    const int rivers = campaign ? 2 : 1;
    for (int river = 0; river < rivers; ++river) {
        const double c = crossing(river).x, s = bridge_half_span(river);
        for (double side : {-1.0, 1.0}) {
            const float v = float(BRIDGE_V + side * HALF_DECK);
            append_segment(segments, {float(c - s), v}, {float(c + s), v});
        }
    }
    if (!campaign && !allow_wading)
        for (double side : {-1.0, 1.0}) {
            // The banks stop at the rails, v -0.52 and 1.32. Without this gap they would run
            // across the deck and close the bridge.
            append_bank(segments, -HALF_V, BRIDGE_V - HALF_DECK, side);
            append_bank(segments, BRIDGE_V + HALF_DECK, HALF_V, side);
        }
    auto* body = parent.make_child<StaticBody2D>();
    body->set_name(BOUNDARIES);
    body->set_collision_layer(BOUNDS_LAYER);
    body->set_collision_mask(0);
    body->make_child<CollisionShape2D>(std::make_shared<ConcavePolygonShape2D>(std::move(segments)));
}

// River and campaign are captured by value, so the functions stay valid after this call. The half
// width is the unscaled one, without build_ground's first_river_scale.
LandscapeCurves Landscape::curves(int river, bool campaign) {
    LandscapeCurves set;
    set.project = &Landscape::project;
    set.river_center = [river](double v) { return river_center(v, river); };
    set.half_width = [river](double v) { return half_width(v, river); };
    set.road_center = [campaign](double u) { return trail_center(u, campaign); };
    return set;
}

}  // namespace qrv::flanders
