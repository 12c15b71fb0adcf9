#pragma once
// Pictures of the forged models as the model sprites see them: an offscreen view with the soldier
// camera (30° above the horizon, looking along +x at the chest), ambient light and a sun, one clip
// pose with one prop at the hand socket. For `forge --preview` and the forge's render tests.
#include <string>
#include <vector>

#include "engine/core/vector2.h"
#include "engine/render/image.h"

namespace qrv {
class Renderer;
class ModelScene;
}  // namespace qrv

namespace qrv::forge {

class ModelPreview {
  public:
    ModelPreview() = delete;

    struct Shot {
        std::string clip;
        double time = 0.0;
        float yaw = 0.0f;   // about y; 0 faces screen right
        std::string prop;   // the prop node shown at the socket ("" none)
    };
    // The picture (empty on the null device). `camera_width` in metres across the picture.
    static Image render(Renderer& renderer, const ModelScene& model, const Shot& shot, Vector2i size,
                        float camera_width = 2.48f);
    // Where the model's origin shows in such a picture.
    static Vector2 ground_point(Vector2i size, float camera_width = 2.48f);
    // Every forged model in a few poses and facings, enlarged, by file name.
    static std::vector<std::pair<std::string, Image>> previews(Renderer& renderer);
};

}  // namespace qrv::forge
