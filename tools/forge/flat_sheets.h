#pragma once
// The fighters' and enemy soldiers' flat sprite sheets, baked from the game's own rig art: each frame
// is the canvas of a RigArt (or of the pose bank's fall renderer) presented in that sheet pose and
// drawn by a CPU device, cut at the sheet frame (canvas = sheet + (72, 19)). So a flat soldier and a
// rig-drawn one show the same pixels, and the weapon points and feet the game reads from the sheets
// hold by construction. German sheets are dressed from the German parts atlas and head, and the few
// British cloth pieces cut from British sheets (sleeves, walking legs) are recoloured to field grey.
//
// The pictures the rig is dressed with are read from the content folder (QRV_CONTENT_DIR), so the
// rest of the content must be written first.
#include <string>
#include <utility>
#include <vector>

#include "engine/render/image.h"

namespace qrv::forge {

class FlatSheets {
  public:
    FlatSheets() = delete;

    static constexpr int FRAME = 128;

    // Every baked sheet with its content path.
    static std::vector<std::pair<std::string, Image>> bake();
    // What the game reads from the sheets: frame counts and cell size, an opaque muzzle where the
    // flat-sheet weapon mount puts it, the standing soles on one line, and the lying soldier of the
    // last fall frame inside the region cut from it. One text per problem.
    static std::vector<std::string> check(const std::vector<std::pair<std::string, Image>>& sheets);
    // Khaki, puttee and helmet colours to their field-grey, leather and spiked-helmet steps.
    static void to_field_grey(Image& image);
};

}  // namespace qrv::forge
