#pragma once
// The port's scenery props: warehouse sheds, loading cranes, palms, rail pieces, the fuel platform,
// freight wagons, mooring bollards, cargo waiting on the quay and boats drawn up on the beach. Each is a plain object standing on its own position with a
// soft "ContactShadow" and an "Artwork" sprite; none carries a body of its own, since the level
// that places them adds their ground outlines where they must block (by name, or as fixtures).
#include <memory>
#include <string_view>

#include "engine/core/vector2.h"

namespace qrv {
class Node2D;
class SceneRegistry;
}  // namespace qrv

namespace qrv::battle {

class PortScenery {
  public:
    PortScenery() = delete;

    enum class Kind {
        SHED,
        LOADING_CRANE,
        PALM,
        RAILS,
        FUEL_PLATFORM,
        FREIGHT_WAGON,
        BOLLARD,
        CARGO,
        BOAT,
        TIMBER_SHED,  // the same ground outline as SHED
    };

    struct Picture {
        const char* scene;    // registry id
        const char* name;     // the object's name when made
        const char* artwork;  // content path
        Vector2 origin;       // the picture's pixel on the prop's position
        const char* shadow;
        Vector2 shadow_origin;
    };
    static const Picture& picture(Kind kind);

    // The scale the rail pieces are laid with: a piece then spans 100 layout units along the depth
    // axis, so pieces 100 apart join end to end.
    static constexpr Vector2 RAIL_SCALE{0.83f, 0.66f};
    static constexpr float RAIL_PIECE = 100.0f;

    static std::unique_ptr<Node2D> make(Kind kind);
    static void register_scenes(SceneRegistry& registry);
};

}  // namespace qrv::battle
