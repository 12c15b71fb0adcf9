/*
 * Reads battle state that arrives as loosely typed Variants into checked rows, and cuts a state
 * down to a byte budget. Constant field tables drive the row layouts, so for poses, guns and tanks
 * one table serves both writing and reading. A list reader such as `terrain_rows` refuses a
 * container of the wrong type or size outright, but drops a bad row by itself and keeps the rest.
 * Trimming walks `trim_order` from the most expendable list on, removes whole rows and measures
 * the result by encoding it again. Nothing here keeps state between calls.
 */
#include "game/battle/battle_snapshot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/utf8.h"
#include "engine/net/codec.h"

namespace qrv::battle {

namespace {

// Each axis is tested by itself and the limit itself passes, so the allowed area is a square
// around the origin.
bool finite_within(Vector2 v, float limit) {
    return v.is_finite() && std::abs(v.x) <= limit && std::abs(v.y) <= limit;
}

// A point beyond the limit is refused, not pulled back to the edge, and only a Variant that holds
// a Vector2 counts.
std::optional<Vector2> point(const Variant& v, float limit) {
    const Vector2* p = v.get_if<Vector2>();
    if (!p || !finite_within(*p, limit)) return std::nullopt;
    return *p;
}

// There is no truthiness here: an integer 1, a text or an empty Variant all count as false.
bool exactly_true(const Variant& v) {
    const bool* b = v.get_if<bool>();
    return b && *b;
}

// Either kind of string gives its text; any other type gives an empty text instead of a failure,
// unlike `key_text`.
std::string text_of(const Variant& v) {
    if (const std::string* s = v.get_if<std::string>()) return *s;
    if (const StringName* n = v.get_if<StringName>()) return n->name;
    return {};
}

}  // namespace

// ---- Pose, gun and tank rows ----

namespace {

using PoseField = shell::RowField<BattleSnapshot::PoseRow>;
using GunField = shell::RowField<BattleSnapshot::GunRow>;
using TankField = shell::RowField<BattleSnapshot::TankRow>;
using AudioField = shell::RowField<BattleSnapshot::AudioRow>;
using TerrainField = shell::RowField<BattleSnapshot::TerrainRow>;
using S = BattleSnapshot;

// The order of the fields is the order of the entries in a row, and other code reads rows by
// number: `reserve_rows` takes entry 0 as the position and `fallen` takes entry 2 as `downed`.
// Moving either field means changing those too.
constexpr PoseField POSE_FIELDS[] = {
    PoseField::point("position", &S::PoseRow::position, S::MAX_WORLD),
    PoseField::number("health", &S::PoseRow::health),
    PoseField::flag_field("downed", &S::PoseRow::downed),
    PoseField::scale("art_scale", &S::PoseRow::art_scale, S::MIN_ART_SCALE, S::MAX_ART_SCALE),
    PoseField::tint("art_tint", &S::PoseRow::art_tint, S::MAX_TINT),
    PoseField::point("art_offset", &S::PoseRow::art_offset, S::MAX_ART_OFFSET),
    PoseField::text_field("texture", &S::PoseRow::texture, double(S::MAX_ASSET_PATH)),
    PoseField::integer_field("frame_count", &S::PoseRow::frame_count, 1, S::MAX_SPRITE_FRAMES),
    PoseField::integer_field("frame", &S::PoseRow::frame),  // then kept within the sheet
    PoseField::tint("sprite_tint", &S::PoseRow::sprite_tint, S::MAX_TINT),
    PoseField::point("sprite_offset", &S::PoseRow::sprite_offset, S::MAX_ART_OFFSET),
    PoseField::tint("shadow_tint", &S::PoseRow::shadow_tint, S::MAX_TINT),
};
// `reserve_rows` compares a pose's length with `POSE_ENTRIES`, so a field added to the table
// without raising the constant would make it drop every complete pose.
static_assert(std::size(POSE_FIELDS) == S::POSE_ENTRIES);

constexpr GunField GUN_FIELDS[] = {
    GunField::integer_field("burst_left", &S::GunRow::burst_left),
    GunField::real_field("fire_delay", &S::GunRow::fire_delay),
    GunField::real_field("aim_angle", &S::GunRow::aim_angle),
    GunField::point("zone_origin", &S::GunRow::zone_origin, S::MAX_WORLD),
};

constexpr TankField TANK_FIELDS[] = {
    TankField::integer_field("health", &S::TankRow::health, 0, S::TANK_HEALTH),
    TankField::flag_field("destroyed", &S::TankRow::destroyed),
    TankField::optional_point("art_offset", &S::TankRow::art_offset, S::MAX_ART_OFFSET),
    TankField::flag_field("mirrored", &S::TankRow::mirrored),
    TankField::optional_tint("art_tint", &S::TankRow::art_tint, S::MAX_TINT),
    TankField::raw_field("gun", &S::TankRow::gun),
    TankField::optional_real("attack_progress", &S::TankRow::attack_progress, 0.0, 1.0),
    TankField::flag_field("next_attack_is_salvo", &S::TankRow::next_attack_is_salvo),
    TankField::flag_field("under_attack", &S::TankRow::under_attack),
};

constexpr AudioField AUDIO_FIELDS[] = {
    AudioField::text_field("path", &S::AudioRow::path),
    AudioField::point("at", &S::AudioRow::at, S::MAX_WORLD),
    AudioField::real_field("gain_db", &S::AudioRow::gain_db, S::MIN_GAIN_DB, S::MAX_GAIN_DB),
};

constexpr TerrainField TERRAIN_FIELDS[] = {
    TerrainField::integer_field("index", &S::TerrainRow::index),
    TerrainField::integer_field("value", &S::TerrainRow::value),
};

}  // namespace

// The tables are constexpr and so exist before any code runs, which lets these layouts be built
// from them during static initialisation.
const shell::RowLayout<BattleSnapshot::PoseRow> BattleSnapshot::PoseRow::LAYOUT{POSE_FIELDS};
const shell::RowLayout<BattleSnapshot::GunRow> BattleSnapshot::GunRow::LAYOUT{GUN_FIELDS};
const shell::RowLayout<BattleSnapshot::TankRow> BattleSnapshot::TankRow::LAYOUT{TANK_FIELDS, 6};
const shell::RowLayout<BattleSnapshot::AudioRow> BattleSnapshot::AudioRow::LAYOUT{AUDIO_FIELDS};
const shell::RowLayout<BattleSnapshot::TerrainRow> BattleSnapshot::TerrainRow::LAYOUT{TERRAIN_FIELDS};

Array BattleSnapshot::PoseRow::to_array() const {
    return LAYOUT.to_array(*this);
}

void BattleSnapshot::PoseRow::encode_into(std::vector<uint8_t>& out) const {
    LAYOUT.encode_into(*this, out);
}

std::optional<BattleSnapshot::PoseRow> BattleSnapshot::PoseRow::read(const Variant& value) {
    std::optional<PoseRow> row = LAYOUT.read(value);
    // The table cannot bound `frame`, because its limit depends on another field of the same row.
    // `frame_count` is at least 1 here, so the upper bound is never below 0: with 4 frames, 9
    // becomes 3 and -2 becomes 0.
    if (row) row->frame = std::clamp<int64_t>(row->frame, 0, row->frame_count - 1);
    return row;
}

Array BattleSnapshot::GunRow::to_array() const {
    return LAYOUT.to_array(*this);
}

std::optional<BattleSnapshot::GunRow> BattleSnapshot::GunRow::read(const Variant& value) {
    return LAYOUT.read(value);
}

Array BattleSnapshot::TankRow::to_array() const {
    return LAYOUT.to_array(*this);
}

std::optional<BattleSnapshot::TankRow> BattleSnapshot::TankRow::read(const Variant& value) {
    std::optional<TankRow> row = LAYOUT.read(value);
    // `full` is true only when the row had as many entries as the layout, which lets a caller tell
    // a complete row from a shorter one that was still accepted. The unchecked `get` relies on the
    // layout having taken the value as an array.
    if (row) row->full = value.get<Array>().size() == LAYOUT.size();
    return row;
}

// ---- The whole record ----

bool BattleSnapshot::matches(const Dictionary& state, const Shape& shape) {
    const Array* fighters = state.get("fighters").get_if<Array>();
    const Array* crews = state.get("crews").get_if<Array>();
    // Both counts must match the shape exactly; a longer list is refused just like a shorter one.
    if (!fighters || fighters->size() != shape.fighters || !crews || crews->size() != shape.crews) return false;
    // A pvp state is accepted on its two counts alone; enemies and tank are not looked at.
    if (shape.pvp) return true;
    const Dictionary* enemies = state.get("enemies").get_if<Dictionary>();
    if (!enemies || enemies->size() > MAX_ENEMIES) return false;
    // The tank row is read in full just to see whether it can be, and the result is thrown away.
    if (shape.has_tank && !TankRow::read(state.get("tank"))) return false;
    return true;
}

std::vector<std::optional<BattleSnapshot::ThrowRow>> BattleSnapshot::throw_rows(const Variant& value, size_t seats) {
    // There are three outcomes. A missing list or one of the wrong length leaves every seat with a
    // default row, a readable entry fills its seat, and an unreadable entry empties that seat
    // alone. The result has `seats` elements in each case.
    std::vector<std::optional<ThrowRow>> rows(seats, ThrowRow{});
    const Array* list = value.get_if<Array>();
    if (!list || list->size() != seats) return rows;
    for (size_t seat = 0; seat < seats; ++seat) {
        const Variant& entry = (*list)[seat];
        if (const Vector3* v = entry.get_if<Vector3>(); v && v->is_finite()) {
            // The flag travels as a float and is set by exactly 1.0; 0.5 or 2.0 reads as false.
            rows[seat] = ThrowRow{v->x, v->y == 1.0f, v->z, true};
        } else if (const Vector2* w = entry.get_if<Vector2>(); w && w->is_finite()) {
            // A two-number entry lacks the third value, so -1.0 fills its place and the closing
            // false marks it as not sent.
            rows[seat] = ThrowRow{w->x, w->y == 1.0f, -1.0, false};
        } else {
            rows[seat].reset();
        }
    }
    return rows;
}

std::optional<double> BattleSnapshot::unarmed_stride(const Variant& value) {
    std::optional<double> stride = finite_real(value);
    // The range is half open: 0.0 and 2.99 pass, 3.0 does not. A value outside is refused rather
    // than wrapped round.
    if (!stride || *stride < 0.0 || *stride >= 3.0) return std::nullopt;
    return stride;
}

std::optional<Vector2> BattleSnapshot::tracking(const Variant& value) {
    const Vector2* v = value.get_if<Vector2>();
    if (!v || !v->is_finite()) return std::nullopt;
    return *v;
}

std::vector<BattleSnapshot::AudioRow> BattleSnapshot::audio_rows(const Variant& value) {
    std::vector<AudioRow> rows;
    const Array* list = value.get_if<Array>();
    if (!list) return rows;
    // The cap counts the entries looked at, not the rows accepted. Bad rows use it up as well, and
    // whatever lies past `MAX_AUDIO` is ignored without refusing the list.
    for (size_t i = 0; i < list->size() && i < MAX_AUDIO; ++i)
        if (std::optional<AudioRow> row = AudioRow::LAYOUT.read((*list)[i])) rows.push_back(std::move(*row));
    return rows;
}

std::optional<std::vector<BattleSnapshot::TerrainRow>> BattleSnapshot::terrain_rows(const Variant& value,
                                                                                    size_t props) {
    const Array* list = value.get_if<Array>();
    // There can be no more rows than props, so a longer list is refused as a whole before any row
    // is read.
    if (!list || list->size() > props) return std::nullopt;
    std::vector<TerrainRow> rows;
    for (const Variant& entry : *list) {
        std::optional<TerrainRow> row = TerrainRow::LAYOUT.read(entry);
        // With 10 props, index 9 passes and 10 is dropped. The sign is tested before the cast to
        // unsigned. Two rows for one index are both kept, in their order.
        if (row && row->index >= 0 && uint64_t(row->index) < props) rows.push_back(*row);
    }
    return rows;
}

std::optional<std::vector<std::pair<std::string, std::optional<Vector2>>>> BattleSnapshot::drop_rows(
    const Variant& value, bool pvp) {
    const Dictionary* list = value.get_if<Dictionary>();
    if (!list || list->size() > (pvp ? MAX_PVP_DROPS : MAX_DROPS)) return std::nullopt;
    std::vector<std::pair<std::string, std::optional<Vector2>>> rows;
    for (const auto& [key, at] : list->entries()) {
        std::optional<std::string> name = key_text(key);
        if (!name || !valid_name(*name)) continue;
        // A drop with a valid name but an unusable position stays in the list without a point, so
        // the caller can tell it from a drop that is not listed.
        rows.emplace_back(std::move(*name), point(at, MAX_WORLD));
    }
    return rows;
}

std::optional<BattleSnapshot::ResultRow> BattleSnapshot::result_row(const Variant& value) {
    const Array* row = value.get_if<Array>();
    // The first entry says whether there is a result at all; unless it is exactly true, the row
    // counts as none.
    if (!row || row->size() != 4 || !exactly_true((*row)[0])) return std::nullopt;
    return ResultRow{exactly_true((*row)[1]), cut_text(text_of((*row)[2]), MAX_END_TEXT),
                     cut_text(text_of((*row)[3]), MAX_END_TEXT)};
}

std::optional<std::vector<BattleSnapshot::RespawnEntry>> BattleSnapshot::respawn_rows(const Variant& value,
                                                                                      size_t seats) {
    const Array* row = value.get_if<Array>();
    if (!row || row->size() != 2) return std::nullopt;
    const Array* lives = (*row)[0].get_if<Array>();
    const Array* times = (*row)[1].get_if<Array>();
    if (!lives || !times || lives->size() != seats || times->size() != seats) return std::nullopt;
    std::vector<RespawnEntry> out;
    for (size_t seat = 0; seat < seats; ++seat) {
        const int64_t* count = (*lives)[seat].get_if<int64_t>();
        std::optional<double> time = finite_real((*times)[seat]);
        // A seat with an unreadable count or time is left out, so the output can be shorter than
        // `seats`. That is why each entry carries its own seat number; the position in the list
        // does not give it.
        if (!count || !time) continue;
        // The count is clamped while still 64 bits wide, so a huge number becomes `MAX_LIVES`
        // instead of wrapping when narrowed to int.
        out.push_back({seat, int(std::clamp<int64_t>(*count, 0, MAX_LIVES)),
                       float(std::clamp(*time, 0.0, double(MAX_RESPAWN_TIME)))});
    }
    return out;
}

std::optional<std::vector<BattleSnapshot::ReserveRow>> BattleSnapshot::reserve_rows(const Variant& value) {
    const Dictionary* list = value.get_if<Dictionary>();
    if (!list || list->size() > MAX_RESERVES) return std::nullopt;
    static constexpr std::string_view PREFIX = "Reserve";
    std::vector<ReserveRow> rows;
    for (const auto& [key, entry] : list->entries()) {
        std::optional<std::string> label = key_text(key);
        // The label must be the prefix and at least one digit: "Reserve12" passes, while "Reserve"
        // stops here and "Reserve1a" at the digit test below.
        if (!label || label->size() > MAX_RESERVE_LABEL || !label->starts_with(PREFIX) || label->size() == PREFIX.size())
            continue;
        if (!std::all_of(label->begin() + PREFIX.size(), label->end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const Array* row = entry.get_if<Array>();
        if (!row || row->size() != 2) continue;
        const int64_t* team = (*row)[0].get_if<int64_t>();
        const Array* pose = (*row)[1].get_if<Array>();
        // Only the length of the pose and its position are checked here. The other entries are
        // passed on as they came, so whoever uses them still has to read the pose through its
        // layout.
        if (!team || (*team != 0 && *team != 1) || !pose || pose->size() != POSE_ENTRIES) continue;
        std::optional<Vector2> at = point((*pose)[0], MAX_WORLD);
        if (!at) continue;
        rows.push_back({*label, int(*team), (*row)[1], *at});
    }
    return rows;
}

// The returned pointers lead into `rows`, so they hold only while that dictionary lives and is not
// changed. Entries with an invalid name are skipped, and the rest keep their order.
std::optional<std::vector<std::pair<std::string, const Variant*>>> BattleSnapshot::enemy_rows(const Dictionary& rows) {
    if (rows.size() > MAX_ENEMIES) return std::nullopt;
    std::vector<std::pair<std::string, const Variant*>> named;
    for (const auto& [key, row] : rows.entries()) {
        std::optional<std::string> name = key_text(key);
        if (name && valid_name(*name)) named.emplace_back(std::move(*name), &row);
    }
    return named;
}

const Dictionary* BattleSnapshot::infantry_rows(const Variant& value) {
    const Dictionary* list = value.get_if<Dictionary>();
    // Only the type and the number of entries are checked; keys and rows are left to the caller.
    // The pointer leads into `value`, and null means refused.
    return list && list->size() <= MAX_INFANTRY ? list : nullptr;
}

// ---- Names, texts, paths ----

std::optional<std::string> BattleSnapshot::key_text(const Variant& key) {
    if (const std::string* s = key.get_if<std::string>()) return *s;
    if (const StringName* n = key.get_if<StringName>()) return n->name;
    return std::nullopt;
}

bool BattleSnapshot::valid_name(std::string_view name) {
    if (name.empty() || name.size() > MAX_NAME) return false;
    // The ranges are spelled out in ASCII, so the result does not depend on a locale and any byte
    // of a multi-byte character fails. "Enemy_3" passes, "3rd" and "a/b" do not.
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!letter(name[0])) return false;
    return std::all_of(name.begin(), name.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

std::string BattleSnapshot::cut_text(std::string_view text, size_t limit) {
    // The limit counts code points, not bytes, so a cut cannot split a character: "naïve" with a
    // limit of 3 gives "naï", which is 4 bytes long. Malformed bytes are skipped and do not count.
    std::vector<uint32_t> chars = utf8::decode(text, utf8::Malformed::SKIP);
    if (chars.size() > limit) chars.resize(limit);
    return utf8::encode(chars.data(), chars.data() + chars.size());
}

std::optional<std::string> BattleSnapshot::canonical_asset(std::string_view path, std::string_view folder,
                                                           std::string_view suffix) {
    static constexpr std::string_view SCHEME = "res://";
    static constexpr std::string_view ROOT = "assets/qrv/";
    // The scheme is optional and taken off once, before the length is measured. A second one would
    // fail on its colon in the character test.
    if (path.starts_with(SCHEME)) path.remove_prefix(SCHEME.size());
    if (path.empty() || path.size() > MAX_ASSET_PATH) return std::nullopt;
    // One plain spelling only: no other scheme, no escapes, no empty or relative segment.
    size_t start = 0;
    // The loop also runs when `start` equals the size. That is how a trailing slash shows up: "a/"
    // yields "a" and then an empty segment, which the dot test refuses because it finds nothing
    // other than dots.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view segment = path.substr(start, end - start);
        // A run of dots alone is a relative step somewhere ("..." is one on some file systems); a dot
        // run inside a name ("..png") is just a name.
        if (segment.find_first_not_of('.') == std::string_view::npos) return std::nullopt;
        for (char c : segment) {
            bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                         c == '-' || c == '.';
            if (!plain) return std::nullopt;
        }
        start = end + 1;
    }
    std::string prefix = std::string(ROOT) + std::string(folder) + "/";
    // At least one character must stand between prefix and suffix. With folder "audio" and suffix
    // ".wav", "assets/qrv/audio/.wav" has 21 characters, exactly 17 plus 4, and is refused;
    // "assets/qrv/audio/a.wav" passes. Deeper folders below `folder` are allowed.
    if (folder.empty() || !path.starts_with(prefix) || path.size() <= prefix.size() + suffix.size() ||
        !path.ends_with(suffix))
        return std::nullopt;
    // The path is returned without its scheme, so both accepted spellings give the same text.
    return std::string(path);
}

// ---- Trimming ----

const std::vector<std::string>& BattleSnapshot::trim_order() {
    // The first list named is the first to lose rows, and enemies go last. Whatever is not named
    // here, such as the fighters, is not trimmed, apart from the lists in `companions_of`. A slash
    // steps into a nested dictionary.
    static const std::vector<std::string> ORDER = {
        "effects/cases",         "effects/smoke",        "effects/blast_marks", "effects/medkit_pulses",
        "effects/mortar_flashes", "effects/explosions",  "audio",               "effects/rounds",
        "effects/grenades",      "effects/medkit_throws", "effects/mortar_rounds", "effects/shells",
        "infantry",              "drops",                "enemies",
    };
    return ORDER;
}

namespace {

// The size is exact because the value is really encoded into a throwaway buffer, so a call costs
// as much as encoding it.
size_t encoded_size(const Variant& v) {
    std::vector<uint8_t> bytes;
    encode_into(v, bytes);
    return bytes.size();
}

bool fallen(const Variant& pose) {
    const Array* row = pose.get_if<Array>();
    // Entry 2 is `downed` in the pose table. A row that is too short or of another type counts as
    // standing.
    const bool* downed = row && row->size() > 2 ? (*row)[2].get_if<bool>() : nullptr;
    return downed && *downed;
}

// Lists whose rows stand beside another list's, one for one, and go with them.
std::vector<std::string> companions_of(std::string_view name) {
    if (name == "effects/explosions") return {"effects/blast_frames"};
    if (name == "effects/grenades") return {"effects/throw_styles/grenades"};
    if (name == "effects/medkit_throws") return {"effects/throw_styles/medkit_throws"};
    return {};
}

Variant* find_nested(Dictionary& state, std::string_view path) {
    Dictionary* at = &state;
    while (true) {
        size_t slash = path.find('/');
        // At the last step there is no slash, and `substr` then takes the whole rest as the key. A
        // missing key or a step that is not a dictionary gives null, so callers need not check
        // that the parents exist.
        Variant* v = at->find(Variant(std::string(path.substr(0, slash))));
        if (!v || slash == std::string_view::npos) return v;
        at = v->get_if<Dictionary>();
        if (!at) return nullptr;
        path.remove_prefix(slash + 1);
    }
}

void erase_front(Variant& list, size_t n) {
    if (Array* array = list.get_if<Array>()) {
        // The count is capped at the list's size, so a companion list shorter than its main list
        // is emptied and not overrun.
        n = std::min(n, array->size());
        array->items().erase(array->items().begin(), array->items().begin() + std::ptrdiff_t(n));
    }
}

// The first `n` rows of a list and of its companions.
void drop_front(Dictionary& state, std::string_view name, size_t n) {
    // The main list and its companions lose the same number of rows from the same end, so that row
    // i of one still belongs to row i of the other.
    if (Variant* list = find_nested(state, name)) erase_front(*list, n);
    for (const std::string& other : companions_of(name))
        if (Variant* list = find_nested(state, other)) erase_front(*list, n);
}

// Drops rows of one list until `excess` bytes are gone; returns the bytes and rows dropped.
std::pair<size_t, size_t> cut_list(Dictionary& state, const std::string& name, size_t excess) {
    Variant* list = find_nested(state, name);
    if (!list) return {0, 0};
    size_t freed = 0, rows = 0;
    // Whole rows go until the excess is covered: with 100 bytes to lose and rows of 40, three go
    // and 120 is reported. Companion rows leave too, but their bytes are not counted in `freed`.
    if (Array* array = list->get_if<Array>()) {
        // Oldest first: rows are appended as they happen.
        while (rows < array->size() && freed < excess) freed += encoded_size((*array)[rows++]);
        drop_front(state, name, rows);
    } else if (Dictionary* dict = list->get_if<Dictionary>()) {
        const auto& entries = dict->entries();
        // Dropped entries are only marked at first, so the indices stay valid over both passes and
        // the second pass does not count an entry twice.
        std::vector<bool> dropped(entries.size(), false);
        // Later entries first (the newest units, enemies' model rows after the squad's), and for the
        // enemies the fallen before the standing.
        for (int pass = name == "enemies" ? 0 : 1; pass < 2 && freed < excess; ++pass) {
            // For enemies A (fallen), B (standing) and C (fallen), C goes first, then A, and B
            // only if bytes are still missing. Other dictionaries start at pass 1, which takes any
            // entry from the back.
            for (size_t i = entries.size(); i-- > 0 && freed < excess;) {
                if (dropped[i] || (pass == 0 && !fallen(entries[i].second))) continue;
                dropped[i] = true;
                freed += encoded_size(entries[i].first) + encoded_size(entries[i].second);
                ++rows;
            }
        }
        // The survivors are copied in their old order before `*dict` is replaced, because
        // `entries` refers into the dictionary being replaced.
        Dictionary kept;
        for (size_t i = 0; i < entries.size(); ++i)
            if (!dropped[i]) kept.set(entries[i].first, entries[i].second);
        *dict = std::move(kept);
    }
    return {freed, rows};
}

}  // namespace

void BattleSnapshot::cap_effects(Dictionary& effects, size_t max_rows) {
    // The names in `trim_order` begin with "effects/", so the dictionary is moved under such a key
    // for the lookups and moved back at the end.
    Dictionary holder;
    holder.set(Variant("effects"), Variant(std::move(effects)));
    for (const std::string& name : trim_order()) {
        if (!name.starts_with("effects/")) continue;
        const Array* list = find_nested(holder, name) ? find_nested(holder, name)->get_if<Array>() : nullptr;
        // The cap applies to each list by itself. With 12 rows and a cap of 10 the first 2 go,
        // together with their companion rows.
        if (list && list->size() > max_rows) drop_front(holder, name, list->size() - max_rows);
    }
    effects = std::move(*holder.find(Variant("effects"))->get_if<Dictionary>());
}

BattleSnapshot::TrimReport BattleSnapshot::trim(Dictionary& state, size_t budget) {
    TrimReport report;
    report.bytes_before = encoded_size(Variant(state));
    report.bytes_after = report.bytes_before;
    // Container headers may shrink by a few bytes as counts fall, never grow, so an estimate from
    // the rows' own sizes is an upper bound; the loop re-measures and goes on when it is not enough.
    for (int round = 0; round < 4 && report.bytes_after > budget; ++round) {
        size_t estimate = report.bytes_after;
        for (const std::string& name : trim_order()) {
            // This check also keeps `estimate - budget` below from wrapping round, as both are
            // unsigned.
            if (estimate <= budget) break;
            // Each list is asked only for what is still missing: at 1300 bytes with a budget of
            // 1200, a first list that gives up 60 leaves 40 for the next.
            auto [freed, rows] = cut_list(state, name, estimate - budget);
            if (rows == 0) continue;
            estimate -= std::min(estimate, freed);
            // A list can be cut again in a later round; its rows are then added to the earlier
            // entry, so the report names each list once.
            auto same = std::find_if(report.cuts.begin(), report.cuts.end(), [&](const Cut& c) { return c.list == name; });
            if (same != report.cuts.end()) {
                same->rows += rows;
            } else {
                report.cuts.push_back({name, rows});
            }
        }
        report.bytes_after = encoded_size(Variant(state));
    }
    // `fits` can be false, when the rounds are used up or what remains outside the trimmed lists
    // is too large by itself, so the caller has to check it.
    report.fits = report.bytes_after <= budget;
    return report;
}

}  // namespace qrv::battle
