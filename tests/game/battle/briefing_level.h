#pragma once
// A battle root with only what the briefing reads: a hero and the squad, a camera, a tank and
// barracks (each optional); it remembers and counts the opening holds.
#include <string>
#include <utility>
#include <vector>

#include "engine/render/node2d.h"
#include "game/battle/battlefield.h"

namespace battle_test {

class BriefingLevel : public qrv::Node2D, public qrv::battle::Battlefield, public qrv::battle::BattleObjectives {
  public:
    bool held = false;
    int holds = 0;
    qrv::combat::Runner* hero = nullptr;
    std::vector<qrv::Node2D*> squad;  // the fighters by seat
    qrv::combat::DepotCamera* cam = nullptr;
    qrv::battle::tank_boss* boss = nullptr;
    std::vector<qrv::battle::destructible_barracks*> camps;

    explicit BriefingLevel(std::string name = "Level") : qrv::Node2D(std::move(name)) {}

    qrv::Node2D& battle_root() override { return *this; }
    void set_opening_hold(bool hold) override {
        held = hold;
        ++holds;
    }
    qrv::combat::GunEffects* gun_effects() override { return nullptr; }
    bool battle_finished() const override { return false; }
    qrv::combat::Runner* local_fighter() override { return hero; }
    std::vector<qrv::Node2D*> fighters() override { return squad; }
    qrv::combat::DepotCamera* camera() override { return cam; }
    qrv::battle::tank_boss* tank() override { return boss; }
    std::vector<qrv::battle::destructible_barracks*> barracks() override { return camps; }
};

}  // namespace battle_test
