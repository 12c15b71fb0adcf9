/*
 * Paints the soldier sprite sheets and the gun flash, and enlarges them for viewing. The
 * `*_frames` helpers pair the pose of each clip key with a dress, `sheet_of` has PosedRig draw
 * them into a row of square cells, and the public methods lay hand-painted pieces over those
 * cells. In the fire sheets the dress hides the atlas's near arm, which a painted sleeve replaces.
 * Atlases, torsos and weapons are painted once into function statics that the dresses point to.
 * `previews` goes through the same methods as `all`, so it shows the same pictures.
 */
#include "tools/forge/sheet_art.h"

#include <algorithm>
#include <cmath>

#include "engine/core/geometry2d.h"
#include "game/rig/catalog.h"
#include "game/rig/class_reload.h"
#include "game/rig/manual.h"
#include "game/rig/march.h"
#include "game/rig/parts.h"
#include "game/rig/prone_mg.h"
#include "game/rig/prone_mg_art.h"
#include "game/rig/rifle.h"
#include "game/rig/rig.h"
#include "game/rig/stances.h"
#include "tools/forge/pixel_canvas.h"
#include "tools/forge/posed_rig.h"
#include "tools/forge/soldier_art.h"
#include "tools/forge/weapon_art.h"

namespace qrv::forge {

namespace {

using rig::Rifle;
constexpr int FRAME = Rifle::FRAME_SIZE;

// An id the catalog lacks gets (15, 8), the grip a PosedRig::Dress starts with.
Vector2 grip_of(std::string_view weapon_id) {
    const rig::CatalogItem* item = rig::Catalog::find(weapon_id);
    return item ? Vector2(item->views[0].grip) : Vector2(15, 8);
}

// Lays the opaque pixels of `piece` onto frame `frame` of a sheet at a frame-space corner.
void lay(Image& sheet, int frame, const Image& piece, Vector2i corner) {
    for (int y = 0; y < piece.get_height(); ++y)
        for (int x = 0; x < piece.get_width(); ++x) {
            Color c = piece.get_pixel(x, y);
            const int sx = corner.x + x, sy = corner.y + y;
            // Clipping x to the cell matters: a piece hanging over its right edge would otherwise
            // be written into the next frame.
            if (c.a < 0.5f || sx < 0 || sy < 0 || sx >= FRAME || sy >= sheet.get_height()) continue;
            sheet.set_pixel(frame * FRAME + sx, sy, c);
        }
}

// A shape of one material filling an outline (frame space), lit from the upper left, its own
// edge pixels in the material's darkest step so the outline stays inside the shape that is cut.
PixelCanvas shape_canvas(std::span<const Vector2> outline, Mat m) {
    // A pixel belongs to the shape when its centre lies inside the outline, so an outline edge
    // that crosses less than half a pixel need not fill it.
    PixelCanvas c(FRAME, FRAME);
    for (int y = 0; y < FRAME; ++y)
        for (int x = 0; x < FRAME; ++x)
            if (Geometry2D::is_point_in_polygon(Vector2(float(x) + 0.5f, float(y) + 0.5f), outline))
                c.px(x, y, m);
    return c;
}

void inner_outline(PixelCanvas& c) {
    // The edge is gathered in full before any tone changes, so every test reads the untouched
    // shape. Pixels on the canvas border ask about neighbours such as x = -1, so `filled` has to
    // accept coordinates outside the canvas.
    std::vector<std::pair<int, int>> edge;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            if (c.filled(x, y) &&
                (!c.filled(x - 1, y) || !c.filled(x + 1, y) || !c.filled(x, y - 1) || !c.filled(x, y + 1)))
                edge.emplace_back(x, y);
    for (auto [x, y] : edge)
        c.tone(x, y, 0);
}

// The near sleeve of one fire frame: the wool of the whole outline, the elbow's fold along the
// split, the cuff and the trigger hand at the near wrist.
Image sleeve(const rig::Parts::Sleeve& s, Vector2 wrist) {
    PixelCanvas c = shape_canvas(s.outline, Mat::KHAKI);
    // The fold is a single column at x = `value` or a single row at y = `value`, depending on the
    // split's axis.
    for (int y = 0; y < FRAME; ++y)
        for (int x = 0; x < FRAME; ++x)
            if (c.filled(x, y) && (s.axis == rig::Parts::Split::X ? x : y) == s.value) c.tone(x, y, 1);
    inner_outline(c);
    // A wrist at (60.4, 70.9) gives the pixel (60, 70): the cuff is column 58 and the fist columns
    // 59 to 61, both on rows 69 to 71. They go on after the outline, so its dark edge does not cut
    // through the hand.
    const int wx = int(std::floor(wrist.x)), wy = int(std::floor(wrist.y));
    // The cuff just behind the hand, then the fist closed on the grip.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -2; dx <= -2; ++dx)
            c.tone(wx + dx, wy + dy, 1);
    c.rect(wx - 1, wy - 1, wx + 1, wy + 1, Mat::SKIN);
    c.px(wx + 1, wy + 1, Mat::SKIN, 1);
    c.px(wx - 1, wy + 1, Mat::SKIN, 1);
    c.detail_step(wx, wy - 1, Mat::SKIN, 3);
    // Nearer the viewer than the tunic it crosses: one step lighter.
    return c.render(false, Mat::KHAKI);
}

// The pack high on the back: its body, the flap and a strap with a buckle.
Image backpack(std::span<const Vector2> outline) {
    PixelCanvas c = shape_canvas(outline, Mat::PUTTEE);
    // Flap and strap are measured from the outline's highest point, so they follow when the
    // outline is moved. With the top at 50, the flap takes rows 50 to 53 and the strap row 59.
    float top = 1e9f;
    for (Vector2 p : outline)
        top = std::min(top, p.y);
    const int t = int(top);
    for (int y = t; y < t + 4; ++y)
        for (int x = 0; x < FRAME; ++x)
            if (c.filled(x, y)) c.px(x, y, Mat::KHAKI, -1, 1);
    for (int x = 0; x < FRAME; ++x)
        if (c.filled(x, t + 9)) c.px(x, t + 9, Mat::LEATHER, 1);
    inner_outline(c);
    // Finds the right end of the first leather run and sets the buckle one pixel inside it: a
    // strap ending at column 70 gets its brass at 69. This comes after the outline, so the
    // darkening cannot cover the buckle.
    for (int x = 0; x < FRAME; ++x)
        if (c.material(x, t + 9) == Mat::LEATHER && c.material(x + 1, t + 9) != Mat::LEATHER) {
            c.detail_step(x - 1, t + 9, Mat::BRASS, 2);
            break;
        }
    return c.render(false);
}

// The far hand closed on the fore-end, filling the grip rectangle.
Image grip_hand(Rect2i r) {
    // The canvas is only as large as the rectangle, so the caller has to lay it at the rectangle's
    // position.
    PixelCanvas c(r.size.x, r.size.y);
    c.rect(0, 0, r.size.x - 1, r.size.y - 1, Mat::SKIN);
    c.tone_rect(0, r.size.y - 1, r.size.x - 1, r.size.y - 1, 0);
    // Toned after the bottom row, so the corner they share ends at step 1, not 0.
    c.tone_rect(r.size.x - 1, 0, r.size.x - 1, r.size.y - 1, 1);
    // The first and last columns are left out: a hand 6 wide gets its finger marks at x 1 and 3.
    for (int x = 1; x < r.size.x - 1; x += 2)
        c.tone(x, r.size.y / 2, 1);  // the fingers round the wood
    return c.render(false);
}

// The gunner's tunic shoulder that the lying gunner patch cuts out.
Image shoulder_cloth() {
    PixelCanvas c = shape_canvas(rig::ProneMGArt::SHOULDER_OUTLINE, Mat::KHAKI);
    c.line(58, 83, 68, 89, Mat::LEATHER, 1);  // the brace over the shoulder
    c.tone_rect(64, 90, 70, 91, 1);
    inner_outline(c);
    return c.render(false);
}

Image collar(std::string_view clip) {
    return clip == "qrv_fire_prone" ? rig::Parts::collar_image(rig::Parts::PRONE_COLLAR_PIXELS)
                                    : rig::Parts::collar_image(rig::Parts::COLLAR_PIXELS);
}

// Copies share the image pointers in `dress`. These lead to the function statics below, so they
// stay valid however long a frame is kept.
struct Frame {
    rig::PerJoint<Transform2D> pose;
    PosedRig::Dress dress;
};

Image sheet_of(const std::vector<Frame>& frames) {
    Image out(int(frames.size()) * FRAME, FRAME, Image::Format::RGBA8);
    for (size_t i = 0; i < frames.size(); ++i) {
        // Called with the default origin and picture size; the FRAME square at the cell's top left
        // is what reaches the sheet.
        Image cell = PosedRig::draw(frames[i].pose, frames[i].dress);
        out.blit_rect(cell, Rect2i(0, 0, FRAME, FRAME), Vector2i(int(i) * FRAME, 0));
    }
    return out;
}

const Image& british() {
    // Painted on the first call and kept until the program ends, which is what lets a dress hold
    // its address. The other caches below rely on the same rule.
    static const Image atlas = SoldierArt::british_atlas();
    return atlas;
}
const Image& german() {
    static const Image atlas = SoldierArt::german_atlas();
    return atlas;
}
const Image& weapon(std::string_view id) {
    // The first call paints all four weapons, whichever id it asks for. An id not tested below
    // gets the `enfield` picture.
    static const Image enfield = WeaponArt::paint("enfield"), lewis = WeaponArt::paint("lewis"),
                       mauser = WeaponArt::paint("mauser"), mg08 = WeaponArt::paint("mg08");
    if (id == "lewis") return lewis;
    if (id == "mauser") return mauser;
    if (id == "mg08") return mg08;
    return enfield;
}
const Image& prone_torso(bool german_dress) {
    static const Image british_torso = SoldierArt::prone_torso(false),
                       german_torso = SoldierArt::prone_torso(true);
    return german_dress ? german_torso : british_torso;
}

PosedRig::Dress dress_of(bool german_dress, std::string_view weapon_id) {
    PosedRig::Dress d;
    d.atlas = german_dress ? &german() : &british();
    // Picture and grip must come from the same id, since the grip is the pixel placed on the
    // weapon bone.
    d.weapon = &weapon(weapon_id);
    d.weapon_grip = grip_of(weapon_id);
    return d;
}

// The fire clip's frames, bare (the rig alone) or dressed as the sheet is.
std::vector<Frame> fire_frames(std::string_view id, bool bare) {
    const rig::PerJoint<Vector2> rest = PosedRig::atlas_rest();
    const Rifle::Clip* clip = Rifle::find(id);
    std::vector<rig::ClipKey> keys = Rifle::keys(rest, id);
    const bool prone = id == "qrv_fire_prone";
    std::vector<Frame> out;
    // An unknown id leaves `clip` null and the result empty. The keys are indexed by the clip's
    // frames, so there must be at least one key per frame.
    for (size_t i = 0; clip && i < clip->frames.size(); ++i) {
        Frame f{rig::Parts::pose_transforms(rest, keys[i]), dress_of(false, "enfield")};
        if (prone) f.dress.prone_torso = &prone_torso(false);
        // The two uses of `bare` are opposites: with the parameter true, the dress hides nothing
        // and the atlas arms show. With it false, the near arm is hidden for the painted sleeve,
        // and in the prone clip the far arm too, where `fire_sheet` lays a hand on the fore-end.
        if (!bare) {
            f.dress.bare[rig::ARM] = f.dress.bare[rig::FOREARM] = true;
            if (prone) f.dress.bare[rig::REAR_ARM] = f.dress.bare[rig::REAR_FOREARM] = true;
        }
        out.push_back(f);
    }
    return out;
}

Image bare_cells(const std::vector<Frame>& frames,
                 const std::vector<std::vector<std::pair<Vector2, Color>>>& marks) {
    Image out = sheet_of(frames);
    // Marks are in frame space, one list per frame. Frames without a list stay unmarked, and lists
    // beyond the last frame are ignored.
    for (size_t i = 0; i < marks.size() && i < frames.size(); ++i)
        for (const auto& [p, color] : marks[i])
            out.set_pixel(int(i) * FRAME + int(std::floor(p.x)), int(std::floor(p.y)), color);
    return out;
}

const Color MUZZLE_MARK(0.95f, 0.2f, 0.15f), NEAR_MARK(1.0f, 0.9f, 0.2f), FAR_MARK(0.3f, 0.9f, 1.0f);

Image enlarged_pair(const Image& top, const Image& bottom, int scale) {
    const int w = std::max(top.get_width(), bottom.get_width());
    // The lower picture starts four source rows below the upper one: with a top 128 high at scale
    // 3, it begins at output row 396.
    Image out(w * scale, (top.get_height() + bottom.get_height() + 4) * scale, Image::Format::RGBA8);
    out.fill(Color(0.55f, 0.6f, 0.5f, 1));
    auto put = [&](const Image& src, int top_row) {
        for (int y = 0; y < src.get_height() * scale; ++y)
            for (int x = 0; x < src.get_width() * scale; ++x) {
                Color c = src.get_pixel(x / scale, y / scale);
                if (c.a > 0.5f) out.set_pixel(x, top_row * scale + y, c);
            }
        // Frame borders.
        for (int f = 1; f * FRAME < src.get_width(); ++f)
            for (int y = 0; y < src.get_height() * scale; ++y)
                out.set_pixel(f * FRAME * scale, top_row * scale + y, Color(0.3f, 0.3f, 0.3f));
    };
    put(top, 0);
    put(bottom, top.get_height() + 4);
    return out;
}

// Each frame's figure cropped close and enlarged, side by side.
Image closeup(const Image& sheet, Rect2i crop, int scale) {
    const int frames = std::max(1, sheet.get_width() / FRAME);
    // Every crop is followed by two source pixels of ground: crops 76 wide at scale 4 start 312
    // pixels apart.
    Image out(frames * (crop.size.x + 2) * scale, crop.size.y * scale, Image::Format::RGBA8);
    out.fill(Color(0.55f, 0.6f, 0.5f, 1));
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < crop.size.y * scale; ++y)
            for (int x = 0; x < crop.size.x * scale; ++x) {
                // The crop must lie within one frame, because nothing here stops it from reading
                // into the neighbouring one.
                Color c =
                    sheet.get_pixel(f * FRAME + crop.position.x + x / scale, crop.position.y + y / scale);
                if (c.a > 0.5f) out.set_pixel(f * (crop.size.x + 2) * scale + x, y, c);
            }
    return out;
}

std::vector<Frame> gunner_frames(bool german_dress) {
    const rig::PerJoint<Vector2> rest = PosedRig::atlas_rest();
    std::vector<rig::ClipKey> keys = rig::ProneMG::keys(rest, rig::ProneMG::FIRE);
    std::vector<Frame> out;
    // Only the first two fire keys are drawn, so `keys` must hold at least two;
    // `prone_gunner_sheet` counts on exactly these two cells.
    for (size_t i : {size_t(0), size_t(1)}) {
        Frame f{rig::Parts::pose_transforms(rest, keys[i]),
                dress_of(german_dress, german_dress ? "mg08" : "lewis")};
        f.dress.prone_torso = &prone_torso(german_dress);
        f.dress.whole_far_forearm = true;
        out.push_back(f);
    }
    return out;
}

Frame german_frame(bool rifle) {
    const rig::PerJoint<Vector2> rest = PosedRig::atlas_rest();
    // Either way only the first key is used: that of the first rifle clip, or of the machine-gun
    // frames built on the standing pose.
    rig::ClipKey key =
        rifle ? Rifle::keys(rest, Rifle::FIRST_CLIP)[0]
              : rig::ClassReload::keys_for_pose(rest, Rifle::STANDING, rig::ClassReload::MG_FRAMES)[0];
    Frame f{rig::Parts::pose_transforms(rest, key), dress_of(true, rifle ? "mauser" : "mg08")};
    // Left unfitted, the torso keeps its last four rows and the far glove the depth the parts
    // table gives it.
    f.dress.fitted = false;
    return f;
}

std::vector<Frame> walking_frames() {
    const rig::PerJoint<Vector2> rest = PosedRig::atlas_rest();
    std::vector<rig::ClipKey> keys = rig::March::keys(rest);
    std::vector<Frame> out;
    for (int i = 0; i < rig::March::FRAME_COUNT; ++i)
        out.push_back({rig::Parts::pose_transforms(rest, keys[size_t(i)]), dress_of(false, "enfield")});
    return out;
}

}  // namespace

Image SheetArt::fire_sheet(std::string_view id) {
    const Rifle::Clip* clip = Rifle::find(id);
    // An unknown id ends here with a default-constructed picture, before any frame is drawn.
    if (!clip) return {};
    const bool prone = id == "qrv_fire_prone";
    Image out = sheet_of(fire_frames(id, false));
    const std::vector<rig::Parts::Sleeve>& sleeves = rig::Parts::sleeves(id);
    for (size_t i = 0; i < clip->frames.size(); ++i) {
        const Rifle::Sample& s = clip->frames[i];
        // The pack moves with the torso by whole pixels, and the cast drops the fraction toward
        // zero: 1.7 becomes 1 and -0.7 becomes 0.
        const Vector2i shift(int(s.torso.x), int(s.torso.y));
        if (!prone) {
            // A copy, because the kneeling drop below edits the points and the shared outline must
            // stay as it is for the next frame.
            std::vector<Vector2> outline = rig::Parts::STANDING_BACKPACK;
            if (id == "qrv_fire_kneeling")
                for (Vector2& p : outline)
                    p.y += rig::Parts::KNEELING_BACKPACK_DROP;
            lay(out, int(i), backpack(outline), shift);
        }
        // Sleeve outlines are already in frame space, hence the zero corner. Coming after the
        // pack, the sleeve covers it where they meet.
        if (i < sleeves.size()) lay(out, int(i), sleeve(sleeves[i], s.near_wrist), {0, 0});
        if (prone && i < rig::Parts::PRONE_SUPPORT_GRIPS.size()) {
            const rig::Parts::SupportGrip& g = rig::Parts::PRONE_SUPPORT_GRIPS[i];
            // The hand goes down before the strip, so the strip's opaque pixels lie over the
            // fingers wherever the two overlap.
            lay(out, int(i), grip_hand(g.grip), g.grip.position);
            lay(out, int(i), rig::Parts::support_strip(), Vector2i(int(g.strip.x), int(g.strip.y)));
        }
        // The collar the overlay draws in code, laid last as the game draws it over the rest.
        lay(out, int(i), collar(id),
            Vector2i(int(rig::Parts::collar_corner(id).x + s.head.x),
                     int(rig::Parts::collar_corner(id).y + s.head.y)));
    }
    return out;
}

Image SheetArt::walking_sheet() {
    return sheet_of(walking_frames());
}

Image SheetArt::prone_gunner_sheet(bool german_dress) {
    Image out = sheet_of(gunner_frames(german_dress));
    // Only the British gunner gets the painted shoulder; the German sheet is the rig's drawing
    // unchanged.
    if (!german_dress)
        for (int i = 0; i < 2; ++i)
            lay(out, i, shoulder_cloth(), {0, 0});
    return out;
}

Image SheetArt::german_cell(bool rifle) {
    Frame f = german_frame(rifle);
    return PosedRig::draw(f.pose, f.dress);
}

Image SheetArt::mg_flash() {
    Image out(2 * FLASH_FRAME_WIDTH, FLASH_HEIGHT, Image::Format::RGBA8);
    const Color core = Color::html("#fff6c8"), mid = Color::html("#ffc844"), outer = Color::html("#e0701e");
    const float cy = float(FLASH_HEIGHT) * 0.5f;
    for (int frame = 0; frame < 2; ++frame) {
        // A long star at the first shot, a short ragged one as it dies.
        const float len = frame == 0 ? 15.0f : 10.0f, width = frame == 0 ? 5.5f : 3.5f;
        for (int y = 0; y < FLASH_HEIGHT; ++y)
            for (int x = 0; x < FLASH_FRAME_WIDTH; ++x) {
                // Distances are taken from pixel centres, with x from the muzzle at the cell's
                // left edge and y from the middle row.
                const float px = float(x) + 0.5f, py = float(y) + 0.5f - cy;
                const float along = px / len;
                if (along > 1.0f) continue;
                // The half-width shrinks with the square of the distance left, down to 0.6 at the
                // tip. In the first frame, at px 7.5, it is 5.5 * 0.25 + 0.6 = 1.975.
                const float half = width * (1.0f - along) * (1.0f - along) + 0.6f;
                // Two side rays thrown forward at the muzzle.
                const bool ray = std::fabs(std::fabs(py) - px * 0.9f) < 0.7f && px < len * 0.55f;
                const float d = std::fabs(py) / half;
                // Ray pixels outside the star survive this test: in the first frame at px 4.5 the
                // star reaches 3.295, yet py 3.5 is kept because it lies within 0.7 of the ray at
                // 4.05.
                if (d > 1.0f && !ray) continue;
                // Colour follows the share of the half-width: where that is 1.975, py 0.5 gives
                // 0.25 and the core colour, while py 1.5 gives 0.76 and the outer one. Past 60% of
                // the length the core gives way to the middle colour.
                Color c = d < 0.4f && along < 0.6f ? core : (d < 0.75f ? mid : outer);
                if (ray && d > 1.0f) c = outer;
                out.set_pixel(frame * FLASH_FRAME_WIDTH + x, y, c);
            }
    }
    return out;
}

// Each picture is paired with the name the rig code uses for it, the fire sheets first in the
// order of CLIPS.
std::vector<std::pair<std::string, Image>> SheetArt::all() {
    std::vector<std::pair<std::string, Image>> out;
    for (const Rifle::Clip& c : Rifle::CLIPS)
        out.emplace_back(std::string(c.texture), fire_sheet(c.id));
    out.emplace_back(std::string(rig::March::SHEET), walking_sheet());
    out.emplace_back(std::string(rig::ProneMG::LEWIS_REFERENCE), prone_gunner_sheet(false));
    out.emplace_back(std::string(rig::ProneMG::MG08_REFERENCE), prone_gunner_sheet(true));
    out.emplace_back(std::string(rig::ProneMG::FLASH), mg_flash());
    return out;
}

std::vector<std::pair<std::string, Image>> SheetArt::previews(int scale) {
    std::vector<std::pair<std::string, Image>> out;
    for (const Rifle::Clip& c : Rifle::CLIPS) {
        std::vector<std::vector<std::pair<Vector2, Color>>> marks;
        // One list per sample in clip order, because `bare_cells` matches marks to frames by index
        // alone.
        for (const Rifle::Sample& s : c.frames)
            marks.push_back({{s.muzzle, MUZZLE_MARK}, {s.near_wrist, NEAR_MARK}, {s.far_wrist, FAR_MARK}});
        // The finished sheet stands above the plain rig with its measured points, so a painted
        // hand can be compared with the wrist it should cover.
        out.emplace_back(std::string(c.id) + ".png",
                         enlarged_pair(fire_sheet(c.id), bare_cells(fire_frames(c.id, true), marks), scale));
        out.emplace_back(std::string(c.id) + "_closeup.png",
                         closeup(fire_sheet(c.id), Rect2i(28, 48, 76, 48), 2 * scale));
    }
    std::vector<std::vector<std::pair<Vector2, Color>>> walk_marks;
    for (const rig::March::Carry& c : rig::March::CARRY)
        walk_marks.push_back({{c.muzzle, MUZZLE_MARK}, {c.near_wrist, NEAR_MARK}, {c.far_wrist, FAR_MARK}});
    out.emplace_back("march.png",
                     enlarged_pair(walking_sheet(), bare_cells(walking_frames(), walk_marks), scale));
    out.emplace_back("march_closeup.png", closeup(walking_sheet(), Rect2i(28, 48, 76, 48), 2 * scale));
    for (bool g : {false, true}) {
        std::vector<Frame> bare = gunner_frames(g);
        // No marks are passed here, so the lower row is the plain rig; for the British gunner it
        // differs from the upper by the shoulder cloth.
        out.emplace_back(g ? "mg08_prone.png" : "lewis_prone.png",
                         enlarged_pair(prone_gunner_sheet(g), bare_cells(bare, {}), scale));
        // The lying figure gets a lower and wider crop than the others, 84 by 32 from row 64
        // instead of 76 by 48 from row 48.
        out.emplace_back(g ? "mg08_prone_closeup.png" : "lewis_prone_closeup.png",
                         closeup(prone_gunner_sheet(g), Rect2i(28, 64, 84, 32), 2 * scale));
    }
    Image cells(2 * FRAME, FRAME, Image::Format::RGBA8);
    // The machine gunner takes the left cell and the rifleman the right. The flash frames are then
    // stacked beneath them to share one picture.
    cells.blit_rect(german_cell(false), Rect2i(0, 0, FRAME, FRAME), Vector2i(0, 0));
    cells.blit_rect(german_cell(true), Rect2i(0, 0, FRAME, FRAME), Vector2i(FRAME, 0));
    out.emplace_back("german_cells.png", enlarged_pair(cells, mg_flash(), scale));
    return out;
}

}  // namespace qrv::forge
