#include "game/rig/manual.h"

#include <map>
#include <mutex>
#include <tuple>

#include "engine/render/image_texture.h"
#include "engine/render/node2d.h"
#include "engine/render/sprite2d.h"
#include "game/rig/bone.h"
#include "game/rig/catalog.h"
#include "game/rig/rig_pictures.h"

namespace qrv::rig {

int Manual::bone_index(std::string_view bone) {
    for (int j = 0; j < JOINT_COUNT; ++j)
        if (JOINT_IDS[size_t(j)] == bone) return j;
    return -1;
}

Vector2 Manual::pivot(std::string_view bone) {
    int j = bone_index(bone);
    return j < 0 ? Vector2() : PIVOTS[size_t(j)];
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
    for (int j = 0; j < JOINT_COUNT; ++j)
        out[size_t(j)] = origin + PIVOTS[size_t(j)] - PIVOTS[ROOT];
    return out;
}

Vector2 Manual::rifle_anchor(std::string_view kind) {
    AnchorPoints defaults = Catalog::default_points(Catalog::ENFIELD_PROFILE);
    Vector2 grip = defaults.get_or("grip", Vector2());
    return RIFLE_GRIP + (defaults.get_or(kind, grip) - grip);
}

std::shared_ptr<const Image> Manual::sheet_image() {
    return RigPictures::image(ATLAS);
}

std::shared_ptr<Texture2D> Manual::part_texture(Rect2 region, bool head) {
    // Each region becomes a picture of its own, so sampling can never reach a neighbouring piece.
    // Cut once per region and kept, as the atlas itself is.
    static std::mutex lock;
    static std::map<std::tuple<float, float, float, float, bool>,
                    std::pair<std::shared_ptr<const Image>, std::shared_ptr<Texture2D>>>
        cache;
    std::shared_ptr<const Image> atlas = sheet_image();
    std::lock_guard guard(lock);
    auto key = std::make_tuple(region.position.x, region.position.y, region.size.x, region.size.y, head);
    auto it = cache.find(key);
    if (it != cache.end() && it->second.first == atlas) return it->second.second;
    Image piece = atlas->get_region(
        Rect2i(int(region.position.x), int(region.position.y), int(region.size.x), int(region.size.y)));
    if (piece.is_empty()) piece = Image(1, 1, Image::Format::RGBA8);
    if (head) piece.set_pixel(HEAD_CLEAR_PIXEL.x, HEAD_CLEAR_PIXEL.y, Color(0, 0, 0, 0));
    std::shared_ptr<Texture2D> texture = ImageTexture::create_from_image(std::move(piece));
    cache[key] = {atlas, texture};
    return texture;
}

Sprite2D* Manual::add_part(Node2D* bone, std::shared_ptr<Texture2D> texture, Vector2 corner, int depth,
                           bool mirrored, float turn) {
    auto* as_bone = dynamic_cast<Bone*>(bone);
    Vector2 bone_pivot = as_bone ? PIVOTS[size_t(as_bone->joint())] : pivot(bone->get_name());
    Vector2 size = texture ? texture->get_sizev() : Vector2();
    auto piece = std::make_unique<Sprite2D>("Part");
    piece->set_texture(std::move(texture));
    piece->set_centered(true);
    piece->set_flip_h(mirrored);
    piece->set_position(corner + size * 0.5f - bone_pivot);
    piece->set_rotation_degrees(turn);
    piece->set_z_as_relative(false);
    piece->set_z_index(depth);
    return bone->add_child(std::move(piece));
}

void Manual::attach(const PerJoint<Node2D*>& bones) {
    for (int j = 0; j < JOINT_COUNT; ++j) {
        Node2D* bone = bones[size_t(j)];
        if (!bone) continue;
        std::string_view name = JOINT_IDS[size_t(j)];
        for (const ManualPart& p : PARTS)
            if (p.bone == name)
                add_part(bone, part_texture(p.region, name == "Head"), p.corner, p.depth, p.mirrored, p.turn);
        if (j == WEAPON) {
            Sprite2D* weapon = add_part(bone, RigPictures::texture(Catalog::ENFIELD_PROFILE.texture),
                                        WEAPON_CORNER, WEAPON_DEPTH, false, 0);
            weapon->set_name("WeaponPicture");
        }
    }
}

}  // namespace qrv::rig
