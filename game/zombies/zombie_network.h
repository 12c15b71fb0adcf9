#pragma once
// The replication of an online zombie attack. It keeps the battle node's ready handshake, load
// time-out, restart and advance, epoch tests, input timing, sound recording and smoothing, and
// carries the mode's own payloads: clients send their input with their view of the field and their
// supply orders; the host sends the zombie snapshot. Only the host simulates; a client draws what
// the snapshots say.
//
// Every value a peer sends is tested for its exact kind (an integer is no real, a real no integer)
// and clamped before use; a malformed snapshot, row or order is dropped without a reply.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/variant.h"
#include "engine/core/vector2.h"
#include "game/battle/coop_battle.h"
#include "game/battle/snapshot_record.h"
#include "game/zombies/zombie_rows.h"

namespace qrv::zombies {

class zombie_attack;

class zombie_network : public battle::CoopBattle {
  public:
    static constexpr double SNAPSHOT_STEP = 0.08;
    // What a snapshot loses first when it outgrows a frame: the effects, the sounds, the weapon
    // reports, then the fading corpses; never the fighters, the supply or a standing zombie.
    static const std::vector<battle::SnapshotRecord::TrimStep>& trim_order();

    zombie_network();
    std::string_view get_class() const override { return "zombie_network"; }

    // ---- Replaced operations ----
    void send_player_input(const Array& packet) override;
    double snapshot_interval() const override { return SNAPSHOT_STEP; }
    void receive(shell::PacketKind kind, const Variant& data, int sender) override;
    void receive_input(combat::Runner* remote, const Variant& data) override;
    battle::SnapshotRecord write_snapshot() override;
    bool apply_snapshot(const Dictionary& state) override;
    battle::BattleSnapshot::TrimReport trim_snapshot(battle::SnapshotRecord& record, size_t budget) override;

    // ---- Own operations ----
    void apply_fighter(size_t index, const ZombieFighterRow& row);
    void apply_zombies(const Dictionary& rows);
    void apply_local_headshot(const ZombieSnapshot& snapshot);
    void play_audio(const ZombieSnapshot& snapshot);
    void play_weapon_reports(const ZombieSnapshot& snapshot);

    // Client: an order for the host's supply.
    void send_order(const SupplyOrder& order);

    // Looking in.
    int get_orders_taken() const { return orders_taken_; }
    int get_snapshots_refused() const { return snapshots_refused_; }

  private:
    zombie_attack* field() const;
    void take_order(const Variant& data, int sender);

    int orders_taken_ = 0;
    int snapshots_refused_ = 0;
};

}  // namespace qrv::zombies
