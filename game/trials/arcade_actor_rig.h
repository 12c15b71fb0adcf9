#pragma once
// A self-contained marching soldier, an officer with the revolver or a rifleman, drawn from its own
// small offscreen view of a bone rig: a walk cycle, a firing pose and a backward fall. It renders its
// view only on request, at most 30 times a second and never while off screen, and a settled fall
// renders nothing more: a cheap stand-alone marcher for any scene that wants one.
#include <cstdint>

#include "engine/render/sprite2d.h"
#include "game/rig/anchor_points.h"
#include "game/rig/rig_clip.h"

namespace qrv {
class SubViewport;
}
namespace qrv::rig {
class Rig;
}

namespace qrv::trials {

class arcade_actor_rig : public Sprite2D {
  public:
    static constexpr Vector2 FLOOR{42.0f, 50.0f};
    static constexpr Vector2i VIEW_SIZE{96, 64};
    static constexpr double STRIDE_SECONDS = 0.49;
    static constexpr double POSE_INTERVAL = 1.0 / 30.0;
    static constexpr double FALL_SECONDS = 0.42;

    arcade_actor_rig(bool is_officer, double phase);
    std::string_view get_class() const override { return "arcade_actor_rig"; }

    // Moves the walk or the fall on and renders when needed.
    void advance(double delta, bool firing, bool downed, bool on_screen);
    // Renders the firing pose; the muzzle relative to the feet point, in art pixels.
    Vector2 shot_muzzle();

    bool officer = false;
    double stride_time = 0.0;
    double fall_time = 0.0;
    double next_frame = 0.0;
    bool fired = false;
    bool settled = false;

    // Looking in: renders asked of the view, and the weapon's last mount (view pixels, degrees).
    int64_t get_renders() const { return renders_; }
    Vector2 mount_grip() const { return mount_grip_; }
    float mount_angle() const { return mount_angle_; }
    rig::Rig* get_rig() const { return rig_; }

  protected:
    void _enter_tree() override;

  private:
    void render(bool firing);
    void rifle_pose(float swing);
    void sidearm_pose(float swing, bool firing);
    // The weapon bone placed so its grip anchor lies on `grip` at `angle` degrees.
    Transform2D mount(Vector2 grip, float angle);

    SubViewport* view_ = nullptr;
    rig::Rig* rig_ = nullptr;
    rig::RigClip walk_;
    rig::AnchorPoints points_;
    int64_t renders_ = 0;
    Vector2 mount_grip_;
    float mount_angle_ = 0.0f;
};

}  // namespace qrv::trials
