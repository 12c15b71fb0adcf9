#pragma once
// The one material every barbed-wire section of a game is drawn with ("props/wire_pixel_material":
// the parameters "pixel_size" and "pixel_strength"), so a level's tuning keys change all of them at
// once. Kept by the game, made on first use.
#include <memory>

namespace qrv {
class Node;
class ShaderMaterial;
}  // namespace qrv

namespace qrv::battle {

class WirePixelMaterial {
  public:
    static constexpr const char* SHADER_ID = "props/wire_pixel_material";
    static constexpr float DEFAULT_PIXEL_SIZE = 1.05f;
    static constexpr float DEFAULT_STRENGTH = 1.0f;

    // The game's material (null outside a game, or when the shader cannot be read).
    static const std::shared_ptr<ShaderMaterial>& of(const Node& any);

    std::shared_ptr<ShaderMaterial> material;
};

}  // namespace qrv::battle
