#pragma once
// The soldier art of the RTS: a model soldier with the RTS's frame, scale and pixel style, drawn at
// the world's depth so it sorts with the ground rows and trees. Its pose sampling keeps the clip
// that is already assigned and never clears a spine pitch (the RTS sets none).
#include <string_view>

#include "engine/core/vector2.h"
#include "game/models/live_soldier.h"

namespace qrv::rts {

class Visual : public models::live_soldier {
  public:
    static constexpr Vector2i FRAME{244, 218};
    static constexpr int SIDE_MARGIN = 30;
    static constexpr double SCREEN_SCALE = PORT_BASE_ART_SCALE * PORT_SIZE_FACTOR * 1.55;
    static constexpr std::string_view READY = "rifle_ready";
    static constexpr std::string_view RUN = "rifle_run";
    static constexpr std::string_view RIFLE = "enfield";

    Visual();
    std::string_view get_class() const override { return "Visual"; }

    // Sets the art up inside the tree (its settings scope is found from there); false when the
    // model art could not be built (logged by the art).
    [[nodiscard]] bool configure();
    void sample_pose(std::string_view clip, double time) override;
};

}  // namespace qrv::rts
