/*
 * Dresses a rig for a rifle fire clip with pieces cut from that clip's own sheet. The constructor
 * hides the atlas sprites being replaced, pins the pieces for all frames to their bones and calls
 * seek, which shows those of one frame; detach removes the pieces and restores the hidden sprites
 * and the weapon's depth. Pieces are remembered by object id and looked up on each use, so one
 * that has since been destroyed is passed over. The static helpers for posing, cutting and pinning
 * need no Parts object and also serve the walk's leg pieces.
 */
#include "game/rig/parts.h"

#include <algorithm>
#include <cmath>

#include "engine/core/geometry2d.h"
#include "engine/core/log.h"
#include "engine/render/image_texture.h"
#include "engine/render/sprite2d.h"
#include "game/rig/attachment.h"
#include "game/rig/rifle.h"
#include "game/rig/rig.h"
#include "game/rig/rig_pictures.h"

namespace qrv::rig {

namespace {

constexpr float DEG = 3.14159265358979323846f / 180.0f;
using V = Vector2;

// One entry per clip frame, with outlines in frame pixels. The split axis and value mark where the
// upper arm piece meets the forearm piece: a column in the first two frames, where the rifle is
// shouldered, and a row in the other two.
const std::vector<Parts::Sleeve> STANDING_SLEEVES = {
    {Parts::Split::X,
     54,
     {V(49, 65), V(53, 66), V(55, 69), V(58, 69), V(60, 65), V(64, 66), V(65, 69), V(62, 72), V(56, 74),
      V(52, 74), V(49, 71), V(48, 68)}},
    {Parts::Split::X,
     55,
     {V(50, 65), V(54, 66), V(56, 69), V(59, 68), V(61, 64), V(65, 63), V(66, 67), V(62, 72), V(57, 74),
      V(52, 74), V(49, 70)}},
    {Parts::Split::Y,
     71,
     {V(48, 65), V(53, 67), V(53, 69), V(50, 70), V(54, 72), V(53, 76), V(48, 77), V(43, 76), V(41, 72),
      V(44, 68)}},
    {Parts::Split::Y,
     71,
     {V(48, 65), V(53, 67), V(53, 69), V(50, 70), V(53, 72), V(52, 76), V(47, 77), V(43, 76), V(41, 72),
      V(44, 68)}},
};

const std::vector<V> KNEELING_SHOULDERED = {V(48, 70), V(53, 70), V(55, 74), V(59, 74), V(60, 70), V(65, 70),
                                            V(66, 74), V(62, 78), V(56, 80), V(51, 79), V(47, 75)};
// Shared by kneeling frames 1 and 3, so an edit here changes both.
const std::vector<V> KNEELING_WORKING = {V(47, 71), V(52, 72), V(53, 75), V(50, 78), V(54, 79),
                                         V(54, 83), V(50, 85), V(46, 82), V(42, 80), V(42, 76)};
const std::vector<Parts::Sleeve> KNEELING_SLEEVES = {
    {Parts::Split::X, 54, KNEELING_SHOULDERED},
    {Parts::Split::Y, 77, KNEELING_WORKING},
    {Parts::Split::Y,
     76,
     {V(46, 71), V(51, 72), V(52, 74), V(49, 75), V(51, 77), V(50, 81), V(46, 81), V(41, 80), V(40, 76),
      V(42, 74)}},
    {Parts::Split::Y, 77, KNEELING_WORKING},
};

const std::vector<Parts::Sleeve> PRONE_SLEEVES = {
    {Parts::Split::X,
     59,
     {V(55, 82), V(58, 82), V(61, 85), V(65, 85), V(66, 89), V(63, 92), V(57, 92), V(54, 88)}},
    {Parts::Split::X,
     60,
     {V(55, 80), V(60, 80), V(62, 84), V(65, 84), V(67, 83), V(69, 84), V(70, 86), V(70, 88), V(68, 90),
      V(61, 92), V(56, 91), V(54, 87)}},
    {Parts::Split::X,
     59,
     {V(54, 77), V(59, 77), V(62, 81), V(66, 83), V(66, 87), V(63, 90), V(57, 90), V(54, 86), V(52, 82)}},
};

// Gives sleeves() something lasting to refer to when the clip is unknown.
const std::vector<Parts::Sleeve> NO_SLEEVES;

bool is_prone(std::string_view clip) {
    return clip == "qrv_fire_prone";
}

// A successful remove_child hands over ownership, so the node is destroyed when this function
// returns and the caller's pointer must not be used again.
void free_node(Node* node) {
    Node* parent = node->get_parent();
    if (!parent) return;  // not ours to free
    std::unique_ptr<Node> gone = parent->remove_child(node);
    if (gone) return;
    // The parent is busy walking its children: the piece goes at the end of the frame.
    if (auto* item = dynamic_cast<CanvasItem*>(node)) item->hide();
    node->queue_free();
}

}  // namespace

// The rectangles follow the order of LEG_JOINTS, in frame pixels. An empty one means that joint
// gets no piece, such as the third when kneeling and the first two when prone.
const std::array<Parts::LegRegions, 3> Parts::LEG_REGIONS = {{
    {"qrv_fire_standing",
     {Rect2i(45, 76, 12, 9), Rect2i(43, 82, 9, 7), Rect2i(41, 87, 10, 5), Rect2i(55, 76, 11, 10),
      Rect2i(57, 83, 10, 7), Rect2i(57, 88, 12, 4)}},
    {"qrv_fire_kneeling",
     {Rect2i(46, 78, 12, 9), Rect2i(43, 82, 13, 10), Rect2i(), Rect2i(54, 79, 11, 8), Rect2i(58, 83, 9, 7),
      Rect2i(58, 88, 11, 4)}},
    {"qrv_fire_prone",
     {Rect2i(), Rect2i(), Rect2i(31, 82, 8, 11), Rect2i(45, 81, 10, 11), Rect2i(40, 82, 8, 10),
      Rect2i(36, 82, 8, 11)}},
}};

// Indexed by prone frame. There are two entries, so later frames get no support pieces.
const std::array<Parts::SupportGrip, 2> Parts::PRONE_SUPPORT_GRIPS = {{
    {Rect2i(72, 89, 6, 3), V(64, 87)},
    {Rect2i(75, 86, 5, 4), V(66, 85)},
}};

// Drawn for the standing pose; the kneeling clip uses the same outline moved down by
// KNEELING_BACKPACK_DROP.
const std::vector<Vector2> Parts::STANDING_BACKPACK = {V(46, 63), V(53, 63), V(52, 65), V(50, 67), V(49, 71),
                                                       V(48, 75), V(48, 79), V(46, 81), V(44, 79), V(44, 76),
                                                       V(45, 74), V(42, 73), V(42, 69), V(44, 66), V(45, 66)};

// One letter per pixel, coloured by collar_color. collar_image takes the width from the first row,
// so the rows of a grid should stay equally long.
const std::array<std::string_view, 8> Parts::COLLAR_PIXELS = {
    "...dddd..", "..dmmmdd.", ".dmmllmdd", "dmmlmmddd", ".dmmmdddd", "..dmmmdd.", "..dmmddd.", "...dddd.."};
const std::array<std::string_view, 5> Parts::PRONE_COLLAR_PIXELS = {".dd...", "dmmdd.", "dmllmd", ".dmmd.",
                                                                    "..dd.."};

Color Parts::collar_color(char letter) {
    switch (letter) {
        case 'd':
            return Color::html("#2c2416");
        case 'm':
            return Color::html("#554737");
        case 'l':
            return Color::html("#74614a");
        default:
            return Color(0, 0, 0, 0);
    }
}

// The frame pixel where the collar's top left corner goes. Clips other than kneeling and prone use
// the standing corner.
Vector2 Parts::collar_corner(std::string_view clip) {
    if (clip == "qrv_fire_kneeling") return {51, 69};
    if (is_prone(clip)) return {57, 81};
    return {52, 63};
}

// Counts leading frames: seek treats every frame below this number as shouldered, so a shouldered
// frame after a lowered one can't be expressed.
int Parts::shouldered_frames(std::string_view clip) {
    if (clip == "qrv_fire_standing") return 2;
    if (clip == "qrv_fire_kneeling") return 1;
    if (is_prone(clip)) return 3;
    return 0;
}

// LEG_JOINTS and LEG_DEPTHS are parallel arrays and must be reordered together. A joint that isn't
// part of a leg gets depth 0.
int Parts::leg_depth(Joint joint) {
    for (size_t i = 0; i < LEG_JOINTS.size(); ++i)
        if (LEG_JOINTS[i] == joint) return LEG_DEPTHS[i];
    return 0;
}

const std::vector<Parts::Sleeve>& Parts::sleeves(std::string_view clip) {
    if (clip == "qrv_fire_standing") return STANDING_SLEEVES;
    if (clip == "qrv_fire_kneeling") return KNEELING_SLEEVES;
    if (is_prone(clip)) return PRONE_SLEEVES;
    return NO_SLEEVES;
}

// Builds each joint's transform in rig space by chaining its local one onto its parent's.
// ALL_JOINTS must list parents before children, because the parent's result is read while the loop
// is still running.
PerJoint<Transform2D> Parts::pose_transforms(const PerJoint<Vector2>& rest, const ClipKey& key) {
    PerJoint<Transform2D> out;
    for (Joint j : ALL_JOINTS) {
        // The root alone also takes the key's root offset; the other joints inherit it through the
        // chain.
        Vector2 place = rest[j] + key.offset(j) + (j == ROOT ? key.root_offset : Vector2());
        Transform2D local(key.angle(j) * DEG, place);
        std::optional<Joint> p = PARENTS[j];
        out[j] = p ? out[*p] * local : local;
    }
    return out;
}

PerJoint<Transform2D> Parts::pose_transforms(const Rig& rig, const ClipKey& key) {
    return pose_transforms(rig.rest_offsets(), key);
}

// Places a picture so that, with the bone at `pose`, its top left corner lies on `corner` in the
// frame and it stands upright as drawn. At other poses it moves and turns with the bone. The bone
// owns the sprite, and the returned pointer is null when there is no bone.
Sprite2D* Parts::add_piece(Node2D* bone, const Image& image, Vector2 corner, const Transform2D& pose,
                           int depth) {
    if (!bone) return nullptr;
    auto piece = std::make_unique<Sprite2D>("OverlayPiece");
    piece->set_texture(
        ImageTexture::create_from_image(image.is_empty() ? Image(1, 1, Image::Format::RGBA8) : image));
    piece->set_centered(false);
    // The depth is absolute, so the bone's own z index doesn't shift it.
    piece->set_z_as_relative(false);
    piece->set_z_index(depth);
    // Frame pixels become rig space by subtracting ART_ORIGIN, then bone space through the inverse
    // pose. The opposite rotation cancels the bone's: under a bone turned by 30 degrees the piece
    // is turned by -30.
    piece->set_position(pose.affine_inverse().xform(corner - Rifle::ART_ORIGIN));
    piece->set_rotation(-pose.get_rotation());
    return bone->add_child(std::move(piece));
}

void Parts::remove_piece(Sprite2D* piece) {
    if (piece) free_node(piece);
}

// Frames lie side by side on the sheet, so frame 2 starts at x = 2 * FRAME_SIZE. An empty
// rectangle still gives an image of 1 x 1.
Image Parts::cut(const Image& sheet, int frame, Rect2i rect) {
    Image out(std::max(rect.size.x, 1), std::max(rect.size.y, 1), Image::Format::RGBA8);
    Rect2i from(rect.position.x + Rifle::FRAME_SIZE * frame, rect.position.y, rect.size.x, rect.size.y);
    out.blit_rect(sheet, from, Vector2i(0, 0));
    return out;
}

// Copies the pixels inside an outline into an image the size of its bounding box, optionally
// keeping one side of a split line. The box doesn't depend on the side, so both halves of a sleeve
// can be pinned at the same corner. An empty outline gives an empty box and an image of 1 x 1.
Image Parts::cut_shape(const Image& sheet, int frame, std::span<const Vector2> outline, Rect2i* box_out,
                       Split axis, int value, int side) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (Vector2 p : outline) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    Rect2i box;
    // Rounding outward keeps partly covered pixels in the box. The first standing outline spans x
    // 48 to 65 and y 65 to 74, which gives a box at (48, 65) of 17 x 9.
    if (!outline.empty())
        box = Rect2i(int(std::floor(x0)), int(std::floor(y0)), int(std::ceil(x1) - std::floor(x0)),
                     int(std::ceil(y1) - std::floor(y0)));
    if (box_out) *box_out = box;
    Image out(std::max(box.size.x, 1), std::max(box.size.y, 1), Image::Format::RGBA8);
    const Image& src = sheet;
    for (int y = 0; y < box.size.y; ++y)
        for (int x = 0; x < box.size.x; ++x) {
            const int fx = box.position.x + x, fy = box.position.y + y;
            const int split = axis == Split::X ? fx : fy;
            // Side -1 keeps pixels up to the value, +1 those from it onward, and 0 keeps both
            // sides. The line itself belongs to both halves: with a split at x = 54, column 54 is
            // in each, so the pieces overlap by one pixel.
            if ((side < 0 && split > value) || (side > 0 && split < value)) continue;
            // The pixel's centre is tested, which avoids ambiguous hits on whole-number outline
            // edges.
            if (!Geometry2D::is_point_in_polygon(Vector2(float(fx) + 0.5f, float(fy) + 0.5f), outline))
                continue;
            const int sx = fx + Rifle::FRAME_SIZE * frame;
            // Pixels beyond the sheet are left as the new image had them.
            if (sx < 0 || fy < 0 || sx >= src.get_width() || fy >= src.get_height()) continue;
            out.set_pixel(x, y, src.get_pixel(sx, fy));
        }
    return out;
}

Image Parts::collar_image(std::span<const std::string_view> grid) {
    const int h = int(grid.size()), w = grid.empty() ? 1 : int(grid[0].size());
    Image out(w, std::max(h, 1), Image::Format::RGBA8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w && x < int(grid[size_t(y)].size()); ++x)
            out.set_pixel(x, y, collar_color(grid[size_t(y)][size_t(x)]));
    return out;
}

// Ten pixels wide and three high: a full middle row between darker edges that run from column 1 to
// 8, leaving the four corners unpainted.
Image Parts::support_strip() {
    Image out(10, 3, Image::Format::RGBA8);
    for (int x = 0; x < 10; ++x) {
        if (x >= 1 && x <= 8) {
            out.set_pixel(x, 0, collar_color('d'));
            out.set_pixel(x, 2, collar_color('d'));
        }
        out.set_pixel(x, 1, collar_color('m'));
    }
    return out;
}

// Hands back an id instead of a pointer, so the holder can outlast the sprite. Without a bone the
// id is a default one.
ObjectId Parts::pin(Node2D* bone, const Image& image, Vector2 corner, const Transform2D& pose, int depth) {
    Sprite2D* piece = add_piece(bone, image, corner, pose, depth);
    return piece ? piece->get_instance_id() : ObjectId{};
}

Parts::Parts(Rig& rig, std::string_view clip_id, bool use_rifle_sleeves, bool use_leg_cuts) : clip_(clip_id) {
    const Rifle::Clip* clip = Rifle::find(clip_id);
    if (!clip || !rig.uses_manual_parts || !rig.is_assembled()) {
        log_warning("Rifle overlay for clip %.*s needs a parts-atlas rig and a fire clip; nothing dressed",
                    int(clip_id.size()), clip_id.data());
        attached_ = false;
        return;
    }
    const bool prone = is_prone(clip_id);
    // The weapon's depth has to be read before the first seek, which may change it; detach puts
    // this value back.
    if (Sprite2D* weapon = Attachment::weapon_sprite(rig)) {
        weapon_ = weapon->get_instance_id();
        weapon_depth_ = weapon->get_z_index();
    }
    // Without rifle sleeves the count is 0, so seek keeps the weapon at its own depth in every
    // frame.
    shouldered_ = use_rifle_sleeves ? shouldered_frames(clip_id) : 0;

    std::vector<Joint> replaced;
    if (use_leg_cuts) replaced.insert(replaced.end(), LEG_JOINTS.begin(), LEG_JOINTS.end());
    if (use_rifle_sleeves) {
        replaced.insert(replaced.end(), {ARM, FOREARM});
        // Prone also replaces the far arm, whose support strip and grip are pinned further down.
        if (prone) replaced.insert(replaced.end(), {REAR_ARM, REAR_FOREARM});
    }
    for (Joint j : replaced) {
        Bone* bone = rig.joint(j);
        for (int i = 0; i < bone->get_child_count(); ++i) {
            auto* sprite = dynamic_cast<Sprite2D*>(bone->get_child(i));
            // Sprites that were already hidden are not recorded, so detach won't reveal something
            // hidden for another reason. This pass must also run before any piece is pinned, or it
            // would hide the new pieces.
            if (!sprite || !sprite->is_visible()) continue;
            sprite->hide();
            hidden_.push_back(sprite->get_instance_id());
        }
    }

    std::shared_ptr<const Image> sheet = rig.pictures().image(clip->texture);
    std::vector<ClipKey> keys = Rifle::keys(rig, clip_id);
    PerJoint<Transform2D> first = pose_transforms(rig, keys[0]);

    // The backpack is cut once, from frame 0, and rides on the spine for the whole clip. Prone
    // gets none.
    if (!prone) {
        std::vector<Vector2> outline = STANDING_BACKPACK;
        if (clip_id == "qrv_fire_kneeling")
            for (Vector2& p : outline)
                p.y += KNEELING_BACKPACK_DROP;
        Rect2i box;
        Image pack = cut_shape(*sheet, 0, outline, &box);
        torso_details_.push_back(
            pin(rig.joint(SPINE), pack, Vector2(box.position), first[SPINE], BACKPACK_DEPTH));
    }
    Image collar = prone ? collar_image(PRONE_COLLAR_PIXELS) : collar_image(COLLAR_PIXELS);
    torso_details_.push_back(pin(rig.joint(HEAD), collar, collar_corner(clip_id), first[HEAD], COLLAR_DEPTH));

    const LegRegions* legs = nullptr;
    for (const LegRegions& r : LEG_REGIONS)
        if (r.clip == clip_id) legs = &r;
    const std::vector<Sleeve>& shapes = sleeves(clip_id);
    for (size_t i = 0; i < clip->frames.size(); ++i) {
        const int frame = int(i);
        PerJoint<Transform2D> pose = pose_transforms(rig, keys[i]);
        // Standing and kneeling get a single leg set, from frame 0, while prone gets one per
        // frame. Sets are added from frame 0 without gaps, so a set's index is its frame.
        if (use_leg_cuts && legs && (i == 0 || prone)) {
            std::vector<ObjectId> set;
            for (size_t k = 0; k < LEG_JOINTS.size(); ++k) {
                const Rect2i rect = legs->rects[k];
                if (!rect.has_area()) continue;
                const Joint j = LEG_JOINTS[k];
                set.push_back(pin(rig.joint(j), cut(*sheet, frame, rect), Vector2(rect.position), pose[j],
                                  LEG_DEPTHS[k]));
            }
            leg_sets_.push_back(std::move(set));
        }
        if (use_rifle_sleeves && i < shapes.size()) {
            const Sleeve& s = shapes[i];
            const bool up = frame < shouldered_;
            Rect2i box;
            Image upper = cut_shape(*sheet, frame, s.outline, &box, s.axis, s.value, -1);
            Image lower = cut_shape(*sheet, frame, s.outline, &box, s.axis, s.value, +1);
            PiecePair pair;
            // The forearm piece sits one level above the upper arm piece. Both are higher in
            // shouldered frames (11 and 12) than in the rest (6 and 7).
            pair.upper = pin(rig.joint(ARM), upper, Vector2(box.position), pose[ARM], up ? 11 : 6);
            pair.lower = pin(rig.joint(FOREARM), lower, Vector2(box.position), pose[FOREARM], up ? 12 : 7);
            sleeve_pairs_.push_back(pair);
        }
        if (use_rifle_sleeves && prone && i < PRONE_SUPPORT_GRIPS.size()) {
            const SupportGrip& g = PRONE_SUPPORT_GRIPS[i];
            PiecePair pair;
            pair.upper =
                pin(rig.joint(REAR_FOREARM), support_strip(), g.strip, pose[REAR_FOREARM], STRIP_DEPTH);
            pair.lower = pin(rig.joint(REAR_FOREARM), cut(*sheet, frame, g.grip), Vector2(g.grip.position),
                             pose[REAR_FOREARM], GRIP_DEPTH);
            support_pairs_.push_back(pair);
        }
    }
    // Pinning doesn't set visibility, so this first seek leaves only the pieces for frame 0
    // showing beside the collar and backpack.
    seek(0);
}

// Sleeve and support pairs show only when their index equals the frame, so a frame without a pair
// shows none. Collar and backpack aren't touched and stay as they are throughout.
void Parts::seek(int frame) {
    if (!attached_) return;
    if (auto* weapon = ObjectDB::get_as<Sprite2D>(weapon_))
        weapon->set_z_index(frame >= 0 && frame < shouldered_ ? SHOULDERED_WEAPON_DEPTH : weapon_depth_);
    auto show = [](ObjectId id, bool visible) {
        if (auto* piece = ObjectDB::get_as<Sprite2D>(id)) piece->set_visible(visible);
    };
    for (size_t i = 0; i < sleeve_pairs_.size(); ++i) {
        show(sleeve_pairs_[i].upper, int(i) == frame);
        show(sleeve_pairs_[i].lower, int(i) == frame);
    }
    for (size_t i = 0; i < support_pairs_.size(); ++i) {
        show(support_pairs_[i].upper, int(i) == frame);
        show(support_pairs_[i].lower, int(i) == frame);
    }
    // Frames past the last leg set keep showing that set: with one set, frame 3 gives min(3, 0) =
    // 0. A negative frame matches no set and hides the legs too.
    const int last = int(leg_sets_.size()) - 1;
    for (size_t i = 0; i < leg_sets_.size(); ++i)
        for (ObjectId id : leg_sets_[i])
            show(id, int(i) == std::min(frame, last));
}

// Clearing the flag first makes a second detach, or a later seek, do nothing.
void Parts::detach() {
    if (!attached_) return;
    attached_ = false;
    if (auto* weapon = ObjectDB::get_as<Sprite2D>(weapon_)) weapon->set_z_index(weapon_depth_);
    for (ObjectId id : hidden_)
        if (auto* sprite = ObjectDB::get_as<Sprite2D>(id)) sprite->show();
    // An id that no longer resolves to a sprite becomes null, which remove_piece ignores.
    auto drop = [](ObjectId id) { remove_piece(ObjectDB::get_as<Sprite2D>(id)); };
    for (const PiecePair& p : sleeve_pairs_)
        drop(p.upper), drop(p.lower);
    for (const PiecePair& p : support_pairs_)
        drop(p.upper), drop(p.lower);
    for (const std::vector<ObjectId>& set : leg_sets_)
        for (ObjectId id : set)
            drop(id);
    for (ObjectId id : torso_details_)
        drop(id);
    hidden_.clear();
    sleeve_pairs_.clear();
    support_pairs_.clear();
    leg_sets_.clear();
    torso_details_.clear();
}

}  // namespace qrv::rig
