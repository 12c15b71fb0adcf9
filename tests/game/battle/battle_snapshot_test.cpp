// The full battle snapshot between a host and a client of one campaign battle, each its own game in
// this process and the record passed through the value codec as on the wire: what the client shows
// of the host's battle, the hostile records that change nothing, the asset paths a host may name,
// and the largest battle fitted into the relay's frame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>

#include "engine/core/log_capture.h"
#include "engine/input/input.h"
#include "engine/net/codec.h"
#include "engine/render/sprite2d.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_tree.h"
#include "game/battle/battle_snapshot.h"
#include "game/battle/battle_scenes.h"
#include "game/battle/campaign_fixture.h"
#include "game/battle/depot.h"
#include "game/battle/pvp_arena.h"
#include "game/battle/session_fixture.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/pixel_battle.h"
#include "game/models/campaign_infantry_art.h"
#include "game/battle/machine_gun.h"
#include "game/combat/effects_record.h"
#include "game/rig/rig_pictures.h"
#include "game/shell/coop.h"
#include "game/shell/core/relay.h"
#include "game/shell/placeholder_scene.h"
#include "game/shell/scene_ids.h"
#include "game/shell/project_theme.h"

namespace {

using battle_test::CampaignFixture;
using qrv::Array;
using qrv::Color;
using qrv::Dictionary;
using qrv::Variant;
using qrv::Vector2;
using qrv::battle::BattleSnapshot;
using qrv::battle::CoopBattle;
using qrv::combat::AllyRifleman;
using qrv::combat::Rifleman;
using qrv::combat::Runner;
using qrv::shell::Coop;
using Relay = qrv::shell::Relay;

// NaN is a float because it mostly goes into the components of Vector2, Vector3 and Color. Where a
// row holds a plain number the cases widen it with double(NaN), so that the value has the right
// kind and only its content is bad. INF is already a double and goes into a Variant as it is.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// One side of a session, with its own tree, theme and battle. Two Peers are not connected: nothing
// passes between them until a test takes a record from one and hands it to the other. The game is
// declared first because the theme is installed into it while the members are initialised, and so
// that it is destroyed last. The coop and battle pointers only observe.
struct Peer {
    qrv::Game game;
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    Coop* coop = nullptr;
    CampaignFixture* battle = nullptr;
    int sounds = 0;

    // The order matters: scenes and the input service are in place before the menu opens, and the
    // session has its role before the battle enters the tree. The sound handler captures this, so
    // a Peer must stay at the address where it was built.
    Peer(bool host, size_t enemies = 3) {
        qrv::shell::PlaceholderScene::register_all(game.registry());
        game.set_service(std::make_unique<qrv::Input>(game.tree()));
        coop = battle_test::open_menu(game, "battle_snapshot");
        battle_test::go_online(*coop, host, 2, "coop");
        battle = game.tree().get_root()->add_child(std::make_unique<CampaignFixture>(enemies));
        battle->effects->sound_played.connect(battle->effects, [this](const std::string&, Vector2, float) { ++sounds; });
    }
    CoopBattle& sync() { return *battle->sync; }
    // Gives null when the seat holds something other than a Runner. The staged battle uses seats 0
    // and 1 as runners and seat 2 as an AllyRifleman, so callers ask for 0 or 1 only.
    Runner* runner(size_t seat) { return dynamic_cast<Runner*>(battle->seats[seat]); }
    // The record as a client receives it: encoded and decoded as on the wire.
    static Dictionary wire(const Dictionary& record) {
        // Going through bytes also proves that a record can be encoded at all, and it hands the
        // client the kinds of value the codec produces rather than the ones the host put in. A
        // failed decode is reported here with its message, before any check on the battle.
        qrv::DecodeResult decoded = qrv::decode(qrv::encode(Variant(record)));
        EXPECT_TRUE(decoded.ok()) << decoded.message;
        return decoded.value.get<Dictionary>();
    }
    // Raises the session's own signal directly, so no relay is needed. A record handed to a client
    // carries 0 as the last argument; the READY packet that the tests hand to a host carries 1.
    void receive(const Dictionary& record) { coop->packet_received.emit(Relay::SNAPSHOT_PACKET, Variant(record), 0); }
    // Advances by exactly one physics step. Nodes released with queue_free are still there until
    // such a frame has run, which is why several checks call this first.
    void frame() { game.iterate(game.tree().get_physics_step()); }
};

std::string texture_path(qrv::Node& node, qrv::Sprite2D* sprite) {
    // Host and client are separate games, so their texture objects cannot be compared. The path
    // each one's RigPictures gives for the texture can be. A missing sprite gives an empty string.
    return sprite ? qrv::rig::RigPictures::of(*node.get_tree()).path_of(sprite->get_texture().get()) : std::string();
}

// What a client shows, as text, to tell whether a record changed anything.
std::string picture_of(Peer& p) {
    // The stream keeps its default precision of six significant digits, so 320.0001 is written as
    // 320 and a difference that small does not count as a change.
    std::ostringstream out;
    CampaignFixture& b = *p.battle;
    // Describes one actor. A null actor adds nothing, and one without a HitReceiver gets health
    // -1, which cannot be mistaken for a body with health 0. The artwork parts are added only when
    // their nodes exist, so gaining or losing a node changes the text as well.
    auto actor = [&](qrv::Node2D* a) {
        if (!a) return;
        auto* body = qrv::combat::HitReceiver::of(a);
        out << a->get_name() << ' ' << a->get_global_position().x << ',' << a->get_global_position().y << ' '
            << (body ? body->get_health() : -1.0f) << ' ' << (body && body->is_downed()) << ' ';
        if (auto* art = a->get_node_as<qrv::Node2D>("Artwork"))
            out << art->get_scale().x << ',' << art->get_scale().y << ' ' << art->get_modulate().r << ' '
                << art->get_position().x << ' ';
        if (auto* sprite = a->get_node_as<qrv::Sprite2D>("Artwork/Character"))
            out << texture_path(*a, sprite) << ' ' << sprite->get_hframes() << ' ' << sprite->get_frame() << ' ';
        out << '\n';
    };
    for (qrv::Node2D* seat : b.seats) actor(seat);
    if (Runner* r = p.runner(0)) out << r->throws.throw_elapsed << ' ' << r->throws.grenade_cooldown << ' ' << r->movement.stride << '\n';
    // Enemies already queued for deletion count as gone, so the text does not depend on whether
    // the frame that frees them has run. The drops below are treated the same way.
    for (qrv::Node* e : b.opponents_node->get_children())
        if (!e->is_queued_for_deletion()) actor(dynamic_cast<qrv::Node2D*>(e));
    for (qrv::Node* c : b.crews->get_children()) {
        auto* crew = dynamic_cast<qrv::battle::Defense*>(c);
        actor(crew);
        out << crew->machine_gun->burst_left << ' ' << crew->machine_gun->fire_delay << ' '
            << crew->machine_gun->aim_angle << ' ' << crew->wreck->is_visible() << '\n';
    }
    out << b.boss->vitals.health() << ' ' << b.boss->vitals.downed() << ' ' << b.boss->attack_progress << ' ' << b.boss->under_attack
        << ' ' << b.tank_alerts << '\n';
    // The barrel is looked up by its id and not through b.barrel, because the node may have been
    // freed by now and the pointer would then refer to nothing.
    out << b.barracks_prop->health << ' ' << b.crates->hits_left << ' ' << b.wire->destroyed << ' '
        << (qrv::ObjectDB::get_as<qrv::Node>(b.barrel_id) != nullptr)
        << '\n';
    for (qrv::Node* d : b.drops->get_children())
        if (!d->is_queued_for_deletion())
            out << d->get_name() << ' ' << dynamic_cast<qrv::Node2D*>(d)->get_position().x << '\n';
    out << b.finished << ' ' << b.stage << ' ' << b.wave << ' ' << b.title->get_text() << '\n';
    for (size_t i = 0; i < b.seat_lives.size(); ++i) out << b.seat_lives[i] << '/' << b.seat_times[i] << ' ';
    // Only the number of rows in each effects list is written, not their contents, so ageing
    // effects do not alter the text as long as none begins or ends.
    Dictionary fx = b.effects->visual_snapshot();
    for (const auto& [k, v] : fx.entries()) out << k.to_string() << '=' << v.as_array().size() << ' ';
    // These two counts catch what the scene itself would not show: a sound that was played, and a
    // texture that was loaded and cached without ending up on any actor.
    out << "\nsounds " << p.sounds << " textures " << p.sync().texture_cache.size();
    return out.str();
}

// The host's battle in a state that touches every row.
void stage_host(Peer& host) {
    // Gives nearly every row a value of its own, so that a field the client fails to apply, or
    // takes from the wrong slot, shows up in the comparison. Seat 0 is hurt and in the middle of a
    // throw, seat 1 is down, and seat 2 is using a medkit.
    CampaignFixture& b = *host.battle;
    Runner* runner = host.runner(0);
    runner->set_global_position({320, 410});
    runner->vitals.set_health(60);
    runner->throws.grenade_cooldown = 1.5f;
    runner->throws.throw_elapsed = 0.4;
    runner->throws.throw_stride = 0.25f;
    Runner* ally = host.runner(1);
    // Health and the downed flag are set separately, since assigning through the vitals is done
    // here without a hit. The fallen enemy and the mortar below get both for the same reason: the
    // state has to be consistent before it is written.
    ally->vitals.set_health(0);
    ally->vitals.set_downed(true);
    auto* support = dynamic_cast<AllyRifleman*>(b.seats[2]);
    support->medkit_elapsed = 0.3;
    support->medkit_stride = 0.5f;

    // The three enemies differ on purpose: 0 is untouched, 1 has a single point of health and 2 is
    // down. The first test looks for 1 by its index and for 2 by the name Wave01Rifleman02.
    auto enemies = b.opponents_node->get_children();
    dynamic_cast<Rifleman*>(enemies[1])->vitals.set_health(1);
    auto* fallen = dynamic_cast<Rifleman*>(enemies[2]);
    fallen->vitals.set_health(0);
    fallen->vitals.set_downed(true);

    auto* gun = dynamic_cast<qrv::battle::Defense*>(b.crews->get_child(0));
    gun->vitals.set_health(3);
    gun->machine_gun->burst_left = 5;
    gun->machine_gun->fire_delay = 0.3f;
    gun->machine_gun->aim_angle = 2.0f;
    gun->machine_gun->zone_origin = {880, 310};
    gun->wreck->set_visible(true);
    auto* mortar = dynamic_cast<qrv::battle::Defense*>(b.crews->get_child(1));
    mortar->vitals.set_health(0);
    mortar->vitals.set_downed(true);

    b.boss->vitals.set_health(40);
    b.boss->under_attack = true;
    b.boss->attack_progress = 0.6f;
    b.boss->art->set_flip_h(true);

    // A hit of 15 takes the barracks from 40 to 25, and one hit leaves the crates with 3. The
    // first test expects exactly these numbers on the client.
    b.barracks_prop->receive_hit(15.0f);
    b.crates->receive_hit(1.0f);
    b.wire->destroyed = true;
    // The barrel is only marked here. It leaves the tree in the frame at the end of this function,
    // so a snapshot taken afterwards no longer finds it.
    b.barrel->queue_free();

    // The names matter because drops are sent by name: Medkit0 stands at x 610 and Medkit1 at 610
    // + 20 = 630.
    for (int i = 0; i < 2; ++i) {
        auto kit = qrv::combat::Medkit::make();
        kit->set_name("Medkit" + std::to_string(i));
        kit->set_position({610.0f + 20.0f * float(i), 480.0f});
        b.drops->add_child(std::move(kit));
    }
    // The explosion brings a sound of its own, so together with the rifle report below the client
    // should hear two.
    b.effects->explode({700, 300}, 144.0f);
    b.effects->play_sound(Runner::RIFLE_REPORT, {320, 410}, -10.0f);

    b.stage = 2;
    b.wave = 3;
    // One entry for each of the three seats, in seat order; lives and times must stay the same
    // length because they are read side by side.
    b.seat_lives = {2, 3, 1};
    b.seat_times = {4.0f, 0.0f, 0.0f};
    b.cleared = true;
    b.show_restart("Уровень 1 пройден");
    host.frame();  // the barrel goes
}

TEST(BattleSnapshot, AClientShowsTheHostsFightersEnemiesCrewsTankPropsDropsAndEffects) {
    Peer host(true), client(false);
    stage_host(host);
    // Taking a snapshot empties the queue of sounds, so the record has to be kept and reused. A
    // second call would give one without the explosion and the shot.
    Dictionary record = host.sync().snapshot();
    EXPECT_TRUE(host.sync().audio_events.empty()) << "the sounds go out once";
    client.receive(Peer::wire(record));
    // Everything below reads the result of this one record, so the test stops here if the client
    // did not accept it.
    ASSERT_EQ(client.sync().get_snapshots_matched(), 1);
    CampaignFixture& b = *client.battle;

    Runner* runner = client.runner(0);
    EXPECT_EQ(runner->get_global_position(), (Vector2{320, 410})) << "the first snapshot snaps";
    EXPECT_FLOAT_EQ(runner->vitals.health(), 60.0f);
    EXPECT_FLOAT_EQ(runner->throws.grenade_cooldown, 1.5f);
    // The throw time travels as a component of a Vector3, next to the other throw values, so it is
    // compared within 1e-6 and not bit for bit. The medkit time below gets the same tolerance.
    EXPECT_NEAR(runner->throws.throw_elapsed, 0.4, 1e-6);
    EXPECT_FLOAT_EQ(runner->throws.throw_stride, 0.25f);
    // The expected picture is read from the host's runner instead of being written out, so the
    // check holds whichever frame set the staged throw selects.
    EXPECT_EQ(texture_path(*runner, runner->sprite), texture_path(*host.runner(0), host.runner(0)->sprite));
    EXPECT_TRUE(client.runner(1)->vitals.downed());
    auto* support = dynamic_cast<AllyRifleman*>(b.seats[2]);
    EXPECT_NEAR(support->medkit_elapsed, 0.3, 1e-6);
    EXPECT_FLOAT_EQ(support->medkit_stride, 0.5f);

    ASSERT_EQ(b.opponents_node->get_child_count(), 3) << "replicas of the host's enemies";
    auto* replica = dynamic_cast<Rifleman*>(b.opponents_node->get_node_or_null("Wave01Rifleman02"));
    ASSERT_NE(replica, nullptr);
    EXPECT_TRUE(replica->vitals.downed());
    EXPECT_FALSE(replica->is_physics_processing()) << "a replica never simulates";
    EXPECT_FLOAT_EQ(dynamic_cast<Rifleman*>(b.opponents_node->get_child(1))->vitals.health(), 1.0f);

    auto* gun = dynamic_cast<qrv::battle::Defense*>(b.crews->get_child(0));
    EXPECT_FLOAT_EQ(gun->vitals.health(), 3.0f);
    EXPECT_EQ(gun->machine_gun->burst_left, 5);
    EXPECT_FLOAT_EQ(gun->machine_gun->aim_angle, 2.0f);
    EXPECT_EQ(gun->machine_gun->zone_origin, (Vector2{880, 310}));
    EXPECT_TRUE(gun->wreck->is_visible());
    EXPECT_TRUE(dynamic_cast<qrv::battle::Defense*>(b.crews->get_child(1))->vitals.downed());

    EXPECT_EQ(b.boss->vitals.health(), 40);
    EXPECT_TRUE(b.boss->under_attack);
    EXPECT_EQ(b.tank_alerts, 1) << "the client's own announcement of the attack";
    EXPECT_FLOAT_EQ(b.boss->attack_progress, 0.6f);
    EXPECT_TRUE(b.boss->art->is_flipped_h());

    EXPECT_EQ(b.barracks_prop->health, 25) << "below its own full health of 40, so it is sent";
    EXPECT_EQ(b.crates->hits_left, 3);
    EXPECT_TRUE(b.wire->destroyed);
    // The barrel is released with a delay, so its id still resolves until the client has run a
    // frame.
    client.frame();
    EXPECT_EQ(qrv::ObjectDB::get_as<qrv::Node>(b.barrel_id), nullptr) << "gone on the host, gone here";

    ASSERT_EQ(b.drops->get_child_count(), 2);
    auto* kit = dynamic_cast<qrv::combat::Medkit*>(b.drops->get_node_or_null("Medkit1"));
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->get_position(), (Vector2{630, 480}));
    EXPECT_FALSE(kit->is_monitoring()) << "a replica pickup never heals";

    EXPECT_EQ(b.effects->visual_snapshot().get("explosions").as_array().size(), 1u);
    EXPECT_EQ(client.sounds, 2) << "the explosion's report and the shot";

    EXPECT_EQ(b.end_titles, std::vector<std::string>{"Уровень 1 пройден"});
    EXPECT_TRUE(b.cleared);
    EXPECT_EQ(b.button->get_text(), "Следующий уровень");
    EXPECT_EQ(b.stage, 2);
    EXPECT_EQ(b.wave, 3);

    // The end arrives once; the respawn clocks only while the battle runs.
    client.receive(Peer::wire(host.sync().snapshot()));
    EXPECT_EQ(b.end_titles.size(), 1u);
}

TEST(BattleSnapshot, ActorsGlideOrJumpAndMissingEnemiesGo) {
    Peer host(true), client(false);
    host.battle->seat_lives = {2, 3, 3};
    host.battle->seat_times = {9.0f, 0.0f, 0.0f};
    // The first record places the actors outright and makes the client live. Only after it can a
    // later record make an actor glide, so this step has to come before the moves below.
    client.receive(Peer::wire(host.sync().snapshot()));
    EXPECT_EQ(client.battle->seat_lives, (std::vector<int>{2, 3, 3}));
    EXPECT_FLOAT_EQ(client.battle->seat_times[0], 5.0f) << "a respawn time of 9 s arrives as 5 s";
    EXPECT_EQ(client.battle->respawn_updates, 1);
    ASSERT_TRUE(client.sync().is_live);

    // One runner moves 40 units and the other 400, on either side of the distance at which the
    // client stops gliding and jumps. The exact limit is not pinned down here, only that it lies
    // between the two.
    host.runner(0)->set_global_position(host.runner(0)->get_global_position() + Vector2{40, 0});
    host.runner(1)->set_global_position(host.runner(1)->get_global_position() + Vector2{400, 0});
    // The host's frame completes the removal, so the next record no longer lists this enemy. The
    // client learns of the loss only through the missing name.
    host.battle->opponents_node->get_child(0)->queue_free();
    host.frame();
    // Must be read before the record arrives, as it is the proof that a glide does not move the
    // actor at the moment of receipt.
    const Vector2 before = client.runner(0)->get_global_position();
    client.receive(Peer::wire(host.sync().snapshot()));
    EXPECT_EQ(client.runner(0)->get_global_position(), before) << "near: glides, not yet there";
    EXPECT_EQ(client.runner(1)->get_global_position(), host.runner(1)->get_global_position()) << "far: jumps";
    // Thirty physics steps give the glide time to close to within half a unit, and also let the
    // client free the enemy it has dropped.
    for (int i = 0; i < 30; ++i) client.frame();
    EXPECT_NEAR(client.runner(0)->get_global_position().x, host.runner(0)->get_global_position().x, 0.5f);
    EXPECT_EQ(client.battle->opponents_node->get_child_count(), 2) << "the enemy the host lost is freed";
}

// Each case spoils one thing of a record the client already applied; applying the spoiled record
// must change nothing at all.
struct Spoil {
    // Printed when the case fails, since all cases share a single check and nothing else would
    // tell them apart.
    const char* what;
    // Edits the record in place. The caller passes a fresh copy of the good record, so cases do
    // not build on one another's changes.
    std::function<void(Dictionary&)> spoil;
};

Array& list(Dictionary& d, const char* key) {
    // Returns a reference into the record, so that changes made through it reach the record
    // itself. The key must exist and hold an Array, which is the case for the lists of a record
    // just written by the host.
    return d[Variant(key)].get<Array>();
}
Array& row(Array& a, size_t i) {
    return a[i].get<Array>();
}
// A visible change that must not arrive when the whole record is dropped.
void move_first_enemy(Dictionary& d) {
    // The cases for whole records also call this. A client that skipped only the bad row and
    // applied the rest would move this enemy to (5, 5) and be caught. It needs at least one enemy,
    // and slot 0 of a pose row is the position.
    auto& enemies = d[Variant("enemies")].get<Dictionary>();
    Variant& pose = enemies[enemies.entries()[0].first];
    pose.get<Array>()[0] = Variant(Vector2{5, 5});
}
void texture(Dictionary& d, const char* path) {
    // Slot 6 of a pose row is the texture path. The cases also use slot 0 for the position, 1 for
    // health, 3 for the art scale, 4 for the tint and 7 for the frame count. A full row has 12
    // entries, so removing one gives the row of 11.
    row(list(d, "fighters"), 0)[6] = Variant(path);
}

TEST(BattleSnapshot, HostileRecordsChangeNothing) {
    Peer host(true), client(false);
    stage_host(host);
    host.battle->finished = false;  // so the result and respawn rows would still apply
    Dictionary good = Peer::wire(host.sync().snapshot());
    // The end title and the sound are applied once; leave them out of the spoiled records.
    good.set(Variant("result"), Variant(Array{Variant(false), Variant(false), Variant(""), Variant("")}));
    good.set(Variant("audio"), Variant(Array{}));
    // The client first takes the good record, so that the spoiled ones differ from what it shows
    // in the spoiled part alone.
    client.receive(good);
    // Lets delayed removals finish before the reference text is taken. Otherwise the frame run
    // after the first case would change the picture even if the record had been refused.
    client.frame();
    const std::string settled = picture_of(client);

    // The sound case captures these by reference, so they have to outlive the loop over the table.
    const Vector2 at{330, 410};
    const std::string wav = Runner::RIFLE_REPORT;
    const Spoil cases[] = {
        // Whole records dropped.
        {"a fighter too many", [](Dictionary& d) { list(d, "fighters").push_back(list(d, "fighters")[0]); move_first_enemy(d); }},
        {"a crew too few", [](Dictionary& d) { list(d, "crews").items().pop_back(); move_first_enemy(d); }},
        {"513 enemies", [](Dictionary& d) {
             // The 513 names come on top of the three enemies already listed. Each has a valid
             // pose, so only the number can be the reason to refuse them, and no moved enemy is
             // needed: a single Extra node would already change the text.
             auto& enemies = d[Variant("enemies")].get<Dictionary>();
             Variant pose = enemies.entries()[0].second;
             for (int i = 0; i < 513; ++i) enemies.set(Variant("Extra" + std::to_string(i)), pose);
         }},
        {"a tank row of 7", [](Dictionary& d) { list(d, "tank").push_back(Variant(1)); move_first_enemy(d); }},
        {"a tank health that is text", [](Dictionary& d) { list(d, "tank")[0] = Variant("40"); move_first_enemy(d); }},
        // Pose rows refused entry by entry.
        {"a position that is not a number", [](Dictionary& d) { row(list(d, "fighters"), 0)[0] = Variant(Vector2{NaN, 3}); }},
        {"an infinite health", [](Dictionary& d) { row(list(d, "fighters"), 0)[1] = Variant(INF); }},
        {"a collapsed art scale", [](Dictionary& d) { row(list(d, "fighters"), 0)[3] = Variant(Vector2{0, 1.55f}); }},
        {"an exploded art scale", [](Dictionary& d) { row(list(d, "fighters"), 0)[3] = Variant(Vector2{1.0e9f, 1}); }},
        {"a tint that is not a number", [](Dictionary& d) { row(list(d, "fighters"), 0)[4] = Variant(Color(NaN, 1, 1, 1)); }},
        {"a frame count as text", [](Dictionary& d) { row(list(d, "fighters"), 0)[7] = Variant("8"); }},
        {"a pose row of 11", [](Dictionary& d) { row(list(d, "fighters"), 0).items().pop_back(); }},
        {"a throw time that is not a number", [](Dictionary& d) { list(d, "throw_poses")[0] = Variant(qrv::Vector3(NaN, 0, 0)); }},
        {"a cooldown that is infinite", [](Dictionary& d) { list(d, "throw_cooldowns")[0] = Variant(INF); }},
        {"an unarmed stride of 3", [](Dictionary& d) { list(d, "unarmed_strides")[0] = Variant(3.0); }},
        // Guns, tank, props, drops, end, respawn.
        {"a gun delay that is not a number", [](Dictionary& d) { row(row(list(d, "crews"), 0), 1)[1] = Variant(double(NaN)); }},
        {"a gun row of ints", [](Dictionary& d) { row(row(list(d, "crews"), 0), 1)[2] = Variant(2); }},
        {"a tank attack that is not a number", [](Dictionary& d) { list(d, "tank")[6] = Variant(double(NaN)); }},
        {"a tank gun zone at infinity", [](Dictionary& d) { row(list(d, "tank"), 5)[3] = Variant(Vector2{INFINITY, 0}); }},
        {"terrain longer than the props", [](Dictionary& d) {
             // Each row is well formed on its own, with two whole numbers, so the length of the
             // list is the only thing wrong.
             Array rows;
             for (int i = 0; i < 5; ++i) rows.push_back(Variant(Array{Variant(1), Variant(0)}));
             d.set(Variant("terrain"), Variant(rows));
         }},
        {"terrain rows out of range or of texts", [](Dictionary& d) {
             d.set(Variant("terrain"), Variant(Array{Variant(Array{Variant(9), Variant(0)}),
                                                     Variant(Array{Variant(-1), Variant(0)}),
                                                     Variant(Array{Variant("1"), Variant(0)})}));
         }},
        {"129 pickups", [](Dictionary& d) {
             Dictionary many;
             // This replaces the staged drops. If it were applied, Medkit0 and Medkit1 would
             // vanish and the Kit nodes would appear, and either would change the picture.
             for (int i = 0; i < 129; ++i) many.set(Variant("Kit" + std::to_string(i)), Variant(Vector2{1, 1}));
             d.set(Variant("drops"), Variant(many));
         }},
        {"pickups with hostile names or points", [](Dictionary& d) {
             // These are added beside the two good medkits, which must stay. The names with a
             // slash would read as node paths, the one of 65 letters is too long, Fresh has a good
             // name but a bad point, and the last key is a number instead of text.
             auto& drops = d[Variant("drops")].get<Dictionary>();
             for (const char* name : {"../Runner", "A/B", "", "9lives", "a b", "%x", "@Medkit"})
                 drops.set(Variant(name), Variant(Vector2{1, 1}));
             drops.set(Variant(std::string(65, 'M')), Variant(Vector2{1, 1}));
             drops.set(Variant("Fresh"), Variant(Vector2{NaN, 1}));
             drops.set(Variant(7), Variant(Vector2{1, 1}));
         }},
        {"enemies with hostile names", [](Dictionary& d) {
             // Every name gets the pose of a real enemy, so the name is the only reason for a
             // refusal.
             auto& enemies = d[Variant("enemies")].get<Dictionary>();
             Variant pose = enemies.entries()[0].second;
             for (const char* name : {"../Runner", "Opponents/X", "", "1abc", "x.y"}) enemies.set(Variant(name), pose);
         }},
        {"an end flag that is 1, not true", [](Dictionary& d) {
             // The other three values are valid, so only the kind of the first is wrong. Accepting
             // 1 as true would show the title, which the count of end titles after the loop would
             // also reveal.
             d.set(Variant("result"), Variant(Array{Variant(1), Variant(true), Variant("Конец"), Variant("Ещё")}));
         }},
        {"respawn entries of the wrong kinds", [](Dictionary& d) {
             d.set(Variant("respawn"), Variant(Array{Variant(Array{Variant(2), Variant("3"), Variant(1.0)}),
                                                     Variant(Array{Variant(double(NaN)), Variant(0.0), Variant(0.0)})}));
         }},
        {"respawn of the wrong shape", [](Dictionary& d) {
             d.set(Variant("respawn"), Variant(Array{Variant(Array{Variant(0)}), Variant(Array{Variant(0.0)})}));
         }},
        {"effects that are not a record", [](Dictionary& d) { d.set(Variant("effects"), Variant("boom")); }},
        // Asset paths: none of these is ever loaded.
        {"a texture climbing out", [](Dictionary& d) { texture(d, "assets/qrv/uk/../ger/ger_sold_running.png"); }},
        {"a texture with a doubled slash", [](Dictionary& d) { texture(d, "assets/qrv/uk//uk_sold_running.png"); }},
        {"a texture with a dot segment", [](Dictionary& d) { texture(d, "assets/qrv/uk/./uk_sold_running.png"); }},
        {"a texture of another scheme", [](Dictionary& d) { texture(d, "user://assets/qrv/uk/uk_sold_running.png"); }},
        {"a texture of a file address", [](Dictionary& d) { texture(d, "file:///etc/passwd"); }},
        {"a texture with a backslash", [](Dictionary& d) { texture(d, "assets/qrv/uk\\uk_sold_running.png"); }},
        {"a texture from the root", [](Dictionary& d) { texture(d, "/assets/qrv/uk/uk_sold_running.png"); }},
        {"a texture that is missing", [](Dictionary& d) { texture(d, "assets/qrv/uk/nowhere.png"); }},
        {"a texture outside the folders", [](Dictionary& d) { texture(d, "assets/qrv/props/medkit.png"); }},
        {"a sound as a texture", [](Dictionary& d) { texture(d, Runner::RIFLE_REPORT); }},
        {"sounds that are hostile or broken", [&](Dictionary& d) {
             // Any sound that got through would raise the Peer's counter, which is part of the
             // compared text. After the bad paths come rows with a good path: a point and a level
             // that are not numbers, a level given as an int, and a row without a level.
             Array audio;
             for (const char* path : {"assets/qrv/sfx/../uk/x.wav", "assets/qrv/sfx//mg08_01.wav", "res://assets/qrv/sfx/none.wav",
                                      "assets/qrv/uk/uk_sold_running.png", "http://assets/qrv/sfx/mg08_01.wav"})
                 audio.push_back(Variant(Array{Variant(path), Variant(at), Variant(-10.0)}));
             audio.push_back(Variant(Array{Variant(wav), Variant(Vector2{NaN, 0}), Variant(-10.0)}));
             audio.push_back(Variant(Array{Variant(wav), Variant(at), Variant(double(NaN))}));
             audio.push_back(Variant(Array{Variant(wav), Variant(at), Variant(-10)}));
             audio.push_back(Variant(Array{Variant(wav), Variant(at)}));
             d.set(Variant("audio"), Variant(audio));
         }},
    };
    // All cases run on the same client without a reset. A record that gets through may therefore
    // make later cases fail too, so the first failure reported is the one to look at.
    for (const Spoil& c : cases) {
        Dictionary spoiled = good;
        c.spoil(spoiled);
        // Spoiled records pass through the codec as well, and wire expects the decoding to
        // succeed. The refusal thus has to come from the battle's own checks and not from a broken
        // encoding.
        client.receive(Peer::wire(spoiled));
        client.frame();
        EXPECT_EQ(picture_of(client), settled) << c.what;
    }
    EXPECT_EQ(client.battle->end_titles.size(), 0u);

    // The same record, unspoiled, still applies: the table's records were refused, not the client.
    Dictionary moved = good;
    move_first_enemy(moved);
    client.receive(Peer::wire(moved));
    EXPECT_NE(picture_of(client), settled);
}

TEST(BattleSnapshot, OnlyPlainPathsUnderTheReplicatedFoldersAreAssets) {
    struct Case {
        const char* path;
        // Whether the path is accepted as a png under either of the two folders the loop tries, uk
        // and crews.
        bool texture;
    };
    // Paths are judged by their text alone here. The least obvious pair: "..png" is a file whose
    // name is a single dot before the extension and is accepted, while ".png" has nothing before
    // the extension and is refused. A folder made of dots is refused whether it has one, two or
    // three.
    const Case cases[] = {
        {"assets/qrv/uk/uk_sold_running.png", true},
        {"res://assets/qrv/uk/uk_sold_running.png", true},
        {"assets/qrv/crews/ger_stat_mg_shoot.png", true},
        {"assets/qrv/uk/rifle/uk_sold_running.png", true},
        {"assets/qrv/uk/", false},
        {"assets/qrv/uk/.png", false},
        {"assets/qrv/uk/nowhere.png", true},  // well-formed, refused later for not existing
        {"assets/qrv/uk/a.PNG", false},
        {"assets/qrv/ukx/a.png", false},
        {"res://res://assets/qrv/uk/a.png", false},
        {"RES://assets/qrv/uk/a.png", false},
        {"assets/qrv/uk/a.png/", false},
        {"assets/qrv/uk/..png", true},
        {"assets/qrv/uk/.../a.png", false},
        {"assets/qrv/uk/./a.png", false},
        {"assets/qrv/uk/../uk/a.png", false},
        {"assets/qrv/uk/%2e%2e/a.png", false},
        {"assets/qrv/uk/a\x01.png", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BattleSnapshot::canonical_asset(c.path, "uk", ".png").has_value() ||
                      BattleSnapshot::canonical_asset(c.path, "crews", ".png").has_value(),
                  c.texture)
            << c.path;
    EXPECT_EQ(*BattleSnapshot::canonical_asset("res://assets/qrv/sfx/mg08_01.wav", "sfx", ".wav"),
              "assets/qrv/sfx/mg08_01.wav");
    // The letters alone use up the whole limit; the 14 characters of the folder and the 4 of the
    // extension put the path 18 over it.
    const std::string long_path = "assets/qrv/uk/" + std::string(BattleSnapshot::MAX_ASSET_PATH, 'a') + ".png";
    EXPECT_FALSE(BattleSnapshot::canonical_asset(long_path, "uk", ".png"));

    // A client looks a path up once: refused paths are remembered, not loaded again and again.
    Peer client(false);
    CoopBattle& sync = client.sync();
    EXPECT_TRUE(sync.allowed_asset("assets/qrv/uk/uk_sold_running.png", "uk", ".png"));
    // The same path is accepted by canonical_asset in the table above. allowed_asset goes further
    // and also wants the file to exist.
    EXPECT_FALSE(sync.allowed_asset("assets/qrv/uk/nowhere.png", "uk", ".png")) << "no such file";
    EXPECT_FALSE(sync.allowed_asset("assets/qrv/sfx/none.wav", "sfx", ".wav"));
    EXPECT_TRUE(sync.allowed_asset(Runner::RIFLE_REPORT, "sfx", ".wav"));
    // A thousand different missing names must not fill the texture cache. It ends with one entry,
    // for the picture that was really loaded.
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(sync.actor_texture("assets/qrv/ger/none" + std::to_string(i) + ".png"), nullptr);
    EXPECT_NE(sync.actor_texture("assets/qrv/ger/ger_sold_running.png"), nullptr);
    EXPECT_EQ(sync.texture_cache.size(), 1u);

    // The length is counted in characters, not bytes. The five letters kept from the second text
    // take ten bytes in UTF-8, and a cut after five bytes would split the third letter.
    EXPECT_EQ(BattleSnapshot::cut_text(std::string(100, 'x'), 80).size(), 80u);
    EXPECT_EQ(BattleSnapshot::cut_text("Жизни закончились, совсем закончились, и больше их нет ни у кого в отряде", 5),
              "Жизни");
}

// 512 enemies and every effects list full: the host cuts the lowest rows until the record fits
// the relay's frame, says so, and the client still takes it.
TEST(BattleSnapshot, TheLargestBattleIsTrimmedToFitTheFrame) {
    // The host gets 20 enemies more than a record may list, so the writer's own cap is exercised
    // before any trimming. The client starts with the default three.
    Peer host(true, BattleSnapshot::MAX_ENEMIES + 20), client(false);
    battle_test::fill_effects(*host.battle->effects, qrv::combat::EffectsRecord::MAX_ROWS);
    for (int i = 0; i < 60; ++i) host.battle->effects->play_sound(Runner::RIFLE_REPORT, {320, 410}, -10.0f);
    EXPECT_EQ(host.sync().audio_events.size(), BattleSnapshot::MAX_AUDIO) << "later sounds are dropped until the next snapshot";

    // The capture has to exist before the host goes live, since the warning is logged while the
    // frame below sends its snapshot.
    qrv::LogCapture log;
    // READY makes the host live, and the next frame sends a snapshot by itself. This runs the real
    // sending path with its trimming and counters, whereas calling snapshot() directly, as done
    // further down, gives the untrimmed record.
    host.coop->packet_received.emit(Relay::READY_PACKET, Variant(int64_t(1)), 1);
    ASSERT_TRUE(host.sync().is_live);
    host.frame();
    ASSERT_EQ(host.sync().get_snapshots_trimmed(), 1);
    EXPECT_EQ(host.sync().get_snapshots_shrunk(), 0) << "trimmed, not emptied";
    const BattleSnapshot::TrimReport& trim = host.sync().get_last_trim();
    EXPECT_GT(trim.bytes_before, Relay::MAX_FRAME);
    EXPECT_LE(trim.bytes_after, CoopBattle::SNAPSHOT_BUDGET);
    ASSERT_FALSE(trim.cuts.empty());
    EXPECT_EQ(trim.cuts.front().list, "effects/cases") << "the lowest rows go first";
    for (const BattleSnapshot::Cut& cut : trim.cuts) EXPECT_NE(cut.list, "enemies");
    EXPECT_TRUE(log.contains(qrv::LogLevel::WARNING, "trimmed"));

    Dictionary record = host.sync().snapshot();
    EXPECT_EQ(record.get("enemies").as_dictionary().size(), BattleSnapshot::MAX_ENEMIES) << "the writer's cap";
    // Trims the record in place, so what is encoded and received below is the shortened one.
    BattleSnapshot::TrimReport again = BattleSnapshot::trim(record, CoopBattle::SNAPSHOT_BUDGET);
    ASSERT_TRUE(again.fits);
    std::vector<uint8_t> bytes = qrv::encode(Variant(record));
    // The extra 1 leaves room for a byte that goes into the frame besides the record.
    EXPECT_LE(bytes.size() + 1, Relay::MAX_FRAME);
    client.receive(Peer::wire(record));
    EXPECT_EQ(client.sync().get_snapshots_matched(), 1);
    EXPECT_EQ(client.battle->opponents_node->get_child_count(), int(BattleSnapshot::MAX_ENEMIES));
}

// The host measures rows as it writes them and trims by those sizes: at every budget the record it
// sends is, byte for byte, the one trimming the whole record as a Dictionary gives, including the
// enemies' cut (the fallen first, then the latest) and a record that cannot fit.
TEST(BattleSnapshot, TrimmingByWrittenSizesSendsTheSameBytesAsTrimmingTheRecord) {
    // The host has exactly as many enemies as a record may hold, so no enemy is missing before
    // trimming and each one absent later was cut by it.
    Peer host(true, BattleSnapshot::MAX_ENEMIES);
    battle_test::fill_effects(*host.battle->effects, qrv::combat::EffectsRecord::MAX_ROWS);
    for (int i = 0; i < 60; ++i) host.battle->effects->play_sound(Runner::RIFLE_REPORT, {320, 410}, -10.0f);
    std::vector<qrv::Node*> enemies = host.battle->opponents_node->get_children();
    // Downs enemies 0, 7, 14 and so on. With the fallen spread over the whole list, cutting them
    // first gives a different record from simply cutting the end, so a mistake in the order shows
    // in the bytes.
    for (size_t i = 0; i < enemies.size(); i += 7)
        if (auto* enemy = dynamic_cast<Rifleman*>(enemies[i])) enemy->vitals.set_downed(true);

    // The budgets lead to different outcomes: at the usual one the effects and other low rows are
    // enough, at 60000 and 20000 enemies have to go too, and at 900 the record does not fit even
    // after all cuts.
    for (size_t budget : {CoopBattle::SNAPSHOT_BUDGET, size_t(60000), size_t(20000), size_t(900)}) {
        SCOPED_TRACE(budget);
        // Queued sounds go out with one snapshot only, so each round adds its own. Their x differs
        // from 0 to 39, so cutting the wrong sound would change the bytes.
        for (int i = 0; i < 40; ++i) host.sync().record_audio(Runner::RIFLE_REPORT, {float(i), 410.0f}, -10.0f);
        qrv::battle::SnapshotRecord record = host.sync().write_snapshot();
        // The Dictionary has to be made before either trim, because both trims change what they
        // work on. From here on the two are shortened independently and compared.
        Dictionary whole = record.to_dictionary();
        ASSERT_EQ(qrv::encode(Variant(whole)), record.encode()) << "untrimmed, the record is its Dictionary";
        // If the record already fitted, both ways would cut nothing and agree without proving
        // anything.
        ASSERT_GT(record.size(), Relay::MAX_FRAME);
        BattleSnapshot::TrimReport expected = BattleSnapshot::trim(whole, budget);
        BattleSnapshot::TrimReport got = record.trim(budget);
        EXPECT_EQ(got.bytes_before, expected.bytes_before);
        EXPECT_EQ(got.bytes_after, expected.bytes_after);
        EXPECT_EQ(got.fits, expected.fits);
        // Stops the test when the numbers of cuts differ, since the loop below indexes both lists
        // by the same i.
        ASSERT_EQ(got.cuts.size(), expected.cuts.size());
        for (size_t i = 0; i < got.cuts.size(); ++i) {
            EXPECT_EQ(got.cuts[i].list, expected.cuts[i].list);
            EXPECT_EQ(got.cuts[i].rows, expected.cuts[i].rows) << got.cuts[i].list;
        }
        const bool enemies_cut = std::any_of(got.cuts.begin(), got.cuts.end(),
                                             [](const BattleSnapshot::Cut& c) { return c.list == "enemies"; });
        // True for 60000, 20000 and 900 and false for the usual budget, which must therefore stay
        // above 60000 for this line to hold.
        EXPECT_EQ(enemies_cut, budget <= 60000);
        EXPECT_EQ(got.fits, budget > 900);
        const std::vector<uint8_t> sent = record.encode();
        // The size reported after trimming is the exact length of the encoded record, not an
        // estimate.
        EXPECT_EQ(sent.size(), got.bytes_after);
        EXPECT_EQ(sent, qrv::encode(Variant(whole)));
    }
}

// The PvP arena online: the capture row and the reserves come across, and a reserve the host
// no longer has goes on the client.
// A battle scene opened as a match of the session would open it, host or client, without a relay.
struct ScenePeer {
    // The root is made a Viewport because the constructor sets its size through as_viewport().
    qrv::Game game{[] {
        qrv::GameOptions o;
        o.make_root = [] { return std::make_unique<qrv::Viewport>("root"); };
        return o;
    }()};
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    Coop* coop = nullptr;

    // Unlike Peer, this loads real scenes by id, so the combat and battle scenes must be
    // registered before open runs. The session is online by then as well, so the battle starts in
    // its role. The two steps at the end let the requested scene become the current one.
    ScenePeer(bool host, std::string_view mode, const std::function<void(Coop&)>& open) {
        game.tree().get_root()->as_viewport()->set_size({1280, 720});
        qrv::shell::PlaceholderScene::register_all(game.registry());
        qrv::combat::register_combat_scenes(game.registry());
        qrv::battle::register_battle_scenes(game.registry());
        game.set_service(std::make_unique<qrv::Input>(game.tree()));
        coop = battle_test::open_menu(game, "battle_snapshot_pvp");
        battle_test::go_online(*coop, host, 2, std::string(mode));
        open(*coop);
        steps(2);
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) game.iterate(1.0 / 60.0);
    }
    // Looked up on every call instead of being stored, so it follows scene changes. It is null
    // while the current scene is no pixel_battle, and arena() and sync() then give null too, which
    // is why tests check them before use.
    qrv::Node2D* level() const {
        auto* frame = dynamic_cast<qrv::combat::pixel_battle*>(game.tree().get_current_scene());
        return frame ? dynamic_cast<qrv::Node2D*>(frame->get_level()) : nullptr;
    }
    qrv::battle::pvp_arena* arena() const { return dynamic_cast<qrv::battle::pvp_arena*>(level()); }
    CoopBattle* sync() const { return level() ? level()->get_node_as<CoopBattle>("CoopBattle") : nullptr; }
    // Meant for the host: tells it that the other side is ready, after which it counts as live.
    void go_live() { coop->packet_received.emit(Relay::READY_PACKET, Variant(int64_t(1)), 1); }
};

struct ArenaPeer : ScenePeer {
    explicit ArenaPeer(bool host)
        : ScenePeer(host, Relay::PVP_MODE, [](Coop& coop) {
              // Teams and weapons are set before the scene is opened, so the arena finds them when
              // it starts. Both have four entries, one for each seat, with the seats taking the
              // two sides in turn.
              coop.teams = {0, 1, 0, 1};
              coop.squad_weapons = {5, 5, 0, 1};
              coop.open_gameplay(qrv::shell::scene_ids::PVP_ARENA);
          }) {}
};

TEST(BattleSnapshot, APvpClientShowsTheHostsCaptureAndReserves) {
    ArenaPeer host(true), client(false);
    ASSERT_NE(host.sync(), nullptr);
    ASSERT_NE(client.sync(), nullptr);
    host.go_live();
    ASSERT_TRUE(host.sync()->is_live);
    // 8.3 * 60 gives 498 steps of a sixtieth of a second, long enough for the first six reserves
    // to have arrived.
    host.steps(int(8.3 * 60));
    ASSERT_EQ(host.arena()->reserves.size(), 6u) << "the first wave of reinforcements";
    // Set after the long run and right before the snapshot, so that no further step can change it
    // on the host.
    host.arena()->capture_progress = 0.7;

    Dictionary record = host.sync()->snapshot();
    EXPECT_TRUE(record.get("enemies").as_dictionary().empty());
    EXPECT_TRUE(record.get("tank").as_array().empty());
    client.coop->packet_received.emit(Relay::SNAPSHOT_PACKET, Variant(Peer::wire(record)), 0);
    ASSERT_EQ(client.sync()->get_snapshots_matched(), 1);
    qrv::battle::pvp_arena* seen = client.arena();
    EXPECT_NEAR(seen->capture_progress, 0.7, 1e-9);
    ASSERT_EQ(seen->reserves.size(), 6u);
    Runner* reserve = seen->reinforcement("Reserve3");
    ASSERT_NE(reserve, nullptr);
    EXPECT_EQ(reserve->team, 1);
    EXPECT_EQ(reserve->get_global_position(), host.arena()->reinforcement("Reserve3")->get_global_position());

    // The step lets the removal finish on the host before the next record is written, which then
    // leaves Reserve0 out.
    host.arena()->remove_reinforcement("Reserve0");
    host.steps(1);
    // A label that is no reserve's is never made.
    Dictionary next = Peer::wire(host.sync()->snapshot());
    // The made-up labels all get the row of a real reserve, so only the label can be at fault. The
    // client must end with 6 - 1 = 5 reserves: one gone and none added.
    auto& reserves = next[Variant("reserves")].get<Dictionary>();
    Variant row = reserves.entries()[0].second;
    for (const char* label : {"Reserve", "Reserve123456789012", "Intruder1", "Reserve-1", "Reserve1x"})
        reserves.set(Variant(label), row);
    client.coop->packet_received.emit(Relay::SNAPSHOT_PACKET, Variant(next), 0);
    client.steps(1);
    EXPECT_EQ(seen->reinforcement("Reserve0"), nullptr);
    EXPECT_EQ(seen->reserves.size(), 5u);
}

// The port with model-rendered infantry: every unit's model row goes across by name and the
// client's units become replicas of them.
TEST(BattleSnapshot, ModelInfantryRowsReachTheClientsUnitsByName) {
    auto open = [](Coop& coop) {
        // Three seats with three different weapons, chosen before the map is loaded.
        coop.squad_weapons = {5, 1, 0};
        coop.load_campaign_map("port_infantry");
    };
    ScenePeer host(true, Relay::COOP_MODE, open), client(false, Relay::COOP_MODE, open);
    auto* level = dynamic_cast<qrv::battle::depot*>(host.level());
    ASSERT_NE(level, nullptr);
    // Without model infantry there would be no rows to compare, so the test stops here if the map
    // did not turn it on.
    ASSERT_TRUE(level->infantry_3d());
    host.go_live();
    host.steps(3);
    Dictionary record = host.sync()->snapshot();
    const Dictionary& rows = record.get("infantry").as_dictionary();
    EXPECT_EQ(rows.size(), 3u + size_t(level->opponents()->get_child_count())) << "the squad and every enemy";
    client.coop->packet_received.emit(Relay::SNAPSHOT_PACKET, Variant(Peer::wire(record)), 0);
    ASSERT_EQ(client.sync()->get_snapshots_matched(), 1);
    auto* seen = dynamic_cast<qrv::battle::depot*>(client.level());
    // Counts the enemies whose model is marked as a replica. The total has to match all enemies
    // and also be above zero, since on a map without enemies 0 would equal 0 and the check would
    // prove nothing.
    int replicas = 0;
    for (qrv::Node* enemy : seen->opponents()->get_children())
        if (auto* art = enemy->get_node_as<qrv::models::campaign_infantry_art>("CampaignInfantry"); art && art->replica)
            ++replicas;
    EXPECT_EQ(replicas, seen->opponents()->get_child_count());
    EXPECT_GT(replicas, 0);
}

}  // namespace
