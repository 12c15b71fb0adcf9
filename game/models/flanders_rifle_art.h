#pragma once
// The directional model art of a fighter with a rifle or, in pistol mode, the Colt. Headings only
// set the yaw the model should face (`wanted_yaw`); the per-frame update turns the model toward it,
// snapped to the facings or smoothly. The owner raises and lowers the weapon every step through
// `set_trigger`; the action pose (fire, bolt, aim) is blended over the upper body of the walk by
// that weight, and the fighter may fire only when the weapon is up and the model faces the aim.
//
// Pistol mode carries the Colt on a mount that follows the hand socket. The carry pose blends an
// idle clip with eight stride clips chosen by the way the soldier runs relative to its facing; the
// aim pose comes from two captured clips with the recoil added on top; the forearm turns in the
// picture plane so the barrel points at the target as drawn; the support hand and the index finger
// are fitted to the pistol. The two-bone reach, the stride blend and the barrel alignment serve the
// arts built on this one.
#include <array>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/quaternion.h"
#include "engine/core/vector2.h"
#include "engine/core/vector3.h"
#include "game/models/port_sniper_art.h"

namespace qrv {
class BoneAttachment3D;
}

namespace qrv::models {

class flanders_rifle_art : public port_sniper_art {
  public:
    static constexpr double PI = 3.14159265358979323846;
    static constexpr std::string_view COLT_MODEL = "assets/dev/british_trail/british_colt.glb";
    static constexpr std::string_view COLT_KEY = "colt";
    static constexpr std::string_view COLT_GRIP_NODE = "ColtGrip";
    static constexpr std::string_view COLT_MOUNT_NAME = "ColtMount";
    // Points of the pistol in its own space (metres).
    static inline const std::array<std::pair<std::string_view, Vector3>, 2> COLT_ANCHORS = {
        std::pair<std::string_view, Vector3>{"muzzle", {0.026f, 0.081f, 0.272f}},
        std::pair<std::string_view, Vector3>{"ejection", {0.04f, 0.087f, 0.153f}}};
    static inline const Vector3 COLT_BARREL_REAR{0.026f, 0.081f, 0.118f};
    static inline const Vector3 COLT_GRIP{0.026f, 0.018f, 0.079f};
    static inline const Vector3 COLT_SUPPORT{0.048f, -0.02f, 0.066f};
    static inline const Vector3 COLT_INDEX_SIDE{0.042f, 0.053f, 0.128f};
    static inline const Vector3 COLT_INDEX_END{0.043f, 0.054f, 0.153f};
    // Both hands move by this in rifle mode (skeleton space), onto the drawn rifle's grips.
    static inline const Vector3 GRIP_CORRECTION{-0.032f, 0.0f, 0.065f};
    static constexpr double COLT_AIM_LIMIT = PI / 3.0;
    static constexpr double COLT_WRIST_SWEEP = PI / 12.0;
    static constexpr double RAISE_TIME = 0.16;
    static constexpr double LOWER_TIME = 0.22;
    static constexpr double TURN_SPEED = 11.0;  // radians per second
    static constexpr double FIRE_ANGLE = PI / 16.0;
    static constexpr double COLT_RUN_BLEND_TIME = 0.11;
    static constexpr double COLT_RUNNING_RECOIL = 0.55;
    // The largest turn of one finger joint toward its point on the pistol.
    static constexpr double FINGER_LIMIT = 36.0 * PI / 180.0;
    // With snapped facings the pistol aims at a point this far along the drawn facing (pixels).
    static constexpr float DRAWN_AIM_REACH = 400.0f;
    static constexpr float COLT_SCALE_MIN = 0.25f;
    static constexpr float COLT_SCALE_MAX = 3.0f;
    // The rifle clips' recoil window after a shot (seconds).
    static constexpr double RIFLE_RECOIL_WINDOW = 0.42;
    static constexpr std::array<std::string_view, 8> COLT_STRIDES = {
        "pistol_run",   "pistol_run_ne", "pistol_run_e", "pistol_run_se",
        "pistol_run_s", "pistol_run_sw", "pistol_run_w", "pistol_run_nw"};
    static constexpr std::array<std::string_view, 12> PISTOL_CLIPS = {
        "pistol_aim",    "pistol_aim_run", "pistol_shoot", "pistol_idle",  "pistol_run",   "pistol_run_ne",
        "pistol_run_e",  "pistol_run_se",  "pistol_run_s", "pistol_run_sw", "pistol_run_w", "pistol_run_nw"};
    static constexpr std::string_view LEFT_FINGER = "ValveBiped.Bip01_L_Finger2";
    static constexpr std::string_view INDEX_BASE = "ValveBiped.Bip01_R_Finger1";
    static constexpr std::string_view INDEX_JOINT = "ValveBiped.Bip01_R_Finger11";
    static constexpr std::string_view RIGHT_HAND = "ValveBiped.Bip01_R_Hand";
    // Index of each arm's bones in `arms`.
    static constexpr int LEFT_ARM = 0;
    static constexpr int RIGHT_ARM = 3;

    // A bone's local pose, for blending.
    struct BonePose {
        Vector3 position;
        Quaternion rotation;
        Vector3 scale{1, 1, 1};
    };
    // Which stride clips a travel heading (eighths of a turn) samples: `first` alone when `second`
    // is −1, else `first` blended toward `second` by `mix`.
    struct StrideMix {
        int first = 0;
        int second = -1;
        double mix = 0.0;
    };
    static StrideMix stride_mix(double heading);
    // `value` moved toward `target` by at most `rate` × `delta`, without overshoot.
    static double approach(double value, double target, double rate, double delta);
    // An angle wrapped to (−π, π].
    static double wrap_angle(double angle);
    static double smoothstep(double from, double to, double x);
    // The turn (screen radians, clockwise) that makes the barrel line rear → muzzle, which passes
    // beside the elbow, run through the target; 0 when the target is within 3 texels of the elbow or
    // the barrel is shorter than half a texel. All in view texels.
    static double barrel_adjustment(Vector2 target, Vector2 elbow, Vector2 muzzle, Vector2 rear, double limit);
    // The shortest turn taking direction `from` onto `to`, at most `limit` radians; none for a zero
    // direction.
    static Quaternion shortest_arc(Vector3 from, Vector3 to, double limit = PI);
    static BonePose blend(const BonePose& a, const BonePose& b, double weight);

    flanders_rifle_art();
    explicit flanders_rifle_art(std::string name);
    ~flanders_rifle_art() override;
    std::string_view get_class() const override { return "flanders_rifle_art"; }

    void configure(combat::Runner* fighter, bool directional = true) override;
    // The owner's wish to fire this step and its aim point (world).
    void set_trigger(double step, bool active, Vector2 target);
    bool ready_to_fire() const;
    double visual_yaw() const;
    // Sets the wanted yaw (and `heading_index`) from a screen direction; false, unchanged, for one
    // shorter than a pixel. The model turns in the per-frame update.
    bool update_heading(Vector2 direction) override;
    void begin_shot(Vector2 target, bool moving) override;
    void set_colt_scale(double value);
    void set_colt_axis_scale(Vector3 value);
    void set_facing_steps(int64_t steps) override;
    void set_animation_fps(int64_t rate) override;
    void refresh_pose(bool moving, double speed = 0.0) override;
    std::optional<Vector2> effect_anchor(std::string_view id) const override;
    bool eligible() const override;
    ModelSceneRef model_scene() override;
    void present_prop(std::string_view held) override;
    void sample_pose(std::string_view clip, double time) override;

    // ---- for the arts built on this one ----
    // Two-bone reach: moves the hand by `offset` (skeleton space), bending the elbow the way it bent.
    void fit_arm(int upper, int forearm, int hand, Vector3 offset);
    // Turns `forearm` about the elbow in the picture plane so that the barrel (muzzle and rear in
    // view texels) points at `target` (global canvas point), by `weight`, at most `limit`.
    void align_projected_barrel(Vector2 target, double weight, Vector2 muzzle, Vector2 rear, int forearm,
                                double limit = COLT_AIM_LIMIT);
    // Poses the stride at time `t` for `colt_stride_heading`.
    void sample_colt_stride(double t);
    // The travel the model shows: the replicated velocity where one came, else the fighter's own.
    Vector2 drawn_motion() const;
    // Turns the model toward `wanted_yaw` for one frame (at once with facing steps, else at
    // TURN_SPEED) and returns the yaw it faces now.
    float turn_toward_wanted(double delta);
    // The stride heading (eighths of a turn, 0..8) of travel `motion` seen from a model facing `yaw`.
    double stride_heading(double yaw, Vector2 motion) const;
    // The left palm (skeleton space): between the left hand and its support finger.
    Vector3 support_palm() const;
    // A point of skeleton space in view texels.
    Vector2 view_texel(Vector3 skeleton_point) const;
    // The pistol's pose relative to the socket bone, its grip on the palm whatever its scale.
    Transform3D colt_mount_pose() const;
    // The aim target as drawn: the target itself with free facing, else a point along the facing.
    Vector2 drawn_aim_target(Vector2 target) const;
    BonePose bone_pose(int bone) const;
    void set_bone_pose(int bone, const BonePose& pose);

    double wanted_yaw = 0.0;
    int heading_index = 0;
    Vector2 replicated_velocity{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    double raise_weight = 0.0;
    bool trigger_active = false;
    bool sidearm = false;
    double colt_scale = 1.0;
    Vector3 colt_axis_scale{1, 1, 1};
    BoneAttachment3D* colt_mount = nullptr;
    Vector3 colt_palm_anchor;
    Quaternion colt_support_rotation;
    Vector2 colt_aim_target{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    int colt_left_finger = -1;
    int colt_index_base = -1;
    int colt_index_joint = -1;
    double colt_recoil_length = 0.0;
    double colt_run_length = 0.0;
    double colt_run_weight = 0.0;
    double colt_stride_heading = 0.0;
    std::vector<BonePose> colt_standing_aim;
    std::vector<BonePose> colt_running_aim;
    std::vector<double> colt_run_aim_weights;
    std::vector<double> colt_recoil_weights;
    std::vector<int> upper_body;
    std::vector<int> arms;  // left upper arm, forearm, hand, then the right ones; empty without both arms

  protected:
    std::span<const std::string_view> clips() const override;
    void _process(double delta) override;
    // The recoil window after a shot: the pistol's recoil clip, else the rifle's.
    double recoil_window() const;
    void pose_rifle(bool moving, double speed);
    void pose_pistol();
    void pose_colt_carry();
    void fit_support_hand();
    void fit_index_finger();

  private:
    [[nodiscard]] bool mount_colt();
    void capture_aim();
    void repose_now();
};

}  // namespace qrv::models
