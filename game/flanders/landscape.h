#pragma once
// The Flanders map as an analytic model: where the two rivers, their bridges, the road, the wheat,
// the flower patches and the meadow lie, as pure functions of a map cell (u along the road, v across
// it; one cell is one 80 × 40 ground diamond), plus the builders that lay the ground picture and the
// bank and rail collision from them. Nothing is stored or sent: every peer rebuilds the same ground
// from these functions and fixed seeds. The curves use the engine's stable sine, cosine and
// exponential, since vegetation sown from fixed seeds skips draws on them and peers must agree to the
// bit.
#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/rect2.h"
#include "engine/core/vector2.h"

namespace qrv {
class Node2D;
class TileMapLayer;
}  // namespace qrv

namespace qrv::flanders {

// The curve functions in cells that a map hands, as function values, to the river builder and the
// vegetation layer.
struct LandscapeCurves {
    std::function<Vector2(Vector2)> project;     // cell -> world point
    std::function<double(double)> river_center;  // v -> u of one river's centre line
    std::function<double(double)> half_width;    // v -> that river's half width
    std::function<double(double)> road_center;   // u -> v of the road centre
};

class Landscape {
  public:
    Landscape() = delete;

    static constexpr Vector2i TILE_SIZE{80, 40};
    static constexpr double BRIDGE_V = 0.4;
    static constexpr double HALF_DECK = 0.92;
    static constexpr double HALF_U = 25.0;
    static constexpr double HALF_V = 18.0;
    static constexpr double CAMPAIGN_END = 64.0;
    static constexpr double SECOND_RIVER = 30.0;
    static constexpr Rect2 REACTIVE_MEADOW{{-22.8f, -10.8f}, {20.4f, 18.6f}};
    static constexpr double MEADOW_FRINGE = 7.5;
    static constexpr Rect2 POPPY_FIELD{{-22.0f, -12.9f}, {11.2f, 6.6f}};
    static constexpr Rect2 WILDFLOWER_FIELD{{-18.4f, 5.2f}, {11.8f, 8.1f}};
    static constexpr Rect2 WHEAT_FIELD{{2.4f, -10.7f}, {21.4f, 22.1f}};
    static constexpr std::array<Rect2, 2> CAMPAIGN_WHEAT{
        {{{8.9f, -11.2f}, {9.9f, 22.4f}}, {{41.6f, -11.2f}, {11.2f, 22.4f}}}};
    static constexpr double ROAD_VERGE = 0.93;
    static constexpr double WHEAT_VERGE = 2.8;
    // The ground shader (content id) and the ground tile atlas (content path).
    static constexpr std::string_view GROUND = "dev/flanders/landscape_ground";
    static constexpr std::string_view ATLAS = "assets/terrain/terrain_tiles.png";

    // Ground tile atlas layout: the rows the ground draws from and the columns of each.
    static constexpr int ROUGH_ROW = 3;
    static constexpr int PLAIN_ROW = 4;
    static constexpr int ATLAS_COLUMNS = 8;
    static constexpr int ATLAS_ROWS = 5;
    static constexpr int TILE_SEED = 9134;
    static constexpr const char* BACKDROP_COLOR = "#656344";
    // The static body of the field edge, the bridge rails and the banks; its collision layer.
    static constexpr std::string_view BOUNDARIES = "BanksAndBridgeRails";
    static constexpr uint32_t BOUNDS_LAYER = 32;

    // Geometry.
    static Vector2 project(Vector2 cell);
    static Vector2 cell_at(Vector2 world_position);
    static Vector2 project_movement(Vector2 direction);

    // Rivers: index 1 is the second river around u = 30; any other index means the first.
    static double river_center(double v, int river = 0);
    static double half_width(double v, int river = 0);
    static Vector2 crossing(int river);
    static double bridge_half_span(int river);
    static double bank_distance(Vector2 cell, bool campaign, double first_river_scale = 1.0);

    // Road.
    static double road_curve(double offset);
    static double trail_center(double u, bool campaign = false);

    // Density fields of the vegetation.
    static double meadow_distance(Vector2 cell);
    static double meadow_density(Vector2 cell);
    static double field_edge_growth(Vector2 cell);

    // Builders. build_ground adds the backdrop and the ground tile layer "Ground" to the parent and
    // returns the layer, whose material callers may add ground-shader parameters to.
    static TileMapLayer* build_ground(Node2D& parent, bool campaign = false, double end_u = -1.0,
                                      bool open_meadow = false, bool wheat = true,
                                      double first_river_scale = 1.0);
    // (position.u, position.v, end.u, end.v): the two-corner form the ground shader takes.
    static std::array<float, 4> shader_rect(const Rect2& area);
    // Adds the static body BOUNDARIES: the field edge, the bridge rails and, on the one-river map
    // without wading, the river banks.
    static void add_boundaries(Node2D& parent, bool campaign = false, bool allow_wading = false);
    // Steps of add_boundaries; a segment list holds pairs of world points.
    static void append_bank(std::vector<Vector2>& segments, double start, double end, double side);
    static void append_segment(std::vector<Vector2>& segments, Vector2 from, Vector2 to);

    // The Flanders curve set of one river: `project`, that river's centre and half width, and
    // `trail_center` (of the campaign road when campaign).
    static LandscapeCurves curves(int river, bool campaign = false);

    // The far u edge (exclusive) of the tile field build_ground paints, and the backdrop's far corner.
    static int ground_far_edge(bool campaign, double end_u);
    static Vector2 backdrop_far_corner(double end_u);

    // 3t² − 2t³ of t = clamp((x − a)/(b − a), 0, 1).
    static double smoothstep(double a, double b, double x);
};

}  // namespace qrv::flanders
