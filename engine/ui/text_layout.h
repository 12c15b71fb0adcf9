#pragma once
// Text measuring for controls, on top of Font: cutting a line to a width (by character or by word,
// with or without an ellipsis) and wrapping a paragraph into lines. Everything works on UTF-8 and
// never splits a character; it needs no GL context.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/font.h"

namespace qrv {

enum class TextOverrunBehavior : uint8_t {
    TRIM_NONE,           // the text may run past the width
    TRIM_CHAR,           // cut after the last character that fits
    TRIM_WORD,           // cut after the last whole word that fits
    TRIM_ELLIPSIS,       // cut by character and end with "…"
    TRIM_WORD_ELLIPSIS,  // cut by word and end with "…"
};

enum class AutowrapMode : uint8_t {
    OFF,        // one line per '\n'
    ARBITRARY,  // break between any two characters
    WORD,       // break between words; a word longer than the line is cut between characters
};

class TextLayout {
  public:
    static constexpr std::string_view ELLIPSIS = "\xE2\x80\xA6";  // "…"

    static float width(const Font& font, std::string_view text, int32_t size);
    // `text` as it shows in `width` pixels (a single line: line breaks count as ordinary characters
    // of zero width). TRIM_NONE gives the text unchanged. With `more_follows`, an ellipsis mode ends
    // the result in "…" even when the text fits (text was left out after it).
    static std::string trim(const Font& font, std::string_view text, float width, int32_t size,
                            TextOverrunBehavior behavior, bool more_follows = false);
    // Lines of `text`; '\n' always breaks. With a width of 0 or less, or OFF, only '\n' breaks.
    static std::vector<std::string> wrap(const Font& font, std::string_view text, float width, int32_t size,
                                         AutowrapMode mode);
    // Byte offsets where each character of `text` starts, plus text.size() at the end.
    static std::vector<size_t> char_starts(std::string_view text);
};

}  // namespace qrv
