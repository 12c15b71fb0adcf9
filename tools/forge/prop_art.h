#pragma once
// Pictures of the small battle props: the 2 × 1 sandbag post and the first-aid kit.
#include <map>
#include <string>

#include "engine/core/vector2.h"
#include "engine/render/image.h"

namespace qrv::forge {

class PropArt {
  public:
    PropArt() = delete;

    // 72 × 52; the footprint's centre (the prop's origin) on the post's PICTURE_ORIGIN.
    static Image sandbags();
    // 14 × 11, drawn centred.
    static Image medkit();

    static std::map<std::string, Image> all();

    // Lays a soft contact shadow under the opaque picture: an ellipse of partial alpha.
    static void contact_shadow(Image& img, Vector2 center, Vector2 radius);
};

}  // namespace qrv::forge
