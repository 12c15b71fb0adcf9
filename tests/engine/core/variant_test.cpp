/*
 * Checks the rules that let Variant serve as a dictionary key and a loosely typed value:
 * type-sensitive equality, hashes that agree with it, and conversions that return a fallback
 * rather than lose information. It also covers Transform2D and the parsing of HTML colours.
 */
#include "engine/core/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/transform2d.h"

using namespace qrv;

TEST(Variant, DictionaryKeepsInsertionOrderAcrossTheIndexThreshold) {
    Dictionary d;
    // Keys go in from 40 down to 1, so insertion order cannot be mistaken for sorted order.
    for (int i = 40; i > 0; --i) d[i] = i * 2;
    d.erase(20);
    d["x"] = 1;
    // 40 entries, less the erased 20, plus "x".
    ASSERT_EQ(d.size(), 40u);
    std::vector<Variant> keys = d.keys();
    EXPECT_EQ(keys.front(), Variant(40));
    EXPECT_EQ(keys.back(), Variant("x"));
    EXPECT_FALSE(d.has(20));
    for (int i = 1; i <= 40; ++i)
        if (i != 20) {
            // Entries stored after the erased one must still be found under their keys.
            EXPECT_EQ(d.get(i), Variant(i * 2)) << i;
        }
}

TEST(Variant, KeysAreTypeSensitive) {
    Dictionary d;
    d[1] = "int";
    d[1.0] = "real";
    d[StringName("a")] = "name";
    d["a"] = "text";
    EXPECT_EQ(d.size(), 4u);
    EXPECT_EQ(d.get(1), Variant("int"));
    EXPECT_EQ(d.get(1.0), Variant("real"));
    EXPECT_NE(Variant(1), Variant(1.0));
    // A NaN key can still be found again, and -0 equals +0.
    d[std::nan("")] = 5;
    // NaN compares unequal to itself, so key lookup cannot rest on plain floating-point equality.
    EXPECT_EQ(d.get(std::nan("")), Variant(5));
    // The two zeros differ in their sign bit, yet equal keys must share a hash.
    EXPECT_EQ(Variant(-0.0).hash(), Variant(0.0).hash());
}

TEST(Variant, LenientReadersRefuseLossyNumbers) {
    struct Case {
        Variant v;
        int64_t want;
    } cases[] = {{3, 3},        {3.0, 3},   {3.5, -1}, {std::nan(""), -1}, {9.3e18, -1},
                 {-9.2e18, -9200000000000000000}, {"3", -1}, {true, -1}};
    // −1 is the fallback. 9.3e18 exceeds the int64_t maximum of about 9.22e18, while −9.2e18 still
    // fits; strings and booleans are not converted.
    for (const auto& c : cases) EXPECT_EQ(c.v.as_int(-1), c.want) << c.v.to_string();
    EXPECT_EQ(Variant(7).as_float(), 7.0);
    EXPECT_EQ(Variant("7").as_float(-2.0), -2.0);
    EXPECT_TRUE(Variant(5).as_array().empty());
}

TEST(Variant, HashIsStableAndDeep) {
    // Peers and caches key on this value: it must never change.
    Variant v = Array{1, "two", Vector2{3.5f, -1.0f}, Dictionary{{"k", Color{1, 0, 0, 1}}}};
    EXPECT_EQ(v.hash(), Variant(Array{1, "two", Vector2{3.5f, -1.0f}, Dictionary{{"k", Color{1, 0, 0, 1}}}}).hash());
    EXPECT_EQ(Variant().hash(), 0xaf63bd4c8601b7dfULL);  // FNV-1a of the nil tag byte
    Variant w = Array{1, "two", Vector2{3.5f, -1.0f}, Dictionary{{"k", Color{1, 0, 0, 0.5f}}}};
    // Only the alpha of a colour inside a dictionary inside the array differs, so the hash must
    // reach nested values.
    EXPECT_NE(v.hash(), w.hash());
    EXPECT_NE(v, w);
}

TEST(Transform2D, InverseAndComposition) {
    Transform2D t(0.7f, Vector2{2, -3}, 0.0f, Vector2{10, 20});
    Vector2 p{4, 5};
    Vector2 back = t.affine_inverse().xform(t.xform(p));
    EXPECT_NEAR(back.x, p.x, 1e-4);
    EXPECT_NEAR(back.y, p.y, 1e-4);
    // The left factor acts last: the point goes through t and is then shifted by {1, 1}.
    Transform2D u = Transform2D::translation({1, 1}) * t;
    EXPECT_EQ(u.xform(p), t.xform(p) + Vector2(1, 1));
    EXPECT_NEAR(t.get_rotation(), 0.7f, 1e-6);
    EXPECT_NEAR(t.get_scale().y, -3.0f, 1e-5);
}

TEST(Color, ParsesHtmlForms) {
    // Six digits imply full alpha, three digits are doubled to six, and the leading # is optional.
    EXPECT_EQ(Color::from_html("#efcf8f")->to_rgba32(), 0xefcf8fffu);
    EXPECT_EQ(Color::from_html("172621eb")->to_rgba32(), 0x172621ebu);
    EXPECT_EQ(Color::from_html("#fff")->to_rgba32(), 0xffffffffu);
    EXPECT_FALSE(Color::from_html("#12345").has_value());
    EXPECT_FALSE(Color::from_html("#zzzzzz").has_value());
}
