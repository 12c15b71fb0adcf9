#pragma once
// The shading lab's native-pixel comparison pictures: the flat-art soldier, the sandbags and the
// crates redrawn at 1, 1.55 and 2 screen pixels a texel, each covering its object's picture on
// screen, sampled from the forged pictures the game draws them with.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/image.h"

namespace qrv::forge {

class ForgeOutput;

class NativeCompareArt {
  public:
    NativeCompareArt() = delete;

    // A forged picture by content path, if it was made.
    using Find = std::function<std::optional<Image>(const std::string&)>;
    // Content path -> picture, made from the forged pictures `find` gives (the soldier's sheet is
    // one of the flat sheets, baked after the rest).
    static std::map<std::string, Image> all(const Find& find);
    // Looks in the baked sheets first, then in the forge's other pictures.
    static Find in(const ForgeOutput& made, const std::vector<std::pair<std::string, Image>>& sheets);
    // `source` drawn with `origin` on the object's position at `scale` screen pixels a pixel,
    // resampled to texels of `step` screen pixels over the box from `offset`, `covered` big.
    static Image resample(const Image& source, Vector2 origin, float scale, float step, Vector2 offset, Vector2 covered);
};

}  // namespace qrv::forge
