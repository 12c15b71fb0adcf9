#pragma once
// The health of one hit receiver on foot or on tracks: how much it has of how much it can have,
// whether it is down and the hit it takes when a weapon names none. The fighter, the squadmate, the
// enemy rifleman, the emplacement crew and the tank each hold one and add only what they do about
// a wound or a fall. Health stays within 0 … max_health; only a hit reaches 0, and exactly one hit
// reports the fall; a downed receiver takes no hits and no heals until it is revived.
#include <cstdint>

namespace qrv::combat {

class InfantryCover;

class Health {
  public:
    // What one hit did.
    enum class Hit : uint8_t { IGNORED, WOUNDED, DOWNED };

    // Full health `full` (a positive finite amount, else 1) and the default hit `default_hit`.
    Health(float full, float default_hit);

    float health() const { return health_; }
    float max_health() const { return max_health_; }
    bool downed() const { return downed_; }
    float default_hit() const { return default_hit_; }
    bool full() const { return health_ >= max_health_; }
    // health / max_health, 0 … 1.
    float fraction() const { return health_ / max_health_; }

    // Hits are ignored while set (briefings, holds, labs); heals still land.
    bool invulnerable = false;

    // Takes a hit of `damage`: 0 is the default hit; a negative or non-finite damage, a downed or an
    // invulnerable receiver take nothing. With `cover` the damage is first cut by it (and only then,
    // so a hit that is ignored never makes the cover look around).
    [[nodiscard]] Hit take(float damage, InfantryCover* cover = nullptr);
    // Heals up to full; false, changing nothing, when downed, at full or for no positive amount.
    [[nodiscard]] bool heal(float amount);

    // Full health of a new size, healed to it (a team's durability, a reinforcement); a size that is
    // not positive and finite is refused.
    void set_max_health(float full);
    // Back on its feet at full health (respawns).
    void revive();
    // The state as another source has it, without a hit: a peer's row, a scripted scene. Health is
    // kept within 0 … max_health; a non-finite value leaves it unchanged.
    void set_health(float value);
    void set_downed(bool down) { downed_ = down; }

  private:
    float health_;
    float max_health_;
    float default_hit_;
    bool downed_ = false;
};

}  // namespace qrv::combat
