#pragma once
// Shows a catalog item's picture on the weapon bone of a parts-atlas rig, its grip anchor on
// RIFLE_GRIP, optionally turned onto the axis of the weapon a clip was authored for, and gives the
// item's anchors in weapon-bone space.
//
// The weapon picture (the first child of the WEAPON bone) carries two marks: "catalog_weapon_id",
// the item it shows ("enfield" when absent), and "unfitted_weapon_rotation", its turn before the
// last fit (only between a fit and the next equip). Its scale stays 1 / texels per pixel of the
// view it shows.
#include <filesystem>
#include <string_view>

#include "engine/render/sprite2d.h"
#include "game/rig/anchor_points.h"
#include "game/rig/catalog.h"
#include "game/rig/weapon_view.h"

namespace qrv::rig {

class Rig;

class Attachment {
  public:
    Attachment() = delete;

    static constexpr std::string_view WEAPON_ID_META = "catalog_weapon_id";
    static constexpr std::string_view UNFITTED_ROTATION_META = "unfitted_weapon_rotation";

    // The item's picture record ("upright" for the stick grenade, "carry" for the tea, "profile"
    // otherwise, and only one whose defaults include a grip); the empty record when it has none.
    static WeaponView profile(std::string_view weapon_id);
    // Shows the item by its default grip; "unarmed" hides the picture. False, and nothing changed,
    // without a weapon picture or a picture record.
    static bool equip(Rig& rig, std::string_view weapon_id);
    // Shows the item by its grip with saved overrides, turned onto the mount weapon's grip-to-support
    // axis (grip-to-muzzle when either lacks a support) when align_axis is set.
    static bool fit(Rig& rig, std::string_view weapon_id, std::string_view mount_id, bool align_axis = true,
                    const std::filesystem::path& anchors = Catalog::storage_path());
    // The item's anchors (saved overrides applied) in weapon-bone space; empty when the picture does
    // not show that item's picture.
    static AnchorPoints points_in_weapon(const Rig& rig, std::string_view weapon_id,
                                         const std::filesystem::path& anchors = Catalog::storage_path());
    // The WEAPON bone's first child on the parts-atlas skin, else null.
    static Sprite2D* weapon_sprite(const Rig& rig);

  private:
    // Moves the picture so that its pixel point `grip` (from the top-left) lies on RIFLE_GRIP with
    // the picture's present turn and scale.
    static void place_by_grip(Sprite2D& sprite, Vector2 grip);
};

}  // namespace qrv::rig
