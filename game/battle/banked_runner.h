#pragma once
// Shows a fighter to the shared pose bank: a child node of the fighter that answers the bank's
// questions from the fighter's own fields, and hands the bank's weapon points back to the fighter,
// so a crowd of British reinforcements is drawn from cached rig poses instead of one rig each.
#include <string_view>

#include "engine/scene/node.h"
#include "game/rig/pose_bank_soldier.h"

namespace qrv::combat {
class Runner;
}

namespace qrv::rig {
class PoseBank;
}

namespace qrv::battle {

class BankedRunner : public Node, public rig::PoseBankSoldier {
  public:
    BankedRunner();
    std::string_view get_class() const override { return "BankedRunner"; }

    // Adds the link under `fighter` and registers it with `bank`; the fighter's shots then start
    // from the bank's weapon points. Null when the fighter has no art yet.
    static BankedRunner* attach(combat::Runner& fighter, rig::PoseBank& bank);

    Node* soldier_node() override;
    Node2D* art() override;
    Sprite2D* sprite() override;
    std::string_view campaign_weapon() const override;
    bool use_rifle() const override;
    rig::RigArt* rig_art() const override;
    rig::RigArt* temporary_throw_art() const override;
    bool downed() const override;
    const Texture2D* run_sheet() const override;
    const Texture2D* run_fire_sheet() const override;

  private:
    combat::Runner* fighter() const;
    const Texture2D* sheet(std::string_view path) const;
};

}  // namespace qrv::battle
