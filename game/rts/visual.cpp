#include "game/rts/visual.h"

#include <cmath>

#include "engine/render3d/animation_player3d.h"
#include "engine/render3d/skeleton3d.h"

namespace qrv::rts {

Visual::Visual() : live_soldier("Visual") {}

bool Visual::configure() {
    if (!setup(FRAME, SCREEN_SCALE, PORT_STYLE, SIDE_MARGIN)) return false;
    set_style_controls(0.5, 0.0, 1.2, 1.0, 1.0);
    // At the world's depth, not the model art's own, so it sorts with the ground and the trees.
    set_z_index(0);
    set_position(-ground_offset());
    present(READY, 0.0, RIFLE);
    return true;
}

void Visual::sample_pose(std::string_view clip, double time) {
    if (!animator || !skeleton || !std::isfinite(time)) return;
    if (animation_fps > 0) time = std::floor(time * double(animation_fps) + 0.00001) / double(animation_fps);
    if (animator->get_assigned_animation() != clip && !animator->play(clip)) return;
    animator->seek(time, true);
    animator->pause();
    skeleton->force_update_all_bone_transforms();
}

}  // namespace qrv::rts
