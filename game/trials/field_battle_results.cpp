// The trials controller's own trial and rules: the offense's layout, the zone test, the result
// checks and the lines it writes into the HUD.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/scene/scene_tree.h"

#include "engine/ui/label.h"
#include "game/combat/runner.h"
#include "game/shell/coop.h"
#include "game/shell/core/rules.h"
#include "game/trials/arcade_march.h"
#include "game/trials/field_battle.h"
#include "game/trials/ground.h"
#include "game/trials/hud.h"
#include "game/trials/trial_mode.h"
#include "game/trials/wave_defense.h"

namespace qrv::trials {

using combat::Runner;
using shell::Rules;

// The ground works and crews are laid wherever this runs; the troopers are mustered just where the
// battle is simulated.
void FieldBattle::layout_offense() {
    Ground* g = ground();
    if (!g) return;
    // Depths and widths are paired by index, so the widths need at least as many entries as the
    // depths.
    for (size_t i = 0; i < OFFENSE_TRENCH_DEPTHS.size(); ++i) g->trench(OFFENSE_TRENCH_DEPTHS[i], OFFENSE_TRENCH_WIDTHS[i]);
    for (float across : OFFENSE_WIRE_ACROSS) (void)g->wire(OFFENSE_WIRE_DEPTH, across);
    for (const StrongPoint& point : OFFENSE_POINTS) {
        (void)g->sandbags(point.at + SANDBAG_OFFSET);
        (void)place_crew(RED, point.weapon, point.at);
    }
    g->mark_exit(ASSAULT_EXIT);
    if (simulates_battle()) muster(RED, OFFENSE_TROOPERS, OFFENSE_TROOP_DEPTH);
}

// The test is made in ground coordinates, where the zone is a plain rectangle around the point.
// depth and across are half extents and the edge is outside: with depth 3, an offset of 2.9 counts
// and 3.0 does not.
bool FieldBattle::inside_zone(const Node2D& fighter, Vector2 point, float depth, float across) {
    const Vector2 offset = Ground::unproject(fighter.get_global_position()) - point;
    return std::abs(offset.x) < depth && std::abs(offset.y) < across;
}

// Clears old bodies, then tests the ending of the current scenario. The return after each finish
// keeps one call from reporting two results.
void FieldBattle::check_result() {
    // Troopers that fell 3 s ago go, the last first, so the rosters stay small.
    for (size_t i = force_ids_.size(); i-- > 0;) {
        // Walking backwards matters because entries are erased on the way: removing index i shifts
        // just the entries already visited. remove_force erases the id itself, so it is not erased
        // here again.
        Runner* t = ObjectDB::get_as<Runner>(force_ids_[i]);
        if (!t) {
            force_ids_.erase(force_ids_.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (t->vitals.downed() && t->state.down_age >= DOWN_CLEAR) remove_force(*t);
    }
    // Only human seats count. Companions take the seats after them, so a living bot does not keep
    // a lost trial going.
    std::vector<Runner*> survivors;
    std::vector<Runner*> seats = squad();
    for (int seat = 0; seat < human_count() && size_t(seat) < seats.size(); ++seat)
        if (Runner* f = seats[size_t(seat)]; f && !f->vitals.downed()) survivors.push_back(f);

    // The bases alone decide this scenario, so it goes on even with the whole squad down.
    if (scenario == Rules::MASS_ASSAULT && mode) {
        const std::array<bool, 2> fallen = mode->bases_destroyed();
        if (fallen[BLUE] || fallen[RED]) {
            // fallen marks destroyed bases. If both are gone by the same check the text names
            // both; otherwise a fallen RED base is the enemy's and a fallen BLUE one our own.
            const char* line = fallen[BLUE] && fallen[RED] ? BOTH_BASES_TEXT : fallen[RED] ? ENEMY_BASE_TEXT : OWN_BASE_TEXT;
            char text[160];
            std::snprintf(text, sizeof text, CASUALTIES_FORMAT, line, casualties[BLUE], casualties[RED]);
            finish(text);
        }
        return;
    }
    // The one ending tested here is the loss of the last human; the mode supplies the text from
    // the cause.
    if (scenario == Rules::DEFENSE) {
        if (survivors.empty() && mode) finish(mode->result_text(SQUAD_OUT_CAUSE));
        return;
    }
    if (scenario == Rules::OFFENSE) {
        // Loss is tested before victory, so beating the last crew does not help a squad that is
        // already down.
        if (survivors.empty()) {
            finish(OFFENSE_LOST_TEXT);
            return;
        }
        // Victory needs both conditions at once: no crew left standing, then any one surviving
        // human inside the exit zone. Reaching the exit early has no effect.
        if (crews_alive() > 0) return;
        for (Runner* f : survivors)
            if (inside_zone(*f, ASSAULT_EXIT, EXIT_ZONE.x, EXIT_ZONE.y)) {
                finish(OFFENSE_WON_TEXT);
                return;
            }
    }
}

// The offense switches its line once crews_alive reaches 0, the same condition that opens the exit
// in check_result. Scenarios not named here ask the mode, or show an empty line without one.
std::string FieldBattle::objective_text() const {
    switch (scenario) {
        case Rules::MASS_ASSAULT: return MASS_ASSAULT_TEXT;
        case Rules::DEFENSE: return DEFENSE_TEXT;
        case Rules::OFFENSE: return crews_alive() == 0 ? OFFENSE_EXIT_TEXT : OFFENSE_TEXT;
        case Rules::DEATH_RUN: return DEATH_RUN_TEXT;
        default: return mode ? mode->objective() : std::string();
    }
}

void FieldBattle::update_hud() {
    Hud* h = hud();
    if (!h) return;
    if (h->objective) h->objective->set_text(online_ready ? objective_text() : std::string(LOADING_TEXT));
    update_orders();
    // The objective and orders above are refreshed everywhere; the metrics, shop refresh and
    // spectating below run just where the battle is simulated.
    if (!simulates_battle()) return;
    if (h->metrics) {
        if (scenario == Rules::MASS_ASSAULT) {
            SceneTree* tree = get_tree();
            const int fps = tree ? int(std::lround(tree->get_frames_per_second())) : 0;
            // The first reading after the first second is the floor to beat.
            if (clock >= FPS_FLOOR_FROM) fps_floor = fps_floor > 0 ? std::min(fps_floor, fps) : fps;
            const shell::Coop* coop = shell::Coop::of(this);
            char line[128];
            std::snprintf(line, sizeof line, ARMIES_FORMAT, alive_count(BLUE), alive_count(RED),
                          coop && coop->online ? HOST_FPS : "", fps);
            std::string text = line;
            if (fps_floor > 0) {
                std::snprintf(line, sizeof line, FPS_FLOOR_FORMAT, fps_floor);
                text += line;
            }
            h->metrics->set_text(text);
        } else if (scenario == Rules::OFFENSE) {
            char line[64];
            std::snprintf(line, sizeof line, STRONG_POINTS_FORMAT, crews_alive(), int(crew_list().size()));
            h->metrics->set_text(line);
        } else if (ArcadeMarch* m = march()) {
            m->update_hud(0.0);
        } else if (mode) {
            // A mode that returns no metrics leaves the label as it was.
            if (std::optional<std::string> m = mode->metrics()) h->metrics->set_text(*m);
        }
    }
    if (WaveDefense* d = defense()) d->update_shop();
    // Repeated on each HUD update, so the view moves on when the fighter being followed falls too.
    spectate_after_loss();
}

}  // namespace qrv::trials
