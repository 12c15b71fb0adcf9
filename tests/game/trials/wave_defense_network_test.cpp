// The defense's record between a host and a client in one process, the host's records handed to
// the client as the relay would: the client builds what the host bought, takes its purse, kits and
// wave, and stops at the first entry of a record that is not what a host sends.
#include <gtest/gtest.h>

#include "game/battle/barbed_wire.h"
#include "game/battle/destructible_barracks.h"
#include "game/battle/explosive_barrel.h"
#include "game/combat/runner.h"
#include "game/shell/core/relay.h"
#include "game/trials/field_network.h"
#include "game/trials/wave_defense.h"
#include "game/trials/hud.h"
#include "engine/ui/label.h"
#include "trials_fixture.h"

namespace {

using namespace qrv;
using qrv::trials::FieldBattle;
using qrv::trials::FieldCommand;
using qrv::trials::FieldNetwork;
using qrv::trials::WaveDefense;
using shell::Relay;
using shell::Rules;
using trials_test::Trial;
using Order = WaveDefense::Order;

// A peer of an online defense with two humans: seat 0 hosts, seat 1 is the client.
struct Peer : Trial {
    explicit Peer(int seat) {
        battle_test::go_online(*coop, seat == 0, 2, std::string(Relay::FIELD_MODE));
        coop->seat = seat;
        coop->epoch = 4;
        coop->load_field_round(Rules::index(Rules::DEFENSE));
        steps(2);
    }
    FieldNetwork* net() const { return battle() ? battle()->network() : nullptr; }
    WaveDefense* defense() const { return battle() ? battle()->defense() : nullptr; }
    void frame(shell::PacketKind kind, Variant payload, int sender) { coop->packet_received.emit(kind, payload, sender); }
};

struct Pair {
    Peer host{0}, client{1};
    Pair() {
        host.frame(Relay::READY_PACKET, Variant(int64_t(4)), 1);
        send();
    }
    void send() { client.frame(Relay::SNAPSHOT_PACKET, Variant(host.net()->snapshot()), 0); }
    Dictionary with_defense(const Variant& record) const {
        Dictionary d = host.net()->snapshot();
        d.set(Variant("defense"), record);
        return d;
    }
};

TEST(WaveDefenseNetwork, AClientTakesTheHostsPurchasesAndRecordsTheOrdersItSends) {
    Pair p;
    WaveDefense* h = p.host.defense();
    WaveDefense* c = p.client.defense();
    ASSERT_TRUE(h && c);
    ASSERT_TRUE(p.client.net()->is_live);
    h->coins = 500;
    ASSERT_EQ(h->purchase(0, Order::MG, {-200, -300}), WaveDefense::Purchase::BOUGHT);
    ASSERT_EQ(h->purchase(0, Order::WIRE, {0, -200}), WaveDefense::Purchase::BOUGHT);
    ASSERT_EQ(h->purchase(0, Order::BARREL, {60, 300}), WaveDefense::Purchase::BOUGHT);
    ASSERT_EQ(h->purchase(0, Order::RIFLE_UP), WaveDefense::Purchase::BOUGHT);
    p.send();
    ASSERT_EQ(c->structures.size(), 3u);
    EXPECT_EQ(p.client.battle()->crew_list().size(), 1u) << "the crew rows count the bought nest";
    EXPECT_EQ(c->coins, h->coins);
    EXPECT_EQ(c->kits, h->kits);
    EXPECT_EQ(p.client.battle()->squad()[0]->weapon.campaign_weapon, "enfield") << "the host's new kit";

    // A section the host reports ruined lies flat; a barrel's hits follow; a gone one is freed.
    auto* wire = ObjectDB::get_as<battle::barbed_wire>(h->structures[1].node);
    wire->destroyed = true;
    auto* barrel = ObjectDB::get_as<battle::explosive_barrel>(h->structures[2].node);
    barrel->hits_left = 2;
    p.send();
    EXPECT_TRUE(ObjectDB::get_as<battle::barbed_wire>(c->structures[1].node)->destroyed);
    auto* copy = ObjectDB::get_as<battle::explosive_barrel>(c->structures[2].node);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->hits_left, 2);
    barrel->destroyed = true;
    p.send();
    EXPECT_TRUE(copy->is_queued_for_deletion());

    // The barracks takes the host's damage as hits, down to its collapse.
    h->barracks()->receive_damage(400);
    p.send();
    EXPECT_EQ(c->barracks()->health, 600);

    // A recruit reaches the client in the troop roster with its kit, one a defender may carry.
    ASSERT_EQ(h->purchase(0, Order::SNIPER), WaveDefense::Purchase::BOUGHT);
    auto* sniper = ObjectDB::get_as<combat::Runner>(h->defenders.back().fighter);
    ASSERT_NE(sniper, nullptr);
    p.send();
    auto* copy_sniper = dynamic_cast<combat::Runner*>(p.client.battle()->get_node_or_null(sniper->get_name()));
    ASSERT_NE(copy_sniper, nullptr);
    EXPECT_EQ(copy_sniper->weapon.campaign_weapon, "enfield_scoped");
    EXPECT_EQ(copy_sniper->team, 0);

    // A client's order goes to the host as ["defense", order, point] and is bought for its seat.
    const int taken = p.host.net()->get_commands_taken();
    p.client.battle()->request_purchase(int(Order::BAGS), {-100, 100});
    ASSERT_TRUE(c->pending.has_value());
    std::optional<FieldCommand> command = FieldCommand::read(
        Variant(Array{Variant(int64_t(4)), Variant(Array{Variant("defense"), Variant(int64_t(int(Order::BAGS))),
                                                          Variant(Vector2(-100, 100))})}),
        4);
    ASSERT_TRUE(command);
    p.host.frame(Relay::REQUEST_PACKET, Variant(Array{Variant(int64_t(4)), Variant(Array{Variant("defense"),
                                                                                          Variant(int64_t(6)),
                                                                                          Variant(Vector2(-100, 100))})}),
                 1);
    EXPECT_EQ(p.host.net()->get_commands_taken(), taken + 1);
    EXPECT_EQ(h->structures.size(), 4u);
    p.send();
    EXPECT_FALSE(c->pending.has_value()) << "answered by the structure";
    // One the host refuses: two snapshots without a charge tell the client.
    h->coins = 0;
    p.send();
    p.client.battle()->request_purchase(int(Order::SOLDIER), {});
    p.send();
    EXPECT_NE(p.client.battle()->hud()->build_hint->get_text(), WaveDefense::REFUSED_TEXT);
    p.send();
    EXPECT_EQ(p.client.battle()->hud()->build_hint->get_text(), WaveDefense::REFUSED_TEXT);
    EXPECT_TRUE(p.client.battle()->hud()->build_hint->is_visible());
}

TEST(WaveDefenseNetwork, AClientStopsAtTheFirstEntryThatIsNotAHostsRecord) {
    using Mutate = std::function<void(Array& record)>;
    auto entry = [](size_t i, Variant v) -> Mutate { return [i, v](Array& r) { r[i] = v; }; };
    auto row_entry = [](size_t i, Variant v) -> Mutate {
        return [i, v](Array& r) {
            Array rows = r[8].get<Array>();
            Array row = rows[0].get<Array>();
            row[i] = v;
            rows[0] = Variant(row);
            r[8] = Variant(rows);
        };
    };
    struct Case {
        const char* what;
        Mutate mutate;
        bool header_taken;  // the purse was taken before the failing entry
    };
    const std::vector<Case> cases = {
        {"eight entries", [](Array& r) { r.resize(r.size() - 1); }, false},
        {"coins as a real", entry(0, Variant(77.5)), false},
        {"a wave of text", entry(1, Variant("3")), false},
        {"a phase left that is not finite", entry(2, Variant(std::numeric_limits<double>::quiet_NaN())), false},
        {"a phase left as an integer", entry(2, Variant(int64_t(5))), false},
        {"a wave flag of 1", entry(3, Variant(int64_t(1))), false},
        {"a barracks health as a real", entry(4, Variant(900.0)), false},
        {"living defenders as a flag", entry(5, Variant(true)), false},
        {"kits as a plain array", entry(6, Variant(Array{Variant(int64_t(2)), Variant(int64_t(2))})), false},
        {"a kit for one seat", entry(6, Variant(PackedInt32Array{2})), false},
        {"a kit no player carries", entry(6, Variant(PackedInt32Array{2, 7})), false},
        {"grenades as integers", entry(7, Variant(PackedInt32Array{0, 0})), false},
        {"fewer structures than the client has", entry(8, Variant(Array{})), false},
        {"41 structures",
         [](Array& r) {
             Array rows = r[8].get<Array>();
             while (rows.size() < 41) rows.push_back(rows[0]);
             r[8] = Variant(rows);
         },
         true},
        {"a soldier as a structure", row_entry(0, Variant(int64_t(0))), true},
        {"an order of text", row_entry(0, Variant("6")), true},
        {"an order as a whole real", row_entry(0, Variant(6.0)), true},
        {"a point outside the build area", row_entry(1, Variant(Vector2(600, 0))), true},
        {"a point that is not finite", row_entry(1, Variant(Vector2(NAN, 0))), true},
        {"a live flag of 1", row_entry(2, Variant(int64_t(1))), true},
        {"hits as a real", row_entry(3, Variant(1.0)), true},
        {"a row of three",
         [](Array& r) {
             Array rows = r[8].get<Array>();
             Array row = rows[0].get<Array>();
             row.resize(row.size() - 1);
             rows[0] = Variant(row);
             r[8] = Variant(rows);
         },
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Pair q;
        WaveDefense* h = q.host.defense();
        WaveDefense* c = q.client.defense();
        ASSERT_TRUE(h && c);
        h->coins = 500;
        ASSERT_EQ(h->purchase(0, Order::BAGS, {-200, 0}), WaveDefense::Purchase::BOUGHT);
        q.send();
        ASSERT_EQ(c->structures.size(), 1u);
        // The host's next record with a new purse and a second structure, then the hostile entry.
        h->coins = 77;
        ASSERT_EQ(h->purchase(0, Order::BAGS, {-200, 200}), WaveDefense::Purchase::BOUGHT);
        h->coins = 77;
        Array record = h->snapshot().get<Array>();
        Array rows = record[8].get<Array>();
        std::swap(rows[0], rows[1]);  // the new row first, where the hostile entries go
        rows[1] = rows[0];
        record[8] = Variant(rows);
        k.mutate(record);
        q.client.frame(Relay::SNAPSHOT_PACKET, Variant(q.with_defense(Variant(record))), 0);
        EXPECT_EQ(c->coins == 77, k.header_taken);
        EXPECT_EQ(c->structures.size(), 1u) << "nothing built from a record that stopped";
        EXPECT_EQ(c->kits, std::vector<int>({WaveDefense::PISTOL, WaveDefense::PISTOL}));
        EXPECT_FALSE(q.client.battle()->battle_finished());
    }
}

}  // namespace
