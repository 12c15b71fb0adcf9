/*
 * Runs a base defence in which attackers come in growing waves and players spend coins on
 * structures, defenders and kit upgrades. On the simulating side the tick earns coins and steps
 * each wave from barrage to squads to clearing, while purchases are checked, carried out and then
 * charged. Structures and deaths feed back into the defenders' posts and the bots' paths. A
 * snapshot carries the purse, wave, kits and structure rows to clients, which replay it through
 * the same building and kit methods. Structure rows are matched by index, so their order must
 * agree on both sides.
 */
#include "game/trials/wave_defense.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/core/log.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "game/battle/barbed_wire.h"
#include "game/battle/bots.h"
#include "game/battle/defense.h"
#include "game/battle/destructible_barracks.h"
#include "game/battle/explosive_barrel.h"
#include "game/combat/gun_effects.h"
#include "game/combat/runner.h"
#include "game/flanders/foliage.h"
#include "game/shell/coop.h"
#include "game/trials/defense_landscape.h"
#include "game/trials/field_battle.h"
#include "game/trials/ground.h"
#include "game/trials/hud.h"

namespace qrv::trials {

using battle::barbed_wire;
using battle::destructible_barracks;
using battle::explosive_barrel;
using combat::Runner;

namespace {

// Anything but a mortar maps to the machine gun, so callers have to pass one of the two crew
// orders.
battle::Defense::Weapon crew_weapon(WaveDefense::Order order) {
    return order == WaveDefense::Order::MORTAR ? battle::Defense::Weapon::MORTAR : battle::Defense::Weapon::MG08;
}

}  // namespace

WaveDefense::WaveDefense(FieldBattle& owner) : battle(owner) {}

WaveDefense::~WaveDefense() = default;

// ------------------------------------------------------------------------------------------------
// Building

std::unique_ptr<Node> WaveDefense::make_scene(std::string_view id) const {
    // Yields null with a warning when the tree, the game or the scene is absent, so callers have
    // to be ready for nothing.
    SceneTree* tree = battle.get_tree();
    Game* game = tree ? tree->game() : nullptr;
    if (!game || !game->registry().has_scene(id)) {
        // The length is passed along because a string view need not end in a null byte.
        log_warning("Wave defense: no scene \"%.*s\"", int(id.size()), id.data());
        return nullptr;
    }
    return game->registry().instantiate(id, *game);
}

void WaveDefense::build() {
    const shell::Coop* coop = shell::Coop::of(&battle);
    // The seed follows the coop epoch, with 1 used when there is no coop session, so the same
    // epoch repeats the same random sequence.
    rng.set_seed(SEED_BASE + uint64_t(coop ? coop->epoch : 1));
    if (Ground* g = battle.ground()) plants = DefenseLandscape::build(*g, battle);

    std::unique_ptr<Node> made = make_scene(BARRACKS_SCENE);
    if (auto* building = dynamic_cast<destructible_barracks*>(made.get())) {
        // Health, team and place are set before the building enters the tree. The raw pointer
        // stays usable after the move because the battle then owns the node.
        building->max_health = BASE_HEALTH;
        building->health = BASE_HEALTH;
        building->team = FieldBattle::BLUE;
        building->set_position(Ground::project(BASE));
        base = building->get_instance_id();
        battle.add_child(std::move(made));
        // Only the side that simulates the battle ends it when the barracks fall.
        if (battle.simulates_battle())
            building->demolished.connect(&battle, [this](Vector2 at) {
                if (combat::GunEffects* fx = battle.effects()) fx->explode_structure(at);
                battle.finish(result_text(BASE_LOST_CAUSE));
            });
    }
    const int humans = battle.human_count();
    // Both lists are indexed by seat and sized once from the number of humans; the snapshot reader
    // is later given this size too.
    kits.assign(size_t(humans), PISTOL);
    grenades.assign(size_t(humans), 0);
    if (Ground* g = battle.ground()) (void)g->mark_flag(BASE + FLAG_OFFSET, Color::html(FLAG_COLOR));
}

void WaveDefense::setup() {
    for (int seat = 0; seat < int(kits.size()); ++seat) apply_kit(seat);
}

destructible_barracks* WaveDefense::barracks() const {
    return ObjectDB::get_as<destructible_barracks>(base);
}

// Without a fighter the seat's current one is looked up in the squad; an unknown seat or empty
// place is ignored.
void WaveDefense::apply_kit(int seat, Runner* fighter) {
    if (seat < 0 || size_t(seat) >= kits.size()) return;
    if (!fighter) {
        std::vector<Runner*> seats = battle.squad();
        fighter = size_t(seat) < seats.size() ? seats[size_t(seat)] : nullptr;
    }
    if (!fighter) return;
    // The role is set first and the throwing flags after it, so the flags chosen here have the
    // last word.
    fighter->set_campaign_role(kits[size_t(seat)]);
    // A pistol kit carries the medic's revolver, not its medkits.
    fighter->throws.medic = false;
    fighter->throws.grenade_unlocked = grenades[size_t(seat)] != 0;
}

// ------------------------------------------------------------------------------------------------
// The wave clock

void WaveDefense::tick(double delta, bool started) {
    // The negated comparison also turns away a delta that is not a number.
    if (stopped_ || !started || !(delta > 0.0)) return;
    coin_time += delta;
    // One coin for each whole second, in breaks as well as waves, with the fraction carried over:
    // 2.3 s pays 2 coins and keeps 0.3.
    if (coin_time >= 1.0) {
        const double whole = std::floor(coin_time);
        coins += int(whole);
        coin_time -= whole;
    }
    // Between waves only the countdown runs. Starting a wave also ends this step, so its first
    // shell or squad waits for the next one.
    if (!wave_active) {
        phase_left = std::max(0.0, phase_left - delta);
        if (phase_left <= WAVE_DUE) start_wave();
        return;
    }
    // The stages of a wave follow in order, and each returns while it is busy: shells, a pause,
    // squads, then the wait for the last attacker.
    if (shells_left > 0) {
        shell_time -= delta;
        if (shell_time <= 0.0) {
            shell_time = SHELL_STEP;
            // The shell is counted even when there are no effects to show it, so the barrage
            // cannot stall the wave.
            --shells_left;
            const float x = rng.randf_range(BARRAGE_AREA.position.x, BARRAGE_AREA.end().x);
            const float y = rng.randf_range(BARRAGE_AREA.position.y, BARRAGE_AREA.end().y);
            if (combat::GunEffects* fx = battle.effects())
                (void)fx->emit_mortar(Ground::project(BARRAGE_ORIGIN), Ground::project({x, y}), FieldBattle::RED);
        }
        return;
    }
    // On the step where the pause runs out, control falls through to the squads without waiting
    // for another tick.
    if (bombardment_left > 0.0) {
        bombardment_left = std::max(0.0, bombardment_left - delta);
        if (bombardment_left > 0.0) return;
    }
    if (spawning) {
        squad_time -= delta;
        // The timer goes on below zero while the field is full, so the next squad comes as soon as
        // there is room. The cap is tested before a whole squad enters, so the count may pass it
        // by part of a squad.
        if (squad_time <= 0.0 && battle.alive_count(FieldBattle::RED) < ATTACKER_CAP) send_squad();
        return;
    }
    // Reached only after the last squad is sent; otherwise an empty field between squads would end
    // the wave early.
    if (battle.alive_count(FieldBattle::RED) == 0) {
        wave_active = false;
        phase_left = BREAK;
        coins += WAVE_BONUS;
        battle.update_hud();
    }
}

void WaveDefense::start_wave() {
    wave += 1;
    wave_active = true;
    spawning = true;
    // The wave number has already been raised, so wave 1 sends 2 squads and wave 5 sends 6.
    squad_total = squads_left = 1 + wave;
    squad_time = FIRST_SQUAD;
    // The first barrage wave fires one shell, and each later wave one more. Earlier waves come out
    // at zero or below and are clamped to none, which also drops the pause.
    shells_left = std::max(0, wave - (BARRAGE_FROM - 1));
    shell_time = 0.0;
    bombardment_left = shells_left > 0 ? BOMBARDMENT : 0.0;
    battle.play_whistle();
}

void WaveDefense::send_squad() {
    // k is the squad's number within the wave, counted from 0. It cycles through the five lanes
    // and, further down, through three goal depths.
    const int k = squad_total - squads_left;
    const float lane = LANES[size_t(k % 5)] + rng.randf_range(-LANE_JITTER, LANE_JITTER);
    // Damage climbs by 2 a wave up to a ceiling: 6 in wave 1, 12 in wave 4, and 18 from wave 7 on.
    const int damage = std::min(18, 6 + 2 * (wave - 1));
    destructible_barracks* target = barracks();
    for (int m = 0; m < SQUAD_SIZE; ++m) {
        // Subtracting 1.5 centres four members on the lane, at -1.5, -0.5, 0.5 and 1.5 spacings.
        // Odd members start a little shallower, so the line is staggered.
        const float offset = (float(m) - 1.5f) * SQUAD_SPACING;
        const Vector2 at{ENTRY_DEPTH - ENTRY_STAGGER * float(m % 2), lane + offset};
        Runner* attacker = battle.add_force(FieldBattle::RED, Ground::project(at));
        if (!attacker) continue;
        attacker->movement.run_speed = ATTACKER_SPEED;
        attacker->reinforcement_damage = damage;
        if (!battle.bots) continue;
        // The lane is scaled for the goal while the member's offset is not, so the squad keeps its
        // width as the lanes change.
        const Vector2 goal{GOAL_DEPTH + GOAL_STAGGER * float(k % 3), GOAL_LANE * lane + offset};
        battle::Bot& bot = battle.bots->add_fighter(*attacker, Ground::project(goal));
        // With the barracks gone the bots still get a goal to walk to, but no objective.
        if (target) bot.objective = target->get_instance_id();
    }
    // Counted down even if some members could not be added, so a wave still reaches its end.
    --squads_left;
    squad_time = SQUAD_STEP;
    if (squads_left <= 0) spawning = false;
}

void WaveDefense::stop() {
    // tick tests this before anything else, so coins and waves both stand still from here on.
    stopped_ = true;
}

// ------------------------------------------------------------------------------------------------
// Lines

std::string WaveDefense::objective() const {
    return FieldBattle::DEFENSE_TEXT;
}

std::string WaveDefense::result_text(std::string_view cause) const {
    // Whole seconds, never below zero, are split into minutes and seconds: a clock of 125.7 gives
    // 2 and 5.
    const int seconds = int(std::max(0.0, std::floor(battle.clock)));
    char line[160];
    std::snprintf(line, sizeof line, RESULT_FORMAT, std::string(cause).c_str(), wave, seconds / 60, seconds % 60);
    return line;
}

std::optional<std::string> WaveDefense::metrics() const {
    char phase[48];
    // Wave 0 means that no wave has started yet, which sets the opening preparation apart from a
    // later break.
    if (wave == 0)
        std::snprintf(phase, sizeof phase, "%s", PREPARATION_TEXT);
    else if (wave_active)
        std::snprintf(phase, sizeof phase, WAVE_FORMAT, wave);
    else
        std::snprintf(phase, sizeof phase, "%s", BREAK_TEXT);
    char time[32] = "";
    // Rounded up so that the countdown does not show 0 while time is left: 0.2 s reads as 1.
    // During a wave the text stays empty.
    if (!wave_active) std::snprintf(time, sizeof time, SECONDS_FORMAT, int(std::ceil(phase_left)));
    const destructible_barracks* b = barracks();
    char line[200];
    std::snprintf(line, sizeof line, METRICS_FORMAT, phase, time, coins, b ? b->health : 0, defenders_known(),
                  MAX_TROOPS);
    return std::string(line);
}

// ------------------------------------------------------------------------------------------------
// Orders

std::optional<WaveDefense::Order> WaveDefense::order_of(int64_t value) {
    // The range is checked on the full 64-bit value before the cast, so a huge number cannot wrap
    // round into a valid order.
    if (value < 0 || value >= ORDER_COUNT) return std::nullopt;
    return Order(int(value));
}

Rect2 WaveDefense::footprint(Order order, Vector2 point) {
    if (!is_structure(order)) return Rect2(point, {});
    // The table starts at the MG order, so the structure orders have to stay consecutive and in
    // the table's order. Its rectangles are relative to the build point.
    Rect2 r = FOOTPRINTS[size_t(int(order) - int(Order::MG))];
    r.position += point;
    return r;
}

// Takes a world point but returns a ground point, rounded to the nearest grid step on each axis.
// Were the step 10, a ground x of 14 would become 10 and 16 would become 20.
Vector2 WaveDefense::snap(Vector2 world) {
    const Vector2 p = Ground::unproject(world);
    return {std::round(p.x / SNAP) * SNAP, std::round(p.y / SNAP) * SNAP};
}

bool WaveDefense::live(const Structure& s) const {
    Node* node = ObjectDB::get_as<Node>(s.node);
    // A node already queued for deletion counts as gone, as does a row whose node was never made.
    if (!node || node->is_queued_for_deletion()) return false;
    switch (s.order) {
        case Order::MG:
        case Order::MORTAR: {
            auto* crew = dynamic_cast<battle::Defense*>(node);
            return crew && !crew->vitals.downed();
        }
        case Order::WIRE:
        case Order::WIDE_WIRE: {
            auto* wire = dynamic_cast<barbed_wire*>(node);
            return wire && !wire->destroyed;
        }
        case Order::BARREL: {
            auto* barrel = dynamic_cast<explosive_barrel*>(node);
            return barrel && !barrel->destroyed;
        }
        // Structures without a destroyed state, such as sandbags, live as long as their node does.
        default: return true;
    }
}

// Tests the place alone, not the purse or the buyer; BOUGHT here means that nothing stands in the
// way. The cheap tests come before the walks over structures and fighters.
WaveDefense::Purchase WaveDefense::build_check(Order order, Vector2 point) const {
    if (!is_structure(order)) return Purchase::UNKNOWN_ORDER;
    if (!point.is_finite()) return Purchase::NOT_NOW;
    const Rect2 spot = footprint(order, point);
    if (!BUILD_AREA.encloses(spot)) return Purchase::OUTSIDE;
    // Rows are kept after a structure is destroyed, so ruins still count towards this limit.
    if (structures.size() >= size_t(MAX_STRUCTURES)) return Purchase::STRUCTURE_LIMIT;
    // Growing only the new footprint demands the gap on each side. Destroyed structures are
    // skipped, so their ground can be built on again.
    const Rect2 near = spot.grow(STRUCTURE_GAP);
    for (const Structure& s : structures)
        if (live(s) && near.intersects(footprint(s.order, s.point))) return Purchase::TOO_CLOSE;
    const Rect2 under = spot.grow(FIGHTER_GAP);
    std::vector<Runner*> bodies = battle.squad();
    for (Runner* t : battle.troopers()) bodies.push_back(t);
    // A fighter blocks the spot by its ground position alone; downed ones do not.
    for (Runner* body : bodies)
        if (body && !body->vitals.downed() && under.has_point(Ground::unproject(body->get_global_position())))
            return Purchase::OCCUPIED;
    return Purchase::BOUGHT;
}

// Each refusal returns before the purse is touched, and the charge comes only after the order has
// been carried out. A failed purchase therefore costs nothing.
WaveDefense::Purchase WaveDefense::purchase(int seat, Order order, Vector2 point) {
    if (!battle.online_ready || battle.battle_finished() || !battle.simulates_battle() || !point.is_finite())
        return Purchase::NOT_NOW;
    std::vector<Runner*> seats = battle.squad();
    // The seat has to fit the humans, the squad and the kit list, because it indexes more than one
    // of them below.
    if (seat < 0 || seat >= battle.human_count() || size_t(seat) >= seats.size() || size_t(seat) >= kits.size() ||
        !seats[size_t(seat)] || seats[size_t(seat)]->vitals.downed())
        return Purchase::NOT_A_PLAYER;
    if (int(order) < 0 || int(order) >= ORDER_COUNT) return Purchase::UNKNOWN_ORDER;
    if (coins < cost(order)) return Purchase::COINS;
    if (is_structure(order)) {
        if (Purchase why = build_check(order, point); why != Purchase::BOUGHT) return why;
        if (!add_structure(order, point)) return Purchase::NOT_MADE;
        // A new structure can lie across routes already planned, so the bots have to plan again;
        // it may also offer new posts.
        if (battle.bots) battle.bots->invalidate_paths();
        reassign_defenders();
    } else if (is_defender(order)) {
        if (live_defender_count() >= MAX_TROOPS) return Purchase::TROOP_LIMIT;
        const size_t before = defenders.size();
        recruit(order);
        if (defenders.size() == before) return Purchase::NOT_MADE;
    } else {
        // References into the seat's own records, so the switch changes them in place and
        // apply_kit then puts them on the fighter.
        int& kit = kits[size_t(seat)];
        uint8_t& grenade = grenades[size_t(seat)];
        switch (order) {
            case Order::RIFLE_UP:
                // Kits climb from pistol to rifle to Lewis. Asking for a rifle while holding the
                // Lewis therefore answers that it is already owned.
                if (kit != PISTOL) return Purchase::OWNED;
                kit = RIFLE;
                break;
            case Order::MG_UP:
                if (kit == PISTOL) return Purchase::RIFLE_FIRST;
                if (kit != RIFLE) return Purchase::OWNED;
                kit = LEWIS;
                break;
            default:
                // The remaining upgrade order is the grenade, which can be bought once and does
                // not depend on the gun.
                if (grenade) return Purchase::OWNED;
                grenade = 1;
                break;
        }
        apply_kit(seat);
    }
    const int before = coins;
    coins -= cost(order);
    // The operator's trace of the purse (and what the real-window check waits for).
    log_info("Defense: seat %d bought %s at (%.0f, %.0f); purse %d -> %d", seat, title(order), double(point.x),
             double(point.y), before, coins);
    battle.update_hud();
    return Purchase::BOUGHT;
}

std::string WaveDefense::refusal_text(Purchase why, Order order) const {
    char line[64];
    switch (why) {
        case Purchase::BOUGHT: return {};
        case Purchase::COINS:
            // Names the shortfall and not the price: a cost of 50 with 30 in the purse gives 20.
            std::snprintf(line, sizeof line, Hud::COINS_SHORT_FORMAT, std::max(0, cost(order) - coins));
            return line;
        case Purchase::OUTSIDE: return Hud::OUTSIDE_TEXT;
        case Purchase::STRUCTURE_LIMIT: return Hud::STRUCTURE_LIMIT_TEXT;
        case Purchase::TOO_CLOSE: return Hud::TOO_CLOSE_TEXT;
        case Purchase::OCCUPIED: return Hud::OCCUPIED_TEXT;
        case Purchase::TROOP_LIMIT: return Hud::TROOP_LIMIT_TEXT;
        case Purchase::OWNED: return Hud::OWNED_TEXT;
        case Purchase::RIFLE_FIRST: return Hud::RIFLE_FIRST_TEXT;
        // Reasons without a text of their own, such as a bad seat or an order out of range, share
        // the general refusal.
        default: return REFUSED_TEXT;
    }
}

// ------------------------------------------------------------------------------------------------
// Structures and defenders

Node2D* WaveDefense::add_structure(Order order, Vector2 point) {
    // Shared by purchases and by snapshot replay, so it neither checks the place nor charges. Each
    // call appends exactly one row, which the replay relies on.
    Node2D* made = nullptr;
    Ground* g = battle.ground();
    switch (order) {
        case Order::MG:
        case Order::MORTAR: {
            battle::Defense* crew = battle.place_crew(FieldBattle::BLUE, crew_weapon(order), point);
            // A lost gun takes its posts with it, so the defenders are sent elsewhere at once.
            if (crew) crew->defeated.connect(&battle, [this] { reassign_defenders(); });
            made = crew;
            break;
        }
        case Order::BAGS:
            // Lying across the field, as the footprint does, facing the attackers.
            if (g) made = g->sandbags(point, true);
            break;
        case Order::WIRE:
        case Order::WIDE_WIRE:
            // Along the front, and on its footprint: the ground sets a section beside its point.
            if (g) made = g->wire(point.x, point.y + Ground::WIRE_SHIFT, order == Order::WIDE_WIRE, true);
            // The cast of a null pointer is null, so a missing ground simply skips the connection.
            if (auto* wire = dynamic_cast<barbed_wire*>(made))
                wire->passability_changed.connect(&battle, [this] {
                    if (battle.bots) battle.bots->invalidate_paths();
                });
            break;
        case Order::BARREL: {
            std::unique_ptr<Node> scene = make_scene(BARREL_SCENE);
            auto* barrel = dynamic_cast<explosive_barrel*>(scene.get());
            // The barrel is positioned before it joins the tree. If the scene is missing or of
            // another type, the row is still added, without a node.
            if (!barrel) break;
            barrel->set_position(Ground::project(point));
            battle.add_child(std::move(scene));
            barrel->detonated.connect(&battle, [this](Vector2 at) {
                if (combat::GunEffects* fx = battle.effects()) fx->queue_barrel_blast(at);
            });
            made = barrel;
            break;
        }
        default: break;
    }
    // A client keeps the host's numbering even where its own copy could not be made.
    structures.push_back({made ? made->get_instance_id() : ObjectId{}, order, point});
    return made;
}

void WaveDefense::recruit(Order order) {
    destructible_barracks* b = barracks();
    // The middle of the base stands in when the barracks or its doorway cannot be found.
    Vector2 door = Ground::project(BASE);
    if (b)
        if (auto* doorway = b->get_node_as<Node2D>("Doorway")) door = doorway->get_global_position();
    Runner* trooper = battle.add_force(FieldBattle::BLUE, door);
    if (!trooper) return;
    // The order's number indexes the role table directly, so the defender orders have to come
    // first in the enumeration.
    trooper->set_campaign_role(DEFENDER_ROLES[size_t(order)]);
    // Only a medic throws: its medkits.
    trooper->throws.grenade_unlocked = order == Order::MEDIC;
    if (battle.bots) battle.bots->add_fighter(*trooper, trooper->get_global_position());
    const ObjectId id = trooper->get_instance_id();
    defenders.push_back({id, order});
    // The id is captured because the trooper may be freed later. Its death frees a post, so the
    // others are placed again.
    trooper->died.connect(&battle, [this, id] {
        std::erase_if(defenders, [id](const Defender& d) { return d.fighter == id; });
        reassign_defenders();
    });
    reassign_defenders();
}

int WaveDefense::live_defender_count() const {
    int n = 0;
    for (const Defender& d : defenders)
        if (Runner* f = ObjectDB::get_as<Runner>(d.fighter); f && !f->vitals.downed() && !f->is_queued_for_deletion())
            ++n;
    return n;
}

int WaveDefense::defenders_known() const {
    // A client makes no defenders of its own here, so it shows the count from the last snapshot.
    return battle.simulates_battle() ? live_defender_count() : defenders_shown_;
}

battle::Bot* WaveDefense::bot_of(ObjectId fighter) const {
    if (!battle.bots) return nullptr;
    // Searched from the newest entry back, so the latest bot wins if a fighter has more than one.
    for (auto it = battle.bots->bots.rbegin(); it != battle.bots->bots.rend(); ++it)
        if ((*it)->fighter == fighter) return it->get();
    return nullptr;
}

// Shares out the posts from scratch after each change. Defenders choose in the order they were
// recruited, each taking the nearest sandbag post, then the nearest gun post once the sandbags are
// used up, and finally a place in the line before the base.
void WaveDefense::reassign_defenders() {
    std::erase_if(defenders, [](const Defender& d) { return !ObjectDB::get_as<Runner>(d.fighter); });
    if (!battle.bots) return;
    std::vector<Vector2> cover, guns;
    for (const Structure& s : structures) {
        // Destroyed structures offer no posts, so defenders leave them at the next sharing.
        if (!live(s)) continue;
        if (s.order == Order::BAGS) cover.push_back(Ground::project(s.point + COVER_POST));
        if (s.order == Order::MG || s.order == Order::MORTAR)
            for (Vector2 post : GUN_POSTS) guns.push_back(Ground::project(s.point + post));
    }
    // Removes the chosen post from the list so that no two defenders get it. The list must not be
    // empty, which both callers check first; on a tie the earlier post wins.
    auto take_nearest = [](std::vector<Vector2>& posts, Vector2 from) {
        size_t best = 0;
        float best_distance = std::numeric_limits<float>::infinity();
        for (size_t i = 0; i < posts.size(); ++i)
            if (const float d = from.distance_to(posts[i]); d < best_distance) {
                best_distance = d;
                best = i;
            }
        const Vector2 post = posts[best];
        posts.erase(posts.begin() + std::ptrdiff_t(best));
        return post;
    };
    for (size_t i = 0; i < defenders.size(); ++i) {
        Runner* f = ObjectDB::get_as<Runner>(defenders[i].fighter);
        battle::Bot* bot = f ? bot_of(defenders[i].fighter) : nullptr;
        // A defender without a bot is passed over before it can use up a post.
        if (!bot) continue;
        const Vector2 at = f->get_global_position();
        Vector2 goal;
        float tolerance = POST_TOLERANCE;
        if (!cover.empty()) {
            goal = take_nearest(cover, at);
            tolerance = COVER_TOLERANCE;
        } else if (!guns.empty()) {
            goal = take_nearest(guns, at);
        } else {
            // The line has rows of five, centred on the base. Defender 7 gets row 1 and column 2,
            // the middle of the second row; the index also counts those who found posts.
            const float row = float(i / 5), column = float(i % 5);
            goal = Ground::project(BASE + LINE_FRONT + Vector2{-LINE_ROW * row, (column - 2.0f) * LINE_SPACING});
        }
        bot->goal = goal;
        bot->goal_tolerance = tolerance;
        // The old route leads to the previous goal and has to be dropped once the new one is set.
        battle.bots->reset_route(*bot);
    }
}

// ------------------------------------------------------------------------------------------------
// The shop and the record

void WaveDefense::update_shop() {
    Hud* h = battle.hud();
    const shell::Coop* coop = shell::Coop::of(&battle);
    // Without a coop session the local player is seat 0. The seat is checked before it indexes the
    // kits.
    const int seat = coop ? coop->seat : 0;
    if (!h || seat < 0 || size_t(seat) >= kits.size()) return;
    Runner* me = battle.player();
    const bool available = me && !me->vitals.downed() && !battle.battle_finished() && battle.online_ready;
    h->update_shop(coins, kits[size_t(seat)], grenades[size_t(seat)] != 0, std::clamp(defenders_known(), 0, MAX_TROOPS),
                   int(structures.size()), available);
}

Variant WaveDefense::snapshot() const {
    DefenseRecord r;
    r.coins = coins;
    r.wave = wave;
    r.phase_left = phase_left;
    r.wave_active = wave_active;
    const destructible_barracks* b = barracks();
    r.health = b ? b->health : 0;
    r.defenders = live_defender_count();
    r.kits.assign(kits.begin(), kits.end());
    r.grenades = grenades;
    // Destroyed structures are sent as well, marked as not live, because clients match rows by
    // their position in this list.
    for (const Structure& s : structures) {
        DefenseRecord::Structure row;
        row.order = int(s.order);
        row.point = s.point;
        row.live = live(s);
        // Hits matter only for a barrel that still stands; other rows keep the record's default.
        if (row.live && s.order == Order::BARREL)
            if (auto* barrel = ObjectDB::get_as<explosive_barrel>(s.node)) row.hits = barrel->hits_left;
        r.structures.push_back(row);
    }
    return r.write();
}

void WaveDefense::apply_snapshot(const Variant& state) {
    // The reader is given the seat and structure counts already known here. A record it rejects
    // changes nothing.
    std::optional<DefenseRecord> r = DefenseRecord::read(state, kits.size(), structures.size());
    if (!r) return;
    for (size_t seat = 0; seat < kits.size(); ++seat) {
        // Unchanged seats are skipped, so the role is not set again with each snapshot.
        if (kits[seat] == r->kits[seat] && grenades[seat] == r->grenades[seat]) continue;
        kits[seat] = r->kits[seat];
        grenades[seat] = r->grenades[seat];
        apply_kit(int(seat));
    }
    const int previous_coins = coins;
    // The record holds wider numbers than this class, so they are clamped before being narrowed.
    coins = int(std::clamp<int64_t>(r->coins, 0, std::numeric_limits<int>::max()));
    const int next_wave = int(std::clamp<int64_t>(r->wave, 0, std::numeric_limits<int>::max()));
    // Compared before the wave is overwritten, so the whistle sounds once for a rise and not for
    // each repeated snapshot.
    if (next_wave > wave) battle.play_whistle();
    wave = next_wave;
    phase_left = r->phase_left;
    wave_active = r->wave_active;
    if (destructible_barracks* b = barracks()) {
        const int health = int(std::clamp<int64_t>(r->health, 0, b->max_health));
        // Health is only ever lowered here; an equal or higher value leaves the building as it is.
        if (health < b->health) b->apply_health(health);
    }
    defenders_shown_ = int(std::clamp<int64_t>(r->defenders, 0, MAX_TROOPS));

    for (size_t i = 0; i < r->structures.size(); ++i) {
        const DefenseRecord::Structure& row = r->structures[i];
        // Rows past the known ones are new structures. Each is added in turn, so index i exists by
        // the time it is read below.
        if (i >= structures.size()) (void)add_structure(Order(row.order), row.point);
        const Structure& s = structures[i];
        if (auto* barrel = ObjectDB::get_as<explosive_barrel>(s.node); barrel && !barrel->is_queued_for_deletion()) {
            if (row.live) {
                // A live barrel keeps at least one hit, so the record cannot leave it standing
                // with none.
                barrel->hits_left = int(std::clamp<int64_t>(row.hits, 1, explosive_barrel::HITS_TO_DETONATE));
            } else {
                // Gone on the host: its blast, if any, came with the effects.
                barrel->destroyed = true;
                barrel->queue_free();
            }
        }
        // The destroyed flag lets the ruin be shown once, although later snapshots go on reporting
        // the row as gone.
        if (auto* wire = ObjectDB::get_as<barbed_wire>(s.node); wire && !row.live && !wire->destroyed) {
            wire->destroyed = true;
            wire->show_ruined();
        }
    }
    // A record that stopped at a row leaves the shop as it was.
    if (!r->rows_whole) return;
    // Called after the purse, kits, defenders and rows are all up to date, since it looks for the
    // order's effect in them.
    answer_pending(previous_coins);
    update_shop();
}

// Remembers how things stood when the order went out, so that later snapshots can be compared with
// it. A second order replaces one still waiting.
void WaveDefense::order_sent(Order order) {
    const shell::Coop* coop = shell::Coop::of(&battle);
    const size_t seat = size_t(std::max(0, coop ? coop->seat : 0));
    PendingOrder p;
    p.order = order;
    p.structures = structures.size();
    p.defenders = defenders_shown_;
    p.kit = seat < kits.size() ? kits[seat] : PISTOL;
    p.grenade = seat < grenades.size() ? grenades[seat] : 0;
    pending = p;
}

void WaveDefense::answer_pending(int previous_coins) {
    if (!pending) return;
    const shell::Coop* coop = shell::Coop::of(&battle);
    const size_t seat = size_t(std::max(0, coop ? coop->seat : 0));
    // The purse only grows by itself, so a drop between two snapshots is a charge.
    const bool charged = coins < previous_coins;
    // Looks for the goods as well as the charge: a wave bonus arriving in the same snapshot can
    // hide the drop in coins, but not a new row, defender or kit.
    const bool built = structures.size() > pending->structures || defenders_shown_ > pending->defenders ||
                       (seat < kits.size() && (kits[seat] != pending->kit || grenades[seat] != pending->grenade));
    if (charged || built) {
        pending.reset();
        return;
    }
    // Each snapshot without a sign counts once. The refusal notice appears when the count reaches
    // ANSWER_SNAPSHOTS, and the order is then forgotten so that it is shown once.
    if (++pending->snapshots < ANSWER_SNAPSHOTS) return;
    pending.reset();
    if (Hud* h = battle.hud()) h->show_notice(REFUSED_TEXT);
}

}  // namespace qrv::trials
