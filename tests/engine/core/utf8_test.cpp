/*
 * Checks UTF-8 decoding and encoding, with malformed input either replaced or skipped and invalid
 * code points replaced on encoding.
 */
#include "engine/core/utf8.h"

#include <gtest/gtest.h>

namespace qrv {
namespace {

constexpr uint32_t R = utf8::REPLACEMENT;

TEST(Utf8, MalformedBytesAreReplacedOrSkippedOneByOne) {
    struct Case {
        std::string_view text;
        std::vector<uint32_t> replaced;
    };
    const Case cases[] = {
        {"Жa", {0x416, 'a'}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"a\xFF b", {'a', R, ' ', 'b'}},
        {"\xC0\x80", {R, R}},                // overlong zero
        {"\xED\xA0\x80", {R, R, R}},         // a surrogate
        {"\xE2\x82", {R, R}},                // cut short
        {"\xF4\x90\x80\x80", {R, R, R, R}},  // past U+10FFFF
        {"\xE2\x82Ж", {R, R, 0x416}},        // a cut sequence does not swallow the next character
    };
    for (const Case& k : cases) {
        // REPLACEMENT stands once for each rejected byte, not once per broken sequence: the three
        // bytes of a surrogate give three.
        EXPECT_EQ(utf8::decode(k.text), k.replaced) << k.text;
        std::vector<uint32_t> kept;
        // The expected result for SKIP is the same row without its replacements, so a row must not
        // contain a genuine U+FFFD.
        for (uint32_t c : k.replaced)
            if (c != R) kept.push_back(c);
        EXPECT_EQ(utf8::decode(k.text, utf8::Malformed::SKIP), kept) << k.text;
    }
}

TEST(Utf8, EncodingRoundTripsEveryLengthAndRefusesWhatIsNoCharacter) {
    const std::vector<uint32_t> cps = {'A',   0x7F,   0x80,   0x416,   0x7FF,
                                       0x800, 0x20AC, 0xFFFF, 0x10000, 0x10FFFF};
    const std::string text = utf8::encode(cps.data(), cps.data() + cps.size());
    // Two code points of one byte, three of two, three of three and two of four: 25 bytes.
    EXPECT_EQ(text.size(), 2u * 1 + 3u * 2 + 3u * 3 + 2u * 4);
    EXPECT_EQ(utf8::decode(text), cps);

    std::string out;
    // A surrogate and the first value past U+10FFFF each append one replacement character.
    utf8::append(out, 0xD800);
    utf8::append(out, 0x110000);
    EXPECT_EQ(utf8::decode(out), (std::vector<uint32_t>{R, R}));
}

}  // namespace
}  // namespace qrv
