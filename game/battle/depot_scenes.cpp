/*
 * Builds the port campaign level as a detached node tree from one table of positions, and
 * registers two scene ids that share the same builder and differ in the infantry flag. The table
 * is in layout space, and each position passes through Arena::to_world as its node is placed. The
 * squad members, the sandbag posts and the tank are asked of the registry first and fall back to
 * their type's own make(), so they are present even when the registry has no usable scene;
 * barracks and props without one are left out. Child names are part of the contract, because other
 * code finds these nodes by name.
 */
#include "game/battle/depot_scenes.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/physics/static_body2d.h"
#include "engine/render/canvas_layer.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_registry.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/center_container.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/panel_container.h"
#include "game/shell/project_theme.h"
#include "engine/ui/style_box_flat.h"
#include "game/battle/coastal_depot.h"
#include "game/battle/defense.h"
#include "game/battle/depot.h"
#include "game/battle/depot_opening.h"
#include "game/battle/destructible_barracks.h"
#include "game/battle/tank_boss.h"
#include "game/combat/ally_rifleman.h"
#include "game/combat/depot_camera.h"
#include "game/combat/gun_effects.h"
#include "game/shell/screens/mobile_controls.h"
#include "game/combat/runner.h"
#include "game/combat/sandbag_cover.h"
#include "game/shell/core/arena.h"
#include "game/shell/core/relay.h"

namespace qrv::battle {

using shell::Arena;

namespace {

// The result screen is one layer above the respawn line, so it covers that line if both are
// visible.
constexpr int32_t DEATH_LAYER = 20;
constexpr int32_t RESPAWN_LAYER = 19;

Vector2 world(Vector2 layout) {
    return Arena::to_world(layout);
}

// Takes ownership of the node and returns a borrowed pointer to it, or null when there is no node
// to place. Name and position are set before add_child, so the parent receives a node that is
// already in its place. A null name keeps the name the node came with.
template <class T>
T* place(Node& parent, std::unique_ptr<T> node, const char* name, Vector2 layout) {
    if (!node) return nullptr;
    if (name) node->set_name(name);
    node->set_position(world(layout));
    return parent.add_child(std::move(node));
}

// Everything standing on the ground draws on one layer, sorted by its feet: the squad, the scenery
// and whatever the level places.
constexpr int32_t STANDING_LAYER = 2;
// Shots, flashes and smoke above everyone (blast marks keep to the ground beneath).
constexpr int32_t EFFECTS_LAYER = 3;

// Children of such a holder are sorted among themselves by their y, while the holder's z index
// lifts the whole group to the standing layer. A child therefore needs no z index of its own to
// draw with the rest.
Node2D* sorted_holder(Node& root, const char* name) {
    auto* holder = root.make_child<Node2D>(name);
    holder->set_y_sort_enabled(true);
    holder->set_z_index(STANDING_LAYER);
    return holder;
}

}  // namespace

// The lambda runs once, on the first call, and later calls return the same object. That is why
// callers may keep a reference to it instead of copying the vectors.
const DepotScenes::Layout& DepotScenes::port_layout() {
    static const Layout layout = [] {
        Layout l;
        l.runner = {220, 300};
        l.ally = {160, 370};
        l.tank = {2860, 430};
        // The order counts here and in the crews: nodes are numbered by their place in the list,
        // so inserting an entry in the middle renames all those after it.
        l.barracks = {{destructible_barracks::BRICK_SCENE, {2330, -150}},
                      {destructible_barracks::FIELD_SCENE, {2600, 110}},
                      {destructible_barracks::IRON_SCENE, {2470, 610}},
                      {destructible_barracks::FIELD_SCENE, {2690, 830}}};
        l.crews = {{"mg08", {1860, 120}}, {"mortar", {2170, 430}}, {"mg08", {1900, 730}}, {"mortar", {2180, -60}}};
        // Post names repeat from sector to sector and are unique only within one, so a post is
        // identified by sector and name together, as in "Yard/Post1". The flag tells whether the
        // post starts occupied; four of the six do.
        l.sectors = {{"Quay", {{"Post1", {1500, -170}, true}, {"Post2", {1560, 30}, false}}},
                     {"Yard", {{"Post1", {1440, 270}, true}, {"Post2", {1520, 450}, true}}},
                     {"Rails", {{"Post1", {1470, 650}, false}, {"Post2", {1560, 850}, true}}}};
        l.props = {{"props/barbed_wire_3x5", {1060, -90}},  {"props/barbed_wire_3x5", {1170, 170}},
                   {"props/barbed_wire_3x5", {1030, 530}},  {"props/barbed_wire_1x5", {1110, 820}},
                   {"props/barbed_wire_1x5", {1260, 380}},  {"props/explosive_barrel", {1310, -40}},
                   {"props/explosive_barrel", {1700, 560}}, {"props/explosive_barrel", {2060, 900}},
                   {"props/crates", {880, 110}},            {"props/crates", {1350, 720}},
                   {"props/crates", {2010, 280}},           {"props/crates", {700, 620}}};
        return l;
    }();
    return layout;
}

// Only the factories are stored here; a level is built each time its id is instantiated. The
// lambdas spell out their return type because make_port returns a pointer to the derived class,
// which has to convert to the Node pointer the registry expects.
void DepotScenes::register_scenes(SceneRegistry& registry) {
    registry.set_scene(depot::DEPOT_ENTRY, [](Game& game) -> std::unique_ptr<Node> { return make_port(game, false); });
    registry.set_scene(depot::PORT_INFANTRY, [](Game& game) -> std::unique_ptr<Node> { return make_port(game, true); });
}

// The level has no parent while this runs, so names, positions and flags set after add_child are
// still in place before the finished tree is handed to the game.
std::unique_ptr<depot> DepotScenes::make_port(Game& game, bool infantry_3d) {
    auto level = std::make_unique<depot>();
    level->set_name(infantry_3d ? "PortInfantry" : "DepotEntry");
    level->set_infantry_3d(infantry_3d);
    // The following map is chosen by the same flag, so a campaign begun with one kind of infantry
    // goes on with it.
    level->set_next_campaign_map(std::string(infantry_3d ? shell::Relay::FLANDERS_INFANTRY_MAP : shell::Relay::FLANDERS_MAP));
    level->set_y_sort_enabled(true);
    const Layout& l = port_layout();
    auto instance = [&game](const char* id) { return game.registry().instantiate(id, game); };

    // The result is not checked: without the coast the level is still built, and the path code
    // then adds no water or scenery blockers.
    add_coastal_ground(game, *level);
    // Both bodies start without shapes; the path code adds its polygons to "Blockers" unless it is
    // given another body. Layer 1 is among the WALK_BLOCKERS bits, so whatever is added also
    // closes cells of the walk grids. The zero mask means the bodies are there to be hit and look
    // for nothing themselves.
    auto* blockers = level->make_child<StaticBody2D>();
    blockers->set_name("Blockers");
    blockers->set_collision_layer(1);
    blockers->set_collision_mask(0);
    auto* gate = level->make_child<StaticBody2D>();
    gate->set_name("WaveGate");
    gate->set_collision_layer(1);
    gate->set_collision_mask(0);

    auto* effects = level->make_child<combat::GunEffects>();
    effects->set_name("GunEffects");
    effects->set_z_index(EFFECTS_LAYER);

    // dynamic_cast gives null both for a null pointer and for a node of another type, so one test
    // covers both failures. After it the static_cast below is sound; removing the test would make
    // that cast undefined for a wrong scene. The ally, the posts and the tank follow the same
    // pattern.
    std::unique_ptr<Node> made_runner = instance(combat::Runner::SCENE_ID);
    if (!dynamic_cast<combat::Runner*>(made_runner.get())) made_runner = combat::Runner::make();
    auto* runner = static_cast<combat::Runner*>(level->add_child(std::move(made_runner)));
    runner->set_name("Runner");
    runner->set_position(world(l.runner));
    runner->set_z_index(STANDING_LAYER);
    // Replaces the layer the scene or make() gave the runner.
    runner->set_collision_layer(depot::TEAMMATE_LAYER);

    std::unique_ptr<Node> made_ally = instance(combat::AllyRifleman::SCENE_ID);
    if (!dynamic_cast<combat::AllyRifleman*>(made_ally.get())) made_ally = combat::AllyRifleman::make();
    auto* ally = static_cast<combat::AllyRifleman*>(level->add_child(std::move(made_ally)));
    ally->set_name("Ally");
    ally->set_position(world(l.ally));

    // These two holders start empty and are filled during play.
    sorted_holder(*level, "Opponents");
    sorted_holder(*level, "MedkitDrops");

    Node2D* crews = sorted_holder(*level, "Emplacements");
    for (size_t i = 0; i < l.crews.size(); ++i) {
        const Placed& c = l.crews[i];
        // The string_view makes this a comparison of text; two plain char pointers would be
        // compared by address. Any id other than "mortar" yields a machine gun.
        const bool mortar = std::string_view(c.scene) == "mortar";
        auto crew = Defense::make(mortar ? Defense::Weapon::MORTAR : Defense::Weapon::MG08);
        // One counter runs through both kinds, so this table gives MachineGun1, Mortar2,
        // MachineGun3 and Mortar4. The temporary string lives until the whole call ends, long
        // enough for place() to read it.
        place(*crews, std::move(crew), (std::string(mortar ? "Mortar" : "MachineGun") + std::to_string(i + 1)).c_str(),
              c.at);
    }

    Node2D* barracks = sorted_holder(*level, "Barracks");
    for (size_t i = 0; i < l.barracks.size(); ++i) {
        // The raw pointer is taken before the move and stays valid after it, since only ownership
        // changes hands. A building that is skipped leaves a gap in the numbers: if the second
        // fails, the names go from Barracks1 to Barracks3.
        std::unique_ptr<Node> b = instance(l.barracks[i].scene);
        auto* node = dynamic_cast<Node2D*>(b.get());
        if (!node) continue;
        node->set_name("Barracks" + std::to_string(i + 1));
        node->set_position(world(l.barracks[i].at));
        barracks->add_child(std::move(b));
    }

    Node2D* line = sorted_holder(*level, "DefenseLine");
    for (const Sector& s : l.sectors) {
        Node2D* sector = sorted_holder(*line, s.name);
        sector->set_z_index(0);  // already on the line's layer
        for (const Post& p : s.posts) {
            std::unique_ptr<Node> made = instance(combat::SandbagCover::SCENE_ID);
            if (!dynamic_cast<combat::SandbagCover*>(made.get())) made = combat::SandbagCover::make_2x1();
            auto* post = static_cast<combat::SandbagCover*>(made.get());
            // Set before the post joins its sector, so that it enters the tree with the right
            // value.
            post->starts_occupied = p.occupied;
            // place() needs the concrete type, so ownership is moved by hand from the Node pointer
            // to a SandbagCover one. The release and the new owner stand in one expression, which
            // leaves no moment for an early return to leak the post.
            place(*sector, std::unique_ptr<combat::SandbagCover>(static_cast<combat::SandbagCover*>(made.release())),
                  p.name, p.at);
        }
    }

    Node2D* props = sorted_holder(*level, "Props");
    // Counts only the props that were really placed, so unlike the barracks a skipped one leaves
    // no gap. One count serves all kinds, which keeps the names unique in the holder.
    int serial = 0;
    for (const Placed& p : l.props) {
        std::unique_ptr<Node> made = instance(p.scene);
        auto* node = dynamic_cast<Node2D*>(made.get());
        if (!node) continue;
        node->set_name(std::string(SceneRegistry::base_name(p.scene)) + std::to_string(++serial));
        node->set_position(world(p.at));
        props->add_child(std::move(made));
    }

    std::unique_ptr<Node> made_tank = instance(tank_boss::SCENE_ID);
    if (!dynamic_cast<tank_boss*>(made_tank.get())) made_tank = tank_boss::make();
    auto* tank = static_cast<tank_boss*>(level->add_child(std::move(made_tank)));
    tank->set_name("Tank");
    tank->set_z_index(STANDING_LAYER);
    tank->set_position(world(l.tank));

    // Starts on the runner, so the view does not have to travel there from the origin. This must
    // come after the runner has been positioned.
    auto* camera = level->make_child<combat::DepotCamera>();
    camera->set_name("DepotCamera");
    camera->set_position(runner->get_position());

    // The radio: the briefing when the campaign starts here, and the reports during the battle.
    level->add_child(depot_opening::make());
    level->play_opening = true;
    level->make_child<shell::MobileControls>();
    add_overlays(*level);
    return level;
}

// Returns null and adds nothing when the coast cannot be made. The name is needed because the path
// code looks up "CoastalDepot/Ground" and "CoastalDepot/Scenery".
Node2D* DepotScenes::add_coastal_ground(Game& game, Node& root) {
    std::unique_ptr<Node2D> coast = CoastalDepot::make_coastal_depot(game);
    if (!coast) return nullptr;
    coast->set_name("CoastalDepot");
    return root.add_child(std::move(coast));
}

// Both overlays are built hidden, and their labels and button get no text here; whoever shows them
// finds the nodes by name and fills them in. It takes a plain Node, so any level root can be given
// the same overlays.
void DepotScenes::add_overlays(Node& root) {
    // The result screen: a shade over the battle and one panel in the game's look.
    auto* death = root.make_child<CanvasLayer>("DeathScreen");
    death->set_layer(DEATH_LAYER);
    auto* shade = death->add_child(std::make_unique<ColorRect>(Color{0.03f, 0.05f, 0.04f, 0.55f}, "Shade"));
    // The theme goes on the topmost control of each overlay, because a canvas layer is not a
    // control and cannot carry one. The type variations named further down rely on it.
    shade->set_theme(shell::ProjectTheme::create());
    shade->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    auto* center = shade->add_child(std::make_unique<CenterContainer>("Center"));
    center->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    auto* panel = center->add_child(std::make_unique<PanelContainer>("Panel"));
    // Only the width has a minimum; the zero leaves the height to the content.
    panel->set_custom_minimum_size({360, 0});
    auto* content = panel->add_child(std::make_unique<BoxContainer>(true, "Content"));
    content->add_theme_constant_override("separation", 14);
    auto* title = content->add_child(std::make_unique<Label>());
    title->set_name("Title");
    title->set_theme_type_variation("TitleLabel");
    title->set_horizontal_alignment(HorizontalAlignment::CENTER);
    auto* restart = content->add_child(std::make_unique<Button>());
    restart->set_name("Restart");
    restart->set_theme_type_variation("PrimaryButton");
    restart->set_custom_minimum_size({240, 46});
    restart->set_h_size_flags(Control::SIZE_SHRINK_CENTER);
    restart->set_default_cursor_shape(Control::CursorShape::POINTING_HAND);
    restart->add_to_group("mobile_direct_button");
    shade->add_to_group("mobile_ui_barrier");
    death->hide();

    // The respawn line at the top of the view.
    auto* respawn = root.make_child<CanvasLayer>("RespawnStatus");
    respawn->set_layer(RESPAWN_LAYER);
    auto* top = respawn->add_child(std::make_unique<MarginContainer>("Top"));
    top->set_theme(shell::ProjectTheme::create());
    top->set_anchors_and_offsets_preset(Control::PRESET_TOP_WIDE);
    top->add_theme_constant_override("margin_top", 18);
    // The strip spans the full width of the view, so without this and the same setting on its
    // panel it would catch presses meant for the battle beneath.
    top->set_mouse_filter(Control::MouseFilter::IGNORE);
    auto* line = top->add_child(std::make_unique<PanelContainer>("Panel"));
    // Keeps the panel as wide as its message and centred, instead of stretched across the view.
    line->set_h_size_flags(Control::SIZE_SHRINK_CENTER);
    line->set_mouse_filter(Control::MouseFilter::IGNORE);
    auto* message = line->add_child(std::make_unique<Label>());
    message->set_name("Message");
    message->set_horizontal_alignment(HorizontalAlignment::CENTER);
    message->add_theme_color_override("font_color", shell::ProjectTheme::GOLD);
    message->add_theme_font_size_override("font_size", 18);
    respawn->hide();
}

}  // namespace qrv::battle
