#pragma once
// The artillery range online: keeps two or three ranges the same over the session's packet channel,
// on the common match rules (readiness, the round counter, the load time-out, the advance). The host
// (seat 0) moves every player from the clients' input and runs the barrage and the fire lines; the
// clients send movement and requests and replay the host's snapshot: the barrage clock and count,
// the fire line's number, seed, count and state, and the players' positions and velocities. Shell
// positions never travel: every peer computes them from the barrage seed and the line's seed.
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/core/variant.h"
#include "engine/core/vector2.h"
#include "engine/scene/node.h"
#include "game/shell/core/relay.h"
#include "game/shell/match_sync.h"

namespace qrv::flanders {

class Artillery;

class artillery_network : public Node {
  public:
    static constexpr double INPUT_STEP = 0.05;
    static constexpr double SNAPSHOT_STEP = 0.1;
    static constexpr double READY_STEP = 0.3;
    static constexpr double LOAD_TIMEOUT = 30.0;
    static constexpr double REMOTE_INPUT_TIME = 0.3;
    static constexpr double FOLLOW_RATE = 25.0;
    static constexpr const char* TIMEOUT_TEXT = "Не все игроки загрузили полигон.";
    static constexpr const char* RESTART = "restart";
    static constexpr const char* FIRE_LINE = "fire_line";

    static shell::MatchSync::Timing timing();

    artillery_network();
    ~artillery_network() override;
    std::string_view get_class() const override { return "artillery_network"; }

    // The range this node keeps in step.
    ObjectId field;
    bool live = false;
    // Client: the last position the host reported, by seat.
    std::vector<Vector2> target_positions;

    // The host's snapshot: [epoch, barrage clock, barrage count, player rows, fire-line row].
    Variant snapshot() const;
    // The client's input: [epoch, move vector].
    Variant input() const;
    // The snapshot's shape as a client takes it: five entries, a finite real clock, an integer
    // count, exactly one row per player and an array for the fire line.
    bool accepts_snapshot(const Variant& payload) const;

    void request_restart();
    void request_fire_line();
    // Host: everyone to the next round now.
    void restart_all();
    // The next round on this peer: not live, and the range reloads.
    void reload_range();
    void receive(shell::PacketKind kind, const Variant& payload, int sender);

    shell::MatchSync* sync() const { return sync_.get(); }

  protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;

  private:
    Artillery* range() const;
    void go_live();
    void apply_snapshot(const Variant& payload);
    void take_input(int seat, const Variant& payload);

    std::unique_ptr<shell::MatchSync> sync_;
    bool reloading_ = false;
};

}  // namespace qrv::flanders
