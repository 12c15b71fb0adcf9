// Arbitrary bytes through the value decoder into the zombie attack's readers, as a host reads a
// client's input and orders and a client reads the host's snapshot: whatever a reader takes must be
// whole, finite and inside its ranges.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/net/codec.h"
#include "game/zombies/report_bank.h"
#include "game/zombies/zombie_rows.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

bool finite(qrv::Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Used for a row read alone and for each one inside a snapshot, so both paths answer to the same
// limits.
void check_fighter(const qrv::zombies::ZombieFighterRow& f) {
    using qrv::zombies::ZombieFighterRow;
    if (!finite(f.position) || !finite(f.velocity) || !finite(f.aim)) fail("fighter point not finite");
    for (double v : {f.health, f.down_age, f.wanted_yaw})
        if (!std::isfinite(v)) fail("fighter real not finite");
    // The range is written as a negated "inside" test because NaN fails every comparison: here NaN
    // is caught, while "below 0 or above the maximum" would let it through.
    if (!(f.hit_glow >= 0.0 && f.hit_glow <= ZombieFighterRow::MAX_HIT_GLOW)) fail("hit glow out of range");
    if (!(f.raise_weight >= 0.0 && f.raise_weight <= 1.0)) fail("raise weight out of range");
    // The small slack allows for rounding in the wrap: a yaw 1e-10 past PI passes, one 1e-8 past
    // fails.
    if (std::abs(f.wanted_yaw) > ZombieFighterRow::PI + 1e-9) fail("yaw not wrapped");
    if (f.shots < 0) fail("negative shot count");
    if (f.entries != ZombieFighterRow::ENTRIES && f.entries != ZombieFighterRow::SHORT_ENTRIES) fail("row length");
    const int frame = f.fall_frame();
    if (frame < 0 || frame > 3) fail("fall frame out of range");
    // A row without throw figures skips this block, so its cooldown and target go unchecked. With
    // them, facing must be exactly -1 or 1, and both optional entries must be present before they
    // are dereferenced.
    if (auto t = f.throw_figures()) {
        if (!(t->elapsed >= -1.0 && t->elapsed <= 0.9) || (t->facing != -1.0 && t->facing != 1.0) ||
            !(t->stride >= -1.0 && t->stride <= 1.0))
            fail("throw out of range");
        if (!f.grenade_cooldown || !std::isfinite(*f.grenade_cooldown) || !f.throw_target || !finite(*f.throw_target))
            fail("throw without its entries");
    }
}

void check_zombie(const qrv::zombies::ZombieRow& z) {
    using qrv::zombies::ZombieRow;
    if (!finite(z.position)) fail("zombie position not finite");
    if (z.health < 0 || z.health > ZombieRow::HEALTH) fail("zombie health out of range");
    if (z.frame < 0 || z.frame >= ZombieRow::FRAMES) fail("zombie frame out of range");
    // The finite test comes first because a NaN would slip past the plain comparisons after it.
    // Red may reach 2, alpha only 1.
    if (!z.tint.is_finite() || z.tint.r < 0 || z.tint.r > 2 || z.tint.a < 0 || z.tint.a > 1) fail("tint out of range");
    if (!(z.opacity >= 0.0 && z.opacity <= 1.0)) fail("opacity out of range");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qrv::DecodeResult decoded = qrv::decode({data, size});
    if (!decoded.ok()) return 0;
    using namespace qrv::zombies;
    // Each reader gets the same decoded value and none excludes another, so one input may be taken
    // by several of them.
    if (auto f = ZombieFighterRow::read(decoded.value)) check_fighter(*f);
    if (auto z = ZombieRow::read(decoded.value)) check_zombie(*z);
    if (auto in = ZombieInput::read(decoded.value)) {
        // A move is at most one unit long, with slack for float rounding: (1, 0) passes, (1, 1)
        // with length 1.41 fails.
        if (!finite(in->move) || in->move.length() > 1.0001f || !finite(in->aim)) fail("input out of range");
        // A missing view is fine; one that is present needs both sides above zero.
        if (auto view = in->view_rect(); view && !(view->size.x > 0 && view->size.y > 0)) fail("empty view taken");
    }
    if (auto order = SupplyOrder::read(decoded.value, 1)) {
        if (order->tag != SupplyOrder::TAG || !finite(order->cell)) fail("order malformed");
    }
    // The value is tried as a snapshot for one seat and for three, and the fighter rows must match
    // the count asked for.
    for (size_t fighters : {size_t(1), size_t(3)}) {
        auto s = ZombieSnapshot::read(decoded.value, 1, fighters);
        if (!s) continue;
        // Both tests of elapsed are needed: the first catches negatives and NaN, the second
        // infinity.
        if (s->fighters.size() != fighters || s->wave < 1 || !(s->elapsed >= 0.0) || !std::isfinite(s->elapsed))
            fail("snapshot frame taken wrong");
        if (s->zombies.size() > ZombieSnapshot::MAX_ZOMBIES) fail("too many zombies");
        // A seat may hold no fighter, yet its empty slot still counts towards the size checked
        // above.
        for (const auto& f : s->fighters)
            if (f) check_fighter(*f);
        for (const auto& [id, z] : s->zombies) {
            if (id < 0) fail("negative zombie id");
            check_zombie(z);
        }
        if (s->audio.size() > ZombieSnapshot::MAX_AUDIO || s->reports.size() > ZombieSnapshot::MAX_REPORTS)
            fail("too many rows");
        for (const auto& a : s->audio)
            if (!(a.gain_db >= ZombieSnapshot::MIN_GAIN && a.gain_db <= ZombieSnapshot::MAX_GAIN)) fail("gain");
        // Seats count from 0, so with three fighters 0 to 2 pass and 3 fails.
        for (const auto& r : s->reports)
            if (r.seat < 0 || size_t(r.seat) >= fighters || !ReportBank::fires(r.weapon) ||
                !(r.pitch >= ZombieSnapshot::MIN_PITCH && r.pitch <= ZombieSnapshot::MAX_PITCH))
                fail("report out of range");
        // Headshots are either left out or given for every seat: with three fighters, sizes 0 and
        // 3 pass and 1 fails.
        if (!s->headshots.empty() && s->headshots.size() != fighters) fail("headshots not by seat");
        if (s->impact && (s->impact->direction.length() > 1.0001f || !finite(s->impact->at))) fail("impact");
        // What a client takes, a host writes the same again.
        if (!ZombieSnapshot::read(s->to_variant(), 1, fighters)) fail("a taken snapshot does not read back");
    }
    return 0;
}
