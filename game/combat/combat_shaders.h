#pragma once
// The combat kit's shaders ("scripts/occluded_silhouette", "dev/pixel_camera/compensate"), read
// by id through the content of the game that holds the node (a node in no tree yet reads the
// packaged folder). Each caller keeps what it loaded for its own life.
#include <memory>
#include <string_view>

namespace qrv {
class Node;
class Shader;
}  // namespace qrv

namespace qrv::combat {

// Null, with a warning in the log, when the shader cannot be read.
std::shared_ptr<Shader> load_combat_shader(const Node& node, std::string_view id);

}  // namespace qrv::combat
