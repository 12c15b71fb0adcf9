/*
 * Runs a single throw as a clock: start sets it to 0, advance moves it and reports the release,
 * and recovery or cancel puts it back to −1.
 */
#include "game/combat/fighter_throws.h"

#include <algorithm>

#include "game/rig/battle_throw.h"

namespace qrv::combat {

void FighterThrows::start(Vector2 target, float facing, float stride_phase) {
    // Copied here, so a later change of medic does not alter the throw under way.
    throw_underfoot = medic;
    throw_facing = facing;
    throw_target = target;
    throw_stride = stride_phase;
    throw_elapsed = 0.0;
    grenade_cooldown = item_cooldown();
}

bool FighterThrows::advance(double delta) {
    if (!running()) return false;
    const double before = throw_elapsed;
    throw_elapsed = rig::BattleThrow::advance(throw_elapsed, delta);
    // Worked out before recovery overwrites the clock with −1.
    const bool released = rig::BattleThrow::releases(before, throw_elapsed, throw_underfoot);
    if (rig::BattleThrow::recovered(throw_elapsed, throw_underfoot)) throw_elapsed = -1.0;
    return released;
}

void FighterThrows::cancel() {
    throw_elapsed = -1.0;
    throw_held = false;
}

void FighterThrows::cool(float delta) {
    // When medic turns false, a medkit's 6 s left drops to the grenade's 3 s at the next call.
    grenade_cooldown = std::clamp(grenade_cooldown - delta, 0.0f, item_cooldown());
}

void FighterThrows::reset() {
    cancel();
    grenade_cooldown = 0.0f;
}

}  // namespace qrv::combat
