#pragma once
// The zombie-attack trial's only enemy: a body that picks the nearest living fighter, walks to it
// around scenery and barbed wire, takes one of eight strike places around it, swings its arms at it
// and falls when its four hit points are gone. Drawn from the shared atlas laid out by `Frames`. On
// online clients the same class is a replica that only shows what the host's rows say.
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/object_db.h"
#include "engine/core/random_number_generator.h"
#include "engine/core/rect2.h"
#include "engine/core/signal.h"
#include "engine/physics/character_body2d.h"
#include "game/combat/health.h"
#include "game/combat/hit_receiver.h"
#include "game/zombies/frames.h"

namespace qrv {
class Area2D;
class Shape2D;
class Sprite2D;
}  // namespace qrv

namespace qrv::zombies {

class Zombie : public CharacterBody2D, public combat::HitReceiver {
  public:
    static constexpr const char* GROUP = "zombies";
    static constexpr const char* SHADOW_PICTURE = "assets/props/shadow.png";

    static constexpr float SWING_TIME = 0.8f;
    static constexpr float CONTACT = 0.44f;
    static constexpr float RECOVERY = 0.62f;
    static constexpr float REACH = 30.0f;
    static constexpr float STRIKE_RADIUS = 27.0f;
    static constexpr float STRIKE_APPROACH = 110.0f;
    static constexpr int STRIKE_SLOTS = 8;
    static constexpr float FACING_HYSTERESIS = 0.16f;
    static constexpr Vector2 HEAD_CENTER{0.0f, -66.0f};
    static constexpr Vector2 HEAD_RADIUS{11.0f, 10.0f};
    static constexpr float AUTO_HEADSHOT_CHANCE = 0.08f;
    static constexpr int HEALTH = 4;
    static constexpr float CORPSE_TIME = 7.0f;
    static constexpr Rect2 HEALTH_BAR{-18.0f, -86.0f, 36.0f, 6.0f};
    static constexpr uint32_t BODY_LAYER = 4;
    static constexpr uint32_t FIGHTER_LAYER = 2;
    static constexpr uint32_t AIM_LAYER = 8;
    static constexpr uint32_t WIRE_LAYER = 64;
    static constexpr uint32_t SOLID_LAYERS = 1 | 32;
    static constexpr float WIRE_SPEED = 0.62f;
    static constexpr float WIRE_TICK = 0.5f;
    static constexpr float WIRE_CLEARANCE = 17.0f;
    static constexpr float FOOT_RADIUS = 9.0f;
    static constexpr Vector2 STANDING_SHADOW{0.46f, 0.39f};
    static constexpr float TARGET_INTERVAL = 0.3f;
    static constexpr float WIRE_ROUTE_INTERVAL = 0.25f;
    static constexpr float FLASH_TIME = 0.15f;

    Zombie();
    ~Zombie() override;
    std::string_view get_class() const override { return "Zombie"; }

    // ---------------------------------------------------------------- set by the creator
    // The fighter it goes for; a handle, so a fighter freed mid-swing simply ends the strike.
    ObjectId target;
    // The mode's fighters by seat, shared with it; the zombie never keeps the list alive.
    std::weak_ptr<const std::vector<ObjectId>> fighters;
    float speed = 64.0f;
    std::function<float(Vector2)> terrain_speed;
    int death_variant = 0;
    // The level's generator, for the assisted headshot draws; none: assisted shots are never headshots.
    std::shared_ptr<RandomNumberGenerator> random;

    // ---------------------------------------------------------------- state
    combat::Health vitals{float(HEALTH), 1.0f};
    float walk_phase = 0.0f;
    float recovery = 0.0f;
    float swing = -1.0f;
    float fall_time = 0.0f;
    float flash = 0.0f;
    int facing = 0;
    float target_clock = 0.0f;
    int strike_slot = -1;
    float detour = 0.0f;
    bool wire_contact = false;
    float wire_damage_clock = 0.0f;
    float wire_route_clock = 0.0f;
    std::vector<Vector2> wire_waypoints;

    Sprite2D* body = nullptr;
    Sprite2D* shadow = nullptr;
    Area2D* aim_target = nullptr;

    // A strike took health from a fighter: at its position − (0, 35), the unit vector toward it.
    Signal<Vector2, Vector2> struck_player;
    // Every hit taken: at the position − (0, 33), and whether it was the last.
    Signal<Vector2, bool> wounded;

    int health() const { return int(vitals.health()); }
    bool downed() const { return vitals.downed(); }
    int frame() const;
    Node2D* get_target() const;

    // ---------------------------------------------------------------- HitReceiver
    float default_damage() const override { return 1.0f; }
    bool is_downed() const override { return vitals.downed(); }
    float get_health() const override { return vitals.health(); }
    float get_max_health() const override { return vitals.max_health(); }
    bool is_headshot_trace(Vector2 from, Vector2 to, bool assisted) override;

    // An online client's row: health 0-4, cell 0-574, tint and opacity 0-1, clamped by the caller.
    void apply_replica(int next_health, int cell, Color tint, float opacity);

    // ---------------------------------------------------------------- the steps, open to tests
    void face(Vector2 direction);
    void set_frame(int pose);
    void place_fall_shadow();
    int choose_strike_slot() const;
    Vector2 walk_around(Vector2 goal);
    std::vector<Vector2> find_wire_bypass(Vector2 goal) const;
    // The polygon grown by `by` with mitred corners; empty for a degenerate one.
    static std::vector<Vector2> inflate(const std::vector<Vector2>& polygon, float by);
    // The point where the strike place `slot` lies around `center`.
    static Vector2 slot_point(Vector2 center, int slot);

  protected:
    void _enter_tree() override;
    void _physics_process(double delta) override;
    void _draw() override;
    void take_hit(float damage, bool use_cover) override;

  private:
    void step_alive(float dt);
    void advance_strike(float dt, Vector2 offset, Node2D* foe);
    void fall(float dt);
    void refresh_target();
    bool wire_at(Vector2 point) const;
    bool ray_clear(Vector2 from, Vector2 to, uint32_t mask) const;
    bool open_path(Vector2 from, Vector2 to) const;
    Color hit_tint() const;

    bool entered_ = false;
    std::shared_ptr<const Shape2D> foot_shape_;
};

}  // namespace qrv::zombies
