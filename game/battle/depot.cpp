/*
 * Runs a battle level from set-up to its end. The first _ready finds the scene's nodes, builds the
 * squad, places crews and guards and connects their signals. Each physics step then refreshes the
 * routes and, unless the round is held or finished, counts down respawns, aims the tank at the
 * nearest living member and releases waves. Lives, respawns and the end screen belong to the
 * BattleRound, which calls back through hooks. Stage number and crew layout live in a Progress
 * service on the Game, so a cleared stage can hand them to the next set-up.
 */
#include "game/battle/depot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/core/log.h"
#include "engine/physics/character_body2d.h"
#include "engine/physics/collision_polygon2d.h"
#include "engine/physics/physics_world2d.h"
#include "engine/physics/static_body2d.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/shader_material.h"
#include "engine/render/sprite2d.h"
#include "engine/render/tile_map_layer.h"
#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "engine/scene/input_map.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/battle/barbed_wire.h"
#include "game/battle/coop_battle.h"
#include "game/battle/defense.h"
#include "game/battle/depot_opening.h"
#include "game/battle/destructible_barracks.h"
#include "game/battle/destructible_crates.h"
#include "game/battle/explosive_barrel.h"
#include "game/battle/machine_gun.h"
#include "game/battle/tank_boss.h"
#include "game/battle/wire_pixel_material.h"
#include "game/combat/ally_rifleman.h"
#include "game/combat/battle_occlusion.h"
#include "game/combat/depot_camera.h"
#include "game/combat/gun_effects.h"
#include "game/combat/medkit.h"
#include "game/combat/rifleman.h"
#include "game/combat/runner.h"
#include "game/combat/sandbag_cover.h"
#include "game/battle/campaign_rifleman.h"
#include "game/models/campaign_infantry_art.h"
#include "game/models/gear.h"
#include "game/models/model_catalog.h"
#include "game/models/port_sniper_art.h"
#include "game/shell/core/arena.h"
#include "game/shell/coop.h"
#include "game/shell/core/relay.h"
#include "engine/input/input.h"

namespace qrv::battle {

using combat::AllyRifleman;
using combat::Rifleman;
using combat::Runner;
using combat::SandbagCover;
using shell::Arena;
using shell::Coop;

namespace {

// The pattern must hold exactly one int conversion. It is copied into a std::string because a
// string_view need not end in a null, and snprintf cuts a result longer than 159 characters.
std::string format_int(std::string_view pattern, int value) {
    char text[160];
    std::snprintf(text, sizeof text, std::string(pattern).c_str(), value);
    return text;
}

// What every squad member offers, whether a fighter or an AI squadmate.
struct Member {
    Node2D* node = nullptr;
    Runner* fighter = nullptr;
    AllyRifleman* mate = nullptr;

    // A dynamic_cast that fails, or starts from null, gives null, so at most the matching pointer
    // is set and the methods below can be called on either kind of member.
    explicit Member(Node2D* n)
        : node(n), fighter(dynamic_cast<Runner*>(n)), mate(dynamic_cast<AllyRifleman*>(n)) {}
    // A node that is neither kind counts as downed, which keeps it out of the target searches and
    // range checks.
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

// Called from the depot's initializer list, so it builds the settings from constants only and must
// not need a depot whose members exist already.
BattleRound::Settings campaign_round() {
    BattleRound::Settings s;
    s.max_lives = depot::MAX_LIVES;
    s.respawn_delay = depot::RESPAWN_DELAY;
    s.lives_spent_title = depot::LIVES_SPENT_TEXT;
    s.hold_spares_solo_player = true;
    s.restart_text = depot::RESTART_TEXT;
    s.next_level_text = depot::NEXT_LEVEL_TEXT;
    s.escape = BattleRound::Escape::LEAVE_BATTLE;
    s.crate_medkit_chance = depot::CRATE_MEDKIT_CHANCE;
    return s;
}

}  // namespace

// ---------------------------------------------------------------- class-level progress

depot::Progress::Progress() {
    // Seeded once per Progress object; later shuffles go on drawing from the same generator.
    generator.randomize();
}

// Created on first use and owned by the Game, not by the level, so the stage number and crew order
// stay in place when the level node is replaced.
depot::Progress& depot::progress(Game& game) {
    if (Progress* p = game.service<Progress>()) return *p;
    return *game.set_service(std::make_unique<Progress>());
}

depot::depot() : Node2D("depot"), round(*this, campaign_round()), paths(*this) {
    // One human is a provisional count; assemble_squad sets the real one once the Coop node can be
    // asked. The hooks capture this, which holds because round and paths are members and go with
    // the depot.
    round.set_seats(SEATS, 1);
    round.hooks.status_changed = [this] { update_respawn_status(); };
    round.hooks.freeze = [this] { freeze_opponents(); };
    // The round calls this before it restarts, so the new stage number and crew order are stored
    // by the time the next set-up reads them.
    round.hooks.before_restart = [this] { advance_stage(); };
    paths.bounds_source = [this] { return path_bounds(); };
}

depot::~depot() = default;

// Outside a tree or without a Game there is no progress to read, and the level counts as stage 1.
int depot::stage_number() const {
    SceneTree* tree = get_tree();
    Game* game = tree ? tree->game() : nullptr;
    return game ? progress(*game).stage_number : 1;
}

void depot::set_stage_number(int stage) {
    SceneTree* tree = get_tree();
    // Stages start at 1, so 0 or a negative value is stored as 1. Without a Game the call does
    // nothing.
    if (Game* game = tree ? tree->game() : nullptr) progress(*game).stage_number = std::max(1, stage);
}

const std::vector<int>& depot::emplacement_order() const {
    // The static empty list gives the returned reference something lasting to point to when there
    // is no Game.
    static const std::vector<int> none;
    SceneTree* tree = get_tree();
    Game* game = tree ? tree->game() : nullptr;
    return game ? progress(*game).emplacement_order : none;
}

Node2D* depot::squad_member(int seat) const {
    if (seat < 0 || seat >= SEATS) return nullptr;
    // Members are held as object ids and looked up at each call, so every caller has to be ready
    // for null, also for a seat within range.
    return ObjectDB::get_as<Node2D>(members_[size_t(seat)]);
}

combat::Runner* depot::local_fighter() {
    Coop* coop = Coop::of(this);
    // Gives null when this peer's seat is empty or held by an AI squadmate, since only a Runner
    // passes the cast. Without a Coop node the seat is 0.
    return dynamic_cast<Runner*>(squad_member(coop ? coop->seat : 0));
}

std::vector<Node2D*> depot::fighters() {
    std::vector<Node2D*> out;
    // Empty seats stay in the list as null, so an index in the result is still the seat number.
    for (int i = 0; i < SEATS; ++i) out.push_back(squad_member(i));
    return out;
}

std::array<int, depot::SEATS> depot::seat_lives() const {
    std::array<int, SEATS> out{};
    // Copies up to the shorter of the two lengths; a seat the round does not hold reads 0.
    for (size_t i = 0; i < out.size() && i < round.lives().size(); ++i) out[i] = round.lives()[i];
    return out;
}

std::array<double, depot::SEATS> depot::seat_respawn_times() const {
    std::array<double, SEATS> out{};
    for (size_t i = 0; i < out.size() && i < round.respawn_clocks().size(); ++i) out[i] = round.respawn_clocks()[i];
    return out;
}

void depot::set_lives(const std::vector<int>& lives) {
    round.set_lives(lives);
}

std::vector<float> depot::respawn_times() const {
    return round.respawn_times();
}

void depot::set_respawn_times(const std::vector<float>& times) {
    round.set_respawn_times(times);
}

// ---------------------------------------------------------------- set-up

void depot::_ready() {
    // A second _ready must not repeat the set-up, which would connect the signals twice and add
    // another set of guards and sentries.
    if (set_up_) return;
    set_up_ = true;
    setup();
}

void depot::find_contract_nodes() {
    runner = get_node_as<Runner>("Runner");
    // Taken as a plain Node2D because seat 1 may hold an AI squadmate or, with two humans, a
    // fighter.
    ally = get_node_as<Node2D>("Ally");
    opponents_ = get_node_as<Node2D>("Opponents");
    medkit_drops_ = get_node_as<Node2D>("MedkitDrops");
    emplacements_ = get_node_as<Node2D>("Emplacements");
    effects = get_node_as<combat::GunEffects>("GunEffects");
    tank_ = get_node_as<tank_boss>("Tank");
    opening = get_node_or_null("Opening");
    death_screen = get_node_as<CanvasLayer>("DeathScreen");
    respawn_status = get_node_as<CanvasLayer>("RespawnStatus");
    respawn_message = get_node_as<Label>("RespawnStatus/Top/Panel/Message");
    battle_camera = nullptr;
    // The camera is found by type rather than by name: the first direct child that is a
    // DepotCamera wins.
    for (Node* child : get_children())
        if (auto* cam = dynamic_cast<combat::DepotCamera*>(child)) {
            battle_camera = cam;
            break;
        }
}

// The order matters: the nodes are looked up first, and the squad is assembled before any enemy is
// made, because register_opponent copies the ids of seats 1 and up into each rifleman.
void depot::setup() {
    find_contract_nodes();
    const bool sim = simulating();
    Coop* coop = Coop::of(this);
    const bool online = coop && coop->online;

    // Occlusion silhouettes.
    make_child<combat::BattleOcclusion>();
    // The squad.
    assemble_squad();
    // The end screen; its button restarts.
    round.bind_end_screen(death_screen, get_node_as<Label>("DeathScreen/Shade/Center/Panel/Content/Title"),
                          get_node_as<Button>("DeathScreen/Shade/Center/Panel/Content/Restart"));
    if (respawn_status) respawn_status->hide();
    // The tank.
    if (tank_) {
        tank_->configure(runner, effects);
        tank_->attacked.connect(this, [this] { on_tank_attacked(); });
        tank_->defeated.connect(this, [this] { on_tank_defeated(); });
    }
    // The crews.
    if (emplacements_) {
        if (infantry_3d_) {
            for (Node* crew : emplacements_->get_children()) {
                // remove_child hands over ownership, so reset destroys the crew here. With model
                // infantry the loop below therefore finds no crew to configure.
                std::unique_ptr<Node> gone = emplacements_->remove_child(crew);
                gone.reset();
            }
        } else {
            // Crews move to this stage's places before the prop footprints are added further down.
            place_emplacements();
        }
        for (Node* child : emplacements_->get_children()) {
            auto* crew = dynamic_cast<Defense*>(child);
            if (!crew) continue;
            // No team is passed, so the crew gets the default of -1, which Defense does not treat
            // as British.
            crew->configure(effects);
            crew->defeated.connect(this, [this] {
                // A crew's fall does not win the stage by itself, as check_victory looks only at
                // the tank, but the routes have to be worked out again.
                check_victory();
                invalidate_paths();
            });
        }
    }
    // Blockers.
    add_boundaries();
    add_water_barriers();
    add_prop_footprints();
    // Guards.
    place_sentries();
    place_square_guards();
    // Props.
    SceneTree* tree = get_tree();
    for (Node* n : tree->get_nodes_in_group(barbed_wire::GROUP))
        if (auto* wire = dynamic_cast<barbed_wire*>(n)) {
            wire->passability_changed.connect(this, [this] { invalidate_paths(); });
            // The wire artwork takes the material from WirePixelMaterial::of, the same source
            // handle_key uses when the number keys change pixel size and strength.
            if (Sprite2D* art = wire->get_node_as<Sprite2D>("Artwork"))
                art->set_material(WirePixelMaterial::of(*this));
        }
    for (Node* n : tree->get_nodes_in_group(explosive_barrel::GROUP))
        if (auto* barrel = dynamic_cast<explosive_barrel*>(n))
            barrel->detonated.connect(this, [this](Vector2 c) { on_barrel_detonated(c); });
    for (Node* n : tree->get_nodes_in_group(destructible_crates::GROUP))
        if (auto* crates = dynamic_cast<destructible_crates*>(n))
            crates->broken.connect(this, [this](Vector2 c) { on_crates_broken(c); });
    // Thrown medkits.
    if (sim && effects)
        effects->medkit_landed.connect(this, [this](Vector2 at, int team) { round.drop_medkit(at, {}, team); });
    // Barracks.
    barracks_.clear();
    if (Node* holder = get_node_or_null("Barracks"))
        for (Node* child : holder->get_children())
            if (auto* b = dynamic_cast<destructible_barracks*>(child)) {
                // The order of the children is kept, since release_wave_tick rotates through this
                // list to choose which barracks starts a wave.
                barracks_.push_back(b);
                round.watch_barracks(*b, [this](Vector2 c) { on_barracks_demolished(c); });
            }
    // Counts down in on_barracks_demolished; at 0 update_battle releases no more waves.
    open_barracks = int(barracks_.size());
    // Online: the replication node holds the battle until every seat is ready.
    if (online) {
        // Online play skips the opening even when play_opening is set; only the offline branch
        // starts it.
        coop_battle = round.join_online();
    } else if (play_opening) {
        if (auto* briefing = dynamic_cast<depot_opening*>(opening)) briefing->start_opening(*this);
    }
}

void depot::assemble_squad() {
    Coop* coop = Coop::of(this);
    SceneTree* tree = get_tree();
    Game* game = tree ? tree->game() : nullptr;
    // A new campaign starts its progress again.
    if (coop && coop->fresh_campaign && game) {
        // Must run before place_emplacements, which reads the order. An emptied order makes the
        // crews stand where the scene put them, and clearing the flag keeps later levels of the
        // same campaign from resetting again.
        Progress& p = progress(*game);
        p.stage_number = 1;
        p.emplacement_order.clear();
        coop->fresh_campaign = false;
    }
    // Keeps the count between 1 and SEATS; without a Coop node there is one human.
    const int humans = coop ? std::clamp(coop->human_count, 1, SEATS) : 1;
    round.set_seats(SEATS, humans);
    // The seat-1 spawn point; with two humans seat 1 is a new fighter there.
    Vector2 spawn = ally ? ally->get_position() : (runner ? runner->get_position() + Vector2{-60, 40} : Vector2{});
    // The spawn point was read above because the next branch may destroy the placed ally. With no
    // ally and the runner at (300, 200), seat 1 starts at (240, 240).
    Node2D* seat1 = ally;
    if (humans > 1 || !ally) {
        if (ally) {
            // Out of the tree before the new member takes the name, so the name stays exact.
            std::unique_ptr<Node> old = remove_child(ally);
            old.reset();
            ally = nullptr;
        }
        seat1 = make_member(1, spawn);
        ally = seat1;
    } else if (ally) {
        // A squadmate placed by the scene gets the same draw order and collision layer that
        // make_member gives to members it creates.
        ally->set_z_index(2);
        if (auto* body = dynamic_cast<CollisionObject2D*>(ally)) body->set_collision_layer(TEAMMATE_LAYER);
    }
    // Seat 2 beside it.
    Node2D* seat2 = make_member(2, spawn + SUPPORT_OFFSET);
    // The ids must be stored before the loops below, as equip_member and add_infantry_art find
    // their node through squad_member.
    members_[0] = runner ? runner->get_instance_id() : ObjectId();
    members_[1] = seat1 ? seat1->get_instance_id() : ObjectId();
    members_[2] = seat2 ? seat2->get_instance_id() : ObjectId();
    // Events, loadouts and, with model infantry, every member's model art.
    for (int seat = 0; seat < SEATS; ++seat) equip_member(seat);
    // Comes after the loadouts, because the art is chosen from the weapon id the member carries by
    // then.
    if (infantry_3d_)
        for (int seat = 0; seat < SEATS; ++seat) add_infantry_art(seat);
    // The camera follows this peer's fighter.
    if (battle_camera) {
        // The camera is bound last, once the seats are final, and snapped so that it does not
        // begin the battle on another spot.
        Node2D* own = squad_member(coop ? coop->seat : 0);
        battle_camera->set_runner(own);
        battle_camera->snap_to_runner();
    }
}

Node2D* depot::make_member(int seat, Vector2 at) {
    Coop* coop = Coop::of(this);
    const int humans = coop ? coop->human_count : 1;
    SceneTree* tree = get_tree();
    Game* game = tree ? tree->game() : nullptr;
    std::unique_ptr<Node> made;
    // Seats below the human count get a player's fighter and the others an AI squadmate: with two
    // humans, seats 0 and 1 are fighters and seat 2 is a squadmate.
    if (game) made = game->registry().instantiate(seat < humans ? RUNNER_SCENE : ALLY_SCENE, *game);
    // Without a Game, or when the registry yields nothing, the member is built directly by its
    // class.
    if (!made) {
        if (seat < humans) made = Runner::make();
        else made = AllyRifleman::make();
    }
    auto* node = dynamic_cast<Node2D*>(made.get());
    if (!node) return nullptr;
    // The name is set before the node enters the tree. Seat 1 takes "Ally", the name
    // find_contract_nodes looks up.
    node->set_name(seat == 1 ? "Ally" : "Support");
    node->set_position(at);
    node->set_z_index(2);
    if (auto* body = dynamic_cast<CollisionObject2D*>(node)) body->set_collision_layer(TEAMMATE_LAYER);
    // The tree takes ownership here; the raw pointer stays valid because moving the unique_ptr
    // does not move the node.
    add_child(std::move(made));
    return node;
}

void depot::equip_member(int seat) {
    Node2D* node = squad_member(seat);
    if (!node) return;
    Coop* coop = Coop::of(this);
    const int humans = coop ? coop->human_count : 1;
    const int own_seat = coop ? coop->seat : 0;
    // Without a Coop node seats 0 and 1 get role 0 and seat 2 gets role 1. A seat beyond the list
    // falls back to 0.
    std::vector<int> weapons = coop ? coop->squad_weapons : std::vector<int>{0, 0, 1};
    const int loadout = size_t(seat) < weapons.size() ? weapons[size_t(seat)] : 0;
    Member m(node);
    // The seat is captured by value, so the round learns which life to spend without searching for
    // the node.
    if (m.fighter) m.fighter->died.connect(this, [this, seat] { round.on_member_died(seat); });
    if (m.mate) m.mate->died.connect(this, [this, seat] { round.on_member_died(seat); });
    if (seat < humans && m.fighter) {
        Runner* f = m.fighter;
        // The role is set first, since the checks below read the throws and the weapon of the
        // fighter.
        f->set_campaign_role(loadout);
        // True for a fighter another peer plays; only this peer's own seat is left to local
        // control.
        f->remote.controlled = seat != own_seat;
        f->enable_rig_art();
        f->weapon_fired.connect(this, [this] { start_combat(); });
        // A medic's throw does not begin the fighting; a shot from the same fighter still does.
        if (!f->throws.medic) f->grenade_thrown.connect(this, [this] { start_combat(); });
        const bool solo = !coop || !coop->online;
        if (solo && experimental_sniper_art && seat == own_seat && f->weapon.rifle() && f->art &&
            models::port_sniper_art::accepts(f->weapon.campaign_weapon)) {
            auto sniper = std::make_unique<models::port_sniper_art>();
            sniper->set_name("PortSniper3D");
            f->art->add_child(std::move(sniper))->configure(f);
        }
    } else if (m.mate) {
        AllyRifleman* a = m.mate;
        a->set_loadout(std::clamp(shell::Relay::role_class(loadout), 0, 2));
        a->configure(runner, effects,
                     [this](Vector2 from, Vector2 to, Vector2 player, bool rear) {
                         return rear_waypoint(from, to, player, rear);
                     },
                     seat == 1 ? 1.0f : -1.0f);
        // A squadmate's shots begin the combat only when every human has the unarmed role;
        // otherwise a human's shot or throw has to do it. With one human and roles {unarmed, 0, 1}
        // both squadmates are connected. A human seat missing from the list counts as armed.
        bool all_unarmed = true;
        for (int h = 0; h < humans; ++h)
            if (size_t(h) >= weapons.size() || weapons[size_t(h)] != shell::Relay::UNARMED_ROLE) all_unarmed = false;
        if (all_unarmed) a->weapon_fired.connect(this, [this] { start_combat(); });
    }
}

void depot::add_infantry_art(int seat) {
    Node2D* node = squad_member(seat);
    auto* body = dynamic_cast<CharacterBody2D*>(node);
    if (!body) return;
    Member m(node);
    // Reads the weapon from whichever kind the member is; a node that is neither gives an empty
    // id, which gear_weapon_for maps to the Enfield.
    const std::string item = m.fighter ? m.fighter->weapon.campaign_weapon : m.mate ? m.mate->weapon_id : std::string();
    Coop* coop = Coop::of(this);
    const int64_t headgear = coop ? coop->game_settings.value("british_headgear").as_int() : 0;
    auto art = std::make_unique<models::campaign_infantry_art>();
    art->set_name(std::string(models::campaign_infantry_art::NODE_NAME));
    models::campaign_infantry_art* added = node->add_child(std::move(art));
    added->configure_unit(body, int64_t(models::ModelCatalog::BRITISH), gear_weapon_for(item), headgear, item);
}

int depot::gear_weapon_for(std::string_view item) {
    using W = models::Gear;
    if (item == "webley" || item == "captured_wood") return int(W::COLT);
    if (item == "lewis") return int(W::VICKERS);
    if (item == "mg08") return int(W::MG0815);
    // Matches by prefix, so any id that begins with "mauser" lands here. A shorter id is no
    // problem, as substr from 0 just returns what there is.
    if (item.substr(0, 6) == "mauser") return int(W::MAUSER);
    // The fallback for every other id, the empty one included.
    return int(W::ENFIELD);
}

// ---------------------------------------------------------------- hold, step, lives

void depot::set_opening_hold(bool hold) {
    // The squad and the crews.
    round.hold(hold);
    // Tank and enemies are switched here, one by one. An enemy added during the hold is not in
    // this loop, so register_opponent stops it on entry, and releasing the hold starts it with the
    // rest.
    if (tank_) tank_->set_physics_process(!hold);
    if (opponents_)
        for (Node* enemy : opponents_->get_children()) enemy->set_physics_process(!hold);
}

void depot::_physics_process(double delta) {
    // Stands before the early return, so routes are kept up to date while the round is held or
    // after it has ended.
    paths.update_paths();
    if (round.held() || round.finished()) return;
    round.count_down(delta);
    update_battle(delta);
}

void depot::update_battle(double delta) {
    check_square_guard_range();
    if (tank_ && !tank_->vitals.downed()) {
        // When nobody is standing the tank keeps its previous target id.
        if (Node2D* nearest = nearest_living_member(tank_->get_global_position()))
            tank_->target = nearest->get_instance_id();
    }
    // A level without a tank runs its waves for as long as a barracks stands.
    if (combat_started && (!tank_ || !tank_->vitals.downed()) && open_barracks > 0) tick_waves(delta);
}

Node2D* depot::nearest_living_member(Vector2 to) const {
    Node2D* best = nullptr;
    float best_d = std::numeric_limits<float>::infinity();
    for (int seat = 0; seat < SEATS; ++seat) {
        Node2D* node = squad_member(seat);
        if (!node || Member(node).downed()) continue;
        float d = node->get_global_position().distance_squared_to(to);
        // Squared distances give the same order without a root: 30 and 40 compare as 900 and 1600.
        // The strict comparison leaves a tie with the lower seat.
        if (d < best_d) {
            best_d = d;
            best = node;
        }
    }
    return best;
}

std::vector<Node2D*> depot::living_members() const {
    std::vector<Node2D*> out;
    for (int seat = 0; seat < SEATS; ++seat)
        if (Node2D* node = squad_member(seat); node && !Member(node).downed()) out.push_back(node);
    return out;
}

void depot::update_respawn_status() {
    Coop* coop = Coop::of(this);
    const int own_seat = coop ? coop->seat : 0;
    std::string text;
    const std::vector<int>& lives = round.lives();
    const std::vector<double>& times = round.respawn_clocks();
    for (int seat = 0; seat < round.seat_count(); ++seat) {
        const double t = times[size_t(seat)];
        // Written as a negation so that a time that is not a number is skipped along with zero and
        // negative ones.
        if (!(t > 0.0)) continue;
        std::string label =
            seat == own_seat ? std::string(OWN_RESPAWN_LABEL) : format_int(MATE_RESPAWN_LABEL, seat + 1);
        // Rounds up, so 2.3 s shows as 3 and the count does not reach 0 while time is left.
        // EPSILON absorbs rounding residue just above a whole second, and the cap keeps the
        // conversion to int in range.
        const int seconds = int(std::ceil(std::min(t, 1.0e6) - EPSILON));
        char line[200];
        // snprintf stops at the buffer's end, so a long label shortens the line instead of
        // overrunning it.
        std::snprintf(line, sizeof line, std::string(RESPAWN_LINE).c_str(), label.c_str(), seconds,
                      lives[size_t(seat)]);
        if (!text.empty()) text += "\n";
        text += line;
    }
    if (respawn_message) respawn_message->set_text(text);
    if (respawn_status) respawn_status->set_visible(!text.empty());
}

// ---------------------------------------------------------------- victory, result, restart

void depot::check_victory() {
    // Several signals lead here, from crews, riflemen and the tank. Only a downed tank counts, and
    // the finished check lets the result be shown once. A level without a tank cannot be won
    // through this method.
    if (!tank_ || !tank_->vitals.downed() || round.finished()) return;
    // Set before the round finishes, because advance_stage reads it to tell a won stage from a
    // lost one.
    round.stage_cleared = true;
    for (int seat = 0; seat < SEATS; ++seat)
        if (Node2D* node = squad_member(seat)) {
            // A shell or bullet still on its way could otherwise down a member after the victory.
            Member(node).set_invulnerable(true);
            node->set_physics_process(false);
        }
    show_restart(format_int(STAGE_CLEARED_TEXT, stage_number()));
}

void depot::show_restart(const std::string& title) {
    round.finish(title);
}

void depot::freeze_opponents() {
    if (respawn_status) respawn_status->hide();
    if (opponents_)
        for (Node* child : opponents_->get_children())
            if (auto* enemy = dynamic_cast<Rifleman*>(child); enemy && !enemy->vitals.downed()) enemy->set_physics_process(false);
    // A downed tank or rifleman is left out, so its own physics step goes on after the battle
    // ends.
    if (tank_ && !tank_->vitals.downed()) {
        if (tank_->machine_gun) tank_->machine_gun->cancel();
        tank_->set_physics_process(false);
    }
}

void depot::restart_battle() {
    round.restart();
}

void depot::advance_stage() {
    // A restart after a defeat keeps the same stage number and the same crew layout.
    if (!round.stage_cleared) return;
    set_stage_number(stage_number() + 1);
    // The new order only goes into Progress here; the crews take it up when place_emplacements
    // next runs.
    if (tank_) shuffle_emplacements();
}

void depot::_unhandled_key_input(InputEvent& event) {
    if (handle_key(event))
        if (SceneTree* tree = get_tree()) tree->set_input_as_handled();
}

bool depot::handle_key(const InputEvent& event) {
    // R after the end, Escape to the menu.
    if (round.handle_key(event)) return true;
    const auto* key = dynamic_cast<const InputEventKey*>(&event);
    if (!key || !key->pressed || key->echo) return false;
    // The physical key is preferred, so the choice follows the key's position on any keyboard
    // layout; events without one use the logical key.
    const Key code = key->physical_keycode != Key::NONE ? key->physical_keycode : key->keycode;
    // Keys 4 to 6 pick a size at full strength, and 7 uses the first size at 0.4. The starting
    // size of 0 does not reach the material, since any other key returns first.
    float size = 0.0f, strength = 1.0f;
    switch (code) {
        case Key::KEY_4: size = WIRE_PIXEL_SIZES[0]; break;
        case Key::KEY_5: size = WIRE_PIXEL_SIZES[1]; break;
        case Key::KEY_6: size = WIRE_PIXEL_SIZES[2]; break;
        case Key::KEY_7:
            size = WIRE_PIXEL_SIZES[0];
            strength = 0.4f;
            break;
        default:
            return false;
    }
    const std::shared_ptr<ShaderMaterial>& material = WirePixelMaterial::of(*this);
    if (material) {
        material->set_shader_parameter("pixel_size", double(size));
        material->set_shader_parameter("pixel_strength", double(strength));
    }
    return true;
}

// ---------------------------------------------------------------- props and pickups

void depot::on_barrel_detonated(Vector2 center) {
    if (effects) effects->queue_barrel_blast(center);
    // Deferred until the current call chain is done, so the routes are worked out after the barrel
    // has finished handling its own blast.
    call_deferred([this] { invalidate_paths(); });
}

void depot::on_crates_broken(Vector2 center) {
    // Puff, route update and medkit roll happen only where the battle is simulated, so two peers
    // do not both roll for the same crate.
    if (!simulating()) return;
    if (effects) effects->add_puff(center + Vector2{0, -10}, {4, -28}, 0.5f, 21.0f, true);
    call_deferred([this] { invalidate_paths(); });
    // The roll is made at once but the drop is deferred, so the pickup is added after the crates
    // have finished breaking.
    if (round.roll_crate_medkit()) call_deferred([this, center] { round.drop_medkit(center); });
}

void depot::on_barracks_demolished(Vector2 center) {
    // Lowered before the radio call, which announces the number still standing, and kept from
    // going below 0.
    open_barracks = std::max(0, open_barracks - 1);
    if (auto* radio = dynamic_cast<depot_opening*>(opening); radio && !round.finished())
        radio->announce_barracks_destroyed(open_barracks);
    // The round has blasted the structure where this peer simulates.
    if (simulating()) call_deferred([this] { invalidate_paths(); });
}

void depot::on_tank_attacked() {
    if (round.finished()) return;
    if (auto* radio = dynamic_cast<depot_opening*>(opening)) radio->announce_tank_attack();
    if (simulating()) alert_square_guards();
}

void depot::on_tank_defeated() {
    // Waves stop once the tank is down, so the markers of where soldiers would come out are taken
    // away.
    for (destructible_barracks* b : barracks_)
        if (b) b->hide_spawn_marker();
    check_victory();
}

// ---------------------------------------------------------------- enemies

std::unique_ptr<Node2D> depot::create_rifleman() {
    if (infantry_3d_) return campaign_rifleman::make();
    SceneTree* tree = get_tree();
    Game* game = tree ? tree->game() : nullptr;
    std::unique_ptr<Node> made = game ? game->registry().instantiate(RIFLEMAN_SCENE, *game) : nullptr;
    // The cast is tested before release: a node of another type stays owned by made and is
    // destroyed, and the class builds a rifleman instead.
    if (auto* r = dynamic_cast<Rifleman*>(made.get())) {
        made.release();
        return std::unique_ptr<Node2D>(r);
    }
    return Rifleman::make();
}

std::unique_ptr<combat::Rifleman> depot::new_rifleman() {
    std::unique_ptr<Node2D> made = create_rifleman();
    // Narrows the result to a Rifleman in the same way, so callers get a usable soldier whatever
    // create_rifleman returned.
    if (auto* r = dynamic_cast<Rifleman*>(made.get())) {
        made.release();
        return std::unique_ptr<Rifleman>(r);
    }
    return Rifleman::make();
}

combat::Rifleman* depot::register_opponent(std::unique_ptr<combat::Rifleman> rifleman) {
    if (!rifleman) return nullptr;
    Coop* coop = Coop::of(this);
    // Seat 0 is left out because the soldier gets the runner through its configure call; these are
    // the further members it may turn to.
    rifleman->backup_targets.clear();
    for (int seat = 1; seat < SEATS; ++seat)
        if (Node2D* node = squad_member(seat)) rifleman->backup_targets.push_back(node->get_instance_id());
    rifleman->choose_nearer_target = coop && coop->online;
    rifleman->defeated.connect(this, [this] { check_victory(); });
    Node* parent = opponents_ ? static_cast<Node*>(opponents_) : static_cast<Node*>(this);
    // Position and configuration are set by the callers beforehand, so the soldier enters the tree
    // ready. The list takes ownership and the returned pointer is only borrowed.
    Rifleman* added = parent->add_child(std::move(rifleman));
    if (round.held()) added->set_physics_process(false);
    return added;
}

void depot::start_combat() {
    // A shot fired while the round is held does not count, so the waves wait for one after the
    // release.
    if (round.held() || round.finished()) return;
    combat_started = true;
}

std::vector<destructible_barracks*> depot::wave_barracks() {
    return barracks_;
}

void depot::tick_waves(double delta) {
    wave_delay -= delta;
    if (wave_delay <= EPSILON) {
        // Adding the period, rather than setting it, keeps the overshoot: 0.010 s left and a step
        // of 0.016 s give the period minus 0.006 s, so waves do not drift with the frame time.
        wave_delay += WAVE_PERIOD;
        ++wave_index_;
        wave_slots_used = 0;
        // With no delay left, the first soldiers come out in the same step that begins the wave.
        reinforcement_delay = 0.0;
        int standing = 0;
        for (destructible_barracks* b : wave_barracks())
            if (b && !b->destroyed) ++standing;
        log_info("Wave %d: %d active barracks", wave_index_, standing);
    }
    // Once the wave's slots are used up, nothing more leaves until the next period resets the
    // count.
    if (wave_slots_used >= WAVE_SIZE) return;
    reinforcement_delay -= delta;
    if (reinforcement_delay > EPSILON) return;
    reinforcement_delay += REINFORCEMENT_INTERVAL;
    release_wave_tick();
}

void depot::release_wave_tick() {
    std::vector<destructible_barracks*> list = wave_barracks();
    const int n = int(list.size());
    // No barracks feed this wave: nothing leaves (and nothing divides by the empty count).
    if (n == 0) return;
    // Each wave starts one barracks further on: wave 5 with three barracks gives 4 % 3 = 1, the
    // second in the list. Adding n before the last modulo keeps the index from being negative, as
    // C++ gives -1 % 3 as -1.
    const int start = ((wave_index_ - 1) % n + n) % n;
    for (int k = 0; k < n && wave_slots_used < WAVE_SIZE; ++k) {
        destructible_barracks* b = list[size_t((start + k) % n)];
        const int slot = wave_slots_used;
        // The slot is spent before the barracks is checked, so a destroyed one loses its soldiers
        // instead of passing them on. In a wave of six from three barracks with one destroyed,
        // four come out.
        ++wave_slots_used;
        if (!b || b->destroyed) continue;
        auto* door = b->get_node_as<Node2D>("Doorway");
        auto* rally = b->get_node_as<Node2D>("Rally");
        std::unique_ptr<Rifleman> soldier = new_rifleman();
        char name[64];
        // Slots count from 0 and names from 1, so the first soldier of wave 2 is Wave02Rifleman01.
        std::snprintf(name, sizeof name, "Wave%02dRifleman%02d", wave_index_, slot + 1);
        soldier->set_name(name);
        const Vector2 at = door ? door->get_global_position() : b->get_global_position();
        // The soldier has no parent yet, so the door's global point is turned into the local space
        // of the node that register_opponent will add it to.
        soldier->set_position(opponents_ ? opponents_->to_local(at) : to_local(at));
        const Vector2 rally_point = rally ? rally->get_global_position() : at;
        soldier->configure(
            runner, effects, slot, [this](Vector2 f, Vector2 t) { return chase_direction(f, t); }, rally_point,
            [this](Vector2 f, Vector2 t) { return find_cover(f, t); });
        register_opponent(std::move(soldier));
    }
}

void depot::place_sentries() {
    Node* line = get_node_or_null("DefenseLine");
    if (!line) return;
    int index = 0;
    for (Node* sector : line->get_children())
        for (Node* child : sector->get_children()) {
            auto* post = dynamic_cast<SandbagCover*>(child);
            if (!post) continue;
            // Every post is offered as cover, including those that start empty; only the occupied
            // ones go on to get a sentry.
            paths.cover_positions.push_back(post);
            if (!post->starts_occupied) continue;
            std::unique_ptr<Rifleman> sentry = new_rifleman();
            sentry->set_name(sector->get_name() + "Sentry" + post->get_name());
            Node2D* station = post->get_station();
            const Vector2 at = station ? station->get_global_position() : post->get_global_position();
            sentry->set_position(opponents_ ? opponents_->to_local(at) : to_local(at));
            sentry->configure_sentry(
                runner, effects, index, post, [this](Vector2 f, Vector2 t) { return chase_direction(f, t); },
                [this](Vector2 f, Vector2 t) { return find_cover(f, t); });
            register_opponent(std::move(sentry));
            // Counts sentries rather than posts, so the indexes handed to configure_sentry have no
            // gaps.
            ++index;
        }
}

void depot::place_square_guards() {
    // The formation guards the tank; a level without one has no square guard.
    if (!tank_) return;
    const Vector2 front = tank_->get_global_position() + FRONT_RANK_OFFSET;
    // Two squads of two ranks and three files make twelve guards, and the officer is the
    // thirteenth. The last soldier, with s = 1, r = 1 and c = 2, is Squad2Soldier6.
    for (int s = 0; s < 2; ++s) {
        const Vector2 squad_front = front + SQUAD_STEP * float(s);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c) {
                const std::string name =
                    "Squad" + std::to_string(s + 1) + "Soldier" + std::to_string(r * 3 + c + 1);
                add_square_guard(name, squad_front + FILE_STEP * float(c) + RANK_STEP * float(r), -1.0f);
            }
    }
    if (Rifleman* officer = add_square_guard(OFFICER_NAME, front + OFFICER_OFFSET, 1.0f))
        officer->wounded.connect(this, [this] { alert_square_guards(); });
}

combat::Rifleman* depot::add_square_guard(const std::string& guard_name, Vector2 ground_position, float facing) {
    std::unique_ptr<Rifleman> guard = new_rifleman();
    guard->set_name(guard_name);
    guard->set_position(opponents_ ? opponents_->to_local(ground_position) : to_local(ground_position));
    // The guard's index is the list's size before it is added, so guards count up from 0. Its own
    // place in the square is passed as the rally point.
    guard->configure(
        runner, effects, int(square_guards.size()), [this](Vector2 f, Vector2 t) { return chase_direction(f, t); },
        ground_position, [this](Vector2 f, Vector2 t) { return find_cover(f, t); });
    Rifleman* added = register_opponent(std::move(guard));
    if (!added) return nullptr;
    // The formation is set after configure and registration, and holds until alert_square_guards
    // clears it.
    added->stand_in_formation(facing);
    square_guards.push_back(added->get_instance_id());
    return added;
}

void depot::check_square_guard_range() {
    if (square_guards_alerted) return;
    // The range is squared once so that it can be compared with squared distances.
    const float reach = Rifleman::RIFLE_RANGE * Rifleman::RIFLE_RANGE;
    std::vector<Node2D*> squad = living_members();
    for (ObjectId id : square_guards) {
        auto* guard = ObjectDB::get_as<Rifleman>(id);
        if (!guard || guard->vitals.downed()) continue;
        const Vector2 at = guard->get_global_position();
        for (Node2D* member : squad)
            if (member->get_global_position().distance_squared_to(at) <= reach) {
                // One member within rifle range of one standing guard is enough to release the
                // whole square.
                alert_square_guards();
                return;
            }
    }
}

void depot::alert_square_guards() {
    if (square_guards_alerted || round.finished()) return;
    // Nothing here clears the flag again, so the release happens once per level, whichever of
    // range, officer or tank sets it off first.
    square_guards_alerted = true;
    for (ObjectId id : square_guards)
        if (auto* guard = ObjectDB::get_as<Rifleman>(id)) guard->holding_formation = false;
}

// ---------------------------------------------------------------- crews

void depot::place_emplacements() {
    if (!emplacements_) return;
    SceneTree* tree = get_tree();
    Game* game = tree ? tree->game() : nullptr;
    if (!game) return;
    // All places are read before any crew is moved; otherwise a crew could be sent to a place that
    // had already been changed. The indexes refer to the places in the scene, so this must run
    // once on crews not yet moved.
    std::vector<Node*> crews = emplacements_->get_children();
    std::vector<Vector2> positions;
    for (Node* crew : crews) {
        auto* n = dynamic_cast<Node2D*>(crew);
        positions.push_back(n ? n->get_position() : Vector2{});
    }
    std::vector<int>& order = progress(*game).emplacement_order;
    // The stored order fits only if it has one entry per crew and each entry is a real index. An
    // empty order, or one from a level with another number of crews, is replaced by 0, 1, 2 and so
    // on.
    bool valid = order.size() == crews.size();
    for (size_t i = 0; valid && i < order.size(); ++i)
        if (order[i] < 0 || size_t(order[i]) >= crews.size()) valid = false;
    if (!valid) {
        order.clear();
        for (size_t i = 0; i < crews.size(); ++i) order.push_back(int(i));
    }
    // order[i] is the place of crew i: with {2, 0, 1} the first crew stands where the scene had
    // put the third.
    for (size_t i = 0; i < crews.size(); ++i)
        if (auto* n = dynamic_cast<Node2D*>(crews[i])) n->set_position(positions[size_t(order[i])]);
}

void depot::shuffle_emplacements() {
    SceneTree* tree = get_tree();
    Game* game = tree ? tree->game() : nullptr;
    if (!game) return;
    Progress& p = progress(*game);
    std::vector<int> weapons;
    if (emplacements_)
        for (Node* child : emplacements_->get_children())
            if (auto* crew = dynamic_cast<Defense*>(child)) weapons.push_back(int(crew->weapon));
    std::vector<int> candidate = p.emplacement_order;
    p.generator.shuffle(candidate);
    const size_t n = candidate.size();
    // The comparison needs one weapon per entry of the order. When the crews have been removed,
    // the plain shuffle is stored.
    if (weapons.size() == n && n > 0) {
        // Turns an order into the weapon found at each place. Weapons {0, 0, 1} with order {1, 0,
        // 2} give {0, 0, 1}, the same as with {0, 1, 2}, since two equal crews merely changed
        // places.
        auto pattern = [&](const std::vector<int>& order) {
            std::vector<int> at(n, -1);
            for (size_t i = 0; i < n; ++i)
                if (order[i] >= 0 && size_t(order[i]) < n) at[size_t(order[i])] = weapons[i];
            return at;
        };
        // A layout that would look the same is changed by swapping the first crew with the first
        // one of another weapon: {1, 0, 2} becomes {2, 0, 1}, whose pattern is {0, 1, 0}. If all
        // weapons are alike, no swap can help and the shuffle stands.
        if (pattern(candidate) == pattern(p.emplacement_order)) {
            for (size_t j = 1; j < n; ++j)
                if (weapons[j] != weapons[0]) {
                    std::swap(candidate[0], candidate[j]);
                    break;
                }
        }
    }
    p.emplacement_order = candidate;
}

// ---------------------------------------------------------------- routes and blockers

Rect2 depot::path_bounds() const {
    // Reaches the path finder through paths.bounds_source, which the constructor sets.
    return DepotPaths::base_path_bounds();
}

Vector2 depot::rear_waypoint(Vector2 from, Vector2 to, Vector2 player, bool rear) {
    // Handed to the AI squadmates as a callback in equip_member, so they can ask for a waypoint
    // without knowing the path finder.
    return paths.rear_waypoint(from, to, player, rear);
}

void depot::add_boundaries() {
    paths.add_boundaries();
}

void depot::add_water_barriers() {
    paths.add_water_barriers();
}

void depot::add_prop_footprints() {
    paths.add_prop_footprints();
}

}  // namespace qrv::battle
