#pragma once
// Relay control messages are read once, into a typed record, from a table that says for every key
// what kind of value it holds and what it reads as when absent or wrong. The handlers then work on
// the record and never touch the JSON again, so a new key is one line of a table, not a new block of
// checks.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/integral_value.h"

namespace qrv::shell {

template <class Record>
struct FieldRule {
    enum class Kind : uint8_t {
        INTEGER,        // `integer`: `absent` without the key, `bad` for a non-integer or one outside [lo, hi]
        MAYBE_INTEGER,  // `maybe_integer`: none without the key, for a non-integer or outside [lo, hi]
        TEXT,           // `text`: `absent_text` without the key, "" for a value that is no text
        FLAG,           // `flag`: true only for the JSON true
        INTEGER_LIST,   // `integer_list`: none unless an array of at most `hi` whole numbers
        RAW,            // `raw`: the value itself, null without the key
    };

    const char* name;
    Kind kind;
    int64_t lo = 0, hi = 0, absent = 0, bad = 0;
    int64_t Record::*integer = nullptr;
    std::optional<int64_t> Record::*maybe_integer = nullptr;
    std::string_view absent_text = {};
    std::string Record::*text = nullptr;
    bool Record::*flag = nullptr;
    std::optional<std::vector<int64_t>> Record::*integer_list = nullptr;
    nlohmann::json Record::*raw = nullptr;

    static constexpr FieldRule integer_field(const char* name, int64_t Record::*member, int64_t lo, int64_t hi,
                                             int64_t absent, int64_t bad) {
        FieldRule r{name, Kind::INTEGER};
        r.lo = lo;
        r.hi = hi;
        r.absent = absent;
        r.bad = bad;
        r.integer = member;
        return r;
    }
    static constexpr FieldRule maybe_integer_field(const char* name, std::optional<int64_t> Record::*member,
                                                   int64_t lo = -INTEGRAL_LIMIT, int64_t hi = INTEGRAL_LIMIT) {
        FieldRule r{name, Kind::MAYBE_INTEGER};
        r.lo = lo;
        r.hi = hi;
        r.maybe_integer = member;
        return r;
    }
    static constexpr FieldRule text_field(const char* name, std::string Record::*member,
                                          std::string_view absent_text = {}) {
        FieldRule r{name, Kind::TEXT};
        r.absent_text = absent_text;
        r.text = member;
        return r;
    }
    static constexpr FieldRule flag_field(const char* name, bool Record::*member) {
        FieldRule r{name, Kind::FLAG};
        r.flag = member;
        return r;
    }
    // No list a relay sends is long; a longer one is refused whole rather than read in part.
    static constexpr FieldRule integer_list_field(const char* name, std::optional<std::vector<int64_t>> Record::*member,
                                                  int64_t max_entries) {
        FieldRule r{name, Kind::INTEGER_LIST};
        r.hi = max_entries;
        r.integer_list = member;
        return r;
    }
    static constexpr FieldRule raw_field(const char* name, nlohmann::json Record::*member) {
        FieldRule r{name, Kind::RAW};
        r.raw = member;
        return r;
    }
};

template <class Record>
Record read_fields(const nlohmann::json& message, std::span<const FieldRule<Record>> rules) {
    using Kind = typename FieldRule<Record>::Kind;
    Record record;
    for (const FieldRule<Record>& rule : rules) {
        const nlohmann::json& value = json_member(message, rule.name);
        switch (rule.kind) {
            case Kind::INTEGER:
                record.*rule.integer =
                    value.is_null() ? rule.absent : integral_value(value, rule.lo, rule.hi).value_or(rule.bad);
                break;
            case Kind::MAYBE_INTEGER:
                record.*rule.maybe_integer =
                    value.is_null() ? std::nullopt : integral_value(value, rule.lo, rule.hi);
                break;
            case Kind::TEXT:
                record.*rule.text = value.is_null()     ? std::string(rule.absent_text)
                                    : value.is_string() ? value.template get<std::string>()
                                                        : std::string();
                break;
            case Kind::FLAG:
                record.*rule.flag = value.is_boolean() && value.template get<bool>();
                break;
            case Kind::INTEGER_LIST: {
                std::optional<std::vector<int64_t>> list;
                if (value.is_array() && int64_t(value.size()) <= rule.hi) {
                    list.emplace();
                    for (const nlohmann::json& entry : value) {
                        std::optional<int64_t> i = integral_value(entry);
                        if (!i) {
                            list.reset();
                            break;
                        }
                        list->push_back(*i);
                    }
                }
                record.*rule.integer_list = std::move(list);
                break;
            }
            case Kind::RAW:
                record.*rule.raw = value;
                break;
        }
    }
    return record;
}

}  // namespace qrv::shell
