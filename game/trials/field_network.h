#pragma once
// The replication node of an online trial. It keeps the battle node's ready handshake, input
// channel, interpolation and rows, and differs in what it carries: a snapshot every 0.1 s holding
// the trials record (the troopers as a paged, compressed roster, the effects culled to what the
// humans can see, the controller's round state), the trials requests in place of a restart request,
// and the trials form of the advance.
//
// The troop roster goes out a page per snapshot: a pass of pages from row 0 to the roster's end,
// numbered by a revision. A client removes the troopers a pass did not name only when it received
// that pass whole, so a lost page costs at most a pass of stale troopers.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/core/variant.h"
#include "game/battle/coop_battle.h"
#include "game/trials/field_rows.h"
#include "game/trials/wall_battle.h"

namespace qrv::combat {
class Runner;
}

namespace qrv::trials {

class FieldBattle;

class FieldNetwork : public battle::CoopBattle {
  public:
    static constexpr double SNAPSHOT_STEP = 0.1;
    static constexpr size_t FORCE_PAGE = TroopPage::PAGE_ROWS;
    static constexpr size_t MAX_PAGE_BYTES = TroopPage::MAX_PAGE_BYTES;
    static constexpr float EFFECTS_RADIUS = 720.0f;
    static constexpr size_t MAX_NEAR_EFFECTS = 144;
    static constexpr size_t MAX_MORTAR_ROUNDS = 64;
    // The most troopers a client makes from pages: the largest roster a host fields, both armies
    // full and as many fallen still lying on the field.
    static constexpr size_t MAX_FORCES = 2 * 2 * size_t(WallBattle::MAX_ARMY);

    FieldNetwork();
    std::string_view get_class() const override { return "FieldNetwork"; }

    // ---- Host ----
    size_t force_offset = 0;
    std::vector<ObjectId> force_page_roster;
    int64_t force_revision = 0;
    // ---- Client ----
    int64_t troop_scan = -1;
    int64_t troop_offset = -1;
    std::set<std::string, std::less<>> troop_seen;

    double snapshot_interval() const override { return SNAPSHOT_STEP; }
    void receive(shell::PacketKind kind, const Variant& data, int sender) override;
    battle::SnapshotRecord write_snapshot() override;
    bool apply_snapshot(const Dictionary& state) override;

    // The next troop page of the host's pass.
    Array troop_page();
    void apply_troops(const Variant& page);

    // Client: a request [epoch, command] to the host.
    void send_command(const Variant& command);
    // Host, once: the round goes up by 1, every client is told the trial and this peer opens it.
    bool advance_to(int trial);

    // Looking in.
    int get_commands_taken() const { return commands_taken_; }

  protected:
    void _unhandled_input(InputEvent& event) override;

  private:
    FieldBattle* field() const;
    // The march's run frame of a pose row (entry 8 of a 3-frame sheet) as the marcher's stride.
    static void take_march_stride(combat::Runner& marcher, const Array& pose_row);
    void take_command(const FieldCommand& command, int sender);
    void write_effects(battle::SnapshotRecord& out);

    int commands_taken_ = 0;
    bool moved_on_ = false;
};

}  // namespace qrv::trials
