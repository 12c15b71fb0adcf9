#pragma once
// The arsenal soldier: one model that carries the nine weapons of `Gear` and shows one at a time.
// `equip` picks the weapon and arms the fighter with its figures. Each weapon is held by its grip
// class: scaled onto the class's reference weapon, the support hand on the class's fore-end and the
// forearm turned so the barrel points at the aim. The art also draws the grenade throw (a keyed
// wrist path, a counterweight arm, a small grenade in the hand) and hands the fighter the point
// where the grenade leaves the hand. It runs in pistol mode: its legs come from the pistol's
// directional strides.
#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/transform3d.h"
#include "engine/core/vector2.h"
#include "engine/core/vector3.h"
#include "game/models/arsenal_grip.h"
#include "game/models/flanders_rifle_art.h"
#include "game/models/gear.h"

namespace qrv {
class MeshInstance3D;
}

namespace qrv::models {

class zombie_player_art : public flanders_rifle_art {
  public:
    static constexpr std::string_view ARSENAL_MODEL = "assets/dev/british_trail/zombie_arsenal.glb";
    static constexpr std::string_view THROW_FINGER = "ValveBiped.Bip01_R_Finger2";
    static constexpr std::string_view HELD_GRENADE = "HeldGrenade";

    zombie_player_art();
    explicit zombie_player_art(std::string name);
    ~zombie_player_art() override;
    std::string_view get_class() const override { return "zombie_player_art"; }

    // Binds the art to the fighter and renders a first pose; an asset without a name the art needs
    // is logged and leaves the art hidden (`is_configured` false).
    void configure(combat::Runner* fighter, bool directional = true) override;
    ModelSceneRef model_scene() override;

    // Shows that weapon and arms the fighter with it; the weapon already shown changes nothing.
    void equip(int64_t stage);
    // Where the grenade leaves the hand at that throw time, in global canvas coordinates; none
    // when the fighter is not throwing.
    std::optional<Vector2> release_grenade(double time);
    bool throwing_grenade() const;

    void refresh_pose(bool moving, double speed = 0.0) override;
    std::optional<Vector2> effect_anchor(std::string_view id) const override;
    void present_prop(std::string_view held) override;

    // The hand socket's frame in skeleton space: the socket bone's pose with the prop axes.
    Transform3D class_socket() const;
    // Draws the throw pose at throw time t and gives the grenade's grip projected to the canvas.
    Vector2 render_throw_pose(double t, bool moving);

    int64_t weapon_stage = 0;
    std::map<std::string, double, std::less<>> action_lengths;
    int throw_finger = -1;
    std::vector<BonePose> carry_poses;
    double colt_interval = 0.0;
    std::vector<int> torso_bones;
    std::map<std::string, Transform3D, std::less<>> prop_fits;
    std::map<int64_t, ArsenalGrip::GripPose> class_poses;
    MeshInstance3D* held_grenade = nullptr;

  protected:
    std::span<const std::string_view> clips() const override;
    void _process(double delta) override;
    // The weapon's locomotion (or idle) pose: its family's run for the arms and weapon, the
    // directional stride for the legs, the torso weighted by the direction of travel.
    void sample_locomotion(bool moving);
    bool arsenal_ready() const { return arsenal_ready_; }

  private:
    bool is_torso(int bone) const;
    std::string family() const;
    void weapon_pose(bool moving);
    void apply_class_pose(double blend);
    void throw_step(double delta);

    // Each weapon's markers by item key: muzzle, ejection, support, barrel rear (prop space).
    std::map<std::string, std::array<std::optional<Vector3>, 4>, std::less<>> markers_;
    bool arsenal_ready_ = false;
    bool was_throwing_ = false;
};

}  // namespace qrv::models
