// The battle round every mode stands on, played in a small root of its own: respawn clocks and
// lives, the opening hold, the end freeze and screen, the restart, the numbered and bounded medkit
// drops, the loot draws, the fallen barracks and the keys, each for the settings that change them.
#include "game/battle/battle_round.h"
#include "game/battle/battle_reserves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/render/canvas_layer.h"
#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/battle/battlefield.h"
#include "game/battle/defense.h"
#include "game/battle/destructible_barracks.h"
#include "game/battle/session_fixture.h"
#include "game/combat/ally_rifleman.h"
#include "game/combat/gun_effects.h"
#include "game/combat/medkit.h"
#include "game/combat/runner.h"
#include "game/shell/coop.h"
#include "game/shell/placeholder_scene.h"
#include "game/shell/project_theme.h"

namespace {

using namespace qrv;
using namespace qrv::battle;
using qrv::combat::AllyRifleman;
using qrv::combat::Medkit;
using qrv::combat::Runner;
using qrv::shell::Coop;

// Waits in these tests are counted in steps of this length: 60 make a second, so 300 make the five
// seconds of a respawn.
constexpr double STEP = 1.0 / 60.0;
constexpr const char* SCENE = "test/battle_round";

// Two fighters and a squadmate, a crew, the effects, the drops and the end screen, with a round
// of the settings the test gives; its step runs the respawn clocks as a level's does.
class RoundField : public Node2D, public Battlefield, public SnapshotSource {
  public:
    // Initialised before the members below it and handed `*this`, so at that moment `seats`,
    // `effects` and the screen pointers are not set yet. The round gets the screen and the seat
    // count later, in `_ready`.
    BattleRound round;
    // The index is the seat number: 0 and 1 hold a `Runner`, 2 holds the `AllyRifleman`. The list
    // is empty until `_ready` has filled it, so `local_fighter` and `fighter` must not be called
    // before that.
    std::vector<Node2D*> seats;
    combat::GunEffects* effects = nullptr;
    Node2D* crews = nullptr;
    Defense* crew = nullptr;
    CanvasLayer* screen = nullptr;
    Label* title = nullptr;
    Button* button = nullptr;
    // The three counters record how often the round called its hooks. A reloaded scene is a new
    // field, so they start again from zero there.
    int status_changes = 0;
    int freezes = 0;
    int before_restarts = 0;

    // The hooks are set here, before the node enters a tree, so no call made during `_ready` is
    // missed. They capture `this`, which holds because the round is a member and dies with the
    // field.
    explicit RoundField(BattleRound::Settings settings) : round(*this, std::move(settings)) {
        set_name("RoundField");
        round.hooks.status_changed = [this] { ++status_changes; };
        round.hooks.freeze = [this] { ++freezes; };
        round.hooks.before_restart = [this] { ++before_restarts; };
    }

    Node2D& battle_root() override { return *this; }
    // Goes through `hold`, which also stops seats and crews and makes the seats invulnerable.
    // Tests that want to change just the flag call `round.set_held` instead.
    void set_opening_hold(bool hold) override { round.hold(hold); }
    combat::GunEffects* gun_effects() override { return effects; }
    bool battle_finished() const override { return round.finished(); }
    // This is seat 0 in any session, also when the test plays a client; the session's own seat
    // number is not consulted.
    Runner* local_fighter() override { return dynamic_cast<Runner*>(seats[0]); }
    std::vector<Node2D*> fighters() override { return seats; }
    combat::DepotCamera* camera() override { return nullptr; }
    void restart_battle() override { round.restart(); }
    Node* emplacements() override { return crews; }
    Label* death_title() override { return title; }
    Button* restart_button() override { return button; }
    // Showing the restart screen is the same act as ending the round: `finish` sets the finished
    // state, freezes the field and fills the title and button.
    void show_restart(const std::string& text) override { round.finish(text); }

    // Gives null for seat 2, since the squadmate is no `Runner`. `_ready` relies on this to pick
    // the right `died` signal.
    Runner* fighter(int seat) const { return dynamic_cast<Runner*>(seats[size_t(seat)]); }

  protected:
    // The order matters: the seats must be in the list before their signals are connected, and the
    // screen, title and button must exist before they are bound to the round.
    void _ready() override {
        effects = make_child<combat::GunEffects>();
        for (int seat = 0; seat < 2; ++seat) {
            auto* f = add_child(Runner::make());
            f->set_name("Seat" + std::to_string(seat));
            f->set_position({300.0f + 80.0f * float(seat), 400.0f});
            seats.push_back(f);
        }
        auto* mate = add_child(AllyRifleman::make());
        mate->set_position({460.0f, 400.0f});
        seats.push_back(mate);
        crews = make_child<Node2D>("Emplacements");
        crew = crews->add_child(Defense::make(Defense::Weapon::MG08));
        crew->set_position({900.0f, 300.0f});
        make_child<Node2D>("MedkitDrops");
        screen = make_child<CanvasLayer>("DeathScreen");
        title = screen->make_child<Label>();
        button = screen->make_child<Button>();
        round.bind_end_screen(screen, title, button);
        Coop* coop = Coop::of(this);
        // Three seats take part, but the human count comes from the session, or is 1 without one.
        // That count decides whose last life ends the battle: solo, seat 0 is the one human, and
        // seats 1 and 2 can run out of lives without a defeat.
        round.set_seats(3, coop ? coop->human_count : 1);
        for (int seat = 0; seat < 3; ++seat) {
            // The seat is captured by value because the loop variable is gone by the time a signal
            // fires. For a given seat one of the two casts below succeeds, so one fall reports one
            // death.
            auto died = [this, seat] { round.on_member_died(seat); };
            if (Runner* f = fighter(seat)) f->died.connect(this, died);
            if (auto* a = dynamic_cast<AllyRifleman*>(seats[size_t(seat)])) a->died.connect(this, died);
        }
    }
    // The field drives the clocks, so this guard is what keeps them still while the round is held
    // or over. Without it a seat could return during the briefing or behind the end screen.
    void _physics_process(double delta) override {
        if (round.held() || round.finished()) return;
        round.count_down(delta);
    }
};

// The campaign's and PvP's settings, as their levels give them.
BattleRound::Settings campaign() {
    BattleRound::Settings s;
    s.max_lives = 3;
    s.lives_spent_title = "Жизни закончились";
    s.hold_spares_solo_player = true;
    s.restart_text = "Начать бой заново";
    s.next_level_text = "Следующий уровень";
    s.escape = BattleRound::Escape::LEAVE_BATTLE;
    return s;
}

// Leaves `max_lives` and the crate chance at their defaults, so tests compare with the settings'
// own values rather than with a number.
BattleRound::Settings pvp() {
    BattleRound::Settings s;
    s.starts_held = true;
    s.end_guards_seats = true;
    s.end_stops_fallen_crews = true;
    s.end_stops_effects = true;
    // Both texts are the same, so the button reads alike whether or not `stage_cleared` is set.
    s.restart_text = s.next_level_text = "Новый раунд";
    s.escape = BattleRound::Escape::FINISH;
    s.escape_text = "Вы вышли из тренировки.";
    // A fixed seed makes the loot draws repeat from one session to the next, which the crate loot
    // test depends on.
    s.loot_seed = 1917;
    return s;
}

// A whole game for one test case: engine, theme, input, the menu's session object and the scene
// under test. Members are destroyed in reverse order, so `game` outlives the references and
// pointers into it. The scene factory captures `this`, so a `Session` must stay where it was
// built.
struct Session {
    Game game;
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    Coop* coop = nullptr;
    BattleRound::Settings settings;

    // A test that plays online calls `go_online` after this constructor and before `open`, because
    // the field reads the session's human count in its `_ready`.
    explicit Session(BattleRound::Settings s) : settings(std::move(s)) {
        shell::PlaceholderScene::register_all(game.registry());
        game.set_service(std::make_unique<Input>(game.tree()));
        // The factory copies `settings` each time it runs, so a scene built again by a restart
        // gets the same settings as the first one.
        game.registry().set_scene(SCENE, [this](Game&) -> std::unique_ptr<Node> {
            return std::make_unique<RoundField>(settings);
        });
        coop = battle_test::open_menu(game, "battle_round");
    }
    // One step is run so the requested scene is in place and its `_ready` has filled the seats
    // before a test touches them. The result may be null, so callers check it.
    RoundField* open() {
        EXPECT_TRUE(game.tree().change_scene_to(SCENE));
        steps(1);
        return field();
    }
    // Null when the current scene is not a `RoundField`. The Escape test uses this to see that the
    // game went back to the menu.
    RoundField* field() const { return dynamic_cast<RoundField*>(game.tree().get_current_scene()); }
    void steps(int n) {
        for (int i = 0; i < n; ++i) game.iterate(STEP);
    }
    bool key(Key code) {
        return game.tree().push_input(InputEventKey::make(code, true));
    }
};

// Sends a hit through the member's normal damage path, so its `died` signal reaches the round
// before this returns, with no step needed. An invulnerable member stays up.
void kill(Node2D* member) {
    if (auto* r = dynamic_cast<Runner*>(member)) r->receive_hit(1000.0f, false);
    if (auto* a = dynamic_cast<AllyRifleman*>(member)) a->receive_hit(1000.0f, false);
}

bool downed(Node2D* member) {
    if (auto* r = dynamic_cast<Runner*>(member)) return r->vitals.downed();
    if (auto* a = dynamic_cast<AllyRifleman*>(member)) return a->vitals.downed();
    return false;
}

// Seat 2 with two lives shows the count: the first fall leaves 1 and starts a clock, the second
// leaves 0 and starts none. Seat 0 on the same budget ends the battle instead, as the one human.
// With `max_lives` 0 nothing is counted, and four falls still end in a return.
TEST(BattleRound, AFallenSeatSpendsALifeAndComesBackAfterExactlyFiveSecondsOrStaysDown) {
    struct Case {
        const char* name;
        int max_lives;
        int seat;       // the seat that falls
        int falls;      // how often, each time waiting for its return
        std::vector<int> lives;
        bool back;      // up again after the last fall
        bool finished;  // the battle has ended
    };
    const Case cases[] = {
        {"lives kept", 3, 0, 1, {2, 3, 3}, true, false},
        {"no lives kept", 0, 0, 4, {0, 0, 0}, true, false},
        {"an AI seat's last life", 2, 2, 2, {2, 2, 0}, false, false},
        {"the only human's last life", 2, 0, 2, {0, 2, 2}, false, true},
    };
    for (const Case& c : cases) {
        BattleRound::Settings s = campaign();
        s.max_lives = c.max_lives;
        Session session(s);
        RoundField* f = session.open();
        ASSERT_NE(f, nullptr) << c.name;
        Node2D* member = f->seats[size_t(c.seat)];
        for (int fall = 0; fall < c.falls; ++fall) {
            kill(member);
            // The wait brings the member back so it can fall again. After the last fall there is
            // no wait, so the checks below meet a clock that has not yet moved.
            if (fall + 1 < c.falls) session.steps(300);
        }
        EXPECT_EQ(f->round.lives(), c.lives) << c.name;
        EXPECT_EQ(f->round.finished(), c.finished) << c.name;
        if (c.finished) {
            EXPECT_EQ(f->title->get_text(), "Жизни закончились") << c.name;
            // A finished round runs no clock, so the respawn checks below do not apply to this
            // case.
            continue;
        }
        if (!c.back) {
            EXPECT_DOUBLE_EQ(f->round.respawn_clocks()[size_t(c.seat)], 0.0) << c.name << ": no clock runs";
            // 400 steps are about 6.7 seconds, well past the five a return would take, so a seat
            // still down here is down for good.
            session.steps(400);
            EXPECT_TRUE(downed(member)) << c.name;
            continue;
        }
        EXPECT_DOUBLE_EQ(f->round.respawn_clocks()[size_t(c.seat)], 5.0) << c.name;
        const int changes = f->status_changes;
        // 300 steps of 1/60 leave a residue of the clock; the round counts it as run out.
        session.steps(299);
        EXPECT_TRUE(downed(member)) << c.name;
        EXPECT_GT(f->status_changes, changes) << c.name << ": the overlay follows the clock";
        session.steps(1);
        EXPECT_FALSE(downed(member)) << c.name << ": back on the 300th step";
        EXPECT_DOUBLE_EQ(f->round.respawn_clocks()[size_t(c.seat)], 0.0) << c.name;
    }
}

// These setters take values sent by another peer, so wrong lengths and ranges must do no harm.
// With three seats and three lives, -2 becomes 0, 7 becomes 3, and the third seat keeps its 3.
TEST(BattleRound, APeersLivesAndClocksAreClampedAndANonFiniteClockIsNone) {
    Session session(campaign());
    RoundField* f = session.open();
    ASSERT_NE(f, nullptr);
    f->round.set_lives({-2, 7});
    EXPECT_EQ(f->round.lives(), (std::vector<int>{0, 3, 3})) << "a short list leaves the rest";
    // 9 is cut to the full five seconds, -1 is raised to 0, and the fourth value has no seat. NaN
    // needs care of its own, because its comparisons with either bound are false and a plain clamp
    // would let it through.
    f->round.set_respawn_times({9.0f, std::numeric_limits<float>::quiet_NaN(), -1.0f, 2.0f});
    EXPECT_EQ(f->round.respawn_times(), (std::vector<float>{5.0f, 0.0f, 0.0f})) << "a long list is cut";
}

TEST(BattleRound, TheHoldStopsTheSeatsAndCrewsAndSparesTheSoloPlayerOnlyWhereSet) {
    struct Case {
        const char* name;
        bool spares;
        bool online;
        // True just when the setting spares the solo player and the session is offline; online,
        // the same setting spares nobody.
        bool own_runs;  // this peer's fighter keeps its physics step while held
    };
    const Case cases[] = {
        {"campaign solo", true, false, true},
        {"campaign online", true, true, false},
        {"pvp training", false, false, false},
    };
    for (const Case& c : cases) {
        BattleRound::Settings s = campaign();
        s.hold_spares_solo_player = c.spares;
        Session session(s);
        if (c.online) battle_test::go_online(*session.coop, true, 1, "coop");
        RoundField* f = session.open();
        ASSERT_NE(f, nullptr) << c.name;
        f->set_opening_hold(true);
        EXPECT_TRUE(f->round.held()) << c.name;
        EXPECT_EQ(f->seats[0]->is_physics_processing(), c.own_runs) << c.name;
        EXPECT_FALSE(f->seats[1]->is_physics_processing()) << c.name;
        EXPECT_FALSE(f->seats[2]->is_physics_processing()) << c.name;
        EXPECT_FALSE(f->crew->is_physics_processing()) << c.name;
        // The spared player may move but is still invulnerable, as the stopped seats are.
        EXPECT_TRUE(f->fighter(0)->vitals.invulnerable) << c.name;
        EXPECT_TRUE(dynamic_cast<AllyRifleman*>(f->seats[2])->vitals.invulnerable) << c.name;
        // A held seat takes no hit, and a held round runs no clock.
        kill(f->seats[1]);
        EXPECT_FALSE(downed(f->seats[1])) << c.name;
        // The hit above was refused, so the death is reported by hand to get a clock running.
        // Thirty steps, half a second, then leave it at the full 5.0.
        f->round.on_member_died(1);
        session.steps(30);
        EXPECT_DOUBLE_EQ(f->round.respawn_clocks()[1], 5.0) << c.name;

        f->set_opening_hold(false);
        EXPECT_FALSE(f->fighter(0)->vitals.invulnerable) << c.name;
        EXPECT_TRUE(f->seats[0]->is_physics_processing()) << c.name;
        EXPECT_TRUE(f->crew->is_physics_processing()) << c.name;
    }
    Session held(pvp());
    RoundField* f = held.open();
    EXPECT_TRUE(f->round.held()) << "a PvP round waits from entry";
    f->round.set_held(false);
    EXPECT_FALSE(f->round.held());
    EXPECT_TRUE(f->seats[1]->is_physics_processing()) << "the flag alone";
}

// A fallen seat, a held throw and a fallen crew are set up before the end, because those are the
// things the settings treat differently. Standing seats stop in all cases.
TEST(BattleRound, TheEndFreezesWhatTheSettingsSayAndShowsTheScreenWithTheRightButton) {
    struct Case {
        const char* name;
        BattleRound::Settings settings;
        bool cleared;
        bool seats_guarded;
        bool fallen_crew_stops;
        bool effects_stop;
        const char* button;
    };
    const Case cases[] = {
        {"campaign defeat", campaign(), false, false, false, false, "Начать бой заново"},
        {"campaign cleared", campaign(), true, false, false, false, "Следующий уровень"},
        {"pvp", pvp(), false, true, true, true, "Новый раунд"},
    };
    for (const Case& c : cases) {
        Session session(c.settings);
        RoundField* f = session.open();
        ASSERT_NE(f, nullptr) << c.name;
        // The PvP case starts held, so it is released first; otherwise the end would be tested on
        // a round that was not yet running.
        f->set_opening_hold(false);
        kill(f->seats[1]);
        f->fighter(0)->throws.throw_held = true;
        f->crew->vitals.set_downed(true);
        f->round.stage_cleared = c.cleared;
        EXPECT_FALSE(f->screen->is_visible()) << c.name;
        f->show_restart("Конец");
        EXPECT_TRUE(f->battle_finished()) << c.name;
        EXPECT_EQ(f->freezes, 1) << c.name;
        EXPECT_FALSE(f->seats[0]->is_physics_processing()) << c.name << ": a standing seat stops";
        EXPECT_FALSE(f->seats[2]->is_physics_processing()) << c.name;
        EXPECT_TRUE(f->seats[1]->is_physics_processing()) << c.name << ": a fallen one finishes its fall";
        EXPECT_EQ(f->fighter(0)->vitals.invulnerable, c.seats_guarded) << c.name;
        // Guarding the seats also lets go of a throw in progress, so the flag set above survives
        // just where the seats are not guarded.
        EXPECT_EQ(f->fighter(0)->throws.throw_held, !c.seats_guarded) << c.name;
        EXPECT_EQ(f->crew->is_physics_processing(), !c.fallen_crew_stops) << c.name;
        EXPECT_EQ(f->effects->is_physics_processing(), !c.effects_stop) << c.name;
        EXPECT_TRUE(f->screen->is_visible()) << c.name;
        EXPECT_EQ(f->title->get_text(), "Конец") << c.name;
        EXPECT_EQ(f->button->get_text(), c.button) << c.name;
        EXPECT_TRUE(f->button->has_focus()) << c.name;
        // No clock runs after the end, and a fall no longer counts.
        kill(f->seats[0]);
        EXPECT_EQ(f->round.lives()[0], c.settings.max_lives) << c.name;
        EXPECT_DOUBLE_EQ(f->round.respawn_clocks()[0], 0.0) << c.name;
    }
}

TEST(BattleRound, ARestartComesOnlyAfterTheEndRunsOnceAndStartsTheRoundAfresh) {
    Session session(campaign());
    RoundField* f = session.open();
    ASSERT_NE(f, nullptr);
    f->round.restart();
    session.steps(2);
    EXPECT_EQ(session.field(), f) << "nothing before the end";
    EXPECT_FALSE(f->round.restarting());

    kill(f->seats[0]);
    // Odd values are put in so that the 3, 3, 3 found after the reload can come only from a fresh
    // round, not from lives carried over.
    f->round.set_lives({1, 2, 0});
    f->round.stage_cleared = false;
    f->show_restart("Жизни закончились");
    // The id is kept because the reload frees the field. After that `f` dangles, while the id can
    // still be looked up and gives null.
    const ObjectId ended = f->get_instance_id();
    // The field connects nothing to this signal itself; `bind_end_screen` is what makes a press
    // start the restart.
    f->button->pressed.emit();
    EXPECT_TRUE(f->round.restarting());
    EXPECT_EQ(f->before_restarts, 1);
    f->button->pressed.emit();  // again while the reload is pending
    f->round.restart();
    EXPECT_EQ(f->before_restarts, 1);
    session.steps(2);
    EXPECT_EQ(ObjectDB::get(ended), nullptr) << "the scene reloaded";
    RoundField* again = session.field();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->round.finished());
    EXPECT_FALSE(again->round.restarting());
    EXPECT_EQ(again->round.lives(), (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(again->round.respawn_times(), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(again->screen->is_visible());
    EXPECT_EQ(session.coop->epoch, 1) << "solo, the session's round stays";
}

// The client may ask repeatedly but keeps its scene, its epoch and its `before_restart` hook
// untouched, since the host decides when the round moves on. The host moves its epoch from 1 to 2
// inside `restart` itself, and the scene follows during the next steps.
TEST(BattleRound, AnOnlineClientOnlyAsksForTheRestartAndAHostWithoutItsNodeAdvancesTheRound) {
    Session client(pvp());
    battle_test::go_online(*client.coop, false, 2, "pvp");
    RoundField* f = client.open();
    ASSERT_NE(f, nullptr);
    f->show_restart("Немцы захватили танк");
    f->round.restart();
    f->round.restart();
    client.steps(2);
    EXPECT_EQ(client.field(), f) << "a client waits for the host's advance";
    EXPECT_FALSE(f->round.restarting());
    EXPECT_TRUE(f->round.restart_asked());
    EXPECT_EQ(f->before_restarts, 0);
    EXPECT_EQ(client.coop->epoch, 1);

    Session host(pvp());
    battle_test::go_online(*host.coop, true, 2, "pvp");
    RoundField* h = host.open();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->round.sync(), nullptr) << "this root made no replication node";
    h->show_restart("Британцы захватили танк");
    h->round.restart();
    EXPECT_EQ(host.coop->epoch, 2);
    host.steps(2);
    EXPECT_NE(host.field(), h);
}

TEST(BattleRound, DropsAreNumberedFromZeroLabelledOnesKeepTheirNameAndThrownOnesAreBounded) {
    Session session(pvp());
    RoundField* f = session.open();
    ASSERT_NE(f, nullptr);
    Node2D* drops = f->medkit_drops();
    ASSERT_NE(drops, nullptr);
    // The parent is moved off the origin so that a mix-up of coordinates would show: the drop at
    // (100, 100) must end at (90, 80) within it.
    drops->set_position({10.0f, 20.0f});
    Medkit* first = f->round.drop_medkit({100.0f, 100.0f});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_name(), "Medkit0");
    EXPECT_FALSE(first->is_thrown());
    EXPECT_EQ(first->get_position(), Vector2(90.0f, 80.0f)) << "placed in the drops' own coordinates";
    EXPECT_EQ(f->round.drop_medkit({0, 0}, "BaseMedkit1")->get_name(), "BaseMedkit1");
    EXPECT_EQ(f->round.next_drop_id(), 1) << "a labelled drop takes no number";

    // Thrown kits that nobody needed: past the bound the oldest goes, the plain pickups stay.
    const int bound = BattleRound::MAX_THROWN_MEDKITS;
    for (int i = 0; i < bound + 2; ++i) {
        // Giving a source team is what makes a kit count as thrown. They land far from the seats
        // and 40 apart, so nobody picks one up and spoils the count. Number 0 is taken, so these
        // are `Medkit1` up to `Medkit` plus bound + 2.
        Medkit* kit = f->round.drop_medkit({2000.0f + 40.0f * float(i), 2000.0f}, {}, 1);
        ASSERT_NE(kit, nullptr);
        EXPECT_TRUE(kit->is_thrown());
        EXPECT_EQ(kit->get_source_team(), 1);
    }
    // A step passes before counting, so that kits removed at the end of a frame are really gone.
    // Two over the bound means numbers 1 and 2 went, though the plain `Medkit0` is older than
    // both.
    session.steps(1);
    int thrown = 0;
    for (Node* child : drops->get_children())
        if (auto* kit = dynamic_cast<Medkit*>(child); kit && kit->is_thrown()) ++thrown;
    EXPECT_EQ(thrown, bound);
    EXPECT_EQ(drops->get_node_or_null("Medkit1"), nullptr) << "the oldest thrown kits went";
    EXPECT_EQ(drops->get_node_or_null("Medkit2"), nullptr);
    EXPECT_NE(drops->get_node_or_null("Medkit3"), nullptr);
    EXPECT_NE(drops->get_node_or_null("Medkit" + std::to_string(bound + 2)), nullptr);
    EXPECT_NE(drops->get_node_or_null("Medkit0"), nullptr);
    EXPECT_NE(drops->get_node_or_null("BaseMedkit1"), nullptr);
}

TEST(BattleRound, CrateLootFollowsTheChanceAndASeedGivesTheSameDraws) {
    // Each call opens a session of its own, so the generator starts from the seed again. Two runs
    // within one round would continue the sequence and differ.
    auto draws = [](BattleRound::Settings s) {
        Session session(std::move(s));
        RoundField* f = session.open();
        std::vector<bool> out;
        for (int i = 0; i < 64; ++i) out.push_back(f->round.roll_crate_medkit());
        return out;
    };
    const std::vector<bool> seeded = draws(pvp());
    EXPECT_EQ(draws(pvp()), seeded);
    const long drops = std::count(seeded.begin(), seeded.end(), true);
    // The limits are wide on purpose of the check: 6 to 39 hits in 64 draws rule out a chance that
    // is stuck near none or near all.
    EXPECT_GT(drops, 5);
    EXPECT_LT(drops, 40);
    BattleRound::Settings never = pvp();
    never.crate_medkit_chance = 0.0;
    const std::vector<bool> none = draws(never);
    EXPECT_EQ(std::count(none.begin(), none.end(), true), 0);
}

TEST(BattleRound, AFallenBarracksIsBlastedWhereThePeerSimulatesAndReportedEverywhere) {
    for (bool host : {true, false}) {
        Session session(campaign());
        battle_test::go_online(*session.coop, host, 2, "coop");
        RoundField* f = session.open();
        ASSERT_NE(f, nullptr);
        auto* barracks = f->add_child(destructible_barracks::make(destructible_barracks::MaterialStyle::WOOD));
        int blasts = 0;
        std::vector<Vector2> reported;
        f->effects->explosion_started.connect([&blasts](Vector2, float) { ++blasts; });
        f->round.watch_barracks(*barracks, [&reported](Vector2 at) { reported.push_back(at); });
        // The signal is emitted directly, so no damage has to be dealt. Both peers report the
        // place, but the explosion is started by the host alone.
        barracks->demolished.emit(Vector2{50.0f, 60.0f});
        EXPECT_EQ(blasts, host ? 1 : 0);
        EXPECT_EQ(reported, (std::vector<Vector2>{{50.0f, 60.0f}}));
    }
}

TEST(BattleRound, RRestartsOnlyAfterTheEndAndEscapeLeavesAsTheModeSays) {
    {
        Session session(campaign());
        RoundField* f = session.open();
        // The return value says whether the round took the key. R does the same as the restart
        // button, so it is refused until the round has ended.
        EXPECT_FALSE(f->round.handle_key(*InputEventKey::make(Key::R, true))) << "R before the end";
        f->show_restart("Жизни закончились");
        EXPECT_TRUE(f->round.handle_key(*InputEventKey::make(Key::R, true)));
        EXPECT_TRUE(f->round.restarting());
    }
    struct Case {
        const char* name;
        BattleRound::Settings settings;
        bool training;
        bool held;
        // Serves two checks: whether the key was taken, and whether the battle was left for the
        // menu. Escape must do both or neither.
        bool taken;
        const char* status;
    };
    BattleRound::Settings ignored = campaign();
    ignored.escape = BattleRound::Escape::IGNORED;
    const Case cases[] = {
        {"campaign in battle", campaign(), false, false, true, ""},
        {"campaign during the briefing", campaign(), false, true, false, ""},
        {"training", pvp(), true, false, true, "Вы вышли из тренировки."},
        {"training held", pvp(), true, true, true, "Вы вышли из тренировки."},
        {"finish outside training", pvp(), false, false, false, ""},
        {"ignored", ignored, false, false, false, ""},
    };
    for (const Case& c : cases) {
        Session session(c.settings);
        RoundField* f = session.open();
        ASSERT_NE(f, nullptr) << c.name;
        session.coop->training = c.training;
        // Sets the state for the cases both ways: it also releases the PvP round, which would
        // otherwise still be held from entry. A hold blocks leaving in the campaign but not in
        // training.
        f->round.set_held(c.held);
        // Clears what opening the session may have left, so any text found afterwards was set by
        // Escape.
        session.coop->update_status("");
        EXPECT_EQ(f->round.handle_key(*InputEventKey::make(Key::ESCAPE, true)), c.taken) << c.name;
        session.steps(2);
        EXPECT_EQ(session.field() == nullptr, c.taken) << c.name << ": back to the menu";
        if (c.taken) {
            EXPECT_EQ(session.game.tree().get_current_scene_id(), Coop::MENU) << c.name;
        }
        EXPECT_EQ(session.coop->status, c.status) << c.name;
    }
}

TEST(BattleReserves, LabelsCountTheLivingBySideAndTheFallenGoAfterTheirTime) {
    Session session(pvp());
    RoundField* f = session.open();
    ASSERT_NE(f, nullptr);
    BattleReserves reserves;
    std::vector<ObjectId> released;
    reserves.released = [&released](ObjectId id) { released.push_back(id); };
    std::vector<Runner*> soldiers;
    for (int i = 0; i < 4; ++i) {
        Runner* soldier = f->add_child(Runner::make());
        // The sides alternate: soldiers 0 and 2 stand on side 0, soldiers 1 and 3 on side 1.
        soldier->configure_team(i % 2);
        const std::string label = reserves.next_label();
        EXPECT_EQ(label, "Reserve" + std::to_string(i));
        reserves.add(label, *soldier);
        soldiers.push_back(soldier);
    }
    EXPECT_EQ(reserves.find("Reserve2"), soldiers[2]);
    EXPECT_EQ(reserves.find("Reserve9"), nullptr);
    EXPECT_EQ(reserves.living(0), 2);
    EXPECT_EQ(reserves.living(1), 2);

    // One falls: it counts no more at once and goes once it has lain long enough.
    soldiers[0]->receive_hit(1000.0f, false);
    // The age is written by hand and no step runs, so the limit can be tested exactly: 1.0 is
    // below 2.2 and the soldier stays, while 2.2 equals it and he goes. The living count is {1, 2}
    // both times, since a fallen soldier stops counting at once.
    soldiers[0]->state.down_age = 1.0f;
    EXPECT_EQ(reserves.clear_fallen(2.2f), (std::array<int, 2>{1, 2}));
    EXPECT_EQ(reserves.size(), 4u);
    soldiers[0]->state.down_age = 2.2f;
    EXPECT_EQ(reserves.clear_fallen(2.2f), (std::array<int, 2>{1, 2}));
    EXPECT_EQ(reserves.size(), 3u);
    EXPECT_EQ(released, (std::vector<ObjectId>{soldiers[0]->get_instance_id()}));
    // The soldier is only marked for deletion, and no step follows in this test, so the pointer
    // can still be read here.
    EXPECT_TRUE(soldiers[0]->is_queued_for_deletion());

    // Removal by label also calls `released`, even for a living soldier. The second try finds
    // nothing and calls nothing, so the list of ids grows from one to two.
    EXPECT_TRUE(reserves.remove("Reserve3"));
    EXPECT_FALSE(reserves.remove("Reserve3"));
    EXPECT_EQ(released.size(), 2u);
    std::vector<std::string> labels;
    for (const auto& [label, soldier] : reserves.list()) labels.push_back(label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Reserve1", "Reserve2"})) << "in creation order";
    EXPECT_EQ(reserves.next_label(), "Reserve4") << "a freed label is not given again";
    // Reaches just the soldiers still listed, which are now numbers 1 and 2.
    reserves.stop_all();
    EXPECT_FALSE(soldiers[1]->is_physics_processing());
    EXPECT_FALSE(soldiers[2]->is_physics_processing());
}

}  // namespace
