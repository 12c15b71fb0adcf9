#pragma once
// The fighter's throws: what it throws (a medic a medkit underhand, anyone else a grenade overhand),
// whether it may, the cooldown between two throws and the one throw that may run. A throw runs from
// `start` to its recovery end and releases its item once on the way; the cooldown runs from the start
// of the throw and stays within 0 … item_cooldown.
#include "engine/core/vector2.h"

namespace qrv::combat {

class FighterThrows {
  public:
    static constexpr float GRENADE_COOLDOWN = 3.0f;
    static constexpr float MEDKIT_COOLDOWN = GRENADE_COOLDOWN * 2.0f;
    static constexpr float READY_EPSILON = 0.000001f;

    // Throws medkits underhand instead of grenades.
    bool medic = false;
    // May throw at all (modes that ration or forbid throws).
    bool grenade_unlocked = true;
    // Seconds until the next throw.
    float grenade_cooldown = 0.0f;
    // The local throw button is held (the throw preview shows).
    bool throw_held = false;
    // The running throw: its clip clock (−1 when none runs), whether it is underhand, where it aims,
    // its stride phase 0 … 1 when made running (−1 standing) and the facing it is made with.
    double throw_elapsed = -1.0;
    bool throw_underfoot = false;
    Vector2 throw_target;
    float throw_stride = -1.0f;
    float throw_facing = 1.0f;

    float item_cooldown() const { return medic ? MEDKIT_COOLDOWN : GRENADE_COOLDOWN; }
    bool running() const { return throw_elapsed >= 0.0; }
    // The cooldown is over (a throw this close to its end is accepted).
    bool ready() const { return grenade_cooldown <= READY_EPSILON; }
    // Cooldown left as the preview shows it: 0 once ready.
    float cooldown_left() const { return ready() ? 0.0f : grenade_cooldown; }

    // Starts a throw toward `target` made with `facing` at stride phase `stride_phase` (−1 standing);
    // the cooldown starts with it.
    void start(Vector2 target, float facing, float stride_phase);
    // The clock moves on by `delta` seconds of real time; true in the step that releases the item.
    // At the recovery end the throw is over.
    bool advance(double delta);
    // Ends a running throw without a release and lets go of the button (downing, a prop taken up).
    void cancel();
    // Counts the cooldown down by `delta`, not below 0.
    void cool(float delta);
    // Back to no throw, no button, no cooldown (respawn).
    void reset();
};

}  // namespace qrv::combat
