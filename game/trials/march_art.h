#pragma once
// The arcade march's art: officers (with the revolver) and followers (with the rifle) dressed in
// bone-rig art, and the picture of a recruit waiting on the road, a standing rifleman rendered once
// by the shared pose cache.
#include <memory>

#include "engine/render/node2d.h"
#include "engine/render/texture2d.h"

namespace qrv::combat {
class Runner;
}

namespace qrv::trials {

class MarchArt : public Node2D {
  public:
    // The loadouts that dress a marcher: the revolver of the medic's kit, the plain rifle.
    static constexpr int OFFICER_LOADOUT = 2;
    static constexpr int RIFLEMAN_LOADOUT = 5;

    MarchArt() : Node2D("MarchArt") {}
    std::string_view get_class() const override { return "MarchArt"; }

    // Dresses a British soldier of the march: the revolver for an officer, else the rifle.
    static void track(combat::Runner& soldier, bool officer = false);

    TextureRef recruit_idle;

  protected:
    void _enter_tree() override;
};

}  // namespace qrv::trials
