#pragma once
// The forge's soldier skeleton ("ValveBiped.Bip01_*" bones with "WeaponSocket" on the right hand,
// about 1.75 m tall, facing +z with its left on +x; every rest turn is zero, so a bone's bind pose
// is its rest position) and the posing of it: a pose names where the pelvis, the feet, the hands
// and the weapon go, and two-bone reaches turn the limbs to get there.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/basis.h"
#include "engine/render3d/skeleton3d.h"

namespace qrv::forge {

class SoldierRig {
  public:
    struct Bone {
        std::string name;
        int parent;
        Vector3 offset;  // from the parent's origin (model space for the root)
    };
    static const std::vector<Bone>& bones();
    static int bone(const std::string& name);
    static Vector3 rest_position(int bone);  // model space

    // One pose. Sides: 0 left (+x), 1 right.
    struct Pose {
        Vector3 pelvis_offset;
        float pelvis_yaw = 0.0f;
        float lean = 0.0f;   // forward pitch of the spine (radians, spread over its bones)
        float twist = 0.0f;  // yaw of the spine toward the left
        float head_pitch = 0.0f;
        std::array<Vector3, 2> ankles{};      // model space
        std::array<float, 2> foot_pitch{};    // toe down is positive
        // Arms: with `hold`, the right hand takes `weapon` (the socket's place and turn) and the
        // left hand reaches `support`; without it the arms swing by `arm_swing` (forward positive)
        // with the elbows bent by `elbow_bend`.
        bool hold = false;
        Basis weapon_turn;
        // With `shouldered` the weapon's butt sits at the right shoulder plus `butt_offset`;
        // otherwise the socket stands at `weapon_position`.
        bool shouldered = false;
        Vector3 butt_offset;
        Vector3 weapon_position;
        // Where the left hand holds, in the weapon's space.
        Vector3 support_point;
        std::array<float, 2> arm_swing{};
        std::array<float, 2> elbow_bend{};
    };
    // A pose standing still with the feet under the hips.
    static Pose standing();

    SoldierRig();
    Skeleton3D& skeleton() { return *skeleton_; }
    // Puts the skeleton in the pose; the local turns and the pelvis position can then be read.
    void apply(const Pose& pose);
    // The socket's place on the right hand.
    static Transform3D socket_offset();
    // The rifle's butt and fore-end in the weapon's space.
    static constexpr Vector3 BUTT{0.02f, 0.07f, -0.28f};
    static constexpr Vector3 FORE_END{0.02f, 0.1f, 0.27f};
    // The socket's place and turn in the last pose applied (model space).
    const Transform3D& weapon() const { return weapon_; }

  private:
    void reach(int upper, int middle, int end, Vector3 target, Vector3 pole);
    void set_global_turn(int bone, const Basis& turn);
    std::unique_ptr<Skeleton3D> skeleton_;
    Transform3D weapon_;
};

}  // namespace qrv::forge
