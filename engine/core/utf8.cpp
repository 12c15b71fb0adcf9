/*
 * Decodes, checks and encodes UTF-8. sequence_at holds the rules for well-formed input, and both
 * is_valid and decode step through the text with it. On the way out, encode hands each code point
 * to append.
 */
#include "engine/core/utf8.h"

namespace qrv::utf8 {

size_t sequence_at(std::string_view s, size_t i, uint32_t& cp) {
    // Smallest code point that needs each length. A lower result is overlong: C0 80 decodes to 0,
    // below the 0x80 required of two bytes.
    static constexpr uint32_t MIN_FOR_LEN[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (i >= s.size()) return 0;
    const uint8_t c = uint8_t(s[i]);
    const int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || s.size() - i < size_t(len)) return 0;
    // From here on cp is overwritten even if the sequence proves malformed, so callers must test
    // the returned length before using it.
    cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k) {
        const uint8_t cc = uint8_t(s[i + size_t(k)]);
        if ((cc & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp < MIN_FOR_LEN[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return size_t(len);
}

bool is_valid(std::string_view s) {
    uint32_t cp = 0;
    for (size_t i = 0; i < s.size();) {
        if (uint8_t(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const size_t len = sequence_at(s, i, cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::vector<uint32_t> decode(std::string_view s, Malformed malformed) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        uint32_t cp = 0;
        const size_t len = sequence_at(s, i, cp);
        if (len == 0) {
            if (malformed == Malformed::REPLACE) out.push_back(REPLACEMENT);
            // Stepping one byte rather than the announced length saves what follows a cut
            // sequence: E2 82 41 gives two replacements and then the letter A.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

void append(std::string& out, uint32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = REPLACEMENT;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // For example, U+20AC splits into 2, 02 and 2C and comes out as E2 82 AC.
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string encode(const uint32_t* begin, const uint32_t* end) {
    std::string out;
    out.reserve(size_t(end - begin));
    for (const uint32_t* p = begin; p != end; ++p)
        append(out, *p);
    return out;
}

}  // namespace qrv::utf8
