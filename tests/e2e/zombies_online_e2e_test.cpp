// The zombie attack played online by a host and two clients through the relay process: every client
// shows the host's zombies, a client's purchase and building stand on every peer, an open shop
// sends no fire but still moves, the restart asked once from a client moves all three to the next
// round, and Escape leaves with an empty status line.
#include <gtest/gtest.h>

#include "coop_players.h"
#include "e2e/relay_harness.h"
#include "engine/input/input.h"
#include "engine/scene/input_event.h"
#include "engine/ui/button.h"
#include "engine/ui/panel_container.h"
#include "game/combat/pixel_battle.h"
#include "game/combat/runner.h"
#include "game/models/gear.h"
#include "game/shell/core/relay.h"
#include "game/shell/core/rules.h"
#include "game/zombies/flanders_style_lab.h"
#include "game/zombies/shop.h"
#include "game/zombies/zombie.h"
#include "game/zombies/zombie_attack.h"
#include "game/zombies/zombie_network.h"

namespace coop_e2e {
namespace {

using qrv::models::Gear;
using qrv::shell::Relay;
using qrv::shell::Rules;
using qrv::zombies::zombie_attack;

zombie_attack* mode_of(Player& p) {
    auto* frame = dynamic_cast<qrv::combat::pixel_battle*>(p.game->tree().get_current_scene());
    return frame ? dynamic_cast<zombie_attack*>(frame->get_level()) : nullptr;
}

bool live(Player& p) {
    zombie_attack* m = mode_of(p);
    return m && m->network() && m->network()->is_live;
}

bool owns(zombie_attack& m, int seat, int64_t item) {
    return (m.supply().loadouts[size_t(seat)].owned >> item & 1) != 0;
}

TEST(ZombiesOnline, AHostAndTwoClientsPlayThroughTheRelayProcess) {
    relay_e2e::RelayProcess process;
    const uint16_t port = relay_e2e::start_on_free_port(process);
    ASSERT_TRUE(process.ready()) << process.ready_line();
    const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/pellidor-coop/";

    Player host("host"), first("first"), second("second");
    const std::vector<Player*> all = {&host, &first, &second};
    for (Player* p : all) {
        p->env["PELLIDOR_COOP_URL"] = url;
        install_play(*p, qrv::zombies::flanders_style_lab::register_scenes);
        p->coop->field_scenario = Rules::ZOMBIE_ATTACK;
    }
    Loop loop{all, {}};
    ASSERT_TRUE(open_field_room(loop, host, {&first, &second})) << host.coop->status;
    ASSERT_TRUE(loop.until([&] { return live(host) && live(first) && live(second); }, 40s))
        << host.coop->status << " / " << first.coop->status << " / " << second.coop->status;
    for (Player* p : all) {
        ASSERT_EQ(mode_of(*p)->fighters().size(), 3u);
        EXPECT_FALSE(mode_of(*p)->opening_hold());
        EXPECT_EQ(mode_of(*p)->network()->snapshot_interval(), 0.08);
    }
    zombie_attack* h = mode_of(host);
    zombie_attack* a = mode_of(first);
    zombie_attack* b = mode_of(second);
    // Each peer's own fighter is the scene's, at its seat; the others are made for their seats.
    EXPECT_EQ(h->fighters()[0], h->runner());
    EXPECT_EQ(a->fighters()[1], a->runner());
    EXPECT_EQ(b->fighters()[2], b->runner());
    EXPECT_NE(a->fighters()[0], a->runner());
    EXPECT_NE(a->fighters()[2], a->runner());

    // The host's zombies come to every client under their ids, as replicas that never step.
    ASSERT_TRUE(loop.until([&] { return h->zombie_ids().size() >= 2; }, 20s));
    ASSERT_TRUE(loop.until([&] {
        for (zombie_attack* c : {a, b})
            for (const auto& [id, handle] : h->zombie_ids())
                if (!c->zombie(id)) return false;
        return true;
    }));
    for (zombie_attack* c : {a, b}) {
        qrv::zombies::Zombie* copy = c->zombie(h->zombie_ids().begin()->first);
        EXPECT_FALSE(copy->is_physics_processing());
        EXPECT_EQ(copy->get_collision_layer(), 0u);
    }
    EXPECT_NEAR(a->elapsed(), h->elapsed(), 0.5);

    // A client buys a weapon: the host's supply carries it out and every peer shows it.
    h->supply().coins = 400;
    ASSERT_TRUE(loop.until([&] { return a->supply().coins == 400 && b->supply().coins == 400; }));
    a->shop()->toggle_shop();
    ASSERT_TRUE(a->shop()->panel->is_visible());
    a->select_offer(Gear::id(Gear::COLT));
    EXPECT_FALSE(owns(*a, 1, Gear::id(Gear::COLT))) << "a client only asks";
    ASSERT_TRUE(loop.until([&] {
        return owns(*h, 1, Gear::id(Gear::COLT)) && owns(*a, 1, Gear::id(Gear::COLT)) &&
               owns(*b, 1, Gear::id(Gear::COLT));
    }));
    EXPECT_FALSE(a->shop()->panel->is_visible()) << "the purchase that went through closes the client's shop";
    EXPECT_EQ(a->supply().loadouts[1].active, Gear::id(Gear::COLT));
    EXPECT_FALSE(owns(*h, 2, Gear::id(Gear::COLT)));

    // The other client builds sandbags beside its fighter: they stand on all three peers.
    qrv::combat::Runner* own = b->runner();
    b->select_offer(Gear::id(Gear::BAGS));
    b->place_order(own->get_global_position() + qrv::Vector2(0, 90));
    ASSERT_TRUE(loop.until([&] {
        return h->supply().structures.size() == 1 && a->supply().structures.size() == 1 &&
               b->supply().structures.size() == 1;
    }));
    for (zombie_attack* m : {h, a, b}) {
        const qrv::zombies::Supply::Structure& s = m->supply().structures.begin()->second;
        EXPECT_EQ(s.id, Gear::id(Gear::BAGS));
        EXPECT_EQ(s.cell, h->supply().structures.begin()->second.cell);
        EXPECT_NE(qrv::ObjectDB::get(s.node), nullptr);
    }
    EXPECT_EQ(h->network()->get_orders_taken(), 2);

    // With the shop open, a client's fire reaches the host as no fire at all, its steps still do.
    auto* steered = dynamic_cast<qrv::combat::Runner*>(h->fighter(1));
    ASSERT_NE(steered, nullptr);
    qrv::Input* keys = qrv::Input::of(&first.game->tree());
    a->shop()->toggle_shop();
    ASSERT_TRUE(a->blocks_shooting());
    keys->action_press("move_right");
    keys->action_press("fire");
    ASSERT_TRUE(loop.until([&] { return steered->remote.direction.x > 0.5f; }));
    loop.run_for(300ms);
    EXPECT_FALSE(steered->remote.fire);
    EXPECT_FALSE(steered->weapon.tap_pending);
    // Shut, the same held button fires.
    a->shop()->toggle_shop();
    ASSERT_FALSE(a->blocks_shooting());
    EXPECT_TRUE(loop.until([&] { return steered->remote.fire; }));
    keys->action_release("fire");
    keys->action_release("move_right");

    // The end: the clients show the host's result; one asks twice, one request goes, and all three
    // open the next round.
    h->finish();
    ASSERT_TRUE(loop.until([&] { return a->battle_finished() && b->battle_finished(); }));
    const int64_t epoch = host.coop->epoch;
    const int requests = host.received[size_t(Relay::REQUEST_PACKET)];
    a->round().end_button()->pressed.emit();
    a->round().end_button()->pressed.emit();
    ASSERT_TRUE(loop.until([&] { return live(host) && live(first) && live(second) && mode_of(host) != h; }, 40s))
        << host.coop->status << " / " << first.coop->status;
    EXPECT_EQ(host.received[size_t(Relay::REQUEST_PACKET)], requests + 1);
    for (Player* p : all) {
        EXPECT_EQ(p->coop->epoch, epoch + 1);
        EXPECT_FALSE(mode_of(*p)->battle_finished());
    }

    // Escape leaves the match for the main menu with nothing on the status line.
    auto press = qrv::InputEventKey::make(qrv::Key::ESCAPE, true);
    press->physical_keycode = qrv::Key::ESCAPE;
    qrv::Input::of(&second.game->tree())->parse_input_event(press);
    ASSERT_TRUE(loop.until([&] { return second.scene() == std::string(qrv::shell::Coop::MENU); }));
    EXPECT_EQ(second.coop->status, "");
    EXPECT_FALSE(second.coop->online);
    host.coop->leave_battle();
    first.coop->leave_battle();
    EXPECT_EQ(process.stop(), 0) << process.stderr_text();
}

}  // namespace
}  // namespace coop_e2e
