#pragma once
// A fighter drawn as a model-rendered rifleman while it carries one of the bolt-action rifles. The
// art follows the fighter every frame: it picks the rifle clip from the time since the last shot
// and the fighter's speed, runs a stride clock, re-poses at the pose rate and hands the fighter the
// muzzle and ejection points of the drawn rifle, so flashes and casings start where the picture
// shows them. The fighter's rig art keeps running underneath, only unseen.
//
// Mirrored: the art sits under the fighter's art node (which scales and mirrors it), the model
// always faces screen right and the rifle is aimed by pitching the spine. Directional: the art
// sits under the fighter, the model turns by yaw toward its heading and the fighter's hit trace
// starts at the drawn muzzle.
#include <array>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "engine/core/object_db.h"
#include "engine/core/vector2.h"
#include "engine/core/vector3.h"
#include "game/models/live_soldier.h"

namespace qrv::combat {
class Runner;
}

namespace qrv::models {

class port_sniper_art : public live_soldier {
  public:
    static constexpr Vector2i FRAME_SIZE{244, 218};
    static constexpr int DIRECTIONAL_SIDE_PADDING = 30;
    static constexpr double POSE_INTERVAL = 1.0 / 15.0;
    static constexpr double OCTANT = 2.0 * 3.14159265358979323846 / 8.0;
    // Ejection ports of the two rifle props, in the prop's own space (metres).
    static inline const std::array<std::pair<std::string_view, Vector3>, 2> EJECTION_POINTS = {
        std::pair<std::string_view, Vector3>{"enfield", {0.028f, 0.153f, 0.19f}},
        std::pair<std::string_view, Vector3>{"mauser", {0.032f, 0.143f, 0.227f}}};
    static constexpr std::array<std::string_view, 4> RIFLES = {"enfield", "enfield_scoped", "mauser",
                                                               "mauser_scoped"};
    static constexpr std::array<std::string_view, 7> RIFLE_CLIPS = {
        "rifle_fire", "rifle_fire_move", "rifle_bolt", "rifle_walk", "rifle_run", "rifle_ready", "rifle_aim"};
    // Palette, smoothing, pixelation, outline and outline width of the game's look.
    static constexpr std::array<double, 5> GAME_LOOK = {0.5, 0.0, 1.2, 1.0, 1.0};
    static constexpr std::string_view PITCH_BONE = "ValveBiped.Bip01_Spine";
    static constexpr std::string_view PITCH_BONE_ALT = "ValveBiped_Bip01_Spine";

    // Shot timing (seconds): the fire clip shows for FIRE_TIME, the bolt cycle until BOLT_END.
    static constexpr double FIRE_TIME = 0.14;
    static constexpr double BOLT_END = 0.42;
    static constexpr double FIRE_LEAD = 0.021;
    static constexpr double FIRE_PACE = 1.55;
    static constexpr double MOVING_FIRE_PACE = 1.28;
    static constexpr double BOLT_PACE = 4.95;
    // Speeds in pixels per second: above MOVE_SPEED the fighter walks, above RUN_SPEED it runs.
    static constexpr double MOVE_SPEED = 8.0;
    static constexpr double RUN_SPEED = 95.0;
    static constexpr double WALK_CYCLE = 1.0;
    static constexpr double RUN_CYCLE = 16.0 / 30.0;
    // The aim clip shows once the aim point is this far in front of the fighter (art pixels).
    static constexpr double AIM_AHEAD = 12.0;
    // Headings toward a target are taken from the chest, this high above the feet.
    static constexpr float CHEST_HEIGHT = 38.0f;
    // Spine pitch: none for a target closer than PITCH_REACH in front of the muzzle or a pitch
    // within PITCH_DEAD; never beyond PITCH_LIMIT. The breech lies BREECH_BACK behind the muzzle.
    static constexpr double PITCH_REACH = 3.0;
    static constexpr double PITCH_DEAD = 0.018;
    static constexpr double PITCH_LIMIT = 0.24;
    static constexpr float BREECH_BACK = 0.72f;

    enum class Aim : int { NONE = 0, SHOT_TARGET = 1, AIM_POINT = 2 };
    struct ClipChoice {
        std::string_view clip;
        double time = 0.0;
        Aim aim = Aim::NONE;
    };
    // The rifle clip of a moment. `aim_ahead` is how far the aim point lies in front of the fighter
    // in its art node's space (mirrored mode only).
    static ClipChoice choose_clip(double shot_age, bool moving_shot, bool moving, double speed, double gait_time,
                                  bool directional, double aim_ahead);
    static bool is_moving(double speed) { return speed > MOVE_SPEED; }
    // The spine pitch that turns the barrel (breech → muzzle) toward `wanted` (from the muzzle), in
    // the art node's space; 0 when no pitch is due.
    static double spine_pitch(Vector2 barrel, Vector2 wanted);

    port_sniper_art();
    explicit port_sniper_art(std::string name);
    ~port_sniper_art() override;
    std::string_view get_class() const override { return "port_sniper_art"; }

    static bool accepts(std::string_view weapon);
    // Binds the art to the fighter: sets the sprite up, installs the fighter's weapon-point and shot
    // hooks and poses at once. The art must be in its place under the fighter already. An asset
    // error leaves the art hidden and the fighter as it was.
    virtual void configure(combat::Runner* fighter, bool directional = false);
    // Turns the model to face a screen direction now; true when its yaw changed. Directions shorter
    // than a pixel are ignored.
    virtual bool update_heading(Vector2 direction);
    // The fighter can show this art now.
    virtual bool eligible() const;
    // Shows or hides the art; the fighter's own art is made unseen while it shows.
    virtual void show_style(bool enabled);
    virtual void begin_shot(Vector2 target, bool moving);
    virtual void refresh_pose(bool moving, double speed = 0.0);
    // A weapon point of the drawn rifle ("muzzle", else the ejection port) in global canvas space.
    virtual std::optional<Vector2> effect_anchor(std::string_view id) const;

    // The fighter followed; null before `configure` or once it is gone.
    combat::Runner* runner() const;
    bool is_configured() const { return configured; }

    // "pose_interval", "gait_time" and "shot_age" by name, as the frame and the modes set them.
    bool set_property(std::string_view name, const Variant& value) override;
    Variant get_property(std::string_view name) const override;

    double gait_time = 0.0;
    double pose_clock = 0.0;
    double pose_interval = POSE_INTERVAL;
    double shot_age = std::numeric_limits<double>::infinity();
    bool moving_shot = false;
    Vector2 shot_target;
    std::string mounted_weapon;
    bool follow_movement_heading = false;

  protected:
    // Everything `configure` does but the first pose; false on an asset error.
    [[nodiscard]] bool bind(combat::Runner* fighter, bool directional);
    // The clips the model must hold for this art.
    virtual std::span<const std::string_view> clips() const;
    // False (and the art broken) when the model lacks one of the clips.
    [[nodiscard]] bool has_clips(std::span<const std::string_view> clips);
    void _process(double delta) override;
    void _exit_tree() override;
    // The re-pose interval now: 1 / rate for a positive rate, else `pose_interval`.
    double pose_step() const;
    // The fighter's real velocity while its physics step runs, else zero.
    Vector2 fighter_motion() const;
    // The fighter's full run speed: its own where set, else RUN_SPEED.
    static double run_pace(const combat::Runner& fighter);
    // Mounts the rifle of the fighter's weapon (the Mauser for "mauser…", else the Enfield) and its sight.
    void mount_rifle(std::string_view weapon);
    // Presents a rifle clip; in mirrored mode with a target the spine pitches the barrel onto it.
    void present_rifle(std::string_view clip, double time, std::optional<Vector2> target);
    // The tint alpha of the fighter's own art (its rig art and its sheet sprite), which keeps running.
    void set_fighter_art_alpha(float alpha);

    ObjectId runner_id;
    bool configured = false;

  private:
    std::string scope_key_;  // the prop and sight shown last ("enfield", "mauser_scoped", ...)
    // The last aimed presentation, so a repeated one computes and draws nothing.
    std::tuple<std::string, double, std::string, double, Vector2, int> last_aimed_;
    bool aimed_ = false;
};

}  // namespace qrv::models
