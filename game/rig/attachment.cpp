/*
 * Swaps the picture on the weapon bone and keeps its grip on RIFLE_GRIP. equip() undoes the last
 * fit's turn, then sets texture, scale and position; fit() runs equip() first and adds a turn onto
 * the mount's axis and the saved grip. The marks on the sprite carry the state between calls, so
 * texture, scale and id mark have to change together. points_in_weapon() reads the resulting
 * transform, so it belongs after either of them.
 */
#include "game/rig/attachment.h"

#include <cmath>

#include "game/rig/manual.h"
#include "game/rig/rig.h"
#include "game/rig/rig_pictures.h"

namespace qrv::rig {

namespace {

// The picture point p (from its top-left) in the sprite's parent space; the sprite is centred and
// never mirrored.
Vector2 picture_point(const Sprite2D& sprite, Vector2 p) {
    Vector2 size = sprite.get_texture() ? sprite.get_texture()->get_sizev() : Vector2();
    return sprite.get_transform().xform(p - size * 0.5f);
}

}  // namespace

WeaponView Attachment::profile(std::string_view id) {
    std::string_view wanted = id == "stick_grenade" ? "upright" : (id == "tea" ? "carry" : "profile");
    const CatalogItem* item = Catalog::find(id);
    if (!item) return {};
    // Callers use view.grip without checking it, so a view lacking a grip is passed over here.
    for (const WeaponView& view : item->views)
        if (view.key == wanted && Catalog::default_points(view).has("grip")) return view;
    return {};
}

Sprite2D* Attachment::weapon_sprite(const Rig& rig) {
    if (!rig.uses_manual_parts) return nullptr;
    Bone* weapon = rig.joint(WEAPON);
    if (!weapon || weapon->get_child_count() == 0) return nullptr;
    return dynamic_cast<Sprite2D*>(weapon->get_child(0));
}

// Inverse of picture_point(): it solves for the position that sends `grip` to RIFLE_GRIP. Turn and
// scale must already be final, since a later change would swing the grip away.
void Attachment::place_by_grip(Sprite2D& sprite, Vector2 grip) {
    Vector2 size = sprite.get_texture() ? sprite.get_texture()->get_sizev() : Vector2();
    Transform2D t = sprite.get_transform();
    sprite.set_position(Manual::RIFLE_GRIP - t.basis_xform(grip - size * 0.5f));
}

bool Attachment::equip(Rig& rig, std::string_view id) {
    Sprite2D* sprite = weapon_sprite(rig);
    if (!sprite) return false;
    if (id == "unarmed") {
        // Texture, scale and marks stay as they are, so the next equip() still knows which item
        // the scale belongs to.
        sprite->set_visible(false);
        return true;
    }
    WeaponView view = profile(id);
    if (view.empty()) return false;
    WeaponView previous = profile(sprite->get_meta(WEAPON_ID_META, Variant("enfield")).as_string("enfield"));
    float previous_texels = previous.empty() ? 1.0f : Catalog::texels_per_pixel(previous);
    // Undone before placing, and the mark removed, so turns from successive fits do not pile up.
    if (sprite->has_meta(UNFITTED_ROTATION_META)) {
        sprite->set_rotation_degrees(float(sprite->get_meta(UNFITTED_ROTATION_META).as_float()));
        sprite->remove_meta(UNFITTED_ROTATION_META);
    }
    sprite->set_texture(rig.pictures().texture(view.texture));
    sprite->set_visible(true);
    // Multiplying by the ratio replaces the old density and keeps other scaling: going from 1
    // texel per pixel to the tea's 1.25 turns scale 1 into 0.8. A wrong id mark would leave a
    // wrong size.
    sprite->set_scale(sprite->get_scale() * (previous_texels / Catalog::texels_per_pixel(view)));
    place_by_grip(*sprite, Vector2(view.grip));
    sprite->set_meta(WEAPON_ID_META, Variant(std::string(id)));
    return true;
}

bool Attachment::fit(Rig& rig, std::string_view id, std::string_view mount_id, bool align_axis,
                     const std::filesystem::path& anchors) {
    WeaponView view = profile(id);
    WeaponView mount = profile(mount_id);
    if (view.empty() || mount.empty() || !weapon_sprite(rig)) return false;
    if (!equip(rig, id)) return false;
    Sprite2D* sprite = weapon_sprite(rig);
    AnchorPoints reference = Catalog::default_points(mount);
    AnchorPoints item = Catalog::points(rig.pictures(), id, view, anchors);
    // One kind serves both axes; comparing grip-to-support with grip-to-muzzle would give a false
    // angle.
    std::string_view kind = reference.has("support") && item.has("support") ? "support" : "muzzle";
    // Taken after equip() has undone any earlier fit, so it records the unfitted turn.
    sprite->set_meta(UNFITTED_ROTATION_META, Variant(double(sprite->get_rotation_degrees())));
    Vector2 item_grip = item.get_or("grip", Vector2(view.grip));
    if (align_axis && reference.has(kind) && item.has(kind)) {
        Vector2 reference_axis = *reference.get(kind) - reference.get_or("grip", Vector2());
        Vector2 item_axis = *item.get(kind) - item_grip;
        // With default anchors, the Lewis on the Enfield mount compares (12, -3) with (10, -3) and
        // turns about -2.7 degrees.
        if (!reference_axis.is_zero_approx() && !item_axis.is_zero_approx())
            sprite->set_rotation(sprite->get_rotation() + item_axis.angle_to(reference_axis));
    }
    // Placed again because the turn moved the grip and a saved grip may differ from the default
    // one equip() used.
    place_by_grip(*sprite, item_grip);
    return true;
}

AnchorPoints Attachment::points_in_weapon(const Rig& rig, std::string_view id,
                                          const std::filesystem::path& anchors) {
    AnchorPoints out;
    Sprite2D* sprite = weapon_sprite(rig);
    WeaponView view = profile(id);
    if (!sprite || view.empty() || sprite->get_texture() != rig.pictures().texture(view.texture)) return out;
    for (const AnchorPoints::Entry& e : Catalog::points(rig.pictures(), id, view, anchors))
        out.set(e.kind, picture_point(*sprite, e.point));
    return out;
}

}  // namespace qrv::rig
