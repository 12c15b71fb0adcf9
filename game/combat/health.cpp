/*
 * Checks amounts before they reach health, so the stored values stay finite. A hit passes the
 * state checks, then takes the default, then cover, and is subtracted last.
 */
#include "game/combat/health.h"

#include <algorithm>
#include <cmath>

#include "game/combat/infantry_cover.h"

namespace qrv::combat {

namespace {

bool positive(float v) {
    return std::isfinite(v) && v > 0.0f;
}

}  // namespace

Health::Health(float full, float default_hit)
    : health_(positive(full) ? full : 1.0f), max_health_(health_), default_hit_(positive(default_hit) ? default_hit : 1.0f) {}

Health::Hit Health::take(float damage, InfantryCover* cover) {
    if (!std::isfinite(damage) || damage < 0.0f || downed_ || invulnerable) return Hit::IGNORED;
    if (damage == 0.0f) damage = default_hit_;
    if (cover) damage = cover->reduce_damage(damage);
    // Tested again because cover has changed the amount since the first check: a hit of 10 at
    // cover level 2 arrives here as 5.
    if (!positive(damage)) return Hit::IGNORED;
    health_ = std::max(0.0f, health_ - damage);
    if (health_ > 0.0f) return Hit::WOUNDED;
    downed_ = true;
    return Hit::DOWNED;
}

bool Health::heal(float amount) {
    if (downed_ || !positive(amount) || health_ >= max_health_) return false;
    // The minimum also catches a sum that overflows to infinity, which ends at max_health_.
    health_ = std::min(health_ + amount, max_health_);
    return true;
}

void Health::set_max_health(float full) {
    if (!positive(full)) return;
    max_health_ = full;
    health_ = full;
}

void Health::revive() {
    health_ = max_health_;
    downed_ = false;
}

void Health::set_health(float value) {
    if (!std::isfinite(value)) return;
    health_ = std::clamp(value, 0.0f, max_health_);
}

}  // namespace qrv::combat
