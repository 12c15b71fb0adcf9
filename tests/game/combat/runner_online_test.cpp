// A peer's fighter on the host, driven by the input frames that reach the host's session from the
// relay: it moves and fires while frames come, takes a hostile frame's values bounded, and stops
// once they stop.
#include <gtest/gtest.h>

#include "engine/physics/collision_shape2d.h"
#include "engine/render/viewport.h"
#include "game/combat/gun_effects.h"
#include "game/combat/runner.h"
#include "game/shell/coop_fixture.h"

using namespace qrv;
using namespace qrv::combat;

namespace {

constexpr int INPUT_PACKET = 1;
constexpr float PACKET_INPUT_TIME = 0.45f;

class RunnerOnline : public coop_test::CoopFixture {
  public:
    Runner* peer = nullptr;
    GunEffects* effects = nullptr;
    int shots = 0;

    RunnerOnline() {
        window = Vector2i{1280, 720};
        make_game();
    }

    // The battle and the host's side of the input channel, as far as this one fighter needs it:
    // an input row [epoch, move, aim, fire, tap, grenade] from seat 1 refills the peer's remote input
    // as it came, so the fighter's own bounds are what stands between the peer and the battle.
    void build_battle() {
        auto* battle = tree().get_root()->make_child<Node2D>("Battle");
        effects = battle->make_child<GunEffects>();
        effects->silent = true;
        std::unique_ptr<Runner> made = Runner::make();
        made->set_name("Ally");
        made->set_position({400, 400});
        made->set_campaign_role(5);
        made->remote.controlled = true;
        peer = battle->add_child(std::move(made));
        peer->weapon_fired.connect([this] { ++shots; });
        coop->packet_received.connect([this](qrv::shell::PacketKind kind, const Variant& payload, int seat) {
            if (int(kind) != INPUT_PACKET || seat != 1) return;
            const Array& row = payload.as_array();
            if (row.size() < 6 || row[0].as_int(-1) != coop->epoch) return;
            peer->remote.time = PACKET_INPUT_TIME;
            peer->remote.direction = row[1].as_vector2();
            peer->remote.aim = row[2].as_vector2();
            peer->remote.fire = row[3].as_bool();
            if (row[4].as_bool() && !peer->vitals.downed()) {
                peer->weapon.tap_pending = true;
                peer->weapon.tap_target = peer->remote.aim;
            }
            if (row[5].as_bool()) {
                peer->remote.grenade = true;
                peer->remote.grenade_target = peer->remote.aim;
            }
        });
    }

    void send_input(Vector2 move, Vector2 aim, bool fire, bool tap = false, bool grenade = false) {
        Array row{int64_t(coop->epoch), move, aim, fire, tap, grenade};
        wire().push_binary(relayed(INPUT_PACKET, 1, Variant(std::move(row))));
    }
};

}  // namespace

TEST_F(RunnerOnline, APeersFramesDriveItsFighterUntilTheyStop) {
    matched("host", 0, 0, {{"weapons", {0, 5, 0}}, {"count", 2}});
    ASSERT_TRUE(coop->online);
    build_battle();
    frame();

    // Frames every other frame, as a client's input step sends them: walking right, trigger held.
    for (int i = 0; i < 40; ++i) {
        if (i % 2 == 0) send_input({1, 0}, {900, 400}, true);
        frame();
    }
    EXPECT_GT(peer->get_position().x, 460.0f);
    EXPECT_GE(shots, 1);
    EXPECT_GT(peer->remote.time, 0.0f);

    // A frame with an over-long move and an aim far off the field asking for a grenade: full speed
    // at most, and the grenade comes down within a local throw's reach.
    send_input({80, 0}, {1.0e8f, 400}, false, false, true);
    float x = peer->get_position().x;
    for (int i = 0; i < 6; ++i) frame();
    EXPECT_LE(peer->get_position().x - x, peer->movement.run_speed * 6.0f / 60.0f + 0.5f);
    EXPECT_TRUE(peer->is_throwing());
    for (int i = 0; i < 20; ++i) frame();
    ASSERT_EQ(effects->get_grenades().size(), 1u);
    EXPECT_LE(effects->get_grenades()[0]->landing.x - peer->get_position().x, 641.0f);

    for (int i = 0; i < 60 && peer->is_throwing(); ++i) frame();
    ASSERT_FALSE(peer->is_throwing());

    // The frames stop: 0.45 s on the fighter stands and holds its fire; a tap that came with the
    // last frame still goes off.
    send_input({1, 0}, {900, 300}, false, true);
    frame();
    int before = shots;
    wait(0.5);
    EXPECT_EQ(peer->remote.time, 0.0f);
    EXPECT_EQ(peer->get_real_velocity(), Vector2());
    EXPECT_EQ(shots, before + 1);
    wait(1.0);
    EXPECT_EQ(shots, before + 1);
}
