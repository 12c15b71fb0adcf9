#pragma once
// The rifle art overlay: dresses a parts-atlas rig with pieces cut out of one of the three rifle
// fire sheets, so that at the clip's art frames the rig carries the drawn legs, the drawn near
// sleeve, the drawn backpack, a pixel-art collar and, lying, the drawn far hand on the fore-end.
// Every piece is cut once, pinned to its bone at the pose of the art frame it was cut from (so at
// that pose it lies unrotated exactly where it was cut) and shown only while that frame is shown.
//
// The overlay keeps weak handles of its pieces: a rig re-assembled under it takes them along, and
// the overlay then has nothing left to show or free.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/core/rect2.h"
#include "engine/core/transform2d.h"
#include "engine/render/image.h"
#include "game/rig/clip_key.h"
#include "game/rig/joint.h"

namespace qrv {
class Node2D;
class Sprite2D;
}  // namespace qrv

namespace qrv::rig {

class Rig;

class Parts {
  public:
    // The leg joints in cut order.
    static constexpr std::array<Joint, 6> LEG_JOINTS = {REAR_THIGH, REAR_SHIN, REAR_BOOT, THIGH, SHIN, BOOT};
    // Absolute depths of the leg pieces, in LEG_JOINTS order.
    static constexpr std::array<int, 6> LEG_DEPTHS = {1, 2, 3, 2, 3, 4};
    static int leg_depth(Joint joint);

    // Per clip, the frame-space rectangle cut for each leg joint (LEG_JOINTS order); an empty
    // rectangle shows nothing for that joint while the overlay is attached.
    struct LegRegions {
        std::string_view clip;
        std::array<Rect2i, 6> rects;
    };
    static const std::array<LegRegions, 3> LEG_REGIONS;

    // A sleeve shape of one art frame: the split between upper arm and forearm (a vertical line at
    // x = value, or a horizontal one at y = value) and the outline of the whole sleeve.
    enum class Split : uint8_t { X, Y };
    struct Sleeve {
        Split axis;
        int value;
        std::vector<Vector2> outline;
    };
    // Per clip, one sleeve per art frame.
    static const std::vector<Sleeve>& sleeves(std::string_view clip);

    struct SupportGrip {
        Rect2i grip;    // cut from the drawing at its own corner
        Vector2 strip;  // corner of the drawn strip
    };
    // Prone frames 0 and 1.
    static const std::array<SupportGrip, 2> PRONE_SUPPORT_GRIPS;
    static const std::vector<Vector2> STANDING_BACKPACK;
    static constexpr float KNEELING_BACKPACK_DROP = 5.0f;

    // Collar grids, one letter per pixel (d, m, l; '.' transparent), and their colours.
    static const std::array<std::string_view, 8> COLLAR_PIXELS;
    static const std::array<std::string_view, 5> PRONE_COLLAR_PIXELS;
    static Color collar_color(char letter);
    static Vector2 collar_corner(std::string_view clip);

    static constexpr int SHOULDERED_WEAPON_DEPTH = 10;
    // Art frames that show the rifle at the shoulder (the first n of the clip).
    static int shouldered_frames(std::string_view clip);
    static constexpr int BACKPACK_DEPTH = 4;
    static constexpr int COLLAR_DEPTH = 5;
    static constexpr int STRIP_DEPTH = 4;
    static constexpr int GRIP_DEPTH = 11;

    // Builds every piece on a parts-atlas rig for one of the three fire clips and shows frame 0.
    Parts(Rig& rig, std::string_view clip_id, bool use_rifle_sleeves = true, bool use_leg_cuts = true);
    ~Parts() = default;
    Parts(const Parts&) = delete;
    Parts& operator=(const Parts&) = delete;

    // Shows the pieces of that art frame and sets the weapon's depth. Nothing after detach.
    void seek(int frame);
    // Gives the weapon back its depth, shows the atlas sprites it hid and frees every piece. Once:
    // a second call does nothing.
    void detach();
    bool is_attached() const { return attached_; }
    std::string_view clip_id() const { return clip_; }
    int shouldered_count() const { return shouldered_; }

    struct PiecePair {
        ObjectId upper;  // the sleeve's upper arm, or the support strip
        ObjectId lower;  // the sleeve's forearm, or the support grip
    };
    const std::vector<std::vector<ObjectId>>& leg_sets() const { return leg_sets_; }
    const std::vector<PiecePair>& sleeve_pairs() const { return sleeve_pairs_; }
    const std::vector<PiecePair>& support_pairs() const { return support_pairs_; }
    const std::vector<ObjectId>& torso_details() const { return torso_details_; }

    // Pins an image cut at `corner` of frame space to a bone posed by `pose` (rig space), drawn from
    // its top-left at that absolute depth.
    static Sprite2D* add_piece(Node2D* bone, const Image& image, Vector2 corner, const Transform2D& pose,
                               int depth);
    // Where each bone stands (rig space) when the rig is posed by a key.
    static PerJoint<Transform2D> pose_transforms(const Rig& rig, const ClipKey& key);
    static PerJoint<Transform2D> pose_transforms(const PerJoint<Vector2>& rest, const ClipKey& key);
    // Detaches one piece from its bone and frees it.
    static void remove_piece(Sprite2D* piece);

    // A rectangle of frame `frame` of a sheet (one row of 128 x 128 frames); transparent outside it.
    static Image cut(const Image& sheet, int frame, Rect2i rect);
    // The pixels of a frame whose centres lie inside the outline, in the outline's integer bounding
    // box, limited to one side of a split (both sides when `side` is 0).
    static Image cut_shape(const Image& sheet, int frame, std::span<const Vector2> outline, Rect2i* box,
                           Split axis = Split::X, int value = 0, int side = 0);
    static Image collar_image(std::span<const std::string_view> grid);
    static Image support_strip();

  private:
    ObjectId pin(Node2D* bone, const Image& image, Vector2 corner, const Transform2D& pose, int depth);

    std::string clip_;
    ObjectId weapon_;
    int weapon_depth_ = 0;
    int shouldered_ = 0;
    bool attached_ = true;
    std::vector<ObjectId> hidden_;
    std::vector<std::vector<ObjectId>> leg_sets_;
    std::vector<PiecePair> sleeve_pairs_;
    std::vector<PiecePair> support_pairs_;
    std::vector<ObjectId> torso_details_;
};

}  // namespace qrv::rig
