#pragma once
// Model-rendered art whose pose travels in the battle snapshot by its unit's name: the host asks
// for the row, every client shows the unit as a replica of it. The campaign infantry art derives
// from it; the snapshot finds it as the unit's child "CampaignInfantry".
#include "engine/core/variant.h"

namespace qrv::models {

class NetworkPosedArt {
  public:
    static constexpr const char* CHILD_NAME = "CampaignInfantry";

    virtual ~NetworkPosedArt() = default;

    // The unit's 9-entry row.
    virtual Array network_pose() const = 0;
    // Shows the unit as a replica of a peer's row; anything but a valid row (none included) is
    // ignored.
    virtual void apply_network_pose(const Variant& row) = 0;
};

}  // namespace qrv::models
