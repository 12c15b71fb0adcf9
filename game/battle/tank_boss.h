#pragma once
// The German tank that ends a campaign map. It stands still and alternates two attacks on one
// target: a burst from its hull gun and a salvo of four cannon shells thrown in a fixed pattern
// around the target, with a charge bar that tells the players which comes next and when. In the
// PvP arena the same tank is a neutral capture objective that neither fires nor takes damage.
#include <array>
#include <memory>
#include <string_view>

#include "engine/core/object_db.h"
#include "engine/core/rect2.h"
#include "engine/core/signal.h"
#include "engine/render/node2d.h"
#include "game/combat/health.h"
#include "game/combat/hit_receiver.h"

namespace qrv {
class Area2D;
class SceneRegistry;
class Sprite2D;
}  // namespace qrv

namespace qrv::combat {
class GunEffects;
struct ArcShot;
}  // namespace qrv::combat

namespace qrv::battle {

class MachineGun;

class tank_boss : public Node2D, public combat::HitReceiver {
  public:
    enum class AttackPhase : int { MACHINE_GUN = 0, CANNONS = 1, SHELLS_IN_FLIGHT = 2 };

    static constexpr const char* SCENE_ID = "units/tank";
    static constexpr const char* PICTURE = "assets/qrv/units/tank.png";
    static constexpr const char* SHADOW_PICTURE = "assets/qrv/units/tank_shadow.png";
    // The tank's ground point in its picture (192 × 128, facing left).
    static constexpr Vector2 PICTURE_ORIGIN{96.0f, 104.0f};
    static constexpr int MAX_HEALTH = 100;
    static constexpr float RANGE = 440.0f;
    static constexpr Rect2 BAR{-44.0f, -130.0f, 88.0f, 8.0f};
    static constexpr Rect2 ATTACK_BAR{-44.0f, -120.0f, 88.0f, 5.0f};
    static constexpr Vector2 NEAR_CANNON{-65.2f, -43.8f};
    static constexpr Vector2 FAR_CANNON{-51.3f, -73.7f};
    static constexpr Vector2 HULL_GUN{-30.0f, -22.0f};
    static constexpr float SALVO_SPACING = 78.0f;
    static constexpr float ATTACK_PAUSE = 0.9f;
    static constexpr float INITIAL_PAUSE = 1.75f;
    static constexpr float CANNON_RETRY = 0.2f;
    static constexpr float RECOIL_RETURN = 52.0f;
    static constexpr float HIT_GLOW = 0.13f;
    static constexpr float SMOKE_INTERVAL = 0.32f;
    static constexpr uint32_t WALL_LAYER = 1;

    tank_boss();
    ~tank_boss() override;
    std::string_view get_class() const override { return "tank_boss"; }

    // The tank as its scene makes it: "Artwork", "GroundShadow", "AimTarget", "MachineGun",
    // "Footprint" with its "Hull".
    static std::unique_ptr<tank_boss> make();
    static void register_scenes(SceneRegistry& registry);
    Sprite2D* art = nullptr;
    Vector2 art_origin;
    Sprite2D* ground_shadow = nullptr;
    Area2D* aim_target = nullptr;
    MachineGun* machine_gun = nullptr;
    ObjectId target;
    combat::GunEffects* effects = nullptr;
    // Whole hit points; downed is destroyed.
    combat::Health vitals{float(MAX_HEALTH), 1.0f};
    bool capture_objective = false;
    bool under_attack = false;
    float fire_range_multiplier = 2.0f;
    float attack_progress = 0.0f;
    bool next_attack_is_salvo = false;
    float machine_gun_pause = INITIAL_PAUSE;
    bool cannon_ready = false;
    AttackPhase attack_phase = AttackPhase::MACHINE_GUN;
    float cannon_delay = 0.0f;
    // Held, not borrowed: the effects drop a shell when it lands, the tank still reads its flight.
    std::shared_ptr<combat::ArcShot> last_shell;
    float hit_glow = 0.0f;
    float smoke_delay = 0.0f;
    Vector2 recoil;

    Signal<> attacked;
    Signal<> defeated;

    void configure(Node2D* hero, combat::GunEffects* gun_effects);
    void set_fire_range_multiplier(float multiplier);
    // Whole hit points: a hit's real damage (grenade bands) is rounded to the nearest point,
    // halves away from zero, and any accepted hit takes at least one.
    void receive_damage(int damage);
    // Whether a salvo could be fired at the target now.
    bool salvo_possible();
    // The four landing points around a landing point for shells thrown from `from`.
    static std::array<Vector2, 4> salvo_landings(Vector2 from, Vector2 landing);
    // One physics step of the fight (the level runs it on the host or offline).
    void step(float delta);

    float default_damage() const override { return vitals.default_hit(); }
    bool is_destroyed() const override { return vitals.downed(); }
    float get_health() const override { return vitals.health(); }
    float get_max_health() const override { return vitals.max_health(); }

  protected:
    void _enter_tree() override;
    void _physics_process(double delta) override;
    void _draw() override;
    void take_hit(float damage, bool use_cover) override;

  private:
    Node2D* target_node() const;
    float side_toward(Vector2 at) const;
    bool fire_salvo();
    void update_charge_bar();
};

}  // namespace qrv::battle
