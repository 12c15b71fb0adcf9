#pragma once
// How the fighter moves: its speed at full input, the side it faces, its run-cycle phase, a trip that
// freezes it and the road that keeps it to horizontal input. Facing is +1 or −1; the phase stays
// within 0 … 3 (the run sheet's frame is its integer part).
namespace qrv::combat {

class FighterMovement {
  public:
    static constexpr float STRIDE_CYCLE = 3.0f;

    // Pixels per second at full movement input (scenes set 60 … 260).
    float run_speed = 158.0f;
    // +1 looks right, −1 left.
    float facing = 1.0f;
    // Run-cycle phase, 0 ≤ stride < 3.
    float stride = 0.0f;
    // Seconds the fighter stays frozen after being tripped.
    float stumble_left = 0.0f;
    // Vertical movement input is dropped.
    bool horizontal_only = false;

    // Faces the side of `x`: right for 0 and above, left below.
    void face(float x) { facing = x < 0.0f ? -1.0f : 1.0f; }
    // Moves the run-cycle phase on by `distance` pixels at `rate` phase per pixel.
    void advance_stride(float distance, float rate);
    // Counts a trip down by `delta`, not below 0; true while it still freezes the fighter.
    bool stumble(float delta);
    // Standing fresh on `side` (respawn).
    void reset(float side);
};

}  // namespace qrv::combat
