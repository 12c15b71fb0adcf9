#pragma once
// The side-view cut-out soldier: fifteen bones in a fixed tree, each carrying flat picture pieces.
// Units are art pixels; the soldier faces +x, y grows downward, angles are degrees clockwise on
// screen. Rig space is the node's own frame; its origin is the root bone's pivot.
//
// Skin 1 (MANUAL_ENFIELD, the British soldier the game uses) is dressed from the parts atlas; skins
// 2 and 3 (the German soldiers of the animation lab) are cut from the first cell of a sprite sheet,
// one layer per joint.
//
// Child order, which users rely on: on the parts-atlas skin a bone's child bones come first (in
// joint order), then its pieces in table order — the weapon picture is the first child of WEAPON,
// the head picture the first child of HEAD, the far sleeve the first and the far glove the last
// child of REAR_FOREARM, the torso the second-to-last and the prone torso the last child of SPINE.
// On a cut skin a bone's one layer piece comes before its child bones. Every piece draws at an
// absolute depth; equal depths draw in tree order.
#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/rect2.h"
#include "engine/core/transform2d.h"
#include "engine/render/image.h"
#include "engine/render/node2d.h"
#include "engine/render/sprite2d.h"
#include "game/rig/bone.h"
#include "game/rig/joint.h"
#include "game/rig/manual.h"

namespace qrv::rig {

class RigPictures;

class Rig : public Node2D {
  public:
    using Joint = rig::Joint;
    static constexpr int MANUAL_ENFIELD = 1;
    static constexpr int SKIN_COUNT = 4;
    static constexpr std::array<std::string_view, SKIN_COUNT> SKIN_IDS = {"", "british", "mg08", "mauser"};
    static constexpr std::array<std::string_view, SKIN_COUNT> SKIN_NAMES = {
        "", "Британец", "Немец · MG 08/15", "Немец · Mauser"};
    // The picture each skin is dressed from.
    static constexpr std::array<std::string_view, SKIN_COUNT> SKIN_SHEETS = {
        "", Manual::ATLAS, "assets/qrv/ger/hand_mg/ger_sold_stay_shoot.png",
        "assets/qrv/ger/ger_sold_stay_shoot.png"};

    static constexpr PerJoint<std::optional<Joint>> PARENTS = rig::PARENTS;
    static constexpr PerJoint<std::string_view> JOINT_IDS = rig::JOINT_IDS;
    static constexpr PerJoint<std::string_view> JOINT_NAMES = rig::JOINT_NAMES;
    static constexpr PerJoint<int> DEPTHS = rig::DEPTHS;
    static constexpr Vector2 ORIGIN = rig::ORIGIN;
    static constexpr int CELL_SIZE = rig::CELL_SIZE;

    // Outlines of the layer cutter, in frame space.
    static constexpr std::array<Vector2, 6> HEAD_OUTLINE = {
        {{49, 49}, {68, 49}, {68, 61}, {64, 67}, {56, 66}, {50, 63}}};
    static constexpr std::array<Vector2, 6> RIFLE_OUTLINE = {
        {{63, 64}, {102, 59}, {103, 73}, {69, 74}, {69, 71}, {62, 71}}};
    static constexpr std::array<Vector2, 6> MG_OUTLINE = {
        {{63, 70}, {102, 69}, {103, 91}, {69, 91}, {69, 78}, {62, 75}}};

    Rig();
    explicit Rig(std::string name);
    // Dressed from `pictures`, which outlives the rig; a rig built without one dresses from its
    // game's store once it is in a game's tree, and otherwise from a store of its own.
    explicit Rig(RigPictures& pictures, std::string name = "Rig");
    ~Rig() override;
    std::string_view get_class() const override { return "Rig"; }

    // The bones in joint order (empty before the first assembly); joint() picks one.
    std::vector<Bone*> joints;
    // The skeleton node "Skeleton", parent of the root bone.
    Node2D* skeleton = nullptr;
    bool uses_manual_parts = false;
    // The hidden prone torso piece of the parts-atlas skin; null on other skins.
    Sprite2D* enfield_prone_torso = nullptr;

    int skin() const { return skin_; }
    bool is_assembled() const { return joints.size() == size_t(JOINT_COUNT); }
    Bone* joint(Joint j) const { return is_assembled() ? joints[size_t(index(j))] : nullptr; }

    // (Re)builds the skeleton for skin 1 to 3, freeing the old one with every piece under it. False
    // (and nothing changed) for another skin number.
    bool assemble(int skin);
    // Fits the parts-atlas skin to the poses measured on the sprite sheets: the torso 4 pixels
    // shorter at the bottom when enabled, the prone torso instead of the torso when prone, the far
    // glove under the torso when enabled. No effect on other skins.
    void fit_enfield_art_to_qrv(bool enabled, bool prone);
    // A hidden, not centred piece showing a region of a sheet (never sampling outside it), appended
    // as the joint's last child at that absolute depth. Null before assembly.
    Sprite2D* enfield_pose_part(Joint joint, const std::shared_ptr<Texture2D>& sheet, Rect2 region,
                                int depth);

    // The rest offsets of the bones (the parts-atlas skin's before the first assembly).
    PerJoint<Vector2> rest_offsets() const;
    // A bone's transform in rig space.
    Transform2D rig_transform(Joint joint) const;

    // The standard pivot column in joint order: the rifle or the machine-gun geometry.
    static PerJoint<Vector2> standard_pivots(bool rifle);
    // Rest offsets that pivots give: each pivot minus its parent's (the root's minus ORIGIN).
    static PerJoint<Vector2> offsets_of(const PerJoint<Vector2>& pivots);
    // The fifteen layers of a cut skin, one 128 x 128 picture per joint.
    static std::vector<Image> cut_sprite(RigPictures& pictures, int skin);
    // The joint a pixel centre of a sheet cell belongs to.
    static Joint pixel_joint(Vector2 point, std::span<const Vector2> head, std::span<const Vector2> weapon,
                             bool rifle);

    // The store this rig is dressed from (see the constructors).
    RigPictures& pictures() const;

  private:
    void free_skeleton();

    mutable RigPictures* pictures_ = nullptr;
    mutable std::unique_ptr<RigPictures> own_pictures_;

    int skin_ = 0;
};

}  // namespace qrv::rig
