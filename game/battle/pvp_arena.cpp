/*
 * Runs a two-sided fight for a tank at the centre of a mirrored port. make() builds the fixed
 * nodes and panels, and _ready adds the field, the crews and the fighters in a set order. After
 * the hold is lifted, _physics_process steps medkits, reinforcements, clocks, bots and capture
 * until the bar reaches an end. BattleRound keeps the hold, the seat clocks and the finish, while
 * fighters, barracks and tank are kept as object ids and looked up at use, null meaning gone.
 * Capture state leaves through capture_snapshot and enters through apply_capture_snapshot.
 */
#include "game/battle/pvp_arena.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/geometry2d.h"
#include "engine/core/log.h"
#include "engine/io/integral_value.h"
#include "engine/input/input.h"
#include "engine/physics/collision_polygon2d.h"
#include "engine/physics/static_body2d.h"
#include "engine/physics/area2d.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/tile_data.h"
#include "engine/render/tile_map_layer.h"
#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/center_container.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/label.h"
#include "engine/ui/panel_container.h"
#include "game/shell/project_theme.h"
#include "engine/ui/style_box_flat.h"
#include "game/battle/banked_runner.h"
#include "game/battle/barbed_wire.h"
#include "game/battle/barracks_spawn_marker.h"
#include "game/battle/coop_battle.h"
#include "game/battle/destructible_barracks.h"
#include "game/battle/destructible_crates.h"
#include "game/battle/explosive_barrel.h"
#include "game/battle/machine_gun.h"
#include "game/battle/coastal_depot.h"
#include "game/battle/coastal_water.h"
#include "game/battle/tank_boss.h"
#include "game/combat/battle_groups.h"
#include "game/combat/battle_occlusion.h"
#include "game/combat/depot_camera.h"
#include "game/combat/gun_effects.h"
#include "game/combat/medkit.h"
#include "game/shell/screens/mobile_controls.h"
#include "game/combat/runner.h"
#include "game/rig/pose_bank.h"
#include "game/shell/coop.h"
#include "game/shell/core/relay.h"

namespace qrv::battle {

using combat::Runner;
using shell::Arena;
using shell::Coop;
using shell::Relay;

namespace {

// Must match the node names given in make(); hud_label and hud_fill build their paths on it.
constexpr const char* SCORE_STACK = "Score/Top/Panel/Stack";
constexpr Vector2 CAPTURE_BAR_SIZE{300.0f, 10.0f};

// A team outside 0 and 1 is clamped, so -1 takes side 0's colour and the array index stays in
// range.
Color team_color(int team) {
    return Color::html(Runner::TEAM_COLORS[size_t(std::clamp(team, 0, 1))]);
}

Color darkened(Color c, float f) {
    return Color(c.r * (1.0f - f), c.g * (1.0f - f), c.b * (1.0f - f), c.a);
}

Label* make_label(Node& parent, std::string name, int size) {
    auto* label = parent.add_child(std::make_unique<Label>());
    label->set_name(std::move(name));
    label->add_theme_font_size_override("font_size", size);
    return label;
}

std::shared_ptr<StyleBoxFlat> panel_style() {
    auto style = std::make_shared<StyleBoxFlat>();
    style->set_bg_color(shell::ProjectTheme::PANEL);
    style->set_border_color(shell::ProjectTheme::PANEL_BORDER);
    style->set_border_width_all(2);
    style->set_corner_radius_all(6);
    style->set_content_margin_all(10);
    return style;
}

BattleRound::Settings pvp_round() {
    BattleRound::Settings s;
    s.respawn_delay = pvp_arena::RESPAWN_DELAY;
    // The round begins held and _physics_process does nothing meanwhile. A training round lifts
    // the hold at the end of _ready, and an accepted snapshot lifts it on the peer that receives
    // it.
    s.starts_held = true;
    s.end_guards_seats = true;
    s.end_stops_fallen_crews = true;
    s.end_stops_effects = true;
    s.restart_text = pvp_arena::RESTART_TEXT;
    s.next_level_text = pvp_arena::RESTART_TEXT;
    s.escape = BattleRound::Escape::FINISH;
    s.escape_text = pvp_arena::TRAINING_LEFT_TEXT;
    s.crate_medkit_chance = pvp_arena::CRATE_MEDKIT_CHANCE;
    s.loot_seed = 1917;
    return s;
}

}  // namespace

// The hooks may capture this because round and reserves are members of the arena. They are set
// before the scene is built, so the code they call has to cope with missing nodes and a null
// bot_controller.
pvp_arena::pvp_arena() : round(*this, pvp_round()) {
    set_name("PvpArena");
    round.hooks.status_changed = [this] { refresh_hud(); };
    round.hooks.freeze = [this] { reserves.stop_all(); };
    // When the reserves let go of a soldier the bots must drop it too, or they would go on
    // steering a fighter that has left.
    reserves.released = [this](ObjectId soldier) {
        if (bot_controller) bot_controller->remove_fighter(soldier);
    };
}

pvp_arena::~pvp_arena() = default;

// ------------------------------------------------------------------------------------------------
// The scene

std::unique_ptr<pvp_arena> pvp_arena::make() {
    // Needs neither a tree nor a Game, so the scene can be made before it is entered; whatever
    // depends on the session waits for _ready. The node names set here are the paths used by the
    // lookups further down.
    auto arena = std::make_unique<pvp_arena>();
    arena->set_y_sort_enabled(true);
    auto* effects = arena->make_child<combat::GunEffects>();
    effects->set_name("GunEffects");
    effects->set_z_index(3);
    arena->make_child<Node2D>("MedkitDrops")->set_z_index(1);
    auto* emplacements = arena->make_child<Node2D>("Emplacements");
    emplacements->set_y_sort_enabled(true);
    emplacements->set_z_index(2);
    auto* bounds = arena->make_child<StaticBody2D>();
    bounds->set_name("Bounds");
    // An obstacle for whatever tests this layer; with mask 0 it looks for nothing itself. The
    // field's edges and the fixtures' outlines are both added to this one body.
    bounds->set_collision_layer(BOUNDS_LAYER);
    bounds->set_collision_mask(0);
    auto* camera = arena->make_child<combat::DepotCamera>();
    camera->set_name("Camera");

    // The score panel: the two sides' living counts, the local side, the message, the capture bar
    // and the respawn line.
    auto* score = arena->make_child<CanvasLayer>("Score");
    // Below the end screen's layer 6, so the shade covers the score panel too.
    score->set_layer(5);
    auto* top = score->add_child(std::make_unique<CenterContainer>("Top"));
    top->set_anchors_and_offsets_preset(Control::PRESET_TOP_WIDE);
    top->set_offset(SIDE_TOP, 8.0f);
    // Without this the wide container would swallow mouse input along the top of the view.
    top->set_mouse_filter(Control::MouseFilter::IGNORE);
    auto* panel = top->add_child(std::make_unique<PanelContainer>("Panel"));
    panel->add_theme_stylebox_override("panel", panel_style());
    panel->set_mouse_filter(Control::MouseFilter::IGNORE);
    auto* stack = panel->add_child(std::make_unique<BoxContainer>(true, "Stack"));
    stack->add_theme_constant_override("separation", 4);
    auto* line = stack->add_child(std::make_unique<BoxContainer>(false, "Line"));
    line->add_theme_constant_override("separation", 18);
    make_label(*line, "Home", 17)->add_theme_color_override("font_color", team_color(0));
    make_label(*line, "Away", 17)->add_theme_color_override("font_color", team_color(1));
    make_label(*line, "LocalTeam", 15);
    make_label(*stack, "Message", 15)->add_theme_color_override("font_color", shell::ProjectTheme::INK);
    auto* bar = stack->add_child(std::make_unique<Control>("CaptureBar"));
    bar->set_custom_minimum_size(CAPTURE_BAR_SIZE);
    auto* home = bar->add_child(std::make_unique<ColorRect>(team_color(0), "HomeFill"));
    // Both fills begin at half width. refresh_hud resizes them from capture_progress and keeps
    // their widths adding up to the bar's.
    home->set_size({CAPTURE_BAR_SIZE.x * 0.5f, CAPTURE_BAR_SIZE.y});
    auto* away = bar->add_child(std::make_unique<ColorRect>(team_color(1), "AwayFill"));
    away->set_position({CAPTURE_BAR_SIZE.x * 0.5f, 0.0f});
    away->set_size({CAPTURE_BAR_SIZE.x * 0.5f, CAPTURE_BAR_SIZE.y});
    auto* respawn = make_label(*stack, "Respawn", 15);
    respawn->add_theme_color_override("font_color", shell::ProjectTheme::GOLD);
    respawn->hide();

    // The end screen: a shade, a panel with the title and the restart button.
    auto* death = arena->make_child<CanvasLayer>("DeathScreen");
    death->set_layer(6);
    death->hide();
    auto* shade = death->add_child(std::make_unique<ColorRect>(Color(0.03f, 0.05f, 0.04f, 0.55f), "Shade"));
    shade->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    auto* middle = shade->add_child(std::make_unique<CenterContainer>("Center"));
    middle->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    auto* end_panel = middle->add_child(std::make_unique<PanelContainer>("Panel"));
    end_panel->add_theme_stylebox_override("panel", panel_style());
    end_panel->set_custom_minimum_size({380.0f, 0.0f});
    auto* content = end_panel->add_child(std::make_unique<BoxContainer>(true, "Content"));
    content->add_theme_constant_override("separation", 14);
    auto* title = make_label(*content, "Title", 26);
    title->add_theme_color_override("font_color", shell::ProjectTheme::TITLE);
    title->set_horizontal_alignment(HorizontalAlignment::CENTER);
    // The button gets its action in _ready, through round.bind_end_screen.
    auto* restart = content->add_child(std::make_unique<Button>(RESTART_TEXT));
    restart->set_name("Restart");
    restart->set_custom_minimum_size({200.0f, 44.0f});
    restart->set_h_size_flags(Control::SIZE_SHRINK_CENTER);
    return arena;
}

void pvp_arena::register_scenes(SceneRegistry& registry) {
    registry.set_scene(SCENE_ID, [](Game&) -> std::unique_ptr<Node> { return make(); });
}

// ------------------------------------------------------------------------------------------------
// Looking up

Coop* pvp_arena::coop() const {
    return Coop::of(this);
}

// Returns null, with a warning, when there is no tree or game or the registry lacks the scene.
// Callers then leave that piece out, so a lacking picture costs a prop and not the round.
std::unique_ptr<Node> pvp_arena::instance(std::string_view scene) const {
    SceneTree* tree = get_tree();
    Game* game = tree ? tree->game() : nullptr;
    if (!game || !game->registry().has_scene(scene)) {
        log_warning("PvP arena: no scene \"%.*s\"", int(scene.size()), scene.data());
        return nullptr;
    }
    return game->registry().instantiate(scene, *game);
}

combat::GunEffects* pvp_arena::gun_effects() {
    return get_node_as<combat::GunEffects>("GunEffects");
}

combat::DepotCamera* pvp_arena::camera() {
    return get_node_as<combat::DepotCamera>("Camera");
}

combat::Runner* pvp_arena::local_fighter() {
    return ObjectDB::get_as<Runner>(local_fighter_id);
}

// A fighter that is gone stays in the list as null, because the position in the list is the seat
// number. Callers must test every entry.
std::vector<combat::Runner*> pvp_arena::seat_fighters() const {
    std::vector<Runner*> out;
    out.reserve(fighter_ids.size());
    for (ObjectId id : fighter_ids) out.push_back(ObjectDB::get_as<Runner>(id));
    return out;
}

std::vector<Node2D*> pvp_arena::fighters() {
    std::vector<Node2D*> out;
    for (Runner* f : seat_fighters()) out.push_back(f);
    return out;
}

tank_boss* pvp_arena::tank() {
    return ObjectDB::get_as<tank_boss>(tank_id);
}

std::vector<destructible_barracks*> pvp_arena::barracks() {
    std::vector<destructible_barracks*> out;
    for (size_t i = 0; i < barracks_ids.size(); ++i) out.push_back(barracks_at(int(i)));
    return out;
}

std::vector<std::pair<std::string, combat::Runner*>> pvp_arena::reinforcements() {
    return reserves.list();
}

// The index is team * 3 + lane, as build_cover fills the list: side 1, lane 2 is 5. Null stands
// for an index out of range, a barracks that was not made and one that has been freed.
destructible_barracks* pvp_arena::barracks_at(int index) const {
    if (index < 0 || size_t(index) >= barracks_ids.size()) return nullptr;
    return ObjectDB::get_as<destructible_barracks>(barracks_ids[size_t(index)]);
}

combat::Runner* pvp_arena::reinforcement(std::string_view label) const {
    return reserves.find(label);
}

int pvp_arena::living_reinforcements(int team) const {
    return reserves.living(team);
}

Node2D* pvp_arena::medkit_drops() {
    return get_node_as<Node2D>("MedkitDrops");
}

Node* pvp_arena::emplacements() {
    return get_node_or_null("Emplacements");
}

StaticBody2D* pvp_arena::bounds() const {
    return get_node_as<StaticBody2D>("Bounds");
}

Label* pvp_arena::death_title() {
    return get_node_as<Label>("DeathScreen/Shade/Center/Panel/Content/Title");
}

Button* pvp_arena::restart_button() {
    return get_node_as<Button>("DeathScreen/Shade/Center/Panel/Content/Restart");
}

Control* pvp_arena::death_screen() const {
    return get_node_as<Control>("DeathScreen/Shade");
}

Label* pvp_arena::hud_label(std::string_view path) const {
    return get_node_as<Label>(std::string(SCORE_STACK) + "/" + std::string(path));
}

ColorRect* pvp_arena::hud_fill(bool home) const {
    return get_node_as<ColorRect>(std::string(SCORE_STACK) + (home ? "/CaptureBar/HomeFill" : "/CaptureBar/AwayFill"));
}

// A training round simulates locally, an online one on the peer with authority. Without a Coop the
// answer is false.
bool pvp_arena::simulates() const {
    Coop* c = coop();
    return c && (c->training || (c->online && c->authority));
}

// ------------------------------------------------------------------------------------------------
// Entering the tree

void pvp_arena::_ready() {
    // The field is built once, even if _ready runs again. _physics_process and _draw also wait for
    // this flag.
    if (built_) return;
    built_ = true;
    Coop* c = coop();
    SceneTree* tree = get_tree();
    if (!c || !c->pvp() || !(c->online || c->training)) {
        // Deferred, because the tree is still bringing this scene in and should not be asked to
        // replace it in the middle of that.
        if (tree) tree->call_deferred([tree] { tree->change_scene_to(Coop::MENU); });
        return;
    }
    center = Arena::to_world(LAYOUT_CENTER);
    combat::GunEffects* effects = gun_effects();
    if (simulates()) {
        // Has to exist before build_teams, which hands it the bot seats as it creates them. Peers
        // that don't simulate leave it null, and the users of the pointer test for that.
        bot_controller = std::make_unique<Bots>(*this);
        if (effects)
            effects->medkit_landed.connect(this, [this](Vector2 at, int team) { drop_thrown_medkit(at, team); });
    }
    add_child(std::make_unique<combat::BattleOcclusion>());

    // The steps build on one another: the fixtures in build_cover add their outlines to Bounds,
    // build_teams hands seats to the bots, and the camera further down needs the local fighter
    // that build_teams picks.
    build_bounds();
    build_port();
    build_cover();
    place_capture_tank();
    if (!build_teams()) {
        log_warning("PvP seats do not fit the arena's spawn places; back to the menu");
        if (tree) tree->call_deferred([tree] { tree->change_scene_to(Coop::MENU); });
        return;
    }

    // Comes after build_teams, since local_fighter() is null until the seat's id is stored. The
    // snap puts the view on the fighter at once.
    if (combat::DepotCamera* cam = camera()) {
        cam->world_bounds = Arena::CAMERA_BOUNDS;
        cam->set_runner(local_fighter());
        cam->snap_to_runner();
    }
    auto controls = std::make_unique<shell::MobileControls>();
    // Looks the fighter up at each call instead of keeping a pointer that could outlive it.
    controls->local_fighter = [this]() -> Node2D* { return local_fighter(); };
    add_child(std::move(controls));

    set_process_unhandled_input(true);
    round.bind_end_screen(get_node_as<CanvasLayer>("DeathScreen"), death_title(), restart_button());
    refresh_hud();

    // The operator's trace of each round (and what the real-window check waits for).
    log_info("PvP round %lld started: %s, seat %d of %d humans", (long long)c->epoch,
             c->online ? "online" : "training", c->seat, c->human_count);
    // An online round stays held here and joins the sync, whose id is kept if there is one. A
    // training round has nobody to wait for and starts at once.
    if (c->online) {
        if (CoopBattle* sync = round.join_online()) coop_battle = sync->get_instance_id();
    } else {
        set_opening_hold(false);
    }
}

// ------------------------------------------------------------------------------------------------
// Boundaries

void pvp_arena::build_bounds() {
    // Four strips lie just outside the play area. The two along x are longer by the margin at both
    // ends and so close the corners: for an area of 100 × 50 with a margin of 10 they measure 120
    // × 10 and the other two 10 × 50.
    const Vector2 corner = PLAY_AREA.position;
    const Vector2 size = PLAY_AREA.size;
    const float m = BOUNDS_MARGIN;
    add_boundary(Rect2(corner - Vector2{m, m}, {size.x + 2 * m, m}));
    add_boundary(Rect2(corner + Vector2{-m, size.y}, {size.x + 2 * m, m}));
    add_boundary(Rect2(corner - Vector2{m, 0}, {m, size.y}));
    add_boundary(Rect2({corner.x + size.x, corner.y}, {m, size.y}));
}

void pvp_arena::add_boundary(const Rect2& r) {
    StaticBody2D* body = bounds();
    if (!body) return;
    // The corners are projected one by one because an upright layout rectangle is slanted in the
    // world and can't be given as a world rectangle.
    const Vector2 a = r.position, b = r.position + r.size;
    auto* shape = body->make_child<CollisionPolygon2D>();
    shape->set_polygon({Arena::to_world(a), Arena::to_world({b.x, a.y}), Arena::to_world(b),
                        Arena::to_world({a.x, b.y})});
}

// ------------------------------------------------------------------------------------------------
// Port ground and scenery

void pvp_arena::build_port() {
    auto port = std::make_unique<Node2D>("Port");
    port->set_z_index(-2);

    std::unique_ptr<TileMapLayer> ground;
    // Just the "Ground" layer is taken from the map scene. remove_child hands over its ownership,
    // and the rest of the map is freed at the end of this block, so the layer must be out by then.
    if (std::unique_ptr<Node> map = instance(PORT_MAP_SCENE)) {
        if (auto* layer = map->get_node_as<TileMapLayer>("Ground")) {
            if (Node* parent = layer->get_parent()) {
                std::unique_ptr<Node> taken = parent->remove_child(layer);
                ground.reset(static_cast<TileMapLayer*>(taken.release()));
            }
        }
    }
    if (!ground) {
        // Without a usable map scene a bare layer takes its place, with the depot's tile set if a
        // game is at hand.
        ground = std::make_unique<TileMapLayer>("Ground");
        if (Game* game = get_tree() ? get_tree()->game() : nullptr) ground->set_tile_set(CoastalDepot::make_tile_set(*game));
    }
    ground->set_name("Ground");
    // The map's own cells are dropped and its tile set kept, as the port is laid out anew from
    // ground_tile.
    ground->clear();
    // Puts cell (0, 0) on the arena's centre. Cell lookups below therefore subtract the layer's
    // position first.
    ground->set_position(center - ground->map_to_local({0, 0}));
    for (float along = GROUND_ALONG.x; along <= GROUND_ALONG.y; along += TILE_STEP) {
        for (float across = GROUND_ACROSS.x; across <= GROUND_ACROSS.y; across += TILE_STEP) {
            Vector2 world = Arena::to_world(LAYOUT_CENTER + Vector2{along, across});
            Vector2i cell = ground->local_to_map(world - ground->get_position());
            ground->set_cell(cell, 0, ground_tile(along, across));
        }
    }
    // Must follow the loop above, since the backdrop skips cells the ground already has, and must
    // come before the ground is moved into the port. Being added first also puts it behind the
    // ground.
    port->add_child(build_backdrop(*ground));
    port->add_child(std::move(ground));

    auto* scenery = port->make_child<Node2D>("Scenery");
    scenery->set_z_index(1);
    scenery->set_y_sort_enabled(true);
    for (int team = 0; team < 2; ++team) {
        // The anchor is given for side 0. Side 1 gets the same piece at layout x +775, with the
        // team number in its name to keep the two apart.
        place_port_art(*scenery, CRANE_SCENE, "LoadingCrane_" + std::to_string(team), {-775, -704}, team);
        place_port_art(*scenery, PALM_SCENE, "Palm_QuayOuter_" + std::to_string(team), {-1170, -688}, team);
        place_port_art(*scenery, PALM_SCENE, "Palm_QuayInner_" + std::to_string(team), {-290, -692}, team);
    }
    for (float distance = -RAIL_REACH; distance <= RAIL_REACH; distance += RAIL_STEP) {
        for (float track : RAIL_TRACKS) {
            std::unique_ptr<Node> made = instance(RAILS_SCENE);
            auto* rail = dynamic_cast<Node2D*>(made.get());
            // A missing rail scene is passed over, and a made node of another type is freed with
            // its pointer.
            if (!rail) continue;
            rail->set_position(Arena::to_world(LAYOUT_CENTER + Vector2{distance, track}));
            rail->set_scale(RAIL_SCALE);
            rail->set_z_index(1);
            port->add_child(std::move(made));
        }
    }
    // The sea over the water tiles, with the cranes and palms mirrored in it.
    auto* water = port->make_child<coastal_water>();
    water->set_name("CoastalWater");
    water->set_z_index(-1);
    // Added as the last step, so the ground, scenery and water enter the tree together and find
    // one another there.
    add_child(std::move(port));
}

Vector2i pvp_arena::ground_tile(float along, float across) {
    // The distance along uses its absolute value, so the two halves of the field get mirrored
    // tiles. Two steps along and three across the negative way give 26 - 21 = column 5.
    int column = int(std::lround(std::fabs(along) / TILE_STEP)) * 13 + int(std::lround(across / TILE_STEP)) * 7;
    // The remainder of a negative number is negative in C++: one step across the negative way
    // gives -7, which becomes column 1.
    column = ((column % 8) + 8) % 8;
    int row = 0;
    // Inside the quay's half extents the row stays 0. Outside them, points beyond SEA_ACROSS on
    // the negative side are water and the others are sand.
    if (std::fabs(along) > QUAY_HALF.x || std::fabs(across) > QUAY_HALF.y) row = across < SEA_ACROSS ? 2 : 1;
    return {column, row};
}

std::unique_ptr<TileMapLayer> pvp_arena::build_backdrop(const TileMapLayer& ground) {
    // Drawn before the ground, on the same grid, so the sea and the sand run on past its edges
    // instead of the view's clear colour showing in the corners of the camera's reach.
    auto backdrop = std::make_unique<TileMapLayer>(std::string(coastal_water::BACKDROP));
    backdrop->set_tile_set(ground.get_tile_set());
    backdrop->set_position(ground.get_position());
    backdrop->set_z_index(ground.get_z_index());
    // A little more than the camera can reach, so the edge of the backdrop stays out of view.
    const Rect2 reach = Arena::CAMERA_BOUNDS.grow(BACKDROP_MARGIN);
    // The layout offsets whose projections cover the grown camera rectangle, on the ground's steps.
    float extent = 0.0f;
    // The projection is linear, so the farthest layout offsets lie at the rectangle's corners and
    // four points are enough to find them.
    for (Vector2 corner : {reach.position, reach.position + Vector2{reach.size.x, 0.0f}, reach.end(),
                           reach.position + Vector2{0.0f, reach.size.y}}) {
        Vector2 l = Arena::to_layout(corner) - LAYOUT_CENTER;
        extent = std::max({extent, std::fabs(l.x), std::fabs(l.y)});
    }
    // Rounded up so the grid reaches past the farthest corner: an extent of 3.2 steps gives 4, and
    // both loops run from -4 to 4.
    const int steps = int(std::ceil(extent / TILE_STEP));
    for (int i = -steps; i <= steps; ++i) {
        for (int j = -steps; j <= steps; ++j) {
            const float along = float(i) * TILE_STEP, across = float(j) * TILE_STEP;
            Vector2 world = Arena::to_world(LAYOUT_CENTER + Vector2{along, across});
            // The layout grid is a slanted square in the world and sticks out beyond the
            // rectangle, so those points are dropped.
            if (!reach.has_point(world)) continue;
            Vector2i cell = ground.local_to_map(world - ground.get_position());
            // A source id of 0 or more means the ground has a tile here; a second one underneath
            // would be wasted.
            if (ground.get_cell_source_id(cell) >= 0) continue;
            backdrop->set_cell(cell, 0, ground_tile(along, across));
        }
    }
    return backdrop;
}

// For pictures that just stand there: the anchor is used as it is, with no footprint to centre and
// no collision added. Returns null if the scene is missing or isn't a Node2D.
Node2D* pvp_arena::place_port_art(Node& scenery, std::string_view scene, std::string_view label, Vector2 anchor,
                                  int team) {
    std::unique_ptr<Node> made = instance(scene);
    auto* art = dynamic_cast<Node2D*>(made.get());
    if (!art) return nullptr;
    art->set_name(label);
    art->set_position(mirrored_point(anchor, team));
    scenery.add_child(std::move(made));
    return art;
}

// ------------------------------------------------------------------------------------------------
// Cover, props and crews

Vector2 pvp_arena::mirrored_point(Vector2 anchor, int team) {
    // Anchors are offsets from the layout's centre as side 0 sees them. Side 1 has x negated, so
    // {-775, -704} becomes {775, -704} before the projection to the world.
    return Arena::to_world(LAYOUT_CENTER + Vector2{team == 1 ? -anchor.x : anchor.x, anchor.y});
}

Vector2 pvp_arena::polygon_center(std::span<const Vector2> points) const {
    return Battlefield::polygon_center(points);
}

// Mirrors a world-space outline about base for side 1; other sides get a plain copy. Negating
// layout x means swapping the world axes with factors 2 and 0.5, since the projection halves
// heights. A point (40, 10) from base goes to (20, 20), and doing it again brings it back.
std::vector<Vector2> pvp_arena::oriented_polygon(std::span<const Vector2> points, Vector2 base, int team) {
    std::vector<Vector2> out(points.begin(), points.end());
    if (team != 1) return out;
    for (Vector2& p : out) {
        Vector2 r = p - base;
        p = base + Vector2{2.0f * r.y, 0.5f * r.x};
    }
    // The mirror turns the winding round; the physics and the rubble expect the British one.
    std::reverse(out.begin(), out.end());
    return out;
}

// Puts the centre of the prop's footprint, not its origin, on the anchor, so cover lines up on
// both sides whatever its artwork looks like. A prop without a "Footprint" stands with its own
// position on the anchor.
Node2D* pvp_arena::add_prop(std::string_view scene, Vector2 anchor, int team) {
    std::unique_ptr<Node> made = instance(scene);
    auto* prop = dynamic_cast<Node2D*>(made.get());
    if (!prop) return nullptr;
    prop->set_position(mirrored_point(anchor, team));
    if (auto* footprint = prop->get_node_as<CollisionPolygon2D>("Footprint")) {
        std::vector<Vector2> polygon = footprint->get_polygon();
        Vector2 base = polygon_center(polygon);
        // Subtracts where the footprint's centre lies within the prop. For an anchor at (500,
        // 300), a footprint at (0, -4) and a centre of (10, -20) the prop goes to (490, 324).
        // Turning the outline about that same centre leaves the result in place.
        prop->set_position(prop->get_position() - (footprint->get_position() + base));
        footprint->set_polygon(oriented_polygon(polygon, base, team));
    }
    prop->set_z_index(2);
    // Comes after the placement and the mirroring, so the prop enters the tree with its final
    // position and outline.
    add_child(std::move(made));
    return prop;
}

// For scenery that has no body of its own: the outline is passed in and its centre is put on the
// anchor, as add_prop does for a "Footprint" node. The shape belongs to Bounds, so it shares the
// layer of the field's edges and doesn't go away with the picture.
Node2D* pvp_arena::add_fixture(std::string_view scene, Vector2 anchor, int team, std::span<const Vector2> footprint) {
    Node2D* prop = add_prop(scene, anchor, team);
    if (!prop) return nullptr;
    Vector2 base = polygon_center(footprint);
    prop->set_position(prop->get_position() - base);
    if (StaticBody2D* body = bounds()) {
        auto* shape = body->make_child<CollisionPolygon2D>();
        shape->set_polygon(oriented_polygon(footprint, base, team));
        // Taken through global coordinates because the shape hangs under Bounds and not under the
        // prop. add_prop has already put the prop in the tree, which the global position needs.
        shape->set_position(body->to_local(prop->get_global_position()));
    }
    return prop;
}

Defense* pvp_arena::add_defense(Vector2 anchor, int team, Defense::Weapon weapon) {
    Node* holder = emplacements();
    if (!holder) return nullptr;
    std::unique_ptr<Node> made = instance(EMPLACEMENT_SCENE);
    auto* crew = dynamic_cast<Defense*>(made.get());
    if (!crew) return nullptr;
    // Weapon, position and mortar range are set before add_child, so they are in place when the
    // crew enters the tree; configure follows once it is there.
    crew->weapon = weapon;
    crew->set_position(mirrored_point(anchor, team));
    // The range must reach the far side of the capture circle. A layout distance can grow by √2 in
    // the world, for example along the layout's diagonal, so the radius is scaled by that and one
    // unit is added for rounding.
    if (weapon == Defense::Weapon::MORTAR)
        crew->mortar_range = crew->get_position().distance_to(center) + CAPTURE_RADIUS * std::numbers::sqrt2_v<float> + 1.0f;
    holder->add_child(std::move(made));
    crew->configure(gun_effects(), team);
    crew->defeated.connect(this, [this] { on_bot_route_changed(); });
    return crew;
}

// The prop is returned even if it isn't barbed_wire; in that case no route change is reported for
// it.
Node2D* pvp_arena::add_wire(Vector2 anchor, int team) {
    Node2D* prop = add_prop(WIRE_SCENE, anchor, team);
    if (auto* wire = dynamic_cast<barbed_wire*>(prop))
        wire->passability_changed.connect(this, [this] { on_bot_route_changed(); });
    return prop;
}

void pvp_arena::on_bot_route_changed() {
    if (!bot_controller) return;
    // After the step that broke the prop, once the physics has the new shapes.
    ObjectId self = get_instance_id();
    // The id is captured instead of this, because the arena may be gone when the call runs; the
    // lookup then gives null. bot_controller is tested again for the same delay.
    call_deferred([self] {
        if (auto* arena = ObjectDB::get_as<pvp_arena>(self); arena && arena->bot_controller)
            arena->bot_controller->invalidate_paths();
    });
}

// Places the same cover for both sides from side 0's anchors. The barracks loop also fixes the
// order of barracks_ids, which barracks_at and update_reinforcements rely on.
void pvp_arena::build_cover() {
    combat::GunEffects* effects = gun_effects();
    for (int team = 0; team < 2; ++team) {
        for (int lane = 0; lane < 3; ++lane) {
            const Vector2 anchor = BARRACKS_ANCHORS[size_t(lane)];
            auto* building = dynamic_cast<destructible_barracks*>(add_prop(BARRACKS_SCENES[size_t(lane)], anchor, team));
            if (building) {
                building->team = team;
                if (building->spawn_marker) building->spawn_marker->team_cloth = darkened(team_color(team), 0.37f);
                round.watch_barracks(*building, [this](Vector2 at) { on_barracks_demolished(at); });
                barracks_ids.push_back(building->get_instance_id());
            } else {
                // An empty id holds the place of a missing barracks. Without it later entries
                // would move up and team * 3 + lane would point at the wrong building.
                barracks_ids.push_back(ObjectId());
            }
            // The gun and the wire are offset in layout units from the barracks' anchor before
            // mirroring, so they keep their place beside it on either side.
            add_defense(anchor + Vector2{155, -52}, team, Defense::Weapon::MG08);
            add_wire(anchor + Vector2{230, 48}, team);
        }
        // w reflects the anchors across the long axis. With the two sides, one line here places
        // four pieces: the mortars stand at x ±1360 and y ±395.
        for (float w : {-1.0f, 1.0f}) {
            add_defense({-1360, 395 * w}, team, Defense::Weapon::MORTAR);
            add_defense({-1230, 485 * w}, team, Defense::Weapon::MG08);
            add_prop(SANDBAG_SCENE, {-455, 215 * w}, team);
            add_prop(SANDBAG_SCENE, {-305, 445 * w}, team);
            add_wire({-510, 340 * w}, team);
            // Six stacks for each w and side, 24 in all.
            const std::array<Vector2, 6> crates = {
                {{-710, 138 * w}, {-492, 520 * w}, {-265, 282 * w}, {-910, 273 * w}, {-565, 78 * w}, {-245, 560 * w}}};
            for (Vector2 at : crates) {
                if (auto* stack = dynamic_cast<destructible_crates*>(add_prop(CRATES_SCENE, at, team)))
                    stack->broken.connect(this, [this](Vector2 p) { on_crate_broken(p); });
            }
            for (Vector2 at : {Vector2{-703, 220 * w}, Vector2{-389, 500 * w}}) {
                if (auto* barrel = dynamic_cast<explosive_barrel*>(add_prop(BARREL_SCENE, at, team))) {
                    // The blast goes to the effects node if there is one, and the bots' paths are
                    // dropped in either case, since the barrel no longer stands in the way.
                    barrel->detonated.connect(this, [this, effects](Vector2 p) {
                        if (effects) effects->queue_barrel_blast(p);
                        on_bot_route_changed();
                    });
                }
            }
        }
        // Outside the w loop, so each side has one fuel platform and one wagon, on opposite
        // flanks.
        add_fixture(FUEL_SCENE, {-660, -475}, team, FUEL_FOOTPRINT);
        add_fixture(WAGON_SCENE, {-730, 548}, team, WAGON_FOOTPRINT);
    }
}

// ------------------------------------------------------------------------------------------------
// The capture tank

void pvp_arena::place_capture_tank() {
    std::unique_ptr<Node> made = instance(TANK_SCENE);
    auto* objective = dynamic_cast<tank_boss*>(made.get());
    if (!objective) return;
    objective->set_position(center);
    objective->set_z_index(2);
    // Set before add_child, so the tank knows its part when it enters the tree.
    objective->capture_objective = true;
    add_child(std::move(made));
    // These changes follow add_child so that they override what the tank sets up on entering. It
    // no longer steps, is no grenade target and has no aim layer, while its footprint blocks like
    // the field's edges: something to stand around, not to fight.
    objective->set_physics_process(false);
    objective->remove_from_group(combat::groups::GRENADE_TARGETS);
    if (auto* aim = objective->get_node_as<Area2D>("AimTarget")) aim->set_collision_layer(0);
    if (auto* body = objective->get_node_as<StaticBody2D>("Footprint")) body->set_collision_layer(BOUNDS_LAYER);
    tank_id = objective->get_instance_id();
}

// ------------------------------------------------------------------------------------------------
// Teams and fighters

combat::Runner* pvp_arena::create_fighter(std::string_view label, int team, Vector2 position, float full_health) {
    // Shared by seats and reinforcements; weapon, role and control are left to the caller. Null
    // means the scene is missing or isn't a Runner.
    std::unique_ptr<Node> made = instance(RUNNER_SCENE);
    auto* fighter = dynamic_cast<Runner*>(made.get());
    if (!fighter) return nullptr;
    fighter->set_name(label);
    fighter->set_position(position);
    fighter->set_collision_layer(Runner::TEAM_BODY_LAYERS[size_t(std::clamp(team, 0, 1))]);
    fighter->set_z_index(2);
    add_child(std::move(made));
    // Called once the fighter is in the tree, with the side and the health it starts on.
    fighter->configure_team(team, full_health);
    return fighter;
}

bool pvp_arena::build_teams() {
    // Checks the session's lists in full before making a fighter, then creates the seats in order.
    // A false result makes _ready go back to the menu.
    Coop* c = coop();
    if (!c) return false;
    const std::vector<int>& weapons = c->squad_weapons;
    const std::vector<int>& sides = c->teams;
    // Every seat needs a side and a spawn place of its side: a list that gives a side more seats
    // than it has places, or seats without a side, is refused before anything is read from it.
    if (weapons.empty() || sides.size() != weapons.size()) return false;
    std::array<size_t, 2> per_side = {0, 0};
    for (int side : sides) {
        if (side != 0 && side != 1) return false;
        // Counts the seat before comparing: if a side had two spawn places, its third seat would
        // give 3 > 2 and be refused. The unchecked index into SPAWN_ANCHORS below depends on this.
        if (++per_side[size_t(side)] > SPAWN_ANCHORS.size()) return false;
    }
    // The local seat indexes sides and fighter_ids further down, so it must name an existing
    // entry.
    if (c->seat < 0 || size_t(c->seat) >= weapons.size()) return false;

    std::array<size_t, 2> next_anchor = {0, 0};
    for (size_t seat = 0; seat < weapons.size(); ++seat) {
        const int team = sides[seat];
        // Each side walks through the anchors with its own counter. Seats on sides 0, 1, 0, 1 take
        // anchors 0, 0, 1, 1, the second and fourth mirrored.
        const Vector2 spawn = SPAWN_ANCHORS[next_anchor[size_t(team)]++];
        Runner* fighter = create_fighter("Fighter" + std::to_string(seat), team, mirrored_point(spawn, team), Runner::MAX_HEALTH);
        if (!fighter) return false;
        const int entry = weapons[seat];
        // Side 0 and unarmed seats take the campaign role with its rig art. The others keep the
        // runner's own art and get just a weapon and the medic flag.
        if (team == 0 || entry == Relay::UNARMED_ROLE) {
            fighter->set_campaign_role(entry);
            fighter->enable_rig_art();
        } else {
            // Entries 0 to 3 already are role classes and are used directly; others are looked up
            // through Relay. Class 0 carries the machine gun and the rest rifles.
            const int role_class = entry >= 0 && entry <= 3 ? entry : Relay::role_class(entry);
            fighter->set_weapon(role_class != 0 ? combat::FireKind::RIFLE : combat::FireKind::MACHINE_GUN);
            fighter->throws.medic = role_class == Relay::MEDIC_ROLE;
        }
        // Every seat but the local one is driven from elsewhere. Humans fill the first seats, so
        // with a human_count of 2 and four seats, seats 2 and 3 are bots.
        fighter->remote.controlled = int(seat) != c->seat;
        fighter->remote.bot = int(seat) >= c->human_count;
        if (fighter->remote.bot && bot_controller)
            bot_controller->add_fighter(*fighter, mirrored_point(BOT_GOAL, team));
        const int index = int(seat);
        // The seat number is copied into the callback, since it outlives this loop and the round
        // keeps its clocks by seat.
        fighter->died.connect(this, [this, index] { on_fighter_died(index); });
        fighter_ids.push_back(fighter->get_instance_id());
    }
    round.set_seats(int(fighter_ids.size()), c->human_count);
    // Must be stored before the label below, which asks local_fighter() whether to add the medic's
    // suffix.
    local_fighter_id = fighter_ids[size_t(c->seat)];
    if (Label* own = hud_label("Line/LocalTeam")) {
        const int team = sides[size_t(c->seat)];
        std::string text = std::string("Ваша команда · ") + TEAM_NAMES[size_t(team)];
        if (Runner* me = local_fighter(); me && me->throws.medic) text += " · Медик";
        own->set_text(std::move(text));
        own->add_theme_color_override("font_color", team_color(team));
    }
    return true;
}

// ------------------------------------------------------------------------------------------------
// Reinforcements

combat::Runner* pvp_arena::add_reinforcement(const std::string& label, int team, Vector2 at) {
    return add_reinforcement(label, team, at, nullptr);
}

// Makes a rifleman outside the seats: he has no respawn clock and counts neither in living_members
// nor in the capture. objective may be null. A team other than 0 or 1 is refused, because it
// indexes arrays later on.
combat::Runner* pvp_arena::add_reinforcement(const std::string& label, int team, Vector2 position,
                                             destructible_barracks* objective) {
    if (team != 0 && team != 1) return nullptr;
    Runner* soldier = create_fighter(label, team, position, Runner::REINFORCEMENT_HEALTH);
    if (!soldier) return nullptr;
    soldier->set_weapon(combat::FireKind::RIFLE);
    soldier->remote.controlled = true;
    soldier->reinforcement = true;
    soldier->add_to_group(combat::groups::PVP_REINFORCEMENTS);
    if (team == 0) {
        // One pose bank serves all of side 0's reinforcements. It is created with the first of
        // them and found by id afterwards; if it has gone, a new one is made.
        auto* bank = ObjectDB::get_as<rig::PoseBank>(british_poses);
        if (!bank) {
            bank = add_child(std::make_unique<rig::PoseBank>("BritishPoses"));
            british_poses = bank->get_instance_id();
        }
        BankedRunner::attach(*soldier, *bank);
    }
    reserves.add(label, *soldier);
    if (bot_controller)
        bot_controller->add_reinforcement(*soldier, mirrored_point(RESERVE_FALLBACK, team), objective);
    if (!simulates()) soldier->set_physics_process(false);  // a client's replica only shows the host's
    return soldier;
}

void pvp_arena::remove_reinforcement(const std::string& label) {
    (void)reserves.remove(label);
}

void pvp_arena::update_reinforcements(float dt) {
    // Runs on every step, even between waves, so the fallen are cleared on time. The returned
    // counts of the living are used further down to keep to the limit.
    std::array<int, 2> living = reserves.clear_fallen(RESERVE_CLEAR_TIME);
    reinforcement_delay -= dt;
    if (reinforcement_delay > 0.0f) return;
    // A full period starts whether or not anyone is sent, so a side at its limit waits for the
    // next wave instead of filling gaps at once.
    reinforcement_delay = REINFORCEMENT_PERIOD;
    for (int team = 0; team < 2; ++team) {
        for (int lane = 0; lane < 3; ++lane) {
            destructible_barracks* own = barracks_at(team * 3 + lane);
            // living is raised as soldiers are added, so the limit holds within a wave. If it were
            // 4 with 3 living, lane 0 would send one and the other lanes none. A destroyed
            // barracks closes its lane.
            if (!own || own->destroyed || living[size_t(team)] >= REINFORCEMENTS_PER_TEAM) continue;
            std::string label = reserves.next_label();
            Vector2 exit = mirrored_point(BARRACKS_ANCHORS[size_t(lane)] + RESERVE_EXIT, team);
            // The objective is the other side's barracks in the same lane: for side 0 in lane 2
            // that is index 5, for side 1 it is 2.
            if (add_reinforcement(label, team, exit, barracks_at((1 - team) * 3 + lane))) ++living[size_t(team)];
        }
    }
}

// ------------------------------------------------------------------------------------------------
// Medkits

void pvp_arena::on_crate_broken(Vector2 position) {
    // Routes change whether or not this peer simulates, so this comes before the checks. The
    // medkit roll follows them, leaving the chance to the simulating peer.
    on_bot_route_changed();
    if (!simulates()) return;
    if (!round.roll_crate_medkit()) return;
    ObjectId self = get_instance_id();
    // The kit is dropped after the step in which the crate broke, and through the id in case the
    // arena is gone by then.
    call_deferred([self, position] {
        if (auto* arena = ObjectDB::get_as<pvp_arena>(self)) arena->drop_medkit(position, "", false, -1);
    });
}

void pvp_arena::drop_thrown_medkit(Vector2 position, int team) {
    drop_medkit(position, "", true, team);
}

combat::Medkit* pvp_arena::drop_medkit(Vector2 position, std::string_view label, bool thrown, int team) {
    // The team is passed on just for a thrown kit. Crate and base kits go in without one, whatever
    // number their caller gave.
    return round.drop_medkit(position, label, thrown ? std::optional<int>(team) : std::nullopt);
}

void pvp_arena::update_base_medkits(float dt) {
    for (int side = 0; side < 2; ++side) {
        // The clock stands still while the side's kit still lies there, so the wait for the next
        // one starts when it has been taken.
        if (ObjectDB::get_as<combat::Medkit>(base_medkits[size_t(side)])) continue;
        base_medkit_clocks[size_t(side)] -= dt;
        if (base_medkit_clocks[size_t(side)] > 0.0f) continue;
        Vector2 at = mirrored_point(BARRACKS_ANCHORS[0] + BASE_MEDKIT_OFFSET, side);
        combat::Medkit* kit = drop_medkit(at, "BaseMedkit" + std::to_string(side), false, side);
        // If no kit could be made the id is empty and the clock still gets its full delay, so the
        // next attempt waits instead of coming on every step.
        base_medkits[size_t(side)] = kit ? kit->get_instance_id() : ObjectId();
        base_medkit_clocks[size_t(side)] = BASE_MEDKIT_DELAY;
    }
}

void pvp_arena::on_barracks_demolished(Vector2) {
    // The round has blasted the structure where this peer simulates.
    on_bot_route_changed();
}

// ------------------------------------------------------------------------------------------------
// Respawn, hold and the step

std::array<int, 2> pvp_arena::living_members() const {
    // Counts the seat fighters still on their feet; reinforcements are not in fighter_ids and are
    // left out.
    std::array<int, 2> living = {0, 0};
    for (ObjectId id : fighter_ids) {
        Runner* f = ObjectDB::get_as<Runner>(id);
        if (f && !f->vitals.downed() && (f->team == 0 || f->team == 1)) ++living[size_t(f->team)];
    }
    return living;
}

void pvp_arena::on_fighter_died(int seat) {
    // The seat's clock starts (the HUD follows); no lives are kept.
    round.on_member_died(seat);
}

void pvp_arena::set_opening_hold(bool hold) {
    // The seat fighters and the crews.
    round.hold(hold);
    refresh_hud();
}

void pvp_arena::_physics_process(double delta) {
    // Nothing advances while the round is held or after its end, which also freezes
    // capture_progress at its final value.
    if (!built_ || round.held() || round.finished()) return;
    const float dt = float(delta);
    update_base_medkits(dt);
    update_reinforcements(dt);
    round.count_down(delta);
    if (bot_controller) bot_controller->tick(delta);
    update_capture(dt);
    // Last, so the panel shows this step's clocks and capture.
    refresh_hud();
}

// ------------------------------------------------------------------------------------------------
// Capture

void pvp_arena::update_capture(float dt) {
    // Counts each side's standing seat fighters in the circle and moves the progress by the
    // difference. Side 0 pushes towards 1 and side 1 towards 0, and reaching either end finishes
    // the round.
    std::array<int, 2> inside = {0, 0};
    for (ObjectId id : fighter_ids) {
        Runner* f = ObjectDB::get_as<Runner>(id);
        if (!f || f->vitals.downed() || (f->team != 0 && f->team != 1)) continue;
        // Measured in layout coordinates, where the zone is a true circle; in the world it is
        // flattened. A fighter exactly on the edge counts as inside.
        if (Arena::to_layout(f->get_global_position()).distance_to(LAYOUT_CENTER) <= CAPTURE_RADIUS)
            ++inside[size_t(f->team)];
    }
    // The ring's colour depends on these counts alone, so it is redrawn when they change and not
    // on every step.
    if (inside != occupying) {
        occupying = inside;
        redraw_ring();
    }
    // Two against none moves twice as fast as one against none, two against one as fast as one
    // alone, and equal numbers stand still.
    capture_progress = std::clamp(capture_progress + double(inside[0] - inside[1]) * CAPTURE_RATE * double(dt), 0.0, 1.0);
    if (capture_progress >= 1.0)
        show_restart(std::string(BRITISH_WIN_TEXT));
    else if (capture_progress <= 0.0)
        show_restart(std::string(GERMAN_WIN_TEXT));
}

// Equal counts give the sand colour, whether the zone is empty or contested.
Color pvp_arena::ring_color() const {
    int pressure = occupying[0] - occupying[1];
    if (pressure > 0) return team_color(0);
    if (pressure < 0) return team_color(1);
    return Color::html(SAND_COLOR);
}

void pvp_arena::redraw_ring() {
    ++ring_redraws_;
    queue_redraw();
}

void pvp_arena::_draw() {
    if (!built_) return;
    std::vector<Vector2> ring;
    ring.reserve(RING_STEPS + 1);
    // Runs one step past a full turn so the last point repeats the first and closes the line. The
    // filled polygon below takes RING_STEPS points and leaves the repeat out.
    for (int step = 0; step <= RING_STEPS; ++step) {
        float angle = float(step) * 2.0f * std::numbers::pi_v<float> / float(RING_STEPS);
        Vector2 layout = LAYOUT_CENTER + Vector2{std::cos(angle), std::sin(angle)} * CAPTURE_RADIUS;
        // Drawing is done in the node's own coordinates, hence the way back from the world.
        ring.push_back(to_local(Arena::to_world(layout)));
    }
    Color color = ring_color();
    draw_colored_polygon(std::span<const Vector2>(ring.data(), RING_STEPS), Color(color.r, color.g, color.b, 0.1f));
    draw_polyline(ring, Color(color.r, color.g, color.b, 0.72f), 3.0f, true);
}

Variant pvp_arena::capture_snapshot() {
    Array times;
    for (float t : round.respawn_times()) times.push_back(Variant(double(t)));
    // The order is progress, the two counts, then one time per seat. apply_capture_snapshot reads
    // by position, so the two must change together.
    return Variant(Array{Variant(capture_progress),
                         Variant(Array{Variant(int64_t(occupying[0])), Variant(int64_t(occupying[1]))}),
                         Variant(std::move(times))});
}

void pvp_arena::apply_capture_snapshot(const Variant& value) {
    // The shape of the whole value is checked before a field is written, so a malformed snapshot
    // changes nothing. It needs three parts, a finite progress, two counts and as many times as
    // there are seats.
    if (!value.is<Array>()) return;
    const Array& row = value.get<Array>();
    if (row.size() != 3) return;
    std::optional<double> progress = finite_number(row[0]);
    if (!progress || !row[1].is<Array>() || !row[2].is<Array>()) return;
    const Array& counts = row[1].get<Array>();
    const Array& times = row[2].get<Array>();
    if (counts.size() != 2 || times.size() != fighter_ids.size()) return;

    capture_progress = std::clamp(*progress, 0.0, 1.0);
    bool changed = false;
    for (size_t side = 0; side < 2; ++side) {
        const int64_t* n = counts[side].get_if<int64_t>();
        // A count that isn't an integer keeps its old value. Others are limited to 0..2, so 7 is
        // read as 2.
        if (!n) continue;
        int count = int(std::clamp<int64_t>(*n, 0, 2));
        if (count != occupying[side]) {
            occupying[side] = count;
            changed = true;
        }
    }
    if (changed) redraw_ring();
    // A seat whose time is not a real keeps its own.
    std::vector<float> taken = round.respawn_times();
    // Bounded by both lists, as the round's own list need not be as long as the received one.
    for (size_t seat = 0; seat < times.size() && seat < taken.size(); ++seat) {
        if (std::optional<double> t = finite_number(times[seat])) taken[seat] = float(*t);
    }
    round.set_respawn_times(taken);
    // An accepted snapshot shows that the round is running, so it ends the opening hold here.
    round.set_held(false);
    refresh_hud();
}

// ------------------------------------------------------------------------------------------------
// End and restart

void pvp_arena::show_restart(const std::string& title) {
    round.finish(title);
    refresh_hud();
}

void pvp_arena::_unhandled_input(InputEvent& event) {
    // Escape leaves a training round; R restarts after the end.
    if (round.handle_key(event))
        if (SceneTree* tree = get_tree()) tree->set_input_as_handled();
}

void pvp_arena::restart_battle() {
    round.restart();
}

// ------------------------------------------------------------------------------------------------
// HUD

void pvp_arena::refresh_hud() {
    // Rebuilds every HUD text and bar from current state, so it may be called at any time and in
    // any order. Nodes that can't be found are skipped.
    std::array<int, 2> living = living_members();
    if (Label* home = hud_label("Line/Home")) home->set_text("Британцы " + std::to_string(living[0]) + "/2");
    if (Label* away = hud_label("Line/Away")) away->set_text("Немцы " + std::to_string(living[1]) + "/2");
    const float progress = float(std::clamp(capture_progress, 0.0, 1.0));
    if (ColorRect* home = hud_fill(true)) {
        // The fills meet at the progress mark. At 0.25 the home fill is 75 wide, and the away fill
        // starts at 75 and is 225 wide.
        home->set_position({0.0f, 0.0f});
        home->set_size({CAPTURE_BAR_SIZE.x * progress, CAPTURE_BAR_SIZE.y});
    }
    if (ColorRect* away = hud_fill(false)) {
        away->set_position({CAPTURE_BAR_SIZE.x * progress, 0.0f});
        away->set_size({CAPTURE_BAR_SIZE.x * (1.0f - progress), CAPTURE_BAR_SIZE.y});
    }
    if (Label* message = hud_label("Message")) {
        std::string text;
        // The hold comes first. Equal counts then mean contested if someone is inside and free if
        // nobody is; otherwise the side with more fighters is named.
        if (round.held())
            text = WAITING_TEXT;
        else if (occupying[0] == occupying[1])
            text = occupying[0] > 0 ? CONTESTED_TEXT : ZONE_FREE_TEXT;
        else
            text = std::string("Захват танка · ") + TEAM_NAMES[occupying[0] > occupying[1] ? 0 : 1];
        message->set_text(std::move(text));
    }
    if (Label* respawn = hud_label("Respawn")) {
        Coop* c = coop();
        float left = 0.0f;
        std::vector<float> times = round.respawn_times();
        // left stays 0, which hides the line, when there is no session or the seat has no clock.
        if (c && c->seat >= 0 && size_t(c->seat) < times.size()) left = times[size_t(c->seat)];
        const bool shown = left > 0.0f && !round.finished();
        // Rounded up, so 0.2 seconds reads as 1 and the line doesn't show 0 while the fighter is
        // still waiting.
        if (shown) respawn->set_text("Возвращение через " + std::to_string(int(std::ceil(left))) + " с");
        respawn->set_visible(shown);
    }
}

}  // namespace qrv::battle
