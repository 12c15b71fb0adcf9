// The zombie attack's replication headless, one peer per test, the other side's payloads handed to
// the node as the relay would: hostile snapshots on a client, the ids of replicas, the orders and
// inputs a host takes and drops, the restart request, and what a snapshot loses when it is trimmed.
#include "game/zombies/zombie_network.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "engine/render/audio_stream_player2d.h"
#include "game/battle/campaign_fixture.h"
#include "game/combat/gun_effects.h"
#include "game/models/gear.h"
#include "game/models/zombie_player_art.h"
#include "game/shell/core/relay.h"
#include "game/shell/core/rules.h"
#include "game/zombies/report_bank.h"
#include "game/zombies/style_lab_fixture.h"
#include "game/zombies/zombie.h"
#include "game/zombies/zombie_attack.h"
#include "game/zombies/zombie_rows.h"

namespace style_lab_test {
namespace {

using models::Gear;
using shell::Relay;
using zombies::Supply;
using zombies::Zombie;
using zombies::zombie_attack;
using zombies::zombie_network;
using zombies::ZombieFighterRow;
using zombies::ZombieRow;
using zombies::ZombieSnapshot;

// The round number both sides must agree on. The refusal cases are built from it: 3 and 5 are
// other rounds, and 4.0 has the right value in the wrong type.
constexpr int64_t EPOCH = 4;

// Each test calls start() to become one side of the match and plays the other side through
// deliver(), so no connection is needed. The lookups in mode() and net() are made afresh each time
// because a restart replaces the level and everything under it.
class ZombieNetworkTest : public StyleLabTest {
  public:
    // An online match of `humans` players seen from `seat` (0 hosts).
    zombie_attack* start(int seat, int humans) {
        // The seat, the authority and the epoch are set before the round is loaded, so the level
        // is built with its side of the match already known. Only seat 0 has authority.
        coop->online = true;
        coop->authority = seat == 0;
        coop->seat = seat;
        coop->human_count = humans;
        coop->mode = std::string(Relay::FIELD_MODE);
        coop->epoch = EPOCH;
        coop->load_field_round(shell::Rules::index(shell::Rules::ZOMBIE_ATTACK));
        // The mode is looked up only after these frames. The result is null when the loaded lab is
        // not a zombie_attack, so callers assert on it before using any other helper.
        frames(3);
        return mode();
    }
    zombie_attack* mode() { return dynamic_cast<zombie_attack*>(lab()); }
    zombie_network* net() { return mode() ? mode()->network() : nullptr; }
    // The receivers run inside the emit, so a test can check the outcome on the next line. Frames
    // are stepped only for what happens later, such as gliding, freeing and reloading.
    void deliver(shell::PacketKind kind, const Variant& payload, int sender) {
        coop->packet_received.emit(kind, payload, sender);
    }
    // A sound snapshot for a client of two seats: wave 2 at 30 s, zombie 5, 7 coins.
    Dictionary good_snapshot() {
        // Needs a loaded mode, since positions and the supply record are read from the running
        // match. Call it only after start() has been asserted.
        zombie_attack& m = *mode();
        ZombieSnapshot s;
        s.epoch = EPOCH;
        s.wave = 2;
        s.elapsed = 30.0;
        for (int seat = 0; seat < 2; ++seat) {
            ZombieFighterRow r;
            // The target lies ten pixels to the right of where the fighter stands now, so a client
            // that applies it has a known distance to glide.
            r.position = m.fighter(seat)->get_global_position() + Vector2(10, 0);
            r.health = 80.0;
            r.throw_state = Variant(Vector3(-1, 1, -1));
            r.grenade_cooldown = 0.0;
            r.throw_target = Vector2();
            s.fighters.push_back(r);
            // A headshot count of 0 for each seat, so a later snapshot with count 1 is a rise and
            // can show the marker.
            s.headshots.push_back(ZombieSnapshot::Headshot{0, Vector2()});
        }
        // The row reads position, health 3, frame 10, white tint, full opacity. Health 3 matters
        // below: refused rows carry health 1, so applying one by mistake would show.
        s.zombies[5] = ZombieRow{m.runner()->get_global_position() + Vector2(300, 0), 3, 10, Color(1, 1, 1, 1), 1.0};
        // The record starts from the match's own supply so that it has the shape the client
        // expects. Slot 0 is the coins, which the client reads back as 7.
        Array supply = m.supply().snapshot().get<Array>();
        supply[0] = Variant(int64_t(7));
        s.supply = Variant(std::move(supply));
        s.effects = Variant(Dictionary{});
        // Going through to_variant gives the form that travels, a dictionary in which a case can
        // spoil one key or one nested entry and leave the rest sound.
        return s.to_variant().get<Dictionary>();
    }
    // Everything a snapshot may change on a client, as text.
    std::string seen() {
        // Folding the state into one string lets a single comparison cover all of it, and a
        // failure prints both states. It lists glide targets rather than current positions, so a
        // frame of gliding between two calls does not alter it.
        zombie_attack& m = *mode();
        std::ostringstream out;
        out << "elapsed " << m.elapsed() << " wave " << m.wave << " held " << m.opening_hold() << " live "
            << net()->is_live << " coins " << m.supply().coins << " impact " << m.impact_count;
        for (Node2D* f : m.fighters()) {
            auto* r = dynamic_cast<combat::Runner*>(f);
            // Glide targets are keyed by the node's instance id, not by seat. A dash stands for a
            // fighter with no target, which differs from a target at 0.
            const auto target = net()->locations.find(f->get_instance_id());
            out << " | fighter " << r->vitals.health() << " "
                << (target == net()->locations.end() ? std::string("-") : std::to_string(target->second.x));
        }
        // Both keys are needed here: the match id finds the zombie, and the instance id beside it
        // finds its glide target. A replica added under a new id adds a whole section to the text.
        for (const auto& [id, handle] : m.zombie_ids()) {
            const Zombie* z = m.zombie(id);
            const auto target = net()->locations.find(handle);
            out << " | zombie " << id << " " << z->health() << " " << z->frame() << " " << z->body->get_modulate().r
                << " " << z->get_modulate().a << " "
                << (target == net()->locations.end() ? std::string("-") : std::to_string(target->second.x));
        }
        return out.str();
    }
    // The dictionary is taken by value and the changed copy returned, so the caller's sound
    // snapshot stays intact and serves as the base of every case.
    static Dictionary with(Dictionary d, const char* key, Variant value) {
        d.set(Variant(key), std::move(value));
        return d;
    }
    // An id already present has its row replaced, while a new one is added beside it. With id 5
    // the snapshot still holds one zombie; with 6.0 or -2 it holds two, the sound one and the bad
    // one.
    static Dictionary with_zombie(Dictionary d, Variant id, Variant row) {
        Dictionary bodies = d.get(Variant("zombies")).get<Dictionary>();
        bodies.set(std::move(id), std::move(row));
        return with(std::move(d), "zombies", Variant(std::move(bodies)));
    }
    // Takes plain variants instead of a ZombieRow because the typed struct could not carry a wrong
    // type, such as a real for the health.
    static Variant zombie_row(Variant position, Variant health, Variant frame, Variant tint, Variant opacity) {
        return Variant(Array{std::move(position), std::move(health), std::move(frame), std::move(tint), std::move(opacity)});
    }
};

// The order of the steps matters: a refused snapshot while still loading, then a sound one, then
// the state recorded as text, then the bad ones measured against that text.
TEST_F(ZombieNetworkTest, AClientGoesLiveOnlyOnASnapshotItTakesAndHostileOnesChangeNothing) {
    zombie_attack* m = start(1, 2);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(net(), nullptr);
    EXPECT_EQ(m->get_children().back(), net()) << "the replication is the root's last child";
    EXPECT_EQ(net()->snapshot_interval(), 0.08);
    EXPECT_TRUE(m->opening_hold());
    const Dictionary good = good_snapshot();
    // The sound zombie's position is reused in the bad rows, so each of them is wrong in one entry
    // and a refusal can only come from that entry.
    const Variant zombie_at = good.get(Variant("zombies")).get<Dictionary>().get(Variant(int64_t(5))).get<Array>()[0];

    // A refused first snapshot keeps the client loading: not live, still held.
    deliver(Relay::SNAPSHOT_PACKET, Variant(with(good, "wave", Variant(2.0))), 0);
    // The wave 2.0 equals the right wave in value, so only its type is at fault. Had it been
    // taken, the client would have gone live on a snapshot it should not read.
    EXPECT_FALSE(net()->is_live);
    EXPECT_TRUE(m->opening_hold());
    deliver(Relay::SNAPSHOT_PACKET, Variant(good), 0);
    ASSERT_TRUE(net()->is_live);
    // One accepted snapshot does both: it marks the client live and releases the opening hold.
    EXPECT_FALSE(m->opening_hold());
    EXPECT_FALSE(m->runner()->is_physics_processing()) << "a client's fighters never step";
    EXPECT_EQ(m->wave, 2);
    EXPECT_EQ(m->elapsed(), 30.0);
    EXPECT_EQ(m->supply().coins, 7);
    ASSERT_NE(m->zombie(5), nullptr);
    EXPECT_EQ(m->zombie(5)->health(), 3);
    const std::string before = seen();

    Dictionary many = good;
    {
        Dictionary bodies;
        // Counting from 0 with <= gives one row more than the limit: ids 0 to 120 make 121
        // zombies. Each row is sound, so the count alone is what gets refused.
        for (int64_t id = 0; id <= int64_t(ZombieSnapshot::MAX_ZOMBIES); ++id)
            bodies.set(Variant(id), good.get(Variant("zombies")).get<Dictionary>().get(Variant(int64_t(5))));
        many = with(good, "zombies", Variant(std::move(bodies)));
    }
    Dictionary one_fighter = good;
    {
        // The match has two seats, so the fighter list must have two rows. The single row left is
        // itself valid.
        Array rows = good.get(Variant("fighters")).get<Array>();
        rows.resize(1);
        one_fighter = with(good, "fighters", Variant(std::move(rows)));
    }
    Dictionary integer_health = good;
    {
        Array rows = good.get(Variant("fighters")).get<Array>();
        Array row = rows[1].get<Array>();
        // Entry 2 of a fighter's row is its health, sent as a real. An integer 20 would be a
        // plausible health, so only the type can refuse it. The nested arrays are copies and have
        // to be stored back at each level.
        row[2] = Variant(int64_t(20));
        rows[1] = Variant(std::move(row));
        integer_health = with(good, "fighters", Variant(std::move(rows)));
    }
    const Variant nan = Variant(std::nan(""));
    struct Case {
        const char* what;
        Dictionary snapshot;
    };
    // Each case spoils one thing in the sound snapshot. A refusal covers the whole snapshot, so
    // nothing sound in it may be applied either.
    const Case cases[] = {
        {"121 zombies", many},
        {"the wave as a real", with(good, "wave", Variant(2.0))},
        {"wave 0", with(good, "wave", Variant(int64_t(0)))},
        {"the time as an integer", with(good, "elapsed", Variant(int64_t(30)))},
        {"the time not a number", with(good, "elapsed", nan)},
        {"a negative time", with(good, "elapsed", Variant(-1.0))},
        {"the epoch as a real", with(good, "epoch", Variant(4.0))},
        {"one fighter for two", one_fighter},
        {"zombies as an array", with(good, "zombies", Variant(Array{}))},
        {"a fighter's health as an integer", integer_health},
        {"a zombie at no number", with_zombie(good, Variant(int64_t(5)),
                                              zombie_row(Variant(Vector2(NAN, 0)), Variant(int64_t(1)),
                                                         Variant(int64_t(10)), Variant(Color(1, 1, 1, 1)), Variant(1.0)))},
        {"a zombie tint with no alpha", with_zombie(good, Variant(int64_t(5)),
                                                    zombie_row(zombie_at, Variant(int64_t(1)), Variant(int64_t(10)),
                                                               Variant(Color(1, 1, 1, NAN)), Variant(1.0)))},
        {"a zombie tint of three entries", with_zombie(good, Variant(int64_t(5)),
                                                       zombie_row(zombie_at, Variant(int64_t(1)), Variant(int64_t(10)),
                                                                  Variant(Vector3(1, 1, 1)), Variant(1.0)))},
        {"a zombie's health as a real", with_zombie(good, Variant(int64_t(5)),
                                                    zombie_row(zombie_at, Variant(1.0), Variant(int64_t(10)),
                                                               Variant(Color(1, 1, 1, 1)), Variant(1.0)))},
        {"a zombie's opacity as an integer", with_zombie(good, Variant(int64_t(5)),
                                                         zombie_row(zombie_at, Variant(int64_t(1)), Variant(int64_t(10)),
                                                                    Variant(Color(1, 1, 1, 1)), Variant(int64_t(0))))},
        {"a zombie id as a real", with_zombie(good, Variant(6.0), good.get(Variant("zombies")).get<Dictionary>().get(Variant(int64_t(5))))},
        {"a negative zombie id", with_zombie(good, Variant(int64_t(-2)), good.get(Variant("zombies")).get<Dictionary>().get(Variant(int64_t(5))))},
        {"an impact count as a real", with(good, "impact", Variant(Array{Variant(3.0), Variant(Vector2()), Variant(Vector2(1, 0))}))},
        {"an impact at no number", with(good, "impact", Variant(Array{Variant(int64_t(3)), Variant(Vector2(NAN, 0)), Variant(Vector2(1, 0))}))},
        {"a supply record of the wrong shape", with(good, "supply", Variant(Array{Variant(int64_t(99))}))},
        {"finished as an integer", with(good, "finished", Variant(int64_t(1)))},
    };
    for (const Case& c : cases) {
        deliver(Relay::SNAPSHOT_PACKET, Variant(c.snapshot), 0);
        // A frame is stepped so that an effect put off to the next frame would show as well. The
        // finish is checked apart from seen(), whose text does not include it.
        frames(1);
        EXPECT_EQ(seen(), before) << c.what;
        EXPECT_FALSE(m->battle_finished()) << c.what;
    }

    // A tint out of range is clamped, not refused.
    deliver(Relay::SNAPSHOT_PACKET,
            Variant(with_zombie(good, Variant(int64_t(5)), zombie_row(zombie_at, Variant(int64_t(3)), Variant(int64_t(10)),
                                                                      Variant(Color(7, -1, 1, 3)), Variant(1.0)))),
            0);
    // Colour channels are held to 0 through 2 and alpha to at most 1: red 7 becomes 2, green -1
    // becomes 0, blue 1 stays, and alpha 3 becomes 1.
    EXPECT_EQ(m->zombie(5)->body->get_modulate(), Color(2, 0, 1, 1));
}

TEST_F(ZombieNetworkTest, AClientPlaysOnlyTheSoundsAndReportsItMayAndFinishesWithTheHost) {
    zombie_attack* m = start(1, 2);
    ASSERT_NE(m, nullptr);
    combat::GunEffects* effects = m->flanders_style_lab::gun_effects();
    ASSERT_NE(effects, nullptr);
    const Vector2 here = m->runner()->get_global_position();
    // Counts the sound players under the gun effects. One already queued for deletion is still a
    // child until it is freed, so it is left out.
    auto players = [&] {
        int n = 0;
        for (Node* child : effects->get_children())
            if (dynamic_cast<AudioStreamPlayer2D*>(child) && !child->is_queued_for_deletion()) ++n;
        return n;
    };
    struct Case {
        const char* what;
        Variant row;
        bool plays;
    };
    // A row is path, place and gain in decibels as a real. The path must stay inside the sound
    // folder and name a sound that exists; a path that starts in the folder and climbs out with
    // two dots is refused too.
    const Case sounds[] = {
        {"a hit on a zombie", Variant(Array{Variant(zombies::ReportBank::IMPACTS[0].first), Variant(here), Variant(-18.5)}), true},
        {"a sound of the game's folder", Variant(Array{Variant(combat::Runner::RIFLE_REPORT), Variant(here), Variant(-10.0)}), true},
        {"a path out of the folder", Variant(Array{Variant("assets/qrv/sfx/../../settings.wav"), Variant(here), Variant(-10.0)}), false},
        {"another folder's picture", Variant(Array{Variant(combat::Runner::FALL), Variant(here), Variant(-10.0)}), false},
        {"a sound that is not there", Variant(Array{Variant("assets/qrv/sfx/none_at_all.wav"), Variant(here), Variant(-10.0)}), false},
        {"a gain as an integer", Variant(Array{Variant(combat::Runner::RIFLE_REPORT), Variant(here), Variant(int64_t(-10))}), false},
    };
    for (const Case& c : sounds) {
        // Players from earlier cases may still be there, so the count is compared with the one
        // just before delivery: a taken row adds exactly one.
        const int before = players();
        deliver(Relay::SNAPSHOT_PACKET, Variant(with(good_snapshot(), "audio", Variant(Array{c.row}))), 0);
        EXPECT_EQ(players(), before + (c.plays ? 1 : 0)) << c.what;
    }
    // Reports: only a seat of the match with a weapon that fires; the client's own seat hears the
    // first-person sound.
    const Case reports[] = {
        {"the client's own shot",
         Variant(Array{Variant(int64_t(1)), Variant(int64_t(Gear::id(Gear::COLT))), Variant(here),
                       Variant(1.02)}),
         true},
        {"a seat past the match",
         Variant(Array{Variant(int64_t(2)), Variant(int64_t(Gear::id(Gear::COLT))), Variant(here),
                       Variant(1.02)}),
         false},
        {"the spade",
         Variant(Array{Variant(int64_t(0)), Variant(int64_t(Gear::id(Gear::SPADE))), Variant(here),
                       Variant(1.02)}),
         false},
        {"a seat as a real",
         Variant(Array{Variant(0.0), Variant(int64_t(Gear::id(Gear::COLT))), Variant(here), Variant(1.02)}),
         false},
    };
    for (const Case& c : reports) {
        // A marker entry is planted before each delivery. A report that plays replaces it, and a
        // refused one leaves "none" in first place, which is how the two are told apart.
        m->last_report = {{"none", 0.0f}};
        deliver(Relay::SNAPSHOT_PACKET, Variant(with(good_snapshot(), "weapon_reports", Variant(Array{c.row}))), 0);
        ASSERT_FALSE(m->last_report.empty()) << c.what;
        EXPECT_EQ(m->last_report[0].first != "none", c.plays) << c.what;
    }
    EXPECT_EQ(m->last_report.size(), 1u);
    // Emptied first, so the entry found next can only come from this delivery. Seat 1 is the
    // client's own, hence the first-person file for its shot.
    m->last_report.clear();
    deliver(Relay::SNAPSHOT_PACKET, Variant(with(good_snapshot(), "weapon_reports", Variant(Array{reports[0].row}))), 0);
    ASSERT_EQ(m->last_report.size(), 1u);
    EXPECT_NE(m->last_report[0].first.find("_fp.wav"), std::string::npos);

    // The own seat's headshot shows the marker; the host's finish ends the client's battle.
    deliver(Relay::SNAPSHOT_PACKET,
            Variant(with(with(good_snapshot(), "headshots",
                              Variant(Array{Variant(Array{Variant(int64_t(0)), Variant(here)}),
                                            Variant(Array{Variant(int64_t(1)), Variant(here)})})),
                         "finished", Variant(true))),
            0);
    // Index 1 is the client's own seat. Its count goes from 0 in the earlier snapshots to 1 here,
    // and the marker appears with it.
    EXPECT_EQ(m->headshots[1].first, 1);
    EXPECT_TRUE(m->hit_marker()->is_visible());
    EXPECT_TRUE(m->battle_finished());
    EXPECT_TRUE(m->result_screen()->is_visible());
    // Built from the snapshot's own numbers: wave 2, and 30.0 seconds written as minutes and
    // seconds.
    EXPECT_EQ(m->result_details()->get_text(), "Волна 2 · 0:30");
}

TEST_F(ZombieNetworkTest, AFighterDownOnTheHostFallsOnTheClientAndTheOthersMoveTowardTheHostsPlace) {
    zombie_attack* m = start(1, 2);
    ASSERT_NE(m, nullptr);
    Dictionary snapshot = good_snapshot();
    Array rows = snapshot.get(Variant("fighters")).get<Array>();
    // Row 0 is the other player. The client's own row keeps its health of 80, so the test also
    // shows that one seat's fall does not touch the other.
    Array fallen = rows[0].get<Array>();
    fallen[2] = Variant(0.0);  // health
    fallen[3] = Variant(0.2);  // time since falling
    rows[0] = Variant(std::move(fallen));
    snapshot.set(Variant("fighters"), Variant(std::move(rows)));
    auto* other = dynamic_cast<combat::Runner*>(m->fighter(0));
    ASSERT_NE(other, nullptr);
    // Taken before the delivery, because the distance glided is measured from here and the target
    // lies ten pixels to the right.
    const Vector2 start_at = m->runner()->get_global_position();
    deliver(Relay::SNAPSHOT_PACKET, Variant(snapshot), 0);
    EXPECT_TRUE(other->vitals.downed());
    // The fall is entered where the host has it: 0.2 seconds in already shows frame 2 right after
    // the delivery, with no frame stepped.
    EXPECT_EQ(other->sprite->get_frame(), 2);
    EXPECT_FALSE(m->runner()->vitals.downed());
    // Health is applied on delivery, while the position below is approached over the following
    // frames.
    EXPECT_EQ(m->runner()->vitals.health(), 80.0f);
    frames(3);
    EXPECT_FALSE(m->art_of(0)->is_visible()) << "the model gives way to the fall";
    // The own fighter glides toward the host's place, ten pixels on, without a jump.
    const float moved = m->runner()->get_global_position().x - start_at.x;
    // Three frames must cover more than half of the ten pixels and must not pass the target. The
    // small margin allows for float rounding.
    EXPECT_GT(moved, 5.0f);
    EXPECT_LE(moved, 10.0f + 1e-3f);
}

TEST_F(ZombieNetworkTest, AZombieGoneFromASnapshotIsFreedAndComesBackAsANewReplica) {
    zombie_attack* m = start(1, 2);
    ASSERT_NE(m, nullptr);
    const Dictionary good = good_snapshot();
    deliver(Relay::SNAPSHOT_PACKET, Variant(good), 0);
    Zombie* first = m->zombie(5);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->is_physics_processing());
    // The id is kept because the pointer is useless once the body is freed; looking the id up
    // later gives null for a freed object.
    const ObjectId first_id = first->get_instance_id();
    // Gone and back within one frame.
    deliver(Relay::SNAPSHOT_PACKET, Variant(with(good, "zombies", Variant(Dictionary{}))), 0);
    // The entry goes as soon as the snapshot without the zombie is taken, before the body itself
    // is freed. Its glide target must go too, or it would be left behind for a body that no longer
    // exists.
    EXPECT_EQ(m->zombie(5), nullptr);
    EXPECT_EQ(net()->locations.count(first_id), 0u);
    deliver(Relay::SNAPSHOT_PACKET, Variant(good), 0);
    Zombie* again = m->zombie(5);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->get_instance_id(), first_id);
    // These frames let the old body's delayed deletion run. Both bodies used zombie id 5, so a
    // clean-up that went by that id alone would remove the new replica's entry here.
    frames(2);
    EXPECT_EQ(ObjectDB::get(first_id), nullptr);
    EXPECT_EQ(m->zombie(5), again) << "the old body's exit leaves the new replica's entry";
    EXPECT_EQ(m->zombie_ids().size(), 1u);
}

TEST_F(ZombieNetworkTest, TheHostTakesOrdersOnlyFromLiveClientSeatsOfItsRound) {
    zombie_attack* m = start(0, 2);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(net(), nullptr);
    // Enough coins for the purchase, as the accepted order at the end shows, so the refusals
    // before it are not due to a lack of money.
    m->supply().coins = 400;
    // An order is two entries, the round and then the inner record. The record holds the tag, the
    // action, the item and a place.
    auto order = [](Variant epoch, Array entries) { return Variant(Array{std::move(epoch), Variant(std::move(entries))}); };
    const Array colt{Variant("zombie_supply"), Variant("purchase"), Variant(int64_t(Gear::id(Gear::COLT))),
                     Variant(Vector2())};
    // Covers what an order could change: coins, the number of structures, and each seat's kit.
    // Refused orders must leave this text as it was.
    auto supply_seen = [&] {
        std::ostringstream out;
        out << m->supply().coins << " " << m->supply().structures.size();
        for (const Supply::Kit& k : m->supply().loadouts) out << " " << k.owned << "/" << k.active << "/" << k.grenade;
        return out.str();
    };
    const std::string before = supply_seen();

    // Before live: the order is dropped, and a ready report of a real epoch does not count.
    deliver(Relay::REQUEST_PACKET, order(Variant(EPOCH), colt), 1);
    deliver(Relay::READY_PACKET, Variant(4.0), 1);
    EXPECT_FALSE(net()->is_live);
    EXPECT_EQ(supply_seen(), before);
    // With two players there is a single client, so its one report with the integer epoch brings
    // the host live. The real 4.0 just before it did not.
    deliver(Relay::READY_PACKET, Variant(EPOCH), 1);
    ASSERT_TRUE(net()->is_live);

    // Each copy has one entry spoiled, so the purchase would be good but for that entry.
    Array turned_nan = colt;
    turned_nan[3] = Variant(Vector2(NAN, 0));
    Array real_item = colt;
    real_item[2] = Variant(0.0);
    Array wrong_tag = colt;
    wrong_tag[0] = Variant("zombie_supplies");
    Array unknown = colt;
    unknown[1] = Variant("steal");
    struct Case {
        const char* what;
        Variant payload;
        int sender;
    };
    // In a match of two, seat 1 is the only client seat. Seat 0 is the host itself, and seat 2 is
    // past the end.
    const Case cases[] = {
        {"from the host's own seat", order(Variant(EPOCH), colt), 0},
        {"from seat 2 of a two-player match", order(Variant(EPOCH), colt), 2},
        {"of another round", order(Variant(EPOCH - 1), colt), 1},
        {"with the round as a real", order(Variant(4.0), colt), 1},
        {"with the item as a real", order(Variant(EPOCH), real_item), 1},
        {"at no number", order(Variant(EPOCH), turned_nan), 1},
        {"under another tag", order(Variant(EPOCH), wrong_tag), 1},
        {"of an unknown action", order(Variant(EPOCH), unknown), 1},
        {"of three entries", order(Variant(EPOCH), Array{colt[0], colt[1], colt[2]}), 1},
        {"three entries outside", Variant(Array{Variant(EPOCH), Variant(colt), Variant(true)}), 1},
    };
    for (const Case& c : cases) {
        deliver(Relay::REQUEST_PACKET, c.payload, c.sender);
        EXPECT_EQ(supply_seen(), before) << c.what;
    }
    EXPECT_EQ(net()->get_orders_taken(), 0);
    deliver(Relay::REQUEST_PACKET, order(Variant(EPOCH), colt), 1);
    // The owned weapons are a bit set indexed by gear id, and the one is 64 bits wide to match it.
    // The order names no seat: the sender decides who gets the weapon, so seat 1 has the bit and
    // seat 0 does not.
    EXPECT_NE(m->supply().loadouts[1].owned & (int64_t{1} << Gear::id(Gear::COLT)), 0);
    EXPECT_EQ(m->supply().loadouts[0].owned & (int64_t{1} << Gear::id(Gear::COLT)), 0);
    EXPECT_EQ(net()->get_orders_taken(), 1);

    // After the end: a two-entry array never restarts, nor a real epoch; the bare epoch does.
    m->finish();
    // A restart is asked for with the bare integer epoch. The payloads here come close to it: a
    // sound purchase order, the epoch twice in an array, and the epoch as a real.
    for (const Variant& payload : {order(Variant(EPOCH), colt), Variant(Array{Variant(EPOCH), Variant(EPOCH)}), Variant(4.0)}) {
        deliver(Relay::REQUEST_PACKET, payload, 1);
        frames(1);
        EXPECT_EQ(coop->epoch, EPOCH);
        EXPECT_EQ(mode(), m);
    }
    // The id is read while the mode still exists, because the restart frees it and the pointer
    // must not be used afterwards.
    const ObjectId ended = m->get_instance_id();
    deliver(Relay::REQUEST_PACKET, Variant(EPOCH), 1);
    // The epoch moves from 4 to 5 as soon as the request is handled, though the old level is freed
    // only in later frames. Packets still carrying 4 then belong to another round.
    EXPECT_EQ(coop->epoch, EPOCH + 1);
    frames(2);
    EXPECT_EQ(ObjectDB::get(ended), nullptr) << "the level reloaded";
}

TEST_F(ZombieNetworkTest, TheHostTakesAClientsViewOnlyWithAnInputTheBattleTook) {
    zombie_attack* m = start(0, 2);
    ASSERT_NE(m, nullptr);
    deliver(Relay::READY_PACKET, Variant(EPOCH), 1);
    ASSERT_TRUE(net()->is_live);
    Node2D* remote = m->fighter(1);
    ASSERT_NE(remote, nullptr);
    const Rect2 own = m->camera_view();
    // Centred on the remote fighter by stepping back half the size, and as large as the host's own
    // view, which is the measure for what a client may claim.
    const Rect2 view(remote->get_global_position() - own.size * 0.5f, own.size);
    // Builds the full eight entries and cuts the row to the wanted length. The view comes last, so
    // a length of 7 is the same input without it.
    auto input = [&](Variant epoch, Variant at, size_t entries) {
        Array row{std::move(epoch), Variant(Vector2(1, 0)), Variant(remote->get_global_position()), Variant(false),
                  Variant(false), Variant(false), Variant(false), std::move(at)};
        row.resize(entries);
        return Variant(std::move(row));
    };
    // The two results are separate. A missing or bad view costs only the view and the input still
    // counts, while a wrong round costs both.
    struct Case {
        const char* what;
        Variant input;
        bool taken;
        bool viewed;
    };
    const Case cases[] = {
        {"a seven-entry input", input(Variant(EPOCH), Variant(view), 7), true, false},
        {"an input of another round", input(Variant(EPOCH + 1), Variant(view), 8), false, false},
        {"an input whose round is a real", input(Variant(4.0), Variant(view), 8), false, false},
        {"a view under half the host's", input(Variant(EPOCH), Variant(Rect2(view.position, own.size * 0.4f)), 8), true, false},
        {"a view as a point", input(Variant(EPOCH), Variant(view.position), 8), true, false},
        {"an input with its view", input(Variant(EPOCH), Variant(view), 8), true, true},
    };
    for (const Case& c : cases) {
        // Cleared before each case so that a view stored earlier cannot pass for one taken now.
        // The counter is never reset, so it is compared with its value before the delivery.
        m->peer_views.clear();
        const int before = net()->get_inputs_applied();
        deliver(Relay::INPUT_PACKET, c.input, 1);
        EXPECT_EQ(net()->get_inputs_applied(), before + (c.taken ? 1 : 0)) << c.what;
        EXPECT_EQ(m->peer_views.count(remote->get_instance_id()), c.viewed ? 1u : 0u) << c.what;
    }
    // Relies on the accepted view being the last case, since the loop clears the map each time.
    // The view is stored under the fighter's instance id and must arrive unchanged.
    EXPECT_EQ(m->peer_views[remote->get_instance_id()], view);
}

TEST_F(ZombieNetworkTest, AnOversizeSnapshotLosesEffectsSoundsReportsAndCorpsesInThatOrder) {
    zombie_attack* m = start(0, 2);
    ASSERT_NE(m, nullptr);
    const Vector2 at = m->runner()->get_global_position() + Vector2(900, 0);
    // Six zombies in a row, 20 pixels apart. The odd ids 1, 3 and 5 are downed and count as
    // corpses; 0, 2 and 4 stand. Their stepping is off so that they stay as placed.
    for (int64_t id = 0; id < 6; ++id) {
        Zombie* z = m->add_zombie(id, at + Vector2(float(id) * 20.0f, 0), m->runner());
        z->set_physics_process(false);
        if (id % 2 == 1) z->vitals.set_downed(true);
    }
    battle_test::fill_effects(*m->flanders_style_lab::gun_effects(), 64);
    // Adds ten sounds and ten weapon reports. It has to be called before each snapshot, because
    // writing one empties both lists and the next would have none to cut.
    auto fill_sounds = [&] {
        for (int i = 0; i < 10; ++i) {
            net()->record_audio(zombies::ReportBank::IMPACTS[0].first, at, -18.5f);
            m->weapon_audio.push_back({0, Gear::id(Gear::COLT), at, 1.0f});
        }
    };
    // Returns 0 for a list that is absent as well as for one cut to nothing. That is why the first
    // snapshot is asserted to hold effect rounds: a later 0 then means they were cut.
    auto kept = [](battle::SnapshotRecord& record, std::string_view list) {
        battle::SnapshotRecord::Rows* rows = record.find_rows(list);
        return rows ? rows->kept() : size_t(0);
    };
    fill_sounds();
    battle::SnapshotRecord whole = net()->write_snapshot();
    EXPECT_TRUE(m->weapon_audio.empty()) << "the snapshot empties what it carries";
    EXPECT_TRUE(net()->audio_events.empty());
    ASSERT_GT(kept(whole, "effects/rounds"), 0u);

    // A little too large: only effects go.
    fill_sounds();
    battle::SnapshotRecord record = net()->write_snapshot();
    // The limit is 200 below the record's own size, so the effects alone can make up the
    // difference and trimming stops before the sounds and the corpses.
    battle::BattleSnapshot::TrimReport report = net()->trim_snapshot(record, record.size() - 200);
    EXPECT_TRUE(report.fits);
    for (const battle::BattleSnapshot::Cut& cut : report.cuts) EXPECT_TRUE(cut.list.starts_with("effects/")) << cut.list;
    EXPECT_EQ(kept(record, "audio"), 10u);
    EXPECT_EQ(kept(record, "zombies"), 6u);

    // Far too large: everything that may go is gone, and nothing else.
    fill_sounds();
    record = net()->write_snapshot();
    // A limit of 64 is out of reach with two fighters and the supply record in place. Trimming
    // still cuts all it may, then reports that the record does not fit.
    report = net()->trim_snapshot(record, 64);
    EXPECT_FALSE(report.fits);
    EXPECT_EQ(kept(record, "audio"), 0u);
    EXPECT_EQ(kept(record, "weapon_reports"), 0u);
    EXPECT_EQ(kept(record, "effects/rounds"), 0u);
    const Dictionary sent = record.to_dictionary();
    const Dictionary& bodies = sent.get(Variant("zombies")).get<Dictionary>();
    // Six zombies less the three downed ones. Only corpses may be cut from this list, so it
    // shrinks but is never emptied while zombies stand.
    EXPECT_EQ(bodies.size(), 3u);
    for (int64_t id : {0, 2, 4}) EXPECT_TRUE(bodies.has(Variant(id))) << "a standing zombie stays: " << id;
    EXPECT_EQ(sent.get(Variant("fighters")).get<Array>().size(), 2u);
    EXPECT_TRUE(sent.get(Variant("supply")).is<Array>());
    // The last cut is the corpses', after the sounds and the reports.
    ASSERT_GE(report.cuts.size(), 3u);
    EXPECT_EQ(report.cuts.back().list, "zombies");
    EXPECT_EQ(report.cuts[report.cuts.size() - 2].list, "weapon_reports");
    EXPECT_EQ(report.cuts[report.cuts.size() - 3].list, "audio");
}

}  // namespace
}  // namespace style_lab_test
