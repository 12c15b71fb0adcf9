#pragma once
// Makes a model soldier fall dead without a death clip: bends the standing pose the caller sampled
// into one of three falls by a fall phase from 0 (standing) to 1 (lying). The hips travel and tip
// by keyed curves, the chest twists, the neck and head nod and recoil, feet and hands reach their
// resting places through a two-bone limb solver, and the model is lifted wherever a body part
// would sink below the ground. The result depends only on the variant, the phase and the sampled
// pose, so every peer shows the same body.
#include <array>
#include <map>

#include "engine/core/transform3d.h"
#include "engine/core/vector3.h"

namespace qrv::models {

class live_soldier;

class DeathPose {
  public:
    static constexpr int VARIANTS = 3;
    using Keys = std::array<Vector3, 7>;
    static const std::array<Keys, VARIANTS> HIP_TRAVEL;
    static const std::array<Keys, VARIANTS> HIP_ANGLES;
    static const std::array<Keys, VARIANTS> CHEST_ANGLES;
    static const std::array<std::array<Vector3, 2>, VARIANTS> ANKLE_SETTLE;
    static const std::array<std::array<Vector3, 2>, VARIANTS> WRIST_CONTACT;
    static const std::array<std::array<Vector3, 2>, VARIANTS> WRIST_REST;

    // The soldier must be set up; a skeleton missing a bone of the fall is logged and the fall
    // then does nothing.
    explicit DeathPose(live_soldier& art);
    bool is_ready() const { return ready_; }

    // Bends the pose on the skeleton now and lifts the model root. Renders nothing.
    void pose_death(int variant, double phase);

    // The uniform Catmull-Rom curve through the keys at phase p (0 to 1).
    static Vector3 fall_key(const Keys& keys, double phase);
    // Turns the upper and middle bones so the end bone reaches `target` (model space), bending
    // toward `pole` by `pole_weight`. A degenerate limb or reach leaves the limb as it is.
    void solve_limb(int upper, int middle, int end, Vector3 target, Vector3 pole, double pole_weight);
    // The lowest point of the contact spheres in the view's world (ground at height 0).
    double lowest_contact() const;

    // A bone's pose in the model root's frame, and writing one back.
    Transform3D model_pose(int bone) const;
    void set_model_pose(int bone, const Transform3D& pose);

    int pelvis = -1, spine = -1, neck = -1, head = -1;
    struct Limb {
        int upper = -1, middle = -1, end = -1;
    };
    std::array<Limb, 2> arms, legs;  // left, right
    std::map<int, double> contacts;  // bone -> radius (metres)

  private:
    live_soldier& art_;
    bool ready_ = false;
};

}  // namespace qrv::models
