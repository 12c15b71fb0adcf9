#pragma once
// The arsenal soldier: one model that carries the nine weapons of `Gear` and shows one at a time.
// `equip` picks the weapon and arms the fighter with its figures. Each weapon is held by its grip
// class: scaled onto the class's reference weapon, the support hand on the class's fore-end. The
// art also draws the grenade throw (a keyed wrist path, a counterweight arm, a small grenade in
// the hand) and hands the fighter the point where the grenade leaves the hand. It always turns to
// its heading (directional) and takes its legs from the pistol's directional strides.
#include <array>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/transform3d.h"
#include "engine/core/vector2.h"
#include "engine/core/vector3.h"
#include "game/models/arsenal_grip.h"
#include "game/models/death_pose.h"
#include "game/models/gear.h"
#include "game/models/live_soldier.h"

namespace qrv {
class MeshInstance3D;
}

namespace qrv::combat {
class Runner;
}

namespace qrv::models {

class zombie_player_art : public live_soldier {
  public:
    static constexpr std::string_view ARSENAL_MODEL = "assets/dev/british_trail/zombie_arsenal.glb";
    static constexpr Vector2i FRAME_SIZE{244, 218};
    static constexpr int DIRECTIONAL_SIDE_PADDING = 30;
    static constexpr double POSE_INTERVAL = 1.0 / 15.0;
    static constexpr double OCTANT = 2.0 * std::numbers::pi / 8.0;
    static constexpr double RAISE_TIME = 0.16;
    static constexpr double LOWER_TIME = 0.22;
    static constexpr double TURN_SPEED = 11.0;
    static constexpr double FIRE_ANGLE = std::numbers::pi / 16.0;
    static constexpr double COLT_RUN_BLEND_TIME = 0.11;
    static constexpr double MOVING_SPEED = 8.0;
    // The fighter's chest above its feet, where shots are aimed from.
    static constexpr float CHEST_HEIGHT = 38.0f;
    static inline const Vector3 COLT_GRIP{0.026f, 0.018f, 0.079f};
    static inline const Vector3 COLT_MUZZLE{0.026f, 0.081f, 0.272f};
    static inline const Vector3 COLT_EJECTION{0.04f, 0.087f, 0.153f};
    static constexpr std::array<std::string_view, 8> COLT_STRIDES = {
        "pistol_run", "pistol_run_ne", "pistol_run_e", "pistol_run_se",
        "pistol_run_s", "pistol_run_sw", "pistol_run_w", "pistol_run_nw"};
    static constexpr std::string_view SUPPORT_FINGER = "ValveBiped.Bip01_L_Finger2";
    static constexpr std::string_view THROW_FINGER = "ValveBiped.Bip01_R_Finger2";
    static constexpr std::string_view HELD_GRENADE = "HeldGrenade";

    zombie_player_art();
    explicit zombie_player_art(std::string name);
    ~zombie_player_art() override;
    std::string_view get_class() const override { return "zombie_player_art"; }

    // Binds the art to the fighter it draws and renders a first pose. The art must be inside its
    // level. An asset without a name the art needs is logged and leaves the art hidden (false).
    [[nodiscard]] bool configure(combat::Runner* fighter, bool directional = true);
    ModelSceneRef model_scene() override;

    // Shows that weapon and arms the fighter with it; the weapon already shown changes nothing.
    void equip(int64_t stage);
    // Where the grenade leaves the hand at that throw time, in global canvas coordinates; none
    // when the fighter is not throwing.
    std::optional<Vector2> release_grenade(double time);
    bool throwing_grenade() const;

    // Heading and aim.
    bool update_heading(Vector2 direction);
    double visual_yaw() const;
    void set_trigger(double step, bool active, Vector2 target);
    bool ready_to_fire() const;

    virtual bool eligible() const;
    virtual void show_style(bool enabled);
    virtual void begin_shot(Vector2 target, bool moving);
    virtual void refresh_pose(bool moving, double speed = 0.0);
    virtual std::optional<Vector2> effect_anchor(std::string_view id);
    void present_prop(std::string_view held) override;
    void sample_pose(std::string_view clip, double time) override;
    void set_animation_fps(int64_t rate) override;
    void set_facing_steps(int64_t steps) override;
    void set_colt_scale(double value);

    // The hand socket's frame in skeleton space: the socket bone's pose with the prop axes.
    Transform3D class_socket() const;
    // Draws the throw pose at throw time t and gives the grenade's grip projected to the canvas.
    Vector2 render_throw_pose(double t, bool moving);

    combat::Runner* runner = nullptr;
    bool sidearm = true;
    double gait_time = 0.0;
    double pose_clock = 0.0;
    double pose_interval = POSE_INTERVAL;
    double shot_age = std::numeric_limits<double>::infinity();
    bool moving_shot = false;
    Vector2 shot_target;
    std::string mounted_weapon;
    double wanted_yaw = 0.0;
    Vector2 replicated_velocity{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    double raise_weight = 0.0;
    bool trigger_active = false;
    double colt_scale = 1.0;
    Vector2 colt_aim_target{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    double colt_recoil_length = 0.0;
    double colt_run_length = 0.0;
    double colt_run_weight = 0.0;
    double colt_stride_heading = 0.0;
    std::vector<int> upper_body;
    std::array<std::array<int, 3>, 2> arms{};  // left, right: upper arm, forearm, hand

    int64_t weapon_stage = 0;
    std::map<std::string, double, std::less<>> action_lengths;
    int support_finger = -1;
    int throw_finger = -1;
    double colt_interval = 0.0;
    std::vector<int> torso_bones;
    std::map<std::string, Transform3D, std::less<>> prop_fits;
    std::map<int64_t, ArsenalGrip::GripPose> class_poses;
    MeshInstance3D* held_grenade = nullptr;
    Vector3 colt_palm_anchor;

  protected:
    void _process(double delta) override;
    // The arsenal's per-frame step; a subclass runs it inside its own.
    void step_frame(double delta);
    // The velocity the art animates from: the replicated one when finite, else the fighter's own.
    Vector2 motion() const;
    double recoil_window() const { return colt_recoil_length; }
    // Moves the hand by `offset` (skeleton space) with the two-bone reach; the hand keeps its
    // orientation.
    void fit_arm(int upper, int forearm, int hand, Vector3 offset);
    void sample_colt_stride(double t);
    // The legs and body of the weapon's locomotion (or idle) pose, torso weighted by direction.
    void sample_locomotion(bool moving);

    std::unique_ptr<DeathPose> limb_solver;

  private:
    struct Local {
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
    };
    std::vector<Local> record(const std::vector<int>& bones) const;
    void blend_toward(const std::vector<int>& bones, const std::vector<Local>& to, const std::vector<double>& weights);
    bool is_torso(int bone) const;
    std::vector<double> uniform(double w) const { return std::vector<double>(upper_body.size(), w); }
    void pistol_pose(bool moving);
    void weapon_pose(bool moving);
    void apply_class_pose(double blend);
    void turn_model(double delta);
    void update_stride_heading(Vector2 travel);
    std::string family() const;
    Transform3D colt_mount_pose() const;

    std::vector<Local> colt_standing_aim_, colt_running_aim_;
    std::vector<double> colt_run_aim_weights_;
    std::map<std::string, std::array<std::optional<Vector3>, 4>, std::less<>> markers_;
    bool configured_ = false;
};

}  // namespace qrv::models
