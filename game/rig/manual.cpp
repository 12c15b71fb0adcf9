/*
 * Dresses the rig's bones with pieces cut from the parts atlas and with the rifle picture, and
 * converts atlas pivots to other origins. For each bone present, attach finds its rows in PARTS,
 * cuts each region through RigPictures and hands it to add_part, which converts the atlas corner
 * into a position relative to the bone's pivot.
 */
#include "game/rig/manual.h"

#include <optional>

#include "engine/render/image_texture.h"
#include "engine/render/node2d.h"
#include "engine/render/sprite2d.h"
#include "game/rig/bone.h"
#include "game/rig/catalog.h"
#include "game/rig/rig_pictures.h"

namespace qrv::rig {

Vector2 Manual::pivot(std::string_view bone) {
    std::optional<Joint> j = joint_named(bone);
    // An unknown name gives (0, 0), which the list version of pivots then offsets like any real
    // pivot.
    return j ? PIVOTS[*j] : Vector2();
}

std::vector<Vector2> Manual::pivots(const std::vector<std::string_view>& bones, Vector2 origin) {
    std::vector<Vector2> out;
    out.reserve(bones.size());
    for (std::string_view b : bones)
        out.push_back(origin + pivot(b) - PIVOTS[ROOT]);
    return out;
}

PerJoint<Vector2> Manual::pivots(Vector2 origin) {
    PerJoint<Vector2> out;
    for (Joint j : ALL_JOINTS)
        out[j] = origin + PIVOTS[j] - PIVOTS[ROOT];
    return out;
}

Vector2 Manual::rifle_anchor(std::string_view kind) {
    AnchorPoints defaults = Catalog::default_points(Catalog::ENFIELD_PROFILE);
    Vector2 grip = defaults.get_or("grip", Vector2());
    // A missing kind falls back to the grip itself, so the difference vanishes and RIFLE_GRIP is
    // returned.
    return RIFLE_GRIP + (defaults.get_or(kind, grip) - grip);
}

std::shared_ptr<const Image> Manual::sheet_image(RigPictures& pictures) {
    return pictures.image(ATLAS);
}

std::shared_ptr<Texture2D> Manual::part_texture(RigPictures& pictures, Rect2 region, bool head) {
    // Each region becomes a picture of its own, so sampling can never reach a neighbouring piece.
    return pictures.cut(ATLAS,
                        Rect2i(int(region.position.x), int(region.position.y), int(region.size.x),
                               int(region.size.y)),
                        head ? std::optional<Vector2i>(HEAD_CLEAR_PIXEL) : std::nullopt);
}

Sprite2D* Manual::add_part(Node2D* bone, std::shared_ptr<Texture2D> texture, Vector2 corner, int depth,
                           bool mirrored, float turn) {
    auto* as_bone = dynamic_cast<Bone*>(bone);
    Vector2 bone_pivot = as_bone ? PIVOTS[as_bone->joint()] : pivot(bone->get_name());
    Vector2 size = texture ? texture->get_sizev() : Vector2();
    auto piece = std::make_unique<Sprite2D>("Part");
    piece->set_texture(std::move(texture));
    piece->set_centered(true);
    piece->set_flip_h(mirrored);
    // A centred sprite is placed by its middle, hence the half size. The rifle's corner (7, 157)
    // less the weapon pivot (23, 163) puts its top-left at (-16, -6) on the bone.
    piece->set_position(corner + size * 0.5f - bone_pivot);
    piece->set_rotation_degrees(turn);
    // Depths are compared across the whole body, so a parent's depth must not be added in.
    piece->set_z_as_relative(false);
    piece->set_z_index(depth);
    return bone->add_child(std::move(piece));
}

void Manual::attach(RigPictures& pictures, const PerJoint<Node2D*>& bones) {
    for (Joint j : ALL_JOINTS) {
        Node2D* bone = bones[j];
        if (!bone) continue;
        std::string_view name = JOINT_IDS[j];
        // The scan does not stop at the first match, because a bone may own several pieces:
        // RearForearm has two, at depths 2 and 8.
        for (const ManualPart& p : PARTS)
            if (p.bone == name)
                add_part(bone, part_texture(pictures, p.region, name == "Head"), p.corner, p.depth, p.mirrored, p.turn);
        if (j == WEAPON) {
            Sprite2D* weapon = add_part(bone, pictures.texture(Catalog::ENFIELD_PROFILE.texture),
                                        WEAPON_CORNER, WEAPON_DEPTH, false, 0);
            weapon->set_name("WeaponPicture");
        }
    }
}

}  // namespace qrv::rig
