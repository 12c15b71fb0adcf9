#pragma once
// Any campaign unit drawn as a model-rendered soldier: a player's fighter, a squadmate or an enemy
// rifleman. The arsenal art expects a fighter to follow, so it follows a hidden proxy fighter that
// is kept in step with the unit (position, throw, velocity), while the unit gets this art's hooks,
// loses its own art and gets a taller aim box. Adds a Lewis gun, an unarmed walk, the death fall
// with dead Germans fading out, and stops drawing units well off screen. `network_pose` is the row
// that carries one unit's model state from the host to the clients.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/object_db.h"
#include "engine/core/variant.h"
#include "game/models/death_pose.h"
#include "game/models/zombie_player_art.h"

namespace qrv {
class CharacterBody2D;
}

namespace qrv::combat {
class AllyRifleman;
class Rifleman;
class Runner;
}  // namespace qrv::combat

namespace qrv::models {

class campaign_infantry_art : public zombie_player_art {
  public:
    static constexpr std::string_view NODE_NAME = "CampaignInfantry";
    static constexpr std::string_view LEWIS_MODEL = "assets/dev/infantry/campaign_lewis.glb";
    static constexpr std::string_view LEWIS_NODE = "CampaignLewis";
    static constexpr std::string_view UNARMED_WALK = "unarmed/walk";
    static constexpr double FALL_TIME = 1.1;
    static constexpr double GERMAN_GONE = 6.0;
    static constexpr double GERMAN_FADE = 1.2;
    static constexpr float OFF_SCREEN_MARGIN = 160.0f;
    static constexpr double FIRING_WINDOW = 0.23;
    static constexpr float PROXY_RUN_SPEED = 135.0f;
    static constexpr float PROXY_SIDEARM_INTERVAL = 0.42f;
    static constexpr double COLT_SCALE = 2.5;
    static constexpr float AIM_TARGET_Y = -43.0f;
    static inline const Vector2 AIM_BOX{30.0f, 74.0f};
    static constexpr float BAR_LIFT = 25.0f;
    static constexpr float FORMATION_LOOK = 200.0f;

    campaign_infantry_art();
    ~campaign_infantry_art() override;
    std::string_view get_class() const override { return "campaign_infantry_art"; }

    // Binds the art to its unit (a Runner, AllyRifleman or Rifleman), whose child it must already
    // be inside the level. False, with a warning and the art hidden, when the unit is of another
    // kind or an asset lacks a name the art needs; the unit's own art then stays as it was.
    bool configure_unit(CharacterBody2D* unit, int64_t body, int64_t stage, int64_t headgear,
                        std::string_view item = "");
    void select_weapon(int64_t stage, std::string_view item = "");
    void begin_shot(Vector2 target, bool moving) override;
    std::optional<Vector2> campaign_anchor(std::string_view id);
    std::optional<Vector2> campaign_release(double time);
    void set_water_depth(double height);

    // The unit's row for the snapshot, and applying a row from the host. A row that does not pass
    // every check changes nothing (false).
    Variant network_pose() const;
    bool apply_network_pose(const Variant& row);

    bool eligible() const override;
    void show_style(bool enabled) override;
    void refresh_pose(bool moving, double speed = 0.0) override;
    void present_prop(std::string_view held) override;

    // The unit's fall: its name's stable hash modulo 3, the same on every peer.
    static int fall_variant_of(std::string_view name);
    // A dead German's opacity that long after the fall began.
    static double german_alpha(double death_time);
    // Seconds between re-poses of the fall at a pose rate: 1 / rate, every frame (0) at rate 0,
    // the soldier's own pose interval at rate −1.
    static double fall_interval(int64_t rate, double pose_interval);

    CharacterBody2D* unit() const;
    bool replica = false;
    int64_t selected_headgear = 0;
    int64_t selected_weapon = Gear::id(Gear::ENFIELD);
    std::string weapon_name;
    bool unarmed = false;
    bool lewis = false;
    double death_time = 0.0;
    std::unique_ptr<DeathPose> death_pose;
    int fall_variant = 0;
    Vector2 aim_point;
    Vector2 moving_velocity;
    Vector2 spawn_look{1.0f, 0.0f};
    Transform3D lewis_fit;
    Vector3 lewis_tip, lewis_ejection, lewis_support;
    std::unique_ptr<combat::Runner> proxy;

  protected:
    void _process(double delta) override;

  private:
    void keep_proxy_in_step();
    void hide_unit_art();
    bool unit_downed() const;
    bool is_off_screen() const;
    void fall(double delta);
    void load_unarmed_walk();
    void add_lewis_gun();

    ObjectId unit_id_;
    combat::Runner* fighter_ = nullptr;
    combat::AllyRifleman* squadmate_ = nullptr;
    combat::Rifleman* enemy_ = nullptr;
    bool walk_loaded_ = false;
    bool lewis_loaded_ = false;
    bool bound_ = false;
    double fallen_phase_ = -1.0;
};

}  // namespace qrv::models
