#pragma once
// JSON text to and from Variant. Parsing never throws: a bad document is an error message.
//
// Reading: objects become Dictionaries in file order, arrays become Arrays, integers become int
// (integers beyond the int64 range become reals), every other number a real; numbers that overflow
// to infinity are refused, and so are repeated keys in one object (readers that keep the first or
// the last copy would see different documents in the same text).
// Writing: String and StringName become texts, the vector and colour kinds arrays of their
// components, packed arrays arrays of numbers; dictionary keys must be texts, reals finite.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/variant.h"

namespace qrv {

struct JsonLimits {
    size_t max_bytes = 1 << 20;
    // Objects and arrays nested deeper than this are refused (deep values are also deep to free).
    int max_depth = 64;
    // Read as a browser's JSON.parse does, for readers that check every value themselves: a repeated
    // key keeps its last value, and a number too large for a double reads as null (a browser reads an
    // infinity: no finite number either way).
    bool lenient = false;
};

struct [[nodiscard]] JsonParseResult {
    Variant value;      // nil unless ok()
    std::string error;  // empty when ok()
    bool ok() const { return error.empty(); }
};

JsonParseResult parse_json(std::string_view text, const JsonLimits& limits = {});
// A missing, unreadable or oversized file is an error like a malformed one.
JsonParseResult read_json_file(const std::filesystem::path& path, const JsonLimits& limits = {});

struct JsonStyle {
    int indent = -1;  // characters per level; negative writes one compact line
    char indent_char = ' ';
    bool sort_keys = false;  // by byte order; otherwise insertion order
};

// Tab-indented with sorted keys, as hand-edited data files are kept.
inline constexpr JsonStyle JSON_TABS_SORTED{1, '\t', true};

struct [[nodiscard]] JsonWriteResult {
    std::string text;
    std::string error;  // empty when ok()
    bool ok() const { return error.empty(); }
};

JsonWriteResult write_json(const Variant& value, const JsonStyle& style = {});

// An int or a finite real, as a real.
std::optional<double> json_number(const Variant& v);

}  // namespace qrv
