/*
 * Runs a practice range where one fighter with a 3D-rendered soldier shoots at a board. make
 * builds the fixed children, and _ready then lays out the world, hangs the soldier art on the
 * fighter and wires the overlays, camera and touch controls. From there lab_process updates the
 * visuals each frame, while route_trigger passes fire and target to the art each physics step.
 * Both depend on the aiming flag, which set_aiming changes together with the crosshair and the
 * mouse mode. Objects made at run time are kept as ids and looked up when needed, and callbacks
 * that may outlive their target do the same.
 */
#include "game/zombies/flanders_style_lab.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/renderer.h"
#include "engine/render/sub_viewport_container.h"
#include "engine/render/viewport.h"
#include "engine/render3d/node3d.h"
#include "engine/render/shader_material.h"
#include "engine/render/tile_map_layer.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/option_button.h"
#include "engine/ui/panel_container.h"
#include "game/combat/battle_occlusion.h"
#include "game/combat/depot_camera.h"
#include "game/combat/gun_effects.h"
#include "game/combat/runner.h"
#include "game/flanders/fields.h"
#include "game/flanders/foliage.h"
#include "game/flanders/landscape.h"
#include "game/models/flanders_rifle_art.h"
#include "game/models/zombie_player_art.h"
#include "game/shell/core/relay.h"
#include "game/shell/screens/mobile_controls.h"
#include "game/zombies/arm_outline.h"
#include "game/zombies/practice_target.h"
#include "game/zombies/weapon_style.h"
#include "game/zombies/zombie_attack.h"

namespace qrv::zombies {

using combat::Runner;
using flanders::Landscape;
using models::flanders_rifle_art;

namespace {

// The screen's overlay drawings, in screen pixels around their own position.
class Crosshair : public Node2D {
  public:
    Crosshair() : Node2D("AimCrosshair") {}

  protected:
    void _draw() override {
        const Vector2 arms[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        // The wide dark stroke is drawn first and the thin light one over it, which leaves a dark
        // edge that shows on any ground. The arms run from 4 to 10 pixels out, so the aimed point
        // itself stays uncovered.
        for (float width : {3.0f, 1.0f})
            for (Vector2 d : arms)
                draw_line(d * 4.0f, d * 10.0f, Color::html(width > 1.0f ? "#302c22" : "#fff0c5"), width);
    }
};

class HitMarker : public Node2D {
  public:
    HitMarker() : Node2D("HitMarker") {}

  protected:
    void _draw() override {
        const Vector2 arms[4] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
        // The same dark-under-light drawing as the crosshair, on the diagonals. These directions
        // are not unit length, so an arm runs from (2, 2) to (5, 5), about 4.2 pixels.
        for (float width : {3.0f, 1.5f})
            for (Vector2 d : arms)
                draw_line(d * 2.0f, d * 5.0f, Color::html(width > 2.0f ? "#382b24" : "#fff9e9"), width);
    }
};

// A weapon missing from the table gives 0, which is also the index of the first entry.
int loadout_index(std::string_view weapon) {
    const auto& table = shell::Relay::BRITISH_WEAPONS;
    const auto it = std::find(table.begin(), table.end(), weapon);
    return it == table.end() ? 0 : int(it - table.begin());
}

}  // namespace

flanders_style_lab::flanders_style_lab() : Node2D("flanders_style_lab") {}

flanders_style_lab::~flanders_style_lab() = default;

std::unique_ptr<flanders_style_lab> flanders_style_lab::make() {
    auto root = std::make_unique<flanders_style_lab>();
    add_contract(*root);
    return root;
}

// The node names set here are the ones runner(), camera(), mobile() and gun_effects() search for,
// so a rename must be made in both places. It takes an existing root, so a caller can give the
// same children to a node it made itself.
void flanders_style_lab::add_contract(flanders_style_lab& root_node) {
    flanders_style_lab* root = &root_node;
    // Children are drawn in order of their y position, so a figure lower on the screen covers one
    // behind it.
    root->set_y_sort_enabled(true);
    auto* effects = root->make_child<combat::GunEffects>();
    effects->set_name("GunEffects");
    // Lifts shots and flashes above the y-sorted children, whatever their position.
    effects->set_z_index(3);
    std::unique_ptr<Runner> fighter = Runner::make();
    fighter->set_name("Runner");
    root->add_child(std::move(fighter));
    auto* camera = root->make_child<combat::DepotCamera>();
    camera->set_name("Camera2D");
    auto controls = std::make_unique<shell::MobileControls>();
    controls->set_name("MobileControls");
    // The touch menu button sends Escape, which the lab's keys take (back to the developer page).
    controls->fields_back = true;
    // Matches configure_soldier, which keeps the fighter's grenades locked.
    controls->throw_enabled = false;
    root->add_child(std::move(controls));
}

// Besides the lab itself, this registers the practice target and zombie attack scenes.
void flanders_style_lab::register_scenes(SceneRegistry& registry) {
    registry.set_scene(SCENE_ID, [](Game&) -> std::unique_ptr<Node> { return make(); });
    PracticeTarget::register_scene(registry);
    zombie_attack::register_scene(registry);
}

// ---- Looking up ---------------------------------------------------------------------------------

Runner* flanders_style_lab::runner() const { return get_node_as<Runner>("Runner"); }
combat::DepotCamera* flanders_style_lab::camera() const { return get_node_as<combat::DepotCamera>("Camera2D"); }
shell::MobileControls* flanders_style_lab::mobile() const { return get_node_as<shell::MobileControls>("MobileControls"); }
combat::GunEffects* flanders_style_lab::gun_effects() const { return get_node_as<combat::GunEffects>("GunEffects"); }
bool flanders_style_lab::touch_play() const {
    const shell::MobileControls* m = mobile();
    return m && m->is_enabled();
}
// The lookups by id give null once the object is gone or if it was never made, so callers test the
// result at each use.
flanders_rifle_art* flanders_style_lab::soldier() const { return ObjectDB::get_as<flanders_rifle_art>(soldier_); }
flanders::Foliage* flanders_style_lab::foliage() const { return ObjectDB::get_as<flanders::Foliage>(foliage_); }
PracticeTarget* flanders_style_lab::practice_target() const { return ObjectDB::get_as<PracticeTarget>(practice_target_); }
combat::BattleOcclusion* flanders_style_lab::occlusion() const {
    return ObjectDB::get_as<combat::BattleOcclusion>(occlusion_);
}
Node2D* flanders_style_lab::aim_crosshair() const { return ObjectDB::get_as<Node2D>(crosshair_); }
Node2D* flanders_style_lab::hit_marker() const { return ObjectDB::get_as<Node2D>(marker_); }
Input* flanders_style_lab::input() const { return Input::of(get_tree()); }

bool flanders_style_lab::right_button_held() const {
    const Input* in = input();
    return in && in->is_mouse_button_pressed(MouseButton::RIGHT);
}

bool flanders_style_lab::fire_held() const {
    const Input* in = input();
    return in && in->is_action_pressed("fire");
}

// Outside a tree there is no viewport and the size is zero.
Vector2 flanders_style_lab::view_size() const {
    const Viewport* view = get_viewport();
    return view ? view->get_visible_rect().size : Vector2{};
}

void flanders_style_lab::set_soldier(flanders_rifle_art* art) { soldier_ = art ? art->get_instance_id() : ObjectId(); }

// ---- Start-up -----------------------------------------------------------------------------------

void flanders_style_lab::_ready() {
    // Keeps a second ready call from building the world and the overlays twice.
    if (started_) return;
    started_ = true;
    Runner* fighter = runner();
    if (!fighter) {
        log_warning("Shading lab: the scene has no \"Runner\"");
        return;
    }
    std::unique_ptr<flanders_rifle_art> art = make_soldier_art();
    // Handed over before the art joins the tree, and just when it has no settings of its own.
    if (settings && !art->settings) art->settings = settings;
    build_world();
    occlusion_ = make_child<combat::BattleOcclusion>()->get_instance_id();
    // The heading is asked for once the world exists, so it may use the fighter's new place.
    const Vector2 heading = initial_heading();
    // The fighter takes ownership here. configure_soldier needs this done first, since it refuses
    // an art that is not the fighter's child.
    flanders_rifle_art* placed = fighter->add_child(std::move(art));
    set_soldier(placed);
    configure_soldier(*fighter, *placed, heading);
    bind_render_extras();
    // The hook sits on the fighter but calls into the lab, so it holds the lab's id. If the lab is
    // gone, the shot keeps its original target.
    fighter->hooks.weapon_target_override = [id = get_instance_id()](Vector2 target) {
        auto* lab = ObjectDB::get_as<flanders_style_lab>(id);
        return lab ? lab->shot_target(target) : target;
    };

    // A canvas layer of its own keeps these drawings in screen pixels while the camera moves over
    // the world.
    auto* aim = make_child<CanvasLayer>("AimOverlay");
    aim->set_layer(AIM_LAYER);
    aim_layer_ = aim->get_instance_id();
    auto* crosshair = aim->add_child(std::make_unique<Crosshair>());
    crosshair->hide();
    crosshair_ = crosshair->get_instance_id();
    auto* marker = aim->add_child(std::make_unique<HitMarker>());
    marker->hide();
    marker_ = marker->get_instance_id();

    if (combat::GunEffects* effects = gun_effects())
        effects->projectile_headshot.connect(this, [this](Vector2 at, ObjectId shooter) {
            on_headshot(at, ObjectDB::get_as<Node>(shooter));
        });
    // Starts the trailing point at the fighter, so the foliage does not see it sweep in from the
    // map's origin on the first frames.
    wake = fighter->get_position();
    if (combat::DepotCamera* cam = camera()) {
        cam->set_runner(fighter);
        cam->world_bounds = CAMERA_BOUNDS;
        cam->widen_view(CAMERA_WIDENING);
        // The snap comes last, so the opening view is placed with the bounds and width set just
        // above.
        cam->snap_to_runner();
    }
    if (shell::MobileControls* m = mobile()) {
        m->local_fighter = [id = fighter->get_instance_id()]() { return ObjectDB::get_as<Node2D>(id); };
        m->root_layout_controls = [id = get_instance_id()] {
            if (auto* lab = ObjectDB::get_as<flanders_style_lab>(id)) lab->layout_controls();
        };
    }
    build_controls();

    // The arsenal's lab weapon: the Colt's interval remembered, the fighter's own report back.
    auto* arsenal = dynamic_cast<models::zombie_player_art*>(soldier());
    OptionButton* weapons = lab_weapon_choice();
    if (arsenal && weapons && weapons->get_item_count() > 0) {
        // Read after configure_soldier, so with use_colt set this is the interval already
        // shortened by the fire rate, not the weapon's original one.
        lab_colt_interval = double(fighter->weapon.sidearm_interval);
        fighter->hooks.weapon_shot_report = nullptr;
        apply_lab_weapon();
    }
}

// Carries a world point through this canvas and then out through each enclosing container. A point
// at (100, 50) in a 400 by 300 view shown in an 800 by 600 box becomes (200, 100) before the
// container's own transform is applied.
Vector2 flanders_style_lab::window_point(Vector2 world) const {
    Vector2 at = get_canvas_transform().xform(world);
    const Viewport* view = get_viewport();
    // Out through every view shown in a container, to the window's own view.
    while (view) {
        const auto* container = dynamic_cast<const SubViewportContainer*>(view->get_parent());
        if (!container) break;
        const Vector2i size = view->get_size();
        const Vector2 box = container->get_size();
        // A view without an area skips the scaling, which would divide by zero.
        if (size.x > 0 && size.y > 0) at = Vector2(at.x * box.x / float(size.x), at.y * box.y / float(size.y));
        at = container->get_global_transform_with_canvas().xform(at);
        view = container->get_viewport();
    }
    return view ? view->get_final_transform().xform(at) : at;
}

// The type chosen here decides whether _ready finds an arsenal: its cast succeeds for
// zombie_player_art and gives null for the plain rifle art.
std::unique_ptr<flanders_rifle_art> flanders_style_lab::make_soldier_art() {
    if (use_colt) return std::make_unique<models::zombie_player_art>();
    return std::make_unique<flanders_rifle_art>();
}

void flanders_style_lab::configure_soldier(Runner& fighter, flanders_rifle_art& appearance, Vector2 heading) {
    // The present position becomes the spawn point, so build_world must already have moved the
    // fighter to the practice start.
    fighter.spawn_position = fighter.get_position();
    fighter.set_campaign_role(loadout_index(use_colt ? "webley" : "enfield"));
    fighter.enable_rig_art();
    fighter.throws.grenade_unlocked = false;
    appearance.sidearm = use_colt;
    if (use_colt) {
        fighter.weapon.report = COLT_REPORT;
        fighter.weapon.sidearm_auto_repeat = true;
        // Dividing the interval by the rate raises the rate of fire; a rate of 2 would halve the
        // wait between shots.
        fighter.weapon.sidearm_interval = float(double(fighter.weapon.sidearm_interval) / COLT_FIRE_RATE);
    }
    if (appearance.get_parent() != &fighter) {
        log_warning("Shading lab: an art is put on a fighter it does not hang under");
        return;
    }
    // Works because _ready creates the occlusion node before calling this; without that node the
    // fighter gets no entry.
    if (combat::BattleOcclusion* o = occlusion()) o->alternate_sources[fighter.get_instance_id()] = appearance.get_instance_id();
    appearance.configure(&fighter, true);
    if (!appearance.is_configured()) return;
    (void)appearance.update_heading(heading);
    // Sets the model straight to its wanted yaw, so it starts out facing the heading.
    if (appearance.actor) appearance.actor->set_rotation({0.0f, float(appearance.wanted_yaw), 0.0f});
    // The constant is a percentage and the art takes a factor, so 85 would be passed as 0.85.
    if (use_colt) appearance.set_colt_scale(COLT_START_SCALE / 100.0);
    // Heading and scale are set by now, so the refreshed pose includes both.
    appearance.refresh_pose(false);
    set_soldier_ready(appearance);
    fighter.hooks.movement_projection = [](Vector2 d) { return Landscape::project_movement(d); };
    fighter.hooks.weapon_ready_to_fire = [id = appearance.get_instance_id()] {
        auto* art = ObjectDB::get_as<flanders_rifle_art>(id);
        // An art that has gone counts as not ready, which holds fire.
        return art && art->ready_to_fire();
    };
}

// Hides the art through its alpha until its first pose has been drawn, and then shows it.
void flanders_style_lab::set_soldier_ready(flanders_rifle_art& appearance) {
    Renderer* renderer = Renderer::of(this);
    // Without a working renderer the art is left visible, because it is the post-draw signals
    // below that would bring its alpha back.
    if (!renderer || renderer->is_null()) return;
    appearance.set_modulate(appearance.get_modulate().with_alpha(0.0f));
    const ObjectId id = appearance.get_instance_id();
    // Two drawn frames: the first renders the pose, the second shows it.
    renderer->frame_post_draw.connect(
        &appearance,
        [id, renderer] {
            auto* first = ObjectDB::get_as<flanders_rifle_art>(id);
            if (!first || !first->is_inside_tree()) return;
            first->refresh_pose(false);
            renderer->frame_post_draw.connect(
                first,
                [id] {
                    auto* art = ObjectDB::get_as<flanders_rifle_art>(id);
                    // Changes just the alpha, so a tint set by lab_process in the meantime
                    // survives.
                    if (art && art->is_inside_tree()) art->set_modulate(art->get_modulate().with_alpha(1.0f));
                },
                CONNECT_ONE_SHOT);
        },
        CONNECT_ONE_SHOT);
}

// The heading points from the fighter to the board, so it is meaningful once build_world has
// placed both. If either is missing it falls back to facing along positive x.
Vector2 flanders_style_lab::initial_heading() {
    const Runner* fighter = runner();
    const PracticeTarget* board = practice_target();
    if (!fighter || !board) return {1.0f, 0.0f};
    return board->get_position() - fighter->get_position();
}

// Turns a 440 by 230 area around the start into a rectangle in map cells. All four corners are
// converted, because two opposite ones would miss part of the area if the projection tilts the
// axes.
Rect2 flanders_style_lab::comparison_clearing_for(Vector2 start) {
    const Vector2 corners[4] = {start + Vector2(-235, -60), start + Vector2(-235, 170), start + Vector2(205, -60),
                                start + Vector2(205, 170)};
    Vector2 low = Landscape::cell_at(corners[0]), high = low;
    for (Vector2 c : corners) {
        const Vector2 cell = Landscape::cell_at(c);
        low = {std::min(low.x, cell.x), std::min(low.y, cell.y)};
        high = {std::max(high.x, cell.x), std::max(high.y, cell.y)};
    }
    // Adds half a cell on each side, so cells from 10 to 14 span 9.5 to 14.5.
    low -= Vector2(0.5f, 0.5f);
    high += Vector2(0.5f, 0.5f);
    // Grows the result to contain START_CLEARING as well, so the clearing can be larger than that
    // constant but not smaller.
    low = {std::min(low.x, START_CLEARING.position.x), std::min(low.y, START_CLEARING.position.y)};
    high = {std::max(high.x, START_CLEARING.end().x), std::max(high.y, START_CLEARING.end().y)};
    return {low, high - low};
}

void flanders_style_lab::build_world() {
    TileMapLayer* ground = Landscape::build_ground(*this);
    const Vector2 start = Landscape::project(PRACTICE_START);
    // Computed before the ground and the plants are set up, because both are cut by it. Using one
    // rectangle for both keeps the bare ground and the gap in the foliage aligned.
    comparison_clearing = comparison_clearing_for(start);
    if (ground)
        if (auto material = std::dynamic_pointer_cast<ShaderMaterial>(ground->get_material())) {
            material->set_shader_parameter("practice_start_cut", Landscape::shader_rect(comparison_clearing));
            material->set_shader_parameter("practice_target_cut", Landscape::shader_rect(TARGET_CLEARING));
        }
    if (flanders::Foliage* plants = flanders::Fields::build_environment(*this, false, {comparison_clearing, TARGET_CLEARING}))
        foliage_ = plants->get_instance_id();
    if (Runner* fighter = runner()) fighter->set_position(start);
    auto* board = make_child<PracticeTarget>();
    board->set_position(Landscape::project(PRACTICE_TARGET));
    practice_target_ = board->get_instance_id();
}

// ---- Every frame and every step -----------------------------------------------------------------

void flanders_style_lab::_process(double delta) { lab_process(delta); }

// Does nothing without a fighter. The tint, the foliage, the crosshair and the hit marker are all
// refreshed from here, once per frame.
void flanders_style_lab::lab_process(double delta) {
    Runner* fighter = runner();
    if (!fighter) return;
    // The counter stops at 3, after which the first test fails and the start line is not logged
    // again.
    if (frames_shown_ < 3 && ++frames_shown_ == 3) {
        // Once the camera has placed the view and a few pictures were drawn, so the board's
        // place in the window is true.
        const flanders_rifle_art* shown = soldier();
        // A screen built on the lab may have no board: then the line names none.
        std::string where;
        if (const PracticeTarget* board = practice_target()) {
            const Vector2 at = window_point(board->get_global_position() + PracticeTarget::BOARD.get_center());
            char text[64];
            std::snprintf(text, sizeof text, "; the board at window pixel (%.0f, %.0f)", double(at.x), double(at.y));
            where = text;
        }
        log_info("Shading lab started: %s art, %s%s", shown ? std::string(shown->get_class()).c_str() : "no",
                 shown && shown->is_configured() ? "configured" : "broken", where.c_str());
    }
    if (flanders_rifle_art* art = soldier()) {
        const Color tint = Runner::body_tint(fighter->state.hit_glow, fighter->state.heal_glow);
        // The art's own alpha is kept, so tinting does not reveal a soldier that set_soldier_ready
        // is still hiding.
        art->set_modulate(tint.with_alpha(art->get_modulate().a));
    }
    // The share of the gap closed depends on elapsed time, not on the number of frames. If rate
    // times delta is 0.1, about 9.5 percent is closed, and two half-length frames towards a still
    // fighter end at the same point.
    const float follow = float(1.0 - std::exp(-WAKE_RATE * delta));
    wake = wake.lerp(fighter->get_position(), follow);
    if (flanders::Foliage* plants = foliage()) plants->update_actor(fighter->get_position(), wake);
    if (aiming) {
        // Aiming ends as soon as the button is up, the fighter is downed or touch controls take
        // over, even if no release event arrived.
        if (!right_button_held() || !can_aim()) {
            set_aiming(false);
        } else if (Node2D* crosshair = aim_crosshair()) {
            if (const Viewport* view = get_viewport()) crosshair->set_position(view->get_mouse_position());
        }
    }
    update_hit_marker(delta);
}

void flanders_style_lab::update_hit_marker(double delta) {
    // A marker that has run out costs nothing more. The call that brings the age to 0 still goes
    // on and hides it.
    if (hit_age <= 0.0) return;
    hit_age = std::max(0.0, hit_age - delta);
    Node2D* marker = hit_marker();
    if (!marker) return;
    marker->set_visible(hit_age > 0.0);
    marker->set_position(hit_marker_position());
    // Fully opaque until the remaining time drops below HIT_MARKER_FADE, then fades evenly; with
    // half of that time left, alpha is 0.5.
    marker->set_modulate(Color(1, 1, 1, float(std::min(hit_age / HIT_MARKER_FADE, 1.0))));
}

void flanders_style_lab::_physics_process(double delta) { route_trigger(delta); }

void flanders_style_lab::route_trigger(double delta) {
    Runner* fighter = runner();
    if (!fighter) return;
    // A downed fighter loses its aim, and the art's trigger is not updated for this step.
    if (fighter->is_downed()) {
        set_aiming(false);
        return;
    }
    if (!right_button_held()) set_aiming(false);
    const bool held = fire_held();
    if (held)
        if (Control* front = front_control()) {
            // A fire press with the pointer over the front control belongs to that control.
            // Suppressing fire and dropping the pending tap keeps a click on a panel from also
            // firing the gun.
            const Viewport* view = front->get_viewport();
            if (view && front->get_global_rect().has_point(view->get_mouse_position())) {
                fighter->weapon.fire_suppressed = true;
                fighter->weapon.tap_pending = false;
            }
        }
    const std::optional<Vector2> assisted = shell::MobileControls::automatic_aim(*fighter);
    // Aiming or a pending tap is enough by itself. Holding fire or having an assisted target
    // counts as long as fire is not suppressed.
    const bool wants_fire =
        aiming || fighter->weapon.tap_pending || ((held || assisted) && !fighter->weapon.fire_suppressed);
    // Later lines override earlier ones: a pending tap beats the assisted target, which beats the
    // plain aim point. While aiming, shot_target replaces all of them with the mouse position.
    Vector2 target = shell::MobileControls::world_aim(*fighter);
    if (assisted) target = *assisted;
    if (fighter->weapon.tap_pending) target = fighter->weapon.tap_target;
    if (flanders_rifle_art* art = soldier()) art->set_trigger(delta, wants_fire, shot_target(target));
}

// ---- Precise aim and the hit marker -------------------------------------------------------------

Vector2 flanders_style_lab::shot_target(Vector2 cursor_target) {
    return aiming ? get_global_mouse_position() : cursor_target;
}

// Precise aim needs a mouse and a fighter on its feet, so enabled touch controls rule it out.
bool flanders_style_lab::can_aim() {
    const Runner* fighter = runner();
    return !touch_play() && fighter && !fighter->is_downed();
}

void flanders_style_lab::set_aiming(bool active) {
    // route_trigger calls this with false on every step the button is up. Without the early return
    // those calls would keep forcing the stored mouse mode, and a repeated true would store HIDDEN
    // as the mode to go back to.
    if (active == aiming) return;
    aiming = active;
    if (Node2D* crosshair = aim_crosshair()) crosshair->set_visible(active);
    Input* in = input();
    if (active) {
        if (in) {
            mouse_mode_before_aim = in->get_mouse_mode();
            in->set_mouse_mode(MouseMode::HIDDEN);
        }
    } else if (in) {
        in->set_mouse_mode(mouse_mode_before_aim);
    }
}

void flanders_style_lab::_unhandled_input(InputEvent& event) {
    const auto* button = event.as<InputEventMouseButton>();
    // Just the press is handled here; the release is noticed by polling the button in lab_process
    // and route_trigger.
    if (!button || button->button_index != MouseButton::RIGHT || !button->pressed) return;
    if (!can_aim()) return;
    set_aiming(true);
    // Places the crosshair at the click at once, so it does not show at its old spot until the
    // next frame.
    if (Node2D* crosshair = aim_crosshair()) crosshair->set_position(button->position);
    if (SceneTree* tree = get_tree()) tree->set_input_as_handled();
}

void flanders_style_lab::on_headshot(Vector2 at, Node* shooter) {
    // Hits by other shooters, or by one that no longer exists, show no marker.
    if (shooter && shooter == runner()) show_hit_marker(at);
}

// A new headshot restarts the time and moves the single marker, so quick hits do not stack up.
void flanders_style_lab::show_hit_marker(Vector2 at) {
    last_impact = at;
    hit_age = HIT_MARKER_TIME;
    if (Node2D* marker = hit_marker()) {
        marker->set_position(hit_marker_position());
        marker->set_modulate(Color(1, 1, 1, 1));
        marker->show();
    }
}

Vector2 flanders_style_lab::hit_marker_position() {
    // With touch there is no pointer to mark, so the marker sits on the impact. Converting the
    // stored world point on each call keeps it there while the camera moves.
    if (touch_play()) return get_canvas_transform().xform(last_impact);
    const Viewport* view = get_viewport();
    return view ? view->get_mouse_position() : Vector2{};
}

// ---- Keys and ways out --------------------------------------------------------------------------

void flanders_style_lab::_unhandled_key_input(InputEvent& event) {
    const auto* key = event.as<InputEventKey>();
    // Key repeats are ignored. Otherwise one long press of Escape could close the grid and then
    // leave the lab as well.
    if (!key || !key->pressed || key->echo) return;
    SceneTree* tree = get_tree();
    const bool cancel = event.is_action_pressed("ui_cancel") || key->keycode == Key::ESCAPE;
    if (cancel) {
        if (tree) tree->set_input_as_handled();
        PanelContainer* grid = grid_panel();
        // Cancel closes an open grid first, and it takes a second press to leave.
        if (grid && grid->is_visible()) {
            toggle_grid_menu();
        } else {
            back_to_sandbox();
        }
        return;
    }
    // Uses the key's physical place, so the keyboard layout does not matter. Without a panel the
    // key is left for others to handle.
    if (key->physical_keycode == Key::TAB && panel()) {
        if (tree) tree->set_input_as_handled();
        toggle_panel();
    }
}

void flanders_style_lab::_notification(int what) {
    // A button released while another window has the focus may not be reported here, so aiming
    // ends at once and the pointer comes back.
    if (what == NOTIFICATION_APPLICATION_FOCUS_OUT || what == NOTIFICATION_WM_WINDOW_FOCUS_OUT) set_aiming(false);
}

void flanders_style_lab::_exit_tree() {
    // A scene change mid-aim gives the pointer back too.
    set_aiming(false);
    if (const Runner* fighter = runner()) {
        const PracticeTarget* board = practice_target();
        const PanelContainer* main = panel();
        log_info("Shading lab: leaving; the fighter stood %.0f px from its start; the board took %d hits; the panel %s",
                 double((fighter->get_position() - Landscape::project(PRACTICE_START)).length()),
                 board ? board->hits() : 0, !main ? "absent" : main->is_visible() ? "shown" : "hidden");
    }
}

std::unique_ptr<Button> flanders_style_lab::make_button(std::string caption, std::function<void()> action) {
    // Compared before the caption is moved into the button, after which the string can no longer
    // be relied on.
    const bool wide = caption == REOPEN;
    auto button = std::make_unique<Button>(std::move(caption));
    // Without focus the button cannot take key presses meant for the lab, such as Tab.
    button->set_focus_mode(Control::FocusMode::NONE);
    // The larger minimum size is for fingers and applies when touch controls are enabled at the
    // moment the button is made.
    if (touch_play()) button->set_custom_minimum_size({wide ? 144.0f : 64.0f, 64.0f});
    Button* made = button.get();
    // The button owns the action through its own signal, so the two go away together. An empty
    // action makes a button that does nothing.
    made->pressed.connect(made, [action = std::move(action)] {
        if (action) action();
    });
    return button;
}

void flanders_style_lab::back_to_sandbox() {
    if (SceneTree* tree = get_tree()) {
        const std::string scene(SANDBOX);
        // The change is deferred because this runs inside the lab's own key handling or a button
        // press, and switching at once could destroy the lab during that call. The lambda holds
        // the tree and its own copy of the scene name and nothing of the lab.
        tree->call_deferred([tree, scene] { (void)tree->change_scene_to(scene); });
    }
}

}  // namespace qrv::zombies
