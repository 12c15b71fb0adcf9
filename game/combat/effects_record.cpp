/*
 * Turns the lists of live effects into positional rows and reads such a record back into lists.
 * Writing goes through a Sink, so one walk over the lists can serve different targets;
 * DictionarySink is the one that builds a Dictionary. Reading drops rows of the wrong length,
 * replaces unusable entries and clamps numbers. Both directions agree only by entry order, so a
 * changed row has to change in write, in read and in the field list that gives its length. Frame
 * times and throw styles travel in side lists matched to their rows by index.
 */
#include "game/combat/effects_record.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/io/integral_value.h"

namespace qrv::combat {

namespace {

constexpr float TAU = 6.28318530717959f;
// Bits combined into one integer per arc: 3 means underfoot and a negative throw_side, 0 means
// neither.
constexpr int UNDERHAND_STYLE = 1;
constexpr int LEFTWARD_STYLE = 2;

Variant real(float v) {
    return Variant(double(v));
}

// Reads the entries of one row: an entry is taken only when it is of the field's own kind (a
// point, a real, a flag; an integer is not a real) and finite, and is then clamped.
class RowReader {
  public:
    // Keeps a reference to the row and checks no index, so it belongs inside an each_row callback,
    // where the row is alive and its length already matched.
    RowReader(const Array& row, Rect2 bounds) : row_(row), bounds_(bounds) {}

    Vector2 point(size_t i, Vector2 fallback = {}) const {
        const Vector2* v = row_[i].get_if<Vector2>();
        // The fallback is clamped as well: with bounds starting at (100, 100), a bad entry with
        // the default fallback becomes (100, 100), not (0, 0).
        Vector2 p = v && v->is_finite() ? *v : fallback;
        return {std::clamp(p.x, bounds_.position.x, bounds_.end().x),
                std::clamp(p.y, bounds_.position.y, bounds_.end().y)};
    }
    Vector2 vector(size_t i, float limit) const {
        const Vector2* v = row_[i].get_if<Vector2>();
        if (!v || !v->is_finite()) return {};
        // Limits each axis on its own: with limit 1, (3, -0.5) becomes (1, -0.5), so the direction
        // can change and the length can exceed the limit.
        return {std::clamp(v->x, -limit, limit), std::clamp(v->y, -limit, limit)};
    }
    float number(size_t i, float low, float high, float fallback = 0.0f) const {
        // The fallback goes through the clamp too, so an unusable entry whose low bound is above
        // zero reads as that bound.
        double taken = finite_real(row_[i]).value_or(double(fallback));
        return float(std::clamp(taken, double(low), double(high)));
    }
    bool flag(size_t i) const {
        const bool* v = row_[i].get_if<bool>();
        return v && *v;
    }

  private:
    const Array& row_;
    Rect2 bounds_;
};

// Calls `read` for each row of `key` that is an array of exactly `fields` entries, up to the cap.
template <class Read>
void each_row(const Dictionary& record, std::string_view key, size_t fields, Rect2 bounds, Read read) {
    const Array* rows = record.get(Variant(key)).get_if<Array>();
    if (!rows) return;
    // The cap counts rows looked at, not rows accepted, so malformed ones among the first MAX_ROWS
    // use up places.
    size_t count = std::min(rows->size(), EffectsRecord::MAX_ROWS);
    for (size_t r = 0; r < count; ++r) {
        const Array* row = (*rows)[r].get_if<Array>();
        // An exact length match is what lets the callbacks index entries without further checks.
        if (!row || row->size() != fields) continue;
        read(RowReader(*row, bounds));
    }
}

void read_arcs(const Dictionary& record, std::string_view key, Rect2 bounds,
               std::vector<std::shared_ptr<ArcShot>>& out) {
    out.clear();
    each_row(record, key, std::size(EffectsRecord::ARC_FIELDS), bounds, [&](const RowReader& row) {
        auto arc = std::make_shared<ArcShot>();
        arc->origin = row.point(0);
        arc->landing = row.point(1);
        arc->flight_time = row.number(2, EffectsRecord::MIN_TIME, EffectsRecord::MAX_TIME);
        arc->age = row.number(3, 0.0f, EffectsRecord::MAX_TIME);
        out.push_back(std::move(arc));
    });
}

void apply_styles(const Variant& value, std::vector<std::shared_ptr<ArcShot>>& items) {
    const Array* styles = value.get_if<Array>();
    // Styles pair with arcs by index. If one of five grenade rows was dropped, five styles face
    // four arcs and the whole list is ignored, rather than giving arcs their neighbour's style.
    if (!styles || styles->size() != items.size()) return;
    for (size_t i = 0; i < items.size(); ++i) {
        const int64_t* style = (*styles)[i].get_if<int64_t>();
        // Only the four combinations of the two bits count; with anything else that arc keeps its
        // defaults while the rest are still read.
        if (!style || *style < 0 || *style > 3) continue;
        items[i]->underfoot = (*style & UNDERHAND_STYLE) != 0;
        items[i]->throw_side = (*style & LEFTWARD_STYLE) != 0 ? -1.0f : 1.0f;
    }
}

// Builds the record as a Dictionary of arrays.
class DictionarySink : public EffectsRecord::Sink {
  public:
    // A pointer into the map being written stays valid until that map's next entry.
    void list(std::string_view key) override {
        // Replaces whatever the key held and keeps a pointer to the stored array, so later rows
        // land in the record directly.
        Variant& slot = current()[Variant(std::string(key))];
        slot = Variant(Array{});
        list_ = slot.get_if<Array>();
    }
    // Needs an earlier call to list, because list_ starts out null.
    void row(std::initializer_list<Variant> entries) override { list_->push_back(Variant(Array(entries))); }
    void value(const Variant& entry) override { list_->push_back(entry); }
    void map(std::string_view key) override {
        Variant& slot = current()[Variant(std::string(key))];
        slot = Variant(Dictionary{});
        maps_.push_back(slot.get_if<Dictionary>());
    }
    void end_map() override { maps_.pop_back(); }

    Dictionary record;

  private:
    // Entries go into the innermost open map, or into the record itself when none is open, so each
    // map call needs its end_map.
    Dictionary& current() { return maps_.empty() ? record : *maps_.back(); }
    std::vector<Dictionary*> maps_;
    Array* list_ = nullptr;
};

void write_styles(const std::vector<std::shared_ptr<ArcShot>>& items, EffectsRecord::Sink& out) {
    // Follows the same order as the arcs' own rows, since reading matches the two by position.
    for (const auto& item : items)
        out.value(Variant(int64_t((item->underfoot ? UNDERHAND_STYLE : 0) + (item->throw_side < 0.0f ? LEFTWARD_STYLE : 0))));
}

}  // namespace

Dictionary EffectsRecord::write(const Lists& e, Array blast_marks) {
    DictionarySink sink;
    write(e, blast_marks, sink);
    // A member of a local is not moved implicitly on return; without std::move the whole
    // Dictionary would be copied.
    return std::move(sink.record);
}

// Calls follow a fixed pattern: list opens a key, and the rows or values after it belong to that
// key until the next list.
void EffectsRecord::write(const Lists& e, const Array& blast_marks, Sink& out) {
    out.list("rounds");
    for (const auto& r : e.rounds)
        out.row({Variant(r->origin), Variant(r->end), Variant(r->direction), real(r->travel_time), real(r->age),
                 Variant(r->impact), Variant(r->impact_spawned), Variant(r->rifle), Variant(r->swept),
                 Variant(r->sniper)});
    const std::pair<const char*, const std::vector<std::shared_ptr<ArcShot>>*> arcs[] = {
        {"shells", &e.shells}, {"mortar_rounds", &e.mortar_rounds}, {"grenades", &e.grenades},
        {"medkit_throws", &e.medkit_throws}};
    for (const auto& [key, list] : arcs) {
        out.list(key);
        for (const auto& a : *list) out.row({Variant(a->origin), Variant(a->landing), real(a->flight_time), real(a->age)});
    }
    out.list("medkit_pulses");
    for (const auto& p : e.medkit_pulses) out.row({Variant(p->landing), real(p->age)});
    out.list("mortar_flashes");
    for (const auto& f : e.mortar_flashes) out.row({Variant(f.origin), real(f.age)});
    out.list("explosions");
    for (const auto& x : e.explosions) out.row({Variant(x.center), real(x.size), real(x.age)});
    out.list("smoke");
    for (const auto& p : e.smoke)
        out.row({Variant(p.origin), Variant(p.drift), real(p.life), real(p.size), real(p.phase), real(p.age),
                 Variant(p.dust)});
    out.list("cases");
    for (const auto& c : e.cases) out.row({Variant(c.ground), real(c.height), real(c.angle), real(c.age)});
    out.list("blast_marks");
    for (const Variant& mark : blast_marks) out.value(mark);
    out.list("blast_frames");
    // Kept apart from the explosion rows, which stay at three entries.
    for (const auto& x : e.explosions) out.value(real(x.frame_time));
    // The nested map lets the styles reuse the keys of the arc lists without overwriting them.
    out.map("throw_styles");
    out.list("grenades");
    write_styles(e.grenades, out);
    out.list("medkit_throws");
    write_styles(e.medkit_throws, out);
    out.end_map();
}

EffectsRecord::Lists EffectsRecord::read(const Dictionary& record, Rect2 world) {
    Lists e;
    // Points may lie up to POINT_MARGIN outside the world before they are pulled in.
    const Rect2 bounds = world.grow(POINT_MARGIN);

    e.rounds.clear();
    each_row(record, "rounds", std::size(ROUND_FIELDS), bounds, [&](const RowReader& row) {
        auto r = std::make_shared<Round>();
        r->origin = row.point(0);
        r->end = row.point(1);
        r->direction = row.vector(2, 1.0f);
        r->travel_time = row.number(3, MIN_TIME, MAX_TIME);
        r->age = row.number(4, 0.0f, MAX_TIME);
        r->impact = row.flag(5);
        r->impact_spawned = row.flag(6);
        r->rifle = row.flag(7);
        r->swept = row.flag(8);
        r->sniper = row.flag(9);
        e.rounds.push_back(std::move(r));
    });
    read_arcs(record, "shells", bounds, e.shells);
    read_arcs(record, "mortar_rounds", bounds, e.mortar_rounds);
    read_arcs(record, "grenades", bounds, e.grenades);
    read_arcs(record, "medkit_throws", bounds, e.medkit_throws);
    e.medkit_pulses.clear();
    each_row(record, "medkit_pulses", std::size(PULSE_FIELDS), bounds, [&](const RowReader& row) {
        // A pulse reuses ArcShot but carries only its landing point and age; the other fields keep
        // their defaults.
        auto pulse = std::make_shared<ArcShot>();
        pulse->landing = row.point(0);
        pulse->age = row.number(1, 0.0f, MAX_TIME);
        e.medkit_pulses.push_back(std::move(pulse));
    });
    e.mortar_flashes.clear();
    each_row(record, "mortar_flashes", std::size(FLASH_FIELDS), bounds, [&](const RowReader& row) {
        e.mortar_flashes.push_back({row.point(0), row.number(1, 0.0f, MAX_TIME)});
    });
    e.explosions.clear();
    each_row(record, "explosions", std::size(EXPLOSION_FIELDS), bounds, [&](const RowReader& row) {
        Explosion x;
        x.center = row.point(0);
        x.size = row.number(1, 0.0f, MAX_EXPLOSION_SIZE);
        x.age = row.number(2, 0.0f, MAX_TIME);
        e.explosions.push_back(x);
    });
    e.smoke.clear();
    each_row(record, "smoke", std::size(PUFF_FIELDS), bounds, [&](const RowReader& row) {
        Puff p;
        p.origin = row.point(0);
        p.drift = row.vector(1, MAX_SPEED);
        p.life = row.number(2, MIN_TIME, MAX_TIME);
        p.size = row.number(3, 0.0f, MAX_PUFF_SIZE);
        p.phase = row.number(4, 0.0f, TAU);
        p.age = row.number(5, 0.0f, MAX_TIME);
        p.dust = row.flag(6);
        e.smoke.push_back(p);
    });
    e.cases.clear();
    each_row(record, "cases", std::size(CASE_FIELDS), bounds, [&](const RowReader& row) {
        // Drift, spin, speed, bounces and scale are not in the row, so a case read here has the
        // struct's defaults, such as an up_speed of 85.
        Casing c;
        c.ground = row.point(0);
        c.height = row.number(1, 0.0f, MAX_CASE_HEIGHT);
        c.angle = row.number(2, -TAU, TAU);
        c.age = row.number(3, 0.0f, MAX_TIME);
        e.cases.push_back(c);
    });

    // Only the heavy flash's longer frame comes across; everything else keeps the usual one.
    if (const Array* frames = record.get("blast_frames").get_if<Array>(); frames && frames->size() == e.explosions.size())
        for (size_t i = 0; i < frames->size(); ++i) {
            const double* f = (*frames)[i].get_if<double>();
            // The tolerance absorbs float widening: 0.15f becomes roughly 0.150000006 as a double,
            // so both that and a plain 0.15 match.
            if (f && std::abs(*f - double(Explosion::HEAVY_FRAME_TIME)) < 1e-6) e.explosions[i].frame_time = Explosion::HEAVY_FRAME_TIME;
        }
    // Has to run after the arc lists are filled, as styles only alter arcs that already exist.
    if (const Dictionary* styles = record.get("throw_styles").get_if<Dictionary>()) {
        apply_styles(styles->get("grenades"), e.grenades);
        apply_styles(styles->get("medkit_throws"), e.medkit_throws);
    }
    return e;
}

}  // namespace qrv::combat
