#pragma once
// The water surface of one river: a ribbon mesh along a river's centre-line and half-width curves
// (in cells), carrying the water shader. Each vertex's texture coordinate is (signed offset from the
// centre line, half width) in the curve's own cells, so the shader finds the banks at |x| / y = 1
// whatever the projection. Class-level only.
#include <functional>
#include <string_view>

#include "engine/core/vector2.h"

namespace qrv {
class MeshInstance2D;
class Node2D;
}  // namespace qrv

namespace qrv::flanders {

class River {
  public:
    River() = delete;

    // The river water shader (content id); it reads "current_direction" (world pixels per second).
    static constexpr std::string_view WATER = "dev/flanders/river_water";
    static constexpr double V_LIMIT = 31.0;
    static constexpr int STEPS = 248;

    // Adds the water mesh "River" (depth −4) to the parent and returns it; `project` defaults to the
    // landscape's. Null, with a warning, when the curves give no finite ribbon.
    static MeshInstance2D* populate(Node2D& parent, const std::function<double(double)>& river_center,
                                    const std::function<double(double)>& half_width,
                                    const std::function<Vector2(Vector2)>& project = {});
};

}  // namespace qrv::flanders
