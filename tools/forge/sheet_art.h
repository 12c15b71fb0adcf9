#pragma once
// The sprite sheets the rig's clips are measured on. Each frame is the rig itself, posed by the
// key its clip makes of that frame's sample and drawn as the game draws it, with the drawn details
// the rifle overlay and the gunner patches cut from it painted into the very shapes they cut: the
// sleeves, the backpack, the far hand on the fore-end and the shoulder cloth. So every measured
// point (muzzle, wrists, feet) and every cut rectangle holds by construction.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/render/image.h"

namespace qrv::forge {

class SheetArt {
  public:
    SheetArt() = delete;

    // One of the three rifle fire sheets ("qrv_fire_standing", "qrv_fire_kneeling",
    // "qrv_fire_prone"): one row of 128 x 128 frames.
    static Image fire_sheet(std::string_view clip_id);
    // The armed walk, three frames.
    static Image walking_sheet();
    // The lying machine gunner at the ready and in recoil: the British Lewis gunner (with the
    // shoulder cloth the gunner patch cuts) or the German MG 08/15 gunner.
    static Image prone_gunner_sheet(bool german);
    // The bare rig dressed as a German standing shooter, for the previews: the Mauser rifleman or the
    // MG 08/15 gunner at the hip. (The sheets themselves are baked from the rig art.)
    static Image german_cell(bool rifle);
    // The machine-gun muzzle flash: two frames side by side, the muzzle on each frame's left edge.
    static Image mg_flash();
    static constexpr int FLASH_FRAME_WIDTH = 16;
    static constexpr int FLASH_HEIGHT = 12;

    // Every sheet with its content path.
    static std::vector<std::pair<std::string, Image>> all();
    // For whoever paints: each sheet enlarged over the bare rig poses it came from, the measured
    // points marked (muzzle red, near wrist yellow, far wrist cyan).
    static std::vector<std::pair<std::string, Image>> previews(int scale);
};

}  // namespace qrv::forge
