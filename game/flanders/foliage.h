#pragma once
// The vegetation layer of a Flanders map. For now it holds its class-level plant frames: the 18
// small pixel-art clumps (grass, reeds, flowered grass, wheat, poppies, wildflowers) every plant
// sprite is drawn from, painted blade by blade from one seeded generator so no plant image ships and
// every peer paints the same frames. The frames share one picture, so a field of plants batches into
// a few draw calls.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/rect2.h"
#include "engine/core/vector2.h"
#include "engine/render/image.h"
#include "engine/render/node2d.h"
#include "engine/render/texture2d.h"

namespace qrv {
class ImageTexture;
class RandomNumberGenerator;
}  // namespace qrv

namespace qrv::flanders {

// One plant frame: a region of the shared frame picture, its label and its own pixels.
struct PlantFrame {
    TextureRef texture;  // the picture every frame of one set shares
    Rect2 region;        // this frame's pixels in it
    std::string label;   // "Poppies", "Wildflowers", or empty
    Image image;         // GRASS_SIZE pixels
};

class Foliage : public Node2D {
  public:
    static constexpr Vector2i GRASS_SIZE{24, 30};
    static constexpr int GRASS_FRAMES = 18;
    static constexpr int POPPY_FRAME = 12;
    static constexpr int WILDFLOWER_FRAME = 15;
    static constexpr uint64_t FRAME_SEED = 5811;
    static constexpr std::array<const char*, 5> GRASS_PALETTE = {"424d2e", "556139", "63753c", "738548",
                                                                 "909b54"};
    static constexpr std::array<const char*, 5> REED_PALETTE = {"394c32", "536b39", "658147", "82924c",
                                                                "a6a25b"};
    static constexpr std::array<const char*, 5> WHEAT_PALETTE = {"585333", "847641", "ab914d", "c7a960",
                                                                 "e3c880"};
    // Shadow, petal, light per row: rows 0-2 poppies, 3-5 wildflowers.
    static constexpr std::array<std::array<const char*, 3>, 6> FLOWER_PALETTES = {{
        {"77292e", "d24b44", "f77b62"},
        {"8e2b36", "e8574b", "fb8266"},
        {"8b3838", "c9453b", "ed6950"},
        {"a99264", "e7dcb5", "fff1d0"},
        {"93683d", "e0b855", "f7d985"},
        {"665081", "a68bbb", "d0b8d9"},
    }};
    // Transparent pixels between frames in the shared picture, so a scaled plant never samples its
    // neighbour.
    static constexpr int FRAME_GAP = 2;

    Foliage();
    std::string_view get_class() const override { return "Foliage"; }

    // The 18 frames in frame order, painted afresh from FRAME_SEED on every call (all sets are equal).
    static std::vector<PlantFrame> _grass_frames();
    // Painting steps: the stems, leaves and heads of one flower frame; one pixel, ignored outside
    // GRASS_SIZE.
    static void _draw_flowers(Image& image, RandomNumberGenerator& generator,
                              const std::array<const char*, 3>& palette, bool poppies);
    static void _pixel(Image& image, int x, int y, const Color& colour);
};

}  // namespace qrv::flanders
