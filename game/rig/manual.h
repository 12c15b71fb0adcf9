#pragma once
// The parts-atlas table of the British soldier: where each picture piece of the hand-made parts
// atlas sits on its bone, and where the rifle picture sits on the weapon bone.
//
// Atlas space is the frame the atlas was laid out in; its root pivot is PIVOTS[ROOT] (23, 181), so
// an atlas point p lies at p - (23, 181) in rig space.
#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/rect2.h"
#include "engine/core/vector2.h"
#include "engine/render/image.h"
#include "game/rig/joint.h"

namespace qrv {
class Node2D;
class Sprite2D;
class Texture2D;
}  // namespace qrv

namespace qrv::rig {

class RigPictures;

struct ManualPart {
    std::string_view bone;
    Rect2 region;    // in the atlas picture
    Vector2 corner;  // top-left in atlas space
    int depth;
    bool mirrored;
    float turn;  // degrees, about the piece's centre
};

class Manual {
  public:
    Manual() = delete;

    static constexpr std::string_view ATLAS = "assets/qrv/uk/rifle/enfield_manual_parts.png";
    // The point of weapon-bone space on which a held weapon's grip anchor sits.
    static constexpr Vector2 RIFLE_GRIP{-1, 2};

    // Bone pivots in atlas space, by joint.
    static constexpr PerJoint<Vector2> PIVOTS = {{{{23, 181},
                                                   {24, 167},
                                                   {21, 156},
                                                   {26, 155},
                                                   {26, 155},
                                                   {26, 161},
                                                   {19, 155},
                                                   {15, 161},
                                                   {23, 163},
                                                   {21, 167},
                                                   {17, 173},
                                                   {15, 178},
                                                   {27, 167},
                                                   {29, 172},
                                                   {30, 178}}}};

    // The atlas pieces in dressing order; "Root", "Pelvis" and "Weapon" have none.
    static constexpr std::array<ManualPart, 13> PARTS = {{
        {"Spine", {123, 111, 17, 18}, {13, 152}, 4, true, 0},
        {"Head", {102, 85, 15, 14}, {19, 143}, 9, true, 0},
        {"RearArm", {78, 114, 9, 6}, {22, 154}, 1, false, 0},
        {"RearForearm", {78, 124, 6, 8}, {22, 160}, 2, false, 0},
        {"RearForearm", {84, 124, 6, 8}, {28, 157}, 8, false, 0},
        {"Arm", {78, 114, 9, 6}, {13, 154}, 6, false, 0},
        {"Forearm", {78, 124, 12, 8}, {13, 160}, 7, false, 0},
        {"RearThigh", {101, 143, 11, 6}, {13.5f, 166.5f}, 1, false, -44},
        {"RearShin", {99, 151, 10, 6}, {11, 172}, 2, false, 20},
        {"RearBoot", {99, 156, 10, 4}, {11, 177}, 3, false, 0},
        {"Thigh", {101, 143, 11, 6}, {24, 166}, 2, true, 0},
        {"Shin", {99, 151, 10, 6}, {27, 172}, 3, true, 0},
        {"Boot", {99, 156, 10, 4}, {27, 177}, 4, true, 0},
    }};

    // The weapon bone's piece: the catalog's Enfield profile, its default grip (15, 8) on RIFLE_GRIP,
    // so its top-left lies on PIVOTS[WEAPON] + RIFLE_GRIP - grip.
    static constexpr Vector2 WEAPON_CORNER{7, 157};
    static constexpr int WEAPON_DEPTH = 5;

    // The prone torso, cut from the first frame of the prone rifle sheet and hung on the spine by
    // its top-left corner, turned about that corner.
    static constexpr std::string_view PRONE_SHEET = "assets/qrv/uk/rifle/uk_sold_lying_shoot.png";
    static constexpr Rect2 PRONE_TORSO_REGION{46, 74, 14, 18};
    static constexpr Vector2 PRONE_TORSO_CORNER{-7, 11};
    static constexpr float PRONE_TORSO_TURN = -90;
    static constexpr int PRONE_TORSO_DEPTH = 4;

    // The head piece is cut from the atlas with this pixel of its region made transparent.
    static constexpr Vector2i HEAD_CLEAR_PIXEL{8, 0};

    static Vector2 pivot(std::string_view bone);

    // For each bone name: origin + PIVOTS[name] - PIVOTS[ROOT].
    static std::vector<Vector2> pivots(const std::vector<std::string_view>& bones, Vector2 origin);
    static PerJoint<Vector2> pivots(Vector2 origin);

    // An anchor of the Enfield profile in weapon-bone space: RIFLE_GRIP + (default anchor - default
    // grip). Always the catalog defaults, never saved overrides; (0, 0) + RIFLE_GRIP for a kind the
    // Enfield lacks.
    static Vector2 rifle_anchor(std::string_view kind);

    // The atlas image as 8-bit RGBA (a transparent placeholder when it cannot be read).
    static std::shared_ptr<const Image> sheet_image(RigPictures& pictures);
    // A region of the atlas that never samples outside itself. The head is a separate picture cut
    // from the atlas with HEAD_CLEAR_PIXEL made transparent.
    static std::shared_ptr<Texture2D> part_texture(RigPictures& pictures, Rect2 region, bool head);

    // Dresses the bones of a freshly assembled rig with the atlas pieces and the Enfield picture.
    static void attach(RigPictures& pictures, const PerJoint<Node2D*>& bones);
    // A centred piece whose unturned top-left lies on the atlas corner, flipped when mirrored,
    // turned about its centre, drawn at that absolute depth; appended as the bone's last child.
    static Sprite2D* add_part(Node2D* bone, std::shared_ptr<Texture2D> texture, Vector2 corner, int depth,
                              bool mirrored, float turn);
};

}  // namespace qrv::rig
