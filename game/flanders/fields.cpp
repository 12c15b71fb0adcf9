/*
 * Builds and runs a field where players chop trees and serve a train job. make() assembles the
 * root with its fixed children, then _ready() lays the ground, supplies, fighters, sync and HUD,
 * in an order where later steps look up what earlier ones made. Input becomes requests, which go
 * through the sync when there is one and act on seat 0 directly when there is none.
 * _physics_process advances the job, log pickup and swings on the simulating peer, while _process
 * draws on every peer. Nodes are kept as object ids, and the seat number indexes both player_ids_
 * and swings.
 */
#include "game/flanders/fields.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/platform/web_page_bridge.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/tile_map_layer.h"
#include "engine/render/shader_material.h"
#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/style_box_flat.h"
#include "game/battle/destructible_crates.h"
#include "game/battle/explosive_barrel.h"
#include "game/combat/battle_occlusion.h"
#include "game/combat/depot_camera.h"
#include "game/combat/gun_effects.h"
#include "game/combat/medkit.h"
#include "game/combat/runner.h"
#include "game/combat/sandbag_cover.h"
#include "game/flanders/bridge.h"
#include "game/flanders/foliage.h"
#include "game/flanders/harvest_tree.h"
#include "game/flanders/landscape.h"
#include "game/flanders/rear_life_network.h"
#include "game/flanders/river.h"
#include "game/flanders/train.h"
#include "game/rig/rig_art.h"
#include "game/shell/coop.h"
#include "game/shell/screens/mobile_controls.h"
#include "game/shell/screens/platform_buttons.h"

namespace qrv::flanders {

using combat::Runner;
using shell::Coop;

namespace {

battle::BattleRound::Settings rear_life_round() {
    battle::BattleRound::Settings s;
    // Nobody falls here for good, and Escape is the mode's own (back to the trials).
    s.seats_return = true;
    s.escape = battle::BattleRound::Escape::IGNORED;
    return s;
}

constexpr const char* PANEL_COLOR = "#142425ef";
constexpr const char* PANEL_EDGE = "#af9160";
constexpr const char* TITLE_COLOR = "#edcd8b";
constexpr const char* HINT_COLOR = "#a3c7be";

// A point on the one-river road: u along it, `offset` cells across from its centre.
Vector2 roadside(double u, double offset) {
    // The offset is added to the road centre before projecting, so roadside(5.75, 1.9) is the
    // projection of the cell (5.75, trail_center(5.75) + 1.9) and follows the road if its curve
    // changes.
    return Landscape::project(Vector2(float(u), float(Landscape::trail_center(u) + offset)));
}

}  // namespace

// No nodes are added here: make() adds the fixed children, and _ready() builds the rest once the
// scene tree can be reached.
Fields::Fields() : Node2D("Fields"), round(*this, rear_life_round()) {}

Fields::~Fields() = default;

Foliage* Fields::build_environment(Node2D& parent, bool campaign, const std::vector<Rect2>& clearings,
                                   bool harvestable, std::unique_ptr<Foliage> plants, bool allow_wading) {
    // The river index r picks the centre line, width, crossing and bridge span together, so water
    // and bridge agree. Off the campaign only index 0 is laid.
    const int rivers = campaign ? 2 : 1;
    for (int r = 0; r < rivers; ++r) {
        River::populate(parent, [r](double v) { return Landscape::river_center(v, r); },
                        [r](double v) { return Landscape::half_width(v, r); });
        Bridge::populate(parent, Landscape::project(Landscape::crossing(r)), Landscape::bridge_half_span(r),
                         Landscape::HALF_DECK);
    }
    Landscape::add_boundaries(parent, campaign, allow_wading);
    // The options are written before the node joins the parent, and populate() comes last, so
    // planting sees the final clearings and flags.
    if (!plants) plants = std::make_unique<Foliage>();
    plants->set_name("Foliage");
    plants->clearings = clearings;
    plants->campaign = campaign;
    plants->harvestable = harvestable;
    Foliage* foliage = parent.add_child(std::move(plants));
    foliage->populate();
    return foliage;
}

// ------------------------------------------------------------------------------------------------
// The scene

std::unique_ptr<Fields> Fields::make() {
    auto root = std::make_unique<Fields>();
    root->set_y_sort_enabled(true);
    auto* effects = root->make_child<combat::GunEffects>();
    effects->set_name("GunEffects");
    effects->set_z_index(3);
    auto* camera = root->make_child<combat::DepotCamera>();
    camera->set_name("Camera2D");
    root->make_child<Node2D>("MedkitDrops")->set_z_index(1);
    auto controls = std::make_unique<shell::MobileControls>();
    controls->set_name("MobileControls");
    // The callback holds the root's id instead of a pointer, so a call after the root is freed
    // finds nothing and returns null.
    controls->local_fighter = [id = root->get_instance_id()]() -> Node2D* {
        auto* fields = ObjectDB::get_as<Fields>(id);
        return fields ? fields->local_fighter() : nullptr;
    };
    // A world tap swings the axe although the weapons are off; one swing per tap.
    controls->touch_fire_only = true;
    controls->tap_only = true;
    controls->show_weapons = false;
    root->add_child(std::move(controls));
    return root;
}

void Fields::register_scenes(SceneRegistry& registry) {
    registry.set_scene(SCENE_ID, [](Game&) -> std::unique_ptr<Node> { return make(); });
}

// ------------------------------------------------------------------------------------------------
// Looking up

combat::Runner* Fields::player(int seat) const {
    // Out-of-range seats give null, including the −1 that seat_of() returns for a stranger, so a
    // caller may pass that result straight in.
    if (seat < 0 || size_t(seat) >= player_ids_.size()) return nullptr;
    return ObjectDB::get_as<Runner>(player_ids_[size_t(seat)]);
}

std::vector<combat::Runner*> Fields::players() const {
    std::vector<Runner*> out;
    for (ObjectId id : player_ids_) out.push_back(ObjectDB::get_as<Runner>(id));
    return out;
}

int Fields::seat_of(const Node* body) const {
    if (!body) return -1;
    // Ids are compared, not pointers, so the search never touches a fighter that has already been
    // freed.
    for (size_t i = 0; i < player_ids_.size(); ++i)
        if (player_ids_[i] == body->get_instance_id()) return int(i);
    return -1;
}

int Fields::local_seat() const {
    const Coop* coop = Coop::of(this);
    if (!coop || !coop->online) return 0;
    // The seat is clamped to the fighters that exist: seat 2 with two players becomes 1. With no
    // players the upper bound is held at 0 so that the clamp's range stays valid, and player(0)
    // then gives null.
    return std::clamp(coop->seat, 0, std::max(0, player_count() - 1));
}

HarvestTree* Fields::tree(int id) const {
    // The id is an index into tree_ids_, the same number build_field() stores on the tree as
    // "harvest_id".
    if (id < 0 || size_t(id) >= tree_ids_.size()) return nullptr;
    return ObjectDB::get_as<HarvestTree>(tree_ids_[size_t(id)]);
}

Train* Fields::station() const {
    // The node is looked up by id on each call, so the result can be null before the node is built
    // or after it is freed. The accessors below that use a stored id behave the same way, and
    // their callers test the result.
    return ObjectDB::get_as<Train>(station_);
}

rear_life_network* Fields::network() const {
    return ObjectDB::get_as<rear_life_network>(network_);
}

Foliage* Fields::foliage() const {
    return ObjectDB::get_as<Foliage>(foliage_);
}

Node2D* Fields::log_pickup(int log_id) const {
    auto it = logs.find(log_id);
    return it == logs.end() ? nullptr : ObjectDB::get_as<Node2D>(it->second);
}

Label* Fields::objectives() const {
    return ObjectDB::get_as<Label>(objectives_);
}

Label* Fields::hint() const {
    return ObjectDB::get_as<Label>(hint_);
}

Button* Fields::action_button() const {
    return ObjectDB::get_as<Button>(action_);
}

Button* Fields::leave_button() const {
    return ObjectDB::get_as<Button>(leave_);
}

bool Fields::simulates() const {
    const Coop* coop = Coop::of(this);
    // A peer simulates when there is no co-op session, when the session is offline, or when it
    // holds authority. Only an online client gets false.
    return !coop || !coop->online || coop->authority;
}

bool Fields::touch_controls() const {
    const auto* controls = get_node_as<shell::MobileControls>("MobileControls");
    return controls && controls->is_enabled();
}

combat::GunEffects* Fields::gun_effects() {
    return get_node_as<combat::GunEffects>("GunEffects");
}

combat::DepotCamera* Fields::camera() {
    return get_node_as<combat::DepotCamera>("Camera2D");
}

std::vector<Node2D*> Fields::fighters() {
    std::vector<Node2D*> out;
    // Null entries from players() are passed on, so the position in the list is still the seat
    // number.
    for (Runner* r : players()) out.push_back(r);
    return out;
}

void Fields::set_opening_hold(bool hold) {
    // Only the host runs the players; a client's stay still and show the host's rows.
    if (simulates()) {
        round.hold(hold);
    } else {
        round.set_held(hold);
    }
}

std::unique_ptr<Node> Fields::instance(std::string_view scene) const {
    // Returns null when this node is outside a tree, the tree has no game, or the scene id is not
    // registered. Callers then leave that object out and the field still starts.
    SceneTree* tree = get_tree();
    Game* game = tree ? tree->game() : nullptr;
    if (!game || !game->registry().has_scene(scene)) {
        // A string_view need not end in a zero byte, so its length is passed along with the
        // pointer.
        log_warning("Rear life: no scene \"%.*s\"", int(scene.size()), scene.data());
        return nullptr;
    }
    return game->registry().instantiate(scene, *game);
}

// ------------------------------------------------------------------------------------------------
// Entering the scene

void Fields::_ready() {
    // The flag lets the setup run once only; a second pass would add the field, fighters and HUD
    // again. The frame methods also test it and do nothing before setup has begun.
    if (built_) return;
    built_ = true;
    build_field();
    place_supplies();
    place_players();

    const Coop* coop = Coop::of(this);
    const bool online = coop && coop->online;
    // Needs place_players() to have run. Starting the wake at the fighter leaves no distance to
    // close on the first frame.
    if (Runner* own = local_fighter()) grass_wake = own->get_global_position();
    // The sync node exists only online, so a non-null network() is what request_chop() and
    // request_station_action() use to tell an online match from a solo one.
    if (online) {
        auto sync = std::make_unique<rear_life_network>();
        sync->field = get_instance_id();
        network_ = add_child(std::move(sync))->get_instance_id();
    }
    build_hud();

    if (combat::DepotCamera* cam = camera()) {
        cam->world_bounds = CAMERA_BOUNDS;
        cam->set_runner(local_fighter());
        cam->snap_to_runner();
    }
    if (combat::GunEffects* fx = gun_effects()) {
        fx->medkit_landed.connect(this, [this](Vector2 at, int team) { round.drop_medkit(at, {}, team); });
        fx->explosion_started.connect(this, [this](Vector2 at, float size) {
            if (Foliage* plants = foliage()) plants->clear_blast(at, size);
        });
    }
    // Online the seats wait for the match to go live (a host with nobody to wait for already is).
    const rear_life_network* sync = network();
    // Solo play is never held. Online the hold is skipped only if the sync already reports itself
    // live, which is why the sync has to be added earlier.
    set_opening_hold(online && !(sync && sync->is_live()));
    set_physics_process(true);
    set_process(true);
    set_process_unhandled_input(true);
    update_hud();
    log_info("Rear life started: %s, seat %d of %d", online ? "online" : "solo", local_seat(), player_count());
}

void Fields::build_field() {
    // The same Train::CLEARING rectangle goes to the ground shader and, below, to the vegetation's
    // clearings, so the bare ground and the gap in the plants stay aligned. A ground layer without
    // a material is left as it is.
    if (TileMapLayer* ground = Landscape::build_ground(*this))
        if (auto material = ground->get_material())
            material->set_shader_parameter("practice_start_cut", Landscape::shader_rect(Train::CLEARING));
    Foliage* plants = build_environment(*this, false, {Train::CLEARING}, true);
    foliage_ = plants->get_instance_id();
    // The planting must be finished before the loop below, which finds only trees that are already
    // in the group.
    plants->add_woodland();
    add_child(std::make_unique<combat::BattleOcclusion>());

    if (SceneTree* t = get_tree()) {
        int id = 0;
        for (Node* node : t->get_nodes_in_group(HarvestTree::GROUP)) {
            auto* tree = dynamic_cast<HarvestTree*>(node);
            // The group covers the whole scene tree, so trees outside this field are skipped. The
            // skip comes before the id is raised, which keeps ids dense and equal to the index in
            // tree_ids_.
            if (!tree || !is_ancestor_of(tree)) continue;
            tree->set_meta("harvest_id", int64_t(id));
            tree->felled.connect(this, [this, id](Vector2 foot, int variant, Vector2 direction) {
                on_felled(id, foot, variant, direction);
            });
            tree_ids_.push_back(tree->get_instance_id());
            ++id;
        }
    }
}

void Fields::place_supplies() {
    auto dust = [this](Vector2 at) {
        if (combat::GunEffects* fx = gun_effects()) fx->add_puff(at + Vector2(0.0f, -10.0f), {4.0f, -28.0f}, 0.5f, 21.0f, true);
    };
    auto crate_at = [&](Vector2 at) {
        std::unique_ptr<Node> made = instance(battle::destructible_crates::SCENE_ID);
        // The typed pointer stays valid after the move below, because ownership passes to the
        // parent and the object does not move. If the cast fails, `made` frees the node on return.
        auto* crates = dynamic_cast<battle::destructible_crates*>(made.get());
        if (!crates) return;
        crates->set_position(at);
        add_child(std::move(made));
        crates->broken.connect(this, dust);
    };
    crate_at(roadside(5.75, 1.9));
    crate_at(Landscape::project({14.5f, -12.35f}));
    if (std::unique_ptr<Node> made = instance(battle::explosive_barrel::SCENE_ID)) {
        if (auto* barrel = dynamic_cast<battle::explosive_barrel*>(made.get())) {
            barrel->set_position(Landscape::project({-4.25f, -2.4f}));
            add_child(std::move(made));
            barrel->detonated.connect(this, [this](Vector2 at) {
                if (combat::GunEffects* fx = gun_effects()) fx->queue_barrel_blast(at);
            });
        }
    }
    if (std::unique_ptr<Node> made = instance(combat::SandbagCover::SCENE_ID)) {
        if (auto* post = dynamic_cast<Node2D*>(made.get())) {
            post->set_position(roadside(4.45, -1.85));
            add_child(std::move(made));
        }
    }
}

void Fields::place_players() {
    const Coop* coop = Coop::of(this);
    const bool online = coop && coop->online;
    // The count is limited to 1–3 because SPAWN_CELLS has one entry per seat and is indexed by it.
    // A human_count of 5 gives 3 fighters, and a co-op seat of 4 then becomes seat 2.
    const int count = online ? std::clamp(coop->human_count, 1, MAX_SEATS) : 1;
    const int own = online ? std::clamp(coop->seat, 0, count - 1) : 0;

    auto job = std::make_unique<Train>();
    job->field = get_instance_id();
    Train* train = nullptr;

    for (int seat = 0; seat < count; ++seat) {
        std::unique_ptr<Node> made = instance(PLAYER_SCENE);
        auto* fighter = dynamic_cast<Runner*>(made.get());
        if (!fighter) {
            // An empty id keeps the place of a fighter that could not be made, so the later seats
            // still match their index.
            player_ids_.emplace_back();
            continue;
        }
        // Only this peer's fighter gets the contract name. For seat 1 of three the names are
        // "Player0", "Runner" and "Player2".
        fighter->set_name(seat == own ? "Runner" : "Player" + std::to_string(seat));
        const Vector2 at = Landscape::project(SPAWN_CELLS[size_t(seat)]);
        fighter->set_position(at);
        fighter->spawn_position = at;
        // The map edge, the banks, the rails and the train's footprints block walking too.
        fighter->set_collision_mask(fighter->get_collision_mask() | Landscape::BOUNDS_LAYER);
        add_child(std::move(made));
        fighter->set_campaign_role(0);
        fighter->set_held_item("axe", false);
        fighter->enable_rig_art();
        fighter->remote.controlled = seat != own;
        player_ids_.push_back(fighter->get_instance_id());
    }
    // One idle swing per seat, failed seats included, so that _physics_process can use the same
    // index for swings and fighters.
    swings.assign(player_ids_.size(), Swing{});
    round.set_seats(int(player_ids_.size()), int(player_ids_.size()));

    // The job joins the tree after the seats are filled, so the fighters can already be looked up
    // by seat when it does.
    train = add_child(std::move(job));
    station_ = train->get_instance_id();
    // The hook captures the job's id and the seat by value. Once the job is gone it returns 1.0,
    // which leaves the walking speed unscaled.
    for (int seat = 0; seat < int(player_ids_.size()); ++seat)
        if (Runner* fighter = player(seat))
            fighter->hooks.terrain_speed = [id = train->get_instance_id(), seat](Vector2 at) {
                const auto* job = ObjectDB::get_as<Train>(id);
                return job ? job->move_factor(at, seat) : 1.0f;
            };
    // A client's fighters do not step themselves, since the rows from the host place them.
    for (Runner* fighter : players())
        if (fighter && !simulates()) fighter->set_physics_process(false);
}

// ------------------------------------------------------------------------------------------------
// HUD

void Fields::build_hud() {
    auto* layer = add_child(std::make_unique<CanvasLayer>());
    layer->set_name("Hud");
    layer->set_layer(HUD_LAYER);
    auto* root = layer->add_child(std::make_unique<Control>("Root"));
    root->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    // The root covers the whole screen, so it must ignore the mouse; otherwise it would take the
    // clicks that _unhandled_input() turns into chops. The panel and its rows ignore it for the
    // same reason.
    root->set_mouse_filter(Control::MouseFilter::IGNORE);

    auto* panel = root->add_child(std::make_unique<PanelContainer>("Info"));
    panel->set_position({16.0f, 14.0f});
    panel->set_mouse_filter(Control::MouseFilter::IGNORE);
    auto style = std::make_shared<StyleBoxFlat>();
    style->set_bg_color(Color::html(PANEL_COLOR));
    style->set_border_color(Color::html(PANEL_EDGE));
    style->set_border_width(SIDE_BOTTOM, 1);
    style->set_content_margin(SIDE_LEFT, 14.0f);
    style->set_content_margin(SIDE_RIGHT, 14.0f);
    style->set_content_margin(SIDE_TOP, 8.0f);
    style->set_content_margin(SIDE_BOTTOM, 8.0f);
    panel->add_theme_stylebox_override("panel", style);
    auto* rows = panel->add_child(std::make_unique<BoxContainer>(true, "Rows"));
    rows->set_mouse_filter(Control::MouseFilter::IGNORE);
    auto* title = rows->add_child(std::make_unique<Label>());
    title->set_name("Title");
    title->set_text(TITLE);
    title->add_theme_font_size_override("font_size", 20);
    title->add_theme_color_override("font_color", Color::html(TITLE_COLOR));
    auto* objective = rows->add_child(std::make_unique<Label>());
    objective->set_name("Objective");
    objectives_ = objective->get_instance_id();
    auto* line = rows->add_child(std::make_unique<Label>());
    line->set_name("Hint");
    line->add_theme_font_size_override("font_size", 13);
    line->add_theme_color_override("font_color", Color::html(HINT_COLOR));
    hint_ = line->get_instance_id();

    auto* action = root->add_child(std::make_unique<Button>());
    action->set_name("Action");
    // With all four anchors at 1 the offsets count back from the bottom right corner: left −24 −
    // 251 = −275, right −24, top −24 − 54 = −78, bottom −24.
    action->set_anchor(SIDE_LEFT, 1.0f);
    action->set_anchor(SIDE_RIGHT, 1.0f);
    action->set_anchor(SIDE_TOP, 1.0f);
    action->set_anchor(SIDE_BOTTOM, 1.0f);
    action->set_offset(SIDE_LEFT, -ACTION_MARGIN - ACTION_SIZE.x);
    action->set_offset(SIDE_RIGHT, -ACTION_MARGIN);
    action->set_offset(SIDE_TOP, -ACTION_MARGIN - ACTION_SIZE.y);
    action->set_offset(SIDE_BOTTOM, -ACTION_MARGIN);
    action->set_focus_mode(Control::FocusMode::NONE);
    action->add_to_group("mobile_ui_barrier");
    action->add_to_group("mobile_direct_button");
    // Stays hidden until update_hud() finds an action for the local seat.
    action->hide();
    action->pressed.connect(this, [this] { request_station_action(); });
    action_ = action->get_instance_id();

    // A touch device and the browser page leave through their own corner buttons.
    const shell::PlatformButtons::Device& device =
        shell::PlatformButtons::device_of(get_tree() ? get_tree()->game() : nullptr);
    // On this return leave_ stays empty, so leave_button() gives null on these devices.
    if (touch_controls() || shell::PlatformButtons::wants_touch(device) || (device.web && device.web->in_browser()))
        return;
    auto* leave = root->add_child(std::make_unique<Button>(LEAVE_TEXT));
    leave->set_name("Leave");
    // Only the side anchors move to the right edge. Offsets −157 to −14 and 14 to 56 make a button
    // 143 wide and 42 high, 14 in from the corner.
    leave->set_anchor(SIDE_LEFT, 1.0f);
    leave->set_anchor(SIDE_RIGHT, 1.0f);
    leave->set_offset(SIDE_LEFT, -157.0f);
    leave->set_offset(SIDE_RIGHT, -14.0f);
    leave->set_offset(SIDE_TOP, 14.0f);
    leave->set_offset(SIDE_BOTTOM, 56.0f);
    leave->set_focus_mode(Control::FocusMode::NONE);
    leave->pressed.connect(this, [this] { back_to_trials(); });
    leave_ = leave->get_instance_id();
}

void Fields::update_hud() {
    Train* job = station();
    if (!job) return;
    if (Label* label = objectives()) label->set_text(job->objective());
    const int seat = local_seat();
    const bool touch = touch_controls();
    if (Label* line = hint()) {
        const std::string text = job->hint(seat, touch);
        // This runs every frame, so the new text is compared with the label before it is replaced.
        // That way a hint is logged once when it changes, not on each frame.
        if (text != line->get_text() && !text.empty()) log_info("Rear life hint: %s", text.c_str());
        line->set_text(text);
        line->set_visible(!text.empty());
    }
    if (Button* button = action_button()) {
        const Train::Action action = job->context(seat);
        button->set_visible(!action.empty());
        // The key prefix is shown only without touch controls, where the E key does the same as
        // this button.
        if (!action.empty()) button->set_text(touch ? action.caption : std::string(KEY_PREFIX) + action.caption);
    }
}

// ------------------------------------------------------------------------------------------------
// The frame

void Fields::_physics_process(double delta) {
    if (!built_ || !simulates()) return;
    Train* job = station();
    // The job moves first, so the barrow check below works with this step's state.
    if (job) job->tick(delta);

    // A barrow picks up the logs it rolls over.
    if (job && !logs.empty()) {
        for (int seat = 0; seat < player_count(); ++seat) {
            Runner* p = player(seat);
            // A seat without a cart picks up nothing here, however close it stands to a log.
            if (!p || !job->cart_for(seat)) continue;
            const Vector2 at = p->get_global_position();
            std::vector<std::pair<int, int>> near;
            // Matches are gathered first and collected afterwards, because erasing from the map
            // while walking it would break the iteration. The key unpacks as tree and log index:
            // 23 is tree 23 / 3 = 7, log 23 % 3 = 2. Squared distances are compared, 28 × 28 =
            // 784, which saves a square root.
            for (const auto& [log_id, handle] : logs)
                if (auto* pickup = ObjectDB::get_as<Node2D>(handle))
                    if (pickup->get_global_position().distance_squared_to(at) <= LOG_REACH * LOG_REACH)
                        near.emplace_back(log_id / 3, log_id % 3);
            for (auto [tree_id, index] : near) collect_log(p, tree_id, index);
        }
    }

    for (int seat = 0; seat < int(swings.size()); ++seat) {
        Swing& swing = swings[size_t(seat)];
        Runner* p = player(seat);
        if (swing.running()) {
            const double before = swing.age;
            swing.age += delta;
            // Testing the age on both sides of the step makes a swing strike exactly once.
            // STRIKE_TIME is 0.62 × 0.62 = 0.3844 s, so a step from 0.380 to 0.397 strikes and the
            // next, starting at 0.397, does not. A target of −1 plays the swing without a hit.
            if (before < STRIKE_TIME && swing.age >= STRIKE_TIME && swing.target >= 0 && p)
                strike(swing.target, p->get_global_position());
            // Reset comes after the strike test, so one long step that passes both times still
            // lands its blow before the swing ends.
            if (swing.age >= SWING_TIME) swing = Swing{};
        }
        // The phase runs from 0 towards 1 during a swing, and −1 means no swing.
        if (p && p->rig_art) p->rig_art->axe_phase = swing.running() ? float(swing.age / SWING_TIME) : -1.0f;
    }
}

void Fields::_process(double delta) {
    if (!built_) return;
    // Runs on clients too: they skip the physics step but still need the job's art, the HUD and
    // the grass.
    if (Train* job = station()) job->update_art(delta);
    update_hud();
    if (Runner* own = local_fighter()) {
        const Vector2 p = own->get_global_position();
        // A jump of more than 180 units, such as a respawn, snaps the wake instead of dragging it
        // across the field. The finite test is needed as well, because a comparison with NaN is
        // false and the bad value would stay for good.
        if (grass_wake.distance_to(p) > WAKE_JUMP || !grass_wake.is_finite()) grass_wake = p;
        // The exponential makes the trailing independent of frame rate: at 60 frames a second each
        // frame closes about 10% of the gap, at 30 about 19.5%, which equals two of the shorter
        // steps.
        grass_wake = grass_wake.lerp(p, float(1.0 - std::exp(-6.5 * delta)));
        if (Foliage* plants = foliage()) plants->update_actor(p, grass_wake);
    }
}

void Fields::_unhandled_input(InputEvent& event) {
    SceneTree* tree = get_tree();
    // Releases and key repeats are dropped, so holding a key or button gives one request, not a
    // stream of them.
    if (!event.is_pressed() || event.is_echo()) return;
    const auto* key = event.as<InputEventKey>();
    // The physical key is preferred, so E means the same place on the keyboard under any layout, a
    // Cyrillic one included. The logical key is used only when no physical one is reported.
    const Key code = key ? (key->physical_keycode != Key::NONE ? key->physical_keycode : key->keycode) : Key::NONE;
    if (code == Key::E) {
        if (tree) tree->set_input_as_handled();
        request_station_action();
        return;
    }
    // Escape is tested by key as well as by action, so it leaves the mode even if the action is
    // bound to something else.
    if (event.is_action_pressed(battle::BattleRound::CANCEL_ACTION) || code == Key::ESCAPE) {
        if (tree) tree->set_input_as_handled();
        back_to_trials();
        return;
    }
    if (event.is_action_pressed("fire")) {
        if (tree) tree->set_input_as_handled();
        Runner* own = local_fighter();
        if (!own) return;
        Vector2 aim;
        // The pointer's path through the frame's screen and canvas transforms.
        if (event.as<InputEventMouseButton>())
            aim = get_global_mouse_position();
        else
            aim = shell::MobileControls::world_aim(*own);
        request_chop(aim);
    }
}

// ------------------------------------------------------------------------------------------------
// Requests and the way back

void Fields::request_chop(Vector2 aim) {
    // Online, the host's own requests take this path too. Without a sync there is one player,
    // always seat 0.
    if (rear_life_network* sync = network()) {
        sync->request_chop(aim);
        return;
    }
    start_chop(aim, 0);
}

void Fields::request_station_action() {
    if (rear_life_network* sync = network()) {
        sync->request_interact();
        return;
    }
    if (Train* job = station()) job->interact(0);
}

void Fields::back_to_trials() {
    Coop* coop = Coop::of(this);
    // Online, the co-op session handles the exit, and no scene change is requested from here.
    if (coop && coop->online) {
        coop->leave_battle();
        return;
    }
    // Solo, rear life always returns to the trials menu, whichever screen started it.
    log_info("Rear life: back to the trials menu");
    SceneTree* tree = get_tree();
    if (!tree) return;
    // The change is deferred so that this node is not replaced while its own button signal or
    // input handler is still running. The lambda captures the tree and not `this`, so it does not
    // depend on the field still existing.
    tree->call_deferred([tree] { tree->change_scene_to(TRIAL_MENU); });
}

}  // namespace qrv::flanders
