#pragma once
// Rear life online, for two or three players: seat 0 simulates everything; clients send their
// movement and their requests (a swing toward a point, the context action) and show the host's
// players, struck trees and train. It speaks the session's packet channel directly, under the
// shared match rules (readiness, the load time-out, the round tag), and never restarts or moves the
// round on.
//
// The host's snapshot is [epoch, player rows, tree rows, train row]: every player, the row of every
// tree struck so far and the whole train row, so a lost snapshot needs no repair.
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/variant.h"
#include "engine/scene/node.h"
#include "game/shell/core/relay.h"

namespace qrv::shell {
class MatchSync;
}

namespace qrv::flanders {

class Fields;

class rear_life_network : public Node {
  public:
    static constexpr double INPUT_STEP = 0.05;
    static constexpr double SNAPSHOT_STEP = 0.1;
    static constexpr double READY_STEP = 0.35;
    static constexpr double LOAD_TIMEOUT = 15.0;
    static constexpr float REMOTE_INPUT_TIME = 0.3f;
    static constexpr double FOLLOW_RATE = 25.0;
    static constexpr const char* TIMEOUT_TEXT = "Не все игроки загрузили «Тыловую жизнь».";
    static constexpr const char* INTERACT = "train_interact";

    rear_life_network();
    ~rear_life_network() override;
    std::string_view get_class() const override { return "rear_life_network"; }

    // The mode's root, set before the node enters the scene.
    ObjectId field;
    // Where the host last put each seat (clients ease their players toward it).
    std::vector<Vector2> received_positions;

    bool is_live() const;
    // The local player's requests: the host acts at once, a client sends them. Nothing before live.
    void request_chop(Vector2 aim);
    void request_interact();

    // The host's record, and one game frame from the session.
    Array snapshot() const;
    void receive(shell::PacketKind kind, const Variant& payload, int sender);
    // Whether a client takes a snapshot of this shape (the round aside).
    bool snapshot_shape_ok(const Variant& payload) const;

  protected:
    void _ready() override;
    void _physics_process(double delta) override;
    void _process(double delta) override;

  private:
    Fields* fields() const;
    Variant input_row() const;
    void apply_snapshot(const Array& items);

    std::unique_ptr<shell::MatchSync> sync_;
    bool connected_ = false;
};

}  // namespace qrv::flanders
