/*
 * Draws a campaign unit with the inherited soldier art, which follows a proxy fighter instead of
 * the unit itself. configure_unit must succeed first: it sets bound_, which the frame step, the
 * shot and anchor hooks and the network row all check. Each frame copies the unit's state to the
 * proxy, then either plays the fall or hands over to the base class. On a client,
 * apply_network_pose sets replica, and velocity and aim then come from the host's row instead of
 * the local body.
 */
#include "game/models/campaign_infantry_art.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/stable_hash.h"
#include "engine/physics/character_body2d.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/physics/rectangle_shape2d.h"
#include "engine/render/viewport.h"
#include "engine/render3d/animation3d.h"
#include "engine/render3d/animation_library.h"
#include "engine/render3d/animation_player3d.h"
#include "engine/render3d/mesh_instance3d.h"
#include "engine/render3d/skeleton3d.h"
#include "game/combat/ally_rifleman.h"
#include "game/combat/infantry_cover.h"
#include "game/combat/rifleman.h"
#include "game/combat/runner.h"
#include "game/models/infantry_row.h"

namespace qrv::models {

campaign_infantry_art::campaign_infantry_art() : zombie_player_art(std::string(NODE_NAME)) {}
campaign_infantry_art::~campaign_infantry_art() = default;

int campaign_infantry_art::fall_variant_of(std::string_view name) {
    // The modulo is taken on the unsigned value before narrowing to int, so the result is never
    // negative.
    return int(hash_text(name) % uint64_t(DeathPose::VARIANTS));
}

double campaign_infantry_art::german_alpha(double death_time) {
    // With these constants a body stays opaque until 4.8 s, is at 0.5 at 5.4 s and is gone from 6
    // s on.
    return std::clamp((GERMAN_GONE - death_time) / GERMAN_FADE, 0.0, 1.0);
}

double campaign_infantry_art::fall_interval(int64_t rate, double interval) {
    if (rate > 0) return 1.0 / double(rate);
    if (rate == 0) return 0.0;
    // Any negative rate ends here. An interval that is not finite or not above zero would break
    // the pose timing, so POSE_INTERVAL replaces it.
    return std::isfinite(interval) && interval > 0 ? interval : POSE_INTERVAL;
}

// Looked up by id on each call, so it yields null once the unit is gone. fighter_, squadmate_ and
// enemy_ are plain pointers to the same object and may be used only after this has returned
// non-null.
CharacterBody2D* campaign_infantry_art::unit() const { return ObjectDB::get_as<CharacterBody2D>(unit_id_); }

bool campaign_infantry_art::configure_unit(CharacterBody2D* body_unit, int64_t body, int64_t stage, int64_t headgear,
                                           std::string_view item) {
    // Each refusal clears bound_ as well as hiding the node, so the later entry points return
    // early even if something calls them.
    auto refuse = [this](const char* why) {
        log_warning("Campaign infantry art %s: %s; the art stays hidden", get_name().c_str(), why);
        bound_ = false;
        hide();
        set_process(false);
        return false;
    };
    if (!body_unit) return refuse("no unit");
    // One of the three pointers has to be set. Later code tests fighter_, then squadmate_, and
    // takes enemy_ without a test, so a new unit kind needs its own branch in each of those
    // places.
    fighter_ = dynamic_cast<combat::Runner*>(body_unit);
    squadmate_ = dynamic_cast<combat::AllyRifleman*>(body_unit);
    enemy_ = dynamic_cast<combat::Rifleman*>(body_unit);
    if (!fighter_ && !squadmate_ && !enemy_) return refuse("the unit is no fighter, squadmate or enemy");
    unit_id_ = body_unit->get_instance_id();
    if (!ModelCatalog::is_model(body)) {
        log_warning("Campaign infantry art %s: body %lld is unknown; the British body is drawn", get_name().c_str(),
                    static_cast<long long>(body));
        body = int64_t(ModelCatalog::BRITISH);
    }
    // Unlike an unknown unit kind, a bad weapon or headgear does not refuse the unit: the Enfield
    // and headgear 0 stand in. These checks come before the values are stored or used as a
    // selection.
    if (!Gear::is_weapon(stage)) stage = Gear::id(Gear::ENFIELD);
    if (headgear < 0 || headgear > 2) headgear = 0;
    character_model = ModelCatalog::Model(body);
    selected_headgear = headgear;
    fall_variant = fall_variant_of(body_unit->get_name());

    // The base class is configured with this Runner whatever the real unit is. Only a fighter
    // passes on its own run speed; squadmates and enemies use the fixed one.
    proxy = std::make_unique<combat::Runner>();
    proxy->movement.run_speed = fighter_ ? fighter_->movement.run_speed : PROXY_RUN_SPEED;
    proxy->weapon.sidearm_interval = PROXY_SIDEARM_INTERVAL;
    proxy->set_position(body_unit->get_global_position());
    sidearm = true;
    configure(proxy.get(), true);
    if (!is_configured()) return refuse("the arsenal art could not be set up");
    death_pose = std::make_unique<DeathPose>(*this);
    // Set only after the base reports itself configured, because refresh_pose and the hooks rely
    // on the skeleton, animator and props being there.
    bound_ = true;

    // These loads must come before select_weapon, which reads lewis_loaded_. In the other order a
    // Lewis gunner would start with lewis false and hold the Vickers.
    if (item == "unarmed") load_unarmed_walk();
    if (item == "lewis") add_lewis_gun();

    set_headgear(headgear);
    colt_scale = COLT_SCALE;
    set_style_controls(0.5, 0.0, 1.2, 1.0, 1.0);
    select_weapon(stage, item);

    hide_unit_art();
    // A fresh shape is assigned rather than the old one resized, so any other holder of the old
    // shape keeps its size. Without a node named HitBox, a collision shape found under the target
    // is used.
    if (auto* aim = body_unit->get_node_as<Node2D>("AimTarget")) {
        aim->set_position({aim->get_position().x, AIM_TARGET_Y});
        auto* box = aim->get_node_as<CollisionShape2D>("HitBox");
        if (!box) box = find_type<CollisionShape2D>(aim);
        if (box) box->set_shape(std::make_shared<RectangleShape2D>(AIM_BOX));
    }

    (void)update_heading(spawn_look);
    // Heading and rotation are applied here so that the soldier already faces spawn_look in the
    // first pose, before any frame has run.
    actor->set_rotation({0, float(visual_yaw()), 0});

    // The unit's hooks reach the art by id, so a freed art is never called.
    const ObjectId self = get_instance_id();
    auto anchor = [self](std::string_view id) -> std::optional<Vector2> {
        auto* art = ObjectDB::get_as<campaign_infantry_art>(self);
        return art ? art->campaign_anchor(id) : std::nullopt;
    };
    auto started = [self](Vector2 target, bool moving) {
        if (auto* art = ObjectDB::get_as<campaign_infantry_art>(self)) art->begin_shot(target, moving);
    };
    if (fighter_) {
        fighter_->hooks.weapon_visual_anchor = anchor;
        fighter_->hooks.weapon_visual_shot_started = started;
        fighter_->trace_from_visual_muzzle = true;
        fighter_->hooks.external_throw_origin = [self](double time) -> std::optional<Vector2> {
            auto* art = ObjectDB::get_as<campaign_infantry_art>(self);
            return art ? art->campaign_release(time) : std::nullopt;
        };
        fighter_->state.health_bar_lift = BAR_LIFT;
    } else if (squadmate_) {
        squadmate_->visual_weapon_anchor = anchor;
        squadmate_->visual_shot_started = started;
        squadmate_->health_bar_lift = BAR_LIFT;
    } else {
        enemy_->visual_weapon_anchor = anchor;
        enemy_->visual_shot_started = started;
    }
    Node2D* badge = fighter_ ? static_cast<Node2D*>(fighter_->cover_status)
                             : squadmate_ ? static_cast<Node2D*>(squadmate_->cover_status)
                                          : static_cast<Node2D*>(enemy_->cover_status);
    // The shift starts from the badge's present position, so each call of configure_unit on the
    // same unit lifts it by another 25.
    if (badge) badge->set_position(badge->get_position() - Vector2{0, BAR_LIFT});

    refresh_pose(false);
    return true;
}

void campaign_infantry_art::load_unarmed_walk() {
    const ModelSceneRef soldier = load_model(MODEL);
    if (!soldier) return;
    // The instance lives only until this function ends; the clip reference is what gets passed on
    // to the animator's library.
    const std::unique_ptr<Node3D> instance = soldier->instantiate();
    auto* player = find_type<AnimationPlayer3D>(instance.get());
    const Animation3DRef walk = player ? player->get_animation("unarmed_walk") : nullptr;
    if (!walk) {
        log_warning("Campaign infantry art %s: the soldier model has no unarmed walk", get_name().c_str());
        return;
    }
    auto library = AnimationLibrary::create();
    (void)library->add_animation("walk", walk);
    // Library name and clip name together form "unarmed/walk", the name in UNARMED_WALK, so the
    // three strings must change together. If this fails, refresh_pose keeps using the base poses.
    walk_loaded_ = animator->add_animation_library("unarmed", library);
}

void campaign_infantry_art::add_lewis_gun() {
    const ModelSceneRef model = load_model(LEWIS_MODEL);
    std::unique_ptr<Node3D> instance = model ? model->instantiate() : nullptr;
    Node* gun_node = instance ? instance->find_child(LEWIS_NODE, true) : nullptr;
    // The root is tested separately from the search below it, since the gun may itself be the top
    // node of the model.
    if (instance && instance->get_name() == LEWIS_NODE) gun_node = instance.get();
    auto* gun = dynamic_cast<Node3D*>(gun_node);
    if (!gun) {
        log_warning("Campaign infantry art %s: the Lewis gun could not be loaded; the Vickers is drawn",
                    get_name().c_str());
        return;
    }
    auto marker = [&](const char* suffix) -> std::optional<Vector3> {
        auto* m = dynamic_cast<Node3D*>(gun->find_child(std::string(LEWIS_NODE) + suffix, true));
        if (!m) return std::nullopt;
        // Marker positions are turned into the gun's own space, so they hold wherever the gun is
        // attached later and however deep the marker sits.
        return gun->to_local(m->get_global_position());
    };
    const auto tip = marker("Muzzle"), ejection = marker("Ejection"), support = marker("Support");
    const auto pose = class_poses.find(int64_t(Gear::MACHINE_GUN));
    // Everything is checked before a member is written or a node moved. A failure leaves
    // lewis_loaded_ false, and select_weapon then keeps lewis false.
    if (!tip || !ejection || !support || pose == class_poses.end()) {
        log_warning("Campaign infantry art %s: the Lewis gun lacks a marker; the Vickers is drawn", get_name().c_str());
        return;
    }
    lewis_tip = *tip;
    lewis_ejection = *ejection;
    lewis_support = *support;
    const ArsenalGrip::GripPose& mg = pose->second;
    // Length is scaled so the support point meets the class's: 0.5 against the gun's 0.4 gives
    // 1.25, while 1.0 against 0.4 would give 2.5 and is held to 1.6. Across the barrel the gun is
    // shifted instead, so the tip lands on the class muzzle's x and y.
    const float z = std::abs(lewis_support.z) > 1e-6f ? std::clamp(mg.support.z / lewis_support.z, 0.6f, 1.6f) : 1.0f;
    lewis_fit = Transform3D(Basis::from_scale({1, 1, z}), {mg.muzzle.x - lewis_tip.x, mg.muzzle.y - lewis_tip.y, 0});

    const Transform3D local = gun->get_transform();
    // Ownership passes to the skeleton either way: the whole instance when the gun is its root,
    // otherwise the gun detached from its parent. The raw gun pointer stays usable because the
    // node is moved, not copied, and the rest of the model is freed on return.
    std::unique_ptr<Node> moved = gun == instance.get() ? std::unique_ptr<Node>(std::move(instance))
                                                        : gun->get_parent()->remove_child(gun);
    if (!moved) return;
    skeleton->add_child(std::move(moved));
    gun->set_transform(local);
    gun->hide();
    props["lewis"] = gun;
    // Remembers where the list ended, so the loop marks only the surfaces that restyling the gun
    // has added. Without styling it runs over nothing.
    const size_t first = palette_surfaces.size();
    if (stylized) restyle(gun, true);
    for (size_t i = first; i < palette_surfaces.size(); ++i) {
        palette_surfaces[i].material->set_shader_parameter("prop", true);
        palette_surfaces[i].material->set_shader_parameter("stable_shading", true);
    }
    lewis_loaded_ = true;
}

void campaign_infantry_art::select_weapon(int64_t stage, std::string_view item) {
    // An unknown stage leaves the current weapon, item and shot age as they were.
    if (!Gear::is_weapon(stage)) return;
    selected_weapon = stage;
    weapon_name = InfantryRow::cut_text(item, InfantryRow::ITEM_LENGTH);
    unarmed = weapon_name == "unarmed";
    lewis = weapon_name == "lewis" && lewis_loaded_;
    if (proxy) proxy->weapon.campaign_weapon = weapon_name;
    // Cleared so that the stage differs from weapon_stage when equip runs, even if only the item
    // has changed, as from a Vickers to a Lewis on the same stage.
    weapon_stage = -1;
    equip(stage);
    // An infinite age means no shot is showing. It fails the FIRING_WINDOW test and stays infinite
    // when frame times are added.
    shot_age = std::numeric_limits<double>::infinity();
}

// ------------------------------------------------------------------------------------------------
// Keeping the proxy in step

bool campaign_infantry_art::unit_downed() const {
    if (!unit()) return false;
    if (fighter_) return fighter_->vitals.downed();
    if (squadmate_) return squadmate_->vitals.downed();
    return enemy_->vitals.downed();
}

void campaign_infantry_art::hide_unit_art() {
    if (!unit()) return;
    Node2D* own = fighter_ ? fighter_->art : squadmate_ ? squadmate_->art : enemy_->art;
    // Runs each frame and after show_style, so the unit's own art is hidden again if anything has
    // shown it in between.
    if (own && own->is_visible()) own->hide();
}

void campaign_infantry_art::keep_proxy_in_step() {
    CharacterBody2D* body = unit();
    if (!body || !proxy) return;
    proxy->set_position(body->get_global_position());
    // Cleared first, since a negative time means no throw. An enemy, or a squadmate whose medkit
    // throw has ended, would otherwise keep the last throw's time.
    proxy->throws.throw_elapsed = -1.0;
    if (fighter_) {
        proxy->throws.throw_elapsed = fighter_->throws.throw_elapsed;
        proxy->throws.throw_target = fighter_->throws.throw_target;
    } else if (squadmate_ && squadmate_->medkit_elapsed >= 0.0) {
        // A squadmate's medkit throw is drawn with the grenade throw.
        proxy->throws.throw_elapsed = squadmate_->medkit_elapsed;
        proxy->throws.throw_target = squadmate_->medkit_target;
    }
    if (!replica) {
        // Only the host side derives velocity; on a replica this would overwrite the row's value.
        // A body whose physics is off counts as standing still, and an enemy in formation also
        // looks 200 straight ahead along its facing.
        moving_velocity = body->is_physics_processing() ? body->get_real_velocity() : Vector2{};
        if (enemy_ && enemy_->holding_formation) {
            moving_velocity = {};
            aim_point = body->get_global_position() + Vector2{enemy_->facing * FORMATION_LOOK, 0};
        }
    }
    replicated_velocity = moving_velocity;
}

// ------------------------------------------------------------------------------------------------
// Per frame

bool campaign_infantry_art::is_off_screen() const {
    const Viewport* view = get_viewport();
    if (!view) return false;
    const Vector2 corner = get_global_transform_with_canvas().get_origin();
    // Only the node's origin is tested, not the soldier's outline. The margin keeps a unit drawn
    // while its origin is just outside the view but part of its body may still show.
    const Rect2 seen = view->get_visible_rect().grow(OFF_SCREEN_MARGIN);
    return !seen.has_point(corner);
}

void campaign_infantry_art::fall(double delta) {
    set_modulate(Color(1, 1, 1, 1));
    death_time += delta;
    pose_clock += delta;
    // Makes the fall show at once instead of waiting for the pose interval. With equal frame times
    // it holds on the first call only: delta is below 2 × delta, but 2 × delta is not.
    const bool first_frames = death_time < 2.0 * delta;
    const double phase = std::clamp(death_time / FALL_TIME, 0.0, 1.0);
    // A fall that has come to rest draws nothing more.
    const bool resting = fallen_phase_ >= 1.0 && phase >= 1.0;
    // Resting needs the last drawn phase to be 1 as well, so the final pose is still drawn once
    // when the fall ends between two poses.
    if ((pose_clock >= fall_interval(animation_fps, pose_interval) && !resting) || first_frames) {
        pose_clock = 0;
        show_style(true);
        actor->set_position({});
        const std::string idle = weapon_stage == Gear::id(Gear::COLT)
                                     ? std::string("pistol_idle")
                                     : std::string(Gear::clip_family(weapon_stage)) + "_idle";
        // Each fall pose is laid over a fresh idle sample at time 0, so it depends only on variant
        // and phase and not on the pose drawn before.
        sample_pose(idle, 0.0);
        if (death_pose) death_pose->pose_death(fall_variant, phase);
        if (held_grenade) held_grenade->hide();
        present_prop("");
        fallen_phase_ = phase;
    }
    // Kept outside the pose gate, because the fade runs from 4.8 s to 6 s, long after the fall has
    // come to rest at 1.1 s.
    if (character_model == ModelCatalog::GERMAN) set_modulate(Color(1, 1, 1, float(german_alpha(death_time))));
}

void campaign_infantry_art::_process(double delta) {
    CharacterBody2D* body = unit();
    // A negative or NaN frame time is dropped here, before it can reach the fall, gait and shot
    // clocks, which only add to what they hold.
    if (!bound_ || !body || !animator || !std::isfinite(delta) || delta < 0) return;
    keep_proxy_in_step();
    hide_unit_art();
    if (unit_downed()) {
        fall(delta);
        return;
    }
    if (death_time > 0) {
        // Up again: drawn standing.
        death_time = 0;
        // Back to −1, so the next fall does not count as already resting and skip its poses.
        fallen_phase_ = -1.0;
        actor->set_position({});
        set_modulate(Color(1, 1, 1, 1));
        shot_age = std::numeric_limits<double>::infinity();
    }
    // A replica goes by shot age alone, which the row supplies; the fighter's own fire_pose is
    // read only where the unit is simulated. An aim point of exactly zero stands for no aim.
    const bool firing = shot_age < FIRING_WINDOW || (fighter_ && !replica && fighter_->state.fire_pose > 0);
    set_trigger(delta, firing && aim_point != Vector2{}, aim_point);
    if (is_off_screen()) {
        // The drawing is skipped but the clocks go on, so the soldier comes back into view in
        // step. Gait advances by speed over run speed: at 67.5 against 135, half a second per
        // second. The fallback avoids dividing by zero.
        shot_age += delta;
        const float run = proxy->movement.run_speed > 0 ? proxy->movement.run_speed : PROXY_RUN_SPEED;
        gait_time += delta * double(moving_velocity.length()) / double(run);
        return;
    }
    zombie_player_art::_process(delta);
    const float glow = fighter_ ? fighter_->state.hit_glow : squadmate_ ? squadmate_->hit_glow : enemy_->hit_glow;
    // Set after the base step, so this tint is the one that stays for the frame.
    set_modulate(glow > 0 ? Color(1, 0.7f, 0.6f, 1) : Color(1, 1, 1, 1));
}

// ------------------------------------------------------------------------------------------------
// Shots, weapon points, throws, water

void campaign_infantry_art::begin_shot(Vector2 target, bool moving) {
    CharacterBody2D* body = unit();
    if (!bound_ || !body || !std::isfinite(target.x) || !std::isfinite(target.y)) return;
    keep_proxy_in_step();
    // Aim, raised weapon and heading are all set before the base starts the shot, so it begins
    // from a soldier already facing the target. The heading is measured from the chest,
    // CHEST_HEIGHT above the body's position, since y grows downward.
    aim_point = target;
    raise_weight = 1.0;
    trigger_active = true;
    (void)update_heading(target - (body->get_global_position() - Vector2{0, CHEST_HEIGHT}));
    actor->set_rotation({0, float(visual_yaw()), 0});
    zombie_player_art::begin_shot(target, moving);
}

std::optional<Vector2> campaign_infantry_art::campaign_anchor(std::string_view id) {
    if (!bound_) return std::nullopt;
    // The unit may ask between two frames, after it has moved, so the proxy is brought up to date
    // before a point is computed from it.
    keep_proxy_in_step();
    if (lewis) {
        if (!is_visible()) return std::nullopt;
        // Any id other than "muzzle" gives the ejection point.
        return project_weapon_point("lewis", id == "muzzle" ? lewis_tip : lewis_ejection);
    }
    return effect_anchor(id);
}

std::optional<Vector2> campaign_infantry_art::campaign_release(double time) {
    if (!bound_) return std::nullopt;
    keep_proxy_in_step();
    return release_grenade(time);
}

void campaign_infantry_art::set_water_depth(double height) {
    CharacterBody2D* body = unit();
    if (!pixel_material || !body || !std::isfinite(height)) return;
    pixel_material->set_shader_parameter("submerged", height > 0);
    // The water line is in world y, which grows downward: a body at y 300 in water of height 20
    // gets 280. A height of zero or less switches the effect off.
    pixel_material->set_shader_parameter("water_y", float(double(body->get_global_position().y) - height));
    restyled();
}

bool campaign_infantry_art::eligible() const { return bound_ && unit() != nullptr; }

void campaign_infantry_art::show_style(bool enabled) {
    zombie_player_art::show_style(enabled);
    hide_unit_art();
}

void campaign_infantry_art::refresh_pose(bool moving, double speed) {
    if (!bound_) return;
    // A throw falls through to the base even for an unarmed soldier, since the walk clip would
    // hide the throwing arm's motion.
    if (unarmed && walk_loaded_ && !throwing_grenade()) {
        show_style(true);
        if (held_grenade) held_grenade->hide();
        // Above speed 95 the cycle plays 1.4 times as fast: a gait time of 2.5 becomes 3.5 and
        // samples the clip at 0.5. Standing still holds the frame at 0.25.
        const double t = moving ? std::fmod(gait_time * (speed > 95 ? 1.4 : 1.0), 1.0) : 0.25;
        sample_pose(UNARMED_WALK, t);
        present_prop("");
        return;
    }
    zombie_player_art::refresh_pose(moving, speed);
    if (throwing_grenade()) return;
    // Comes after the base pose, which picks its prop without knowing of the Lewis gun. During a
    // throw the return above leaves the base's choice alone.
    if (lewis) present_prop("lewis");
    const bool mauser = weapon_name.rfind("mauser", 0) == 0;
    const bool enfield = weapon_name.rfind("enfield", 0) == 0;
    // Set in both directions, so going from a scoped rifle to a plain one of the same make takes
    // the scope off again.
    if (mauser || enfield) set_scope(mauser ? "mauser" : "enfield", weapon_name.find("scoped") != std::string::npos);
}

void campaign_infantry_art::present_prop(std::string_view held) {
    // The base knows this stage's gun as "vickers", so its request is redirected while the Lewis
    // gun is selected.
    if (lewis && held == "vickers") held = "lewis";
    const auto gun = props.find("lewis");
    if (held == "lewis" && gun != props.end() && skeleton) {
        for (auto& [key, prop] : props) prop->set_visible(key == "lewis");
        // Read from right to left: the fit adjusts the gun in its own space, the class socket puts
        // it in the hand, and the skeleton carries it into the world. It has to be redone for each
        // new pose.
        gun->second->set_global_transform(skeleton->get_global_transform() * class_socket() * lewis_fit);
        request_render();
        return;
    }
    zombie_player_art::present_prop(held);
}

// ------------------------------------------------------------------------------------------------
// Network row

Variant campaign_infantry_art::network_pose() const {
    InfantryRow row;
    row.weapon = selected_weapon;
    row.headgear = selected_headgear;
    row.aim_point = aim_point;
    row.velocity = moving_velocity;
    row.shot_age = shot_age;
    row.gait_time = gait_time;
    row.wanted_yaw = wanted_yaw;
    row.death_time = death_time;
    // Already cut to ITEM_LENGTH by select_weapon, so the receiver can compare it directly with
    // its own weapon_name.
    row.item = weapon_name;
    return row.to_variant();
}

bool campaign_infantry_art::apply_network_pose(const Variant& value) {
    const std::optional<InfantryRow> row = InfantryRow::read(value);
    // Returns before replica is set, so a rejected row does not turn a locally driven unit into a
    // replica.
    if (!row || !bound_) return false;
    replica = true;
    // Must stay ahead of the shot_age assignment below: select_weapon resets the age to infinity
    // and would wipe out a shot that arrives in the same row.
    if (row->weapon != selected_weapon || row->item != weapon_name) select_weapon(row->weapon, row->item);
    // The same headgear again would change no pixel, so only a change asks for a picture.
    if (row->headgear != selected_headgear) {
        selected_headgear = row->headgear;
        set_headgear(row->headgear);
    }
    aim_point = row->aim_point;
    moving_velocity = row->velocity;
    shot_age = row->shot_age;
    gait_time = row->gait_time;
    wanted_yaw = row->wanted_yaw;
    death_time = row->death_time;
    return true;
}

}  // namespace qrv::models
