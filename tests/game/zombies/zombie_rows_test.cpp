// The zombie attack's payloads: every row round-trips through the wire's bytes, and a table of
// hostile or malformed ones says what a reader refuses, clamps or leaves out.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "engine/net/codec.h"
#include "game/zombies/frames.h"
#include "game/zombies/zombie_rows.h"

namespace {

using namespace qrv;
using namespace qrv::zombies;

// The row reader clamps a frame to FRAMES - 1, so the two counts have to agree: a larger range
// here would let through a frame with no atlas cell. A change to one alone stops the build.
static_assert(ZombieRow::FRAMES == Frames::CELLS, "the zombie row's frame range is the atlas's");

// Encodes a value and gives back what decoding the bytes yields. The check is an EXPECT because
// gtest's ASSERT macros need a void function, so after a failed decode the test goes on with
// whatever value came back.
Variant through_wire(const Variant& v) {
    DecodeResult back = decode(encode(v));
    EXPECT_TRUE(back.ok());
    return back.value;
}

// The fields are set in the order of the row's entries as the tests below index them: position is
// 0, health 2, hit glow 4, yaw 5, raise weight 6, trigger 7, shots 9 and the throw 10. A
// reordering of the row would need those indices changed too.
ZombieFighterRow fighter() {
    ZombieFighterRow f;
    f.position = {120, -40};
    f.velocity = {30, 5};
    f.health = 72.5;
    f.down_age = 0.0;
    f.hit_glow = 0.1;
    f.wanted_yaw = 1.25;
    f.raise_weight = 0.5;
    f.trigger_active = true;
    f.aim = {300, 10};
    f.shots = 7;
    // One vector packs the throw: x is the seconds elapsed, y the facing and z the stride, which
    // throw_figures() takes apart again.
    f.throw_state = Variant(Vector3(0.3f, -1.0f, 0.5f));
    f.grenade_cooldown = 1.5;
    f.throw_target = Vector2(200, 40);
    return f;
}

// A full snapshot that the reader takes when asked for epoch 3 and 2 fighters. The table of bad
// snapshots starts from it and changes one key at a time, so it has to stay valid or those cases
// would be refused for the wrong reason.
ZombieSnapshot snapshot() {
    ZombieSnapshot s;
    s.epoch = 3;
    s.wave = 2;
    s.elapsed = 41.5;
    s.fighters = {fighter(), fighter()};
    // The ids 0 and 5 leave a gap on purpose for the check: zombies are keyed by id, so a reader
    // that numbered them by position would lose id 5.
    s.zombies[0] = ZombieRow{{10, 20}, 3, 44, {0.8f, 1.2f, 0.9f, 1.0f}, 0.75};
    s.zombies[5] = ZombieRow{{-10, 2}, 0, 574, {1, 1, 1, 0.5f}, 0.0};
    s.audio = {{"assets/qrv/sfx/lewis_01.wav", {5, 5}, -12.0}};
    // Seat 1, weapon 2, a position and a pitch. The seat must be below the number of fighters and
    // the pitch lies under the reader's 1.05 ceiling, so the row survives.
    s.reports = {{1, 2, {7, 7}, 1.02}};
    // There must be one entry per fighter or the reader drops the whole list, so a fighter without
    // headshots still gets an entry with count 0.
    s.headshots = {ZombieSnapshot::Headshot{2, {1, 1}}, ZombieSnapshot::Headshot{0, {0, 0}}};
    s.impact = ZombieSnapshot::Impact{4, {3, 3}, {1, 0}};
    s.finished = true;
    s.supply = Variant(Array{Variant(int64_t(12))});
    s.effects = Variant(Dictionary{});
    return s;
}

TEST(ZombieRowsTest, EveryRowRoundTripsThroughTheWire) {
    const std::optional<ZombieFighterRow> f = ZombieFighterRow::read(through_wire(fighter().to_variant()));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->position, Vector2(120, -40));
    EXPECT_EQ(f->health, 72.5);
    EXPECT_EQ(f->shots, 7);
    EXPECT_TRUE(f->trigger_active);
    ASSERT_TRUE(f->throw_figures());
    // The vector holds floats, and 0.3f widened to double is about 0.300000012, so this needs a
    // tolerance. The facing of -1.0 is exact in both types and can be compared directly.
    EXPECT_NEAR(f->throw_figures()->elapsed, 0.3, 1e-6);
    EXPECT_EQ(f->throw_figures()->facing, -1.0);
    // An older host's ten entries: the row stands, the throw is unknown.
    ZombieFighterRow old = fighter();
    // The entry count decides how much of the row to_variant writes. Ten entries cover indices 0
    // to 9, so shots is the last one sent and the throw at index 10 falls off the end.
    old.entries = ZombieFighterRow::SHORT_ENTRIES;
    const std::optional<ZombieFighterRow> short_row = ZombieFighterRow::read(through_wire(old.to_variant()));
    ASSERT_TRUE(short_row);
    EXPECT_EQ(short_row->entries, 10u);
    EXPECT_FALSE(short_row->throw_figures());

    const ZombieRow body{{10, 20}, 3, 44, {0.8f, 1.2f, 0.9f, 1.0f}, 0.75};
    const std::optional<ZombieRow> z = ZombieRow::read(through_wire(body.to_variant()));
    ASSERT_TRUE(z);
    EXPECT_EQ(z->frame, 44);
    EXPECT_EQ(z->health, 3);

    ZombieInput in;
    in.epoch = 3;
    // The length is exactly one in principle, as 0.36 + 0.64 = 1, so the reader's limit on the
    // move has nothing to shorten.
    in.move = {0.6f, 0.8f};
    in.aim = {400, 300};
    in.tap = true;
    in.view = Variant(Rect2(100, 50, 1280, 720));
    const std::optional<ZombieInput> i = ZombieInput::read(through_wire(in.to_variant()));
    ASSERT_TRUE(i);
    EXPECT_TRUE(i->tap);
    ASSERT_TRUE(i->view_rect());
    EXPECT_EQ(i->view_rect()->size, Vector2(1280, 720));

    const SupplyOrder order{SupplyOrder::TAG, "purchase", 11, {4.5f, -2.0f}, true};
    // The payload is written for round 3 and the reader is told which round it expects. The same
    // number has to be given on both sides or the order is dropped.
    const std::optional<SupplyOrder> o = SupplyOrder::read(through_wire(order.to_payload(3)), 3);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->item, 11);
    EXPECT_TRUE(o->turned);
    SupplyOrder plain = order;
    plain.turned = false;
    ASSERT_TRUE(SupplyOrder::read(through_wire(plain.to_payload(3)), 3));

    // The last two arguments are the epoch and the number of fighters the receiver expects. They
    // come from the caller, so a sender can't choose them.
    const std::optional<ZombieSnapshot> s = ZombieSnapshot::read(through_wire(snapshot().to_variant()), 3, 2);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->wave, 2);
    EXPECT_EQ(s->zombies.size(), 2u);
    EXPECT_EQ(s->zombies.at(5).frame, 574);
    ASSERT_EQ(s->fighters.size(), 2u);
    // The list holds optionals: its size shows how many seats there are, while this shows that the
    // second seat's row was readable.
    EXPECT_TRUE(s->fighters[1]);
    EXPECT_EQ(s->audio.size(), 1u);
    EXPECT_EQ(s->reports.size(), 1u);
    ASSERT_EQ(s->headshots.size(), 2u);
    EXPECT_EQ(s->headshots[0]->count, 2);
    ASSERT_TRUE(s->impact);
    EXPECT_TRUE(s->finished);
    EXPECT_EQ(s->supply, snapshot().supply);
}

// A copy of a row with one entry replaced.
Variant with_entry(const Variant& row, size_t i, Variant v) {
    // The row must hold an array with more than i entries, as neither is checked here. Calls can
    // be nested to replace several entries in one row.
    Array a = *row.get_if<Array>();
    a[i] = std::move(v);
    return Variant(std::move(a));
}

// The cases hand Variants straight to the readers without the wire. They show two policies: a
// wrong type, a non-finite vector or a wrong length refuses the row, while a number of the right
// type but out of range is pulled back into it.
TEST(ZombieRowsTest, RowReadersRefuseOrClamp) {
    // The cast to float keeps infinity as it is, so it can be put into a vector or a colour.
    const double inf = std::numeric_limits<double>::infinity();
    const Variant f = fighter().to_variant();
    const Variant z = ZombieRow{{10, 20}, 3, 44, {1, 1, 1, 1}, 0.75}.to_variant();
    struct Case {
        const char* name;
        std::function<bool()> holds;
    };
    const Case cases[] = {
        {"fighter health as an integer is refused",
         [&] { return !ZombieFighterRow::read(with_entry(f, 2, Variant(int64_t(50)))); }},
        {"fighter position not finite is refused",
         [&] { return !ZombieFighterRow::read(with_entry(f, 0, Variant(Vector2(float(inf), 0)))); }},
        {"fighter shot count as a real is refused",
         [&] { return !ZombieFighterRow::read(with_entry(f, 9, Variant(3.0))); }},
        {"fighter of 11 entries is refused",
         [&] {
             Array a = *f.get_if<Array>();
             // Ten entries are accepted as the short form, but a length between that and the full
             // row is not: with 11 the throw at index 10 would be there and the entries after it
             // missing.
             a.resize(11);
             return !ZombieFighterRow::read(Variant(a));
         }},
        {"fighter hit glow and raise weight are clamped",
         [&] {
             // Both replaced entries are reals, so the types hold and the values alone are at
             // fault: a glow of 9.0 comes down to the maximum and a weight of -2.0 comes up to 0.
             auto r = ZombieFighterRow::read(with_entry(with_entry(f, 4, Variant(9.0)), 6, Variant(-2.0)));
             return r && r->hit_glow == ZombieFighterRow::MAX_HIT_GLOW && r->raise_weight == 0.0;
         }},
        {"fighter yaw is wrapped", [&] {
             auto r = ZombieFighterRow::read(with_entry(f, 5, Variant(7.0)));
             // 7.0 is a little over one full turn, so one turn is taken off: 7.0 - 6.2832 is about
             // 0.7168. The angle is wrapped and not clamped, which keeps the direction it points
             // in.
             return r && std::abs(r->wanted_yaw - (7.0 - 2.0 * ZombieFighterRow::PI)) < 1e-9;
         }},
        {"fighter trigger other than true reads false",
         [&] {
             // The integer 1 is not the boolean true, so the trigger reads as released. Unlike a
             // health of the wrong type, this doesn't cost the row.
             auto r = ZombieFighterRow::read(with_entry(f, 7, Variant(int64_t(1))));
             return r && !r->trigger_active;
         }},
        {"a broken throw keeps the row but not the throw",
         [&] {
             // A two-part vector can't hold the three figures. The row stays usable for position
             // and health, and callers must ask throw_figures() before using the throw.
             auto r = ZombieFighterRow::read(with_entry(f, 10, Variant(Vector2(1, 1))));
             return r && !r->throw_figures();
         }},
        {"the throw's figures are clamped",
         [&] {
             auto r = ZombieFighterRow::read(with_entry(f, 10, Variant(Vector3(5, 0, -9))));
             // Elapsed goes from 5 to 0.9 and stride from -9 to -1. A facing of 0 has no side, and
             // it comes out as 1, so users of the figures get a direction even then.
             return r && r->throw_figures() && r->throw_figures()->elapsed == 0.9 && r->throw_figures()->facing == 1.0 &&
                    r->throw_figures()->stride == -1.0;
         }},
        {"fall frames", [] {
             // A default row is enough, since just the down age is varied here: 0.2 s gives frame
             // 2, 50 s stays on the last frame 3, and a negative age gives frame 0 and not a
             // negative index.
             ZombieFighterRow r;
             r.down_age = 0.2;
             const int a = r.fall_frame();
             r.down_age = 50.0;
             const int b = r.fall_frame();
             r.down_age = -4.0;
             return a == 2 && b == 3 && r.fall_frame() == 0;
         }},
        {"zombie health, frame and opacity are clamped",
         [&] {
             // Health 99 comes down to 4, frame -5 up to 0 and opacity 3.0 down to 1. The three
             // are at entries 1, 2 and 4; entry 3 is the tint.
             auto r = ZombieRow::read(
                 with_entry(with_entry(with_entry(z, 1, Variant(int64_t(99))), 2, Variant(int64_t(-5))), 4, Variant(3.0)));
             return r && r->health == 4 && r->frame == 0 && r->opacity == 1.0;
         }},
        {"zombie frame past the atlas is clamped",
         [&] {
             auto r = ZombieRow::read(with_entry(z, 2, Variant(int64_t(100000))));
             return r && r->frame == ZombieRow::FRAMES - 1;
         }},
        {"zombie tint not finite is refused",
         [&] { return !ZombieRow::read(with_entry(z, 3, Variant(Color(float(inf), 1, 1, 1)))); }},
        {"zombie tint is clamped",
         [&] {
             auto r = ZombieRow::read(with_entry(z, 3, Variant(Color(5, -1, 1, 3))));
             // The colour channels may go above 1, up to 2, while alpha stops at 1: red 5 becomes
             // 2, green -1 becomes 0 and alpha 3 becomes 1.
             return r && r->tint.r == 2.0f && r->tint.g == 0.0f && r->tint.a == 1.0f;
         }},
        {"zombie tint as a point is refused", [&] { return !ZombieRow::read(with_entry(z, 3, Variant(Vector2(1, 1)))); }},
        {"zombie health as a real is refused", [&] { return !ZombieRow::read(with_entry(z, 1, Variant(2.0))); }},
        {"input move is limited to unit length",
         [] {
             ZombieInput in;
             // This vector has length 50, so it is scaled down to (0.6, 0.8). The check uses a
             // tolerance because the division is done in floats.
             in.move = {30, 40};
             in.view = Variant(Rect2(0, 0, 10, 10));
             auto r = ZombieInput::read(in.to_variant());
             return r && std::abs(r->move.length() - 1.0f) < 1e-5f;
         }},
        {"input view of no size or not a rectangle is none",
         [] {
             ZombieInput in;
             // A width of 0 with a height of 10 has no area. In this case and the next the input
             // itself is still read and just the view is missing, so a bad view doesn't stop the
             // player's other input.
             in.view = Variant(Rect2(0, 0, 0, 10));
             auto a = ZombieInput::read(in.to_variant());
             in.view = Variant(Vector2(3, 3));
             auto b = ZombieInput::read(in.to_variant());
             return a && !a->view_rect() && b && !b->view_rect();
         }},
        {"input of seven entries is refused",
         [] {
             Array a = *ZombieInput{}.to_variant().get_if<Array>();
             a.resize(7);
             return !ZombieInput::read(Variant(a));
         }},
        {"order of another round or a bare epoch is none",
         [] {
             const SupplyOrder o{SupplyOrder::TAG, "equip", 2, {0, 0}, false};
             // The first payload is complete but made for round 4. The second is the right round
             // number by itself, which is not an order since it carries no order array.
             return !SupplyOrder::read(o.to_payload(4), 3) && !SupplyOrder::read(Variant(int64_t(3)), 3);
         }},
        {"order with another tag or an item as a real is none",
         [] {
             const SupplyOrder o{"zombie_supplies", "equip", 2, {0, 0}, false};
             Array payload = *SupplyOrder{SupplyOrder::TAG, "equip", 2, {0, 0}, false}.to_payload(3).get_if<Array>();
             // The payload's second entry is the order itself, with the tag at 0, the action at 1
             // and the item at 2. Replacing the item 2 by 2.0 changes its type but not its value,
             // and that is enough for a refusal.
             Array inner = *payload[1].get_if<Array>();
             inner[2] = Variant(2.0);
             payload[1] = Variant(inner);
             return !SupplyOrder::read(o.to_payload(3), 3) && !SupplyOrder::read(Variant(payload), 3);
         }},
        {"order with a number for its action is none",
         [] {
             Array payload = *SupplyOrder{SupplyOrder::TAG, "equip", 2, {0, 0}, false}.to_payload(3).get_if<Array>();
             Array inner = *payload[1].get_if<Array>();
             inner[1] = Variant(int64_t(1));
             payload[1] = Variant(inner);
             return !SupplyOrder::read(Variant(payload), 3);
         }},
    };
    // EXPECT lets the remaining cases run after one fails, and the name is added to the message
    // because the expression is the same for all of them.
    for (const Case& c : cases) EXPECT_TRUE(c.holds()) << c.name;
}

// Each case changes a valid snapshot's dictionary and then sends it through the wire. A fault in
// the frame, such as the epoch, wave or fighter count, refuses the whole snapshot; a fault inside
// a list costs a row or that list and leaves the rest standing.
TEST(ZombieRowsTest, SnapshotFrameAndRows) {
    struct Case {
        const char* name;
        std::function<void(Dictionary&)> change;
        bool taken;
        std::function<bool(const ZombieSnapshot&)> check;
    };
    // The written return type matters: without it the lambda would return a copy of the Variant,
    // and the assignments in the cases would not reach the dictionary.
    auto entry = [](Dictionary& d, const char* key) -> Variant& { return d[Variant(key)]; };
    const Case cases[] = {
        {"121 zombies", [&](Dictionary& d) {
             Dictionary many;
             // One more than the 120 the reader takes. The rows themselves are valid defaults, so
             // the count alone causes the refusal.
             for (int64_t i = 0; i < 121; ++i) many.set(Variant(i), ZombieRow{}.to_variant());
             entry(d, "zombies") = Variant(many);
         }, false, nullptr},
        {"the wave as a real", [&](Dictionary& d) { entry(d, "wave") = Variant(2.0); }, false, nullptr},
        {"wave 0", [&](Dictionary& d) { entry(d, "wave") = Variant(int64_t(0)); }, false, nullptr},
        {"elapsed below 0", [&](Dictionary& d) { entry(d, "elapsed") = Variant(-1.0); }, false, nullptr},
        {"elapsed as an integer", [&](Dictionary& d) { entry(d, "elapsed") = Variant(int64_t(4)); }, false, nullptr},
        {"another epoch", [&](Dictionary& d) { entry(d, "epoch") = Variant(int64_t(4)); }, false, nullptr},
        {"three fighters for two", [&](Dictionary& d) {
             Array a = *entry(d, "fighters").get_if<Array>();
             a.push_back(fighter().to_variant());
             entry(d, "fighters") = Variant(a);
         }, false, nullptr},
        {"zombies as an array", [&](Dictionary& d) { entry(d, "zombies") = Variant(Array{}); }, false, nullptr},
        {"a malformed fighter row only loses that row", [&](Dictionary& d) {
             Array a = *entry(d, "fighters").get_if<Array>();
             // An integer health refuses the row in seat 1. Its place is kept as an empty
             // optional, so the seat numbers of the others don't shift.
             a[1] = with_entry(a[1], 2, Variant(int64_t(5)));
             entry(d, "fighters") = Variant(a);
         }, true, [](const ZombieSnapshot& s) { return s.fighters[0] && !s.fighters[1]; }},
        {"malformed zombie ids and rows are left out", [&](Dictionary& d) {
             Dictionary bodies = *entry(d, "zombies").get_if<Dictionary>();
             // A negative id, a string as id and an empty array as row are three separate faults.
             // The two bodies with ids 0 and 5 must come through untouched.
             bodies.set(Variant(int64_t(-1)), ZombieRow{}.to_variant());
             bodies.set(Variant("7"), ZombieRow{}.to_variant());
             bodies.set(Variant(int64_t(9)), Variant(Array{}));
             entry(d, "zombies") = Variant(bodies);
         }, true, [](const ZombieSnapshot& s) { return s.zombies.size() == 2 && s.zombies.count(0) && s.zombies.count(5); }},
        {"audio rows: malformed ones left out, gains clamped, at most 48", [&](Dictionary& d) {
             Array rows;
             // The gain is an integer where a real is needed, so this row is dropped.
             rows.push_back(Variant(Array{Variant("a.wav"), Variant(Vector2(1, 1)), Variant(int64_t(-3))}));
             rows.push_back(Variant(Array{Variant("b.wav"), Variant(Vector2(1, 1)), Variant(9.0)}));
             for (int i = 0; i < 60; ++i)
                 rows.push_back(Variant(Array{Variant("c.wav"), Variant(Vector2(1, 1)), Variant(-90.0)}));
             entry(d, "audio") = Variant(rows);
         }, true, [](const ZombieSnapshot& s) {
             // There are 62 rows. The limit of 48 applies before the malformed ones are dropped:
             // the first 48 are one bad row, "b.wav" and 46 of "c.wav", which leaves 47. Gains are
             // held between -45 and 0, so 9.0 reads as 0 and -90.0 as -45.
             return s.audio.size() == 47 && s.audio[0].path == "b.wav" && s.audio[0].gain_db == 0.0 &&
                    s.audio[1].gain_db == -45.0;
         }},
        {"reports: seats past the fighters, the spade and reals left out; pitch clamped", [&](Dictionary& d) {
             Array rows;
             // With two fighters the seats are 0 and 1, so seat 2 is out. The next rows fail on
             // weapon 8 and on a seat sent as a real. The last is kept, with its pitch brought
             // down from 3.0 to 1.05.
             rows.push_back(Variant(Array{Variant(int64_t(2)), Variant(int64_t(2)), Variant(Vector2()), Variant(1.0)}));
             rows.push_back(Variant(Array{Variant(int64_t(0)), Variant(int64_t(8)), Variant(Vector2()), Variant(1.0)}));
             rows.push_back(Variant(Array{Variant(1.0), Variant(int64_t(2)), Variant(Vector2()), Variant(1.0)}));
             rows.push_back(Variant(Array{Variant(int64_t(1)), Variant(int64_t(7)), Variant(Vector2()), Variant(3.0)}));
             entry(d, "weapon_reports") = Variant(rows);
         }, true, [](const ZombieSnapshot& s) {
             return s.reports.size() == 1 && s.reports[0].weapon == 7 && s.reports[0].pitch == 1.05;
         }},
        {"headshots not one per fighter are none", [&](Dictionary& d) {
             // One entry for two fighters can't be matched to seats, so the whole list is dropped
             // and not just filled up.
             entry(d, "headshots") = Variant(Array{Variant(Array{Variant(int64_t(1)), Variant(Vector2())})});
         }, true, [](const ZombieSnapshot& s) { return s.headshots.empty(); }},
        {"an impact direction is limited to unit length", [&](Dictionary& d) {
             entry(d, "impact") = Variant(Array{Variant(int64_t(5)), Variant(Vector2()), Variant(Vector2(30, 40))});
         }, true, [](const ZombieSnapshot& s) { return s.impact && std::abs(s.impact->direction.length() - 1.0f) < 1e-5f; }},
        {"finished other than true reads false", [&](Dictionary& d) { entry(d, "finished") = Variant(int64_t(1)); },
         true, [](const ZombieSnapshot& s) { return !s.finished; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dictionary is built anew for each case, so one case's change can't affect the next.
        Dictionary d = *snapshot().to_variant().get_if<Dictionary>();
        c.change(d);
        const std::optional<ZombieSnapshot> s = ZombieSnapshot::read(through_wire(Variant(d)), 3, 2);
        EXPECT_EQ(bool(s), c.taken);
        // A snapshot that was refused although it should be taken has already failed above;
        // testing it first keeps the check from dereferencing an empty optional.
        if (s && c.check) {
            EXPECT_TRUE(c.check(*s));
        }
    }
    // A writer never sends what a reader refuses: more than 120 zombies are cut.
    ZombieSnapshot big = snapshot();
    // The ids 0 to 199 include the two already there, which makes 200 bodies in all. to_variant
    // must cut them to at most 120, as the reader would refuse the whole snapshot otherwise, as
    // the case of 121 shows.
    for (int64_t i = 0; i < 200; ++i) big.zombies[i] = ZombieRow{};
    EXPECT_TRUE(ZombieSnapshot::read(big.to_variant(), 3, 2));
}

}  // namespace
