#pragma once
// The trials scene's "Terrain": the flat ground layout every trial places things on, its 2:1
// projection into the world, the Flanders ground under it and the field works drawn or placed on
// it: trench lines, dirt patches, zone marks, flags, sandbags and wire.
//
// Layout points: x is the depth (the British side negative, the German side positive), y the
// distance across. The projection is the arena's about the world origin, so moving up in depth
// moves right and up on the screen.
#include <array>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/random_number_generator.h"
#include "engine/core/rect2.h"
#include "engine/render/node2d.h"

namespace qrv {
class StaticBody2D;
}

namespace qrv::trials {

// The ground picture drawn over the tiles under the actors: dirt patches, trench lines and zone
// marks, each kept as its world points so that it can be read back.
class GroundArt : public Node2D {
  public:
    struct Diamond {
        std::array<Vector2, 4> points;
        Color tint;
    };

    GroundArt();
    std::string_view get_class() const override { return "GroundArt"; }

    std::vector<Diamond> diamonds;
    std::vector<std::vector<Vector2>> trenches;

  protected:
    void _draw() override;

  private:
    void draw_trench(const std::vector<Vector2>& line);
};

// A marker flag: a pole and a short pennant above a layout point, drawn above the ground.
class MarkerFlag : public Node2D {
  public:
    static constexpr float POLE = 65.0f;
    static constexpr Vector2 PENNANT{27.0f, 6.0f};

    MarkerFlag(Vector2 foot, Color tint);
    std::string_view get_class() const override { return "MarkerFlag"; }

    // The foot (one pixel under the point), the pole's top and the pennant's tip, in world pixels.
    const std::array<Vector2, 3>& points() const { return points_; }
    Color tint() const { return tint_; }

  protected:
    void _draw() override;

  private:
    std::array<Vector2, 3> points_;
    Color tint_;
};

class Ground : public Node2D {
  public:
    // The play field (the bots' walk bounds come from it).
    static constexpr Rect2 BOUNDS{-735.0f, -735.0f, 1470.0f, 1470.0f};
    static constexpr Rect2 OPEN_MEADOW_AREA{-757.0f, -608.0f, 1514.0f, 1216.0f};
    static constexpr const char* SANDBAGS = "props/sandbag_cover_2x1";
    static constexpr const char* WIRE = "props/barbed_wire_1x5";
    static constexpr const char* WIDE_WIRE = "props/barbed_wire_3x5";
    // The rim blocks fighters and the bots' walk grid (solid scenery).
    static constexpr uint32_t RIM_LAYER = 1;
    static constexpr uint64_t PATCH_SEED = 317;
    static constexpr int PATCH_COUNT = 48;
    static constexpr float PATCH_REACH = 690.0f;
    static constexpr float PATCH_RADIUS_MIN = 9.0f;
    static constexpr float PATCH_RADIUS_MAX = 28.0f;
    static constexpr Color PATCH_TINT{0.25f, 0.21f, 0.14f, 0.22f};
    // The tile field of the arcade and open-meadow grounds ends before this cell.
    static constexpr double SHORT_FIELD_END = 27.0;
    static constexpr float TRENCH_WIDTH = 13.0f;
    static constexpr float TRENCH_STEP = 56.0f;
    static constexpr const char* TRENCH_COLOR = "#8d7850ad";
    static constexpr std::array<float, 6> TRENCH_ZIGZAG = {0.0f, 7.0f, 7.0f, -6.0f, -6.0f, 0.0f};
    static constexpr Vector2 EXIT_HALF{31.0f, 122.0f};
    static constexpr const char* EXIT_COLOR = "#678462";
    static constexpr const char* EXIT_FLAG = "#a9e397";
    static constexpr float WIRE_SHIFT = 100.0f;
    static constexpr int ART_ORDER = -4;
    static constexpr int FLAG_ORDER = 1;

    Ground();
    std::string_view get_class() const override { return "Ground"; }

    // Layout point -> world point, and back.
    static constexpr Vector2 project(Vector2 p) { return {p.x + p.y, (p.y - p.x) * 0.5f}; }
    static constexpr Vector2 unproject(Vector2 w) { return {w.x * 0.5f - w.y, w.x * 0.5f + w.y}; }
    // A layout rectangle as a diamond: its four corners projected, in winding order.
    static std::array<Vector2, 4> corners(Vector2 center, Vector2 half);
    // The layout points of a trench line.
    static std::vector<Vector2> trench_points(float depth, float width, float center = 0.0f);

    // The ground of a trial: the Flanders tiles, the art layer, the rim and the patches (the arcade
    // march has neither rim nor patches).
    void build(bool arcade, bool open_meadow = false);
    // Drawn into the art layer (after build).
    void trench(float depth, float width, float center = 0.0f);
    void polygon(Vector2 center, Vector2 half, Color tint);
    void mark_exit(Vector2 at);
    // Placed on any trial's ground.
    MarkerFlag* mark_flag(Vector2 at, Color tint);
    // Added to the terrain's parent; null when the prop scene cannot be made.
    Node2D* sandbags(Vector2 at, bool along_front = false);
    Node2D* wire(float depth, float across, bool wide = false, bool along_front = false);

    RandomNumberGenerator random;
    GroundArt* art = nullptr;
    StaticBody2D* walls = nullptr;

  private:
    Node2D* place_prop(const char* scene, Vector2 layout_point, bool mirrored);
};

}  // namespace qrv::trials
