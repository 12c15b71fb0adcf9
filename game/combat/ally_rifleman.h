#pragma once
// The soldier that fills a campaign squad seat without a human: a Lewis gunner, a scoped rifleman or
// a medic with a revolver who throws medkits underhand at hurt friends. It follows the squad leader
// (its hero) in a slot to his rear and to one side, never gets ahead of him, fires at the nearest
// visible enemy and falls back to its own spawn point while the hero is down. A character body of
// its own that shares the fighter's scale, bar, tints, sheets, spread and health rules.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/object_db.h"
#include "engine/core/random_number_generator.h"
#include "engine/core/rect2.h"
#include "engine/core/signal.h"
#include "engine/physics/character_body2d.h"
#include "game/combat/hit_receiver.h"
#include "game/combat/soldier_parts.h"
#include "game/combat/runner.h"
#include "game/shell/core/arena.h"

namespace qrv {
class Sprite2D;
}

namespace qrv::rig {
class RigArt;
class SpriteMount;
}  // namespace qrv::rig

namespace qrv::combat {

class GunEffects;
class InfantryCover;

class AllyRifleman : public CharacterBody2D, public HitReceiver {
  public:
    static constexpr const char* SCENE_ID = "scenes/ally_rifleman";

    static constexpr float REAR_GAP = 76.0f;
    static constexpr float SIDE_GAP = 32.0f;
    static constexpr float PATIENT_REAR_GAP = 43.0f;
    static constexpr float PATIENT_SIDE_GAP = 14.0f;
    static constexpr int LEWIS_BURST_MIN = 5;
    static constexpr int LEWIS_BURST_MAX = 9;
    static constexpr Vector2 FORWARD_NORMAL{0.4472136f, -0.8944272f};
    static constexpr float ART_SCALE = Runner::ART_SCALE;
    static constexpr Rect2 BAR = Runner::HEALTH_BAR;
    static constexpr float MAX_HEALTH = 100.0f;
    static constexpr float HIT_GLOW_TIME = 0.17f;
    static constexpr float HEAL_GLOW_TIME = 0.52f;
    static constexpr float FIRE_POSE_TIME = 0.17f;
    static constexpr float RIFLE_REACH = 520.0f;
    static constexpr float REVOLVER_REACH = 370.0f;
    static constexpr float DEPTH_MARGIN = 12.0f;   // layout units short of the hero's depth
    static constexpr float HOME_RADIUS = 18.0f;    // the hero counts as at his spawn point
    static constexpr float MEDKIT_REACH = 100.0f;  // layout units
    static constexpr float PATIENT_HEALTH = 0.65f;
    static constexpr float PATH_INTERVAL = 0.13f;

    // The rifle sheets and report are the fighter's.
    static constexpr const char* RUN = Runner::RIFLE_RUN;
    static constexpr const char* FIRE = Runner::RIFLE_STAND;
    static constexpr const char* REPORT = Runner::RIFLE_REPORT;

    AllyRifleman();
    ~AllyRifleman() override;
    std::string_view get_class() const override { return "AllyRifleman"; }

    // The squadmate as its scene places it: "Artwork" with "Character", "Footprint", in
    // "friendly_units", body layer 2 against solid scenery.
    static std::unique_ptr<AllyRifleman> make();

    // ---------------------------------------------------------------- fields
    ObjectId hero;
    GunEffects* effects = nullptr;
    // (from, destination, anchor, keep to the rear) → the next point to walk to; empty: straight.
    std::function<Vector2(Vector2, Vector2, Vector2, bool)> rear_path;
    float wing = 1.0f;
    Health vitals{MAX_HEALTH, float(Runner::HIT_DAMAGE)};
    float down_age = 0.0f;
    float facing = 1.0f;
    float stride = 0.0f;
    float medkit_stride = -1.0f;
    float fire_pose = 0.0f;
    float reload = 0.0f;
    float next_shot = 0.55f;
    float hit_glow = 0.0f;
    float heal_glow = 0.0f;
    Vector2 waypoint;
    float next_path = 0.0f;
    bool retreating = false;
    bool use_lewis = false;
    bool use_revolver = false;
    int burst_left = 0;
    std::unique_ptr<rig::SpriteMount> enfield_mount;
    std::unique_ptr<rig::SpriteMount> lewis_mount;
    rig::RigArt* rig_art = nullptr;
    std::string weapon_id = "enfield";
    float medkit_cooldown = 0.0f;
    double medkit_elapsed = -1.0;
    Vector2 medkit_target;
    ObjectId patient;
    InfantryCover* cover_status = nullptr;
    Vector2 advance_layout{1.0f, 0.0f};
    Rect2 formation_bounds = shell::Arena::PLAY_AREA;
    std::function<float(Vector2)> terrain_speed;
    std::function<std::optional<Vector2>(std::string_view)> visual_weapon_anchor;
    std::function<void(Vector2, bool)> visual_shot_started;
    float health_bar_lift = 0.0f;
    Vector2 spawn_position;
    uint32_t alive_layer = 0;
    uint32_t alive_mask = 0;

    Node2D* art = nullptr;
    Sprite2D* sprite = nullptr;

    Signal<> died;
    Signal<> weapon_fired;

    // ---------------------------------------------------------------- operations
    // 0: Lewis gunner, 1: scoped rifleman, 2: medic with the Webley; other roles are refused.
    void set_loadout(int role);
    void set_weapon(bool lewis);
    void configure(Runner* player, GunEffects* gun_effects,
                   std::function<Vector2(Vector2, Vector2, Vector2, bool)> path, float side);
    bool restore_health(float amount) override;
    void respawn();
    void sync_rig_art();
    bool update_medkit(float delta);
    Node2D* find_patient() const;
    void update_fire();
    void follow(float delta);
    bool try_fire();
    Vector2 shot_point(std::string_view id, int frame = 0) const;
    void show_pose(const std::string& sheet, int frames, int frame);

    Runner* get_hero() const;
    bool is_throwing() const { return medkit_elapsed >= 0.0; }
    bool is_rifleman() const { return !use_lewis && !use_revolver; }
    // Depth along the squad's advance, in layout units.
    float depth_of(Vector2 world) const { return shell::Arena::to_layout(world).dot(advance_layout); }

    // ---------------------------------------------------------------- HitReceiver
    float default_damage() const override { return vitals.default_hit(); }
    bool is_downed() const override { return vitals.downed(); }
    float get_health() const override { return vitals.health(); }
    float get_max_health() const override { return vitals.max_health(); }

    void set_seed(uint64_t seed) {
        rng_.set_seed(seed);
        seeded_ = true;
    }
    const RandomNumberGenerator& random() const { return rng_; }

  protected:
    void _enter_tree() override;
    void _physics_process(double delta) override;
    void _draw() override;
    void take_hit(float damage, bool use_cover) override;

  private:
    void apply_art();
    void refresh_overlay();
    void ensure_mounts();

    bool entered_ = false;
    void seed_from_battle();

    // Outside a battle (no effects node to seed it) a fixed sequence.
    RandomNumberGenerator rng_{4106};
    bool seeded_ = false;
    SoldierParts::SheetPose pose_;
    std::string idle_sheet_ = FIRE;
    std::array<float, 3> overlay_shown_{};
};

}  // namespace qrv::combat
