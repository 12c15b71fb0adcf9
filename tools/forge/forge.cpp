/*
 * Gathers the pictures, sounds and models of the art classes into one ForgeOutput, keyed by
 * content path, and then tests the weapon pictures in it. The check decodes the PNG bytes held in
 * the output, not the images they came from, so it sees what a write would put on disk.
 */
#include "tools/forge/forge.h"

#include "game/rig/catalog.h"
#include "game/rig/manual.h"
#include "tools/forge/barracks_art.h"
#include "tools/forge/battle_prop_art.h"
#include "tools/forge/crew_art.h"
#include "tools/forge/tank_art.h"
#include "tools/forge/flanders_tile_art.h"
#include "tools/forge/flanders_tree_art.h"
#include "tools/forge/fx_art.h"
#include "tools/forge/port_scenery_art.h"
#include "tools/forge/port_tile_art.h"
#include "tools/forge/prop_art.h"
#include "tools/forge/rear_train_art.h"
#include "tools/forge/sheet_art.h"
#include "tools/forge/soldier_models.h"
#include "tools/forge/soldier_art.h"
#include "tools/forge/sound_art.h"
#include "tools/forge/weapon_art.h"

namespace qrv::forge {

// Entries land in a map, so if two sets used the same path the later one would silently replace
// the earlier. Paths must therefore differ across all the sets added here.
ForgeOutput Forge::build() {
    ForgeOutput out;
    for (const auto& [path, image] : WeaponArt::all())
        out.add_png(path, image);
    out.add_png(std::string(rig::Manual::ATLAS), SoldierArt::british_atlas());
    out.add_png(GERMAN_ATLAS, SoldierArt::german_atlas());
    out.add_png(GERMAN_HEAD, SoldierArt::german_head());
    for (const auto& [path, image] : SheetArt::all())
        out.add_png(path, image);
    for (const auto& [path, image] : FxArt::all())
        out.add_png(path, image);
    for (const auto& [path, image] : PropArt::all())
        out.add_png(path, image);
    for (const auto& [path, image] : BattlePropArt::all())
        out.add_png(path, image);
    for (const auto& [path, image] : BarracksArt::all())
        out.add_png(path, image);
    for (const auto& [path, image] : CrewArt::all())
        out.add_png(path, image);
    for (const auto& [path, image] : TankArt::all())
        out.add_png(path, image);
    for (const auto& [path, image] : PortTileArt::all())
        out.add_png(path, image);
    for (const auto& [path, image] : PortSceneryArt::all())
        out.add_png(path, image);
    for (const auto& [path, image] : FlandersTileArt::all())
        out.add_png(path, image);
    for (const auto& [path, image] : FlandersTreeArt::all())
        out.add_png(path, image);
    for (const auto& [path, image] : RearTrainArt::all())
        out.add_png(path, image);
    // The binding is non-const so that std::move hands the buffer over. With const auto& the line
    // would still compile, but it would copy every sound.
    for (auto& [path, bytes] : SoundArt::all())
        out.add_bytes(path, std::move(bytes));
    for (auto& [path, bytes] : SoldierModels::all())
        out.add_bytes(path, std::move(bytes));
    return out;
}

std::vector<std::string> Forge::check(const ForgeOutput& output) {
    std::vector<std::string> problems;
    for (const rig::CatalogItem& item : rig::Catalog::ITEMS)
        for (const rig::WeaponView& view : item.views) {
            auto it = output.files().find(std::string(view.texture));
            Image image;
            // The lookup is tested first because the end iterator must not be dereferenced. A
            // missing file and one that fails to decode get the same message, and the continue
            // keeps the anchor test off an image with no pixels.
            if (it == output.files().end() || !image.load_png_from_buffer(it->second)) {
                problems.push_back(std::string(view.texture) + ": not made");
                continue;
            }
            for (const rig::AnchorPoints::Entry& e : rig::Catalog::default_points(view)) {
                // The cast drops the fraction, so a point at (12.7, 5.2) tests pixel (12, 5).
                Color c = image.get_pixel(int(e.point.x), int(e.point.y));
                // Only full alpha passes: an 8-bit value of 254 reads as about 0.996 and is
                // reported.
                if (c.a < 1.0f)
                    problems.push_back(std::string(item.id) + " " + e.kind + " anchor pixel is not opaque");
            }
        }
    return problems;
}

}  // namespace qrv::forge
