// The death run's racers: their tables, the race step with the shell fire, the finish and the
// result lines, the trip move, the bot planner and the record a host sends to its clients.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "engine/core/log.h"
#include "engine/core/variant.h"
#include "engine/physics/physics_world2d.h"
#include "engine/ui/label.h"
#include "game/battle/machine_gun.h"
#include "game/combat/battle_groups.h"
#include "game/combat/gun_effects.h"
#include "game/combat/runner.h"
#include "game/flanders/landscape.h"
#include "game/shell/arena_walk.h"
#include "game/shell/core/row_fields.h"
#include "game/trials/field_battle.h"
#include "game/trials/ground.h"
#include "game/trials/hud.h"
#include "game/trials/race.h"
#include "game/trials/race_progress.h"

namespace qrv::trials {

using combat::Runner;
using flanders::Landscape;

namespace {

// The label runs from x = −8 to 8 with NUMBER_WIDTH at 16, so the centred digits stand over the
// runner's origin.
constexpr Vector2 NUMBER_AT{-8.0f, -109.0f};
constexpr float NUMBER_WIDTH = 16.0f;
constexpr const char* NUMBER_OUTLINE = "#232620";
constexpr int NUMBER_OUTLINE_SIZE = 5;
// Planned points may lie this far past FINISH, so a bot aims through the line instead of stopping
// short of it; race_step() counts a racer as home from cell.x >= FINISH.
constexpr double PLAN_FINISH_MARGIN = 0.8;
constexpr double SIDE_STEP_U = 0.65;
constexpr double SIDE_STEP_V = 1.65;
constexpr double SIDE_STEP_LIMIT = 6.0;

Vector2 along(Vector2 from, Vector2 to, double fraction) {
    return from + (to - from) * float(fraction);
}

// The point of the segment from a to b nearest p.
Vector2 nearest_on(Vector2 a, Vector2 b, Vector2 p) {
    const Vector2 d = b - a;
    const float len2 = d.length_squared();
    // Covers a segment of no length, which would divide by zero below; written as a negation, the
    // test also catches NaN.
    if (!(len2 > 0.0f)) return a;
    return a + d * std::clamp((p - a).dot(d) / len2, 0.0f, 1.0f);
}

// The race record as a client reads it: the scalars checked by their fields, the tables kept raw for
// the part-by-part checks that follow.
struct RaceRecord {
    double countdown = 0.0;
    Variant warnings;
    double clock = 0.0;
    Variant loadouts, progress, active, finished, winner, winner_time, trips, stumbles;
};
using RecordField = shell::RowField<RaceRecord>;
// The order here must match the array built in snapshot(). A value added to one has to be added at
// the same place in the other, and RECORD_SIZE changed with them.
constexpr std::array<RecordField, Race::RECORD_SIZE> RECORD_FIELDS = {
    RecordField::real_field("countdown", &RaceRecord::countdown, 0.0, Race::COUNTDOWN),
    RecordField::raw_field("warnings", &RaceRecord::warnings),
    RecordField::real_field("clock", &RaceRecord::clock, 0.0, Race::ROUND_LIMIT + Race::FINISH_GRACE),
    RecordField::raw_field("loadouts", &RaceRecord::loadouts),
    RecordField::raw_field("progress", &RaceRecord::progress),
    RecordField::raw_field("active", &RaceRecord::active),
    RecordField::raw_field("finished", &RaceRecord::finished),
    RecordField::raw_field("winner", &RaceRecord::winner),
    RecordField::raw_field("winner_time", &RaceRecord::winner_time),
    RecordField::raw_field("trips", &RaceRecord::trips),
    RecordField::raw_field("stumbles", &RaceRecord::stumbles),
};
constexpr shell::RowLayout<RaceRecord> RECORD{RECORD_FIELDS};

template <class T>
const std::vector<T>* table_of(const Variant& v) {
    // Yields null for a wrong type or a wrong length, so callers may index a returned table up to
    // RACER_COUNT without further checks.
    const auto* t = v.get_if<std::vector<T>>();
    return t && t->size() == size_t(Race::RACER_COUNT) ? t : nullptr;
}

}  // namespace

// The index in this list is the seat. The list may be shorter than RACER_COUNT and may hold null
// entries, so the methods here test both before using a runner.
std::vector<combat::Runner*> Race::racers() const {
    return battle_.squad();
}

bool Race::stumbling(int seat) const {
    std::vector<Runner*> seats = racers();
    Runner* r = seat >= 0 && size_t(seat) < seats.size() ? seats[size_t(seat)] : nullptr;
    return r && r->movement.stumble_left > 0.0f;
}

// Draws what sets the seats apart: lane_bias shifts the lane a bot prefers and random_branches how
// much it minds gun fire, both read in path_cost(). A peer that does not simulate takes loadout 0
// and gets the real ones through apply_snapshot().
void Race::draw_tables() {
    const bool sim = battle_.simulates_battle();
    for (int seat = 0; seat < RACER_COUNT; ++seat) {
        lane_bias[size_t(seat)] = rng.randf_range(-1.0f, 1.0f);
        random_branches[size_t(seat)] = rng.randf_range(-0.27f, 0.27f);
        loadouts[size_t(seat)] = sim ? LOADOUTS[size_t(rng.randi_range(0, int32_t(LOADOUTS.size()) - 1))] : 0;
    }
    progress.fill(0.0f);
    active.fill(1);
    finished.fill(0);
}

void Race::prepare(combat::Runner& fighter, int seat) {
    if (seat < 0 || seat >= RACER_COUNT) return;
    fighter.add_to_group(combat::groups::DEATH_RUN_RACERS);
    fighter.add_to_group(TARGETS);
    // Humans share one speed whatever their seat; bots alternate between two by the parity of the
    // seat.
    fighter.movement.run_speed = !fighter.remote.bot ? HUMAN_SPEED : seat % 2 ? ODD_BOT_SPEED : EVEN_BOT_SPEED;
    fighter.hooks.terrain_speed = &Race::terrain_speed;
    // Connected on the simulating peer alone; the others learn of a death from the active table in
    // the record.
    if (battle_.simulates_battle()) fighter.died.connect(&battle_, [this, seat] { record_death(seat); });
    auto* number = fighter.add_child(std::make_unique<Label>(std::to_string(seat + 1)));
    number->set_name("RacerNumber");
    number->set_position(NUMBER_AT);
    number->set_size({NUMBER_WIDTH, 0.0f});
    number->set_horizontal_alignment(HorizontalAlignment::CENTER);
    number->add_theme_color_override("font_color", Color::html(PALETTE[size_t(seat)]));
    number->add_theme_color_override("font_outline_color", Color::html(NUMBER_OUTLINE));
    number->add_theme_constant_override("outline_size", NUMBER_OUTLINE_SIZE);
    number->set_mouse_filter(Control::MouseFilter::IGNORE);
}

void Race::record_death(int seat) {
    // The active test makes a repeat harmless: race_step() calls this on every step for a downed
    // racer, and the died signal may have come first. After the battle is finished the tables stay
    // as they were.
    if (seat < 0 || seat >= RACER_COUNT || !active[size_t(seat)] || battle_.battle_finished()) return;
    std::vector<Runner*> seats = racers();
    if (size_t(seat) < seats.size() && seats[size_t(seat)])
        progress[size_t(seat)] = float(progress_at(cell_at(seats[size_t(seat)]->get_global_position()).x));
    active[size_t(seat)] = 0;
    show_progress();
}

void Race::show_progress() {
    if (Hud* h = battle_.hud(); h && h->race_progress) h->race_progress->present(progress, active, finished);
}

std::string Race::racer_name(int seat) const {
    const bool bot = seat >= battle_.human_count();
    // Seats below human_count() are people, and names count from 1: with two humans, seat 1 is
    // player 2 and seat 2 is bot 3.
    return std::string(bot ? "Бот " : "Игрок ") + std::to_string(seat + 1);
}

double Race::finish_time_left() const {
    if (winner < 0 || battle_.battle_finished()) return 0.0;
    // With a winner at 40 s and the clock at 43, FINISH_GRACE less 3 seconds remain. No winner
    // yet, or a finished battle, gives 0, which metrics() takes as nothing to show.
    return std::max(0.0, winner_time + FINISH_GRACE - battle_.clock);
}

std::optional<std::string> Race::metrics() const {
    char line[96];
    if (countdown > 0.0) {
        // Rounded up, so 2.1 s reads as 3 and the line never shows 0 while time is left. The
        // countdown takes precedence over the closing time.
        std::snprintf(line, sizeof line, START_FORMAT, int(std::ceil(countdown)));
        return std::string(line);
    }
    if (const double left = finish_time_left(); left > 0.0) {
        std::snprintf(line, sizeof line, CLOSING_FORMAT, int(std::ceil(left)));
        return std::string(line);
    }
    return std::string();
}

// ------------------------------------------------------------------------------------------------
// The step

void Race::tick(double delta, bool started) {
    if (stopped_ || !std::isfinite(delta) || delta < 0.0) return;
    if (!started) {
        // A countdown already at zero does nothing here, so the opening below happens once, on the
        // tick that brings it to zero. That tick does not step the race, and what is left of its
        // delta is dropped.
        if (countdown <= 0.0) return;
        countdown = std::max(0.0, countdown - delta);
        if (countdown > 0.0) return;
        log_info("Death run: the race is on");
        battle_.started = true;
        battle_.set_opening_hold(false);
        battle_.play_whistle();
        battle_.update_hud();
        return;
    }
    race_step(delta);
}

void Race::race_step(double delta) {
    for (float& t : trips) t = float(std::max(0.0, double(t) - delta));
    // Shells land before the seats are scanned, so the loop below judges the racers after any
    // blast of this step.
    shell_fire(delta);
    std::vector<Runner*> seats = racers();
    int first = -1;
    double best_u = FINISH;
    int remaining = 0;
    for (int seat = 0; seat < RACER_COUNT && size_t(seat) < seats.size(); ++seat) {
        Runner* r = seats[size_t(seat)];
        if (!r) continue;
        if (r->vitals.downed()) {
            record_death(seat);
            continue;
        }
        if (finished[size_t(seat)]) continue;
        const Vector2 cell = cell_at(r->get_global_position());
        progress[size_t(seat)] = float(progress_at(cell.x));
        if (cell.x >= FINISH) {
            // When several cross in one step, the one furthest past the line is first, and a tie
            // goes to the lower seat. If seat 1 is at FINISH + 0.02 and seat 3 at FINISH + 0.05,
            // seat 3 wins.
            if (first < 0 || cell.x > best_u) {
                first = seat;
                best_u = cell.x;
            }
            finish_racer(seat);
            continue;
        }
        // Counts those still running; downed, finished and absent seats have been skipped above.
        // end_if_over() relies on this count reaching 0.
        ++remaining;
        if (r->remote.bot) {
            r->remote.time = BOT_INPUT_TIME;
            // Planning is spread over the steps: were PLAN_PHASES 4, seat 1 would plan on scans 3,
            // 7 and 11. In between the bot keeps its last direction, and the line above renews its
            // input time on every step.
            if ((bot_scan + seat) % PLAN_PHASES == 0) steer_bot(seat);
        }
    }
    ++bot_scan;
    // Set once: later finishers are marked in finished but replace neither the winner nor the time
    // from which the grace period runs.
    if (winner < 0 && first >= 0) {
        winner = first;
        winner_time = battle_.clock;
        battle_.update_hud();
    }
    show_progress();
    end_if_over(remaining);
    redraw();
}

void Race::end_if_over(int remaining) {
    char line[160];
    // A winner ends the race when nobody is left running or when the grace period is spent.
    // ROUND_LIMIT is tested only without a winner, so a late win still gets its full grace; the
    // record's clock field allows for this in its upper bound.
    if (winner >= 0 && (remaining == 0 || battle_.clock >= winner_time + FINISH_GRACE)) {
        std::snprintf(line, sizeof line, WIN_FORMAT, racer_name(winner).c_str(), winner_time);
        battle_.finish(line);
    } else if (winner < 0 && remaining == 0) {
        battle_.finish(NOBODY_TEXT);
    } else if (winner < 0 && battle_.clock >= ROUND_LIMIT) {
        battle_.finish(TIME_UP_TEXT);
    }
}

void Race::finish_racer(int seat) {
    // From here race_step() passes over the seat, so its stored share stays as it was at the line.
    finished[size_t(seat)] = 1;
    std::vector<Runner*> seats = racers();
    Runner* r = size_t(seat) < seats.size() ? seats[size_t(seat)] : nullptr;
    if (!r) return;
    r->set_velocity({});
    r->set_physics_process(false);
    r->set_pose(r->stand_sheet, 4, 0);
    r->sync_rig_art();
    // strike() does not skip finished racers, so this flag is what stands between them and a late
    // shell.
    r->vitals.invulnerable = true;
    r->remove_from_group(TARGETS);
    // Others pass through; the body's layer changes once the physics step is over.
    r->set_collision_layer(0);
}

// ------------------------------------------------------------------------------------------------
// Shell fire

void Race::shell_fire(double delta) {
    // Runs backwards so that an erase does not shift entries still to be visited. The cell is
    // copied out first, because after the erase index i holds another shell or none.
    for (size_t i = warnings.size(); i-- > 0;) {
        warnings[i].z = float(double(warnings[i].z) - delta);
        if (warnings[i].z <= 0.0f) {
            const Vector2 at{warnings[i].x, warnings[i].y};
            warnings.erase(warnings.begin() + std::ptrdiff_t(i));
            strike(at);
        }
    }
    const bool cross_fire = battle_.clock >= CROSS_FIRE_TIME;
    // One shell at a time until CROSS_FIRE_TIME, then up to MAX_WARNINGS together.
    const size_t cap = cross_fire ? size_t(MAX_WARNINGS) : 1;
    next_strike -= delta;
    // The timer goes on falling while the cap is full, so a new shell is aimed in the first step
    // that has both room and an expired timer.
    if (next_strike > 0.0 || warnings.size() >= cap) return;
    if (schedule_strike())
        next_strike = cross_fire ? double(rng.randf_range(0.36f, 0.56f)) : WARNING + double(rng.randf_range(0.55f, 1.15f));
    else
        next_strike = RETRY;
}

// Aims near one racer and queues the warning, or returns false after one round of the seats
// without a fitting target. A seat may fail because of its random aim and succeed on a later call.
bool Race::schedule_strike() {
    std::vector<Runner*> seats = racers();
    const int n = int(seats.size());
    if (n == 0) return false;
    for (int attempt = 0; attempt < n; ++attempt) {
        // The clamp copes with a list that has become shorter. The turn moves on even when the
        // seat is then rejected, so the next call starts with the following racer.
        const int seat = std::clamp(strike_seat, 0, n - 1);
        strike_seat = (seat + 1) % n;
        Runner* r = seats[size_t(seat)];
        if (!r || r->vitals.downed() || (seat < RACER_COUNT && finished[size_t(seat)])) continue;
        const Vector2 cell = cell_at(r->get_global_position());
        // Racers who have not passed the far bank of the first river are not fired at; the aim
        // itself is checked against the same bank further down.
        if (!cell.is_finite() || cell.x <= first_river_far_bank(cell.y)) continue;
        const bool running = r->get_real_velocity().length() > RUNNING_SPEED;
        // A running racer is led by 2.2 to 6.1 cells and a slow one by at most 2. From cell (50,
        // 3), a lead of 4 and a shift of −1 aim at (54, 2), if the clamps to the field leave it
        // alone.
        const double ahead = running ? rng.randf_range(2.2f, 6.1f) : rng.randf_range(0.05f, 2.0f);
        const double across = std::clamp(double(cell.y) + double(rng.randf_range(-2.2f, 2.2f)), -(EDGE - 1.0), EDGE - 1.0);
        const Vector2 aim{float(std::min(FINISH - 1.0, double(cell.x) + ahead)), float(across)};
        // The aim may be at another v than the racer, where the bank can lie elsewhere, so it is
        // tested again, with BLAST_RADIUS added to keep the blast short of the bank.
        if (aim.x <= first_river_far_bank(aim.y) + BLAST_RADIUS) continue;
        const bool crowded = std::any_of(warnings.begin(), warnings.end(), [&](const Vector3& w) {
            return double(aim.distance_to({w.x, w.y})) < WARNING_SPACING;
        });
        if (crowded) continue;
        warnings.push_back({aim.x, aim.y, float(WARNING)});
        return true;
    }
    return false;
}

void Race::strike(Vector2 cell) {
    if (combat::GunEffects* fx = battle_.effects())
        fx->explode(project(cell), BLAST_EFFECT_SIZE, combat::GunEffects::GRENADE_REPORT);
    for (Runner* r : racers()) {
        if (!r || r->vitals.downed()) continue;
        // Distance is measured in ground cells, not on the screen, and a racer at exactly
        // BLAST_RADIUS is not hit.
        if (double(cell_at(r->get_global_position()).distance_to(cell)) < BLAST_RADIUS) r->receive_hit(STRIKE_DAMAGE, false);
    }
}

// ------------------------------------------------------------------------------------------------
// The trip

void Race::trip(int seat) {
    // Any condition that fails ends the move without effect, and no cooldown is spent.
    if (!battle_.started || battle_.battle_finished() || seat < 0 || seat >= RACER_COUNT) return;
    if (trips[size_t(seat)] > 0.0f) return;
    std::vector<Runner*> seats = racers();
    Runner* attacker = size_t(seat) < seats.size() ? seats[size_t(seat)] : nullptr;
    if (!attacker || attacker->vitals.downed() || finished[size_t(seat)] || attacker->movement.stumble_left > 0.0f) return;
    Vector2 heading = attacker->get_real_velocity();
    // Below a speed of 2 the velocity gives no useful direction, so the side the figure faces is
    // used; a negative x scale means it is mirrored to the left.
    if (heading.length() < 2.0f) {
        const float facing = attacker->art && attacker->art->get_scale().x < 0.0f ? -1.0f : 1.0f;
        heading = {facing, 0.0f};
    }
    const Vector2 from = attacker->get_global_position();
    // Both ends are taken to ground cells before subtracting, so the heading can be compared with
    // offsets that are also in cells.
    const Vector2 forward = (Ground::unproject(from + heading) - Ground::unproject(from)).normalized();
    std::vector<int> candidates;
    for (int other = 0; other < RACER_COUNT && size_t(other) < seats.size(); ++other) {
        Runner* r = seats[size_t(other)];
        if (other == seat || !r || !active[size_t(other)] || finished[size_t(other)] || r->vitals.downed() ||
            r->movement.stumble_left > 0.0f)
            continue;
        const Vector2 offset = Ground::unproject(r->get_global_position()) - Ground::unproject(from);
        if (offset.length() > TRIP_RADIUS) continue;
        // The dot product of two unit vectors is the cosine of the angle between them. A racer at
        // offset (3, 4) from an attacker heading (1, 0) scores 0.6 and is in reach only if
        // TRIP_CONE is no higher.
        if (offset.normalized().dot(forward) < TRIP_CONE) continue;
        candidates.push_back(other);
    }
    if (candidates.empty()) return;
    // The victim is drawn at random from those in reach, not chosen by distance.
    const int chosen = candidates[size_t(rng.randi_range(0, int32_t(candidates.size()) - 1))];
    Runner* victim = seats[size_t(chosen)];
    victim->movement.stumble_left = TRIP_DURATION;
    victim->sync_rig_art();
    // Reached only after a victim was found, so an attempt at empty ground leaves the attacker
    // free to try again. race_step() counts this down.
    trips[size_t(seat)] = float(TRIP_COOLDOWN);
    // The operator's trace (and what the real-window check waits for).
    log_info("Death run: %s tripped %s", racer_name(seat).c_str(), racer_name(chosen).c_str());
}

// ------------------------------------------------------------------------------------------------
// The bot planner

void Race::steer_bot(int seat) {
    std::vector<Runner*> seats = racers();
    Runner* bot = seat >= 0 && size_t(seat) < seats.size() ? seats[size_t(seat)] : nullptr;
    if (!bot) return;
    bot->remote.time = BOT_INPUT_TIME;
    const Vector2 at = bot->get_global_position();
    const Vector2 cell = cell_at(at);
    const double travel = double(bot->movement.run_speed) * double(terrain_speed(at));
    PhysicsWorld2D* world = PhysicsWorld2D::of(battle_);
    std::optional<Vector2> target;
    double best = std::numeric_limits<double>::infinity();
    // Every pair of lane and step length is a candidate, and the cheapest by path_cost() wins, the
    // earlier one on a tie. A point not ahead of the bot costs infinity, which never beats the
    // starting value, so it cannot become the target.
    for (float lane : LANES)
        for (float step : STEPS) {
            const Vector2 to{float(std::min(FINISH + PLAN_FINISH_MARGIN, double(cell.x) + double(step))), lane};
            // Drops points that cannot be walked to in a straight line; without a physics world
            // the test is left out.
            if (world && !shell::ArenaWalk::walk_segment_clear(*world, at, project(to), WALK_CLEARANCE, WALK_MASK))
                continue;
            const double cost = path_cost(seat, cell, to, travel);
            if (cost < best) {
                best = cost;
                target = to;
            }
        }
    if (!target) {
        // With no candidate left, the bot edges forward and moves 1.65 towards the centre line,
        // perhaps across it: v = −1 becomes 0.65 and v = 4 becomes 2.35.
        const double v = cell.y < 0.0f ? double(cell.y) + SIDE_STEP_V : double(cell.y) - SIDE_STEP_V;
        target = Vector2{float(double(cell.x) + SIDE_STEP_U), float(std::clamp(v, -SIDE_STEP_LIMIT, SIDE_STEP_LIMIT))};
    }
    // Candidates are weighed in cells, but the runner steers on screen, so the target is projected
    // before the direction is taken.
    bot->remote.direction = (project(*target) - at).normalized();
}

// Prices the straight walk from f to t in cells; lower is better. The base is length per cell
// gained, 1 when going straight ahead, and the terms below add for danger and detours or subtract
// for roads and medical kits.
double Race::path_cost(int seat, Vector2 f, Vector2 t, double travel_speed) const {
    const double d = double(t.x - f.x);
    // Rejects anything without forward gain, and NaN too, since d divides several terms below.
    if (!(d > 0.0)) return std::numeric_limits<double>::infinity();
    const size_t s = size_t(std::clamp(seat, 0, RACER_COUNT - 1));
    // A move of 3 ahead and 4 across is 5 long and costs 5 / 3 ≈ 1.67. The second part pulls the
    // bot to its own lane_bias, so equal situations need not send the bots down one line.
    double cost = double((t - f).length()) / d + 0.26 * std::abs(double(t.y) - double(lane_bias[s])) / EDGE;
    cost -= 0.1 * 0.5 * (road_weight(along(f, t, 0.5)) + road_weight(t));
    if (d < 3.0) cost += 0.1;
    for (const Vector3& w : warnings) {
        const Vector2 centre{w.x, w.y};
        const Vector2 p = nearest_on(f, t, centre);
        if (double(centre.distance_to(p)) >= BLAST_RADIUS + 0.55) continue;
        // Being close to a marked cell matters only if the bot gets there around the landing. With
        // 1.5 s left on the shell, an arrival after 1.0 s adds 6, while one after 2.6 s misses by
        // 1.1 and adds nothing.
        const double arrival = travel_speed > 0.0 ? double(project(f).distance_to(project(p))) / travel_speed
                                                  : std::numeric_limits<double>::infinity();
        if (std::abs(arrival - double(w.z)) < 0.9) cost += 6.0;
    }
    for (int river = 0; river < 2; ++river) {
        const Vector2 bridge = Landscape::crossing(river);
        if (!(f.x < bridge.x + 2.1f && t.x > bridge.x - 3.7f)) continue;
        // The point where the walk passes the bridge's u, held to the segment's ends. Being 5
        // cells off the bridge there costs 1.6 at the first river and 3.4 at the second, with 4 as
        // the ceiling.
        const Vector2 p = along(f, t, std::clamp(double(bridge.x - f.x) / d, 0.0, 1.0));
        cost += std::min(double(std::abs(p.y - bridge.y)) * (river == 0 ? 0.32 : 0.68), 4.0);
    }
    for (Vector2 wire : wire_centers) {
        if (!(f.x < wire.x + 2.1f && t.x > wire.x - 3.5f)) continue;
        const Vector2 p = along(f, t, std::clamp(double(wire.x - f.x) / d, 0.0, 1.0));
        if (std::abs(p.y - wire.y) <= 2.85f) cost += 2.6;
    }
    std::vector<battle::MachineGun*> nests = guns();
    for (size_t i = 0; i < nests.size() && i < GUN_SITES.size(); ++i) {
        battle::MachineGun* gun = nests[i];
        const GunSite& site = GUN_SITES[i];
        // Guns and GUN_SITES are paired by index, so both have to keep the same order. Walks that
        // begin past the gun or end well before its aim line are skipped.
        if (!gun || f.x > site.gun.x + 1.0f || t.x < site.aim_u - 4.0f) continue;
        const double u = std::clamp(double(site.aim_u), double(f.x), double(t.x));
        const Vector2 r = along(f, t, (u - double(f.x)) / d);
        const Vector2 ray = project(r) - gun->zone_origin;
        if (!(ray.length() < gun->reach)) continue;
        // The remainder brings the difference into −π to π. Angles of 3.1 and −3.1 differ by 6.2
        // as numbers but by about 0.08 as directions.
        const double off = std::abs(std::remainder(double(ray.angle()) - double(gun->warning_angle), 2.0 * std::numbers::pi));
        if (off < double(gun->half_angle) + 0.03)
            cost += (gun->burst_left > 0 ? 0.82 : 0.28) + double(random_branches[s]);
    }
    std::vector<Runner*> seats = racers();
    Runner* bot = s < seats.size() ? seats[s] : nullptr;
    if (bot && bot->vitals.health() < 72.0f)
        for (const auto& [id, p] : pickup_positions) {
            // Pickups are held by id because the node may be gone by now; the lookup then gives
            // null and the entry is passed over.
            Node* kit = ObjectDB::get_as<Node>(id);
            if (!kit || kit->is_queued_for_deletion() || !(f.x < p.x && p.x < t.x)) continue;
            if (p.distance_to(nearest_on(f, t, p)) <= 0.6f) {
                // One kit on the way is enough: the break keeps a cluster of them from adding up
                // and outweighing the dangers above.
                cost -= 0.9;
                break;
            }
        }
    return cost;
}

// ------------------------------------------------------------------------------------------------
// The record

Variant Race::snapshot() const {
    Array shells;
    for (const Vector3& w : warnings) shells.push_back(Variant(w));
    std::vector<Runner*> seats = racers();
    // Absent seats keep 0, so the table has RACER_COUNT entries, which table_of() demands on the
    // reading side.
    PackedFloat32Array stumbles(size_t(RACER_COUNT), 0.0f);
    for (size_t i = 0; i < stumbles.size() && i < seats.size(); ++i)
        if (seats[i]) stumbles[i] = seats[i]->movement.stumble_left;
    // The types matter as much as the order: apply_snapshot() looks for the winner as int64_t and
    // for its time as double, and ignores both if either has another type.
    return Variant(Array{Variant(countdown), Variant(std::move(shells)), Variant(battle_.clock),
                         Variant(PackedInt32Array(loadouts.begin(), loadouts.end())),
                         Variant(PackedFloat32Array(progress.begin(), progress.end())),
                         Variant(PackedByteArray(active.begin(), active.end())),
                         Variant(PackedByteArray(finished.begin(), finished.end())), Variant(int64_t(winner)),
                         Variant(winner_time), Variant(PackedFloat32Array(trips.begin(), trips.end())),
                         Variant(std::move(stumbles))});
}

void Race::apply_snapshot(const Variant& state) {
    std::optional<RaceRecord> record = RECORD.read(state);
    // A record that fails its layout, or whose warnings are no array, changes nothing. Past this
    // point the groups of tables are judged separately, so a bad one leaves its old values while
    // the rest are taken.
    if (!record || !record->warnings.get_if<Array>()) return;
    std::vector<Runner*> seats = racers();
    const auto* cooldowns = table_of<float>(record->trips);
    const auto* stumbles = table_of<float>(record->stumbles);
    if (cooldowns && stumbles)
        for (size_t i = 0; i < size_t(RACER_COUNT); ++i) {
            // std::clamp hands a NaN back unchanged, so such values are stopped first; this seat
            // keeps its old pair and the others go on.
            if (!std::isfinite((*cooldowns)[i]) || !std::isfinite((*stumbles)[i])) continue;
            trips[i] = std::clamp((*cooldowns)[i], 0.0f, float(TRIP_COOLDOWN));
            if (i < seats.size() && seats[i]) seats[i]->movement.stumble_left = std::clamp((*stumbles)[i], 0.0f, TRIP_DURATION);
        }
    countdown = record->countdown;
    battle_.clock = record->clock;
    warnings.clear();
    for (const Variant& v : *record->warnings.get_if<Array>()) {
        // Entries that are no finite Vector3 are dropped and do not count towards MAX_WARNINGS.
        if (warnings.size() >= size_t(MAX_WARNINGS)) break;
        const Vector3* w = v.get_if<Vector3>();
        if (w && std::isfinite(w->x) && std::isfinite(w->y) && std::isfinite(w->z)) warnings.push_back(*w);
    }
    if (const auto* kits = table_of<int32_t>(record->loadouts)) {
        // One unknown id discards the whole table, so no racer is dressed from a half-valid set.
        const bool valid = std::all_of(kits->begin(), kits->end(), [](int32_t id) {
            return std::find(LOADOUTS.begin(), LOADOUTS.end(), id) != LOADOUTS.end();
        });
        if (valid) {
            for (size_t i = 0; i < size_t(RACER_COUNT) && i < seats.size(); ++i) {
                Runner* r = seats[i];
                // Records repeat the same loadouts, so a runner is rebuilt only when its id
                // changed or it has no rig yet. The comparison needs the old table, which is why
                // the copy comes after the loop.
                if (!r || ((*kits)[i] == loadouts[i] && r->rig_art)) continue;
                r->set_campaign_role((*kits)[i]);
                r->gate.weapons_enabled = false;
                r->enable_rig_art();
            }
            std::copy(kits->begin(), kits->end(), loadouts.begin());
        }
    }
    const auto* shares = table_of<float>(record->progress);
    const auto* alive = table_of<uint8_t>(record->active);
    const auto* crossed = table_of<uint8_t>(record->finished);
    // These three are taken together or not at all, since present() draws them as one state.
    if (shares && alive && crossed) {
        for (size_t i = 0; i < size_t(RACER_COUNT); ++i) {
            if (std::isfinite((*shares)[i])) progress[i] = std::clamp((*shares)[i], 0.0f, 1.0f);
            // Any nonzero byte becomes 1.
            active[i] = (*alive)[i] != 0;
            finished[i] = (*crossed)[i] != 0;
        }
        const int64_t* first = record->winner.get_if<int64_t>();
        const double* time = record->winner_time.get_if<double>();
        // −1 is valid and means nobody has won yet.
        if (first && *first >= -1 && *first < RACER_COUNT && time && std::isfinite(*time)) {
            winner = int(*first);
            // Relies on battle_.clock having been set from this record above. A time of 35 with
            // the clock at 30 is stored as 30; a time in the future would stretch
            // finish_time_left() beyond FINISH_GRACE.
            winner_time = std::clamp(*time, 0.0, battle_.clock);
        }
        show_progress();
    }
    redraw();
}

}  // namespace qrv::trials
