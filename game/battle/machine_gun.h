#pragma once
// The firing brain of a fixed machine gun (an emplacement's crew, the tank's hull gun): picks the
// nearest visible target, shows a warning cone on the ground while it winds up, fires a burst of
// swept rounds whose spread widens through the burst, and reloads. The owner advances it from its
// own physics step through `tick`; on clients the replicated gun row drives the cone.
#include <array>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/core/random_number_generator.h"
#include "engine/core/signal.h"
#include "engine/render/node2d.h"

namespace qrv::combat {
class GunEffects;
}

namespace qrv::battle {

class MachineGun : public Node2D {
  public:
    static constexpr const char* FLASH = "assets/qrv/fx/mg_flash_1.png";
    static constexpr const char* REPORT = "assets/qrv/sfx/mg08_01.wav";
    static constexpr int BURST_SIZE = 12;
    static constexpr float CADENCE = 0.12f;
    static constexpr float WINDUP = 0.82f;
    static constexpr float TURN_SPEED = 0.4f;
    static constexpr float HALF_ANGLE = 0.19199f;
    static constexpr float REACH = 255.0f;
    static constexpr int ARC_STEPS = 28;
    static constexpr uint32_t WALL_LAYER = 1;

    MachineGun();
    std::string_view get_class() const override { return "MachineGun"; }

    // Scene values.
    float zone_offset = 24.0f;
    Vector2 muzzle{58.0f, -42.0f};
    Vector2 casing_point{24.0f, 0.0f};
    float casing_height = 31.0f;

    // Tunables.
    combat::GunEffects* effects = nullptr;
    int team = -1;
    float reach = REACH;
    float half_angle = HALF_ANGLE;
    int burst_size = BURST_SIZE;
    float warning_seconds = WINDUP;
    float reload_seconds = 2.45f;
    int round_damage = 5;
    std::string report = REPORT;
    bool fixed_sector = false;
    std::string target_group = "friendly_units";

    // State.
    float fire_delay = 0.0f;
    int burst_left = 0;
    float aim_angle = std::numbers::pi_v<float>;
    float warning_angle = std::numbers::pi_v<float>;
    ObjectId warning_target;
    Vector2 zone_origin;
    float facing = -1.0f;
    float spread_side = 1.0f;

    Signal<> fired;

    void tick(float delta);
    void cancel();
    void set_zone_angle(float angle);
    float warning_progress() const;
    // A peer's gun row [burst_left, fire_delay, aim_angle, zone_origin], checked and clamped; false
    // (and nothing changed) when a value has the wrong kind or is not finite.
    [[nodiscard]] bool apply_row(int row_burst_left, float row_fire_delay, float row_aim_angle, Vector2 row_zone_origin);
    // True when `point` lies within the gun's sight: near enough and not behind solid scenery.
    bool can_see(Vector2 point, const Node* target = nullptr);
    // The drawn cone's line width for a wanted screen width under a global x scale: mirrored
    // guns keep the width, a collapsed scale draws nothing rather than dividing by zero.
    static float screen_width(float width, float global_x_scale);
    // Joins a battle: its effects, and the gun's own draws seeded as the battle's n-th soldier is.
    void join_battle(combat::GunEffects* gun_effects);
    // The seeded spread side and round offsets; a test may set its own seed after joining.
    RandomNumberGenerator& random() { return random_; }

  protected:
    void _enter_tree() override;
    void _draw() override;

  private:
    Node2D* search_target();
    void fire_round();
    std::array<Vector2, ARC_STEPS + 1> arc(float radius) const;

    // A gun outside a battle still repeats itself.
    static constexpr uint64_t FALLBACK_SEED = 4107;
    RandomNumberGenerator random_{FALLBACK_SEED};
};

}  // namespace qrv::battle
