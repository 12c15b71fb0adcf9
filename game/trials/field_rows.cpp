/*
 * Parses two kinds of network value into typed structs: a packed page of troop rows, and a
 * client's request to the host. Both readers work from the outside in, testing shape, type and
 * range before a value is copied into the result. A malformed envelope gives nullopt in both,
 * while a bad troop row is dropped and the rest of its page kept. Nothing is stored between calls.
 */
#include "game/trials/field_rows.h"

#include <algorithm>

#include "engine/io/compression.h"
#include "engine/net/codec.h"
#include "game/shell/core/rules.h"

namespace qrv::trials {

using shell::Rules;

bool TroopPage::valid_name(std::string_view name) {
    constexpr std::string_view PREFIX = "Troop";
    if (!name.starts_with(PREFIX)) return false;
    const std::string_view digits = name.substr(PREFIX.size());
    // Nine digits at most keep the number within a 32-bit int. The digits are not parsed, so
    // "Troop7" and "Troop07" both pass as different names.
    if (digits.empty() || digits.size() > 9) return false;
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<TroopPage> TroopPage::read(const Variant& value) {
    const Array* page = value.get_if<Array>();
    if (!page || page->size() != 6) return std::nullopt;
    const int64_t* revision = (*page)[0].get_if<int64_t>();
    const int64_t* first = (*page)[1].get_if<int64_t>();
    const int64_t* end = (*page)[2].get_if<int64_t>();
    const int64_t* size = (*page)[4].get_if<int64_t>();
    const PackedByteArray* bytes = (*page)[5].get_if<PackedByteArray>();
    if (!revision || !first || !end || !size || !bytes) return std::nullopt;
    // The bounds come before the casts to size_t below, where a negative size would wrap to a huge
    // one.
    if (*size < 1 || *size > int64_t(MAX_PAGE_BYTES) || *revision < 0) return std::nullopt;
    CompressionResult raw = decompress_bytes(*bytes, size_t(*size));
    // The unpacked length must equal the stated size exactly, so a stream that ends early refuses
    // the whole page.
    if (!raw.ok() || raw.bytes.size() != size_t(*size)) return std::nullopt;
    DecodeLimits limits;
    limits.max_input_bytes = MAX_PAGE_BYTES;
    limits.max_depth = 6;
    limits.max_text_bytes = 256;
    DecodeResult decoded = decode(raw.bytes, limits);
    const Array* rows = decoded.ok() ? decoded.value.get_if<Array>() : nullptr;
    if (!rows || rows->size() > PAGE_ROWS) return std::nullopt;

    TroopPage out;
    out.revision = *revision;
    out.first = *first;
    out.end = *end;
    // Unlike the entries above, a flag of another type does not refuse the page: it reads as
    // false.
    out.complete = (*page)[3].get_if<bool>() && *(*page)[3].get_if<bool>();
    for (const Variant& r : *rows) {
        const Array* row = r.get_if<Array>();
        // From here on `continue` drops one row only, so the result may hold fewer rows than the
        // sender packed.
        if (!row || row->size() < 4 || row->size() > 5) continue;
        const StringName* name = (*row)[0].get_if<StringName>();
        const int64_t* team = (*row)[1].get_if<int64_t>();
        const Array* pose = (*row)[2].get_if<Array>();
        const bool* visible = (*row)[3].get_if<bool>();
        if (!name || !valid_name(name->name) || !team || (*team != 0 && *team != 1) || !pose || pose->size() != 12 ||
            !visible)
            continue;
        // Of the pose only the position is examined; the other eleven entries are copied as they
        // came.
        const Vector2* at = (*pose)[0].get_if<Vector2>();
        if (!at || !at->is_finite()) continue;
        Row one{name->name, int(*team), *pose, *visible, std::nullopt};
        // A fifth entry that is not a string, or is longer than 64 bytes, leaves the weapon empty
        // but keeps the row.
        if (row->size() == 5)
            if (const std::string* weapon = (*row)[4].get_if<std::string>(); weapon && weapon->size() <= 64)
                one.weapon = *weapon;
        out.rows.push_back(std::move(one));
    }
    return out;
}

std::optional<FieldCommand> FieldCommand::read(const Variant& payload, int64_t epoch) {
    const Array* pair = payload.get_if<Array>();
    if (!pair || pair->size() != 2) return std::nullopt;
    const int64_t* round = (*pair)[0].get_if<int64_t>();
    // A request stamped with another round's number is dropped, so a late one cannot act on the
    // current round.
    if (!round || *round != epoch) return std::nullopt;
    const Variant& command = (*pair)[1];
    FieldCommand out;
    if (const std::string* text = command.get_if<std::string>()) {
        // The result starts out as WHISTLE, so this command has no field to set.
        if (*text == "whistle") return out;
        if (*text == "trip") {
            out.kind = Kind::TRIP;
            return out;
        }
        return std::nullopt;
    }
    if (const Array* list = command.get_if<Array>()) {
        // An empty list yields a null name here, which avoids reading entry 0 of nothing.
        const std::string* name = list->empty() ? nullptr : (*list)[0].get_if<std::string>();
        if (!name) return std::nullopt;
        // The length is part of the match: a "recruit" without its amount falls through to the
        // nullopt that ends this block.
        if (*name == "recruit" && list->size() == 2) {
            const int64_t* amount = (*list)[1].get_if<int64_t>();
            // Both 0 and 1000 are accepted, and the limit makes the narrowing to int lossless.
            if (!amount || *amount < 0 || *amount > 1000) return std::nullopt;
            out.kind = Kind::RECRUIT;
            out.amount = int(*amount);
            return out;
        }
        if (*name == "defense" && list->size() == 3) {
            const int64_t* order = (*list)[1].get_if<int64_t>();
            const Vector2* point = (*list)[2].get_if<Vector2>();
            if (!order || *order < 0 || *order > 1000 || !point || !point->is_finite()) return std::nullopt;
            out.kind = Kind::DEFENSE;
            out.order = int(*order);
            out.point = *point;
            return out;
        }
        return std::nullopt;
    }
    // A vote is the trial's number, an integer as the client writes it.
    if (const int64_t* index = command.get_if<int64_t>()) {
        std::optional<Rules::Scenario> trial = Rules::scenario_of(*index);
        if (!trial) return std::nullopt;
        out.kind = Kind::VOTE;
        out.trial = Rules::index(*trial);
        return out;
    }
    return std::nullopt;
}

}  // namespace qrv::trials
