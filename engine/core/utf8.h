#pragma once
// UTF-8 for every text path of the engine (fonts, controls, typed text), so that all of them agree on
// what is malformed: overlong forms, surrogates, values past U+10FFFF and cut sequences.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::utf8 {

inline constexpr uint32_t REPLACEMENT = 0xFFFD;

enum class Malformed { REPLACE, SKIP };

// The length of the well-formed sequence at `at` (1 to 4) with its character in `c`, or 0 when the
// bytes there are malformed or cut.
size_t sequence_at(std::string_view text, size_t at, uint32_t& c);

// True when the whole text is well-formed.
bool is_valid(std::string_view text);

// Each malformed byte gives one U+FFFD (REPLACE) or nothing (SKIP); decoding goes on after it.
std::vector<uint32_t> decode(std::string_view text, Malformed malformed = Malformed::REPLACE);

// Appends one character; a surrogate or a number past U+10FFFF appends U+FFFD.
void append(std::string& out, uint32_t c);

std::string encode(const uint32_t* begin, const uint32_t* end);

}  // namespace qrv::utf8
