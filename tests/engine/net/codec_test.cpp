/*
 * Fixes the byte format shared by encode and decode: MessagePack, with ext types for the kinds it
 * lacks, such as StringName, vectors and packed arrays. Round trips show that kind, value and
 * order survive, and exact hex strings hold the layout in place. Hand-built bytes then cover valid
 * forms that encode does not choose, as well as broken input, which must return a specific error
 * and a nil value. The last tests cover the configurable limits and writing a container piece by
 * piece into a caller's buffer.
 */
#include "engine/net/codec.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace qrv;

namespace {

using Bytes = std::vector<uint8_t>;

// Takes ints so that tables can mix hex numbers and characters without casts. Values should lie in
// 0 to 255, as the cast keeps only the low eight bits.
Bytes bytes(std::initializer_list<int> list) {
    Bytes out;
    for (int b : list)
        out.push_back(uint8_t(b));
    return out;
}

// The first argument is a copy, so appending to it leaves the caller's bytes unchanged.
Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Gives two lowercase digits for each byte, with no separators: 0x05 becomes "05".
std::string hex(const Bytes& b) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t x : b) {
        s += digits[x >> 4];
        s += digits[x & 15];
    }
    return s;
}

// Comparing bits tells -0.0 from 0.0, which == does not, and lets a NaN match itself, which ==
// never does.
uint64_t bits_of(double d) {
    return std::bit_cast<uint64_t>(d);
}

// One value holding every kind, nested, for the whole-buffer tests.
Variant every_kind() {
    Dictionary inner{{"hp", 100}, {Vector2i{-3, 7}, Color{0.25f, 0.5f, 0.75f, 1.0f}}};
    Dictionary d;
    d["nil"] = Variant();
    d[true] = false;
    d[int64_t(-1)] = std::numeric_limits<int64_t>::min();
    d[2.5] = 1e-310;  // a subnormal
    d[StringName("name")] = StringName("траншея");
    d["v2"] = Vector2{1.5f, -2.25f};
    d["v3"] = Vector3{1, 2, 3};
    d["rect"] = Rect2{1, 2, 3, 4};
    d["bytes"] = PackedByteArray{0, 1, 255};
    d["ints"] = PackedInt32Array{std::numeric_limits<int32_t>::min(), 0, 7};
    d["floats"] = PackedFloat32Array{0.1f, -0.0f};
    // A container used as a key makes both directions recurse into keys as well as values.
    d[Array{1, "k"}] = Array{inner, Array{}, Dictionary{}};
    return d;
}

}  // namespace

TEST(Codec, RoundTripsEveryKind) {
    const int64_t I64_MIN = std::numeric_limits<int64_t>::min();
    const int64_t I64_MAX = std::numeric_limits<int64_t>::max();
    const double INF = std::numeric_limits<double>::infinity();
    // Many entries sit on either side of a change of header or integer width: 127 is the last
    // one-byte positive int and -32 the last one-byte negative. Text of 31 bytes still fits the
    // short header, while 32, 256 and 65536 bytes each need the next larger length field.
    const Variant cases[] = {
        Variant(),
        true,
        false,
        0,
        127,
        128,
        -32,
        -33,
        255,
        256,
        -129,
        65535,
        65536,
        int64_t(4294967296),
        I64_MIN,
        I64_MAX,
        0.0,
        0.1,
        1e300,
        -1e-300,
        INF,
        -INF,
        std::numeric_limits<double>::denorm_min(),
        "",
        "plain",
        "Не удалось сохранить",
        std::string(31, 'a'),
        std::string(32, 'a'),
        std::string(256, 'b'),
        std::string(65536, 'c'),
        StringName(),
        StringName("fire"),
        Vector2{},
        Vector2{-1.5f, 3.0e38f},
        Vector2i{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()},
        Vector3{0.5f, -0.5f, 1e-40f},
        Color{0.1f, 0.2f, 0.3f, 0.4f},
        Rect2{-1, -2, 30, 40},
        PackedByteArray{},
        PackedByteArray(300, 0xab),
        PackedInt32Array{},
        PackedInt32Array{-1, 0, 1, 2147483647},
        PackedFloat32Array{},
        PackedFloat32Array{1.0f, -0.0f, std::numeric_limits<float>::infinity()},
        Array{},
        Dictionary{},
        Array{Array{Array{}}, Dictionary{{Variant(), Array{}}}},
        every_kind(),
    };
    for (const Variant& v : cases) {
        Bytes once = encode(v);
        DecodeResult r = decode(once);
        ASSERT_TRUE(r.ok()) << v.to_string().substr(0, 80) << ": " << r.message;
        // Checked apart from the value, so that a StringName coming back as a String would be
        // caught.
        EXPECT_EQ(r.value.type(), v.type()) << v.to_string().substr(0, 80);
        EXPECT_EQ(r.value, v) << v.to_string().substr(0, 80);
        // Decoding loses nothing the encoding shows: the same bytes come out again.
        EXPECT_EQ(encode(r.value), once) << v.to_string().substr(0, 80);
    }
}

TEST(Codec, RealsStayRealsBitForBit) {
    // Integral reals must not turn into ints, and the sign of zero and NaN payloads must survive.
    EXPECT_EQ(hex(encode(5.0)), "cb4014000000000000");
    // The int 5 takes a single byte and the real 5.0 nine, so the kind can be read from the first
    // byte.
    EXPECT_EQ(hex(encode(5)), "05");
    EXPECT_EQ(hex(encode(-0.0)), "cb8000000000000000");

    // A NaN with 0xabc in its low bits. Its quiet bit is set, because a signalling NaN may be
    // changed merely by being passed around as a double.
    const double payload_nan = std::bit_cast<double>(uint64_t(0x7ff8000000000abcULL));
    for (double d :
         {5.0, -0.0, 0.0, payload_nan, -std::numeric_limits<double>::quiet_NaN(), 9007199254740993.0}) {
        DecodeResult r = decode(encode(d));
        ASSERT_TRUE(r.ok()) << r.message;
        ASSERT_TRUE(r.value.is<double>()) << d;
        EXPECT_EQ(bits_of(r.value.get<double>()), bits_of(d)) << d;
    }
    DecodeResult i = decode(encode(5));
    ASSERT_TRUE(i.ok());
    EXPECT_TRUE(i.value.is<int64_t>());

    // Float32 component NaN bits in the ext kinds pass through untouched too.
    const float nan_f = std::bit_cast<float>(uint32_t(0xffc00123u));
    DecodeResult v = decode(encode(Vector2{nan_f, -0.0f}));
    ASSERT_TRUE(v.ok());
    // Compared as bits, since a NaN is unequal to itself and its payload would go unchecked.
    EXPECT_EQ(std::bit_cast<uint32_t>(v.value.get<Vector2>().x), 0xffc00123u);
    EXPECT_TRUE(std::signbit(v.value.get<Vector2>().y));
}

TEST(Codec, WireLayoutIsFixed) {
    // Other peers and saved records depend on these exact bytes.
    struct Case {
        // Taking d5016869 apart: d5 announces an ext of two bytes, 01 is the type number for
        // StringName, and 6869 is "hi". The plain String is a26869, so the ext type is what keeps
        // the two apart. Twelve bytes have no fixed-size ext form, so Vector3 uses c7 followed by
        // the length 0c.
        Variant v;
        // Byte order differs by place. MessagePack's own numbers are big-endian, as in d1ff38 for
        // -200, while components inside an ext are little-endian: Vector2i{1, -1} holds 01000000
        // and then ffffffff.
        const char* want;
    } cases[] = {
        {Variant(), "c0"},
        {true, "c3"},
        {-1, "ff"},
        {200, "ccc8"},
        {-200, "d1ff38"},
        {"hi", "a26869"},
        {StringName("hi"), "d5016869"},
        {Vector2{1, 2}, "d7020000803f00000040"},
        {Vector2i{1, -1}, "d70301000000ffffffff"},
        {Vector3{1, 2, 3}, "c70c040000803f0000004000004040"},
        {Color{1, 0, 0, 1}, "d8050000803f00000000000000000000803f"},
        {Rect2{0, 0, 1, 1}, "d80600000000000000000000803f0000803f"},
        {PackedByteArray{7, 8}, "d5070708"},
        {PackedInt32Array{1}, "d60801000000"},
        {PackedFloat32Array{}, "c70009"},
        {Array{1, 2}, "920102"},
        {Dictionary{{2, "a"}, {1, "b"}}, "8202a16101a162"},
    };
    // In the dictionary row, key 2 is written before key 1: entries follow insertion order and are
    // not sorted, so equal dictionaries filled in a different order can give different bytes.
    for (const auto& c : cases)
        EXPECT_EQ(hex(encode(c.v)), c.want) << c.v.to_string();
}

TEST(Codec, AcceptsOtherValidIntegerAndFloatForms) {
    // Another encoder may pick a wider form than needed, such as nine bytes for 5. The decoder
    // takes it, but encode would write 05, so these rows compare kind and value and not re-encoded
    // bytes.
    struct Case {
        Bytes in;
        Variant want;
    } cases[] = {
        {bytes({0xd3, 0, 0, 0, 0, 0, 0, 0, 5}), 5},                      // int64 used for a small number
        {bytes({0xcf, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}),  // uint64 at the int64 maximum
         std::numeric_limits<int64_t>::max()},
        {bytes({0xd0, 0x80}), -128},
        {bytes({0xca, 0x3f, 0xc0, 0, 0}), 1.5},                                 // float32 widens to a real
        {bytes({0xd9, 2, 'o', 'k'}), "ok"},                                     // str8 for a short text
        {bytes({0xdc, 0, 1, 0xc0}), Array{Variant()}},                          // array16 for one element
        {bytes({0xc7, 8, 2, 0, 0, 0x80, 0x3f, 0, 0, 0, 0x40}), Vector2{1, 2}},  // ext8 instead of fixext
    };
    for (const auto& c : cases) {
        DecodeResult r = decode(c.in);
        ASSERT_TRUE(r.ok()) << hex(c.in) << ": " << r.message;
        EXPECT_EQ(r.value.type(), c.want.type()) << hex(c.in);
        EXPECT_EQ(r.value, c.want) << hex(c.in);
    }
}

TEST(Codec, DictionaryKeepsOrderAndKeyKinds) {
    Dictionary d;
    // The numbers fall from 40 while the kinds alternate, so sorting the keys or grouping them by
    // kind would break the order. With the two keys added below there are 42 entries, too many for
    // the one-byte map header, which stops at 15.
    for (int i = 0; i < 40; ++i) {
        // Interleave kinds so that int 1 and real 1.0 are distinct keys next to each other.
        if (i % 4 == 0) d[40 - i] = i;
        if (i % 4 == 1) d[double(40 - i)] = i;
        if (i % 4 == 2) d[Vector2{float(i), 0}] = i;
        if (i % 4 == 3) d[StringName(std::to_string(i))] = i;
    }
    // 1 and 1.0 are equal as numbers and differ only in kind. Keys matched by number alone would
    // merge them here or be reported as duplicates by decode.
    d[1] = "int one";
    d[1.0] = "real one";
    DecodeResult r = decode(encode(d));
    ASSERT_TRUE(r.ok()) << r.message;
    const Dictionary& back = r.value.as_dictionary();
    // Must hold before the loop, which indexes got by the length of want.
    ASSERT_EQ(back.size(), d.size());
    std::vector<Variant> want = d.keys(), got = back.keys();
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i], want[i]) << i;
        EXPECT_EQ(got[i].type(), want[i].type()) << i;
    }
    EXPECT_EQ(back.get(1), Variant("int one"));
    EXPECT_EQ(back.get(1.0), Variant("real one"));
}

TEST(Codec, MalformedInputIsAnError) {
    const Bytes nesting_bomb(100000, 0x91);  // one-element array headers, each inside the last
    Bytes big_nesting_counts;                // each level declares as many elements as bytes remain
    // Each header declares 65536 elements. The 40 headers take 200 bytes of the 70000, so at least
    // 69800 bytes follow each one and the count check passes at every level; only the depth limit
    // can stop this input.
    for (int i = 0; i < 40; ++i)
        big_nesting_counts.insert(big_nesting_counts.end(), {0xdd, 0, 1, 0, 0});
    big_nesting_counts.resize(70000, 0xc0);

    // A count is checked against the bytes left before any element is read. An array element needs
    // at least one byte, so 0x93 with two bytes left fails; a map entry needs two, so 0x82 with
    // three bytes left fails as well.
    struct Case {
        const char* name;
        Bytes in;
        // The exact error also fixes the order of checks. A str32 length of 0xffffffff gives
        // TEXT_TOO_LONG and not TRUNCATED, so the text limit is applied before the buffer's end.
        // 131073 zero bytes give INPUT_TOO_LARGE and not TRAILING_BYTES, so the size is checked
        // before decoding starts.
        DecodeError want;
    } cases[] = {
        {"empty", {}, DecodeError::TRUNCATED},
        {"nesting bomb", nesting_bomb, DecodeError::TOO_DEEP},
        {"nested large counts", big_nesting_counts, DecodeError::TOO_DEEP},
        {"array32 count far past the buffer", bytes({0xdd, 0xff, 0xff, 0xff, 0xff, 0xc0}),
         DecodeError::COUNT_TOO_LARGE},
        {"array count one past the buffer", bytes({0x93, 0xc0, 0xc0}), DecodeError::COUNT_TOO_LARGE},
        {"map32 count far past the buffer", bytes({0xdf, 0x7f, 0xff, 0xff, 0xff, 1, 2}),
         DecodeError::COUNT_TOO_LARGE},
        {"map entries need two bytes each", bytes({0x82, 1, 2, 3}), DecodeError::COUNT_TOO_LARGE},
        {"str32 length past the limit", bytes({0xdb, 0xff, 0xff, 0xff, 0xff, 'a'}),
         DecodeError::TEXT_TOO_LONG},
        {"str8 length past the buffer", bytes({0xd9, 10, 'a', 'b'}), DecodeError::TRUNCATED},
        {"ext32 length past the buffer", bytes({0xc9, 0xff, 0xff, 0xff, 0xff, 7, 1}), DecodeError::TRUNCATED},
        {"float64 cut short", bytes({0xcb, 0x40, 0x14}), DecodeError::TRUNCATED},
        {"trailing byte", bytes({0xc0, 0xc0}), DecodeError::TRAILING_BYTES},
        {"trailing after a container", bytes({0x91, 0x01, 0x02}), DecodeError::TRAILING_BYTES},
        {"Vector2 with 4 bytes", bytes({0xd6, 2, 0, 0, 0, 0}), DecodeError::BAD_EXT_SIZE},
        {"Color in 8 bytes", bytes({0xd7, 5, 0, 0, 0, 0, 0, 0, 0, 0}), DecodeError::BAD_EXT_SIZE},
        {"Vector3 in 16 bytes", concat(bytes({0xd8, 4}), Bytes(16, 0)), DecodeError::BAD_EXT_SIZE},
        {"int32 array of 5 bytes", bytes({0xc7, 5, 8, 1, 2, 3, 4, 5}), DecodeError::BAD_EXT_SIZE},
        {"float32 array of 2 bytes", bytes({0xd5, 9, 0, 0}), DecodeError::BAD_EXT_SIZE},
        {"unknown ext type", bytes({0xd4, 0x7f, 0}), DecodeError::UNKNOWN_EXT},
        {"reserved timestamp ext", bytes({0xd6, 0xff, 0, 0, 0, 0}), DecodeError::UNKNOWN_EXT},
        {"ext type zero", bytes({0xd4, 0, 0}), DecodeError::UNKNOWN_EXT},
        {"bin8", bytes({0xc4, 1, 0}), DecodeError::UNSUPPORTED_FORMAT},
        {"never-used byte", bytes({0xc1}), DecodeError::UNSUPPORTED_FORMAT},
        {"uint64 above int64", bytes({0xcf, 0x80, 0, 0, 0, 0, 0, 0, 0}), DecodeError::INT_OUT_OF_RANGE},
        {"stray continuation byte", bytes({0xa1, 0x80}), DecodeError::INVALID_UTF8},
        {"overlong slash", bytes({0xa2, 0xc0, 0xaf}), DecodeError::INVALID_UTF8},
        {"surrogate", bytes({0xa3, 0xed, 0xa0, 0x80}), DecodeError::INVALID_UTF8},
        {"past U+10FFFF", bytes({0xa4, 0xf4, 0x90, 0x80, 0x80}), DecodeError::INVALID_UTF8},
        {"cut multibyte", bytes({0xa1, 0xd0}), DecodeError::INVALID_UTF8},
        {"StringName not UTF-8", bytes({0xd4, 1, 0xff}), DecodeError::INVALID_UTF8},
        {"duplicate int key", bytes({0x82, 1, 0xc0, 1, 0xc3}), DecodeError::DUPLICATE_KEY},
        {"duplicate NaN key",
         bytes({0x82, 0xcb, 0x7f, 0xf8, 0, 0, 0, 0, 0, 0, 1, 0xcb, 0x7f, 0xf8, 0, 0, 0, 0, 0, 1, 2}),
         DecodeError::DUPLICATE_KEY},
        {"duplicate zero with both signs",
         bytes({0x82, 0xcb, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0xcb, 0x80, 0, 0, 0, 0, 0, 0, 0, 2}),
         DecodeError::DUPLICATE_KEY},
        {"duplicate container key", bytes({0x82, 0x91, 1, 0xc0, 0x91, 1, 0xc0}), DecodeError::DUPLICATE_KEY},
        {"input over the size limit", Bytes(131073, 0), DecodeError::INPUT_TOO_LARGE},
    };
    for (const auto& c : cases) {
        DecodeResult r = decode(c.in);
        EXPECT_EQ(r.error, c.want) << c.name << ": got " << decode_error_name(r.error) << " (" << r.message
                                   << ")";
        EXPECT_FALSE(r.message.empty()) << c.name;
        // Holds even when the fault comes after a good value, as with a trailing byte: the part
        // already decoded is not handed out.
        EXPECT_TRUE(r.value.is_nil()) << c.name;
    }
}

TEST(Codec, DuplicateKeysPastTheIndexThresholdAreFound) {
    // Forty distinct keys and then the fifth again: the lookup has moved from a scan to an index.
    Bytes in = {0xde, 0, 41};
    // The header promises 41 entries. Keys 0 to 39 are one byte each and map to nil; the last
    // entry repeats key 4, with 35 other keys in between.
    for (int i = 0; i < 40; ++i)
        in.insert(in.end(), {uint8_t(i), 0xc0});
    in.insert(in.end(), {4, 0xc0});
    EXPECT_EQ(decode(in).error, DecodeError::DUPLICATE_KEY);
}

TEST(Codec, EveryTruncationOfAValidEncodingFails) {
    const Bytes full = encode(every_kind());
    ASSERT_TRUE(decode(full).ok());
    // Starts at zero bytes and stops one short of the full encoding, so cuts fall inside headers,
    // numbers and texts alike.
    for (size_t n = 0; n < full.size(); ++n) {
        DecodeResult r = decode(std::span<const uint8_t>(full.data(), n));
        EXPECT_FALSE(r.ok()) << "prefix of " << n << " bytes";
        // Which error appears depends on the cut. Inside a number or text it is TRUNCATED; when
        // fewer bytes remain than a container's count requires, it is COUNT_TOO_LARGE. A cut in
        // the middle of a Cyrillic letter must not show up as INVALID_UTF8, so the length has to
        // be checked before the text.
        EXPECT_TRUE(r.error == DecodeError::TRUNCATED || r.error == DecodeError::COUNT_TOO_LARGE)
            << "prefix of " << n << ": " << decode_error_name(r.error);
    }
}

TEST(Codec, LimitsAreConfigurableAndExact) {
    // Wraps the int 1 in arrays and dictionaries by turns, so both kinds must count towards depth:
    // nested(2) encodes {0: [1]}. The int itself adds no level, as 32 wrappers pass the default
    // limit and 33 do not.
    auto nested = [](int levels) {
        Variant v = 1;
        for (int i = 0; i < levels; ++i)
            v = (i % 2) ? Variant(Dictionary{{0, v}}) : Variant(Array{v});
        return encode(v);
    };
    EXPECT_TRUE(decode(nested(32)).ok());
    EXPECT_EQ(decode(nested(33)).error, DecodeError::TOO_DEEP);
    DecodeLimits shallow;
    shallow.max_depth = 2;
    EXPECT_TRUE(decode(nested(2), shallow).ok());
    EXPECT_EQ(decode(nested(3), shallow).error, DecodeError::TOO_DEEP);

    DecodeLimits short_texts;
    short_texts.max_text_bytes = 2;
    EXPECT_TRUE(decode(encode("ab"), short_texts).ok());
    EXPECT_EQ(decode(encode("abc"), short_texts).error, DecodeError::TEXT_TOO_LONG);
    // A StringName travels as an ext but still obeys the text limit.
    EXPECT_EQ(decode(encode(StringName("abc")), short_texts).error, DecodeError::TEXT_TOO_LONG);

    DecodeLimits small;
    small.max_input_bytes = 4;
    // Array{1, 2, 3} encodes to four bytes, a header and three ints, which exactly meets the cap;
    // a fourth element makes five.
    EXPECT_TRUE(decode(encode(Array{1, 2, 3}), small).ok());
    EXPECT_EQ(decode(encode(Array{1, 2, 3, 4}), small).error, DecodeError::INPUT_TOO_LARGE);

    DecodeLimits big;
    big.max_input_bytes = 1 << 20;
    Variant large = PackedByteArray(500000, 1);
    // The limits belong to decoding. encode writes all 500000 bytes without complaint, and the
    // same output is refused by default and accepted once the cap is raised to 1048576.
    EXPECT_EQ(decode(encode(large)).error, DecodeError::INPUT_TOO_LARGE);
    DecodeResult r = decode(encode(large), big);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.value, large);
}

TEST(Codec, EncodeIntoAppends) {
    Bytes out = {0xaa};
    // The 0xaa already in the buffer must stay in front, which lets a caller build one message
    // from several calls.
    encode_into(Array{1}, out);
    EXPECT_EQ(hex(out), "aa9101");
}

// A container written as its header and then its entries one by one is the container's encoding,
// at every header size.
TEST(Codec, HeadersThenEntriesEncodeAsTheContainer) {
    // The counts sit on the edges of the header forms: 15 is the last that fits the one-byte
    // header, 16 the first to need a 16-bit count, 65535 the last of those and 65536 the first
    // with 32 bits.
    for (size_t count : {0u, 1u, 15u, 16u, 65535u, 65536u}) {
        SCOPED_TRACE(count);
        Array array;
        Dictionary map;
        Bytes rows, entries;
        encode_array_header(count, rows);
        encode_map_header(count, entries);
        for (size_t i = 0; i < count; ++i) {
            // Starts at -300 and rises by 37, passing zero between the ninth and tenth items, so
            // the entries vary in sign and encoded width.
            Variant item(int64_t(i) * 37 - 300);
            array.push_back(item);
            map.set(Variant(int64_t(i)), item);
            encode_into(item, rows);
            // Each key goes directly before its value, in the order the map was filled. The caller
            // must write exactly as many entries as the header declared, as nothing in the buffer
            // marks the end of a container.
            encode_into(Variant(int64_t(i)), entries);
            encode_into(item, entries);
        }
        EXPECT_EQ(rows, encode(Variant(array)));
        EXPECT_EQ(entries, encode(Variant(map)));
    }
}
