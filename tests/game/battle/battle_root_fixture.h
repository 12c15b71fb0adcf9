#pragma once
// A small battle root that plays online: the battle effects, a fighter for each of three seats,
// and a CoopBattle when the session is online. The host's restart moves every peer to the next
// round (or to the next map when one is set); a client's restart only asks for it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/node2d.h"
#include "engine/scene/scene_tree.h"
#include "game/battle/battlefield.h"
#include "game/battle/coop_battle.h"
#include "game/combat/gun_effects.h"
#include "game/combat/medkit.h"
#include "game/combat/runner.h"
#include "game/shell/coop.h"
#include "game/shell/core/relay.h"

namespace battle_test {

class FixtureBattle : public qrv::Node2D, public qrv::battle::Battlefield {
  public:
    bool hold = false;
    bool finished = false;
    int restarts = 0;
    std::string next_map;
    qrv::combat::GunEffects* effects = nullptr;
    std::vector<qrv::combat::Runner*> seats;
    qrv::battle::CoopBattle* sync = nullptr;
    // Makes the replication node (a test's subclass); empty: the plain one.
    std::function<std::unique_ptr<qrv::battle::CoopBattle>()> make_sync;

    FixtureBattle() { set_name("FixtureBattle"); }
    std::string_view get_class() const override { return "FixtureBattle"; }

    qrv::Node2D& battle_root() override { return *this; }
    void set_opening_hold(bool on) override { hold = on; }
    qrv::combat::GunEffects* gun_effects() override { return effects; }
    bool battle_finished() const override { return finished; }
    qrv::combat::Runner* local_fighter() override {
        qrv::shell::Coop* coop = qrv::shell::Coop::of(this);
        int seat = coop ? coop->seat : 0;
        return seat >= 0 && size_t(seat) < seats.size() ? seats[size_t(seat)] : nullptr;
    }
    std::vector<qrv::Node2D*> fighters() override { return {seats.begin(), seats.end()}; }
    qrv::combat::DepotCamera* camera() override { return nullptr; }
    std::string next_campaign_map() const override { return next_map; }

    void restart_battle() override {
        qrv::shell::Coop* coop = qrv::shell::Coop::of(this);
        if (!coop || !sync) return;
        if (!coop->authority) {
            coop->send(qrv::shell::Relay::REQUEST_PACKET, qrv::Variant(coop->epoch));
            return;
        }
        if (!sync->advance(next_map)) return;
        ++restarts;
        qrv::SceneTree* tree = get_tree();
        if (next_map.empty()) {
            call_deferred([tree] { tree->reload_current_scene(); });
        } else {
            coop->load_campaign_map(next_map);
        }
    }

  protected:
    void _ready() override {
        effects = make_child<qrv::combat::GunEffects>();
        // A pickup dropped before the match began: only the host's may heal.
        auto* drops = make_child<qrv::Node2D>("MedkitDrops");
        drops->add_child(qrv::combat::Medkit::make());
        qrv::shell::Coop* coop = qrv::shell::Coop::of(this);
        for (int seat = 0; seat < 3; ++seat) {
            std::unique_ptr<qrv::combat::Runner> made = qrv::combat::Runner::make();
            made->set_name("Seat" + std::to_string(seat));
            made->set_position({300.0f + 80.0f * float(seat), 400.0f});
            made->remote.controlled = coop && coop->authority && seat != 0;
            seats.push_back(add_child(std::move(made)));
        }
        if (coop && coop->online) {
            auto node = make_sync ? make_sync() : std::make_unique<qrv::battle::CoopBattle>();
            node->depot = this;
            sync = add_child(std::move(node));
        }
    }
};

}  // namespace battle_test
