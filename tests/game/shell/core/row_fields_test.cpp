// A row described by its table: what the writers give (an Array, and the same as bytes) and what
// the checked reader takes, refuses or clamps, kind by kind.
#include "game/shell/core/row_fields.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using qrv::Array;
using qrv::Color;
using qrv::Variant;
using qrv::Vector2;

// Has a member for each kind of field in the table below. The initial values matter where a short
// row lacks an entry, since the reader then leaves them as they are.
struct Sample {
    Vector2 at;
    Vector2 scale{1, 1};
    Color tint{1, 1, 1, 1};
    double health = 0.0;
    double age = 0.0;
    double delay = 0.0;
    int64_t frames = 1;
    int64_t weapon = 0;
    bool downed = false;
    std::string path;
    std::optional<double> progress;
};

using F = qrv::shell::RowField<Sample>;
// The order here is the order of entries in a row, so an index into the Array is an index into
// this table: health is entry 3 and weapon entry 7. Inserting a field shifts the ones after it,
// and good() and the entry numbers in the cases must follow.
constexpr F FIELDS[] = {
    F::point("at", &Sample::at, 100.0),
    F::scale("scale", &Sample::scale, 0.05, 8.0),
    F::tint("tint", &Sample::tint, 4.0),
    F::number("health", &Sample::health),
    F::age("age", &Sample::age),
    F::real_field("delay", &Sample::delay, -1.0, 1.0),
    F::integer_field("frames", &Sample::frames, 1, 8),
    F::exact("weapon", &Sample::weapon, 0, 8),
    F::flag_field("downed", &Sample::downed),
    F::text_field("path", &Sample::path, 6),
    F::optional_real("progress", &Sample::progress, 0.0, 1.0),
};
// The 9 is the length of the accepted short form, which ends after downed; path and progress are
// the two entries it may lack.
const qrv::shell::RowLayout<Sample> LAYOUT{FIELDS, 9};

// A full row of 11 entries that the reader accepts. Each call returns a new Array, so a test can
// alter one without affecting the others.
Array good() {
    return Array{Variant(Vector2{3, -4}), Variant(Vector2{-1, 2}), Variant(Color(0.5f, 1, 1, 1)), Variant(int64_t(7)),
                 Variant(2.5), Variant(0.25), Variant(int64_t(4)), Variant(int64_t(3)), Variant(true), Variant("a.png"),
                 Variant(0.5)};
}

TEST(RowFields, TheWritersFollowTheTableAndTheReaderTakesWhatTheyWrite) {
    std::optional<Sample> read = LAYOUT.read(Variant(good()));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->health, 7.0);
    EXPECT_EQ(read->weapon, 3);
    EXPECT_EQ(read->path, "a.png");
    const Array written = LAYOUT.to_array(*read);
    ASSERT_EQ(written.size(), std::size(FIELDS));
    // good() gives health as the integer 7, but the member is a double, so it is written back as
    // the real 7.0. The weapon stays an integer.
    EXPECT_EQ(written[3], Variant(7.0));
    EXPECT_EQ(written[7], Variant(int64_t(3)));
    std::vector<uint8_t> bytes;
    LAYOUT.encode_into(*read, bytes);
    // Both writers must agree byte for byte, so a row encoded directly reads the same as one built
    // as an Array first.
    EXPECT_EQ(bytes, qrv::encode(Variant(written)));
    EXPECT_EQ(LAYOUT.read(Variant(written))->at, (Vector2{3, -4}));

    // The short form keeps the defaults of the entries it lacks.
    Array short_row = good();
    short_row.resize(9);
    std::optional<Sample> shorter = LAYOUT.read(Variant(short_row));
    ASSERT_TRUE(shorter);
    // Entry 8 is the last one kept by the resize to 9, so its value still comes from the row.
    EXPECT_TRUE(shorter->downed);
    EXPECT_EQ(shorter->path, "");
    EXPECT_FALSE(shorter->progress);
}

TEST(RowFields, EveryEntryIsCheckedByItsKind) {
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    constexpr double INF = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        size_t entry;
        Variant value;
        bool taken;
    };
    // Each case replaces one entry of a good row, so a refusal can only come from that entry.
    // Scale is limited by magnitude, so -8 passes and 0.01 does not. Age accepts positive
    // infinity, which a plain number refuses. Exact refuses what integer_field would clamp, and
    // the lowest int64_t must fail too: cut to 32 bits it would become 0 and pass. A flag or
    // progress of the wrong kind does not refuse the row.
    const Case cases[] = {
        {"a point beyond its limit", 0, Variant(Vector2{101, 0}), false},
        {"a point not finite", 0, Variant(Vector2{NaN, 0}), false},
        {"a point of another kind", 0, Variant(Color(1, 1, 1, 1)), false},
        {"a collapsed scale", 1, Variant(Vector2{0.01f, 1}), false},
        {"a mirrored scale", 1, Variant(Vector2{-8, 1}), true},
        {"a tint not finite", 2, Variant(Color(NaN, 1, 1, 1)), false},
        {"a number as a text", 3, Variant("7"), false},
        {"a number not finite", 3, Variant(INF), false},
        {"an age of never", 4, Variant(INF), true},
        {"an age of minus never", 4, Variant(-INF), false},
        {"a real as an integer", 5, Variant(int64_t(0)), false},
        {"an integer as a real", 6, Variant(4.0), false},
        {"an exact number at the top of its range", 7, Variant(int64_t(8)), true},
        {"an exact number out of range", 7, Variant(int64_t(9)), false},
        {"an exact number below its range", 7, Variant(int64_t(-1)), false},
        {"an exact number far below its range", 7, Variant(std::numeric_limits<int64_t>::min()), false},
        {"an exact number with a fraction", 7, Variant(2.5), false},
        {"an exact number as a whole real", 7, Variant(3.0), false},
        {"an exact number as a text", 7, Variant("3"), false},
        {"an exact number as a flag", 7, Variant(true), false},
        {"a flag of another kind", 8, Variant(int64_t(1)), true},
        {"a text of another kind", 9, Variant(int64_t(1)), false},
        {"a progress of another kind", 10, Variant("x"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Array row = good();
        row[c.entry] = c.value;
        EXPECT_EQ(LAYOUT.read(Variant(row)).has_value(), c.taken);
    }
    EXPECT_FALSE(LAYOUT.read(Variant(Array{})));
    Array longer = good();
    // Twelve entries are one more than the table has.
    longer.push_back(Variant(1));
    EXPECT_FALSE(LAYOUT.read(Variant(longer))) << "only the lengths the layout names";

    // Clamps: tints, reals, integers; a long text reads as none; a flag that is no bool is false.
    Array row = good();
    // The colour parts are limited to 0 to 4 and alpha to 1, so (9, -1, 2, 3) becomes (4, 0, 2,
    // 1).
    row[2] = Variant(Color(9, -1, 2, 3));
    row[5] = Variant(-5.0);
    // The clamp has to work on all 64 bits: 2^40 gives the upper limit 8, whereas cutting it to 32
    // bits first would leave 0 and give the lower limit 1.
    row[6] = Variant(int64_t(1) << 40);
    row[8] = Variant(int64_t(1));
    // Eight characters against a limit of 6; "a.png" with 5 fits.
    row[9] = Variant("long.png");
    // A number out of range is clamped to 1.0 and still counts as present, unlike an absent entry,
    // which leaves progress empty.
    row[10] = Variant(7.0);
    std::optional<Sample> read = LAYOUT.read(Variant(row));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->tint, Color(4, 0, 2, 1));
    EXPECT_EQ(read->delay, -1.0);
    EXPECT_EQ(read->frames, 8);
    EXPECT_FALSE(read->downed);
    EXPECT_EQ(read->path, "");
    EXPECT_EQ(read->progress, 1.0);
}

}  // namespace
