/*
 * Converts the zombie mode's messages to Variants and back. Four tables of field descriptors each
 * feed a RowLayout, which does the shared work in both directions; some read methods then add what
 * a table does not hold, such as wrapping a yaw or shortening a move. ZombieSnapshot builds on the
 * fighter and zombie layouts but packs sounds, reports, headshots and the impact by hand, so their
 * entry order must agree between its to_variant and its read. Raw entries are judged later, by
 * throw_figures and view_rect. The snapshot and order readers compare the epoch with the caller's
 * round before decoding the contents.
 */
#include "game/zombies/zombie_rows.h"

#include <algorithm>
#include <cmath>

#include "game/zombies/report_bank.h"

namespace qrv::zombies {

namespace {

bool finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Gives a point only when both coordinates are finite and within WORLD_LIMIT either way. One
// outside is refused, not clamped, because a clamped position would be a different place.
std::optional<Vector2> point(const Variant& v) {
    const Vector2* p = v.get_if<Vector2>();
    if (!p || !finite(*p) || std::abs(p->x) > WORLD_LIMIT || std::abs(p->y) > WORLD_LIMIT) return std::nullopt;
    return *p;
}

// Takes a stored double only: an integer 3 is refused where 3.0 is accepted, and so are NaN and
// the infinities, which would otherwise pass through later clamps or spoil comparisons.
std::optional<double> real(const Variant& v) {
    const double* d = v.get_if<double>();
    if (!d || !std::isfinite(*d)) return std::nullopt;
    return *d;
}

std::optional<int64_t> integer(const Variant& v) {
    const int64_t* i = v.get_if<int64_t>();
    return i ? std::optional<int64_t>(*i) : std::nullopt;
}

// Shortens a vector to the given length and keeps its direction: (3, 4) with length 1 has l = 5
// and becomes (0.6, 0.8). Shorter vectors come back unchanged, so a zero vector never reaches the
// division.
Vector2 limited(Vector2 v, float length) {
    const float l = v.length();
    return l > length ? v * (length / l) : v;
}

using FighterField = shell::RowField<ZombieFighterRow>;
// The order here is the order on the wire. The three throw entries stand last so that a row cut to
// SHORT_ENTRIES loses just them; a new field among the first ten would shift what older rows mean.
// throw_state is raw, and its kind is tested in throw_figures.
constexpr FighterField FIGHTER_FIELDS[] = {
    FighterField::point("position", &ZombieFighterRow::position, WORLD_LIMIT),
    FighterField::point("velocity", &ZombieFighterRow::velocity, WORLD_LIMIT),
    FighterField::real_field("health", &ZombieFighterRow::health),
    FighterField::real_field("down_age", &ZombieFighterRow::down_age),
    FighterField::real_field("hit_glow", &ZombieFighterRow::hit_glow, 0.0, ZombieFighterRow::MAX_HIT_GLOW),
    FighterField::real_field("wanted_yaw", &ZombieFighterRow::wanted_yaw),
    FighterField::real_field("raise_weight", &ZombieFighterRow::raise_weight, 0.0, 1.0),
    FighterField::flag_field("trigger_active", &ZombieFighterRow::trigger_active),
    FighterField::point("aim", &ZombieFighterRow::aim, WORLD_LIMIT),
    FighterField::integer_field("shots", &ZombieFighterRow::shots),
    FighterField::raw_field("throw_state", &ZombieFighterRow::throw_state),
    FighterField::optional_real("grenade_cooldown", &ZombieFighterRow::grenade_cooldown, 0.0, 0.0),
    FighterField::optional_point("throw_target", &ZombieFighterRow::throw_target, WORLD_LIMIT),
};
// Ties the table to the constant that throw_figures compares row lengths with; a field added to
// one alone stops the build.
static_assert(std::size(FIGHTER_FIELDS) == ZombieFighterRow::ENTRIES);

using ZombieField = shell::RowField<ZombieRow>;
// The frame is a zero-based index, hence the bound FRAMES - 1: 23 * 25 = 575 cells give 0 to 574.
// Health is an integer here, unlike the real health of a fighter row.
constexpr ZombieField ZOMBIE_FIELDS[] = {
    ZombieField::point("position", &ZombieRow::position, WORLD_LIMIT),
    ZombieField::integer_field("health", &ZombieRow::health, 0, ZombieRow::HEALTH),
    ZombieField::integer_field("frame", &ZombieRow::frame, 0, ZombieRow::FRAMES - 1),
    ZombieField::tint("tint", &ZombieRow::tint, 2.0),
    ZombieField::real_field("opacity", &ZombieRow::opacity, 0.0, 1.0),
};
static_assert(std::size(ZOMBIE_FIELDS) == ZombieRow::ENTRIES);

using InputField = shell::RowField<ZombieInput>;
// The epoch is an ordinary entry here: ZombieInput::read hands it on without comparing it, so a
// caller that cares about the round has to do that itself.
constexpr InputField INPUT_FIELDS[] = {
    InputField::integer_field("epoch", &ZombieInput::epoch),
    InputField::point("move", &ZombieInput::move, WORLD_LIMIT),
    InputField::point("aim", &ZombieInput::aim, WORLD_LIMIT),
    InputField::flag_field("fire", &ZombieInput::fire),
    InputField::flag_field("tap", &ZombieInput::tap),
    InputField::flag_field("grenade", &ZombieInput::grenade),
    InputField::flag_field("assisted", &ZombieInput::assisted),
    InputField::raw_field("view", &ZombieInput::view),
};
static_assert(std::size(INPUT_FIELDS) == ZombieInput::ENTRIES);

using OrderField = shell::RowField<SupplyOrder>;
// turned stands last because to_payload drops it by cutting the array. TAG has 13 characters and
// so fits within MAX_TEXT.
constexpr OrderField ORDER_FIELDS[] = {
    OrderField::text_field("tag", &SupplyOrder::tag, SupplyOrder::MAX_TEXT),
    OrderField::text_field("action", &SupplyOrder::action, SupplyOrder::MAX_TEXT),
    OrderField::integer_field("item", &SupplyOrder::item),
    OrderField::point("cell", &SupplyOrder::cell, WORLD_LIMIT),
    OrderField::flag_field("turned", &SupplyOrder::turned),
};
static_assert(std::size(ORDER_FIELDS) == SupplyOrder::ENTRIES);

}  // namespace

// ---- Fighter rows -------------------------------------------------------------------------------

const shell::RowLayout<ZombieFighterRow> ZombieFighterRow::LAYOUT{FIGHTER_FIELDS, ZombieFighterRow::SHORT_ENTRIES};

// Writes the row at the length it was read with: a row that came with ten entries goes out with
// ten, and does not gain throw entries its sender never gave. Rows built locally keep the default
// of thirteen.
Variant ZombieFighterRow::to_variant() const {
    Array row = LAYOUT.to_array(*this);
    if (entries == SHORT_ENTRIES) row.resize(SHORT_ENTRIES);
    return Variant(std::move(row));
}

std::optional<ZombieFighterRow> ZombieFighterRow::read(const Variant& value) {
    std::optional<ZombieFighterRow> out = LAYOUT.read(value);
    if (!out) return std::nullopt;
    // The pointer is used without a test because the layout has just accepted this value as a row,
    // which only an array can be.
    out->entries = value.get_if<Array>()->size();
    // The remainder goes to the nearest multiple of a full turn, so a yaw of 4.0 becomes about
    // -2.28, the same heading by the shorter way round.
    out->wanted_yaw = std::remainder(out->wanted_yaw, 2.0 * PI);
    out->shots = std::max<int64_t>(0, out->shots);
    return out;
}

// Judges the throw apart from the rest of the row, so a row with an unusable throw still gives its
// position, health and aim. Callers must expect nothing for ten-entry rows as well as for
// malformed throws.
std::optional<ZombieFighterRow::Throw> ZombieFighterRow::throw_figures() const {
    if (entries != ENTRIES || !grenade_cooldown || !throw_target) return std::nullopt;
    const Vector3* t = throw_state.get_if<Vector3>();
    if (!t || !std::isfinite(t->x) || !std::isfinite(t->y) || !std::isfinite(t->z)) return std::nullopt;
    // The facing keeps only its sign, with zero counted as positive: (1.2, 0, -3) gives elapsed
    // 0.9, facing 1 and stride -1.
    return Throw{std::clamp(double(t->x), -1.0, 0.9), t->y < 0.0f ? -1.0 : 1.0, std::clamp(double(t->z), -1.0, 1.0)};
}

// An age of 0.1 gives floor(1.1) = frame 1 and 0.2 gives frame 2; from 3/11, about 0.27, frame 3
// holds for good. Negative ages show frame 0.
int ZombieFighterRow::fall_frame() const {
    return std::min(3, int(std::floor(std::clamp(down_age, 0.0, 1.0) * 11.0)));
}

// ---- Zombie rows --------------------------------------------------------------------------------

const shell::RowLayout<ZombieRow> ZombieRow::LAYOUT{ZOMBIE_FIELDS};

Variant ZombieRow::to_variant() const { return Variant(LAYOUT.to_array(*this)); }

std::optional<ZombieRow> ZombieRow::read(const Variant& value) { return LAYOUT.read(value); }

// ---- Input --------------------------------------------------------------------------------------

const shell::RowLayout<ZombieInput> ZombieInput::LAYOUT{INPUT_FIELDS};

Variant ZombieInput::to_variant() const { return Variant(LAYOUT.to_array(*this)); }

std::optional<ZombieInput> ZombieInput::read(const Variant& value) {
    std::optional<ZombieInput> out = LAYOUT.read(value);
    if (!out) return std::nullopt;
    // The table bounds each coordinate only by WORLD_LIMIT; this brings the move down to unit
    // length, so a larger one cannot ask for more than full speed's worth of input.
    out->move = limited(out->move, 1.0f);
    return out;
}

// Unlike the other entries the view is judged here, on demand, so an unusable rectangle costs only
// the view and leaves the rest of the input usable.
std::optional<Rect2> ZombieInput::view_rect() const {
    const Rect2* r = view.get_if<Rect2>();
    if (!r || !finite(r->position) || !finite(r->size) || !(r->size.x > 0.0f) || !(r->size.y > 0.0f))
        return std::nullopt;
    // Position and size are bounded separately, so the far corner may lie up to twice WORLD_LIMIT
    // out.
    if (std::abs(r->position.x) > WORLD_LIMIT || std::abs(r->position.y) > WORLD_LIMIT || r->size.x > WORLD_LIMIT ||
        r->size.y > WORLD_LIMIT)
        return std::nullopt;
    return *r;
}

// ---- Supply orders ------------------------------------------------------------------------------

const shell::RowLayout<SupplyOrder> SupplyOrder::LAYOUT{ORDER_FIELDS, SupplyOrder::SHORT_ENTRIES};

Variant SupplyOrder::to_payload(int64_t epoch) const {
    Array order = LAYOUT.to_array(*this);
    // A missing fifth entry means not turned, so cutting the array loses nothing and the shorter
    // form is sent for every unturned order.
    if (!turned) order.resize(SHORT_ENTRIES);
    return Variant(Array{Variant(epoch), Variant(std::move(order))});
}

std::optional<SupplyOrder> SupplyOrder::read(const Variant& payload, int64_t epoch) {
    const Array* outer = payload.get_if<Array>();
    if (!outer || outer->size() != 2) return std::nullopt;
    const std::optional<int64_t> round = integer((*outer)[0]);
    if (!round || *round != epoch) return std::nullopt;
    // The emptiness test must come before entry 0 is touched. An array of one entry passes this
    // check and is left to the layout, which judges the length.
    const Array* inner = (*outer)[1].get_if<Array>();
    // The texts must be texts, not merely read as empty ones.
    if (!inner || inner->empty() || !(*inner)[0].get_if<std::string>() ||
        (inner->size() > 1 && !(*inner)[1].get_if<std::string>()))
        return std::nullopt;
    std::optional<SupplyOrder> out = LAYOUT.read((*outer)[1]);
    // The tag is compared exactly, so another kind of request with the same shape and epoch is not
    // taken for a supply order.
    if (!out || out->tag != TAG) return std::nullopt;
    return out;
}

// ---- The snapshot -------------------------------------------------------------------------------

Variant ZombieSnapshot::to_variant() const {
    Dictionary d;
    d.set("epoch", Variant(epoch));
    d.set("wave", Variant(wave));
    d.set("elapsed", Variant(elapsed));
    Array fighter_rows;
    // An absent fighter is written as a null entry and not skipped, since the position in the
    // array is the seat and the reader demands one entry per fighter.
    for (const std::optional<ZombieFighterRow>& f : fighters) fighter_rows.push_back(f ? f->to_variant() : Variant());
    d.set("fighters", Variant(std::move(fighter_rows)));
    Dictionary bodies;
    // The map runs in ascending id order, so past MAX_ZOMBIES it is the highest ids that are left
    // out.
    for (const auto& [id, row] : zombies) {
        if (bodies.size() >= MAX_ZOMBIES) break;
        bodies.set(Variant(id), row.to_variant());
    }
    d.set("zombies", Variant(std::move(bodies)));
    d.set("supply", supply);
    Array sounds;
    for (size_t i = 0; i < audio.size() && i < MAX_AUDIO; ++i)
        sounds.push_back(Variant(Array{Variant(audio[i].path), Variant(audio[i].at), Variant(audio[i].gain_db)}));
    d.set("audio", Variant(std::move(sounds)));
    Array shots;
    for (size_t i = 0; i < reports.size() && i < MAX_REPORTS; ++i)
        shots.push_back(Variant(Array{Variant(reports[i].seat), Variant(reports[i].weapon), Variant(reports[i].at),
                                      Variant(reports[i].pitch)}));
    d.set("weapon_reports", Variant(std::move(shots)));
    Array heads;
    // Nulls hold the seats here too; leaving one out would move every later headshot to the wrong
    // fighter.
    for (const std::optional<Headshot>& h : headshots)
        heads.push_back(h ? Variant(Array{Variant(h->count), Variant(h->at)}) : Variant());
    d.set("headshots", Variant(std::move(heads)));
    d.set("impact", impact ? Variant(Array{Variant(impact->count), Variant(impact->at), Variant(impact->direction)})
                           : Variant());
    d.set("finished", Variant(finished));
    d.set("effects", effects);
    return Variant(std::move(d));
}

std::optional<ZombieSnapshot> ZombieSnapshot::read(const Variant& value, int64_t epoch, size_t fighter_count) {
    const Dictionary* d = value.get_if<Dictionary>();
    if (!d) return std::nullopt;
    ZombieSnapshot out;
    const std::optional<int64_t> round = integer(d->get("epoch"));
    if (!round || *round != epoch) return std::nullopt;
    out.epoch = *round;
    const Array* fighter_rows = d->get("fighters").get_if<Array>();
    const Dictionary* bodies = d->get("zombies").get_if<Dictionary>();
    const std::optional<int64_t> wave = integer(d->get("wave"));
    const std::optional<double> elapsed = real(d->get("elapsed"));
    if (!fighter_rows || fighter_rows->size() != fighter_count || !bodies || bodies->size() > MAX_ZOMBIES || !wave ||
        *wave < 1 || !elapsed || *elapsed < 0.0)
        return std::nullopt;
    out.wave = *wave;
    out.elapsed = *elapsed;
    // A row that fails is stored as an empty optional, which keeps the index equal to the seat.
    for (const Variant& row : *fighter_rows) out.fighters.push_back(ZombieFighterRow::read(row));
    for (const auto& [key, row] : bodies->entries()) {
        const std::optional<int64_t> id = integer(key);
        // A bad id costs only its own body; the remaining zombies are still read.
        if (!id || *id < 0) continue;
        if (std::optional<ZombieRow> body = ZombieRow::read(row)) out.zombies[*id] = *body;
    }
    // Both records are passed on as they came, with no test of their kind, so whoever uses them
    // must check them.
    out.supply = d->get("supply");
    out.effects = d->get("effects");
    if (const Array* sounds = d->get("audio").get_if<Array>()) {
        // The cap counts rows looked at, not rows accepted: with 50 rows and one malformed among
        // the first 48, 47 sounds come out.
        for (size_t i = 0; i < sounds->size() && i < MAX_AUDIO; ++i) {
            const Array* row = (*sounds)[i].get_if<Array>();
            if (!row || row->size() != 3) continue;
            const std::string* path = (*row)[0].get_if<std::string>();
            const std::optional<Vector2> at = point((*row)[1]);
            const std::optional<double> gain = real((*row)[2]);
            if (!path || !at || !gain) continue;
            out.audio.push_back({*path, *at, std::clamp(*gain, MIN_GAIN, MAX_GAIN)});
        }
    }
    if (const Array* shots = d->get("weapon_reports").get_if<Array>()) {
        for (size_t i = 0; i < shots->size() && i < MAX_REPORTS; ++i) {
            const Array* row = (*shots)[i].get_if<Array>();
            if (!row || row->size() != 4) continue;
            const std::optional<int64_t> seat = integer((*row)[0]);
            const std::optional<int64_t> weapon = integer((*row)[1]);
            const std::optional<Vector2> at = point((*row)[2]);
            const std::optional<double> pitch = real((*row)[3]);
            // Each optional is tested before it is used, and the sign before the cast, so a
            // negative seat never turns into a huge unsigned one.
            if (!seat || *seat < 0 || uint64_t(*seat) >= fighter_count || !weapon || !ReportBank::fires(*weapon) ||
                !at || !pitch)
                continue;
            out.reports.push_back({*seat, *weapon, *at, std::clamp(*pitch, MIN_PITCH, MAX_PITCH)});
        }
    }
    // A list of the wrong length leaves headshots empty without refusing the snapshot, so check
    // its size before indexing by seat.
    if (const Array* heads = d->get("headshots").get_if<Array>(); heads && heads->size() == fighter_count) {
        for (const Variant& entry : *heads) {
            const Array* row = entry.get_if<Array>();
            std::optional<Headshot> h;
            if (row && row->size() == 2) {
                const std::optional<int64_t> count = integer((*row)[0]);
                const std::optional<Vector2> at = point((*row)[1]);
                if (count && at) h = Headshot{*count, *at};
            }
            out.headshots.push_back(h);
        }
    }
    if (const Array* hit = d->get("impact").get_if<Array>(); hit && hit->size() == 3) {
        const std::optional<int64_t> count = integer((*hit)[0]);
        const std::optional<Vector2> at = point((*hit)[1]);
        const std::optional<Vector2> direction = point((*hit)[2]);
        // The impact is taken whole or not at all. Its direction is shortened to unit length but
        // never stretched, and may be zero.
        if (count && at && direction) out.impact = Impact{*count, *at, limited(*direction, 1.0f)};
    }
    const bool* finished = d->get("finished").get_if<bool>();
    // A missing or non-boolean entry counts as not finished.
    out.finished = finished && *finished;
    return out;
}

}  // namespace qrv::zombies
