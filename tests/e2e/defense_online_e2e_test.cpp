// The defense played online by a host and a client through the relay process: the client's
// purchase builds on both peers, a barrel the host reports gone vanishes on the client without a
// blast of its own, and an order the host refuses is reported to the client.
#include <gtest/gtest.h>

#include "coop_players.h"
#include "e2e/relay_harness.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/input/input.h"
#include "engine/ui/label.h"
#include "game/battle/battle_scenes.h"
#include "game/battle/explosive_barrel.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/pixel_battle.h"
#include "game/combat/runner.h"
#include "game/combat/sandbag_cover.h"
#include "game/shell/core/relay.h"
#include "game/shell/core/rules.h"
#include "game/trials/field_battle.h"
#include "game/trials/field_network.h"
#include "game/trials/ground.h"
#include "game/trials/hud.h"
#include "game/trials/trials_scenes.h"
#include "game/trials/wave_defense.h"

namespace coop_e2e {
namespace {

using qrv::shell::Relay;
using qrv::shell::Rules;
using qrv::trials::FieldBattle;
using qrv::trials::WaveDefense;
using Order = WaveDefense::Order;

FieldBattle* field_of(Player& p) {
    auto* frame = dynamic_cast<qrv::combat::pixel_battle*>(p.game->tree().get_current_scene());
    return frame ? dynamic_cast<FieldBattle*>(frame->get_level()) : nullptr;
}

WaveDefense* defense_of(Player& p) {
    FieldBattle* b = field_of(p);
    return b ? b->defense() : nullptr;
}

bool live(Player& p) {
    FieldBattle* b = field_of(p);
    return b && b->network() && b->network()->is_live;
}

void install_trials(Player& p) {
    install_play(p, qrv::trials::register_trials_scenes);
}

TEST(DefenseOnline, AClientBuysThroughTheRelayProcessAndSeesWhatTheHostDecides) {
    relay_e2e::RelayProcess process;
    const uint16_t port = relay_e2e::start_on_free_port(process);
    ASSERT_TRUE(process.ready()) << process.ready_line();
    const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/pellidor-coop/";

    Player host("host"), guest("guest");
    for (Player* p : {&host, &guest}) {
        p->env["PELLIDOR_COOP_URL"] = url;
        install_trials(*p);
        p->coop->field_scenario = Rules::DEFENSE;
    }
    Loop loop{{&host, &guest}, {}};
    ASSERT_TRUE(open_field_room(loop, host, {&guest})) << host.coop->status;
    ASSERT_TRUE(loop.until([&] { return live(host) && live(guest); }))
        << host.coop->status << " / " << guest.coop->status;
    WaveDefense* h = defense_of(host);
    WaveDefense* g = defense_of(guest);
    ASSERT_TRUE(h && g);
    ASSERT_EQ(field_of(host)->squad().size(), 2u) << "the defense seats the humans only";
    ASSERT_TRUE(loop.until([&] { return field_of(guest)->online_ready; }));

    // The guest orders sandbags: the host builds and charges, and the guest builds the same.
    h->coins = 400;
    const qrv::Vector2 spot{-200.0f, 300.0f};
    field_of(guest)->request_purchase(int(Order::BAGS), spot);
    ASSERT_TRUE(loop.until([&] { return h->structures.size() == 1 && g->structures.size() == 1; }))
        << h->structures.size() << " " << g->structures.size();
    EXPECT_LE(h->coins, 400 - 12 + 1);
    ASSERT_TRUE(loop.until([&] { return g->coins == h->coins; }));
    EXPECT_EQ(g->structures[0].order, Order::BAGS);
    EXPECT_EQ(g->structures[0].point, spot);
    auto* bags = qrv::ObjectDB::get_as<qrv::Node2D>(g->structures[0].node);
    ASSERT_NE(bags, nullptr);
    EXPECT_EQ(bags->get_class(), "SandbagCover");
    EXPECT_EQ(bags->get_global_position(), qrv::trials::Ground::project(spot));

    // A barrel the host loses is removed on the guest, which sets off nothing itself.
    ASSERT_EQ(h->purchase(0, Order::BARREL, {-100.0f, -300.0f}), WaveDefense::Purchase::BOUGHT);
    ASSERT_TRUE(loop.until([&] { return g->structures.size() == 2; }));
    auto* copy = qrv::ObjectDB::get_as<qrv::battle::explosive_barrel>(g->structures[1].node);
    ASSERT_NE(copy, nullptr);
    int guest_blasts = 0;
    copy->detonated.connect([&](qrv::Vector2) { ++guest_blasts; });
    const qrv::ObjectId copy_id = copy->get_instance_id();
    auto* original = qrv::ObjectDB::get_as<qrv::battle::explosive_barrel>(h->structures[1].node);
    ASSERT_NE(original, nullptr);
    original->detonate();
    ASSERT_TRUE(loop.until([&] { return !qrv::ObjectDB::get(copy_id); }));
    EXPECT_EQ(guest_blasts, 0);
    EXPECT_EQ(g->structures.size(), 2u) << "a destroyed structure still counts";

    // An order the host refuses (the purse is empty) is reported to the guest.
    h->coins = 0;
    ASSERT_TRUE(loop.until([&] { return g->coins == 0; }));
    field_of(guest)->request_purchase(int(Order::SOLDIER), {});
    qrv::Label* hint = field_of(guest)->hud()->build_hint;
    ASSERT_TRUE(loop.until([&] { return hint->is_visible() && hint->get_text() == WaveDefense::REFUSED_TEXT; }))
        << hint->get_text();
    EXPECT_TRUE(h->defenders.empty());
    host.coop->leave_battle();
    guest.coop->leave_battle();
    EXPECT_EQ(process.stop(), 0) << process.stderr_text();
}

}  // namespace
}  // namespace coop_e2e
