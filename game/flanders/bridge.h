#pragma once
// A timber footbridge drawn by code into images when a map is built: a soft contact shadow, a planked
// deck on stone piers and stringers, and two hand rails with posts, cut into separate sprites so an
// actor walking over or past the bridge sorts against each rail piece and post. The rail and post
// pieces of one bridge are packed into one picture, so they batch into few draw calls. Drawing is
// seeded (601 per bridge), so every peer sees the same bridge. Class-level only.
//
// Bridge cells: u along the span (across the river), v across the deck, h pixels above the deck; a
// point projects to bridge-local pixels by (40 (u − v), 20 (u + v) − h).
#include <array>
#include <span>
#include <string_view>

#include "engine/core/color.h"
#include "engine/core/rect2.h"
#include "engine/core/vector2.h"
#include "engine/core/vector3.h"
#include "engine/render/image.h"

namespace qrv {
class Node2D;
class Sprite2D;
}  // namespace qrv

namespace qrv::flanders {

class Bridge {
  public:
    Bridge() = delete;

    static constexpr std::array<const char*, 6> PLANKS = {"#997550", "#aa8459", "#8b6a49",
                                                          "#b18a5e", "#96704d", "#9f7d55"};
    static constexpr const char* OUTLINE = "#44332a";
    static constexpr const char* JOIST = "#684c37";
    static constexpr const char* RAIL = "#916944";
    static constexpr const char* RAIL_LIGHT = "#bc9161";
    static constexpr const char* RAIL_SHADE = "#654731";
    static constexpr const char* IRON = "#4f4840";
    static constexpr uint64_t SEED = 601;
    static constexpr std::string_view NODE = "TimberFootbridge";
    static constexpr std::string_view SHADOW = "BridgeContactShadow";
    static constexpr std::string_view DECK = "PlankedDeck";
    // The picture the rail and post sprites show regions of.
    static constexpr int PACK_WIDTH = 512;

    // A transparent RGBA picture over an integer pixel rectangle of bridge-local space.
    class Pixels {
      public:
        Image image;
        Vector2i origin;

        explicit Pixels(const Rect2i& rect);
        // Sets the pixel nearest the point (halves away from zero); points outside are ignored.
        void dot(Vector2 point, const Color& color);
        void line(Vector2 from, Vector2 to, const Color& color);
        // Every pixel whose centre lies inside the polygon.
        void fill(std::span<const Vector2> polygon, const Color& color);
        // A sprite named `label` showing the picture in place, standing (for depth sorting) at `foot`.
        Sprite2D* sprite(Node2D& parent, std::string_view label, Vector2 foot, int depth) const;
    };

    static Vector2 to_pixels(Vector3 point);
    static Color darkened(const Color& c, double f);
    static Color lightened(const Color& c, double f);
    static Color blended(const Color& a, const Color& b, double t);

    // Adds the bridge node NODE (numbered when the parent has one) at `center` and returns it. Null,
    // with a warning, when a half size is not positive and finite or the bridge would be too large
    // to draw.
    static Node2D* populate(Node2D& parent, Vector2 center, double half_span, double half_deck);
};

}  // namespace qrv::flanders
