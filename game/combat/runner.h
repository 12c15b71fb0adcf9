#pragma once
// The fighter: the one soldier actor of every mode. The local player's soldier, the other players'
// soldiers on the host (driven by their network input), the bots and the lab actors are all this
// character body. Modes and art never derive from it: they write its public fields, fill its
// function-valued hooks and call its operations. It moves and slides, wades barbed wire, throws
// grenades (a medic throws medkits), takes hits, goes down and is put back by `respawn`, and fires
// every loadout by its rules; each shot is handed to the battle effects, which land it later.
#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/color.h"
#include "engine/core/random_number_generator.h"
#include "engine/core/rect2.h"
#include "engine/core/signal.h"
#include "engine/physics/character_body2d.h"
#include "engine/physics/physics_queries.h"
#include "game/combat/fighter_movement.h"
#include "game/combat/fighter_throws.h"
#include "game/combat/fighter_weapon.h"
#include "game/combat/health.h"
#include "game/combat/hit_receiver.h"
#include "game/combat/soldier_parts.h"
#include "game/combat/touch_fighter.h"

namespace qrv {
class Area2D;
class CollisionShape2D;
class InputEvent;
class Sprite2D;
}  // namespace qrv

namespace qrv::rig {
class RigArt;
class SpriteMount;
}  // namespace qrv::rig

namespace qrv::combat {

class GunEffects;
class InfantryCover;

class Runner : public CharacterBody2D, public HitReceiver, public TouchFighter {
  public:
    static constexpr const char* SCENE_ID = "scenes/runner";

    // --- health, wire, throws ---
    static constexpr float MAX_HEALTH = 100.0f;
    static constexpr float REINFORCEMENT_HEALTH = 110.0f;
    static constexpr int HIT_DAMAGE = 5;
    static constexpr uint32_t WIRE_LAYER = 64;
    static constexpr float WIRE_DAMAGE_INTERVAL = 0.5f;
    static constexpr float WIRE_SPEED_MULTIPLIER = 0.25f;
    static constexpr float WIRE_DAMAGE = HIT_DAMAGE * 0.5f;
    static constexpr Rect2 HEALTH_BAR{-25.0f, -73.0f, 50.0f, 7.0f};
    static constexpr float GRENADE_COOLDOWN = FighterThrows::GRENADE_COOLDOWN;
    static constexpr float MEDKIT_COOLDOWN = FighterThrows::MEDKIT_COOLDOWN;
    static constexpr float GRENADE_READY_EPSILON = FighterThrows::READY_EPSILON;
    static constexpr float ART_SCALE = 1.55f;
    static constexpr Color HEAL_TINT{0.67f, 1.39f, 1.03f, 1.0f};
    static constexpr std::array<uint32_t, 2> TEAM_HIT_LAYERS = {256, 512};
    static constexpr std::array<uint32_t, 2> TEAM_BODY_LAYERS = {1024, 2048};
    static constexpr std::array<const char*, 2> TEAM_COLORS = {"#78c9ed", "#ef8665"};
    static constexpr float HIT_GLOW_TIME = 0.17f;
    static constexpr float HEAL_GLOW_TIME = 0.52f;
    static constexpr float FIRE_POSE_TIME = 0.14f;
    static constexpr float RECOIL_RETURN = 44.0f;  // px/s

    // --- firing ---
    static constexpr float FIRE_INTERVAL = fire_figures(FireKind::MACHINE_GUN).interval;
    static constexpr float RIFLE_INTERVAL = fire_figures(FireKind::RIFLE).interval;
    static constexpr float BOLT_RELEASE = 0.285f;
    static constexpr float REVOLVER_INTERVAL = fire_figures(FireKind::SIDEARM).interval;
    static constexpr float REVOLVER_REACH = fire_figures(FireKind::SIDEARM).reach;
    static constexpr float TRACE_REACH = fire_figures(FireKind::RIFLE).reach;
    static constexpr float PVP_WEAPON_RANGE = fire_figures(FireKind::RIFLE).team_range;
    static constexpr float LEWIS_SPREAD = 0.0279253f;  // 1.6 degrees
    static constexpr int PVP_RIFLE_DAMAGE = fire_figures(FireKind::RIFLE).team_damage;
    static constexpr int PVP_MG_DAMAGE = fire_figures(FireKind::MACHINE_GUN).team_damage;
    static constexpr float PELLET_FAN = 0.17f;  // radians either side
    // The shots an explosive barrel takes before it goes off.
    static constexpr int BARREL_HITS_TO_DETONATE = 3;

    // --- sheets (horizontal strips) ---
    static constexpr const char* STAND = "assets/qrv/uk/uk_sold_stay_shoot.png";
    static constexpr const char* RUN = "assets/qrv/uk/uk_sold_running.png";
    static constexpr const char* RUN_FIRE = "assets/qrv/uk/uk_sold_running_shoot.png";
    static constexpr const char* FALL = "assets/qrv/uk/death_up_1.png";
    static constexpr const char* RIFLE_STAND = "assets/qrv/uk/rifle/uk_sold_stay_shoot.png";
    static constexpr const char* RIFLE_RUN = "assets/qrv/uk/rifle/uk_sold_running.png";
    static constexpr const char* MAUSER_STAND = "assets/qrv/ger/ger_sold_stay_shoot.png";
    static constexpr const char* MAUSER_RUN = "assets/qrv/ger/ger_sold_running.png";
    static constexpr const char* MG_STAND = "assets/qrv/ger/hand_mg/ger_sold_stay_shoot.png";
    static constexpr const char* MG_RUN = "assets/qrv/ger/hand_mg/ger_sold_running.png";
    static constexpr const char* MG_RUN_FIRE = "assets/qrv/ger/hand_mg/ger_sold_running_shoot.png";
    static constexpr const char* GERMAN_FALL = "assets/qrv/ger/death_up_1.png";

    // --- sounds ---
    static constexpr const char* RIFLE_REPORT = "assets/qrv/sfx/enfield_02.wav";
    static constexpr const char* REVOLVER_REPORT = "assets/qrv/sfx/kelm_webley.wav";
    static constexpr const char* LUGER_REPORT = "assets/qrv/sfx/kelm_pistol.wav";
    static constexpr const char* MAUSER_REPORT = "assets/qrv/sfx/mauser_shot.wav";
    static constexpr const char* MG_REPORT = "assets/qrv/sfx/mg08_01.wav";
    static constexpr const char* BOLT = "assets/qrv/sfx/rifle_bolt.wav";

    Runner();
    ~Runner() override;
    std::string_view get_class() const override { return "Runner"; }

    // The fighter as its scene places it: "Artwork" with "Character", "Shadow", "Footprint", the
    // groups "friendly_units" and "grenade_targets", body layer 2 against solid scenery.
    static std::unique_ptr<Runner> make();

    // ---------------------------------------------------------------- state and body
    // Speed, facing, run-cycle phase, a trip, horizontal-only input.
    FighterMovement movement;
    // Health, full health, downed and invulnerable; the default hit is HIT_DAMAGE.
    Health vitals{MAX_HEALTH, float(HIT_DAMAGE)};
    // What fades or counts on the body from step to step: the shows of a hit, a heal and a shot,
    // the kick, how long it has been down, the wire's next bite and how long it has stood idle.
    struct State {
        float health_bar_lift = 0.0f;
        Vector2 recoil;
        float hit_glow = 0.0f;
        float heal_glow = 0.0f;
        float fire_pose = 0.0f;
        float down_age = 0.0f;
        float wire_damage_cooldown = 0.0f;
        float relaxed_idle_time = 0.0f;
    };
    State state;
    int team = -1;
    Area2D* team_target = nullptr;
    Vector2 spawn_position;
    // The body's collision layer and mask when it entered the scene; `respawn` restores them.
    uint32_t alive_layer = 0;
    uint32_t alive_mask = 0;

    // ---------------------------------------------------------------- loadout and gating
    // How it fires, the loadout weapon, its report, the sidearm tuning and the trigger state.
    FighterWeapon weapon;
    std::string held_prop;
    // Whether it may fire and throw at all, and whether the fire and throw input is held back for a
    // while (an open shop, a role that only spots) though the weapons stay enabled.
    struct Gate {
        bool weapons_enabled = true;
        bool input_blocked = false;
    };
    Gate gate;
    bool reinforcement = false;
    int reinforcement_damage = 18;

    // ---------------------------------------------------------------- remote input
    // Written from peers' frames and by bots; the fighter reads them bounded (see the bounded_remote_
    // readers), never raw.
    struct Remote {
        bool controlled = false;
        bool bot = false;
        Vector2 direction;
        Vector2 aim;
        bool fire = false;
        bool auto_fire = false;
        bool grenade = false;
        Vector2 grenade_target;
        float time = 0.0f;
    };
    Remote remote;

    // ---------------------------------------------------------------- throws
    // Medic or not, throws unlocked, the cooldown, the throw button and the running throw.
    FighterThrows throws;

    // ---------------------------------------------------------------- firing state
    bool trace_from_visual_muzzle = false;

    // ---------------------------------------------------------------- art
    std::string stand_sheet = STAND;
    std::string run_sheet = RUN;
    std::string run_fire_sheet = RUN_FIRE;
    Node2D* art = nullptr;
    Sprite2D* sprite = nullptr;
    Node2D* shadow = nullptr;
    Vector2 shadow_origin;
    CollisionShape2D* feet = nullptr;
    GunEffects* gun_effects = nullptr;
    InfantryCover* cover_status = nullptr;
    // The bone-rig art once enable_rig_art made it, and the one that shows throws of a fighter on
    // flat sheets.
    rig::RigArt* rig_art = nullptr;
    rig::RigArt* temporary_throw_art = nullptr;
    // The weapon points on the flat sheets ("enfield", "lewis", "mauser" or "mg08").
    std::unique_ptr<rig::SpriteMount> weapon_mount;

    // ---------------------------------------------------------------- hooks
    // What a mode or an art tells the fighter; an empty one is skipped.
    struct Hooks {
        std::function<float(Vector2)> terrain_speed;
        std::function<Vector2(Vector2)> movement_projection;
        std::function<bool()> weapon_ready_to_fire;
        std::function<Vector2(Vector2)> weapon_target_override;
        std::function<bool(Vector2, bool)> weapon_alternate_action;
        std::function<std::string()> weapon_shot_report;  // empty text: no report
        std::function<Vector2(std::string_view, int)> shared_weapon_anchor;
        std::function<std::optional<Vector2>(std::string_view)> weapon_visual_anchor;
        std::function<void(Vector2, bool)> weapon_visual_shot_started;
        std::function<std::optional<Vector2>(double)> external_throw_origin;
    };
    Hooks hooks;

    // ---------------------------------------------------------------- signals
    Signal<> died;
    Signal<> weapon_fired;
    Signal<> grenade_thrown;

    // ---------------------------------------------------------------- throws
    void update_throw_preview(Vector2 target);
    float throw_side(Vector2 target) const;
    Vector2 throw_start(float side, bool underfoot) const;
    void try_throw_grenade(Vector2 landing);
    float item_cooldown() const { return throws.item_cooldown(); }
    void advance_throw(double delta);
    bool is_throwing() const { return throws.running(); }

    static Color body_tint(float hit, float healed);
    bool overlaps_wire(const Transform2D& at) const;

    // ---------------------------------------------------------------- poses and loadout
    void set_pose(const std::string& sheet, int frames, int frame);
    void enable_rig_art();
    void sync_rig_art();
    bool sync_throw_art();
    bool is_unarmed() const;
    void hold_tea(bool enabled);
    void set_held_item(const std::string& id, bool update_rig = true);
    void set_campaign_role(int role);
    void set_weapon(FireKind kind);
    void configure_team(int side, float durability = MAX_HEALTH);

    // ---------------------------------------------------------------- health
    bool restore_health(float amount) override;
    void respawn();
    Rect2 health_bar_rect() const;

    // ---------------------------------------------------------------- shooting
    void shoot(Vector2 target, bool moving = false, bool assisted = false);
    void shoot_round(Vector2 target, bool moving, bool pellet_only = false, bool assisted = false);
    Vector2 weapon_point(std::string_view id, float side, int frame = 0) const;
    Vector2 effect_weapon_point(std::string_view id, float side, int frame = 0) const;
    // Triangular machine-gun spread in radians, most shots near the centre, drawn from `random`.
    static float sample_lewis_spread(RandomNumberGenerator& random);
    // The weapon fires again while the trigger stays held (every weapon but a plain sidearm).
    bool trigger_repeats(bool assisted_point) const;

    // ---------------------------------------------------------------- HitReceiver
    float default_damage() const override { return vitals.default_hit(); }
    bool is_downed() const override { return vitals.downed(); }
    float get_health() const override { return vitals.health(); }
    float get_max_health() const override { return vitals.max_health(); }
    int get_team() const override { return team; }

    // Where the local player aims and whether aim assist supplies a point (world pixels).
    Vector2 local_aim() const;
    std::optional<Vector2> local_assist();

    // ---------------------------------------------------------------- TouchFighter
    bool sidearm_in_hand() const override { return weapon.sidearm(); }
    bool throw_in_hand() const override { return throws.throw_held || is_throwing(); }
    float facing_side() const override { return movement.facing < 0.0f ? -1.0f : 1.0f; }
    bool weapons_ready() const override { return gate.weapons_enabled; }
    void suppress_fire() override;
    void drop_throw() override { throws.throw_held = false; }

  protected:
    void _enter_tree() override;
    void _ready() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;
    void _unhandled_input(InputEvent& event) override;
    void _draw() override;
    void take_hit(float damage, bool use_cover) override;

  private:
    // What this step's remote input says, bounded: the peer's fields are never trusted raw.
    Vector2 bounded_remote_direction() const;
    Vector2 bounded_remote_aim();
    std::optional<Vector2> bounded_remote_grenade_target() const;
    Rect2 throw_reach_rect() const;
    void fire_decision(Vector2 move, bool trigger, std::optional<Vector2> assist, bool moving);
    void choose_pose(bool moving);
    void bolt_cycle(float cooldown_before);
    void apply_art_state();
    void refresh_overlay();
    void set_layers_after_step(uint32_t layer, uint32_t mask, uint32_t target_layer);
    bool rig_art_visible() const;
    Vector2 to_art(const rig::RigArt& on, Vector2 world) const;
    void ensure_mount(std::string_view weapon_id);
    Vector2 ground_below(Vector2 point) const;

    bool entered_ = false;
    // The fighter's own draws (the machine-gun spread), seeded by its battle when it joins one.
    RandomNumberGenerator random_{4102};
    PhysicsShapeQueryParameters2D wire_query_;
    Vector2 last_remote_aim_{std::numeric_limits<float>::quiet_NaN(), 0.0f};
    SoldierParts::SheetPose pose_;
    std::string mount_id_;      // the weapon the mount is for, made once the fighter is in a tree
    std::string current_mount_;  // the weapon of the mount made
    std::array<float, 5> overlay_shown_{};
};

}  // namespace qrv::combat
