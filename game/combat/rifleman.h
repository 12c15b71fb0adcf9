#pragma once
// The German infantryman: waves out of the barracks, sentries on sandbag posts, guards standing in
// formation. A character body that walks toward its target along directions the level supplies,
// takes a free sandbag post on the way, stabs at close range and fires a bolt-action rifle whose
// chance to hit falls with distance. Drawn from flat sheets; falls, lies, fades and removes itself.
// The campaign's model-art variant derives from it and overrides the virtual steps below.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/core/random_number_generator.h"
#include "engine/core/rect2.h"
#include "engine/core/signal.h"
#include "engine/physics/character_body2d.h"
#include "game/combat/health.h"
#include "game/combat/hit_receiver.h"

namespace qrv {
class Area2D;
class CanvasItem;
class CollisionObject2D;
class Sprite2D;
}  // namespace qrv

namespace qrv::rig {
class SpriteMount;
}

namespace qrv::combat {

class GunEffects;
class InfantryCover;
class SandbagCover;

class Rifleman : public CharacterBody2D, public HitReceiver {
  public:
    static constexpr const char* SCENE_ID = "scenes/rifleman";

    static constexpr float ART_SCALE = 1.34f;
    static constexpr Rect2 HEALTH_BAR{-18.0f, -65.0f, 36.0f, 6.0f};
    static constexpr float MELEE_REACH = 31.0f;
    static constexpr float SWING_TIME = 0.36f;
    static constexpr float SWING_STRIKE = 0.16f;  // swing left when the thrust lands (0.2 s in)
    static constexpr float MELEE_COOLDOWN = 1.45f;
    static constexpr float MELEE_DAMAGE = 8.0f;
    static constexpr float RIFLE_RANGE = 370.0f;
    static constexpr float RELOAD_TIME = 0.88f;
    static constexpr float CASE_RELEASE = 0.57f;
    static constexpr float COVER_ARRIVAL = 10.0f;
    static constexpr float COVER_APPROACH_TIME = 7.0f;
    static constexpr float COVER_RETRY = 2.0f;
    static constexpr float COVER_SEARCH_INTERVAL = 0.65f;
    static constexpr float BLAST_FALL_DAMAGE = 16.0f;
    static constexpr float HIT_GLOW_TIME = 0.16f;
    static constexpr float FIRE_POSE_TIME = 0.17f;
    static constexpr float STEER_INTERVAL = 0.18f;
    static constexpr float SEPARATION_RADIUS = 34.0f;
    static constexpr float FADE_END = 6.0f;
    static constexpr float NEAR_HIT_CHANCE = 0.82f;
    // The draws of a soldier outside a battle (no effects node to seed it).
    static constexpr uint64_t FALLBACK_SEED = 4105;
    static constexpr float FAR_HIT_CHANCE = 0.22f;

    static constexpr const char* WALK = "assets/qrv/ger/ger_sold_walking.png";
    static constexpr const char* RUN = "assets/qrv/ger/ger_sold_running.png";
    static constexpr const char* FIRE = "assets/qrv/ger/ger_sold_stay_shoot.png";
    static constexpr const char* RUN_FIRE = "assets/qrv/ger/ger_sold_running_shoot.png";
    static constexpr const char* MELEE = "assets/qrv/ger/ger_sold_stay_melee.png";
    static constexpr std::array<const char*, 4> FALLS = {
        "assets/qrv/ger/death_up_1.png", "assets/qrv/ger/death_up_3.png", "assets/qrv/ger/death_up_7.png",
        "assets/qrv/ger/death_up_11.png"};
    static constexpr const char* BLAST_FALL = "assets/qrv/ger/death_up_18.png";
    static constexpr const char* BOLT_SOUND = "assets/qrv/sfx/rifle_bolt.wav";

    Rifleman();
    ~Rifleman() override;
    std::string_view get_class() const override { return "Rifleman"; }

    // The soldier as its scene places it: "Artwork" with "Character", "AimTarget", "Shadow",
    // "Footprint", in "hostile_infantry" and "grenade_targets".
    static std::unique_ptr<Rifleman> make();

    // ---------------------------------------------------------------- targets and hooks
    ObjectId target;
    ObjectId primary_target;
    std::vector<ObjectId> backup_targets;
    bool choose_nearer_target = false;
    GunEffects* effects = nullptr;
    // Walking direction from a point toward another; empty: straight at it.
    std::function<Vector2(Vector2, Vector2)> pursuit;
    std::function<SandbagCover*(Vector2, Vector2)> cover_search;
    std::function<float(Vector2)> terrain_speed;
    std::function<std::optional<Vector2>(std::string_view)> visual_weapon_anchor;
    std::function<void(Vector2, bool)> visual_shot_started;
    std::string visual_report;  // empty: the effects' default rifle report
    bool automatic_weapon = false;

    // ---------------------------------------------------------------- state
    static constexpr float MAX_HEALTH = 3.0f;
    Health vitals{MAX_HEALTH, 1.0f};
    float down_age = 0.0f;
    float hit_glow = 0.0f;
    float facing = -1.0f;
    float stride = 0.0f;
    float opening_delay = 0.0f;
    float fire_timer = 0.0f;
    float fire_pose = 0.0f;
    float reload_remaining = 0.0f;
    bool bolt_released = false;
    std::unique_ptr<rig::SpriteMount> weapon_mount;
    std::string fall_sheet = FALLS[0];
    float approach_speed = 98.0f;
    float detour_side = -1.0f;
    Vector2 steer;
    float steer_timer = 0.0f;
    float melee_cooldown = 0.0f;
    float swing = 0.0f;
    Vector2 rally_point;
    float exit_time = 0.0f;
    bool sentry = false;
    ObjectId cover;
    float cover_search_delay = 0.0f;
    float cover_approach_time = 0.0f;
    bool at_cover = false;
    bool holding_formation = false;
    InfantryCover* cover_status = nullptr;

    Node2D* art = nullptr;
    Sprite2D* sprite = nullptr;
    Area2D* hit_area = nullptr;
    Node2D* shadow = nullptr;

    Signal<> defeated;
    Signal<> wounded;

    // ---------------------------------------------------------------- configuration
    void configure(Node2D* hero, GunEffects* gun_effects, int index, std::function<Vector2(Vector2, Vector2)> path,
                   Vector2 rally, std::function<SandbagCover*(Vector2, Vector2)> find_cover = {});
    void configure_sentry(Node2D* hero, GunEffects* gun_effects, int index, SandbagCover* post,
                          std::function<Vector2(Vector2, Vector2)> path,
                          std::function<SandbagCover*(Vector2, Vector2)> find_cover = {});
    void configure_movement(int index, std::function<Vector2(Vector2, Vector2)> path,
                            std::function<SandbagCover*(Vector2, Vector2)> find_cover);
    virtual void stand_in_formation(float direction);

    // ---------------------------------------------------------------- behaviour
    void update_cover(float delta);
    void release_cover();
    void hold_post(float delta);
    virtual void update_reload(float delta);
    void update_pose(float distance);
    Vector2 open_direction(Vector2 desired) const;
    Vector2 separation() const;
    bool clear_melee() const;
    virtual bool shoot();
    Node2D* rifle_target() const;
    static float hit_chance(float distance);
    static void draw_enemy_health(CanvasItem& canvas, Rect2 bar, const Health& health);
    void animate_fall(float delta);
    void show_frame(const std::string& sheet, int count, int frame);

    Node2D* get_target() const;
    SandbagCover* get_cover() const;
    // A weapon point: the model art's when set, else the sheet mount's on that frame.
    Vector2 weapon_point(std::string_view id, int frame) const;

    // ---------------------------------------------------------------- HitReceiver
    float default_damage() const override { return vitals.default_hit(); }
    bool is_downed() const override { return vitals.downed(); }
    float get_health() const override { return vitals.health(); }
    float get_max_health() const override { return vitals.max_health(); }

    // Seeds the soldier's own draws (hit rolls, reload pauses, falls).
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
    void choose_target();
    void face_toward(Vector2 point);
    void refresh_overlay();
    std::vector<const CollisionObject2D*> sight_exclusions() const;

    bool entered_ = false;
    void seed_from_battle();

    RandomNumberGenerator rng_{FALLBACK_SEED};
    bool seeded_ = false;
    std::string shown_sheet_;
    std::array<float, 3> overlay_shown_{};
};

}  // namespace qrv::combat
