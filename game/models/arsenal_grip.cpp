/*
 * Fits one soldier's hand pose to several weapons and shapes the grenade throw. class_pose turns a
 * reference weapon's markers into a scaled target, and prop_fit scales another weapon of that
 * class to meet it, so the pose has to be built first. stats gathers the fire figures that arm
 * writes onto a fighter. The throw functions blend through smoothstep, and nothing here keeps
 * state between calls.
 */
#include "game/models/arsenal_grip.h"

#include <algorithm>
#include <cmath>

#include "game/combat/runner.h"

namespace qrv::models {

namespace {

float ratio(float wanted, float own) { return std::abs(own) > 1e-6f ? wanted / own : 1.0f; }

}  // namespace

double ArsenalGrip::smoothstep(double a, double b, double x) {
    // Equal edges would divide by zero below, so they act as a hard step: x at or past the edge
    // gives 1.
    if (b == a) return x < a ? 0.0 : 1.0;
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

int64_t ArsenalGrip::reference(int64_t weapon) {
    // The check also guards the table index, so an unknown weapon gives −1 like a class without a
    // reference.
    if (!Gear::is_weapon(weapon)) return -1;
    return GRIP_REFERENCE[size_t(Gear::GRIPS[size_t(weapon)])];
}

Vector3 ArsenalGrip::reference_size(int64_t weapon) {
    if (weapon == Gear::id(Gear::ENFIELD)) return {1.18f, 1.14f, 0.91f};
    if (weapon == Gear::id(Gear::AUTO5)) return {1.32f, 1.24f, 0.84f};
    return {1, 1, 1};
}

Vector3 ArsenalGrip::fore_end(int64_t weapon, Vector3 support) {
    if (!Gear::is_weapon(weapon)) return support;
    const Gear::Grip grip = Gear::GRIPS[size_t(weapon)];
    return grip == Gear::RIFLE || grip == Gear::SHOTGUN ? support + LONG_GUN_FORE_END : support;
}

std::optional<ArsenalGrip::GripPose> ArsenalGrip::class_pose(Gear::Grip grip, const Markers& m) {
    const int64_t ref = GRIP_REFERENCE[size_t(grip)];
    if (ref < 0 || !m.support || !m.muzzle || !m.rear) return std::nullopt;
    const Vector3 s = reference_size(ref);
    // prop_fit draws the reference weapon itself at reference_size, so its markers take the same
    // scale here. The fore-end shift is added before scaling and grows with it.
    return GripPose{fore_end(ref, *m.support) * s, *m.muzzle * s, *m.rear * s};
}

Transform3D ArsenalGrip::prop_fit(int64_t weapon, const Markers& own, const std::optional<GripPose>& pose) {
    // The offset is the scaled handle point negated, so the handle lands on the socket origin: x
    // is 1.7 × 0.032 − 0.0544 = 0.
    if (weapon == Gear::id(Gear::SPADE))
        return Transform3D(Basis::from_scale(Vector3{1, 1, 1} * SPADE_SCALE), SPADE_HANDLE * -SPADE_SCALE);
    if (!Gear::is_weapon(weapon) || reference(weapon) == weapon || reference(weapon) < 0 || !pose || !own.muzzle ||
        !own.support)
        return Transform3D(Basis::from_scale(reference_size(weapon)), {});
    const Vector3 own_fore = fore_end(weapon, *own.support);
    // An own muzzle at y 0.10 and a class muzzle at 0.12 give a y scale of 1.2.
    const Vector3 scale{ratio(pose->muzzle.x, own.muzzle->x), ratio(pose->muzzle.y, own.muzzle->y),
                        ratio(pose->support.z, own_fore.z)};
    return Transform3D(Basis::from_scale(scale), {});
}

ArsenalGrip::Stats ArsenalGrip::stats(int64_t weapon, double colt_interval) {
    if (!Gear::is_weapon(weapon)) weapon = Gear::id(Gear::COLT);
    const size_t w = size_t(weapon);
    Stats s;
    s.interval = weapon == Gear::id(Gear::COLT) ? colt_interval : Gear::INTERVALS[w];
    s.damage = int(Gear::DAMAGE[w]);
    s.pellets = int(Gear::PELLETS[w]);
    s.reach = weapon == Gear::id(Gear::COLT) ? double(combat::Runner::REVOLVER_REACH) : REACHES[w];
    return s;
}

void ArsenalGrip::arm(combat::Runner& fighter, int64_t weapon, double colt_interval) {
    const Stats s = stats(weapon, colt_interval);
    fighter.weapon.sidearm_interval = float(s.interval);
    fighter.weapon.sidearm_hit_damage = s.damage;
    fighter.weapon.sidearm_pellets = s.pellets;
    fighter.weapon.sidearm_reach = float(s.reach);
    fighter.weapon.cooldown = std::min(fighter.weapon.cooldown, float(s.interval));
}

Vector3 ArsenalGrip::throw_wrist_offset(double t, float outward) {
    Vector3 offset;
    // Written as a negation so that a NaN time also takes the first key.
    if (!(t > THROW_KEYS.front().time)) {
        offset = THROW_KEYS.front().offset;
    } else if (t >= THROW_KEYS.back().time) {
        offset = THROW_KEYS.back().offset;
    } else {
        for (size_t i = 0; i + 1 < THROW_KEYS.size(); ++i) {
            const ThrowKey& a = THROW_KEYS[i];
            const ThrowKey& b = THROW_KEYS[i + 1];
            // Spans include their start and exclude their end, so one span matches. At t = 0.14,
            // halfway from 0.08 to 0.2, the blend is 0.5 and z is 0.095.
            if (t < a.time || t >= b.time) continue;
            offset = a.offset.lerp(b.offset, float(smoothstep(a.time, b.time, t)));
            break;
        }
    }
    offset.x *= outward;
    return offset;
}

// The product is 0.5 at t = 0.08, 1 from 0.16 to 0.65, and 0.5 again at 0.775.
double ArsenalGrip::throw_weight(double t) { return smoothstep(0, 0.16, t) * (1.0 - smoothstep(0.65, 0.9, t)); }

}  // namespace qrv::models
