/*
 * Measures text with the font and cuts it to a width. The functions keep no state between calls.
 * trim and the by-character branch of wrap both list the character starts with char_starts and
 * then search for the longest prefix that fits, so cuts fall between UTF-8 characters. Wrapping by
 * word is handed to the font.
 */
#include "engine/ui/text_layout.h"

#include <algorithm>
#include <cmath>

namespace qrv {

namespace {

bool is_space_byte(char c) {
    return c == ' ' || c == '\t';
}

// The longest prefix (in characters) of `text` for which fits(prefix) holds; widths grow with the
// prefix, so a binary search finds it.
template <class Fits>
size_t longest_prefix(const std::vector<size_t>& starts, Fits fits) {
    size_t lo = 0, hi = starts.size() - 1;  // characters
    while (lo < hi) {
        // Rounding up is needed to finish: with lo = 3 and hi = 4, rounding down would test 3
        // forever. A result of 0 means no character fits; the empty prefix itself is not tested.
        const size_t mid = (lo + hi + 1) / 2;
        if (fits(starts[mid]))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

std::string_view rtrim(std::string_view s) {
    while (!s.empty() && is_space_byte(s.back()))
        s.remove_suffix(1);
    return s;
}

}  // namespace

std::vector<size_t> TextLayout::char_starts(std::string_view text) {
    std::vector<size_t> starts;
    starts.reserve(text.size() + 1);
    // Bytes of the form 10xxxxxx continue a character and are skipped, so "aé" (3 bytes) gives 0,
    // 1, 3. Empty text gives just 0, which keeps longest_prefix's size() - 1 valid.
    for (size_t i = 0; i < text.size(); ++i)
        if ((uint8_t(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

float TextLayout::width(const Font& font, std::string_view text, int32_t size) {
    return font.get_string_size(text, size).x;
}

std::string TextLayout::trim(const Font& font, std::string_view text, float w, int32_t size,
                             TextOverrunBehavior behavior, bool more_follows) {
    if (behavior == TextOverrunBehavior::TRIM_NONE || std::isnan(w)) return std::string(text);
    const bool ellipsis =
        behavior == TextOverrunBehavior::TRIM_ELLIPSIS || behavior == TextOverrunBehavior::TRIM_WORD_ELLIPSIS;
    const bool forced = more_follows && ellipsis;
    if (!forced && width(font, text, size) <= w) return std::string(text);
    // The text may fit in full but still has to show that more follows, so it is tried with the
    // ellipsis attached before anything is cut.
    if (forced && width(font, std::string(rtrim(text)) + std::string(ELLIPSIS), size) <= w)
        return std::string(rtrim(text)) + std::string(ELLIPSIS);
    const bool by_word =
        behavior == TextOverrunBehavior::TRIM_WORD || behavior == TextOverrunBehavior::TRIM_WORD_ELLIPSIS;
    const std::string_view tail = ellipsis ? ELLIPSIS : std::string_view{};
    const float room = w - (ellipsis ? width(font, tail, size) : 0.0f);
    // Not even the ellipsis fits, so nothing is shown.
    if (room < 0.0f) return {};
    const std::vector<size_t> starts = char_starts(text);
    const size_t chars = longest_prefix(
        starts, [&](size_t bytes) { return width(font, rtrim(text.substr(0, bytes)), size) <= room; });
    size_t cut = starts[chars];
    if (by_word) {
        // Back to the end of the last word that ends inside the prefix (a space follows it).
        size_t at = cut;
        // Only a cut inside a word moves back: "hello world" cut after 8 bytes goes back to 6, and
        // trimming the space leaves "hello". A cut at the end of the text or before a space
        // already ends a whole word.
        if (at < text.size() && !is_space_byte(text[at])) {
            while (at > 0 && !is_space_byte(text[at - 1]))
                --at;
        }
        // A first word that does not fit at all is cut by character instead.
        if (!rtrim(text.substr(0, at)).empty()) cut = at;
    }
    std::string out(rtrim(text.substr(0, cut)));
    out.append(tail);
    return out;
}

std::vector<std::string> TextLayout::wrap(const Font& font, std::string_view text, float w, int32_t size,
                                          AutowrapMode mode) {
    if (mode == AutowrapMode::WORD && w > 0.0f) return font.wrap_lines(text, w, size);
    std::vector<std::string> lines;
    size_t from = 0;
    while (true) {
        const size_t nl = text.find('\n', from);
        const std::string_view para = text.substr(from, nl == std::string_view::npos ? text.npos : nl - from);
        // Written as a negation so that a NaN width also means no wrapping.
        if (mode == AutowrapMode::OFF || !(w > 0.0f)) {
            lines.emplace_back(para);
        } else {
            std::string_view rest = para;
            do {
                const std::vector<size_t> starts = char_starts(rest);
                size_t chars = longest_prefix(
                    starts, [&](size_t bytes) { return width(font, rest.substr(0, bytes), size) <= w; });
                // Takes one character even when it is wider than the line, or the loop would never
                // end. For an empty paragraph the count stays 0, and the do-while emits one empty
                // line.
                chars = std::max<size_t>(chars, std::min<size_t>(1, starts.size() - 1));  // always progress
                lines.emplace_back(rest.substr(0, starts[chars]));
                rest.remove_prefix(starts[chars]);
            } while (!rest.empty());
        }
        if (nl == std::string_view::npos) break;
        from = nl + 1;
    }
    return lines;
}

}  // namespace qrv
