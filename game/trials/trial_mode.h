#pragma once
// What a trial's mode object offers the trials controller. The controller makes the running trial's
// mode after laying the ground and the HUD, builds it, drives it from its physics step and asks it
// for its lines, its seats, its camera and its snapshot; a mode ends the trial through the
// controller's `finish`. A mode implements the operations its trial has; the rest keep these
// defaults. The offense has no mode: the controller lays it out itself.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/rect2.h"
#include "engine/core/variant.h"
#include "engine/core/vector2.h"

namespace qrv::trials {

class TrialMode {
  public:
    virtual ~TrialMode() = default;

    // After the ground and the HUD, before the squad.
    virtual void build() = 0;
    // Once the squad stands.
    virtual void setup() {}
    // One physics step; `started` is whether the trial's clock runs. Called from the first step when
    // `ticks_before_start`, else only while started.
    virtual void tick(double delta, bool started) = 0;
    virtual bool ticks_before_start() const { return false; }
    // The end: the mode's own actors stop.
    virtual void stop() {}
    // The attack order (the mass assault): true when any trooper received it.
    virtual bool start_attack() { return false; }

    virtual std::string objective() const = 0;
    // The mass assault's two barracks, by team: whether each has fallen.
    virtual std::array<bool, 2> bases_destroyed() const { return {false, false}; }
    // The defense's result line for a cause of its end.
    virtual std::string result_text(std::string_view cause) const { return std::string(cause); }
    // The metrics line, when the mode writes it.
    virtual std::optional<std::string> metrics() const { return std::nullopt; }
    // Where a squad seat starts, when the mode places the squad (world point).
    virtual std::optional<Vector2> spawn(int seat, int count) const {
        (void)seat;
        (void)count;
        return std::nullopt;
    }
    // The camera's world bounds, when the mode fixes them.
    virtual std::optional<Rect2> camera_bounds() const { return std::nullopt; }

    // Its record in the trials snapshot: the key, the host's state and a client's apply.
    virtual std::string_view snapshot_key() const { return {}; }
    virtual Variant snapshot() const { return {}; }
    virtual void apply_snapshot(const Variant& state) { (void)state; }
};

}  // namespace qrv::trials
