// The offense played online by a host and two clients through the relay process: the loading line
// until every client is ready, the host's round on every client, a client's fighter steered on the
// host, the host's result and the next-trial vote on every peer, and the advance that moves all
// three to the picked trial together.
#include <gtest/gtest.h>

#include "coop_players.h"
#include "e2e/relay_harness.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/input/input.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/battle/battle_scenes.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/hit_receiver.h"
#include "game/combat/pixel_battle.h"
#include "game/combat/runner.h"
#include "game/combat/touch_aim.h"
#include "game/shell/core/relay.h"
#include "game/shell/core/rules.h"
#include "engine/render/viewport.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_tree.h"
#include "game/trials/arcade_march.h"
#include "game/trials/field_battle.h"
#include "game/trials/field_network.h"
#include "game/trials/hud.h"
#include "game/trials/trials_scenes.h"
#include "game/trials/wall_battle.h"
#include "game/trials/wall_soldiers.h"

namespace coop_e2e {
namespace {

using qrv::shell::Relay;
using qrv::shell::Rules;
using qrv::trials::FieldBattle;
using qrv::trials::FieldNetwork;

FieldBattle* field_of(Player& p) {
    auto* frame = dynamic_cast<qrv::combat::pixel_battle*>(p.game->tree().get_current_scene());
    return frame ? dynamic_cast<FieldBattle*>(frame->get_level()) : nullptr;
}

bool live(Player& p) {
    FieldBattle* b = field_of(p);
    return b && b->network() && b->network()->is_live;
}

void install_trials(Player& p) {
    install_play(p, qrv::trials::register_trials_scenes);
}

TEST(TrialsOnline, AHostAndTwoClientsPlayTheOffenseAndVoteOnThroughTheRelayProcess) {
    relay_e2e::RelayProcess process;
    const uint16_t port = relay_e2e::start_on_free_port(process);
    ASSERT_TRUE(process.ready()) << process.ready_line();
    const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/pellidor-coop/";

    Player host("host"), first("first"), second("second");
    for (Player* p : {&host, &first, &second}) {
        p->env["PELLIDOR_COOP_URL"] = url;
        install_trials(*p);
        // A joiner's own pick must not matter: the host's trial is the room's.
        p->coop->field_scenario = p == &host ? Rules::OFFENSE : Rules::MASS_ASSAULT;
    }
    Loop loop{{&host, &first, &second}, {}};
    ASSERT_TRUE(open_field_room(loop, host, {&first, &second})) << host.coop->status;
    ASSERT_TRUE(loop.until([&] { return field_of(host) && field_of(first) && field_of(second); }))
        << host.coop->status << " / " << first.coop->status;

    // Every peer opens the host's trial and shows the loading line until it goes live.
    for (Player* p : {&host, &first, &second}) {
        EXPECT_EQ(field_of(*p)->scenario, Rules::OFFENSE);
        EXPECT_EQ(p->coop->seat, p == &host ? 0 : p == &first ? 1 : 2);
    }
    ASSERT_TRUE(loop.until([&] { return live(host) && live(first) && live(second); }))
        << first.coop->status << " / " << second.coop->status;
    FieldBattle* h = field_of(host);
    ASSERT_TRUE(loop.until([&] {
        return field_of(first)->troopers().size() == h->troopers().size() &&
               field_of(second)->hud()->objective->get_text() == h->hud()->objective->get_text();
    }));
    EXPECT_EQ(h->troopers().size(), size_t(FieldBattle::OFFENSE_TROOPERS));
    EXPECT_NE(h->hud()->objective->get_text(), FieldBattle::LOADING_TEXT);
    EXPECT_FALSE(field_of(first)->is_physics_processing()) << "a client simulates nothing of its own";

    // The first client walks right; the host's fighter of its seat follows, and so does the second
    // client's view of it.
    ASSERT_EQ(h->squad().size(), 3u);
    qrv::combat::Runner* remote = h->squad()[1];
    ASSERT_NE(remote, nullptr);
    const float start_x = remote->get_global_position().x;
    qrv::Input::of(&first.game->tree())->action_press("move_right");
    ASSERT_TRUE(loop.until([&] { return remote->get_global_position().x > start_x + 20.0f; }));
    qrv::Input::of(&first.game->tree())->action_release("move_right");
    ASSERT_TRUE(loop.until([&] {
        const auto squad = field_of(second)->squad();
        return squad.size() == 3 && squad[1] && squad[1]->get_global_position().x > start_x + 20.0f;
    }));

    // The squad falls on the host: every client shows the host's result and the vote.
    for (qrv::combat::Runner* r : h->squad())
        if (auto* receiver = qrv::combat::HitReceiver::of(r)) receiver->receive_hit(10000.0f, false);
    ASSERT_TRUE(loop.until([&] {
        return field_of(first)->battle_finished() && field_of(second)->battle_finished() &&
               field_of(second)->vote_panel() && field_of(second)->vote_panel()->is_visible();
    }));
    EXPECT_EQ(h->result_title()->get_text(), FieldBattle::OFFENSE_LOST_TEXT);
    EXPECT_EQ(field_of(first)->result_title()->get_text(), FieldBattle::OFFENSE_LOST_TEXT);

    // Both clients vote for the defense; the host counts them, and at the vote's close every peer
    // moves to it together at the next round.
    const int epoch = host.coop->epoch;
    field_of(first)->request_vote(Rules::index(Rules::DEFENSE));
    field_of(second)->request_vote(Rules::index(Rules::DEFENSE));
    ASSERT_TRUE(loop.until([&] { return h->ballots.size() == 2; }));
    EXPECT_EQ(h->ballots.at(1), Rules::index(Rules::DEFENSE));
    EXPECT_EQ(h->ballots.at(2), Rules::index(Rules::DEFENSE));
    h->vote_end = 1;  // the vote's time is up
    ASSERT_TRUE(loop.until([&] {
        for (Player* p : {&host, &first, &second}) {
            if (p->coop->epoch != epoch + 1 || p->coop->field_scenario != Rules::DEFENSE) return false;
        }
        return true;
    })) << host.coop->epoch << " " << first.coop->epoch << " " << second.coop->epoch;
    for (Player* p : {&host, &first, &second})
        EXPECT_TRUE(p->coop->online) << "the room goes on";
    EXPECT_EQ(process.stop(), 0) << process.stderr_text();
}

// The mass assault online: the client's "+25" and "В атаку" reach the host, the host's full
// armies reach the client page by page, and the host's attack order plays the whistle there.
TEST(TrialsOnline, TheMassAssaultsArmiesAndOrdersCrossTheRelayProcess) {
    relay_e2e::RelayProcess process;
    const uint16_t port = relay_e2e::start_on_free_port(process);
    ASSERT_TRUE(process.ready()) << process.ready_line();
    const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/pellidor-coop/";

    Player host("host"), guest("guest");
    for (Player* p : {&host, &guest}) {
        p->env["PELLIDOR_COOP_URL"] = url;
        install_trials(*p);
        p->coop->field_scenario = Rules::MASS_ASSAULT;
    }
    Loop loop{{&host, &guest}, {}};
    ASSERT_TRUE(open_field_room(loop, host, {&guest})) << host.coop->status;
    ASSERT_TRUE(loop.until([&] { return live(host) && live(guest); }))
        << host.coop->status << " / " << guest.coop->status;
    FieldBattle* h = field_of(host);
    FieldBattle* g = field_of(guest);
    ASSERT_TRUE(h && g);
    ASSERT_NE(h->wall_battle(), nullptr);
    ASSERT_NE(g->hud()->orders, nullptr);
    ASSERT_TRUE(loop.until([&] { return g->troopers().size() == 20 && g->hud()->orders->is_visible(); }));

    // The guest's "+25" is a request the host carries out for both armies.
    g->hud()->recruit_buttons[2]->pressed.emit();
    ASSERT_TRUE(loop.until([&] { return h->wall_battle()->army_count == 35; })) << h->wall_battle()->army_count;
    ASSERT_TRUE(loop.until([&] { return g->troopers().size() == 70; })) << g->troopers().size();

    // Full armies: 600 troopers reach the guest over pages of 256.
    while (h->wall_battle()->recruit(25, true) > 0) {
    }
    ASSERT_EQ(h->troopers().size(), size_t(2 * qrv::trials::WallBattle::MAX_ARMY));
    ASSERT_TRUE(loop.until([&] { return g->troopers().size() == h->troopers().size(); }, std::chrono::seconds(30)))
        << g->troopers().size();
    // The British are drawn by the light art, the Germans by their own sheets.
    auto* soldiers = g->get_node_as<qrv::trials::WallSoldiers>("WallSoldiers");
    ASSERT_NE(soldiers, nullptr);
    int british = 0;
    for (qrv::combat::Runner* t : g->troopers()) {
        british += t->team == 0 ? 1 : 0;
        EXPECT_EQ(soldiers->art_of(*t) != nullptr, t->team == 0) << t->get_name();
    }
    EXPECT_EQ(british, qrv::trials::WallBattle::MAX_ARMY);
    EXPECT_EQ(soldiers->size(), size_t(qrv::trials::WallBattle::MAX_ARMY));
    ASSERT_TRUE(loop.until([&] {
        for (qrv::Button* b : g->hud()->recruit_buttons)
            if (!b->is_disabled()) return false;
        return true;
    })) << "the guest's buttons show the full armies";

    // The guest's order sends the armies; the host's count comes back and the whistle plays there.
    EXPECT_EQ(g->whistle(), nullptr);
    g->hud()->whistle->pressed.emit();
    ASSERT_TRUE(loop.until([&] { return h->wall_battle()->attack_orders == 1 && h->started; }));
    ASSERT_TRUE(loop.until([&] { return g->wall_battle()->attack_orders == 1; }));
    EXPECT_NE(g->whistle(), nullptr);
    ASSERT_TRUE(loop.until([&] { return g->started; }));

    host.coop->leave_battle();
    guest.coop->leave_battle();
    EXPECT_EQ(process.stop(), 0) << process.stderr_text();
}

// Two columns on the endless road: the client's column follows its steering and its clicks on the
// host, the host's own click fires (its replication never swallows it), and both copies show the
// same hazards.
TEST(TrialsOnline, TwoColumnsMarchThroughTheRelayProcess) {
    relay_e2e::RelayProcess process;
    const uint16_t port = relay_e2e::start_on_free_port(process);
    ASSERT_TRUE(process.ready()) << process.ready_line();
    const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/pellidor-coop/";

    Player host("host"), guest("guest");
    for (Player* p : {&host, &guest}) {
        p->env["PELLIDOR_COOP_URL"] = url;
        install_trials(*p);
        p->coop->field_scenario = Rules::ARCADE;
    }
    Loop loop{{&host, &guest}, {}};
    ASSERT_TRUE(open_field_room(loop, host, {&guest})) << host.coop->status;
    ASSERT_TRUE(loop.until([&] { return live(host) && live(guest); })) << guest.coop->status;

    qrv::trials::ArcadeMarch* h = field_of(host)->march();
    qrv::trials::ArcadeMarch* g = field_of(guest)->march();
    ASSERT_TRUE(h && g);
    ASSERT_EQ(h->formations.size(), 2u);
    ASSERT_EQ(g->formations.size(), 2u);
    // Nothing comes down the road while the test steers and aims.
    h->next_wave = 1e9;
    h->next_recruit_distance = 1e12;
    while (!h->hazards.empty()) h->remove_hazard(0);
    EXPECT_EQ(h->leader(h->formations[0])->get_position().y, -37.0f);
    EXPECT_EQ(h->leader(h->formations[1])->get_position().y, 37.0f);
    EXPECT_TRUE(loop.until([&] { return g->distance > 100.0; })) << "the client's road follows the host's";

    // The guest steers down: its column moves on the host.
    const float start_y = h->formations[1].target_y;
    qrv::Input::of(&guest.game->tree())->action_press("move_down");
    ASSERT_TRUE(loop.until([&] { return h->formations[1].target_y > start_y + 30.0f; }));
    qrv::Input::of(&guest.game->tree())->action_release("move_down");

    // The guest's click queues a shot that its column's officer fires on the host.
    qrv::trials::FieldNetwork* guest_net = field_of(guest)->network();
    guest_net->last_aim = h->leader(h->formations[1])->get_position() + qrv::Vector2{300.0f, 0.0f};
    guest_net->queued_fire = true;
    ASSERT_FALSE(h->leader(h->formations[1])->vitals.downed());
    ASSERT_TRUE(loop.until([&] { return h->formations[1].shot_cooldown > 0.0; }));

    // The host's own click fires too.
    qrv::combat::Runner* own = h->leader(h->formations[0]);
    qrv::SceneTree& tree = host.game->tree();
    qrv::Viewport* view = own->get_viewport();
    ASSERT_NE(view, nullptr);
    const qrv::Vector2 ahead = view->get_canvas_transform().xform(own->get_global_position() + qrv::Vector2{300.0f, 0.0f});
    view->set_meta(qrv::combat::TouchAim::AIM_KEY, qrv::Variant(ahead));
    tree.push_input(qrv::InputEventAction::make("fire", true));
    tree.push_input(qrv::InputEventAction::make("fire", false));
    ASSERT_TRUE(loop.until([&] { return h->formations[0].shot_cooldown > 0.0; })) << own->get_position().x;

    // A hazard on the host shows on the client.
    h->add_hazard(qrv::trials::HazardKind::BARREL, {400.0f, 0.0f});
    const int64_t id = h->hazards.back().id;
    ASSERT_TRUE(loop.until([&] {
        return std::any_of(g->hazards.begin(), g->hazards.end(), [&](const auto& x) { return x.id == id; });
    }));
    EXPECT_EQ(process.stop(), 0) << process.stderr_text();
}

}  // namespace
}  // namespace coop_e2e
