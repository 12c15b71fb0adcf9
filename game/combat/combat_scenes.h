#pragma once
// The combat kit's own scenes: the props battle levels place ("props/sandbag_cover_2x1",
// "props/medkit"), the soldiers ("scenes/runner", "scenes/rifleman", "scenes/ally_rifleman") and
// the pixel-camera frame of every gameplay scene ("dev/pixel_camera/...").
namespace qrv {
class SceneRegistry;
}

namespace qrv::combat {

void register_combat_scenes(SceneRegistry& registry);

}  // namespace qrv::combat
