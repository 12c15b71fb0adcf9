/*
 * Holds a map as pieces that are already encoded, so measuring it adds up lengths and shrinking it
 * only marks rows as dropped. Writers fill it through set, rows and map; cap_effects and trim then
 * mark rows, and encode_into walks the same tree to write headers and the surviving bytes.
 * header_size must agree with the header encoders, because trim judges the fit from size alone.
 */
#include "game/battle/snapshot_record.h"

#include <algorithm>
#include <variant>

#include "engine/net/codec.h"

namespace qrv::battle {

namespace {

// What a header of `count` entries takes.
size_t header_size(size_t count) {
    // Counts 0 to 15 take one byte, 16 to 65535 take three and larger ones five. Going from 16
    // rows to 15 therefore saves two bytes beyond the row itself.
    return count < 16 ? 1 : count <= 0xffff ? 3 : 5;
}

}  // namespace

// Each entry lives in its own allocation, so references handed out by rows and map stay good while
// entries_ grows. Here SnapshotRecord is already complete, which lets the variant hold one by
// value.
struct SnapshotRecord::Entry {
    std::string key;
    std::vector<uint8_t> key_bytes;
    // The encoded value, a list of rows, or a record of its own.
    std::variant<std::vector<uint8_t>, Rows, SnapshotRecord> value;

    size_t value_size() const {
        if (const auto* bytes = std::get_if<std::vector<uint8_t>>(&value)) return bytes->size();
        // Both terms follow the kept rows, so a drop shows in the next size() without re-encoding
        // anything.
        if (const auto* rows = std::get_if<Rows>(&value)) return header_size(rows->kept()) + rows->kept_bytes();
        return std::get<SnapshotRecord>(value).size();
    }
    void encode_into(std::vector<uint8_t>& out) const {
        out.insert(out.end(), key_bytes.begin(), key_bytes.end());
        if (const auto* bytes = std::get_if<std::vector<uint8_t>>(&value)) {
            out.insert(out.end(), bytes->begin(), bytes->end());
        } else if (const auto* rows = std::get_if<Rows>(&value)) {
            rows->encode_into(out);
        } else {
            std::get<SnapshotRecord>(value).encode_into(out);
        }
    }
};

// ---- Rows ----

void SnapshotRecord::Rows::add_value(const Variant& value) {
    add([&](std::vector<uint8_t>& out) { qrv::encode_into(value, out); });
}

void SnapshotRecord::Rows::add_entry(const Variant& key, const Variant& value) {
    // Key and value form one row: a drop removes both, and the map header counts them as one
    // entry.
    add([&](std::vector<uint8_t>& out) {
        qrv::encode_into(key, out);
        qrv::encode_into(value, out);
    });
}

// The row must still be kept, or kept_ and kept_bytes_ would be reduced twice. Its bytes stay in
// the buffer and ends_ is untouched, so the bounds of its neighbours remain right.
void SnapshotRecord::Rows::drop(size_t i) {
    dropped_[i] = true;
    --kept_;
    kept_bytes_ -= row_size(i);
}

void SnapshotRecord::Rows::drop_front(size_t n) {
    // Rows dropped earlier are passed over without using up n. With row 0 already gone and n = 2,
    // rows 1 and 2 go and first_ ends at 3. An n above the kept count empties the list.
    for (; n > 0 && first_ < ends_.size(); ++first_) {
        if (dropped_[first_]) continue;
        drop(first_);
        --n;
    }
}

// Whole rows go, so the result may exceed `excess`: array rows of 10, 20 and 30 bytes with an
// excess of 25 lose the first two, giving {30, 2}. It falls short when too few rows qualify. The
// bytes returned cover rows only, not a smaller header.
std::pair<size_t, size_t> SnapshotRecord::Rows::cut(size_t excess, Shed shed) {
    size_t freed = 0, rows = 0;
    if (!keyed_) {
        // Oldest first: rows are appended as they happen.
        size_t n = 0;
        for (size_t i = first_; i < ends_.size() && freed < excess; ++i) {
            if (dropped_[i]) continue;
            freed += row_size(i);
            ++n;
        }
        // The loop above and drop_front both start at first_ and skip dropped rows, so they pick
        // the same n rows.
        drop_front(n);
        return {freed, n};
    }
    // Later entries first (the newest units, enemies' model rows after the squad's), and as `shed`
    // says the fallen before the standing or the fallen alone.
    const int passes = shed == Shed::FALLEN_ONLY ? 1 : 2;
    // Pass 0 takes fallen rows only and pass 1 whatever is left. ANY starts at pass 1, and
    // FALLEN_ONLY stops after pass 0 even if too little was freed.
    for (int pass = shed == Shed::ANY ? 1 : 0; pass < passes && freed < excess; ++pass) {
        for (size_t i = ends_.size(); i-- > 0 && freed < excess;) {
            if (dropped_[i] || (pass == 0 && !fallen_[i])) continue;
            freed += row_size(i);
            drop(i);
            ++rows;
        }
    }
    return {freed, rows};
}

void SnapshotRecord::Rows::encode_into(std::vector<uint8_t>& out) const {
    if (keyed_) {
        encode_map_header(kept_, out);
    } else {
        encode_array_header(kept_, out);
    }
    // Runs of kept rows go across in one piece.
    size_t i = first_;
    while (i < ends_.size()) {
        if (dropped_[i]) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < ends_.size() && !dropped_[j]) ++j;
        // Row i starts where row i - 1 ends, whether or not that one was dropped. Sizes 4, 5 and 6
        // with the middle row dropped copy bytes [0, 4) and [9, 15).
        const size_t begin = i ? ends_[i - 1] : 0;
        out.insert(out.end(), bytes_.begin() + std::ptrdiff_t(begin), bytes_.begin() + std::ptrdiff_t(ends_[j - 1]));
        i = j;
    }
}

// ---- The record ----

SnapshotRecord::SnapshotRecord() = default;
SnapshotRecord::SnapshotRecord(SnapshotRecord&&) noexcept = default;
SnapshotRecord& SnapshotRecord::operator=(SnapshotRecord&&) noexcept = default;
// Destroying entries_ needs the full Entry type, which the header only declares.
SnapshotRecord::~SnapshotRecord() = default;

// Finds the key or appends it. A key written again keeps its first place in the record order.
SnapshotRecord::Entry& SnapshotRecord::entry(std::string_view key) {
    for (auto& e : entries_)
        if (e->key == key) return *e;
    auto made = std::make_unique<Entry>();
    made->key = std::string(key);
    qrv::encode_into(Variant(made->key), made->key_bytes);
    entries_.push_back(std::move(made));
    return *entries_.back();
}

void SnapshotRecord::set(std::string_view key, const Variant& value) {
    std::vector<uint8_t> bytes;
    qrv::encode_into(value, bytes);
    // Replaces whatever the key held, so a Rows or record reference taken from it earlier must not
    // be used afterwards.
    entry(key).value = std::move(bytes);
}

SnapshotRecord::Rows& SnapshotRecord::rows(std::string_view key, bool keyed) {
    Entry& e = entry(key);
    // Starts from an empty list even if the key already had rows.
    e.value = Rows(keyed);
    return std::get<Rows>(e.value);
}

SnapshotRecord& SnapshotRecord::map(std::string_view key) {
    Entry& e = entry(key);
    e.value = SnapshotRecord();
    return std::get<SnapshotRecord>(e.value);
}

bool SnapshotRecord::has(std::string_view key) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e->key == key; });
}

// Walks one record per path segment: "effects/throw_styles/grenades" passes two nested records
// before the list. A missing name, a middle segment that is no record or a last one that is no row
// list gives null.
SnapshotRecord::Rows* SnapshotRecord::find_rows(std::string_view path) {
    SnapshotRecord* at = this;
    while (true) {
        const size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        Entry* found = nullptr;
        for (auto& e : at->entries_)
            if (e->key == name) found = e.get();
        if (!found) return nullptr;
        if (slash == std::string_view::npos) return std::get_if<Rows>(&found->value);
        at = std::get_if<SnapshotRecord>(&found->value);
        if (!at) return nullptr;
        path.remove_prefix(slash + 1);
    }
}

size_t SnapshotRecord::size() const {
    size_t total = header_size(entries_.size());
    for (const auto& e : entries_) total += e->key_bytes.size() + e->value_size();
    return total;
}

void SnapshotRecord::encode_into(std::vector<uint8_t>& out) const {
    encode_map_header(entries_.size(), out);
    for (const auto& e : entries_) e->encode_into(out);
}

std::vector<uint8_t> SnapshotRecord::encode() const {
    std::vector<uint8_t> out;
    out.reserve(size());
    encode_into(out);
    return out;
}

Dictionary SnapshotRecord::to_dictionary() const {
    std::vector<uint8_t> bytes = encode();
    DecodeLimits limits;
    // The input limit is set to the exact length, so the record's own size can't exceed it. A
    // failed decode yields an empty Dictionary.
    limits.max_input_bytes = bytes.size();
    DecodeResult decoded = decode(bytes, limits);
    const Dictionary* record = decoded.value.get_if<Dictionary>();
    return record ? *record : Dictionary{};
}

// ---- Trimming ----

namespace {

// Lists whose rows stand beside another list's, one for one, and go with them.
std::vector<std::string_view> companions_of(std::string_view name) {
    if (name == "effects/explosions") return {"effects/blast_frames"};
    if (name == "effects/grenades") return {"effects/throw_styles/grenades"};
    if (name == "effects/medkit_throws") return {"effects/throw_styles/medkit_throws"};
    return {};
}

}  // namespace

void SnapshotRecord::cap_effects(size_t max_rows) {
    for (const std::string& name : BattleSnapshot::trim_order()) {
        if (!name.starts_with("effects/")) continue;
        Rows* list = find_rows(name);
        if (!list || list->keyed() || list->kept() <= max_rows) continue;
        // With 50 kept rows and a cap of 32, the oldest 18 go here and from each companion, which
        // keeps the pairs aligned.
        const size_t n = list->kept() - max_rows;
        list->drop_front(n);
        for (std::string_view other : companions_of(name))
            if (Rows* beside = find_rows(other); beside && !beside->keyed()) beside->drop_front(n);
    }
}

BattleSnapshot::TrimReport SnapshotRecord::trim(size_t budget) {
    std::vector<TrimStep> order;
    for (const std::string& name : BattleSnapshot::trim_order())
        order.push_back({name, name == "enemies" ? Shed::FALLEN_FIRST : Shed::ANY});
    return trim(budget, order);
}

BattleSnapshot::TrimReport SnapshotRecord::trim(size_t budget, std::span<const TrimStep> order) {
    BattleSnapshot::TrimReport report;
    report.bytes_before = size();
    report.bytes_after = report.bytes_before;
    // Container headers may shrink by a few bytes as counts fall, never grow, so an estimate from
    // the rows' own sizes is an upper bound; the loop re-measures and goes on when it is not enough.
    for (int round = 0; round < 4 && report.bytes_after > budget; ++round) {
        size_t estimate = report.bytes_after;
        for (const TrimStep& step : order) {
            if (estimate <= budget) break;
            Rows* list = find_rows(step.list);
            if (!list) continue;
            // Each list is asked only for what is still over. At 1000 bytes against a budget of
            // 900, a first list freeing 60 leaves 40 for the next. Bytes freed from companions are
            // not deducted.
            auto [freed, rows] = list->cut(estimate - budget, step.shed);
            if (rows == 0) continue;
            if (!list->keyed())
                for (std::string_view other : companions_of(step.list))
                    if (Rows* beside = find_rows(other); beside && !beside->keyed()) beside->drop_front(rows);
            estimate -= std::min(estimate, freed);
            // A list cut again in a later round adds to its earlier report entry. Companion rows
            // are not reported.
            auto same = std::find_if(report.cuts.begin(), report.cuts.end(),
                                     [&](const BattleSnapshot::Cut& c) { return c.list == step.list; });
            if (same != report.cuts.end()) {
                same->rows += rows;
            } else {
                report.cuts.push_back({std::string(step.list), rows});
            }
        }
        report.bytes_after = size();
    }
    // False when the lists ran out of rows to give; the cuts made so far stay in place.
    report.fits = report.bytes_after <= budget;
    return report;
}

// Writes the entries as one nested array, so they are dropped together. list() must have been
// called first, since it sets rows_.
void SnapshotRecord::EffectsSink::row(std::initializer_list<Variant> entries) {
    rows_->add([&](std::vector<uint8_t>& out) {
        encode_array_header(entries.size(), out);
        for (const Variant& entry : entries) qrv::encode_into(entry, out);
    });
}

}  // namespace qrv::battle
