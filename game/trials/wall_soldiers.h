#pragma once
// The mass assault's British troopers, light enough for hundreds: each is drawn by one node that
// poses a hidden parts-atlas rig by hand (a shared march clip, planted feet, both hands on the rifle,
// the shot, the bolt pull, the collapse) and draws the rig's pieces itself as flat textured
// rectangles. Poses are refreshed 24 times a second while something happens, 10 at rest, and only
// for troopers in view. The manager gives each British trooper its art, shares one march clip among
// them and advances the ones on screen.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/render/node2d.h"
#include "game/rig/anchor_points.h"
#include "game/rig/joint.h"
#include "game/rig/rig_clip.h"

namespace qrv {
class ImageTexture;
class ShaderMaterial;
class Sprite2D;
class Texture2D;
}  // namespace qrv

namespace qrv::combat {
class Runner;
}

namespace qrv::rig {
class Bone;
class Rig;
}  // namespace qrv::rig

namespace qrv::trials {

using DepthFunction = std::function<double(Vector2)>;

// Every piece picture of the British troopers packed into one texture, so a crowd of them draws in
// a few batches rather than one per piece.
struct WallPartSheet {
    std::shared_ptr<ImageTexture> texture;
    std::map<const Texture2D*, Vector2> at;  // each piece picture's top-left in the sheet
    static constexpr int GAP = 2;
    // The pieces' pictures side by side with transparent gaps; pictures that are no images are left out.
    static std::shared_ptr<const WallPartSheet> pack(const std::vector<Sprite2D*>& parts);
};

class WallSoldierArt : public Node2D {
  public:
    static constexpr double POSE_INTERVAL = 1.0 / 24.0;
    static constexpr double REST_INTERVAL = 0.1;
    static constexpr double FALL_SECONDS = 0.52;
    static constexpr double SHOT_SECONDS = 0.14;
    static constexpr double MOVE_HOLD = 0.07;
    static constexpr float STRIDE_LENGTH = 62.0f;  // px per walk cycle
    static constexpr float MOVE_MIN = 0.08f;
    // A jump this long in one frame is a correction, not a step.
    static constexpr float MOVE_MAX = 48.0f;
    static constexpr Vector2 RIG_AT{-3.0f, -4.0f};
    static constexpr int FAR_HAND_DEPTH = 6;

    WallSoldierArt(combat::Runner& soldier, DepthFunction water_depth, std::shared_ptr<const rig::RigClip> movement);
    ~WallSoldierArt() override;
    std::string_view get_class() const override { return "WallSoldierArt"; }

    // Every drawn frame, from the manager.
    void advance(double delta, bool in_view);
    // The rifle's anchor `id` in art space; "muzzle" sets the shot pose, frame 3 the bolt pull.
    Vector2 weapon_anchor(std::string_view id, int frame);
    // The pose at once: the march clip at the stride (or standing), the hands on the rifle and the
    // fall by `collapse` (0..1).
    void pose(bool moving, bool firing, float collapse = 0.0f, bool bolt = false);

    std::shared_ptr<const rig::RigClip> movement;
    // The shared sheet its pieces are drawn from (each piece from its own picture without one).
    std::shared_ptr<const WallPartSheet> sheet;
    float stride = 0.0f;
    double fall_time = 0.0;
    double elapsed = 0.0;
    double next_pose = 0.0;
    double move_left = 0.0;
    double shot_left = 0.0;
    bool settled = false;
    Vector2 previous_position;
    // The rifle's angle and grip point of the last pose (art space), for looking in.
    float rifle_angle = 0.0f;
    Vector2 grip;
    int poses = 0;

    rig::Rig* rig() const { return rig_; }
    const std::vector<Sprite2D*>& parts() const { return parts_; }
    // The world y below which the art is under water, while it wades.
    std::optional<double> waterline() const;

  protected:
    void _enter_tree() override;
    void _draw() override;

  private:
    combat::Runner* soldier() const;
    int sheet_frame() const;
    void update_waterline();
    void place_in_art(rig::Joint joint, Vector2 at, float degrees);
    Transform2D art_transform(rig::Joint joint) const;
    void place_hand(rig::Joint arm, rig::Joint forearm, Vector2 wrist_point, Vector2 wrist,
                    float forearm_degrees);
    void fall_to_ground(float collapse);

    ObjectId soldier_;
    DepthFunction water_depth_;
    rig::Rig* rig_ = nullptr;
    std::vector<Sprite2D*> parts_;
    rig::AnchorPoints points_;
    ObjectId shadow_;
    Vector2 shadow_scale_{1, 1};
    Vector2 shadow_position_;
    float shadow_alpha_ = 1.0f;
    std::shared_ptr<ShaderMaterial> water_material_;
    bool entered_ = false;
};

class WallSoldiers : public Node2D {
  public:
    static constexpr float VIEW_MARGIN = 100.0f;

    WallSoldiers();
    std::string_view get_class() const override { return "WallSoldiers"; }

    // Gives a British trooper its art ("WallSkeleton" under its art node) with the shared clip.
    WallSoldierArt* track(combat::Runner& trooper, DepthFunction water_depth);
    WallSoldierArt* art_of(const combat::Runner& trooper) const;
    size_t size() const { return soldiers_.size(); }
    // One frame: every art advanced, those in `view` (world rectangle) posed.
    void advance(double delta, const Rect2& view);

    std::shared_ptr<const rig::RigClip> movement;
    std::shared_ptr<const WallPartSheet> sheet;

  protected:
    void _process(double delta) override;

  private:
    std::map<ObjectId, ObjectId> soldiers_;  // trooper -> art
};

}  // namespace qrv::trials
