/*
 * Checks that the visual state of gun effects survives the trip from a host to a client as a
 * record of plain rows. A snapshot holds one list of rows for each kind of effect, the blast
 * marks, and side lists of blast frame times and throw styles that are matched to the rows by
 * position. Applying a record replaces the row lists of the receiving side, and since it comes
 * from a peer, rows and their entries are checked and limited on the way in. The closing tests
 * cover casing flight, the pooled casing art, the cooldown label and the throw preview.
 */
#include "game/combat/effects_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "battle_world.h"
#include "game/combat/casing_art.h"

using namespace combat_test;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

Array rows_of(const Dictionary& record, const char* key) {
    return record.get(key).as_array();
}

// Builds a full round of ten entries. The checks below rely on their order: 0 origin, 1 end, 2
// direction, 3 travel time, 4 age and 5 the impact flag.
Array round_row(double travel_time) {
    return Array{Variant(Vector2{10, 20}), Variant(Vector2{300, 20}), Variant(Vector2{1, 0}), Variant(travel_time),
                 Variant(0.02), Variant(true), Variant(false), Variant(true), Variant(false), Variant(false)};
}

}  // namespace

TEST(EffectsRecord, HostStateRebuildsOnAClient) {
    BattleWorld host;
    auto* e = host.effects;
    e->silent = true;
    // Fractional coordinates such as 100.3 would reveal rounding on the way through the record,
    // which whole numbers would hide.
    e->emit_round({100.3f, 200.7f}, {400.1f, 210.9f}, {1, 0}, {100, 230}, false);  // with puffs and a casing
    e->emit_machine_gun_round({50, 50}, {60, 80}, {500, 80}, "", nullptr);
    e->emit_shell({300, 300}, {600, 320}, nullptr);
    e->emit_mortar({700, 300}, {900, 310});
    e->throw_grenade({200, 400}, {330, 420}, -1, false, -1.0f);
    e->throw_medkit({220, 400}, {260, 410}, true, 1.0f);
    // One heavy and one ordinary blast, so that their frame times differ and a mix-up between the
    // two rows would show.
    e->explode({800, 100}, 144.0f, GunEffects::TANK_REPORT, Blast::Profile::HEAVY);
    e->explode({820, 100}, 94.0f);
    // Three frames give the rounds an age above 0, so a client that restarted them instead of
    // taking the recorded age would fail the comparisons.
    host.frames(3);
    const Dictionary record = e->visual_snapshot();
    // Keys in their order: the ten row lists, then the marks, frames and styles.
    std::vector<std::string> keys;
    for (const Variant& k : record.keys()) keys.push_back(std::string(k.as_string()));
    std::vector<std::string> expected;
    for (const auto& f : EffectsRecord::VISUAL_FIELDS) expected.push_back(std::string(f.key));
    expected.insert(expected.end(), {"blast_marks", "blast_frames", "throw_styles"});
    EXPECT_EQ(keys, expected);
    // The width matters to the reader: a round one entry short is dropped whole, as the peer test
    // shows.
    for (const auto& f : EffectsRecord::VISUAL_FIELDS)
        for (const Variant& row : rows_of(record, std::string(f.key).c_str()))
            EXPECT_EQ(row.as_array().size(), f.names.size()) << f.key;

    BattleWorld client;
    auto* c = client.effects;
    // With both kinds of processing off, the client ages nothing by itself, so the comparisons are
    // not blurred by time passing there.
    c->set_process(false);
    c->set_physics_process(false);
    c->apply_visual_snapshot(record);
    ASSERT_EQ(c->get_rounds().size(), e->get_rounds().size());
    for (size_t i = 0; i < e->get_rounds().size(); ++i) {
        const Round& h = *e->get_rounds()[i];
        const Round& r = *c->get_rounds()[i];
        EXPECT_EQ(r.origin, h.origin);  // float32 points come through bit for bit
        EXPECT_EQ(r.end, h.end);
        EXPECT_EQ(r.direction, h.direction);
        EXPECT_FLOAT_EQ(r.travel_time, h.travel_time);
        EXPECT_FLOAT_EQ(r.age, h.age);
        EXPECT_EQ(r.swept, h.swept);
        EXPECT_EQ(r.rifle, h.rifle);
        EXPECT_FALSE(r.victim.is_valid());
    }
    EXPECT_EQ(c->get_shells().size(), 1u);
    EXPECT_EQ(c->get_mortar_rounds().size(), 1u);
    EXPECT_EQ(c->get_mortar_flashes().size(), 1u);
    ASSERT_EQ(c->get_grenades().size(), 1u);
    EXPECT_FALSE(c->get_grenades()[0]->underfoot);
    EXPECT_EQ(c->get_grenades()[0]->throw_side, -1.0f);
    ASSERT_EQ(c->get_medkit_throws().size(), 1u);
    EXPECT_TRUE(c->get_medkit_throws()[0]->underfoot);
    EXPECT_EQ(c->get_medkit_throws()[0]->throw_side, 1.0f);
    EXPECT_FLOAT_EQ(c->get_shells()[0]->flight_time, e->get_shells()[0]->flight_time);
    EXPECT_EQ(c->get_shells()[0]->landing, (Vector2{600, 320}));
    ASSERT_EQ(c->get_explosions().size(), 2u);
    // Frame times travel in their own list, in the order of the explosions, so the heavy time must
    // land on the first blast.
    EXPECT_FLOAT_EQ(c->get_explosions()[0].frame_time, Blast::HEAVY_FLASH_FRAME_TIME);
    EXPECT_FLOAT_EQ(c->get_explosions()[1].frame_time, GunEffects::BLAST_FRAME_TIME);
    ASSERT_EQ(c->get_smoke().size(), e->get_smoke().size());
    for (size_t i = 0; i < e->get_smoke().size(); ++i) {
        EXPECT_EQ(c->get_smoke()[i].origin, e->get_smoke()[i].origin);
        EXPECT_EQ(c->get_smoke()[i].drift, e->get_smoke()[i].drift);
        EXPECT_FLOAT_EQ(c->get_smoke()[i].phase, e->get_smoke()[i].phase);
        EXPECT_EQ(c->get_smoke()[i].dust, e->get_smoke()[i].dust);
    }
    ASSERT_EQ(c->get_cases().size(), 1u);
    EXPECT_EQ(c->get_cases()[0].ground, e->get_cases()[0].ground);
    EXPECT_FLOAT_EQ(c->get_cases()[0].height, e->get_cases()[0].height);
    EXPECT_EQ(c->get_blast_effects()->get_marks().size(), 2u);
    // The client shows the casing with pooled art; nothing moves until the next record.
    ASSERT_EQ(c->get_casing_art().size(), 1u);
    client.frames(30);
    EXPECT_EQ(c->get_rounds().size(), e->get_rounds().size());
    EXPECT_FLOAT_EQ(c->get_rounds()[0]->age, e->get_rounds()[0]->age);
}

TEST(EffectsRecord, EmptyRecordEmptiesTheListsAndKeepsTheMarks) {
    BattleWorld w;
    w.effects->silent = true;
    w.effects->emit_round({0, 0}, {200, 0}, {1, 0}, {0, 10}, false);
    w.effects->throw_grenade({0, 0}, {100, 0});
    w.effects->explode({300, 300}, 144.0f);
    w.frames(1);
    ASSERT_EQ(w.effects->get_casing_art().size(), 1u);
    // Every key is missing here. A missing row list counts as an empty one and clears what was
    // shown, whereas missing marks leave the existing mark alone.
    w.effects->apply_visual_snapshot(Dictionary{});
    EXPECT_TRUE(w.effects->get_rounds().empty());
    EXPECT_TRUE(w.effects->get_grenades().empty());
    EXPECT_TRUE(w.effects->get_explosions().empty());
    EXPECT_TRUE(w.effects->get_smoke().empty());
    EXPECT_TRUE(w.effects->get_cases().empty());
    EXPECT_EQ(w.effects->get_blast_effects()->get_marks().size(), 1u);
    // The pooled art stays, hidden.
    ASSERT_EQ(w.effects->get_casing_art().size(), 1u);
    EXPECT_FALSE(ObjectDB::get_as<CasingArt>(w.effects->get_casing_art()[0])->is_visible());
}

TEST(EffectsRecord, PeerRowsAreCheckedCappedAndClamped) {
    BattleWorld w;
    Array rounds;
    // 600 rows test the cap only while MAX_ROWS is smaller; with a limit above 600 the size check
    // would fail.
    for (int i = 0; i < 600; ++i) rounds.push_back(Variant(round_row(0.2)));
    w.effects->apply_visual_snapshot(Dictionary{{"rounds", Variant(rounds)}});
    EXPECT_EQ(w.effects->get_rounds().size(), EffectsRecord::MAX_ROWS);

    // Row by row: a short row and a non-array are skipped; entries of the wrong kind or not finite
    // keep their defaults; times never reach 0; points stay near the field.
    Array bad = round_row(1.0);
    bad[3] = Variant(int64_t(1));  // an integer travel time is not taken
    // This row breaks several entries at once: the time is NaN, the origin far off the field, the
    // direction too long, the age negative and the flag an integer. The row still counts; each
    // entry is replaced or limited separately.
    Array wild = round_row(NaN);
    wild[0] = Variant(Vector2{1e9f, -1e9f});
    wild[2] = Variant(Vector2{50, -50});
    wild[4] = Variant(-3.0);
    wild[5] = Variant(int64_t(1));
    Array short_row = round_row(0.2);
    short_row.resize(9);
    Dictionary record{
        {"rounds", Variant(Array{Variant(bad), Variant(wild), Variant(short_row), Variant("row")})},
        {"shells", Variant(Array{Variant(Array{Variant(Vector2{0, 0}), Variant(Vector2{10, 0}), Variant(0.0),
                                               Variant(1e30)})})},
        {"explosions", Variant(Array{Variant(Array{Variant(Vector2{5, 5}), Variant(1e12), Variant(0.05)})})},
        {"smoke", Variant(Array{Variant(Array{Variant(Vector2{5, 5}), Variant(Vector2{1e7f, 2}), Variant(-1.0),
                                              Variant(9999.0), Variant(100.0), Variant(NaN), Variant(1)})})},
        {"cases", Variant(Array{Variant(Array{Variant(Vector2{1, 1}), Variant(-5.0), Variant(1e20), Variant(0.5)})})},
        {"grenades", Variant("not rows")},
    };
    w.effects->apply_visual_snapshot(record);
    const auto& r = w.effects->get_rounds();
    // Four rows went in; the short one and the string are dropped, and the two others keep their
    // order as 0 and 1.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_FLOAT_EQ(r[0]->travel_time, EffectsRecord::MIN_TIME);
    EXPECT_EQ(r[0]->end, (Vector2{300, 20}));
    EXPECT_TRUE(r[0]->impact);
    EXPECT_FLOAT_EQ(r[1]->travel_time, EffectsRecord::MIN_TIME);
    Rect2 field = w.effects->world_bounds.grow(EffectsRecord::POINT_MARGIN);
    EXPECT_EQ(r[1]->origin, (Vector2{field.end().x, field.position.y}));
    // Each component is limited to 1 by itself. Scaling the vector to unit length would give about
    // (0.71, -0.71) instead.
    EXPECT_EQ(r[1]->direction, (Vector2{1, -1}));
    EXPECT_FLOAT_EQ(r[1]->age, 0.0f);
    EXPECT_FALSE(r[1]->impact);
    ASSERT_EQ(w.effects->get_shells().size(), 1u);
    EXPECT_FLOAT_EQ(w.effects->get_shells()[0]->flight_time, EffectsRecord::MIN_TIME);
    EXPECT_FLOAT_EQ(w.effects->get_shells()[0]->age, EffectsRecord::MAX_TIME);
    EXPECT_FLOAT_EQ(w.effects->get_explosions().at(0).size, EffectsRecord::MAX_EXPLOSION_SIZE);
    const GunEffects::Puff& puff = w.effects->get_smoke().at(0);
    EXPECT_FLOAT_EQ(puff.drift.x, EffectsRecord::MAX_SPEED);
    EXPECT_FLOAT_EQ(puff.life, EffectsRecord::MIN_TIME);
    EXPECT_FLOAT_EQ(puff.size, EffectsRecord::MAX_PUFF_SIZE);
    // The bound is just over a full turn of about 6.283; it leaves open whether 100 is wrapped or
    // cut off.
    EXPECT_LE(puff.phase, 6.3f);
    EXPECT_FLOAT_EQ(puff.age, 0.0f);
    EXPECT_FALSE(puff.dust);  // the integer 1 is no flag
    const GunEffects::Casing& casing = w.effects->get_cases().at(0);
    EXPECT_FLOAT_EQ(casing.height, 0.0f);
    EXPECT_LE(std::abs(casing.angle), 6.3f);
    EXPECT_TRUE(w.effects->get_grenades().empty());
    // A client drawing and updating such a record stays finite.
    w.frames(3);
}

TEST(EffectsRecord, FramesAndThrowStylesMatchTheirListsOrNothing) {
    auto arc = [] { return Variant(Array{Variant(Vector2{0, 0}), Variant(Vector2{50, 0}), Variant(0.4), Variant(0.1)}); };
    auto flash = [] { return Variant(Array{Variant(Vector2{0, 0}), Variant(94.0), Variant(0.0)}); };
    BattleWorld w;
    struct Case {
        Variant style;
        bool underfoot;
        float side;
    };
    // A style packs two choices: 1 stands for underfoot and 2 for side -1, so 3 means both and 0
    // neither. The out-of-range 4 and the floating-point 2.0 are refused and fall back to the
    // values of style 0; taken as an integer, 2.0 would have given side -1.
    const Case cases[] = {
        {Variant(3), true, -1.0f}, {Variant(1), true, 1.0f}, {Variant(2), false, -1.0f},
        {Variant(0), false, 1.0f}, {Variant(4), false, 1.0f}, {Variant(2.0), false, 1.0f},
    };
    Array grenades, styles;
    for (const Case& c : cases) {
        grenades.push_back(arc());
        styles.push_back(c.style);
    }
    // Styles and frames are matched by index, so each side list has to be as long as its row list.
    Dictionary record{{"grenades", Variant(grenades)},
                      {"medkit_throws", Variant(Array{arc(), arc()})},
                      {"explosions", Variant(Array{flash(), flash()})},
                      {"blast_frames", Variant(Array{Variant(0.15), Variant(0.1)})},
                      {"throw_styles", Variant(Dictionary{{"grenades", Variant(styles)},
                                                          {"medkit_throws", Variant(Array{Variant(3)})}})}};
    w.effects->apply_visual_snapshot(record);
    const auto& g = w.effects->get_grenades();
    ASSERT_EQ(g.size(), std::size(cases));
    for (size_t i = 0; i < g.size(); ++i) {
        EXPECT_EQ(g[i]->underfoot, cases[i].underfoot) << cases[i].style.to_string();
        EXPECT_EQ(g[i]->throw_side, cases[i].side) << cases[i].style.to_string();
    }
    // One style for two medkits: ignored as a whole.
    for (const auto& kit : w.effects->get_medkit_throws()) EXPECT_FALSE(kit->underfoot);
    EXPECT_FLOAT_EQ(w.effects->get_explosions()[0].frame_time, 0.15f);
    EXPECT_FLOAT_EQ(w.effects->get_explosions()[1].frame_time, 0.1f);
    // One frame fewer than flashes: every flash keeps 0.1 s.
    record.set("blast_frames", Variant(Array{Variant(0.15)}));
    w.effects->apply_visual_snapshot(record);
    // The entry for the first flash is still present, but a list of the wrong length is not used
    // in part: 0.15 gives way to 0.1.
    EXPECT_FLOAT_EQ(w.effects->get_explosions()[0].frame_time, 0.1f);
}

TEST(GunEffectsCasings, RestAfterTheSecondContactAndFadeAtTheEnd) {
    BattleWorld w;
    w.effects->eject_casing({400, 300}, {1, 0}, 26.0f);
    w.effects->eject_casing({400, 300}, {-1, 0}, 26.0f, true);
    const GunEffects::Casing plain = w.effects->get_cases()[0];
    const GunEffects::Casing prominent = w.effects->get_cases()[1];
    // Up speed has an exact value, while drift and spin are tested against bounds, so some
    // variation in the throw is allowed.
    EXPECT_FLOAT_EQ(plain.up_speed, 85.0f);
    EXPECT_LT(plain.drift.x, -61.0f);  // thrown back from a bore aiming right
    EXPECT_GE(plain.drift.y, 19.0f);
    EXPECT_FLOAT_EQ(prominent.up_speed, 117.0f);
    EXPECT_GE(prominent.drift.x, 94.0f);  // flung to the side away from a bore aiming left
    EXPECT_LE(prominent.spin, -10.0f);
    // The weapon lab gives the flight itself.
    w.effects->eject_casing({0, 0}, {1, 0}, 10.0f, false, Vector2{30, -50}, 2.0f);
    // A given flight is split: x stays as drift along the ground, and -50 in y, up on the screen,
    // becomes an up speed of 50.
    EXPECT_EQ(w.effects->get_cases()[2].drift, (Vector2{30, 0}));
    EXPECT_FLOAT_EQ(w.effects->get_cases()[2].up_speed, 50.0f);

    w.frames(60);  // a second: long since down twice
    const GunEffects::Casing rested = w.effects->get_cases()[0];
    EXPECT_EQ(rested.bounces, 2);
    EXPECT_FLOAT_EQ(rested.height, 0.0f);
    w.frames(60);
    EXPECT_EQ(w.effects->get_cases()[0].ground, rested.ground);
    EXPECT_EQ(w.effects->get_cases()[0].angle, rested.angle);
    // The pool holds object ids, so each call looks the art up again. Index 0 belongs to the first
    // casing, whose ground point is compared below.
    auto art = [&](size_t i) { return ObjectDB::get_as<CasingArt>(w.effects->get_casing_art()[i]); };
    ASSERT_EQ(w.effects->get_casing_art().size(), 3u);
    EXPECT_FLOAT_EQ(art(0)->opacity, 1.0f);
    EXPECT_EQ(art(0)->get_global_position(), rested.ground);
    w.frames(81);  // 3.35 s: in its last half second
    EXPECT_GT(art(0)->opacity, 0.0f);
    EXPECT_LT(art(0)->opacity, 0.5f);
    w.frames(4);  // past 3.4 s: gone, the art hidden but kept
    EXPECT_TRUE(w.effects->get_cases().empty());
    EXPECT_EQ(w.effects->get_casing_art().size(), 3u);
    EXPECT_FALSE(art(0)->is_visible());
    // A scene with a "Casings" layer holds the art there.
    BattleWorld scene;
    // The layer is made before the first casing in this new world, so it is there when the art
    // needs a parent.
    auto* layer = scene.battle->make_child<Node2D>("Casings");
    scene.effects->eject_casing({10, 10}, {1, 0}, 26.0f);
    EXPECT_EQ(layer->get_child_count(), 1);
}

TEST(GunEffectsPreview, CooldownLabelRoundsUpInTenths) {
    // The label rounds up, so a running cooldown of 0.01 s still shows a tenth. 0.1 + 0.2 lies a
    // hair above 0.3 as a double, and a bare round-up would turn it into 0.4; the label has to
    // tolerate that error but still lift 0.31 to 0.4. A negative time shows as zero.
    const std::pair<double, const char*> cases[] = {
        {2.31, "2,4 с"}, {2.34, "2,4 с"}, {0.01, "0,1 с"}, {0.30000000000000004, "0,3 с"}, {0.1 + 0.2, "0,3 с"},
        {0.3, "0,3 с"},  {1.0, "1,0 с"},  {0.31, "0,4 с"},  {-1.0, "0,0 с"},
    };
    for (const auto& [seconds, label] : cases) EXPECT_EQ(GunEffects::cooldown_label(seconds), label) << seconds;
    BattleWorld w;
    w.effects->show_throw_preview({0, 0}, {100, 0}, true, 1.5f, true);
    EXPECT_TRUE(w.effects->is_preview_visible());
    EXPECT_TRUE(w.effects->get_throw_preview().underfoot);
    w.effects->hide_throw_preview();
    EXPECT_FALSE(w.effects->is_preview_visible());
}
