/*
 * Fetches the waiting recruit's picture from a pose bank, created on demand, and dresses marchers
 * through a static helper that needs no node.
 */
#include "game/trials/march_art.h"

#include "game/combat/runner.h"
#include "game/rig/pose_bank.h"

namespace qrv::trials {

void MarchArt::_enter_tree() {
    // Entering the tree again keeps the picture.
    if (recruit_idle) return;
    auto* bank = get_node_as<rig::PoseBank>("Poses");
    if (!bank) bank = add_child(std::make_unique<rig::PoseBank>("Poses"));
    recruit_idle = bank->texture_for("enfield", rig::PoseBank::Pose::STAND, 0);
}

void MarchArt::track(combat::Runner& soldier, bool officer) {
    soldier.set_campaign_role(officer ? OFFICER_LOADOUT : RIFLEMAN_LOADOUT);
    soldier.enable_rig_art();
}

}  // namespace qrv::trials
