// The trials controller's actors: the squad by seat, the troopers, the crews, the companions'
// goals, spectating after the player falls and the healing of a landed medkit.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "game/battle/banked_runner.h"
#include "game/battle/bots.h"
#include "game/combat/depot_camera.h"
#include "game/combat/gun_effects.h"
#include "game/combat/medkit.h"
#include "game/combat/runner.h"
#include "game/rig/pose_bank.h"
#include "game/shell/coop.h"
#include "game/shell/core/rules.h"
#include "game/trials/field_battle.h"
#include "game/trials/arcade_march.h"
#include "game/trials/ground.h"
#include "game/trials/march_art.h"
#include "game/trials/race.h"
#include "game/trials/trial_mode.h"
#include "game/trials/wall_battle.h"
#include "game/trials/wall_soldiers.h"

namespace qrv::trials {

using combat::Runner;
using shell::Coop;
using shell::Rules;

// The mode has the first say. The fallback puts seats in a row across the ground at (seat - 1) *
// SEAT_SPACING: seat 0 one spacing to one side, seat 1 in the middle, seat 2 one spacing to the
// other. count matters just to the mode.
Vector2 FieldBattle::spawn_point(int seat, int count) const {
    if (mode)
        if (std::optional<Vector2> at = mode->spawn(seat, count)) return *at;
    const Trial* t = row();
    const float depth = t ? t->spawn_depth : 0.0f;
    return Ground::project({depth, SEAT_SPACING * float(seat) - SEAT_SPACING});
}

// Adds the fighters in seat order, humans first and companions after them. That order is what lets
// other methods take the first human_count() entries of squad() as the humans.
void FieldBattle::build_squad() {
    const Coop* coop = Coop::of(this);
    const Trial* t = row();
    if (!t) return;
    const int humans = human_count();
    const int own = coop ? coop->seat : 0;
    // By default there is one seat for each squad weapon, or a single seat without a Coop. The row
    // can override this with the number of humans or of racers.
    std::vector<int> loadouts = coop ? coop->squad_weapons : std::vector<int>{0};
    int seats = int(loadouts.size());
    if (t->seats == Seats::HUMANS) seats = humans;
    if (t->seats == Seats::RACERS) seats = RACER_COUNT;
    seats = std::max(seats, 1);
    const bool sim = simulates_battle();
    const bool armed = scenario != Rules::ARCADE && scenario != Rules::DEATH_RUN;
    for (int seat = 0; seat < seats; ++seat) {
        const std::string name = seat == own ? "Runner" : "Squad" + std::to_string(seat);
        Runner* fighter = add_fighter(BLUE, spawn_point(seat, seats), name, true);
        if (!fighter) continue;
        if (scenario != Rules::ARCADE) {
            // Seats beyond the weapon list fall back to loadout 0; a race replaces either value
            // with its own.
            int loadout = size_t(seat) < loadouts.size() ? loadouts[size_t(seat)] : 0;
            if (Race* r = race()) loadout = r->loadout(seat);
            fighter->set_campaign_role(loadout);
            fighter->enable_rig_art();
        }
        if (scenario == Rules::MASS_ASSAULT) fighter->hooks.terrain_speed = [](Vector2 at) { return float(WallBattle::water_speed(at)); };
        fighter->remote.controlled = seat != own;
        // Human seats come first: with 2 humans and 3 seats, seats 0 and 1 are people and seat 2
        // is a bot.
        fighter->remote.bot = seat >= humans;
        fighter->gate.weapons_enabled = armed;
        if (Race* r = race()) r->prepare(*fighter, seat);
        fighter->died.connect(this, [this, seat] { on_squad_died(seat); });
        fighter_ids_.push_back(fighter->get_instance_id());
        // The bot controller gets a companion just where the battle is simulated and weapons are
        // in use. Its starting point is its own position, until update_companions gives it a goal.
        if (fighter->remote.bot && sim && armed && bots) {
            bots->add_fighter(*fighter, fighter->get_global_position());
            companions_.push_back(fighter->get_instance_id());
        }
        if (seat == own) player_ = fighter->get_instance_id();
    }
    round.set_seats(int(fighter_ids_.size()), humans);
    // Comes last so that the mode finds the squad in the tree and the seats already set in the
    // round.
    if (mode) mode->setup();
}

// Shared by squad and troopers. Returns null if the instanced scene is not a Runner, in which case
// the unique_ptr frees it; otherwise add_child takes ownership and the raw pointer stays usable.
combat::Runner* FieldBattle::add_fighter(int team, Vector2 at, const std::string& name, bool squad_member) {
    std::unique_ptr<Node> made = instance(PLAYER);
    auto* fighter = dynamic_cast<Runner*>(made.get());
    if (!fighter) return nullptr;
    // The clamp must precede the lookup in TEAM_BODY_LAYERS, which an unknown team would index out
    // of range.
    team = std::clamp(team, BLUE, RED);
    fighter->set_name(name);
    fighter->set_position(at);
    fighter->set_collision_layer(Runner::TEAM_BODY_LAYERS[size_t(team)]);
    fighter->set_collision_mask(ACTOR_MASK);
    add_child(std::move(made));
    fighter->configure_team(team, squad_member ? SQUAD_HEALTH : TROOPER_HEALTH);
    fighter->set_weapon(squad_member ? combat::FireKind::MACHINE_GUN : combat::FireKind::RIFLE);
    // The march dresses its own: officers with the revolver, followers with the rifle. Elsewhere
    // British troopers share rendered poses (the mass assault's hundreds draw light art of their
    // own); German troopers keep their own sheets.
    if (scenario == Rules::ARCADE && team == BLUE) {
        MarchArt::track(*fighter, squad_member);
    } else if (!squad_member && team == BLUE && scenario == Rules::MASS_ASSAULT) {
        // The shared node is made for the first trooper that needs it and found by name
        // afterwards, so the whole army uses one. The pose bank below works the same way.
        auto* soldiers = get_node_as<WallSoldiers>("WallSoldiers");
        if (!soldiers) soldiers = add_child(std::make_unique<WallSoldiers>());
        (void)soldiers->track(*fighter, &WallBattle::water_depth);
    } else if (!squad_member && team == BLUE) {
        auto* bank = get_node_as<rig::PoseBank>("BritishPoses");
        if (!bank) bank = add_child(std::make_unique<rig::PoseBank>("BritishPoses"));
        battle::BankedRunner::attach(*fighter, *bank);
    }
    // Without the simulation the runner's own physics step is off, so it does not move itself
    // against the state it is given.
    if (!simulates_battle()) fighter->set_physics_process(false);
    return fighter;
}

// An empty name gets the next serial, so the first is Troop1; a given name leaves the counter
// alone. The caller still has to hand the trooper to the bots, as muster does.
combat::Runner* FieldBattle::add_force(int team, Vector2 at, std::string name) {
    if (name.empty()) name = "Troop" + std::to_string(++force_serial);
    Runner* trooper = add_fighter(team, at, name, false);
    if (!trooper) return nullptr;
    trooper->remote.controlled = true;
    trooper->reinforcement = true;
    trooper->gate.weapons_enabled = scenario != Rules::ARCADE;
    force_ids_.push_back(trooper->get_instance_id());
    // Deaths are counted just where the battle is simulated. The side is clamped as in
    // add_fighter, because it indexes casualties later.
    if (simulates_battle()) {
        const int side = std::clamp(team, BLUE, RED);
        trooper->died.connect(this, [this, side] { casualties[size_t(side)] += 1; });
    }
    return trooper;
}

// Drops the trooper from the bots and the roster at once, but queue_free delays the deletion, so a
// caller's reference stays valid for the rest of the call.
void FieldBattle::remove_force(combat::Runner& trooper) {
    const ObjectId id = trooper.get_instance_id();
    if (bots) bots->remove_fighter(id);
    std::erase(force_ids_, id);
    // The camera and the bots hold weak handles; once freed the trooper reads as gone to both.
    trooper.queue_free();
}

// Draws troopers up in rows of MUSTER_ROW, each row centred by its own size. If a row held 8, ten
// troopers would make a second row of 2, standing at -0.5 and +0.5 spacings.
void FieldBattle::muster(int team, int amount, float depth) {
    // Further rows stand behind the first: at lower depth for BLUE, at greater depth for RED.
    const float d = team == BLUE ? 1.0f : -1.0f;
    for (int i = 0; i < amount; ++i) {
        const int column = i % MUSTER_ROW, line = i / MUSTER_ROW;
        const int row_size = std::min(MUSTER_ROW, amount - MUSTER_ROW * line);
        const float across = (float(column) - float(row_size - 1) * 0.5f) * MUSTER_SPACING;
        const Vector2 at{depth - MUSTER_ROW_DEPTH * float(line) * d, across};
        Runner* trooper = add_force(team, Ground::project(at));
        // The bot gets the point level with it on the front row, not its own place, so the rear
        // rows are sent forward.
        if (trooper && bots) bots->add_fighter(*trooper, Ground::project({depth, across}));
    }
}

// point is in ground coordinates unless in_world is set, when it is used unprojected. Returns null
// without an emplacements node or if the scene is not a Defense.
Defense* FieldBattle::place_crew(int team, Defense::Weapon weapon, Vector2 point, bool in_world) {
    Node* holder = emplacements();
    if (!holder) return nullptr;
    std::unique_ptr<Node> made = instance(CREW);
    auto* crew = dynamic_cast<Defense*>(made.get());
    if (!crew) return nullptr;
    // Weapon and position are set before the crew enters the tree; configure follows once it is
    // inside.
    crew->weapon = weapon;
    crew->set_position(in_world ? point : Ground::project(point));
    holder->add_child(std::move(made));
    crew->configure(gun_effects(), team);
    crew_ids_.push_back(crew->get_instance_id());
    // A fallen crew changes what the bots may walk through or must avoid, so the paths found
    // before are discarded.
    crew->defeated.connect(this, [this] {
        if (bots) bots->invalidate_paths();
    });
    if (!simulates_battle()) crew->set_physics_process(false);
    return crew;
}

int FieldBattle::alive_count(int team) const {
    int n = 0;
    for (Runner* t : troopers())
        if (t->team == team && !t->vitals.downed()) ++n;
    return n;
}

int FieldBattle::crews_alive() const {
    int n = 0;
    for (Defense* c : crew_list())
        if (!c->vitals.downed()) ++n;
    return n;
}

// The round hears of the death first. Offline, the camera moves on at once when the own seat
// falls; otherwise that waits for update_hud.
void FieldBattle::on_squad_died(int seat) {
    round.on_member_died(seat);
    const Coop* coop = Coop::of(this);
    if (coop && !coop->online && coop->seat == seat) spectate_after_loss();
}

// Skips companions and the fallen, and returns null when no human is standing. Squared distances
// are enough for comparing, and on a tie the lower seat wins.
combat::Runner* FieldBattle::nearest_human(Vector2 to) const {
    Runner* best = nullptr;
    float best_distance = std::numeric_limits<float>::infinity();
    std::vector<Runner*> seats = squad();
    for (int seat = 0; seat < human_count() && size_t(seat) < seats.size(); ++seat) {
        Runner* f = seats[size_t(seat)];
        if (!f || f->vitals.downed()) continue;
        const float d = f->get_global_position().distance_squared_to(to);
        if (d < best_distance) {
            best_distance = d;
            best = f;
        }
    }
    return best;
}

void FieldBattle::update_companions() {
    if (!bots) return;
    std::vector<battle::Bot*> records = companion_records();
    for (size_t k = 0; k < records.size(); ++k) {
        battle::Bot* bot = records[k];
        Runner* mate = bot ? bot->driven() : nullptr;
        if (!mate) continue;
        const Vector2 own = mate->get_global_position();
        Runner* leader = nearest_human(own);
        // With no human left standing the goal is the companion's own position, so it stays put.
        Vector2 goal = own;
        if (leader) {
            // The first companion takes offset 0 and later ones share offset 1. The offset is
            // added in ground coordinates and then projected, so it keeps its meaning in the
            // tilted view.
            const Vector2 offset = COMPANION_OFFSETS[std::min<size_t>(k, 1)];
            goal = Ground::project(Ground::unproject(leader->get_global_position()) + offset);
        }
        // Compared before the goal is overwritten. A shift of 1 unit or less keeps the present
        // route, so a leader standing nearly still does not force a new search each time.
        const bool moved = bot->goal.distance_to(goal) > 1.0f;
        bot->goal = goal;
        if (moved) bots->reset_route(*bot);
    }
}

// Can be called repeatedly: it does nothing while the player stands or the camera already follows
// a living runner. If no candidate is found the camera stays where it is.
void FieldBattle::spectate_after_loss() {
    if (scenario == Rules::ARCADE) return;
    Runner* me = player();
    combat::DepotCamera* cam = camera();
    if (!me || !cam || !me->vitals.downed()) return;
    if (auto* followed = dynamic_cast<Runner*>(cam->get_runner()); followed && !followed->vitals.downed()) return;
    Node2D* next = nearest_human(me->get_global_position());
    // In this scenario any standing squad member will do once the humans are down, bots included.
    if (!next && scenario == Rules::DEATH_RUN)
        for (Runner* f : squad())
            if (f && !f->vitals.downed()) {
                next = f;
                break;
            }
    if (!next && scenario == Rules::MASS_ASSAULT) {
        std::vector<Runner*> living;
        for (Runner* t : troopers())
            if (t->team == BLUE && !t->vitals.downed()) living.push_back(t);
        // Takes the middle of the living BLUE list, so with 5 alive the one at index 2.
        if (!living.empty()) next = living[living.size() / 2];
    }
    if (next) cam->set_runner(next);
}

// Heals standing squad members and troopers of the thrower's team; the fallen are not revived.
// Distance is measured on the unprojected ground, so the reach is a true circle there, and a body
// exactly at MEDKIT_RADIUS is still healed.
void FieldBattle::on_medkit_landed(Vector2 at, int source_team) {
    const Vector2 landing = Ground::unproject(at);
    std::vector<Runner*> bodies = squad();
    for (Runner* t : troopers()) bodies.push_back(t);
    for (Runner* body : bodies) {
        if (!body || body->team != source_team || body->vitals.downed()) continue;
        if (Ground::unproject(body->get_global_position()).distance_to(landing) > MEDKIT_RADIUS) continue;
        (void)combat::Medkit::heal(body);
    }
}

}  // namespace qrv::trials
