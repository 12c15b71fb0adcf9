#pragma once
// The four Flanders tree pictures the vegetation layer stands on their feet: two round-headed
// willows (variants 0 and 1) and two tall poplars (2 leaning left, 3 upright). Every picture is
// TREE_SIZE with the trunk's foot on pixel (176, 308). The poplars' trunks run through the branch
// skeleton points the leaf-loss art paints over, and their crowns cover its leaf clusters and the
// window the crown debris is cut from. Bark is reddish brown (red well above green) and leaves green
// (green at least red), so the leaf-loss art can tell them apart; everything carries a one-pixel
// dark outline and light from the upper left.
#include <map>
#include <string>

#include "engine/core/vector2.h"
#include "engine/render/image.h"

namespace qrv::forge {

class FlandersTreeArt {
  public:
    FlandersTreeArt() = delete;

    static constexpr Vector2i TREE_SIZE{352, 320};
    static constexpr Vector2i FOOT{176, 308};

    static Image tree(int variant);

    static std::map<std::string, Image> all();
};

}  // namespace qrv::forge
