#pragma once
// Draws the parts-atlas rig, posed by a clip key, on the CPU exactly as the game's rig places its
// pieces (same pieces, places, turns, mirroring, depths and tree order), so a sheet drawn from it
// shows every bone where the key puts it and the points measured on the sheet hold by construction.
#include <bitset>
#include <vector>

#include "engine/core/transform2d.h"
#include "engine/render/image.h"
#include "game/rig/joint.h"
#include "game/rig/rifle.h"

namespace qrv::forge {

class PosedRig {
  public:
    PosedRig() = delete;

    struct Dress {
        const Image* atlas = nullptr;
        const Image* weapon = nullptr;  // drawn with its grip pixel on the weapon bone's grip point
        Vector2 weapon_grip{15, 8};
        // The torso shortened to the sheets' poses and the far glove under it.
        bool fitted = true;
        // The prone torso piece in place of the torso.
        const Image* prone_torso = nullptr;
        // Bones whose atlas pieces are not drawn (the sheet paints its own there).
        rig::PerJoint<bool> bare{};
        // The far forearm shows the whole atlas forearm with its glove (the lying gunner's patch).
        bool whole_far_forearm = false;
    };
    // A picture of its own pinned to a bone: texel (0, 0) at `local` of the bone.
    struct Extra {
        const Image* image;
        rig::Joint joint;
        Transform2D local;
        int depth;
    };

    // The rig posed by `pose` (rig-space bone frames) drawn into a transparent picture of `size`,
    // the rig's root at `origin`.
    static Image draw(const rig::PerJoint<Transform2D>& pose, const Dress& dress,
                      const std::vector<Extra>& extras = {}, Vector2 origin = rig::Rifle::ART_ORIGIN,
                      Vector2i size = {128, 128});
    // The rest offsets of the parts-atlas rig.
    static rig::PerJoint<Vector2> atlas_rest();
};

}  // namespace qrv::forge
