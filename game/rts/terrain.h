#pragma once
// The generated ground of the RTS: a 144 × 96 cell field in the Flanders ground coordinates raised
// into three hills and a hollow, drawn as one shaded mesh per diagonal row with the Flanders ground
// material, crossed by the first Flanders river with two footbridges, planted with trees and plant
// patches from one fixed seed, and turned into a walkability map with per-cell weights that the
// trench grid reads once. It also lifts ground points to the screen, finds the ground under a pixel
// and paints the minimap. Nothing is saved: every start generates the same ground.
//
// Depth order: every object of the world layer sorts by the y of its flat (unlifted) position; the
// height only moves the drawing.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/rect2.h"
#include "engine/core/vector2.h"
#include "engine/render/image.h"
#include "engine/render/node2d.h"
#include "game/rts/trench/terrain.h"

namespace qrv::rts {

class Terrain : public Node2D, public trench::Terrain {
  public:
    static constexpr double BASE_HEIGHT = 50.0;
    static constexpr int MIN_U = -48;
    static constexpr int MIN_V = -48;
    static constexpr int WIDTH = 144;
    static constexpr int HEIGHT = 96;
    static constexpr int COUNT = WIDTH * HEIGHT;
    static constexpr int CORNERS_X = WIDTH + 1;
    static constexpr int CORNERS_Y = HEIGHT + 1;
    static constexpr int FIRST_ROW = MIN_U + MIN_V;                           // -96
    static constexpr int LAST_ROW = (MIN_U + WIDTH - 1) + (MIN_V + HEIGHT - 1);  // 142
    // The v of the two footbridges over the river.
    static constexpr std::array<double, 2> BRIDGES = {0.4, -24.0};
    // Wheat: a point is inside when start <= coordinate < end on both axes.
    static constexpr std::array<Rect2, 2> WHEAT = {
        {{{2.4f, -10.7f}, {21.4f, 22.1f}}, {{41.6f, -11.2f}, {15.0f, 24.0f}}}};
    // Neighbour steps in (u, v), the order of `links`.
    static constexpr std::array<Vector2i, 8> DIRS = {
        {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}, {1, -1}, {-1, 1}}};
    static constexpr uint64_t SEED = 1914;
    static constexpr int TREE_CANDIDATES = 450;
    static constexpr int PLANT_CANDIDATES = 110000;
    // Steeper cells than this (largest minus smallest corner height) are not walkable.
    static constexpr double STEEPEST = 60.0;
    static constexpr int GROUND_DEPTH = 5;  // the grid layer's
    static constexpr int WATER_DEPTH = -3;
    static constexpr int BRIDGE_DEPTH = 1;
    static constexpr Color GRID_COLOR{0.12f, 0.19f, 0.14f, 0.5f};
    static constexpr Color PLANT_TINT{0.94f, 0.96f, 0.88f, 1.0f};

    // One corner height per corner, (x, y) at index x + CORNERS_X * y: world pixels, 50 the flat level.
    std::vector<float> heights;
    // Per cell id: 1 when not walkable.
    std::vector<uint8_t> blocked;
    // Per cell id: the extra cost of crossing the cell.
    std::vector<uint8_t> cell_weight;
    // Ground points of the trees, in planting order.
    std::vector<Vector2> tree_sites;
    // Eight neighbour ids per cell id (or -1), in DIRS order.
    std::vector<int32_t> links;
    // Per cell id the label of its walkable region, -1 for a blocked cell.
    std::vector<int32_t> component;
    // One pixel a cell: x follows u and y follows v.
    Image map_image;
    // The cell grid, drawn above the world when the screen shows it.
    Node2D* grid_node = nullptr;

    // Ground points of the plants, by patch; kept for tests and the benchmark to compare.
    struct PlantPatch {
        int row = 0;    // the diagonal
        int block = 0;  // the 12-cell column block
        int frame = 0;
        std::vector<Vector2> points;
        std::vector<float> scales;
    };
    std::vector<PlantPatch> plant_patches;

    Terrain();
    ~Terrain() override;
    std::string_view get_class() const override { return "Terrain"; }

    // Builds everything: heights, ground rows, river and bridges, trees and plants, walkability and
    // the minimap. The terrain must already be a child of the world layer: rows, bridges, tree
    // anchors and plant patches go to that layer, the water and the grid layer to the terrain.
    void generate();

    // The steps of generate, in its order.
    void build_heights();
    void build_ground();
    void build_river();
    void seed_environment();
    void build_navigation();
    void build_map();

    static double raw_height(Vector2 p);
    float corner(int x, int y) const;
    double height_at(Vector2 p) const;
    // The lifted drawing position of a ground point in world pixels.
    Vector2 project(Vector2 p) const;
    int id_at(Vector2 p) const;
    static Vector2 center(int id);
    static bool on_bridge(Vector2 p);
    static bool is_wheat(Vector2 p);
    // The ground point under a world pixel, on the surface nearest the viewer; none off the field.
    std::optional<Vector2> pick_pixel(Vector2 pixel) const;
    bool can_step(int a, int b) const;
    bool segment_clear(Vector2 a, Vector2 b) const;

    // The cell contract of the trench grid.
    int id_at(trench::Ground p) const override;
    bool walkable(int id) const override;
    std::span<const uint8_t> weight() const override { return cell_weight; }
    double height_at(trench::Ground p) const override;

  private:
    Node2D* world() const;
};

}  // namespace qrv::rts
