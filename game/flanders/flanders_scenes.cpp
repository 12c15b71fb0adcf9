/*
 * Builds the node tree of a Flanders level in code and registers it under two scene ids that
 * differ by a single flag. The builder hangs the children on the level root and names most of
 * them, because they are looked up by name afterwards. The runner, the ally and the tank come from
 * the scene registry when it yields a node of the right type, and from their own make() otherwise.
 * The level owns the nodes added to it, so the raw pointers used here are only borrowed.
 */
#include "game/flanders/flanders_scenes.h"

#include "engine/render/canvas_layer.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_registry.h"
#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/panel_container.h"
#include "game/shell/project_theme.h"
#include "game/battle/depot_opening.h"
#include "game/battle/depot_scenes.h"
#include "game/battle/tank_boss.h"
#include "game/combat/ally_rifleman.h"
#include "game/combat/depot_camera.h"
#include "game/combat/gun_effects.h"
#include "game/combat/runner.h"
#include "game/flanders/artillery.h"
#include "game/flanders/flanders_battle.h"
#include "game/shell/core/relay.h"
#include "game/shell/screens/mobile_controls.h"

namespace qrv::flanders {

namespace {

// Shots, flashes and smoke above everyone; everything standing sorts by its feet at depth 0 with
// the trees, plants, rails and posts.
constexpr int32_t EFFECTS_LAYER = 3;
constexpr int32_t OBJECTIVE_LAYER = 18;
// The respawn line sits under the objective line.
constexpr int32_t RESPAWN_MARGIN = 62;

Node2D* sorted_holder(Node& root, const char* name) {
    auto* holder = root.make_child<Node2D>(name);
    holder->set_y_sort_enabled(true);
    return holder;
}

// The node names spell the path in flanders_battle::OBJECTIVE_LABEL, "Objective/Top/Panel/Text",
// so renaming a node here means changing that constant too.
void add_objective(Node& root) {
    auto* layer = root.make_child<CanvasLayer>("Objective");
    layer->set_layer(OBJECTIVE_LAYER);
    auto* top = layer->add_child(std::make_unique<MarginContainer>("Top"));
    top->set_theme(shell::ProjectTheme::create());
    top->set_anchors_and_offsets_preset(Control::PRESET_TOP_WIDE);
    top->add_theme_constant_override("margin_top", 14);
    // The strip spans the full width of the screen, so it and the panel ignore the mouse;
    // otherwise they could take clicks meant for what lies beneath.
    top->set_mouse_filter(Control::MouseFilter::IGNORE);
    auto* panel = top->add_child(std::make_unique<PanelContainer>("Panel"));
    panel->set_h_size_flags(Control::SIZE_SHRINK_CENTER);
    panel->set_mouse_filter(Control::MouseFilter::IGNORE);
    auto* text = panel->add_child(std::make_unique<Label>());
    text->set_name("Text");
    text->set_horizontal_alignment(HorizontalAlignment::CENTER);
    text->add_theme_font_size_override("font_size", 18);
}

}  // namespace

std::unique_ptr<flanders_battle> FlandersScenes::make_battle(Game& game, bool infantry_3d) {
    auto level = std::make_unique<flanders_battle>();
    level->set_name(infantry_3d ? "FlandersInfantry" : "FlandersBattle");
    level->set_infantry_3d(infantry_3d);
    // The flag picks the node name, the infantry rendering and the next map together, so the
    // infantry campaign continues on an infantry map.
    level->set_next_campaign_map(std::string(infantry_3d ? shell::Relay::PORT_INFANTRY_MAP : shell::Relay::PORT_MAP));
    level->set_y_sort_enabled(true);
    auto instance = [&game](const char* id) { return game.registry().instantiate(id, game); };

    auto* effects = level->make_child<combat::GunEffects>();
    effects->set_name("GunEffects");
    effects->set_z_index(EFFECTS_LAYER);

    std::unique_ptr<Node> made_runner = instance(combat::Runner::SCENE_ID);
    // The cast gives null both for an empty result and for a node of another type, so either case
    // falls back to the built-in runner, and the assignment destroys a wrong node. The static_cast
    // below relies on this check.
    if (!dynamic_cast<combat::Runner*>(made_runner.get())) made_runner = combat::Runner::make();
    auto* runner = static_cast<combat::Runner*>(level->add_child(std::move(made_runner)));
    runner->set_name("Runner");
    // Layer and depth are set after the fallback, so they apply to a registry runner and a built
    // one alike.
    runner->set_collision_layer(battle::depot::TEAMMATE_LAYER);
    runner->set_z_index(0);

    std::unique_ptr<Node> made_ally = instance(combat::AllyRifleman::SCENE_ID);
    if (!dynamic_cast<combat::AllyRifleman*>(made_ally.get())) made_ally = combat::AllyRifleman::make();
    level->add_child(std::move(made_ally))->set_name("Ally");

    sorted_holder(*level, "Opponents");
    sorted_holder(*level, "MedkitDrops");
    // Filled by the map: the crews of its nests and its four camps.
    sorted_holder(*level, "Emplacements");
    sorted_holder(*level, "Barracks");

    std::unique_ptr<Node> made_tank = instance(battle::tank_boss::SCENE_ID);
    if (!dynamic_cast<battle::tank_boss*>(made_tank.get())) made_tank = battle::tank_boss::make();
    auto* tank = level->add_child(std::move(made_tank));
    tank->set_name("Tank");
    static_cast<Node2D*>(tank)->set_z_index(0);

    level->make_child<combat::DepotCamera>()->set_name("DepotCamera");

    // The radio: the Flanders briefing alone, and the reports during the battle.
    level->add_child(battle::depot_opening::make());
    level->play_opening = false;
    level->make_child<shell::MobileControls>();
    battle::DepotScenes::add_overlays(*level);
    // This lookup comes after the overlays are added; if the path is absent, the margin stays as
    // it was. With 62 against the objective's 14, the respawn line starts 48 units lower.
    if (auto* respawn_top = level->get_node_as<MarginContainer>("RespawnStatus/Top"))
        respawn_top->add_theme_constant_override("margin_top", RESPAWN_MARGIN);
    add_objective(*level);
    return level;
}

void FlandersScenes::register_scenes(SceneRegistry& registry) {
    // Only the function is stored here; a new level is built each time it is called.
    registry.set_scene(BATTLE, [](Game& game) -> std::unique_ptr<Node> { return make_battle(game, false); });
    registry.set_scene(INFANTRY, [](Game& game) -> std::unique_ptr<Node> { return make_battle(game, true); });
}

void register_flanders_scenes(SceneRegistry& registry) {
    FlandersScenes::register_scenes(registry);
    Artillery::register_scenes(registry);
}

}  // namespace qrv::flanders
