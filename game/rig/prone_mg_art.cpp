/*
 * Cuts a cloth patch by polygon and pins it to the spine, and swaps the far forearm's sprites for
 * one atlas piece. attach goes through shoulder_cloth and the pose and pinning helpers of Parts,
 * while attach_forearm adds its sprite straight to the bone. attach_forearm and detach_forearm
 * work as a pair: the ids of the hidden sprites travel as metadata on the replacement, so no state
 * is kept here.
 */
#include "game/rig/prone_mg_art.h"

#include "engine/core/geometry2d.h"
#include "engine/render/image_texture.h"
#include "engine/render/sprite2d.h"
#include "game/rig/manual.h"
#include "game/rig/parts.h"
#include "game/rig/prone_mg.h"
#include "game/rig/rifle.h"
#include "game/rig/rig.h"
#include "game/rig/rig_pictures.h"

namespace qrv::rig {

Image ProneMGArt::shoulder_cloth(const Image& sheet) {
    Image cloth(SHOULDER_REGION.size.x, SHOULDER_REGION.size.y, Image::Format::RGBA8);
    for (int y = 0; y < SHOULDER_REGION.size.y; ++y)
        for (int x = 0; x < SHOULDER_REGION.size.x; ++x) {
            const int sx = SHOULDER_REGION.position.x + x, sy = SHOULDER_REGION.position.y + y;
            if (sx >= sheet.get_width() || sy >= sheet.get_height()) continue;
            // Tested at the pixel's centre; pixels outside the outline or the sheet are left as
            // the new image had them.
            if (!Geometry2D::is_point_in_polygon(Vector2(float(sx) + 0.5f, float(sy) + 0.5f),
                                                 SHOULDER_OUTLINE))
                continue;
            cloth.set_pixel(x, y, sheet.get_pixel(sx, sy));
        }
    return cloth;
}

Sprite2D* ProneMGArt::attach(Rig& rig) {
    if (!rig.uses_manual_parts || !rig.is_assembled()) return nullptr;
    Image cloth = shoulder_cloth(*rig.pictures().image(ProneMG::LEWIS_REFERENCE));
    std::vector<ClipKey> keys = Rifle::keys(rig, ProneMG::BODY_REFERENCE);
    // The cloth is placed against the spine as the first key poses it, not as the rig stands now,
    // so its place does not depend on the pose at the time of the call.
    PerJoint<Transform2D> pose = Parts::pose_transforms(rig, keys.front());
    Sprite2D* piece = Parts::add_piece(rig.joint(SPINE), cloth, Vector2(SHOULDER_REGION.position),
                                       pose[SPINE], CLOTH_DEPTH);
    if (piece) piece->set_name("ProneShoulderCloth");
    return piece;
}

Sprite2D* ProneMGArt::attach_forearm(Rig& rig) {
    Bone* bone = rig.joint(REAR_FOREARM);
    if (!bone || !rig.uses_manual_parts) return nullptr;
    Array hidden;
    for (int i = 0; i < bone->get_child_count(); ++i) {
        auto* s = dynamic_cast<Sprite2D*>(bone->get_child(i));
        // Sprites already hidden stay out of the list, so detaching does not reveal them.
        if (!s || !s->is_visible()) continue;
        s->hide();
        hidden.push_back(Variant(int64_t(s->get_instance_id().id)));
    }
    auto piece = std::make_unique<Sprite2D>(std::string(FOREARM_NAME));
    piece->set_texture(Manual::part_texture(rig.pictures(), FOREARM_REGION, false));
    piece->set_centered(false);
    piece->set_position(FOREARM_CORNER);
    piece->set_z_as_relative(false);
    piece->set_z_index(FOREARM_DEPTH);
    piece->set_meta(HIDDEN_META, Variant(std::move(hidden)));
    return bone->add_child(std::move(piece));
}

void ProneMGArt::detach_forearm(Sprite2D* sprite) {
    if (!sprite) return;
    // Read before remove_piece, which frees the sprite and its metadata with it.
    Array hidden = sprite->get_meta(HIDDEN_META, Variant()).as_array();
    Parts::remove_piece(sprite);
    for (size_t i = 0; i < hidden.size(); ++i) {
        ObjectId id{uint64_t(hidden[i].as_int())};
        if (auto* s = ObjectDB::get_as<Sprite2D>(id)) s->show();
    }
}

}  // namespace qrv::rig
