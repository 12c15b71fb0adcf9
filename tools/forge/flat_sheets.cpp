/*
 * Bakes the soldiers' sheets by posing a rig off screen, drawing it with a software device and
 * cutting one cell per frame out of its canvas, then tests the result. A single table of plans
 * names each sheet's path, weapon, side and frames; both the baking and the checking walk it, so a
 * new row is covered by both. A frame may carry a small change to the rig, applied between posing
 * and drawing. German sheets are drawn like the others and recoloured once the strip is complete.
 * The check reports faults as text and returns an empty list when it finds none.
 */
#include "tools/forge/flat_sheets.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "engine/render/renderer.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "game/rig/bone.h"
#include "game/rig/pose_bank.h"
#include "game/rig/rig.h"
#include "game/rig/rig_art.h"
#include "game/rig/rig_pictures.h"
#include "game/rig/sprite_mount.h"
#include "tools/forge/palette.h"
#include "tools/forge/soft_render_device.h"

namespace qrv::forge {

namespace {

using rig::RigArt;
using Pose = RigArt::Pose;
constexpr Vector2i CUT{72, 19};  // the sheet frame's corner in the canvas
constexpr float DEG = 3.14159265358979323846f / 180.0f;

// The frame number picks the moment of the pose, while adjust is handed the cell's index in the
// sheet. The two differ in the falls and the lunge, where all cells start from standing frame 0.
struct Frame {
    Pose pose;
    int frame;
    // A change to the posed rig before the picture is drawn (tipping, a lunge); null for none.
    std::function<void(rig::Rig&, int)> adjust;
};

struct SheetPlan {
    std::string path;
    std::string weapon;
    bool german;
    std::vector<Frame> frames;
};

std::vector<Frame> frames_of(Pose pose, int count) {
    std::vector<Frame> out;
    for (int i = 0; i < count; ++i)
        out.push_back({pose, i, nullptr});
    return out;
}

// The pose bank's fall: tipped backward from the first standing frame, a little more each frame,
// `twist` varying how the limbs go (the several German falls), `blast` thrown higher.
std::vector<Frame> fall_frames(float twist, bool blast) {
    std::vector<Frame> out;
    // The lambda copies twist and blast, since it runs long after this function has returned. It
    // adds to the rig's current pose, so it needs a freshly posed rig each time.
    for (int f = 0; f < 4; ++f)
        out.push_back({Pose::STAND, 0, [twist, blast](rig::Rig& r, int frame) {
                           using namespace rig;
                           Bone* root = r.joint(ROOT);
                           root->set_rotation(root->get_rotation() - rig::PoseBank::FALL_ANGLES[size_t(frame)] * DEG);
                           // A blast lifts the body by 12, 8, 4 and 0 pixels over the four frames,
                           // so it has come down to the ordinary fall's height by the last. Up is
                           // negative y, hence the subtraction below.
                           const float lift = blast ? float(3 - frame) * 4.0f : 0.0f;
                           root->set_position(root->get_position() +
                                              Vector2(3.0f * float(frame), (frame <= 1 ? -2.0f : -5.0f) - lift));
                           r.joint(HEAD)->set_rotation(r.joint(HEAD)->get_rotation() + (3.0f + twist) * float(frame) * DEG);
                           r.joint(THIGH)->set_rotation(r.joint(THIGH)->get_rotation() + (7.0f + twist) * float(frame) * DEG);
                           // The rear thigh swings against the front one as long as twist is below
                           // 5. In the last frame a twist of 3 turns the front thigh by 30 degrees
                           // and the rear by -6; a twist of 6 gives 39 and +3.
                           r.joint(REAR_THIGH)->set_rotation(r.joint(REAR_THIGH)->get_rotation() -
                                                             (5.0f - twist) * float(frame) * DEG);
                           r.joint(ARM)->set_rotation(r.joint(ARM)->get_rotation() - twist * 2.0f * float(frame) * DEG);
                       }});
    for (int f = 0; f < 4; ++f)
        out[size_t(f)].frame = 0;
    return out;
}

// The bayonet lunge: the whole figure leans and steps into the thrust.
std::vector<Frame> melee_frames() {
    // Cell 0 is the plain standing pose. By cell 2 the root has moved 5 pixels forward, the spine
    // has turned 8 degrees and the thigh -12.
    std::vector<Frame> out;
    for (int f = 0; f < 3; ++f)
        out.push_back({Pose::STAND, 0, [](rig::Rig& r, int frame) {
                           using namespace rig;
                           Bone* root = r.joint(ROOT);
                           root->set_position(root->get_position() + Vector2(2.5f * float(frame), 0));
                           r.joint(SPINE)->set_rotation(r.joint(SPINE)->get_rotation() + 4.0f * float(frame) * DEG);
                           r.joint(THIGH)->set_rotation(r.joint(THIGH)->get_rotation() - 6.0f * float(frame) * DEG);
                       }});
    return out;
}

std::vector<SheetPlan> plans() {
    return {
        // The British fighter: the Lewis gunner's sheets and the fall.
        {"assets/qrv/uk/uk_sold_stay_shoot.png", "lewis", false, frames_of(Pose::STAND, 4)},
        {"assets/qrv/uk/uk_sold_running.png", "lewis", false, frames_of(Pose::RUN, 3)},
        {"assets/qrv/uk/uk_sold_running_shoot.png", "lewis", false, frames_of(Pose::RUN_FIRE, 1)},
        {"assets/qrv/uk/death_up_1.png", "enfield", false, fall_frames(0, false)},
        {"assets/qrv/uk/rifle/uk_sold_running.png", "enfield", false, frames_of(Pose::RUN, 3)},
        // The German rifleman and gunner; the standing sheets' first cells also dress the lab's skins.
        {"assets/qrv/ger/ger_sold_stay_shoot.png", "mauser", true, frames_of(Pose::STAND, 4)},
        {"assets/qrv/ger/hand_mg/ger_sold_stay_shoot.png", "mg08", true, frames_of(Pose::STAND, 4)},
        {"assets/qrv/ger/ger_sold_walking.png", "mauser", true, frames_of(Pose::RUN, 3)},
        {"assets/qrv/ger/ger_sold_running.png", "mauser", true, frames_of(Pose::RUN, 3)},
        {"assets/qrv/ger/ger_sold_running_shoot.png", "mauser", true, frames_of(Pose::RUN_FIRE, 1)},
        {"assets/qrv/ger/ger_sold_stay_melee.png", "mauser_bayonet", true, melee_frames()},
        {"assets/qrv/ger/death_up_1.png", "mauser", true, fall_frames(0, false)},
        {"assets/qrv/ger/death_up_3.png", "mauser", true, fall_frames(3, false)},
        {"assets/qrv/ger/death_up_7.png", "mauser", true, fall_frames(-3, false)},
        {"assets/qrv/ger/death_up_11.png", "mauser", true, fall_frames(6, false)},
        {"assets/qrv/ger/death_up_18.png", "mauser", true, fall_frames(2, true)},
        {"assets/qrv/ger/hand_mg/ger_sold_running.png", "mg08", true, frames_of(Pose::RUN, 3)},
        {"assets/qrv/ger/hand_mg/ger_sold_running_shoot.png", "mg08", true, frames_of(Pose::RUN_FIRE, 1)},
    };
}

// Every name but these two counts as a rifle, the bayonet one included, so another machine gun in
// the plans has to be added here.
bool is_rifle(std::string_view weapon) {
    return weapon != "lewis" && weapon != "mg08";
}

// Whole frames in the sheet, or 0 when the path is absent. The division drops a remainder: 520
// pixels at 128 a frame still give 4, which is why check also compares the full width.
int sheet_frames(const std::string& path, const std::vector<std::pair<std::string, Image>>& sheets) {
    for (const auto& [p, image] : sheets)
        if (p == path) return image.get_width() / FlatSheets::FRAME;
    return 0;
}

// The pointer leads into the caller's list and holds only while that list is unchanged; null means
// the path is absent.
const Image* find(const std::vector<std::pair<std::string, Image>>& sheets, std::string_view path) {
    for (const auto& [p, image] : sheets)
        if (p == path) return &image;
    return nullptr;
}

// Scans upward from the bottom and stops at the first row with a pixel more than half opaque, so
// faint pixels do not count as feet. An empty frame gives -1.
int lowest_row(const Image& sheet, int frame) {
    for (int y = FlatSheets::FRAME - 1; y >= 0; --y)
        for (int x = 0; x < FlatSheets::FRAME; ++x)
            if (sheet.get_pixel(frame * FlatSheets::FRAME + x, y).a > 0.5f) return y;
    return -1;
}

}  // namespace

void FlatSheets::to_field_grey(Image& image) {
    struct Swap {
        Mat from, to;
    };
    const Swap swaps[] = {{Mat::KHAKI, Mat::FIELD_GREY}, {Mat::PUTTEE, Mat::LEATHER}, {Mat::BRODIE, Mat::PICKEL_LEATHER}};
    std::vector<std::pair<Rgb, Rgb>> table;
    for (const Swap& s : swaps) {
        const Ramp a = ramp_of(s.from), b = ramp_of(s.to);
        // Steps pair up by index, and a shorter target ramp repeats its last step: from five steps
        // to three, steps 2, 3 and 4 all become step 2.
        for (int i = 0; i < a.count; ++i)
            table.push_back({a.steps[size_t(i)], b.steps[size_t(std::min(i, b.count - 1))]});
        table.push_back({outline_of(s.from), outline_of(s.to)});
    }
    for (int y = 0; y < image.get_height(); ++y)
        for (int x = 0; x < image.get_width(); ++x) {
            const Color c = image.get_pixel(x, y);
            if (c.a <= 0.0f) continue;
            // Rounding brings the float channels back to their exact bytes. Cutting off the
            // fraction could land one too low, and the exact comparison below would then miss the
            // colour.
            const Rgb rgb{uint8_t(std::lround(c.r * 255)), uint8_t(std::lround(c.g * 255)), uint8_t(std::lround(c.b * 255))};
            // The first matching entry wins and ends the search, so a colour just swapped is never
            // swapped a second time. Colours absent from the table stay as they are, and swapped
            // pixels keep their alpha.
            for (const auto& [from, to] : table)
                if (from.r == rgb.r && from.g == rgb.g && from.b == rgb.b) {
                    Color n = to_color(to);
                    n.a = c.a;
                    image.set_pixel(x, y, n);
                    break;
                }
        }
}

std::vector<std::pair<std::string, Image>> FlatSheets::bake() {
    SceneTree tree(std::make_unique<Viewport>("root"));
    Viewport& root = *tree.get_root()->as_viewport();
    // The root only hosts the figure. The picture is read from the figure's own canvas, so this
    // small size does not limit the frames.
    root.set_size({16, 16});
    SoftRenderDevice device;
    Renderer renderer(device, nullptr);
    std::vector<std::pair<std::string, Image>> out;
    for (const SheetPlan& plan : plans()) {
        Image sheet(int(plan.frames.size()) * FRAME, FRAME, Image::Format::RGBA8);
        for (size_t i = 0; i < plan.frames.size(); ++i) {
            const Frame& f = plan.frames[i];
            auto* art = root.make_child<RigArt>("Bake");
            art->present(is_rifle(plan.weapon), f.pose, f.frame, f.frame, plan.weapon, float(f.frame) / 3.0f);
            // Both rigs are dressed, so the uniform is there whichever of them the pose makes
            // active.
            if (plan.german) {
                RigArt::dress_german(*art->standing);
                RigArt::dress_german(*art->marching);
            }
            // This comes after present, because it adds to the pose set there, and before the
            // draw, so that the picture shows it.
            if (f.adjust) f.adjust(*art->active_rig(), int(i));
            renderer.draw_frame(root);
            Image canvas = art->get_canvas()->get_image();
            canvas.convert(Image::Format::RGBA8);
            sheet.blit_rect(canvas, Rect2i(CUT.x, CUT.y, FRAME, FRAME), Vector2i(int(i) * FRAME, 0));
            // Taking the figure out hands over its ownership, and it is freed at the end of this
            // pass. Left in place, it would be drawn again with each later frame.
            std::unique_ptr<Node> gone = root.remove_child(art);
        }
        if (plan.german) to_field_grey(sheet);
        out.emplace_back(plan.path, std::move(sheet));
    }
    return out;
}

std::vector<std::string> FlatSheets::check(const std::vector<std::pair<std::string, Image>>& sheets) {
    std::vector<std::string> problems;
    for (const SheetPlan& plan : plans()) {
        const int frames = sheet_frames(plan.path, sheets);
        const Image* sheet = find(sheets, plan.path);
        // The null test comes first, so a missing sheet is reported without being read.
        if (!sheet || frames != int(plan.frames.size()) || sheet->get_height() != FRAME ||
            sheet->get_width() != frames * FRAME)
            problems.push_back(plan.path + ": not " + std::to_string(plan.frames.size()) + " frames of 128 x 128");
    }
    // The Lewis gunner's muzzle where the weapon mount says, within a pixel, in every standing frame.
    rig::RigPictures pictures;
    rig::SpriteMount lewis(pictures, "lewis", "/nonexistent/anchors.json");
    if (const Image* stand = find(sheets, "assets/qrv/uk/uk_sold_stay_shoot.png")) {
        for (int f = 0; f < 4; ++f) {
            const Vector2 m = lewis.point("muzzle", f, rig::SpriteMount::ACTOR_ORIGIN, 1, 1);
            // One opaque pixel in the 3 × 3 block round the point is enough, which gives the
            // one-pixel tolerance.
            bool opaque = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    opaque = opaque || stand->get_pixel(f * FRAME + int(m.x) + dx, int(m.y) + dy).a > 0.5f;
            if (!opaque) problems.push_back("uk_sold_stay_shoot: no muzzle at the mount's point in frame " + std::to_string(f));
            // The soles on the line the rig's clips stand them on.
            if (lowest_row(*stand, f) != int(RigArt::RIG_ORIGIN.y) - CUT.y)
                problems.push_back("uk_sold_stay_shoot: feet off their line in frame " + std::to_string(f));
        }
    }
    // The lying soldier of the last fall frame fills the region the stretcher cuts from it.
    if (const Image* fall = find(sheets, "assets/qrv/uk/death_up_1.png")) {
        // The fourth cell starts at x = 384, so this window covers columns 40 to 71 and rows 74 to
        // 93 of it. Of its 640 pixels, at least 160 must be more than half opaque.
        int opaque = 0;
        for (int y = 74; y < 94; ++y)
            for (int x = 424; x < 456; ++x)
                opaque += fall->get_pixel(x, y).a > 0.5f;
        if (opaque < 32 * 20 / 4) problems.push_back("death_up_1: the lying soldier is not where the stretcher cuts him");
    }
    return problems;
}

}  // namespace qrv::forge
