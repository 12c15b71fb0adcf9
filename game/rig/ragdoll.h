#pragma once
// Turns a posed rig into a physics ragdoll: one capsule body per bone, pinned at the joints with turn
// limits, dropped onto a floor between two walls with a push and a spin. After every physics step the
// bodies are written back onto the bones, so the rig's pieces show the fall. The node sits in the
// rig's canvas at the top-left corner of its stage; its bodies, pins and stage are its children and
// live in that canvas's own physics space.
#include <array>
#include <memory>
#include <optional>

#include "engine/core/object_db.h"
#include "engine/core/signal.h"
#include "engine/core/transform2d.h"
#include "engine/render/node2d.h"
#include "game/rig/held_weapon.h"
#include "game/rig/joint.h"

namespace qrv {
class RigidBody2D;
class StaticBody2D;
class PinJoint2D;
class InputEvent;
}  // namespace qrv

namespace qrv::rig {

class Rig;

class Ragdoll : public Node2D {
  public:
    static constexpr uint32_t BODY_LAYER = 1u << 19;
    static constexpr uint32_t STAGE_LAYER = 1u << 20;
    static constexpr float PIN_BIAS = 0.48f;
    static constexpr float DEG = 3.14159265358979323846f / 180.0f;
    static constexpr PerJoint<float> MASSES = {0, 2.1f, 2.6f, 0.75f, 0.44f, 0.32f, 0.44f, 0.35f,
                                               0, 0.78f, 0.55f, 0.3f, 0.78f, 0.55f, 0.3f};
    static constexpr PerJoint<float> RADII = {0, 3.5f, 4.5f, 4.0f, 2.0f, 1.6f, 2.0f, 1.7f,
                                              0, 2.8f, 2.1f, 1.6f, 2.8f, 2.1f, 1.6f};
    static constexpr float ARMED_FOREARM_RADIUS = 2.5f;
    // Fixed tails in the bone's own frame; (0, 0) where the tail runs to another joint.
    static constexpr PerJoint<Vector2> TAILS = {
        {{{}, {0, 5}, {}, {1, -6}, {}, {-2, 4}, {}, {8, 1}, {}, {}, {}, {-4, 1}, {}, {}, {5, 1}}}};
    static constexpr Vector2 ATLAS_REAR_FOREARM_TAIL{6, 1};
    // The joint a limb's tail runs to, where it runs to one.
    static constexpr PerJoint<std::optional<Joint>> LIMB_TIPS = {
        std::nullopt, std::nullopt, std::nullopt, std::nullopt, REAR_FOREARM,
        std::nullopt, FOREARM,      std::nullopt, std::nullopt, REAR_SHIN,
        REAR_BOOT,    std::nullopt, SHIN,         BOOT,         std::nullopt};
    static constexpr PerJoint<float> TURN_FROM_POSE_DEGREES = {0, 0, 25, 34, 74, 0, 74, 0,
                                                               0, 34, 0, 28, 34, 0, 28};
    static constexpr Vector2 KNEE_BEND_DEGREES{-8, 75};
    static constexpr Vector2 ELBOW_BEND_DEGREES{-10, 140};
    static constexpr float MAX_LIMIT = 2.55f;

    Ragdoll();
    explicit Ragdoll(std::string name);
    ~Ragdoll() override;
    std::string_view get_class() const override { return "Ragdoll"; }

    struct GripPoints {
        Vector2 weapon;  // weapon-bone space
        Vector2 hand;    // forearm space
    };
    // Builds the stage, bodies and pins from the rig's pose and starts the fall. Must be in the tree
    // (its canvas), with the rig in the same canvas.
    void start(Rig& rig, Vector2 area, float floor_height, float motion_scale = 1.0f,
               std::optional<GripPoints> grips = std::nullopt);
    // Floor and walls for a new area.
    void fit_stage(Vector2 area, float floor_height);
    // Lab dragging: a left press grabs the nearest body within 34 px, motion moves it, release lets go.
    void drag(const InputEvent& event, const Transform2D& to_canvas);

    // After every physics step, once the bones follow the bodies.
    Signal<> pose_changed;

    // By joint; null where a joint has no body (ROOT, WEAPON) or before start.
    PerJoint<RigidBody2D*> bodies{};
    // True while no body has moved visibly since the last visible change: the picture stays as it is.
    bool is_resting() const { return resting_; }
    const HeldWeapon* held_weapon() const { return held_ ? &*held_ : nullptr; }
    Rect2 weapon_stage_bounds;
    // Lower and upper relative turn per pinned joint, radians.
    PerJoint<Vector2> limits{};
    PerJoint<bool> pinned{};

    void _physics_process(double delta) override;

    // For the lab's dragging: the body being dragged and where to.
    RigidBody2D* grabbed = nullptr;
    Vector2 grab_offset;
    Vector2 drag_target;

  private:
    void enforce_limits(double delta);
    void write_pose();

    ObjectId rig_;
    StaticBody2D* stage_ = nullptr;
    PerJoint<Vector2> centers_{};
    PerJoint<Transform2D> anchors_{};
    PerJoint<Vector2> pin_offsets_{};
    Transform2D root_anchor_;
    std::optional<HeldWeapon> held_;
    PerJoint<Transform2D> last_{};
    bool resting_ = false;
};

}  // namespace qrv::rig
