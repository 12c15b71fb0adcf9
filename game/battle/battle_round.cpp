/*
 * Runs the rules of one battle on top of a Battlefield: lives and return timers by seat, the
 * opening hold, the end, the restart and the medkit drops. A death enters through
 * on_member_died(), which takes a life and then ends the battle, leaves the seat down or starts a
 * timer that count_down() runs out. finish() stops the field and opens the way for restart(),
 * where an online client asks and the authority moves the round on. A seat is an index shared by
 * field_.fighters(), `lives_` and `respawn_times_`, so set_seats() must come before deaths are
 * reported.
 */
#include "game/battle/battle_round.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/node2d.h"
#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/battle/battlefield.h"
#include "game/battle/coop_battle.h"
#include "game/battle/defense.h"
#include "game/battle/destructible_barracks.h"
#include "game/battle/machine_gun.h"
#include "game/combat/ally_rifleman.h"
#include "game/combat/depot_camera.h"
#include "game/combat/gun_effects.h"
#include "game/combat/medkit.h"
#include "game/combat/runner.h"
#include "game/shell/coop.h"
#include "game/shell/core/relay.h"

namespace qrv::battle {

using combat::AllyRifleman;
using combat::Runner;
using shell::Coop;
using shell::Relay;

namespace {

// What every seat member offers, whether a fighter or an AI squadmate.
struct Member {
    Runner* fighter = nullptr;
    AllyRifleman* mate = nullptr;

    explicit Member(Node2D* n) : fighter(dynamic_cast<Runner*>(n)), mate(dynamic_cast<AllyRifleman*>(n)) {}
    // A node that is neither a fighter nor a squadmate counts as downed, and the setters below
    // pass over it.
    bool downed() const { return fighter ? fighter->vitals.downed() : mate ? mate->vitals.downed() : true; }
    void set_invulnerable(bool on) const {
        if (fighter) fighter->vitals.invulnerable = on;
        if (mate) mate->vitals.invulnerable = on;
    }
    void respawn() const {
        if (fighter) fighter->respawn();
        if (mate) mate->respawn();
    }
};

Node* crews_of(Battlefield& field) {
    // A field without the SnapshotSource role has no crews to hold or stop, and callers skip that
    // step on null.
    auto* source = role_of<SnapshotSource>(&field);
    return source ? source->emplacements() : nullptr;
}

}  // namespace

BattleRound::BattleRound(Battlefield& field, Settings s) : settings(std::move(s)), field_(field) {
    // A given seed makes the sequence of crate rolls repeatable; without one each battle rolls
    // differently.
    if (settings.loot_seed)
        loot_.set_seed(*settings.loot_seed);
    else
        loot_.randomize();
    held_ = settings.starts_held;
}

// ---------------------------------------------------------------- seats

void BattleRound::set_seats(int seats, int humans) {
    seats = std::max(0, seats);
    lives_.assign(size_t(seats), settings.max_lives);
    respawn_times_.assign(size_t(seats), 0.0);
    // The inner max keeps the upper limit from falling below 1, which std::clamp does not allow.
    // With no seats the count is still 1.
    humans_ = std::clamp(humans, 1, std::max(1, seats));
}

Node2D* BattleRound::member(int seat) const {
    std::vector<Node2D*> seats = field_.fighters();
    return seat >= 0 && size_t(seat) < seats.size() ? seats[size_t(seat)] : nullptr;
}

int BattleRound::own_seat() const {
    Coop* coop = Coop::of(&field_.battle_root());
    return coop ? coop->seat : 0;
}

std::vector<float> BattleRound::respawn_times() const {
    return {respawn_times_.begin(), respawn_times_.end()};
}

void BattleRound::set_lives(const std::vector<int>& lives) {
    // Seats missing from a short list keep their lives and surplus entries are ignored. The inner
    // max keeps the range valid should max_lives be negative.
    for (size_t i = 0; i < lives_.size() && i < lives.size(); ++i)
        lives_[i] = std::clamp(lives[i], 0, std::max(0, settings.max_lives));
}

void BattleRound::set_respawn_times(const std::vector<float>& times) {
    // A time that is not finite becomes 0, which means no timer is running and so brings nobody
    // back. With a delay of 5, an incoming 7 is cut to 5.
    for (size_t i = 0; i < respawn_times_.size() && i < times.size(); ++i)
        respawn_times_[i] = std::isfinite(times[i]) ? std::clamp(double(times[i]), 0.0, settings.respawn_delay) : 0.0;
}

void BattleRound::release_fire() const {
    if (Input* input = Input::of(field_.battle_root().get_tree())) input->action_release("fire");
}

void BattleRound::on_member_died(int seat) {
    if (finished_ || seat < 0 || size_t(seat) >= lives_.size()) return;
    // Lets go of the local fire action, so a trigger held at the moment of death does not stay
    // pressed. Other seats have no claim on this machine's input.
    if (seat == own_seat()) release_fire();
    const size_t at = size_t(seat);
    // With max_lives at 0 or below no lives are counted, and deaths cannot end the battle here.
    if (settings.max_lives > 0) {
        lives_[at] = std::max(0, lives_[at] - 1);
        bool humans_spent = true;
        // The first `humans_` seats decide the end. With two humans, lives of {0, 1, 3} play on,
        // while {0, 0, 3} end the battle although a squadmate has lives left.
        for (int h = 0; h < humans_ && size_t(h) < lives_.size(); ++h)
            if (lives_[size_t(h)] > 0) humans_spent = false;
        if (humans_spent) {
            // Through the root, which may add to the end.
            if (auto* source = role_of<SnapshotSource>(&field_))
                source->show_restart(settings.lives_spent_title);
            else
                finish(settings.lives_spent_title);
            return;
        }
        // A seat whose lives are spent stays down.
        if (lives_[at] == 0) return;
    }
    if (!settings.seats_return) {
        if (hooks.status_changed) hooks.status_changed();
        return;
    }
    respawn_times_[at] = settings.respawn_delay;
    if (hooks.status_changed) hooks.status_changed();
}

bool BattleRound::count_down(double delta) {
    const int own = own_seat();
    bool counted = false;
    for (size_t seat = 0; seat < respawn_times_.size(); ++seat) {
        double& t = respawn_times_[seat];
        // Zero marks a seat with no timer. `counted` stays false when all seats are idle, so the
        // status hook is not called for nothing.
        if (t <= 0.0) continue;
        counted = true;
        t -= delta;
        // A rest no larger than EPSILON counts as run out, so rounding does not cost another step.
        if (t > EPSILON) continue;
        // Cleared before the respawn, so the next step passes over this seat, and also when no
        // member is found for it.
        t = 0.0;
        if (Node2D* node = member(int(seat))) {
            Member(node).respawn();
            if (int(seat) == own)
                if (combat::DepotCamera* cam = field_.camera()) cam->snap_to_runner();
        }
    }
    if (counted && hooks.status_changed) hooks.status_changed();
    return counted;
}

// ---------------------------------------------------------------- hold

void BattleRound::hold(bool on) {
    held_ = on;
    Coop* coop = Coop::of(&field_.battle_root());
    const bool online = coop && coop->online;
    const int own = own_seat();
    std::vector<Node2D*> seats = field_.fighters();
    for (size_t seat = 0; seat < seats.size(); ++seat) {
        Node2D* node = seats[seat];
        if (!node) continue;
        // Ending the hold does not strip protection from seats that the settings make invulnerable
        // throughout.
        Member(node).set_invulnerable(on || settings.seats_invulnerable);
        // Offline the player's own fighter may keep moving during the hold, though it is
        // invulnerable like the rest. Its physics switch is then left alone both when the hold
        // starts and when it ends.
        const bool spared = settings.hold_spares_solo_player && !online && int(seat) == own;
        if (!spared) node->set_physics_process(!on);
    }
    if (Node* crews = crews_of(field_))
        for (Node* crew : crews->get_children()) crew->set_physics_process(!on);
}

// ---------------------------------------------------------------- end

void BattleRound::bind_end_screen(CanvasLayer* screen, Label* title, Button* button) {
    // Ids are kept in place of pointers, so the getters return null once the interface nodes are
    // freed, and finish() then skips them.
    screen_ = screen ? screen->get_instance_id() : ObjectId();
    title_ = title ? title->get_instance_id() : ObjectId();
    button_ = button ? button->get_instance_id() : ObjectId();
    if (screen) screen->hide();
    // The press goes through the field's restart_battle(), the same way the R key takes in
    // handle_key().
    if (button) button->pressed.connect(&field_.battle_root(), [this] { field_.restart_battle(); });
}

CanvasLayer* BattleRound::end_screen() const {
    return ObjectDB::get_as<CanvasLayer>(screen_);
}

Label* BattleRound::end_title() const {
    return ObjectDB::get_as<Label>(title_);
}

Button* BattleRound::end_button() const {
    return ObjectDB::get_as<Button>(button_);
}

void BattleRound::finish(const std::string& title) {
    // Set first, so a death reported while the field is being stopped takes no life and starts no
    // timer.
    finished_ = true;
    for (Node2D* node : field_.fighters()) {
        if (!node) continue;
        Member m(node);
        if (settings.end_guards_seats) {
            m.set_invulnerable(true);
            if (m.fighter) m.fighter->throws.throw_held = false;
        }
        // Members already down keep their physics steps; those still standing are stopped.
        if (!m.downed()) node->set_physics_process(false);
    }
    if (Node* crews = crews_of(field_))
        for (Node* node : crews->get_children()) {
            auto* crew = dynamic_cast<Defense*>(node);
            // Skips the whole step for a fallen crew, gun included, unless the settings stop
            // fallen crews too.
            if (crew && crew->vitals.downed() && !settings.end_stops_fallen_crews) continue;
            if (crew && crew->machine_gun) crew->machine_gun->cancel();
            node->set_physics_process(false);
        }
    if (settings.end_stops_effects)
        if (combat::GunEffects* effects = field_.gun_effects()) {
            effects->set_physics_process(false);
            effects->set_process(false);
        }
    if (hooks.freeze) hooks.freeze();
    if (Label* label = end_title()) label->set_text(title);
    Button* button = end_button();
    // `stage_cleared` chooses the text here, so it has to be set before finish() is called.
    if (button) button->set_text(stage_cleared ? settings.next_level_text : settings.restart_text);
    if (CanvasLayer* screen = end_screen()) screen->show();
    if (button) button->grab_focus();
}

void BattleRound::restart() {
    if (restarting_ || !finished_) return;
    Coop* coop = Coop::of(&field_.battle_root());
    const bool online = coop && coop->online;
    // A client does not reload anything itself: it sends its round number to the host and waits.
    if (online && !coop->authority) {
        // The relay loses no frame, and the host takes one request a round: a second press would
        // only add frames.
        if (restart_asked_) return;
        restart_asked_ = true;
        coop->send(Relay::REQUEST_PACKET, Variant(coop->epoch));
        return;
    }
    // Set before the hooks and network calls, so a second press during the restart returns at the
    // top.
    restarting_ = true;
    // An empty name means the same map is played again.
    const std::string next_map = stage_cleared ? field_.next_campaign_map() : std::string();
    if (hooks.before_restart) hooks.before_restart();
    release_fire();
    if (online) {
        if (CoopBattle* node = sync()) {
            // The sync node may refuse to advance, and then nothing is loaded here.
            if (!node->advance(next_map)) return;
        } else {
            // Without a sync node the round number is raised by hand. From round 4 a replay sends
            // the plain number 5, and a new map sends an array of 5 and the map's name.
            coop->epoch += 1;
            coop->send(Relay::ADVANCE_PACKET, next_map.empty() ? Variant(coop->epoch)
                                                               : Variant(Array{Variant(coop->epoch), Variant(next_map)}));
        }
    }
    if (!next_map.empty() && coop) {
        coop->load_campaign_map(next_map);
        return;
    }
    if (SceneTree* tree = field_.battle_root().get_tree())
        tree->call_deferred([tree] { tree->reload_current_scene(); });
}

bool BattleRound::handle_key(const InputEvent& event) {
    const auto* key = event.as<InputEventKey>();
    // Repeats from a held key are ignored, so one press acts once. A false result leaves the event
    // to others.
    if (!key || !key->is_pressed() || key->is_echo()) return false;
    // The physical code names the key's place on the keyboard whatever the layout; events without
    // one fall back to the layout's code.
    const Key code = key->physical_keycode != Key::NONE ? key->physical_keycode : key->keycode;
    if (code == Key::R) {
        // Before the end R is not taken, so it cannot restart a running battle.
        if (!finished_) return false;
        field_.restart_battle();
        return true;
    }
    if (code != Key::ESCAPE && !event.is_action_pressed(CANCEL_ACTION)) return false;
    Coop* coop = Coop::of(&field_.battle_root());
    if (!coop) return false;
    switch (settings.escape) {
        case Escape::IGNORED: return false;
        case Escape::LEAVE_BATTLE:
            // A solo hold is the briefing's, which takes Escape itself to skip.
            if (held_ && !coop->online) return false;
            coop->leave_battle();
            return true;
        case Escape::FINISH:
            if (!coop->training) return false;
            coop->finish(settings.escape_text);
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- online

CoopBattle* BattleRound::join_online(const std::function<std::unique_ptr<CoopBattle>()>& make) {
    Coop* coop = Coop::of(&field_.battle_root());
    if (!coop || !coop->online) return nullptr;
    // A second call returns the node already in place, so a round does not get two of them.
    if (CoopBattle* existing = sync()) return existing;
    std::unique_ptr<CoopBattle> node = make ? make() : std::make_unique<CoopBattle>();
    // Set before the node is added, so the field is already known when it enters the tree.
    node->depot = &field_;
    CoopBattle* added = field_.battle_root().add_child(std::move(node));
    sync_ = added->get_instance_id();
    return added;
}

CoopBattle* BattleRound::sync() const {
    return ObjectDB::get_as<CoopBattle>(sync_);
}

bool BattleRound::simulating() const {
    Coop* coop = Coop::of(&field_.battle_root());
    // True when playing offline, with no Coop node, or as the online authority.
    return !coop || !coop->online || coop->authority;
}

// ---------------------------------------------------------------- drops and structures

combat::Medkit* BattleRound::drop_medkit(Vector2 at, std::string_view label, std::optional<int> thrown_team) {
    Node2D* holder = field_.medkit_drops();
    if (!holder) return nullptr;
    SceneTree* tree = holder->get_tree();
    Game* game = tree ? tree->game() : nullptr;
    std::unique_ptr<Node> made;
    if (game && game->registry().has_scene(MEDKIT_SCENE)) made = game->registry().instantiate(MEDKIT_SCENE, *game);
    // The scene may be unregistered or build some other node. The built-in medkit then takes its
    // place, and the static_cast below relies on this check.
    if (!dynamic_cast<combat::Medkit*>(made.get())) made = combat::Medkit::make();
    auto* kit = static_cast<combat::Medkit*>(made.get());
    if (thrown_team) {
        kit->configure_throw(*thrown_team);
        // Kits that are gone or about to go are dropped from the queue first, so they do not use
        // up the limit.
        std::erase_if(thrown_kits_, [](ObjectId id) {
            auto* old = ObjectDB::get_as<combat::Medkit>(id);
            return !old || old->is_queued_for_deletion();
        });
        // Makes room before the new kit is added: with a limit of 3 and 3 lying about, the oldest
        // is freed and the new one brings the count back to 3. A limit of 0 or less means no
        // limit.
        while (settings.max_thrown_medkits > 0 && int(thrown_kits_.size()) >= settings.max_thrown_medkits) {
            if (auto* oldest = ObjectDB::get_as<combat::Medkit>(thrown_kits_.front())) oldest->queue_free();
            thrown_kits_.pop_front();
        }
        thrown_kits_.push_back(kit->get_instance_id());
    }
    kit->set_name(label.empty() ? "Medkit" + std::to_string(next_drop_id_++) : std::string(label));
    // The point is given in world space and has to be turned into the holder's own. `kit` stays
    // valid after the next line, where the holder takes ownership.
    kit->set_position(holder->to_local(at));
    holder->add_child(std::move(made));
    return kit;
}

bool BattleRound::roll_crate_medkit() {
    // The comparison is strict: with a chance of 0.25 a roll of 0.2 gives a kit and 0.25 does not.
    return double(loot_.randf()) < settings.crate_medkit_chance;
}

void BattleRound::watch_barracks(destructible_barracks& barracks, std::function<void(Vector2)> then) {
    // The handler is tied to the battle root but uses `this`, so the round must live as long as
    // that connection.
    barracks.demolished.connect(&field_.battle_root(), [this, then = std::move(then)](Vector2 center) {
        // The explosion is started where the battle is simulated; `then` runs on clients as well.
        if (simulating())
            if (combat::GunEffects* effects = field_.gun_effects()) effects->explode_structure(center);
        if (then) then(center);
    });
}

}  // namespace qrv::battle
