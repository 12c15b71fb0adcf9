#pragma once
// A shared cache of rendered rig poses. Soldiers registered with the bank show, frame by frame, the
// cached picture that matches their flat sheet's pose and frame, and their shots start from the cached
// weapon point; each distinct (weapon, pose, frame) renders once for all of them. The bank lives in the
// level's tree and draws nothing itself; its renderers are hidden rig arts under it, never removed
// while it lives.
#include <array>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/object_db.h"
#include "engine/scene/node.h"
#include "game/rig/rig_art.h"

namespace qrv {
class Sprite2D;
class Texture2D;
}  // namespace qrv

namespace qrv::rig {

class PoseBankSoldier;

class PoseBank : public Node {
  public:
    using Pose = RigArt::Pose;
    // The backward tilt of the four fall frames, degrees.
    static constexpr std::array<float, 4> FALL_ANGLES = {21, 48, 76, 87};
    static constexpr std::string_view SHARED_SPRITE = "SharedBritishRig";

    PoseBank();
    explicit PoseBank(std::string name);
    ~PoseBank() override;
    std::string_view get_class() const override { return "PoseBank"; }

    // "%s/%d/%d" of weapon id, pose and frame; "%s/fall/%d" for a fall frame.
    static std::string key(std::string_view weapon_id, Pose pose, int frame);
    static std::string fall_key(std::string_view weapon_id, int frame);
    // The frames a sheet pose has: 0..3 standing, 0..2 running and firing on the run.
    static int clamp_frame(Pose pose, int frame);

    // The cached renderer of that key, made (and rendered once) on first request.
    RigArt* renderer_for(std::string_view weapon_id, Pose pose, int frame);
    RigArt* fall_renderer_for(std::string_view weapon_id, int frame);
    std::shared_ptr<Texture2D> texture_for(std::string_view weapon_id, Pose pose, int frame);
    std::shared_ptr<Texture2D> fall_texture_for(std::string_view weapon_id, int frame);
    // Sets a sprite up to show that picture.
    Sprite2D& artwork(Sprite2D& sprite, std::string_view weapon_id, Pose pose, int frame);

    // Registers a soldier (once); it is dropped when it leaves the tree.
    void track_runner(PoseBankSoldier& soldier);
    // The weapon point of that kind in art space: the untracked standing pose's at that frame.
    Vector2 weapon_anchor(std::string_view id, int frame, PoseBankSoldier& soldier);
    static std::string weapon_id_for(const PoseBankSoldier& soldier);

    // Renderers made so far.
    size_t renderer_count() const { return poses_.size(); }
    size_t soldier_count() const { return soldiers_.size(); }
    // One frame's work for every registered soldier (also run by _process).
    void update_soldiers();

    void _process(double delta) override;

  private:
    struct Entry {
        PoseBankSoldier* soldier;
        ObjectId sprite;
        Connection exit_connection;
    };
    RigArt* make_renderer(const std::string& key);
    void forget(ObjectId soldier);

    std::map<std::string, ObjectId, std::less<>> poses_;
    std::map<ObjectId, Entry> soldiers_;
};

}  // namespace qrv::rig
