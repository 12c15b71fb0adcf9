#pragma once
// A quick look at the parts atlas assembled in its rest pose, for whoever paints the pieces: the
// pieces drawn the way the rig draws them (by depth, then in bone order), enlarged. Not content.
#include <vector>

#include "engine/render/image.h"

namespace qrv::forge {

class RigPreview {
  public:
    RigPreview() = delete;
    static Image rest_pose(const Image& atlas, const Image& weapon, int scale);
    // Pictures stacked top to bottom on a ground-coloured sheet, enlarged.
    static Image sheet(const std::vector<Image>& pictures, int scale);
};

}  // namespace qrv::forge
