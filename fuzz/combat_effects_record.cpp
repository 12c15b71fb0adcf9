// Arbitrary bytes through the value decoder into the effects-record reader, as a client reads a
// host's record: every list within its cap, every number finite, every time above zero, every
// point inside the field, and a record written back from what was read reads the same again.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/net/codec.h"
#include "game/combat/effects_record.h"

namespace {

using qrv::combat::EffectsRecord;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Both reads in the entry point and check_point share this rectangle, so the reader and the check
// agree on the field.
constexpr qrv::Rect2 WORLD{-810.0f, -1740.0f, 4850.0f, 2590.0f};

// The finite test is needed for NaN, which would slip through the four comparisons because each of
// them is false for it.
void check_point(qrv::Vector2 p) {
    qrv::Rect2 field = WORLD.grow(EffectsRecord::POINT_MARGIN);
    if (!p.is_finite() || p.x < field.position.x || p.y < field.position.y || p.x > field.end().x ||
        p.y > field.end().y)
        fail("point outside the field");
}

// Durations pass MIN_TIME as the lower bound and ages pass 0, since an effect that has just begun
// has age 0. The negated comparisons make NaN fail.
void check_time(float t, float low) {
    if (!(t >= low) || !(t <= EffectsRecord::MAX_TIME)) fail("time out of range");
}

template <class List>
void check_count(const List& list) {
    if (list.size() > EffectsRecord::MAX_ROWS) fail("more rows than the cap");
}

void check(const EffectsRecord::Lists& l) {
    check_count(l.rounds);
    for (const auto& r : l.rounds) {
        check_point(r->origin);
        check_point(r->end);
        // Each component is bounded by itself, not the length: (1, 1) passes although it is about
        // 1.41 long.
        if (!r->direction.is_finite() || std::abs(r->direction.x) > 1.0f || std::abs(r->direction.y) > 1.0f)
            fail("direction out of range");
        check_time(r->travel_time, EffectsRecord::MIN_TIME);
        check_time(r->age, 0.0f);
    }
    // These four lists have the same type, so one loop over their addresses covers them all.
    for (const auto* arcs : {&l.shells, &l.mortar_rounds, &l.grenades, &l.medkit_throws}) {
        check_count(*arcs);
        for (const auto& a : *arcs) {
            check_point(a->origin);
            check_point(a->landing);
            check_time(a->flight_time, EffectsRecord::MIN_TIME);
            check_time(a->age, 0.0f);
            // Exact comparison works here because 1 and -1 have exact float forms; anything
            // between them is an error.
            if (a->throw_side != 1.0f && a->throw_side != -1.0f) fail("throw side not a side");
        }
    }
    check_count(l.medkit_pulses);
    for (const auto& p : l.medkit_pulses) check_point(p->landing), check_time(p->age, 0.0f);
    check_count(l.mortar_flashes);
    for (const auto& f : l.mortar_flashes) check_point(f.origin), check_time(f.age, 0.0f);
    check_count(l.explosions);
    for (const auto& x : l.explosions) {
        check_point(x.center);
        check_time(x.age, 0.0f);
        if (!(x.size >= 0.0f && x.size <= EffectsRecord::MAX_EXPLOSION_SIZE)) fail("explosion size out of range");
        // The frame time must equal one of the two constants exactly, not merely lie between them.
        if (x.frame_time != qrv::combat::Explosion::FRAME_TIME && x.frame_time != qrv::combat::Explosion::HEAVY_FRAME_TIME)
            fail("unknown flash frame time");
    }
    check_count(l.smoke);
    for (const auto& p : l.smoke) {
        check_point(p.origin);
        check_time(p.life, EffectsRecord::MIN_TIME);
        check_time(p.age, 0.0f);
        if (!p.drift.is_finite() || !(p.size >= 0.0f && p.size <= EffectsRecord::MAX_PUFF_SIZE) ||
            !std::isfinite(p.phase))
            fail("puff out of range");
    }
    check_count(l.cases);
    for (const auto& c : l.cases) {
        check_point(c.ground);
        check_time(c.age, 0.0f);
        if (!(c.height >= 0.0f && c.height <= EffectsRecord::MAX_CASE_HEIGHT) || !std::isfinite(c.angle))
            fail("case out of range");
    }
}

// Sums the rows of all ten lists. A list added to Lists must be added here and in check to be
// covered.
size_t total(const EffectsRecord::Lists& l) {
    return l.rounds.size() + l.shells.size() + l.mortar_rounds.size() + l.grenades.size() + l.medkit_throws.size() +
           l.medkit_pulses.size() + l.mortar_flashes.size() + l.explosions.size() + l.smoke.size() + l.cases.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qrv::DecodeResult decoded = qrv::decode({data, size});
    if (!decoded.ok()) return 0;
    const qrv::Dictionary* record = decoded.value.get_if<qrv::Dictionary>();
    // Input that decodes to something other than a dictionary is not a record, and ends the run
    // without failure.
    if (!record) return 0;
    EffectsRecord::Lists lists = EffectsRecord::read(*record, WORLD);
    check(lists);
    // Writes the accepted lists and reads them back with the same field, so rows that passed once
    // must be accepted again.
    EffectsRecord::Lists again = EffectsRecord::read(EffectsRecord::write(lists, {}), WORLD);
    check(again);
    // Compares the summed row counts: 5 rows read first and 4 after the round trip would abort.
    // The values of the second read are held to their ranges by check above.
    if (total(again) != total(lists)) fail("a record written from what was read reads differently");
    return 0;
}
