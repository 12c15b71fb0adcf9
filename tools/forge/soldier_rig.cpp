/*
 * Builds one fixed bone list and poses a skeleton made from it. The constructor copies the list
 * into the skeleton in order, so the index that a name lookup returns serves both. Applying a pose
 * starts from rest and works outward: pelvis, spine and head first, then legs, then arms, because
 * each limb solve reads the global place its parents have already reached. Limbs are solved as
 * two-bone triangles, after which feet and held hands get their turn set in model space.
 */
#include "tools/forge/soldier_rig.h"

#include <cmath>

namespace qrv::forge {

namespace {

// The turn that carries one direction onto another, with its angle from the sine and cosine
// together. Parallel or opposite inputs give no usable axis, so they get the default basis.
Basis arc(Vector3 from, Vector3 to) {
    from = from.normalized();
    to = to.normalized();
    const Vector3 axis = from.cross(to);
    const float s = axis.length(), c = from.dot(to);
    if (s < 1e-7f) return {};
    return Basis(axis / s, std::atan2(s, c));
}

}  // namespace

// Built once on first use. A parent must be added before its children, since the lookup searches
// only the bones already in the list.
const std::vector<SoldierRig::Bone>& SoldierRig::bones() {
    static const std::vector<Bone> list = [] {
        std::vector<Bone> b;
        auto add = [&](const std::string& name, const std::string& parent, Vector3 offset) {
            int p = -1;
            // A parent name that isn't found leaves -1, which marks the root and ends the walk in
            // rest_position.
            for (size_t i = 0; i < b.size(); ++i)
                if (b[i].name == parent) p = int(i);
            b.push_back({name, p, offset});
        };
        add("ValveBiped.Bip01_Pelvis", "", {0, 0.92f, 0});
        add("ValveBiped.Bip01_Spine", "ValveBiped.Bip01_Pelvis", {0, 0.07f, 0});
        add("ValveBiped.Bip01_Spine1", "ValveBiped.Bip01_Spine", {0, 0.1f, 0});
        add("ValveBiped.Bip01_Spine2", "ValveBiped.Bip01_Spine1", {0, 0.1f, 0});
        add("ValveBiped.Bip01_Spine4", "ValveBiped.Bip01_Spine2", {0, 0.12f, 0});
        add("ValveBiped.Bip01_Neck1", "ValveBiped.Bip01_Spine4", {0, 0.15f, 0.0f});
        add("ValveBiped.Bip01_Head1", "ValveBiped.Bip01_Neck1", {0, 0.08f, 0.01f});
        for (int side = 0; side < 2; ++side) {
            const float x = side == 0 ? 1.0f : -1.0f;
            const std::string s = side == 0 ? "L" : "R";
            auto n = [&](const char* part) { return "ValveBiped.Bip01_" + s + "_" + part; };
            add(n("Clavicle"), "ValveBiped.Bip01_Spine4", {0.03f * x, 0.1f, 0});
            add(n("UpperArm"), n("Clavicle"), {0.15f * x, 0, 0});
            add(n("Forearm"), n("UpperArm"), {0, -0.28f, 0});
            add(n("Hand"), n("Forearm"), {0, -0.25f, 0});
            add(n("Finger1"), n("Hand"), {-0.02f * x, -0.04f, 0.03f});
            add(n("Finger11"), n("Finger1"), {0, -0.03f, 0.01f});
            add(n("Finger2"), n("Hand"), {0, -0.09f, 0.0f});
            add(n("Thigh"), "ValveBiped.Bip01_Pelvis", {0.1f * x, -0.04f, 0});
            add(n("Calf"), n("Thigh"), {0, -0.42f, 0});
            add(n("Foot"), n("Calf"), {0, -0.38f, 0});
            add(n("Toe0"), n("Foot"), {0, -0.05f, 0.12f});
        }
        add("WeaponSocket", "ValveBiped.Bip01_R_Hand", {0, -0.06f, 0.02f});
        return b;
    }();
    return list;
}

// Returns -1 for an unknown name. Most callers use the result as an index straight away, so the
// names here and in the list must match exactly.
int SoldierRig::bone(const std::string& name) {
    const std::vector<Bone>& b = bones();
    for (size_t i = 0; i < b.size(); ++i)
        if (name == b[i].name) return int(i);
    return -1;
}

// Summing offsets up to the root is enough because no bone is turned at rest. The left foot comes
// to x 0.1 and y 0.92 - 0.04 - 0.42 - 0.38 = 0.08.
Vector3 SoldierRig::rest_position(int bone) {
    Vector3 p;
    for (int b = bone; b >= 0; b = bones()[size_t(b)].parent) p += bones()[size_t(b)].offset;
    return p;
}

Transform3D SoldierRig::socket_offset() {
    return Transform3D({}, bones()[size_t(bone("WeaponSocket"))].offset);
}

SoldierRig::SoldierRig() : skeleton_(std::make_unique<Skeleton3D>("Skeleton3D")) {
    for (const Bone& b : bones()) (void)skeleton_->add_bone(b.name, b.parent, Transform3D({}, b.offset));
}

SoldierRig::Pose SoldierRig::standing() {
    Pose p;
    for (int side = 0; side < 2; ++side) {
        const Vector3 foot = rest_position(bone(side == 0 ? "ValveBiped.Bip01_L_Foot" : "ValveBiped.Bip01_R_Foot"));
        p.ankles[size_t(side)] = foot;
    }
    return p;
}

// Replaces the bone's model-space turn but keeps its origin, so the place a reach has just found
// is not disturbed.
void SoldierRig::set_global_turn(int b, const Basis& turn) {
    const Transform3D g = skeleton_->get_bone_global_pose(b);
    skeleton_->set_bone_global_pose(b, Transform3D(turn, g.origin));
}

// Turns the upper and middle bones so that the end bone lands on the target, with the middle joint
// bending toward the pole direction.
void SoldierRig::reach(int upper, int middle, int end, Vector3 target, Vector3 pole) {
    Skeleton3D& s = *skeleton_;
    const Vector3 pu = s.get_bone_global_pose(upper).origin, pm = s.get_bone_global_pose(middle).origin,
                  pe = s.get_bone_global_pose(end).origin;
    const float l1 = (pm - pu).length(), l2 = (pe - pm).length();
    const Vector3 to = target - pu;
    // Keeps the triangle from going flat. A target out of range is approached along the same line:
    // thigh 0.42 and calf 0.38 reach at most 0.799.
    const float d = std::clamp(to.length(), std::abs(l1 - l2) + 0.001f, l1 + l2 - 0.001f);
    const Vector3 axis = to.normalized();
    // Only the part of the pole square to the limb's line can steer the bend; if almost nothing is
    // left, +z is used.
    Vector3 bend = pole - axis * pole.dot(axis);
    bend = bend.length_squared() > 1e-8f ? bend.normalized() : Vector3{0, 0, 1};
    // Law of cosines: how far along the line the middle joint sits, then its height off it. With
    // 0.42, 0.38 and 0.799 that is about 0.42 along and 0.02 out.
    const float along = (l1 * l1 - l2 * l2 + d * d) / (2 * d);
    const float h = std::sqrt(std::max(0.0f, l1 * l1 - along * along));
    const Vector3 elbow = pu + axis * along + bend * h, tip = pu + axis * d;
    const Transform3D gu = s.get_bone_global_pose(upper);
    s.set_bone_global_pose(upper, Transform3D(arc(pm - pu, elbow - pu) * gu.basis, pu));
    const Transform3D gm = s.get_bone_global_pose(middle);
    // Turning the upper bone has moved the end bone, so its place is read again before the middle
    // bone is aimed.
    const Vector3 pe2 = s.get_bone_global_pose(end).origin;
    s.set_bone_global_pose(middle, Transform3D(arc(pe2 - gm.origin, tip - gm.origin) * gm.basis, gm.origin));
}

void SoldierRig::apply(const Pose& pose) {
    Skeleton3D& s = *skeleton_;
    // Clears the previous pose, so bones that this one doesn't set return to rest.
    s.reset_bone_poses();
    const int pelvis = bone("ValveBiped.Bip01_Pelvis");
    s.set_bone_pose_position(pelvis, rest_position(pelvis) + pose.pelvis_offset);
    s.set_bone_pose_rotation(pelvis, Quaternion({0, 1, 0}, pose.pelvis_yaw));
    const char* spine[] = {"ValveBiped.Bip01_Spine", "ValveBiped.Bip01_Spine1", "ValveBiped.Bip01_Spine2",
                           "ValveBiped.Bip01_Spine4"};
    // Each of the four bones takes a quarter, so a lean of 0.4 turns each by 0.1.
    for (const char* name : spine)
        s.set_bone_pose_rotation(bone(name),
                                 Quaternion({1, 0, 0}, pose.lean / 4) * Quaternion({0, 1, 0}, pose.twist / 4));
    // The head keeps looking ahead whatever the spine does.
    s.set_bone_pose_rotation(bone("ValveBiped.Bip01_Neck1"), Quaternion({1, 0, 0}, -pose.lean * 0.6f));
    s.set_bone_pose_rotation(bone("ValveBiped.Bip01_Head1"), Quaternion({1, 0, 0}, pose.head_pitch));
    for (int side = 0; side < 2; ++side) {
        const std::string p = side == 0 ? "ValveBiped.Bip01_L_" : "ValveBiped.Bip01_R_";
        const float x = side == 0 ? 1.0f : -1.0f;
        reach(bone(p + "Thigh"), bone(p + "Calf"), bone(p + "Foot"), pose.ankles[size_t(side)], {0.05f * x, 0, 1});
        // Set after the reach, so the foot's pitch doesn't depend on how the shin ended up.
        set_global_turn(bone(p + "Foot"), Basis({1, 0, 0}, pose.foot_pitch[size_t(side)]));
    }
    if (pose.hold) {
        Transform3D weapon(pose.weapon_turn, pose.weapon_position);
        if (pose.shouldered) {
            const Vector3 shoulder = s.get_bone_global_pose(bone("ValveBiped.Bip01_R_UpperArm")).origin;
            // Solves for the origin that puts the turned butt exactly at the shoulder plus its
            // offset.
            weapon.origin = shoulder + pose.butt_offset - pose.weapon_turn.xform(BUTT);
        }
        weapon_ = weapon;
        // The right hand carries the socket, so the hand sits at weapon × socket⁻¹.
        const Transform3D hand = weapon * socket_offset().affine_inverse();
        reach(bone("ValveBiped.Bip01_R_UpperArm"), bone("ValveBiped.Bip01_R_Forearm"), bone("ValveBiped.Bip01_R_Hand"),
              hand.origin, {-0.6f, -0.7f, -0.3f});
        set_global_turn(bone("ValveBiped.Bip01_R_Hand"), hand.basis);
        reach(bone("ValveBiped.Bip01_L_UpperArm"), bone("ValveBiped.Bip01_L_Forearm"), bone("ValveBiped.Bip01_L_Hand"),
              weapon.xform(pose.support_point), {0.6f, -0.8f, -0.1f});
        set_global_turn(bone("ValveBiped.Bip01_L_Hand"), pose.weapon_turn * Basis({0, 0, 1}, 1.2f));
    } else {
        for (int side = 0; side < 2; ++side) {
            const std::string p = side == 0 ? "ValveBiped.Bip01_L_" : "ValveBiped.Bip01_R_";
            const float x = side == 0 ? 1.0f : -1.0f;
            // The arm hangs along -y, so a negative turn about x swings it forward; the small turn
            // about z holds it slightly out from the body on either side.
            s.set_bone_pose_rotation(bone(p + "UpperArm"), Quaternion({1, 0, 0}, -pose.arm_swing[size_t(side)]) *
                                                                Quaternion({0, 0, 1}, 0.08f * x));
            s.set_bone_pose_rotation(bone(p + "Forearm"), Quaternion({1, 0, 0}, -pose.elbow_bend[size_t(side)]));
        }
    }
    s.force_update_all_bone_transforms();
}

}  // namespace qrv::forge
