// The asset forge: paints the game's pictures into a content folder.
//   forge --out DIR [--stamp FILE] [--preview DIR]
// --stamp is touched after a successful run (the build's record that the content is current);
// --preview also writes enlarged looks at the assembled pieces for whoever paints them.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/files.h"
#include "engine/io/content.h"
#include "tools/forge/flat_sheets.h"
#include "tools/forge/native_compare_art.h"
#include "tools/forge/forge.h"
#include "tools/forge/model_preview.h"
#include "tools/forge/rig_preview.h"
#include "engine/render/renderer.h"
#include "tools/forge/sheet_art.h"
#include "tools/forge/soldier_art.h"
#include "tools/forge/weapon_art.h"

int main(int argc, char** argv) {
    std::string out, stamp, preview;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string_view flag = argv[i];
        if (flag == "--out")
            out = argv[i + 1];
        else if (flag == "--stamp")
            stamp = argv[i + 1];
        else if (flag == "--preview")
            preview = argv[i + 1];
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: %s --out DIR [--stamp FILE] [--preview DIR]\n", argv[0]);
        return 2;
    }
    qrv::forge::ForgeOutput made = qrv::forge::Forge::build();
    bool ok = true;
    for (const std::string& problem : qrv::forge::Forge::check(made)) {
        std::fprintf(stderr, "forge: %s\n", problem.c_str());
        ok = false;
    }
    if (!made.write(out)) ok = false;
    // The flat sheets are drawn by the rig art, dressed from the pictures just written.
    setenv(qrv::Content::CONTENT_DIR_ENV, out.c_str(), 1);
    std::vector<std::pair<std::string, qrv::Image>> sheets = qrv::forge::FlatSheets::bake();
    for (const std::string& problem : qrv::forge::FlatSheets::check(sheets)) {
        std::fprintf(stderr, "forge: %s\n", problem.c_str());
        ok = false;
    }
    qrv::forge::ForgeOutput flat;
    for (auto& [path, image] : sheets)
        flat.add_png(path, image);
    if (!flat.write(out)) ok = false;
    // The native-pixel comparison pictures, drawn from the flat sheets and the props.
    qrv::forge::ForgeOutput native;
    for (const auto& [path, image] : qrv::forge::NativeCompareArt::all(qrv::forge::NativeCompareArt::in(made, sheets)))
        native.add_png(path, image);
    if (!native.write(out)) ok = false;
    if (!preview.empty()) {
        qrv::forge::ForgeOutput looks;
        qrv::Image weapon = qrv::forge::WeaponArt::paint("enfield");
        looks.add_png("british_rest.png",
                      qrv::forge::RigPreview::rest_pose(qrv::forge::SoldierArt::british_atlas(), weapon, 8));
        looks.add_png("german_rest.png",
                      qrv::forge::RigPreview::rest_pose(qrv::forge::SoldierArt::german_atlas(), weapon, 8));
        std::vector<qrv::Image> pictures;
        for (auto& [path, image] : qrv::forge::WeaponArt::all())
            pictures.push_back(image);
        looks.add_png("weapons.png", qrv::forge::RigPreview::sheet(pictures, 6));
        // The three a player must tell apart at a glance, side by side at the game's own size and
        // enlarged.
        std::vector<qrv::Image> three = {qrv::forge::WeaponArt::paint("enfield"),
                                         qrv::forge::WeaponArt::paint("lewis"),
                                         qrv::forge::WeaponArt::paint("mauser")};
        qrv::Image parts = qrv::forge::SoldierArt::british_atlas().get_region(qrv::Rect2i(76, 83, 66, 79));
        looks.add_png("british_parts.png", qrv::forge::RigPreview::sheet({parts}, 8));
        looks.add_png("three_x3.png", qrv::forge::RigPreview::sheet(three, 3));
        looks.add_png("three.png", qrv::forge::RigPreview::sheet(three, 10));
        looks.add_png("atlas.png", qrv::forge::RigPreview::sheet({qrv::forge::SoldierArt::british_atlas(),
                                                                  qrv::forge::SoldierArt::german_atlas(),
                                                                  qrv::forge::SoldierArt::german_head()},
                                                                 4));
        // Each sheet the clips are measured on, over the bare rig poses it was drawn from.
        for (auto& [name, image] : qrv::forge::SheetArt::previews(4))
            looks.add_png("sheets/" + name, image);
        // The models as the model sprites draw them (needs a GL context; skipped without one).
        auto renderer = qrv::Renderer::create({.headless = true});
        if (!renderer->is_null())
            for (auto& [name, image] : qrv::forge::ModelPreview::previews(*renderer))
                looks.add_png("models/" + name, image);
        if (!looks.write(preview)) ok = false;
    }
    if (!ok) return 1;
    if (!stamp.empty() && !qrv::write_atomically(stamp, std::string_view("ok\n")).ok()) return 1;
    return 0;
}
