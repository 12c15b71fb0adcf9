/*
 * Pins down how JSON text becomes Variant values and how they are written back: parse_json and
 * read_json_file on the way in, write_json on the way out, with integral_value and json_number
 * taking numbers from the result. Many tests are tables run through one loop, and a failure prints
 * the text or name of its case. Where a parsed value is used, success is asserted first; a failed
 * parse must give an error text and a nil value. One test joins both directions, and another reads
 * real files from a temporary directory.
 */
#include "engine/io/json_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/io/files.h"
#include "engine/io/integral_value.h"
#include "io_fixtures.h"

using namespace qrv;
using qrv::test::TempDir;
using qrv::test::write_text;

namespace {

// Writes all the openers and then all the closers, so nested("[", "]", 3) gives "[[[]]]". Depth
// tests can thus sit exactly on a limit or one level past it.
std::string nested(const char* open, const char* close, int levels) {
    std::string s;
    for (int i = 0; i < levels; ++i)
        s += open;
    for (int i = 0; i < levels; ++i)
        s += close;
    return s;
}

}  // namespace

TEST(Json, ParsesNumbersByKind) {
    // A fraction or an exponent makes a number real even when its value is whole: 5.0 and 1E2 are
    // expected as doubles, 5 as an int. Both ends of int64 stay ints, and one step beyond either
    // end becomes the nearest double instead of wrapping or failing.
    struct Case {
        const char* text;
        Variant want;
    } cases[] = {
        {"5", 5},
        {"-5", -5},
        {"5.0", 5.0},
        {"5.5", 5.5},
        {"1E2", 100.0},
        {"1e300", 1e300},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"9223372036854775808", 9223372036854775808.0},    // past int64: a real
        {"-9223372036854775809", -9223372036854775808.0},  // past int64: a real
        {"18446744073709551616", 18446744073709551616.0},  // past uint64 too
        {"true", true},
        {"null", Variant()},
        {"\"5\"", "5"},
        {"\"траншея\\n\"", "траншея\n"},
    };
    for (const auto& c : cases) {
        JsonParseResult r = parse_json(c.text);
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error;
        // The kind is compared apart from the value, so 5 read as a real or 5.0 read as an int
        // fails here however equality treats mixed kinds.
        EXPECT_EQ(r.value.type(), c.want.type()) << c.text;
        EXPECT_EQ(r.value, c.want) << c.text;
    }
    // -0.0 compares equal to 0.0, so the table above could not notice a lost sign; signbit can.
    JsonParseResult z = parse_json("-0.0");
    ASSERT_TRUE(z.ok());
    EXPECT_TRUE(std::signbit(z.value.get<double>()));
}

TEST(Json, ObjectsKeepFileOrderAndNesting) {
    JsonParseResult r = parse_json(R"({"zulu": 1, "alpha": [1, 2.0, {"k": null}], "mike": {}, "": []})");
    ASSERT_TRUE(r.ok()) << r.error;
    const Dictionary& d = r.value.as_dictionary();
    // The keys are written in an order that is not alphabetical. A map that sorted them would put
    // "" and "alpha" first and fail below.
    std::vector<Variant> keys = d.keys();
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0], Variant("zulu"));
    EXPECT_EQ(keys[1], Variant("alpha"));
    EXPECT_EQ(keys[2], Variant("mike"));
    EXPECT_EQ(keys[3], Variant(""));
    // The inner null must survive as a key holding nil, and 1 and 2.0 stay int and real inside the
    // list.
    EXPECT_EQ(d.get("alpha"), Variant(Array{1, 2.0, Dictionary{{"k", Variant()}}}));
    EXPECT_EQ(d.get("mike"), Variant(Dictionary{}));
    EXPECT_EQ(d.get(""), Variant(Array{}));
}

TEST(Json, MalformedTextIsAnErrorValue) {
    // Failure is reported through the result, not thrown. A fault late in the text, such as the
    // second "a" in the repeated key case, must still leave the value nil, so callers never see a
    // half-built object.
    struct Case {
        const char* name;
        // Owns its text, because the deeply nested cases are built at run time.
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"unclosed object", "{"},
        {"trailing comma", "[1,]"},
        {"NaN literal", "NaN"},
        {"Infinity literal", "Infinity"},
        {"overflow to infinity", "1e400"},
        {"overflow to minus infinity", "[-1e400]"},
        {"repeated key", R"({"a": 1, "b": 2, "a": 3})"},
        {"text after the value", "[1] 2"},
        {"single quotes", "{'a': 1}"},
        {"comment", "// note\n1"},
        {"invalid UTF-8", "\"\xff\""},
        {"lone surrogate escape", R"("\ud800")"},
        {"control character in text", "\"a\x01\""},
        {"too deep", nested("[", "]", 65)},
        {"too deep in objects", nested("{\"a\":", "}", 65)},
    };
    for (const auto& c : cases) {
        JsonParseResult r = parse_json(c.text);
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_FALSE(r.error.empty()) << c.name;
        EXPECT_TRUE(r.value.is_nil()) << c.name;
    }
}

TEST(Json, LenientReadingTakesRepeatedKeysAndSkipsHugeNumbers) {
    JsonLimits lenient;
    lenient.lenient = true;
    // The raw string is split to splice in a 1 followed by 400 zeros: a plain integer without an
    // exponent that is still past the largest double, about 1.8e308.
    JsonParseResult r = parse_json(
        R"({"a": 1, "b": [1e400, -1e400, 2, 1e-400, 0.5e3, 1)" + std::string(400, '0') + R"(], "1e400": "1e400", "a": 3})",
        lenient);
    ASSERT_TRUE(r.ok()) << r.error;
    const Dictionary& d = r.value.get<Dictionary>();
    // Four entries leave three keys, because the second "a" replaces the first; its value 3 wins
    // over 1.
    EXPECT_EQ(d.size(), 3u);
    EXPECT_EQ(d.get(Variant("a")).as_int(), 3);
    const Array& b = d.get(Variant("b")).get<Array>();
    // Numbers too large for a double leave nil in their slot instead of vanishing, so the elements
    // after them keep their indexes: 2 is still at index 2.
    ASSERT_EQ(b.size(), 6u);
    EXPECT_TRUE(b[0].is_nil());
    EXPECT_TRUE(b[1].is_nil());
    EXPECT_EQ(b[2].as_int(), 2);
    EXPECT_EQ(b[3].get<double>(), 0.0);  // too small is only zero
    EXPECT_EQ(b[4].get<double>(), 500.0);
    EXPECT_TRUE(b[5].is_nil());
    EXPECT_EQ(d.get(Variant("1e400")).as_string(), "1e400");  // texts are left alone
    // What is not JSON at all stays refused.
    for (const char* bad : {"NaN", "Infinity", "{", "[1,]"})
        EXPECT_FALSE(parse_json(bad, lenient).ok()) << bad;
}

TEST(Json, LimitsAreExact) {
    // 64 levels pass under the default limits, while the malformed cases above refuse 65, which
    // places the boundary exactly.
    EXPECT_TRUE(parse_json(nested("[", "]", 64)).ok());
    JsonLimits limits;
    limits.max_depth = 2;
    // Arrays and objects count alike, and an empty container is a level too: "[{}]" is two deep,
    // "[[[]]]" three.
    EXPECT_TRUE(parse_json("[{}]", limits).ok());
    EXPECT_FALSE(parse_json("[[[]]]", limits).ok());

    // Restores the default depth as well, so the byte cap is the one setting under test.
    limits = {};
    limits.max_bytes = 7;
    // The cap is inclusive: "[1,2,3]" is exactly 7 bytes and passes, "[1,2,34]" is 8 and does not.
    EXPECT_TRUE(parse_json("[1,2,3]", limits).ok());
    JsonParseResult r = parse_json("[1,2,34]", limits);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("limit"), std::string::npos) << r.error;
}

TEST(Json, WholeNumbersAreReadOneWay) {
    const int64_t MAX = std::numeric_limits<int64_t>::max();
    const int64_t MIN = std::numeric_limits<int64_t>::min();
    // A whole real counts as an integer, but nothing is rounded and neither text nor a bool is
    // converted. Ints obey the same 2^53 bound as reals: 9007199254740993 is refused even as an
    // int64 inside the requested range, so a number gets one answer whether it was read as an int
    // or as a real.
    struct Case {
        Variant v;
        // Both ends are inclusive: with 0 to 10, 10.0 gives 10, while 11 and -1.0 give nothing.
        int64_t lo, hi;
        std::optional<int64_t> want;
    } cases[] = {
        {5, 0, 10, 5},
        {5.0, 0, 10, 5},
        {-0.0, 0, 10, 0},
        {5.5, 0, 10, std::nullopt},
        {1e300, MIN, MAX, std::nullopt},
        {9007199254740992.0, MIN, MAX, 9007199254740992},  // 2^53: the last whole real that is exact
        {9007199254740994.0, MIN, MAX, std::nullopt},
        {-9007199254740992.0, MIN, MAX, -9007199254740992},
        {int64_t(9007199254740993), MIN, MAX, std::nullopt},
        {MAX, MIN, MAX, std::nullopt},
        {std::nan(""), MIN, MAX, std::nullopt},
        {std::numeric_limits<double>::infinity(), MIN, MAX, std::nullopt},
        {-std::numeric_limits<double>::infinity(), MIN, MAX, std::nullopt},
        {"5", 0, 10, std::nullopt},
        {true, 0, 10, std::nullopt},
        {Variant(), 0, 10, std::nullopt},
        {11, 0, 10, std::nullopt},
        {-1.0, 0, 10, std::nullopt},
        {10.0, 0, 10, 10},
        {2147483648.0, 1, 2147483647, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(integral_value(c.v, c.lo, c.hi), c.want)
            << c.v.to_string() << " in [" << c.lo << ", " << c.hi << "]";

    // Through the parser, as manifests arrive.
    struct Text {
        const char* text;
        std::optional<int64_t> want;
    } texts[] = {{"5", 5},
                 {"5.0", 5},
                 {"5.5", std::nullopt},
                 {"1e300", std::nullopt},
                 {"\"5\"", std::nullopt},
                 {"true", std::nullopt},
                 {"5e0", 5}};
    for (const auto& t : texts) {
        // Each of these texts is valid JSON, 1e300 included, so any refusal has to come from
        // integral_value. 5.0 and 5e0 arrive as reals and still give 5.
        JsonParseResult r = parse_json(t.text);
        ASSERT_TRUE(r.ok()) << t.text;
        EXPECT_EQ(integral_value(r.value, 1, 2147483647), t.want) << t.text;
        // The same text read by the JSON library itself gives the same answer.
        EXPECT_EQ(integral_value(nlohmann::json::parse(t.text), 1, 2147483647), t.want) << t.text;
    }

    // An int is widened to a double, while NaN and numeric text give nullopt.
    EXPECT_EQ(json_number(3), 3.0);
    EXPECT_EQ(json_number(2.5), 2.5);
    EXPECT_EQ(json_number(std::nan("")), std::nullopt);
    EXPECT_EQ(json_number("2"), std::nullopt);
}

TEST(Json, WritesTabIndentedSortedOrInOrder) {
    Dictionary d;
    // "version" goes in before "anchors", and "muzzle" before "grip", so sorted output and
    // insertion order differ at both levels.
    d["version"] = 1;
    d["anchors"] = Dictionary{{"muzzle", Vector2i{12, -3}}, {"grip", Array{4, 5.0}}};
    EXPECT_EQ(write_json(d, JSON_TABS_SORTED).text,
              "{\n\t\"anchors\": {\n\t\t\"grip\": [\n\t\t\t4,\n\t\t\t5.0\n\t\t],\n\t\t\"muzzle\": "
              "[\n\t\t\t12,\n\t\t\t-3\n"
              "\t\t]\n\t},\n\t\"version\": 1\n}");
    // The default style is compact and keeps insertion order. 5.0 keeps its ".0", without which it
    // would be read back as an int.
    EXPECT_EQ(write_json(d).text, R"({"version":1,"anchors":{"muzzle":[12,-3],"grip":[4,5.0]}})");

    // The width 2 and the fill character ' ' put two spaces before the 1.
    JsonStyle two_spaces{2, ' ', false};
    EXPECT_EQ(write_json(Array{1}, two_spaces).text, "[\n  1\n]");

    // Vectors, colors, rects and packed arrays become plain lists of numbers, so their kind is not
    // recorded in the text. The fractions used, such as 0.25f, are exact in binary, so the
    // expected digits do not depend on how a float is widened.
    struct Case {
        Variant v;
        const char* want;
    } cases[] = {
        {Variant(), "null"},
        {-0.0, "-0.0"},
        {StringName("fire"), R"("fire")"},
        {"Пакет \"x\"", R"("Пакет \"x\"")"},
        {Vector2{1.5f, -2.0f}, "[1.5,-2.0]"},
        {Color{1, 0.5f, 0, 1}, "[1.0,0.5,0.0,1.0]"},
        {Rect2{1, 2, 3, 4}, "[1.0,2.0,3.0,4.0]"},
        {Vector3{0, 0, 1}, "[0.0,0.0,1.0]"},
        {PackedByteArray{1, 255}, "[1,255]"},
        {PackedInt32Array{-7}, "[-7]"},
        {PackedFloat32Array{0.25f}, "[0.25]"},
        {Dictionary{{StringName("k"), 1}}, R"({"k":1})"},
    };
    for (const auto& c : cases) {
        JsonWriteResult w = write_json(c.v);
        ASSERT_TRUE(w.ok()) << c.v.to_string() << ": " << w.error;
        EXPECT_EQ(w.text, c.want);
    }
}

TEST(Json, UnwritableValuesAreErrors) {
    // JSON has no NaN or infinity, and its keys must be text. "k" as String and as StringName are
    // two dictionary keys but would be written as the same JSON key, which parse_json refuses by
    // default.
    struct Case {
        const char* name;
        Variant v;
    } cases[] = {
        {"NaN", std::nan("")},
        {"infinity deep inside", Array{Dictionary{{"x", std::numeric_limits<double>::infinity()}}}},
        {"NaN vector", Vector2{std::nanf(""), 0}},
        {"infinite float array", PackedFloat32Array{std::numeric_limits<float>::infinity()}},
        {"int key", Dictionary{{1, "a"}}},
        {"vector key", Dictionary{{Vector2{}, "a"}}},
        {"String and StringName with one text", Dictionary{{"k", 1}, {StringName("k"), 2}}},
        {"text not UTF-8", std::string("\xc3\x28")},
    };
    for (const auto& c : cases) {
        JsonWriteResult w = write_json(c.v);
        EXPECT_FALSE(w.ok()) << c.name;
        EXPECT_FALSE(w.error.empty()) << c.name;
    }
}

TEST(Json, WrittenTextParsesBackToTheSameValue) {
    // Holds just the kinds JSON can express, since a vector would come back as a list. 1.0 / 3.0
    // has no finite decimal form, so enough digits must be written to restore the very same
    // double.
    Dictionary d;
    d["build"] = 2147483647;
    d["real"] = 5.0;
    d["small"] = 1e-300;
    d["big"] = 1.7976931348623157e308;
    d["third"] = 1.0 / 3.0;
    d["neg zero"] = -0.0;
    d["text"] = "Не удалось сохранить обновление";
    d["list"] = Array{Variant(), false, Array{}, Dictionary{}};
    for (JsonStyle style : {JsonStyle{}, JSON_TABS_SORTED}) {
        JsonWriteResult w = write_json(d, style);
        ASSERT_TRUE(w.ok()) << w.error;
        JsonParseResult r = parse_json(w.text);
        ASSERT_TRUE(r.ok()) << r.error;
        // The sorted style brings the keys back in another order, so this equality must not depend
        // on order.
        EXPECT_EQ(r.value, Variant(d)) << w.text;
        EXPECT_TRUE(r.value.as_dictionary().get("real").is<double>());
        EXPECT_TRUE(std::signbit(r.value.as_dictionary().get("neg zero").get<double>()));
    }
}

TEST(Json, ReadsFilesWithTheCap) {
    TempDir tmp;
    write_text(tmp / "release.json", R"({"build": 12, "version": "1.2"})");
    JsonParseResult ok = read_json_file(tmp / "release.json");
    ASSERT_TRUE(ok.ok()) << ok.error;
    EXPECT_EQ(ok.value.as_dictionary().get("build"), Variant(12));

    JsonLimits small;
    // The file is 31 bytes of valid JSON, so the cap of 16 is what refuses it.
    small.max_bytes = 16;
    EXPECT_FALSE(read_json_file(tmp / "release.json", small).ok());
    EXPECT_FALSE(read_json_file(tmp / "missing.json").ok());
    write_text(tmp / "broken.json", "{\"build\": ");
    JsonParseResult broken = read_json_file(tmp / "broken.json");
    EXPECT_FALSE(broken.ok());
    // The error has to name the file, since the parser's own message could not say which one was
    // broken.
    EXPECT_NE(broken.error.find("broken.json"), std::string::npos) << broken.error;
}
