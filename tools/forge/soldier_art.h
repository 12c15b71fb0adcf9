#pragma once
// The cut-out soldier's pictures: the British parts atlas, the German unarmed atlas of the same
// layout with its own head, and the piece of the prone rifle sheet that the prone torso is cut
// from. Every piece is painted facing right, as the rig shows it, inside the atlas rectangle the
// parts table gives it (mirrored pieces are stored flipped).
#include "engine/render/image.h"

namespace qrv::forge {

class SoldierArt {
  public:
    SoldierArt() = delete;

    static constexpr int ATLAS_WIDTH = 144;
    static constexpr int ATLAS_HEIGHT = 164;

    static Image british_atlas();
    static Image german_atlas();
    // The German unarmed soldier's head, drawn facing right (not mirrored), 16 x 16.
    static Image german_head();
    // The prone rifle sheet, three 128 x 128 frames in a row; so far only the region of the first
    // frame that the prone torso is cut from is painted.
    static Image prone_sheet();
};

}  // namespace qrv::forge
