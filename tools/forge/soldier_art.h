#pragma once
// The cut-out soldier's pictures: the British parts atlas, the German unarmed atlas of the same
// layout with its own head, and the lying body of the prone sheets. Every piece is painted facing right, as
// the rig shows it, inside the atlas rectangle the parts table gives it (mirrored pieces are stored flipped).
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
    // The lying body the prone rifle sheet shows where the rig's prone torso piece is cut from
    // (the size of that region), in British khaki or German field grey.
    static Image prone_torso(bool german);
};

}  // namespace qrv::forge
