/*
 * Extends the base rifleman with a weapon, headgear and figure chosen from the soldier's name, and
 * with bursts for automatic weapons. Entering the tree fixes the loadout once. From then on a
 * successful shot arms a burst counter, and the physics step fires the follow-ups through the base
 * class's shot. The reload is held at zero during a burst and set in full after its last shot.
 */
#include "game/battle/campaign_rifleman.h"

#include <algorithm>

#include "engine/core/stable_hash.h"
#include "engine/render3d/node3d.h"
#include "game/combat/infantry_cover.h"
#include "game/models/campaign_infantry_art.h"
#include "game/models/gear.h"
#include "game/models/model_catalog.h"

namespace qrv::battle {

campaign_rifleman::campaign_rifleman() = default;
campaign_rifleman::~campaign_rifleman() = default;

std::unique_ptr<campaign_rifleman> campaign_rifleman::make() {
    // The base scene's parts, moved onto a soldier of this class.
    std::unique_ptr<combat::Rifleman> model = combat::Rifleman::make();
    auto soldier = std::make_unique<campaign_rifleman>();
    while (model->get_child_count() > 0) {
        std::unique_ptr<Node> part = model->remove_child(model->get_child(0));
        if (part) soldier->add_child(std::move(part));
    }
    // Layers, mask and groups belong to the node itself rather than its children, so moving the
    // parts does not carry them over.
    soldier->set_collision_layer(model->get_collision_layer());
    soldier->set_collision_mask(model->get_collision_mask());
    for (const std::string& group : model->get_groups()) soldier->add_to_group(group);
    return soldier;
}

// The same name always gives the same loadout, from 0 up to one less than LOADOUTS.
int campaign_rifleman::loadout_of(std::string_view name) { return int(hash_text(name) % uint64_t(LOADOUTS)); }

// The last two values are the follow-up shots and the gap between them in seconds. Loadout 4 fires
// three shots in all, about 0.15 apart, and loadout 5 fires six; any other number gets the
// single-shot rifle.
campaign_rifleman::Arms campaign_rifleman::arms_of(int which) {
    if (which == 4) return {models::Gear::id(models::Gear::MP18), true, MP18_REPORT, 2, 0.15f};
    if (which == 5) return {models::Gear::id(models::Gear::MG0815), true, MG_REPORT, 5, 0.12f};
    return {models::Gear::id(models::Gear::MAUSER), false, MAUSER_REPORT, 0, 0.0f};
}

int64_t campaign_rifleman::headgear_of(int which, std::string_view name) {
    // The rfind call with position 0 is a prefix test, so "Squad2" matches while "OldSquad" does
    // not.
    const bool helmet = which == 5 || name.rfind("Squad", 0) == 0 || name == "SquareOfficer";
    return helmet ? 2 : 0;
}

void campaign_rifleman::_enter_tree() {
    combat::Rifleman::_enter_tree();
    if (set_up_) return;
    set_up_ = true;
    // The name is set before the soldier enters the scene, so every peer arms it alike.
    loadout = loadout_of(get_name());
    const Arms a = arms_of(loadout);
    automatic_weapon = a.automatic;
    visual_report = std::string(a.report);
    auto* art = make_child<models::campaign_infantry_art>();
    // A formation direction given before the soldier entered the tree was stored and is used here;
    // otherwise he looks towards negative x.
    art->spawn_look = {formation_look_ ? formation_direction_ : -1.0f, 0.0f};
    if (art->configure_unit(this, int64_t(models::ModelCatalog::GERMAN), a.weapon, headgear_of(loadout, get_name())))
        presentation = art;
}

// Works before or after the figure exists: the direction is always stored, and an existing figure
// is turned at once. The heading is updated first because the yaw is read from it.
void campaign_rifleman::stand_in_formation(float direction) {
    combat::Rifleman::stand_in_formation(direction);
    formation_look_ = true;
    formation_direction_ = direction < 0.0f ? -1.0f : 1.0f;
    if (!presentation) return;
    presentation->spawn_look = {formation_direction_, 0.0f};
    (void)presentation->update_heading(presentation->spawn_look);
    if (presentation->actor) presentation->actor->set_rotation({0, float(presentation->visual_yaw()), 0});
}

bool campaign_rifleman::shoot() {
    const bool fired = combat::Rifleman::shoot();
    if (fired && automatic_weapon) {
        const Arms a = arms_of(loadout);
        automatic_burst = a.follow_ups;
        burst_delay = a.gap;
        reload_remaining = 0.0f;
    }
    return fired;
}

void campaign_rifleman::_physics_process(double delta) {
    combat::Rifleman::_physics_process(delta);
    // Going down or holding formation suspends a burst without clearing its count.
    if (vitals.downed() || holding_formation || automatic_burst <= 0) return;
    burst_delay -= float(delta);
    if (burst_delay > 0.0f) return;
    // A follow-up picks its target and rolls its hit anew, and never starts a burst of its own.
    if (!combat::Rifleman::shoot()) {
        // A follow-up that cannot be fired drops the rest of the burst.
        automatic_burst = 0;
        return;
    }
    --automatic_burst;
    burst_delay = arms_of(loadout).gap;
    // Only the last follow-up starts the reload; between shots it stays at zero.
    reload_remaining = automatic_burst == 0 ? RELOAD_TIME : 0.0f;
}

void campaign_rifleman::update_reload(float delta) {
    if (!automatic_weapon) {
        combat::Rifleman::update_reload(delta);
        return;
    }
    // No bolt to cycle: no casing thrown out later, no bolt sound.
    bolt_released = false;
    reload_remaining = std::max(0.0f, reload_remaining - delta);
}

void campaign_rifleman::_draw() {
    if (vitals.downed()) return;
    const int level = cover_status ? cover_status->get_level() : 0;
    // An unhurt soldier shows a bar only while he has cover.
    if (vitals.full() && level <= 0) return;
    draw_enemy_health(*this, NEW_BAR, vitals);
}

}  // namespace qrv::battle
