#pragma once
// The combat kit's shaders ("scripts/occluded_silhouette", "dev/pixel_camera/compensate"), read
// from the game's content folder by id. Each caller keeps what it loaded for its own life.
#include <memory>
#include <string_view>

namespace qrv {
class Shader;
}

namespace qrv::combat {

// Null, with a warning in the log, when the content or the shader cannot be read.
std::shared_ptr<Shader> load_combat_shader(std::string_view id);

}  // namespace qrv::combat
