// The forge's pictures against the numbers the game relies on, read back from the content folder
// the build wrote.
#include "tools/forge/forge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "engine/io/files.h"
#include "game/rig/catalog.h"
#include "game/rig/manual.h"
#include "game/rig/march.h"
#include "game/rig/prone_mg.h"
#include "game/rig/rifle.h"
#include "tools/forge/sheet_art.h"
#include "tools/forge/soldier_art.h"

using namespace qrv;
using namespace qrv::forge;
namespace fs = std::filesystem;

namespace {

// QRV_BINARY_DIR is a macro the build must define as text, so the tests read one particular
// build's output and need it written before they run.
const fs::path CONTENT = fs::path(QRV_BINARY_DIR) / "content";

// A failed load is only an EXPECT, since a helper that returns a value can't use ASSERT; the
// caller still gets an image back and has to check its size before trusting it. The conversion
// gives four bytes a pixel, which alpha() counts on.
Image load(const std::string& path) {
    Image img;
    EXPECT_TRUE(img.load((CONTENT / path).string())) << path;
    img.convert(Image::Format::RGBA8);
    return img;
}

// Needs an RGBA8 image, as it reads the fourth byte of the pixel directly: in a picture 44 wide,
// (41, 3) is byte (3 * 44 + 41) * 4 + 3 = 695. Outside the picture it answers 0, so a point off
// the edge counts as clear instead of reading past the buffer.
uint8_t alpha(const Image& img, int x, int y) {
    if (x < 0 || y < 0 || x >= img.get_width() || y >= img.get_height()) return 0;
    return img.data()[(size_t(y) * size_t(img.get_width()) + size_t(x)) * 4 + 3];
}

// Half-open: a rectangle at x 10 and 5 wide holds 10 to 14, so two rectangles that touch never
// both claim a pixel.
bool inside(const Rect2& r, int x, int y) {
    return float(x) >= r.position.x && float(y) >= r.position.y && float(x) < r.position.x + r.size.x &&
           float(y) < r.position.y + r.size.y;
}

}  // namespace

TEST(ForgeOutput, BuildWroteTheSameBytesAForgeRunMakes) {
    ForgeOutput a = Forge::build(), b = Forge::build();
    // With equal counts, finding each path of a in b below proves that both runs made the same set
    // of files.
    ASSERT_EQ(a.files().size(), b.files().size());
    for (const auto& [path, bytes] : a.files()) {
        EXPECT_EQ(bytes, b.files().at(path)) << path << " differs between two runs";
        // The comparison with the disk catches a content folder left stale after the art code
        // changed, which two runs in one process can't show.
        FileBytes on_disk = read_file(CONTENT / path, 1 << 24);
        ASSERT_TRUE(on_disk.ok()) << path;
        EXPECT_EQ(on_disk.bytes, bytes) << path << " in content/ is not what the forge makes now";
    }
    EXPECT_TRUE(Forge::check(a).empty());
}

TEST(ForgeOutput, CheckNamesABrokenAnchorAndAMissingPicture) {
    ForgeOutput made = Forge::build();
    ForgeOutput broken;
    for (const auto& [path, bytes] : made.files()) {
        // Leaving the file out of the copy is what makes the picture missing.
        if (path == "assets/qrv/weapons/lewis.png") continue;
        if (path == rig::Catalog::ENFIELD_PROFILE.texture) {
            Image img;
            // The muzzle can't be cleared in the compressed PNG bytes, so the picture is decoded,
            // changed and encoded again.
            ASSERT_TRUE(img.load_png_from_buffer(bytes));
            img.convert(Image::Format::RGBA8);
            img.set_pixel(41, 3, Color(0, 0, 0, 0));  // the muzzle
            broken.add_png(path, img);
            continue;
        }
        broken.add_bytes(path, bytes);
    }
    std::vector<std::string> problems = Forge::check(broken);
    // Exactly two: the untouched files must raise nothing, and the absent picture must be reported
    // once, without further complaints about its contents.
    ASSERT_EQ(problems.size(), 2u);
    // Sorted so that the test doesn't depend on the order in which check() finds things; "assets"
    // comes before "enfield".
    std::sort(problems.begin(), problems.end());
    EXPECT_EQ(problems[0], "assets/qrv/weapons/lewis.png: not made");
    EXPECT_EQ(problems[1], "enfield muzzle anchor pixel is not opaque");
}

TEST(ForgeWeapons, EveryCatalogAnchorIsAnOpaquePixelOfItsPicture) {
    for (const rig::CatalogItem& item : rig::Catalog::ITEMS)
        for (const rig::WeaponView& view : item.views) {
            Image img = load(std::string(view.texture));
            // load() doesn't stop the test, so an unreadable picture has to end it here.
            ASSERT_FALSE(img.is_empty()) << item.id;
            int opaque = 0;
            for (int y = 0; y < img.get_height(); ++y)
                for (int x = 0; x < img.get_width(); ++x) {
                    uint8_t a = alpha(img, x, y);
                    EXPECT_TRUE(a == 0 || a == 255) << item.id << " has a soft pixel at " << x << ", " << y;
                    opaque += a == 255;
                }
            EXPECT_GT(opaque, 20) << item.id;
            // Anchors are cut to whole pixels, so 41.5 tests column 41. One outside the picture
            // reads as alpha 0 and fails too.
            for (const rig::AnchorPoints::Entry& e : rig::Catalog::default_points(view))
                EXPECT_EQ(alpha(img, int(e.point.x), int(e.point.y)), 255) << item.id << " " << e.kind;
        }
    // The rifle picture is the one the atlas table places: 44 pixels wide, its muzzle at the far end.
    Image enfield = load(std::string(rig::Catalog::ENFIELD_PROFILE.texture));
    // The loop below runs once, for column 43: the last column must be clear on all 12 rows.
    EXPECT_EQ(enfield.get_size(), Vector2i(44, 12));
    for (int x = 43; x > 42; --x)
        for (int y = 0; y < 12; ++y)
            EXPECT_EQ(alpha(enfield, x, y), 0) << x << ", " << y;
    // The pouch is painted one art pixel to three picture pixels.
    Image pouch = load("assets/props/medkit_dressing_pouch_34.png");
    // Dividing and multiplying by 3 in integers snaps a pixel to its block's top left corner, so
    // (7, 5) is compared with (6, 3). Eleven blocks cover 33 pixels; the 34th row and column are
    // left out.
    EXPECT_EQ(pouch.get_size(), Vector2i(34, 34));
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 33; ++x)
            EXPECT_EQ(pouch.get_pixel(x, y), pouch.get_pixel(x / 3 * 3, y / 3 * 3)) << x << ", " << y;
}

TEST(ForgeWeapons, EachPictureKeepsToASmallPalette) {
    for (const rig::CatalogItem& item : rig::Catalog::ITEMS) {
        Image img = load(std::string(item.views[0].texture));
        std::set<uint32_t> colours;
        // Clear pixels are skipped, so whatever colour lies under zero alpha doesn't count.
        for (int y = 0; y < img.get_height(); ++y)
            for (int x = 0; x < img.get_width(); ++x)
                if (alpha(img, x, y)) colours.insert(img.get_pixel(x, y).to_rgba32());
        EXPECT_LE(colours.size(), 24u) << item.id;
        EXPECT_GE(colours.size(), 4u) << item.id;
    }
}

TEST(ForgeAtlas, PiecesStayInsideTheirRectangles) {
    // Both atlases are held to the one PARTS table, so a piece moved in either picture without the
    // table fails here.
    for (const char* path : {rig::Manual::ATLAS.data(), Forge::GERMAN_ATLAS}) {
        SCOPED_TRACE(path);
        Image atlas = load(path);
        ASSERT_EQ(atlas.get_size(), Vector2i(SoldierArt::ATLAS_WIDTH, SoldierArt::ATLAS_HEIGHT));
        for (int y = 0; y < atlas.get_height(); ++y)
            for (int x = 0; x < atlas.get_width(); ++x) {
                if (!alpha(atlas, x, y)) continue;
                bool placed = false;
                // Lying in one rectangle is enough; the pieces may overlap.
                for (const rig::ManualPart& p : rig::Manual::PARTS)
                    placed = placed || inside(p.region, x, y);
                EXPECT_TRUE(placed) << "stray pixel at " << x << ", " << y;
            }
        for (const rig::ManualPart& p : rig::Manual::PARTS) {
            int opaque = 0;
            for (int y = int(p.region.position.y); y < int(p.region.position.y + p.region.size.y); ++y)
                for (int x = int(p.region.position.x); x < int(p.region.position.x + p.region.size.x); ++x)
                    opaque += alpha(atlas, x, y) == 255;
            // More than a quarter filled: a 20 × 16 region needs at least 81 opaque pixels. This
            // catches a blank piece, which the stray-pixel loop would let through.
            EXPECT_GT(opaque, int(p.region.size.x * p.region.size.y) / 4) << p.bone;
        }
        // The fist on the forearm piece's last columns, where the bare-fist patch goes.
        int fist = 0;
        // Eight rows of five columns, so more than 10 of 40 pixels must be painted.
        for (int y = 124; y < 132; ++y)
            for (int x = 85; x < 90; ++x)
                fist += alpha(atlas, x, y) == 255;
        EXPECT_GT(fist, 10);
    }
    EXPECT_EQ(load(Forge::GERMAN_HEAD).get_size(), Vector2i(16, 16));
}

TEST(ForgeAtlas, ProneSheetHoldsTheProneTorsoRegion) {
    Image sheet = load(std::string(rig::Manual::PRONE_SHEET));
    ASSERT_EQ(sheet.get_size(), Vector2i(3 * 128, 128));
    const Rect2 region = rig::Manual::PRONE_TORSO_REGION;
    int inside_region = 0;
    // Scans the first of the three frames.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            if (alpha(sheet, x, y) && inside(region, x, y)) inside_region++;
    EXPECT_GT(inside_region, int(region.size.x * region.size.y) / 2);
}

// Every sheet the clips are measured on: its layout, and on every fire and walk frame an opaque
// pixel at the measured muzzle and at both wrists, and boots standing on the feet line.
TEST(ForgeSheets, LayoutsAndMeasuredPoints) {
    const struct {
        std::string path;
        Vector2i size;
    } layouts[] = {
        {"assets/qrv/uk/rifle/uk_sold_stay_shoot.png", {4 * 128, 128}},
        {"assets/qrv/uk/rifle/uk_sold_sit_shoot.png", {4 * 128, 128}},
        {"assets/qrv/uk/rifle/uk_sold_lying_shoot.png", {3 * 128, 128}},
        {std::string(rig::March::SHEET), {3 * 128, 128}},
        {std::string(rig::ProneMG::LEWIS_REFERENCE), {2 * 128, 128}},
        {std::string(rig::ProneMG::MG08_REFERENCE), {2 * 128, 128}},
        {"assets/qrv/ger/hand_mg/ger_sold_stay_shoot.png", {4 * 128, 128}},
        {"assets/qrv/ger/ger_sold_stay_shoot.png", {4 * 128, 128}},
        {std::string(rig::ProneMG::FLASH), {2 * SheetArt::FLASH_FRAME_WIDTH, SheetArt::FLASH_HEIGHT}}};
    for (const auto& l : layouts)
        EXPECT_EQ(load(l.path).get_size(), l.size) << l.path;

    // Points are relative to their frame, which the frame * 128 shift turns into sheet columns.
    // One pixel of slack each way makes a 3 × 3 search; at a frame's side it can reach into the
    // neighbouring frame.
    auto opaque_near = [](const Image& img, int frame, Vector2 p) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (alpha(img, frame * 128 + int(std::floor(p.x)) + dx, int(std::floor(p.y)) + dy) == 255)
                    return true;
        return false;
    };
    for (const rig::Rifle::Clip& c : rig::Rifle::CLIPS) {
        Image sheet = load(std::string(c.texture));
        // The index picks both the measurement and the picture frame, so a clip's frames must be
        // listed in sheet order. A clip longer than its sheet probes past the right edge, finds
        // nothing and fails.
        for (size_t i = 0; i < c.frames.size(); ++i) {
            EXPECT_TRUE(opaque_near(sheet, int(i), c.frames[i].muzzle)) << c.id << " muzzle " << i;
            EXPECT_TRUE(opaque_near(sheet, int(i), c.frames[i].near_wrist)) << c.id << " near wrist " << i;
            EXPECT_TRUE(opaque_near(sheet, int(i), c.frames[i].far_wrist)) << c.id << " far wrist " << i;
        }
    }
    Image walk = load(std::string(rig::March::SHEET));
    for (int f = 0; f < rig::March::FRAME_COUNT; ++f) {
        EXPECT_TRUE(opaque_near(walk, f, rig::March::CARRY[size_t(f)].muzzle)) << f;
        // The boots rest on the feet line the clips put the root on.
        int lowest = 0;
        // y grows downwards, so the largest painted y is the sole of the lower boot.
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                if (alpha(walk, f * 128 + x, y)) lowest = std::max(lowest, y);
        // Frame 1 has both feet down; the others lift or point a toe.
        EXPECT_NEAR(lowest, int(rig::Rifle::ART_ORIGIN.y), f == 1 ? 2 : 5) << f;
    }
    // Both flash frames start at the muzzle on their left edge.
    Image flash = load(std::string(rig::ProneMG::FLASH));
    // Probes the first column of each frame at half height; a gap there would detach the flash
    // from the barrel.
    for (int f = 0; f < 2; ++f)
        EXPECT_EQ(alpha(flash, f * SheetArt::FLASH_FRAME_WIDTH, SheetArt::FLASH_HEIGHT / 2), 255) << f;
}
