/*
 * Builds one campaign map and runs its battle on top of the depot base. setup lays the world first
 * and then ties the squad to the terrain and the field's bounds. In play, river crossings, wounded
 * guards and hits on the tank all lead to raise_alarm, which opens camps into active_camps, the
 * list the waves draw on. crossings_taken steers both the alarms and the objective text, and only
 * moves forward. Victory depends on the tank alone. The campaign snapshot carries just the
 * objective line and the camp flags.
 */
#include "game/flanders/flanders_battle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "engine/core/log.h"
#include "engine/physics/character_body2d.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/label.h"
#include "game/battle/barbed_wire.h"
#include "game/battle/barracks_spawn_marker.h"
#include "game/battle/depot_opening.h"
#include "game/battle/destructible_barracks.h"
#include "game/battle/tank_boss.h"
#include "game/combat/ally_rifleman.h"
#include "game/combat/depot_camera.h"
#include "game/combat/gun_effects.h"
#include "game/combat/rifleman.h"
#include "game/combat/runner.h"
#include "game/combat/sandbag_cover.h"
#include "game/flanders/campaign_record_row.h"
#include "game/flanders/fields.h"
#include "game/flanders/foliage.h"
#include "game/flanders/landscape.h"
#include "game/flanders/wading.h"
#include "game/models/campaign_infantry_art.h"
#include "game/shell/core/arena.h"
#include "game/shell/coop.h"

namespace qrv::flanders {

using battle::Defense;
using battle::destructible_barracks;
using combat::AllyRifleman;
using combat::Rifleman;
using combat::Runner;
using combat::SandbagCover;
using shell::Coop;

namespace {

// Shared by the squad's and the opponents' terrain hooks, so water slows both sides by the same
// rule.
float terrain_pace(Vector2 at) {
    return float(Wading::speed(at));
}

// The field's edge, rails and banks hold every soldier of the map, not only its routes.
void bound_by_field(CollisionObject2D& body) {
    body.set_collision_mask(body.get_collision_mask() | Landscape::BOUNDS_LAYER);
}

// A null node, or one that is neither kind of soldier, counts as downed, so callers looking for a
// standing target skip it.
bool downed(Node2D* node) {
    if (auto* f = dynamic_cast<Runner*>(node)) return f->vitals.downed();
    if (auto* m = dynamic_cast<AllyRifleman*>(node)) return m->vitals.downed();
    return true;
}

// Null is ignored, which lets check_victory pass empty seats straight in.
void set_invulnerable(Node2D* node) {
    if (auto* f = dynamic_cast<Runner*>(node)) f->vitals.invulnerable = true;
    if (auto* m = dynamic_cast<AllyRifleman*>(node)) m->vitals.invulnerable = true;
}

bool flag_shown(const destructible_barracks* b) {
    return b && b->spawn_marker && b->spawn_marker->is_visible();
}

}  // namespace

flanders_battle::flanders_battle() {
    set_name("FlandersBattle");
    set_next_campaign_map(std::string(shell::Relay::PORT_MAP));
}

flanders_battle::~flanders_battle() = default;

// Returns a cell, not a position: u runs along the road and the offset is measured across it from
// the trail's centre. Pass the result through at_cell before placing anything.
Vector2 flanders_battle::roadside(double u, double offset) {
    return {float(u), float(Landscape::trail_center(u, true) + offset)};
}

Vector2 flanders_battle::at_cell(Vector2 cell) {
    return Landscape::project(cell);
}

// Rectangles in cells, u first. The first spans u 2.3 to 8.55 and so takes in the crossing's posts
// at 5.78 and the mortar nests at 7.85; the second, 32.6 to 40.9, takes in the second line. Moving
// those defences means checking these numbers too.
std::vector<Rect2> flanders_battle::clearings() {
    return {Rect2{{2.3f, -18.5f}, {6.25f, 37.0f}}, Rect2{{32.6f, -18.5f}, {8.3f, 37.0f}},
            Rect2{{19.8f, -8.7f}, {6.2f, 17.4f}}, Rect2{{54.2f, -8.7f}, {7.8f, 17.4f}}};
}

// ---------------------------------------------------------------- set-up

void flanders_battle::setup() {
    build_world();
    depot::setup();
    // Needs build_world to have run, since allies copy paths.cover_forward from there.
    configure_squad();

    auto made = std::make_unique<Wading>();
    made->set_name("Wading");
    if (infantry_3d()) {
        made->keep_downed_submerged = true;
        // Picks the nodes the water effect works on: the infantry model alone if the unit has one,
        // otherwise the children of its flat artwork. A unit with neither yields an empty list.
        made->water_sprites = [](CharacterBody2D& unit) {
            std::vector<Node*> out;
            if (Node* model = unit.get_node_or_null(std::string(models::campaign_infantry_art::NODE_NAME))) {
                out.push_back(model);
                return out;
            }
            Node* art = nullptr;
            if (auto* f = dynamic_cast<Runner*>(&unit)) art = f->art;
            else if (auto* m = dynamic_cast<AllyRifleman*>(&unit)) art = m->art;
            if (!art) art = unit.get_node_or_null("Artwork");
            if (art) out = art->get_children();
            return out;
        };
    }
    wading = add_child(std::move(made));

    // The handler tests plants again because it runs long after this check, whenever an explosion
    // starts.
    if (effects && plants)
        effects->explosion_started.connect(this, [this](Vector2 center, float size) {
            if (plants) plants->clear_blast(center, double(size));
        });

    Coop* coop = Coop::of(this);
    // The briefing plays only offline. The cast also skips it when there is no opening or it is of
    // another kind.
    if (!coop || !coop->online) {
        if (auto* briefing = dynamic_cast<battle::depot_opening*>(opening)) {
            auto view = [](int i) {
                return Landscape::project({float(FRONT_U[size_t(i)] - BRIEFING_LEAD), float(Landscape::BRIDGE_V)}) +
                       BRIEFING_OFFSET;
            };
            briefing->start_flanders(*this, view(0), view(1));
        }
    }
    // Comes after build_world, which finds the label; without a label the call does nothing.
    update_objective();
    if (runner) start_point_ = runner->get_global_position();
    log_info("Flanders map %s started: %s, seat %d of %d humans; %zu trees, %zu camps", get_name().c_str(),
             coop && coop->online ? "online" : "solo", coop ? coop->seat : 0, coop ? coop->human_count : 1,
             plants ? plants->get_trees().size() : size_t(0), barracks().size());
}

void flanders_battle::_exit_tree() {
    if (runner)
        log_info("Flanders: the map closes; the fighter stood %.0f px from his start",
                 double(runner->get_global_position().distance_to(start_point_)));
    depot::_exit_tree();
}

void flanders_battle::build_world() {
    objective = get_node_as<Label>(OBJECTIVE_LABEL);
    Landscape::build_ground(*this, true);
    plants = Fields::build_environment(*this, true, clearings());
    place_defences();
    place_camps();
    if (auto* boss = get_node_as<battle::tank_boss>("Tank")) boss->set_position(at_cell(roadside(TANK_U)));
    // The posts and barrels are mirrored about the road: the posts stand 1.85 cells to either side
    // of its centre.
    for (float side : {-1.0f, 1.0f}) {
        add_post(roadside(TANK_U - 3.8, side * 1.85), true);
        add_prop(BARREL, roadside(TANK_U - 0.4, side * 2.3));
        add_prop(BARREL, roadside(TANK_U + 0.7, side * 2.9));
    }
    auto* own = get_node_as<Runner>("Runner");
    if (own) {
        own->set_position(at_cell(roadside(SPAWN_U)));
        own->spawn_position = own->get_position();
        // Starts the wake at the runner's placed position, so the first frames do not drag it
        // across the map.
        grass_wake = own->get_global_position();
    }
    if (auto* mate = get_node_as<Node2D>("Ally")) {
        mate->set_position(at_cell(roadside(-19.35, -0.92)));
        // The mate may be computer-led or a player's Runner, so both casts are tried.
        // spawn_position is read back after the move and therefore holds the new place.
        if (auto* a = dynamic_cast<AllyRifleman*>(mate)) a->spawn_position = a->get_position();
        if (auto* f = dynamic_cast<Runner*>(mate)) f->spawn_position = f->get_position();
    }
    // In layout coordinates +y is the way up the map, along u; path_bounds uses the same axes.
    paths.cover_forward = {0.0f, 1.0f};
    if (auto* cam = get_node_as<combat::DepotCamera>("DepotCamera")) cam->world_bounds = CAMERA_BOUNDS;
}

// Returns null, adding nothing, when there is no game, the scene cannot be made or its root is not
// a Node2D. On success the holder owns the node and the returned pointer only borrows it.
Node2D* flanders_battle::add_prop(const char* scene, Vector2 cell, bool mirrored, Node* parent) {
    SceneTree* tree = get_tree();
    Game* game = tree ? tree->game() : nullptr;
    std::unique_ptr<Node> made = game ? game->registry().instantiate(scene, *game) : nullptr;
    auto* node = dynamic_cast<Node2D*>(made.get());
    if (!node) return nullptr;
    Node* holder = parent ? parent : this;
    // The number comes from the holder's child count: with 7 children already there, the new name
    // ends in 8.
    node->set_name(std::string(SceneRegistry::base_name(scene)) + std::to_string(holder->get_child_count() + 1));
    node->set_position(at_cell(cell));
    if (mirrored) node->set_scale({-1.0f, 1.0f});
    holder->add_child(std::move(made));
    return node;
}

combat::SandbagCover* flanders_battle::add_post(Vector2 cell, bool across_road) {
    auto* post = dynamic_cast<SandbagCover*>(add_prop(POST, cell, across_road));
    if (!post) return nullptr;
    // A post across the road is mirrored, which would flip a local offset, so its station is set
    // in global coordinates, STATION_STEP cells further along u.
    if (across_road)
        if (Node2D* station = post->get_station())
            station->set_global_position(post->get_global_position() +
                                         Landscape::project({float(STATION_STEP), 0.0f}));
    return post;
}

battle::Defense* flanders_battle::add_crew(Vector2 at, Defense::Weapon weapon) {
    // The model-infantry map keeps its posts but has no crews.
    if (infantry_3d()) return nullptr;
    auto* holder = get_node_as<Node2D>("Emplacements");
    if (!holder) return nullptr;
    auto crew = Defense::make(weapon);
    const bool mortar = weapon == Defense::Weapon::MORTAR;
    crew->set_name(std::string(mortar ? "Mortar" : "MachineGun") + std::to_string(holder->get_child_count() + 1));
    // The caller gives a global position, while the crew's own is relative to the holder.
    crew->set_position(holder->to_local(at));
    return holder->add_child(std::move(crew));
}

void flanders_battle::add_mortar_nest(Vector2 cell) {
    // Set back by STATION_STEP so that the station, which add_post moves forward by the same step,
    // comes out at the nest's own cell, where the crew goes.
    add_post(cell - Vector2{float(STATION_STEP), 0.0f}, true);
    add_post(cell + Vector2{0.4f, -1.8f}, false);
    add_post(cell + Vector2{0.4f, 1.8f}, false);
    add_crew(at_cell(cell), Defense::Weapon::MORTAR);
}

void flanders_battle::add_wire_section(const char* scene, double u, double centre) {
    // A wire piece is centred on its origin and, mirrored, runs along v; a section is as many
    // pieces side by side as cover its five cells, spread so that it ends exactly at its edges.
    constexpr double PIECE = double(battle::barbed_wire::LENGTH_CELLS) * double(battle::barbed_wire::CELL) /
                             double(CELL_LAYOUT);
    // With pieces 2 cells long, 5 / 2 rounds up to 3; the gap is then 1.5 and the centres sit at
    // -1.5, 0 and 1.5, covering -2.5 to 2.5 exactly. The tiny subtraction stops rounding noise on
    // an exact fit from adding a piece.
    const int pieces = std::max(1, int(std::ceil(SECTION_CELLS / PIECE - 1e-9)));
    // A single piece gets no gap, which avoids dividing by zero and leaves it on the centre.
    const double gap = pieces > 1 ? (SECTION_CELLS - PIECE) / double(pieces - 1) : 0.0;
    const double first = centre - gap * double(pieces - 1) * 0.5;
    for (int j = 0; j < pieces; ++j) add_prop(scene, {float(u), float(first + gap * double(j))}, true);
}

void flanders_battle::place_defences() {
    // Wire lines, the road between them left open.
    for (double u : FRONT_U)
        for (const auto& [a, b] : WIRE_RUNS) {
            // A run of 12 cells gives 2 sections, centred 3 and 9 cells from its start. Even a
            // very short run gets one.
            const int n = std::max(1, int(std::lround((b - a) / 5.0)));
            for (int k = 0; k < n; ++k) add_wire_section(NARROW_WIRE, u, a + (b - a) * (double(k) + 0.5) / double(n));
        }
    // The first crossing's posts.
    for (double v : {-2.0, 2.8, -7.7, 9.9})
        if (SandbagCover* post = add_post({5.78f, float(v)}, true)) {
            // Only posts that were really made are stored, so place_sentries can use them without
            // a null test.
            bridge_posts.push_back(post);
            paths.cover_positions.push_back(post);
        }
    // Wide wire before the second line.
    for (double v : {-3.0, 3.9, -11.3, 11.5}) {
        // The two sections nearest the road stand 1.25 cells further along than the outer pair.
        const double u = std::abs(v) < 5.0 ? 38.75 : 37.5;
        add_wire_section(WIDE_WIRE, u, v);
    }
    // Machine-gun nests.
    for (double v : {-1.94, 2.76})
        if (SandbagCover* post = add_post({35.75f, float(v)}, true)) {
            // Without a station the gun goes on the post itself.
            Node2D* station = post->get_station();
            add_crew(station ? station->get_global_position() : post->get_global_position(), Defense::Weapon::MG08);
        }
    // Mortar nests.
    for (Vector2 c : {Vector2{7.85f, -5.8f}, Vector2{7.85f, 6.9f}, Vector2{40.15f, -7.6f}, Vector2{40.15f, 7.9f}})
        add_mortar_nest(c);
    // Near the start.
    add_prop(CRATES, roadside(-11.0, 2.35));
    add_prop(BARREL, roadside(-11.5, 3.25));
}

void flanders_battle::place_camps() {
    Node* holder = get_node_or_null("Barracks");
    if (!holder) return;
    for (int s = 0; s < 2; ++s)
        for (int f = 0; f < 2; ++f) {
            const float side = f == 0 ? -1.0f : 1.0f;
            // The second camp of each pair lies 0.9 cells further along u than the first. Camps
            // are created in the order 2 * s + f, the numbering raise_alarm relies on.
            const double u = CAMP_U[size_t(s)] + 0.9 * f;
            const Vector2 camp = roadside(u, side * (s == 0 ? 4.1 : 5.1));
            auto* b = dynamic_cast<destructible_barracks*>(add_prop(BARRACKS[size_t(2 * s + f)], camp, false, holder));
            // The marker stays hidden until raise_alarm opens the camp.
            if (b) b->hide_spawn_marker();
            add_prop(CRATES, camp + Vector2{-1.8f, side * 1.35f});
            add_prop(BARREL, camp + Vector2{-1.55f, side * 2.1f});
        }
}

void flanders_battle::configure_squad() {
    for (int seat = 0; seat < SEATS; ++seat) {
        Node2D* node = squad_member(seat);
        if (!node) continue;
        node->set_z_index(0);
        if (auto* f = dynamic_cast<Runner*>(node)) {
            f->hooks.terrain_speed = terrain_pace;
            bound_by_field(*f);
            // The bounds bit goes into alive_mask as well as the current mask, so the two agree on
            // what blocks the fighter.
            f->alive_mask |= Landscape::BOUNDS_LAYER;
        } else if (auto* m = dynamic_cast<AllyRifleman*>(node)) {
            m->terrain_speed = terrain_pace;
            m->advance_layout = paths.cover_forward;
            m->formation_bounds = path_bounds();
            bound_by_field(*m);
            m->alive_mask |= Landscape::BOUNDS_LAYER;
        }
    }
    // Seat 2 is placed here, not in build_world, and whichever kind of soldier fills it gets the
    // new place as its spawn point.
    if (Node2D* support = squad_member(2)) {
        support->set_position(to_local(at_cell(roadside(-19.55, 0.98))));
        if (auto* f = dynamic_cast<Runner*>(support)) f->spawn_position = f->get_position();
        if (auto* m = dynamic_cast<AllyRifleman*>(support)) m->spawn_position = m->get_position();
    }
}

// ---------------------------------------------------------------- guards

void flanders_battle::place_sentries() {
    for (size_t i = 0; i < bridge_posts.size(); ++i) {
        SandbagCover* post = bridge_posts[i];
        std::unique_ptr<Node2D> made = create_rifleman();
        // The cast comes before the release: made keeps ownership until the sentry has taken the
        // object, so exactly one pointer ever deletes it. If the cast fails, made frees its own
        // object and a plain Rifleman takes its place.
        std::unique_ptr<Rifleman> sentry(dynamic_cast<Rifleman*>(made.get()));
        if (sentry) made.release();
        else sentry = Rifleman::make();
        sentry->set_name("BridgeSentry" + std::to_string(i));
        Node2D* station = post->get_station();
        const Vector2 at = station ? station->get_global_position() : post->get_global_position();
        Node* holder = opponents();
        // The post's station is global, so it is converted into the space of whichever node will
        // hold the sentry.
        sentry->set_position(holder ? static_cast<Node2D*>(holder)->to_local(at) : to_local(at));
        sentry->configure_sentry(
            runner, effects, int(i), post, [this](Vector2 f, Vector2 t) { return chase_direction(f, t); },
            [this](Vector2 f, Vector2 t) { return find_cover(f, t); });
        if (Rifleman* added = register_opponent(std::move(sentry))) {
            // Wounding any sentry raises the first alarm, even if nobody has crossed yet.
            added->wounded.connect(this, [this] { raise_alarm(0); });
            // Standing at the post from the first frame: the briefing shows the crossing while
            // the battle, and so the sentry's own step, is held.
            added->update_pose(0.0f);
        }
    }
    for (Vector2 cell : {Vector2{3.25f, -1.35f}, Vector2{3.5f, 2.05f}}) {
        // The name takes the count before the guard is added, so numbering starts at the number of
        // guards already present.
        const std::string name = "BankGuard" + std::to_string(square_guards.size());
        if (Rifleman* guard = add_square_guard(name, at_cell(cell), -1.0f))
            guard->wounded.connect(this, [this] { raise_alarm(0); });
    }
}

// The pace and the bounds are set before the base takes ownership, so an opponent is already bound
// to the terrain when it is registered.
combat::Rifleman* flanders_battle::register_opponent(std::unique_ptr<combat::Rifleman> rifleman) {
    if (!rifleman) return nullptr;
    rifleman->terrain_speed = terrain_pace;
    bound_by_field(*rifleman);
    return depot::register_opponent(std::move(rifleman));
}

// Closed camps send nobody: the list holds only what raise_alarm has opened and
// on_barracks_demolished has not yet struck off.
std::vector<battle::destructible_barracks*> flanders_battle::wave_barracks() {
    return active_camps;
}

// ---------------------------------------------------------------- battle step

void flanders_battle::update_battle(double delta) {
    alert_left = std::max(0.0, alert_left - delta);
    // The range check stops once the first alarm has sounded. Until then guards alerted by any
    // route raise it here, and a refused alarm is tried again next step.
    if (!alarms[0]) {
        check_square_guard_range();
        if (square_guards_alerted) raise_alarm(0);
    }
    // The tank turns to the nearest standing squad member, human or not; squared distances order
    // them just as well as real ones. When everyone is down it keeps its last target.
    if (battle::tank_boss* boss = tank(); boss && !boss->vitals.downed()) {
        Node2D* best = nullptr;
        float best_d = std::numeric_limits<float>::infinity();
        const Vector2 at = boss->get_global_position();
        for (int seat = 0; seat < SEATS; ++seat) {
            Node2D* node = squad_member(seat);
            if (!node || downed(node)) continue;
            const float d = node->get_global_position().distance_squared_to(at);
            if (d < best_d) {
                best_d = d;
                best = node;
            }
        }
        if (best) boss->target = best->get_instance_id();
    }
    Coop* coop = Coop::of(this);
    // Only seats held by humans advance the crossings; a computer-led ally over the river changes
    // nothing.
    const int humans = std::clamp(coop ? coop->human_count : 1, 1, SEATS);
    // The second alarm sounds this far short of the second river, before anyone has to cross it.
    const double second_alarm_u = double(Landscape::crossing(1).x) - SECOND_ALARM_LEAD;
    for (int seat = 0; seat < humans; ++seat) {
        auto* fighter = dynamic_cast<Runner*>(squad_member(seat));
        if (!fighter || fighter->vitals.downed()) continue;
        const Vector2 cell = Landscape::cell_at(fighter->get_global_position());
        if (double(cell.x) >= second_alarm_u) raise_alarm(1);
        // Starts at the squad's shared progress, so one fighter's crossing counts for all and
        // falling back never undoes it. A fighter found beyond both rivers takes them in a single
        // step, from 0 to 2. The bank is measured at his own v, since the river bends.
        for (int river = crossings_taken; river <= 1; ++river) {
            const double far_bank =
                Landscape::river_center(double(cell.y), river) + Landscape::half_width(double(cell.y), river);
            if (double(cell.x) <= far_bank + CROSSING_MARGIN) break;
            crossings_taken = river + 1;
            raise_alarm(river);
        }
    }
    if (!active_camps.empty()) tick_waves(delta);
    update_objective();
    check_victory();
}

void flanders_battle::raise_alarm(int index) {
    if (index < 0 || index > 1 || alarms[size_t(index)]) return;
    // A refused alarm leaves its flag false, so a later call can still raise it.
    if (opening_holds_battle() || battle_finished() || !round.simulating()) return;
    // Set before the guards are alerted, so a nested call for the same alarm returns at once.
    alarms[size_t(index)] = true;
    if (index == 0) alert_square_guards();
    alert_left = ALERT_TIME;
    const std::vector<destructible_barracks*> all = barracks();
    // Alarm 0 opens camps 0 and 1, alarm 1 opens camps 2 and 3. A camp destroyed beforehand never
    // joins the waves.
    for (size_t i : {size_t(2 * index), size_t(2 * index + 1)}) {
        if (i >= all.size() || !all[i] || all[i]->destroyed) continue;
        active_camps.push_back(all[i]);
        if (all[i]->spawn_marker) all[i]->spawn_marker->show();
    }
    wave_delay = 0.0;
}

void flanders_battle::update_objective() {
    if (battle_finished() || !objective) return;
    const std::string_view task = crossings_taken == 0   ? FIRST_CROSSING
                                  : crossings_taken == 1 ? SECOND_CROSSING
                                                         : DESTROY_TANK;
    std::string line;
    if (alarms[0] || alarms[1]) {
        const int total = int(barracks().size());
        const std::string prefix(alert_left > 0.0 ? ALARM_PREFIX : std::string_view{});
        char text[400];
        // ALARM_LINE must take two strings and then two integers, in this order. With 4 camps and
        // 1 still open the integers are 3 and 4. Longer text is cut to fit the buffer.
        std::snprintf(text, sizeof text, std::string(ALARM_LINE).c_str(), prefix.c_str(), std::string(task).c_str(),
                      total - open_barracks, total);
        line = text;
    } else {
        line = std::string(MAP_PREFIX) + std::string(task);
    }
    objective->set_text(line);
}

void flanders_battle::on_barracks_demolished(Vector2 center) {
    // Runs before the base handler, so anything there that asks wave_barracks sees only standing
    // camps.
    std::erase_if(active_camps, [](destructible_barracks* b) { return !b || b->destroyed; });
    depot::on_barracks_demolished(center);
    update_objective();
    check_victory();
}

void flanders_battle::on_tank_attacked() {
    depot::on_tank_attacked();
    // Attacking the tank wakes the second line even if the squad has not come near the second
    // river.
    if (!battle_finished() && round.simulating()) raise_alarm(1);
}

// Standing camps do not hold up the victory. The squad is made invulnerable so that shots still in
// the air cannot down anyone after the win.
void flanders_battle::check_victory() {
    battle::tank_boss* boss = tank();
    if (!boss || !boss->vitals.downed() || battle_finished()) return;
    set_stage_cleared(true);
    if (objective) objective->set_text(std::string(TANK_DESTROYED));
    for (int seat = 0; seat < SEATS; ++seat) set_invulnerable(squad_member(seat));
    show_restart(std::string(FIELDS_CLEARED));
}

// ---------------------------------------------------------------- routes

Rect2 flanders_battle::path_bounds() const {
    // Layout axes swap the cell axes: v runs along x and u along y. The height reaches from
    // -HALF_U to CAMPAIGN_END rather than to a mirrored edge, and the inset is taken off both
    // sides, hence twice from each size.
    const Vector2 o = shell::Arena::to_layout({0.0f, 0.0f});
    const float left = o.x - float(Landscape::HALF_V) * CELL_LAYOUT + PATH_INSET;
    const float top = o.y - float(Landscape::HALF_U) * CELL_LAYOUT + PATH_INSET;
    const float width = float(2.0 * Landscape::HALF_V) * CELL_LAYOUT - 2.0f * PATH_INSET;
    const float height = float(Landscape::CAMPAIGN_END + Landscape::HALF_U) * CELL_LAYOUT - 2.0f * PATH_INSET;
    return {{left, top}, {width, height}};
}

// Gives the next point to walk to, not the whole route. A clear straight line returns the goal
// itself; a missing start or goal cell, or an empty route, returns from, which means stay put.
Vector2 flanders_battle::rear_waypoint(Vector2 from, Vector2 to, Vector2, bool) {
    if (clear_walk_segment(from, to, WALK_CLEARANCE)) return to;
    const Vector2i start = nearest_path_cell(from);
    const Vector2i goal = nearest_path_cell(to);
    if (start.x < 0 || goal.x < 0) return from;
    const std::vector<Vector2i> route = paths.enemy_route(start, goal);
    if (route.empty()) return from;
    Vector2 answer = path_point(route[0]);
    // Skips ahead to the furthest cell reachable in a straight line, which smooths out the grid's
    // corners. If cells 1 and 2 are clear and 3 is blocked, the answer is cell 2. The first cell
    // is accepted untested, so there is always an answer.
    for (size_t k = 1; k <= ROUTE_LOOKAHEAD && k < route.size(); ++k) {
        const Vector2 next = path_point(route[k]);
        if (!clear_walk_segment(from, next, STEP_CLEARANCE)) break;
        answer = next;
    }
    return answer;
}

// ---------------------------------------------------------------- campaign record

Variant flanders_battle::campaign_snapshot() {
    CampaignRecordRow row;
    row.objective = objective ? objective->get_text() : std::string();
    // Flags follow the order of barracks(), and apply_campaign_snapshot matches them by index, so
    // both sides must list the camps alike.
    for (destructible_barracks* b : barracks()) row.flags.push_back(flag_shown(b));
    return row.write();
}

void flanders_battle::apply_campaign_snapshot(const Variant& data) {
    const std::vector<destructible_barracks*> all = barracks();
    // The camp count is passed in because the loop below indexes flags once per camp. A row that
    // cannot be read leaves the label and markers as they were.
    std::optional<CampaignRecordRow> row = CampaignRecordRow::read(data, all.size());
    if (!row) return;
    if (objective) objective->set_text(row->objective);
    // The local destroyed state wins: a camp already down here keeps its flag hidden even if the
    // row shows it.
    for (size_t i = 0; i < all.size(); ++i)
        if (destructible_barracks* b = all[i]; b && b->spawn_marker)
            b->spawn_marker->set_visible(row->flags[i] && !b->destroyed);
}

// ---------------------------------------------------------------- every frame

void flanders_battle::_process(double delta) {
    depot::_process(delta);
    update_grass_wake(delta);
}

void flanders_battle::update_grass_wake(double delta) {
    if (!plants || !runner) return;
    const Vector2 p = runner->get_global_position();
    // The exponential makes the catch-up independent of frame rate: two half steps leave the same
    // remainder as one whole step. At a rate times delta of 0.1 the wake closes about 9.5 percent
    // of the distance.
    const float k = float(1.0 - std::exp(-WAKE_RATE * delta));
    grass_wake += (p - grass_wake) * k;
    // After a sudden jump, such as a respawn far off, the wake snaps to the runner instead of
    // sweeping through all the grass between.
    if (grass_wake.distance_to(p) > WAKE_JUMP) grass_wake = p;
    plants->update_actor(p, grass_wake);
}

}  // namespace qrv::flanders
