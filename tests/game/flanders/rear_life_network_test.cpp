// Rear life's sync headless: a host and clients in one process, each game frame handed to the
// receiving node as the relay would hand it: readiness and the load time-out, remote input and
// requests on the host, the host's field on a client, and the rows a hostile host might send.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/object_db.h"
#include "game/flanders/rear_life_network.h"
#include "game/rig/rig_art.h"
#include "rear_life_fixture.h"

namespace {

using namespace qrv;
using flanders::Fields;
using flanders::HarvestTree;
using flanders::rear_life_network;
using flanders::Train;
using rear_test::Rear;
using shell::Relay;

// The round number that the good packets in these tests carry; the tests send EPOCH + 1 to stand
// for a packet left over from another round.
constexpr int64_t EPOCH = 3;

// One complete game for one seat; seat 0 hosts. Two peers share nothing: a packet arrives only
// when a test calls frame() on the receiver, and time passes for a peer only when its own steps()
// or seconds() runs.
struct Peer : Rear {
    Peer(int seat, int humans) { start_online(seat, humans, EPOCH); }
    // Looked up afresh on each call, since the field can leave the tree during a test; null once
    // it has gone.
    rear_life_network* net() const { return field() ? field()->network() : nullptr; }
};

// Brings a loaded match to live. The host must hear from its last client before its snapshot is
// taken, so the ready packets go first. Seats come from the player count, so a client seat with no
// Peer behind it is reported ready too.
void go_live(Peer& host, std::initializer_list<Peer*> clients) {
    for (int seat = 1; seat < host.field()->player_count(); ++seat)
        host.frame(Relay::READY_PACKET, Variant(EPOCH), seat);
    // Sent as seat 0, the host: the same snapshot from another seat does not make a client live.
    for (Peer* c : clients) c->frame(Relay::SNAPSHOT_PACKET, Variant(host.net()->snapshot()), 0);
}

// A standing tree moved beside a seat's player, within reach on its right.
HarvestTree* tree_beside(Fields& f, int seat, int id) {
    // The tree keeps its id when moved, so swings and snapshot rows still find it by that id. An
    // offset of 40 is within the axe's reach, while 70 is beyond it.
    HarvestTree* t = f.tree(id);
    t->set_global_position(f.player(seat)->get_global_position() + Vector2(40, 0));
    return t;
}

TEST(RearLifeNetwork, TheHostWaitsForEveryClientAndTakesOnlyItsClientsInput) {
    // Three players mean two clients, so one of them can be ready while the host still has to wait
    // for the other.
    Peer host(0, 3);
    Fields* f = host.field();
    ASSERT_NE(host.net(), nullptr);
    ASSERT_EQ(f->player_count(), 3);
    EXPECT_EQ(f->player(1)->get_name(), "Player1");
    EXPECT_TRUE(f->player(1)->remote.controlled);
    for (combat::Runner* p : f->players()) EXPECT_FALSE(p->is_physics_processing()) << "frozen while loading";

    // Before live the host's own requests do nothing.
    tree_beside(*f, 0, 0);
    // The tree stands within reach and is aimed at exactly, so the one thing holding the swing
    // back is that the match is not live.
    host.field()->request_chop(f->tree(0)->get_global_position());
    EXPECT_FALSE(f->swings[0].running());

    // With two clients to wait for, counting the packet from seat 3 would make two with seat 1's
    // good one and start the match too early. Seats here run from 0 to 2.
    host.frame(Relay::READY_PACKET, Variant(EPOCH + 1), 1);
    host.frame(Relay::READY_PACKET, Variant(EPOCH), 3);
    host.frame(Relay::READY_PACKET, Variant(EPOCH), 1);
    EXPECT_FALSE(host.net()->is_live()) << "another round, a seat beyond the players, one client still loading";
    host.frame(Relay::READY_PACKET, Variant(EPOCH), 2);
    EXPECT_TRUE(host.net()->is_live());
    for (combat::Runner* p : f->players()) EXPECT_TRUE(p->is_physics_processing());
    host.frame(Relay::READY_PACKET, Variant(EPOCH), 2);
    EXPECT_TRUE(host.net()->is_live()) << "a ready packet after live changes nothing";

    // A client's input moves its player, cut to length 1, and stops 0.3 s after the last.
    combat::Runner* one = f->player(1);
    const Vector2 start = one->get_global_position();
    // The vector is 40 long and arrives as (0, 1): a client chooses a direction, and a longer
    // vector buys no extra speed.
    host.frame(Relay::INPUT_PACKET, Variant(Array{Variant(EPOCH), Variant(Vector2(0.0f, 40.0f))}), 1);
    EXPECT_EQ(one->remote.direction, Vector2(0.0f, 1.0f));
    // 0.2 s is 12 steps, inside the 0.3 s for which one packet lasts. The next 0.3 s brings the
    // total to 0.5 s, well past the stop, so the positions after it can be compared exactly.
    host.seconds(0.2);
    EXPECT_GT(one->get_global_position().y, start.y + 10.0f);
    host.seconds(0.3);
    const Vector2 stopped = one->get_global_position();
    host.seconds(0.2);
    EXPECT_EQ(one->get_global_position(), stopped) << "no input for 0.3 s: the player stands";
    // In turn: a component that is not a number, another round, an integer where the vector
    // belongs, and one element too many. The direction still reads (0, 1) although the player
    // stands, so a packet let through would show as a change.
    for (Variant bad : {Variant(Array{Variant(EPOCH), Variant(Vector2(std::nanf(""), 0.0f))}),
                        Variant(Array{Variant(EPOCH + 1), Variant(Vector2(1.0f, 0.0f))}),
                        Variant(Array{Variant(EPOCH), Variant(int64_t(1))}),
                        Variant(Array{Variant(EPOCH), Variant(Vector2(1.0f, 0.0f)), Variant(true)})}) {
        host.frame(Relay::INPUT_PACKET, bad, 1);
        EXPECT_EQ(one->remote.direction, Vector2(0.0f, 1.0f)) << "dropped";
    }
    host.frame(Relay::INPUT_PACKET, Variant(Array{Variant(EPOCH), Variant(Vector2(1.0f, 0.0f))}), 0);
    EXPECT_EQ(f->player(0)->remote.direction, Vector2()) << "the host's own seat is no client";

    // Requests: a swing toward a point, the context action.
    HarvestTree* t = tree_beside(*f, 2, 1);
    // The second element's type picks the request: a vector is a point to swing at, a string names
    // an action.
    host.frame(Relay::REQUEST_PACKET, Variant(Array{Variant(EPOCH), Variant(t->get_global_position())}), 2);
    EXPECT_TRUE(f->swings[2].running());
    EXPECT_EQ(f->swings[2].target, 1);
    // Both action names are sent from this one spot beside the barrow, so the first fails because
    // of its name and not because of the distance.
    host.place(1, f->station()->carts[1].position + Vector2(10, 0));
    host.frame(Relay::REQUEST_PACKET, Variant(Array{Variant(EPOCH), Variant(std::string("train_jump"))}), 1);
    EXPECT_EQ(f->station()->cart_for(1), nullptr);
    host.frame(Relay::REQUEST_PACKET, Variant(Array{Variant(EPOCH), Variant(std::string("train_interact"))}), 1);
    EXPECT_EQ(f->station()->cart_for(1), &f->station()->carts[1]);
}

TEST(RearLifeNetwork, AClientShowsTheHostsFieldAndLaysNoLogAlreadyTaken) {
    Peer host(0, 2);
    Peer client(1, 2);
    Fields* h = host.field();
    Fields* c = client.field();
    ASSERT_TRUE(h && c && client.net());
    EXPECT_EQ(c->local_fighter(), c->player(1));
    // The player at this screen is named Runner whatever its seat; on a host the same seat 1 is
    // called Player1.
    EXPECT_EQ(c->player(1)->get_name(), "Runner");
    EXPECT_FALSE(c->player(1)->is_physics_processing()) << "a client never runs its players";

    // A snapshot of the wrong shape does not make the client live.
    Array wrong = host.net()->snapshot();
    // One part is emptied while the number of parts stays right, so a check of the length alone
    // would let this snapshot through.
    wrong[1] = Variant(Array{});
    client.frame(Relay::SNAPSHOT_PACKET, Variant(wrong), 0);
    // This one is well formed but comes from seat 1, which is not the host.
    client.frame(Relay::SNAPSHOT_PACKET, Variant(host.net()->snapshot()), 1);
    EXPECT_FALSE(client.net()->is_live());
    go_live(host, {&client});
    EXPECT_TRUE(client.net()->is_live());
    EXPECT_FALSE(c->player(1)->is_physics_processing());

    // Five strikes between two snapshots, then every log taken before the client's fall ends.
    HarvestTree* ht = tree_beside(*h, 0, 4);
    // The two fields hold separate trees under the same id, so the client's is moved by hand to
    // stand where the host's does.
    HarvestTree* ct = c->tree(4);
    ct->set_global_position(ht->get_global_position());
    const Vector2 from = h->player(0)->get_global_position();
    // Strikes directly, without playing swings. Five strikes use up the full health of 5, and
    // `from` lies to the tree's left, so it falls to the right.
    for (int i = 0; i < 5; ++i) h->strike(4, from);
    // The host lays the logs when the fall ends, so there is nothing to collect before this wait.
    host.seconds(HarvestTree::FALL_TIME + 0.1);
    ASSERT_EQ(h->logs.size(), 3u);
    Train* job = h->station();
    // Logs are picked up by a player who has a barrow, so seat 0 is given one first.
    job->carts[0].owner = 0;
    for (int i = 0; i < 3; ++i) h->collect_log(h->player(0), 4, i);
    job->carts[0].amount = 0;
    EXPECT_TRUE(h->logs.empty());
    // One bit for each log: 1 + 2 + 4 = 7. A plain count would read 3 and could not tell which
    // logs are gone.
    EXPECT_EQ(h->changed_trees.at(4).taken, 7);

    // The client learns of five strikes and three pickups at once. Its own fall starts only now,
    // though the host's is already over, so the taken bits arrive before the client has laid a
    // log.
    client.frame(Relay::SNAPSHOT_PACKET, Variant(host.net()->snapshot()), 0);
    EXPECT_EQ(ct->get_health(), 0) << "caught up in one snapshot";
    EXPECT_TRUE(ct->is_falling());
    EXPECT_EQ(ct->get_fall_direction(), h->changed_trees.at(4).direction);
    EXPECT_EQ(c->changed_trees.at(4).taken, 7);
    EXPECT_EQ(c->station()->carts[0].owner, 0);
    // The end of the fall is when logs would be laid; with all three bits set none may appear.
    client.seconds(HarvestTree::FALL_TIME + 0.1);
    EXPECT_TRUE(ct->is_felled());
    EXPECT_TRUE(c->logs.empty()) << "a felled, emptied tree lays no log on the client";

    // The host's players ease toward their rows: no jump, however far.
    host.place(0, h->player(0)->get_global_position() + Vector2(300, 0));
    const Vector2 target = h->player(0)->get_position();
    const Vector2 before = c->player(0)->get_position();
    client.frame(Relay::SNAPSHOT_PACKET, Variant(host.net()->snapshot()), 0);
    client.steps(1);
    // A jump would measure about 300 and a player left standing 0. The bounds of 1 and 150 prove
    // easing without fixing its rate.
    const float moved = c->player(0)->get_position().distance_to(before);
    EXPECT_GT(moved, 1.0f);
    EXPECT_LT(moved, 300.0f * 0.5f);
    client.seconds(1.0);
    EXPECT_LT(c->player(0)->get_position().distance_to(target), 1.0f);

    // The client's requests go to the host; nothing happens on its own field.
    c->request_chop(c->player(1)->get_global_position());
    // A swing plays even when no tree is in reach, so its absence shows that the request was not
    // carried out here, and not that it missed.
    EXPECT_FALSE(c->swings[1].running());
}

TEST(RearLifeNetwork, HostileRowsAreRefusedOrClampedOneByOne) {
    Peer host(0, 2);
    Peer client(1, 2);
    Fields* c = client.field();
    ASSERT_TRUE(host.field() && c);
    go_live(host, {&client});
    const float inf = std::numeric_limits<float>::infinity();
    const Rect2 bounds = Fields::CAMERA_BOUNDS;

    // `refused` is what the returned position must show: a refused row gives one that is not
    // finite.
    struct PlayerCase {
        const char* what;
        Array row;
        bool refused;
    };
    // The order is position, facing, stride, axe phase. The Variant types count as well: stride
    // must be an integer, facing and phase reals, and two of the cases below break just that.
    auto row = [](Variant at, Variant facing, Variant stride, Variant phase) { return Array{at, facing, stride, phase}; };
    const PlayerCase players[] = {
        {"a good row", row(Variant(Vector2(10, 20)), Variant(-1.0), Variant(int64_t(1)), Variant(0.5)), false},
        {"a non-finite position", row(Variant(Vector2(inf, 0)), Variant(1.0), Variant(int64_t(0)), Variant(0.5)), true},
        {"facing neither way", row(Variant(Vector2(1, 1)), Variant(0.3), Variant(int64_t(0)), Variant(0.5)), true},
        {"a real stride", row(Variant(Vector2(1, 1)), Variant(1.0), Variant(1.5), Variant(0.5)), true},
        {"an integer axe phase", row(Variant(Vector2(1, 1)), Variant(1.0), Variant(int64_t(0)), Variant(int64_t(0))), true},
        {"a short row", Array{Variant(Vector2(1, 1)), Variant(1.0), Variant(int64_t(0))}, true},
    };
    for (const PlayerCase& p : players) {
        SCOPED_TRACE(p.what);
        const Vector2 at = c->apply_player_snapshot(0, Variant(p.row));
        EXPECT_EQ(!at.is_finite(), p.refused);
    }
    // A far position is clamped to the camera, the axe phase to −1..1, the stride to the 3 frames.
    const Vector2 far = c->apply_player_snapshot(
        0, Variant(row(Variant(Vector2(9.0e5f, -9.0e5f)), Variant(1.0), Variant(int64_t(40)), Variant(7.5))));
    // Here x = 900000 stops at the right edge and y = −900000 at the top one. A finite position is
    // pulled in, while an infinite one is refused.
    EXPECT_EQ(far, Vector2(bounds.end().x, bounds.position.y));
    EXPECT_EQ(c->player(0)->rig_art->axe_phase, 1.0f);
    EXPECT_EQ(c->apply_player_snapshot(5, Variant(row(Variant(Vector2()), Variant(1.0), Variant(int64_t(0)), Variant(0.0)))),
              Fields::NOWHERE)
        << "a seat beyond the players";

    // Tree rows: each bad one is skipped alone; a good one after it still applies.
    auto tree = [](Variant id, Variant health, Variant origin, Variant direction, Variant taken) {
        // The order is id, health, origin, direction, taken.
        return Variant(Array{id, health, origin, direction, taken});
    };
    // Valid fillers, so that a bad row built from them has a single fault and its refusal can be
    // put down to that.
    const Variant v0 = Variant(Vector2()), dir = Variant(Vector2(1, 0));
    // The faults in turn: an id one past the last, a negative id, health 6 where 5 is full, an
    // infinite origin, taken bits 8 where three logs give at most 7, and a row cut to two
    // elements. The good row comes last, so stopping at the first bad one would lose it.
    const Array rows = {
        tree(Variant(int64_t(c->tree_count())), Variant(int64_t(4)), v0, dir, Variant(int64_t(0))),
        tree(Variant(int64_t(-1)), Variant(int64_t(4)), v0, dir, Variant(int64_t(0))),
        tree(Variant(int64_t(2)), Variant(int64_t(6)), v0, dir, Variant(int64_t(0))),
        tree(Variant(int64_t(3)), Variant(int64_t(4)), Variant(Vector2(inf, 0)), dir, Variant(int64_t(0))),
        tree(Variant(int64_t(5)), Variant(int64_t(4)), v0, dir, Variant(int64_t(8))),
        Variant(Array{Variant(int64_t(6)), Variant(int64_t(4))}),
        tree(Variant(int64_t(7)), Variant(int64_t(3)), Variant(Vector2(-9.0e5f, 0)), dir, Variant(int64_t(0))),
    };
    c->apply_tree_snapshot(Variant(rows));
    for (int id : {2, 3, 5, 6}) EXPECT_EQ(c->tree(id)->get_health(), HarvestTree::MAX_HEALTH) << "tree " << id;
    EXPECT_EQ(c->tree(7)->get_health(), 3);
    EXPECT_EQ(c->changed_trees.at(7).origin.x, bounds.position.x);
    // A refused row leaves no trace here either; tree 7 alone was recorded.
    EXPECT_EQ(c->strike_order, std::vector<int>{7});

    // Whole snapshots of the wrong shape are dropped; the train row of the wrong shape alone is ignored.
    Array snapshot = host.net()->snapshot();
    client.frame(Relay::SNAPSHOT_PACKET, Variant(Array{snapshot[0], snapshot[1], snapshot[2]}), 0);
    snapshot[3] = Variant(Array{Variant(int64_t(3))});
    // A mark set on the client's train alone. It stays at 2 because the one-number train row is
    // not applied.
    c->station()->wood_loaded = 2;
    client.frame(Relay::SNAPSHOT_PACKET, Variant(snapshot), 0);
    EXPECT_EQ(c->station()->wood_loaded, 2);
}

TEST(RearLifeNetwork, NoMatchWithinFifteenSecondsEndsWithItsText) {
    // No host is created, so nothing answers this client and its loading time simply runs out.
    Peer client(1, 2);
    ASSERT_NE(client.net(), nullptr);
    // 14.5 s and then 15.5 s enclose the 15 s limit, with half a second to spare on both sides.
    client.seconds(14.5);
    EXPECT_NE(client.field(), nullptr) << "still loading";
    client.seconds(1.0);
    // Null because the field's frame is no longer the current scene. The status text is read from
    // the session, which outlives the field.
    EXPECT_EQ(client.field(), nullptr);
    EXPECT_EQ(client.coop->status, rear_life_network::TIMEOUT_TEXT);
    EXPECT_FALSE(client.coop->online);
}

}  // namespace
