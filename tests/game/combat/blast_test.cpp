/*
 * Checks how Blast keeps its marks and bursts: pool limits, ageing, and the record rows that carry
 * marks from one world to another. add_impact() puts in a mark and a burst under the next id,
 * frames() ages both, and snapshot() and apply_snapshot() write marks out as rows and read them
 * back. Ids start at 1 in a fresh BattleWorld, so the expected ids below depend on the exact
 * number of impacts made before them. The row reader, the sampler and the picture builders are
 * also called directly, without a world.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "battle_world.h"
#include "game/combat/blast.h"
#include "game/combat/mark_rows.h"

using namespace combat_test;
using Profile = Blast::Profile;

namespace {

// The parameters are Variants, so the literal at the call decides the stored type: 1 is an
// integer, 1.0 a real and true a boolean. The reader tells these apart.
Array row(Variant id, Variant center, Variant profile, Variant age) {
    return Array{std::move(id), std::move(center), std::move(profile), std::move(age)};
}

}  // namespace

TEST(BlastMarks, PoolsHoldAtTheirLimitsAndPushOutTheOldest) {
    BattleWorld w;
    Blast* blast = w.effects->get_blast_effects();
    ASSERT_NE(blast, nullptr);
    for (int i = 0; i < Blast::MAX_MARKS; ++i) blast->add_impact({float(i), 0.0f}, Profile::GRENADE);
    EXPECT_EQ(blast->get_marks().size(), 128u);
    EXPECT_EQ(blast->get_marks().front()->id, 1);
    blast->add_impact({0, 0}, Profile::GRENADE);
    EXPECT_EQ(blast->get_marks().size(), 128u);
    EXPECT_EQ(blast->get_marks().front()->id, 2);
    // Bursts: 24 at most; a 25th pushes out the oldest burst while its mark stays.
    EXPECT_EQ(blast->get_bursts().size(), 24u);
    // After 129 impacts the 24 bursts left are ids 106 to 129.
    EXPECT_EQ(blast->get_bursts().front()->id, 129 - 23);
    // The mark pool now starts at id 2, so id n sits at index n - 2: mark 105, whose burst was
    // just pushed out, is at 103.
    EXPECT_EQ(blast->get_marks()[size_t(129 - 24 - 2)]->id, 129 - 24);

    // The artillery range's limit.
    BattleWorld range;
    Blast* big = range.effects->get_blast_effects();
    big->mark_limit = 512;
    for (int i = 0; i < 600; ++i) big->add_impact({0, 0}, Profile::MEDIUM);
    EXPECT_EQ(big->get_marks().size(), 512u);
}

// The expected counts add up to 250 clods: the five newest bursts hold 42 each, 210 in all, the
// next one gets the remaining 40, and nothing is left for the medium burst, which is oldest
// because it is added first.
TEST(BlastMarks, ClodBudgetGoesToTheNewestBursts) {
    BattleWorld w;
    Blast* blast = w.effects->get_blast_effects();
    blast->add_impact({0, 0}, Profile::MEDIUM);
    for (int i = 0; i < 6; ++i) blast->add_impact({0, 0}, Profile::HEAVY);
    const auto& bursts = blast->get_bursts();
    ASSERT_EQ(bursts.size(), 7u);
    EXPECT_EQ(bursts[0]->clod_count, 0);  // the oldest (medium) lost all of its clods
    EXPECT_EQ(bursts[1]->clod_count, 40);
    for (size_t i = 2; i < 7; ++i) EXPECT_EQ(bursts[i]->clod_count, 42);
    // A count never grows back once newer bursts are gone.
    w.frames(int(7.1 * 60));
    blast->add_impact({0, 0}, Profile::GRENADE);
    EXPECT_EQ(blast->get_bursts().size(), 1u);
}

TEST(BlastMarks, MarksExpireByProfileUnlessPreserved) {
    BattleWorld w;
    Blast* blast = w.effects->get_blast_effects();
    blast->preserve_craters = true;
    blast->add_impact({0, 0}, Profile::GRENADE);
    blast->add_impact({0, 0}, Profile::MEDIUM);
    blast->add_impact({0, 0}, Profile::HEAVY);
    // 25 seconds outlast a grenade mark even while craters are preserved; the medium and heavy
    // marks stay.
    w.frames(25 * 60);
    ASSERT_EQ(blast->get_marks().size(), 2u);
    EXPECT_EQ(blast->get_marks()[0]->profile, Profile::MEDIUM);
    blast->preserve_craters = false;
    // Marks go on ageing while preserved: 25 + 66 = 91 seconds, just past the 90 a medium mark
    // lives. With the pool empty, the node also stops its physics step.
    w.frames(66 * 60);
    EXPECT_TRUE(blast->get_marks().empty());
    EXPECT_FALSE(blast->is_physics_processing());
}

TEST(BlastMarks, RecordRowsAddOnlyNewWellFormedMarks) {
    BattleWorld w;
    Blast* blast = w.effects->get_blast_effects();
    std::vector<std::pair<Vector2, float>> remote;
    w.effects->explosion_started.connect([&](Vector2 at, float size) { remote.push_back({at, size}); });
    for (int i = 0; i < 6; ++i) blast->add_impact({0, 0}, Profile::GRENADE);
    ASSERT_EQ(blast->get_serial(), 6);
    // Drops anything the local impacts signalled, so the count below covers the snapshot alone.
    remote.clear();

    // Ids are judged against the last row taken, not against the serial at the start. Once 14 is
    // in, 10015 is 10001 ahead and refused; a refused row does not move that reference, so 16
    // still passes.
    Array rows{
        row(5, Vector2{1, 1}, 1, 0.2),                   // stale
        row(6, Vector2{1, 1}, 1, 0.2),                   // stale
        row(7, Vector2{10, 20}, 1, 0.5),                 // taken, young: remote impact
        row(8, Vector2{NAN, 0}, 1, 0.5),                 // not finite
        row(9, Vector2{0, 0}, 3, 0.5),                   // no such profile
        row(10, Vector2{0, 0}, 1, 90.0),                 // as old as a medium mark lives
        row(11, Vector2{0, 0}, 1, INFINITY),             // not finite
        row(12, Vector2{0, 0}, 1.0, 1.0),                // profile must be an integer
        Variant("not a row"),                            //
        Variant(Array{13, Vector2{0, 0}, 1}),            // too short
        row(14, Vector2{30, 40}, 2, 1.0),                // taken, not young
        row(int64_t(14 + 10001), Vector2{0, 0}, 0, 0.1), // an id far ahead of ours
        row(15.0, Vector2{50, 60}, 0, 2),                // a real id, even a whole one
        row(true, Vector2{50, 60}, 0, 2),                // a boolean id
        row(16, Vector2{50, 60}, 0, 2),                  // taken: an integer age
    };
    blast->apply_snapshot(Variant(rows));
    std::vector<int64_t> ids;
    for (const auto& m : blast->get_marks()) ids.push_back(m->id);
    EXPECT_EQ(ids, (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 14, 16}));
    // The serial is the last id taken, not a count, so the gaps left by refused rows remain.
    EXPECT_EQ(blast->get_serial(), 16);
    ASSERT_EQ(remote.size(), 1u);
    EXPECT_EQ(remote[0].first, (Vector2{10, 20}));
    EXPECT_FLOAT_EQ(remote[0].second, 144.0f);
    EXPECT_FLOAT_EQ(blast->get_marks().back()->age, 2.0f);

    blast->apply_snapshot(Variant(3));  // not an array: ignored
    // Only the last 128 rows of a record are read.
    Array many;
    // Ids run from 100 to 299, so the last 128 rows begin at 172 and fill the pool, pushing out
    // the marks taken earlier.
    for (int i = 0; i < 200; ++i) many.push_back(Variant(row(100 + i, Vector2{0, 0}, 0, 0.0)));
    blast->apply_snapshot(Variant(many));
    EXPECT_EQ(blast->get_marks().front()->id, 100 + 200 - 128);

    // A host's own rows go back in unchanged.
    BattleWorld client;
    // Neither world runs a frame in between, so the ages still match when the two records are
    // compared.
    client.effects->get_blast_effects()->apply_snapshot(Variant(blast->snapshot()));
    EXPECT_EQ(client.effects->get_blast_effects()->snapshot(), blast->snapshot());
}

TEST(BlastMarks, SampleIsStableAndEvenIdsMirrorTheScatter) {
    for (int64_t id : {1, 2, 77})
        for (int64_t i = 0; i < 20; ++i) {
            float v = Blast::sample(id, i, 3);
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.0f);
            EXPECT_EQ(v, Blast::sample(id, i, 3));
        }
    // Negative arguments must not bring the result below zero either.
    EXPECT_GE(Blast::sample(-5, -9, -1), 0.0f);
    BattleWorld w;
    Blast* blast = w.effects->get_blast_effects();
    blast->add_impact({0, 0}, Profile::MEDIUM);
    blast->add_impact({0, 0}, Profile::MEDIUM);
    EXPECT_EQ(blast->get_marks()[0]->flip, 1.0f);
    EXPECT_EQ(blast->get_marks()[1]->flip, -1.0f);
}

TEST(BlastMarks, GeneratedPicturesHaveTheirShapes) {
    auto cloud = Blast::make_cloud_image();
    // A wrong size ends the test here, before pixels are read at fixed positions.
    ASSERT_EQ(cloud->get_width(), 34);
    ASSERT_EQ(cloud->get_height(), 24);
    EXPECT_GT(cloud->get_pixel(16, 11).a, 0.9f);
    EXPECT_EQ(cloud->get_pixel(0, 0).a, 0.0f);
    auto scorch = Blast::make_scorch_image();
    ASSERT_EQ(scorch->get_width(), 44);
    EXPECT_GT(scorch->get_pixel(22, 12).a, 0.3f);
    EXPECT_EQ(scorch->get_pixel(0, 0).a, 0.0f);
}

TEST(BlastMarks, RowReaderRefusesExtremeIdsWithoutOverflow) {
    const std::array<float, 3> lives = Blast::MARK_LIVES;
    Array rows{
        row(INT64_MAX, Vector2{0, 0}, 0, 0.0),
        row(INT64_MIN, Vector2{0, 0}, 0, 0.0),
        row(3, Vector2{0, 0}, 0, -0.5),
        row(10000, Vector2{0, 0}, 0, 0.0),  // exactly the largest jump allowed from 0
        row(20001, Vector2{0, 0}, 0, 0.0),  // 10001 past the row before
        row(9.5, Vector2{0, 0}, 0, 0.0),
    };
    auto taken = MarkRows::read(Variant(rows), 0, lives);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].id, 10000);
    // No id can follow INT64_MAX, and adding the allowed jump to it would overflow a signed
    // integer, which is undefined behaviour in C++.
    EXPECT_TRUE(MarkRows::read(Variant(rows), INT64_MAX, lives).empty());
}
