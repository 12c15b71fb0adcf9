#pragma once
// Draws one fighter from the bone rig instead of a flat sprite sheet: a sprite whose texture is a small
// offscreen canvas with its own 2D world. Inside the canvas it keeps a standing and a running rig built
// for the fighter's weapon, poses them to match the frame the fighter's flat sheets would show, turns
// head and weapon toward the aim point, plays item throws on a third rig and, when the fighter falls,
// hands the rig to a ragdoll. The canvas renders only when something visible changed.
//
// Spaces: sheet space is a 128 x 128 frame of the flat sheets (feet at SHEET_ORIGIN); canvas space is
// the canvas (feet at FLOOR_ORIGIN, so canvas = sheet + (72, 19)); art space is the sprite's own,
// origin at the feet. The rig always faces right; the fighter mirrors the art node.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/render/sprite2d.h"
#include "game/rig/anchor_points.h"
#include "game/rig/rig_clip.h"
#include "game/rig/weapon_aim.h"

namespace qrv {
class SubViewport;
}

namespace qrv::rig {

class Rig;
class Parts;
class Ragdoll;

class RigArt : public Sprite2D {
  public:
    enum class Pose : int { STAND = 0, RUN = 1, RUN_FIRE = 2 };

    static constexpr Vector2i VIEWPORT_SIZE{256, 160};
    static constexpr Vector2 SHEET_ORIGIN{56, 93};
    static constexpr Vector2 FLOOR_ORIGIN{128, 112};
    static constexpr float DEATH_MOTION_SCALE = 0.24f;
    static constexpr float DEG = 3.14159265358979323846f / 180.0f;
    static constexpr float HEAD_TURN_LIMIT = 16 * DEG;
    static constexpr float HEAD_FOLLOW_SPEED = 12;
    static constexpr float WEAPON_TURN_LIMIT = 8 * DEG;
    static constexpr int UNARMED_RUN_SAMPLES = 16;
    // Where every rig stands in the canvas: the clips' feet point moved onto the floor point.
    static constexpr Vector2 RIG_ORIGIN{128, 109};

    struct RifleCarry {
        Vector2 grip;
        float barrel, near_forearm, far_forearm;
    };
    static constexpr std::array<RifleCarry, 3> RIFLE_CARRY = {
        {{{57, 78}, -25, 23, -26}, {{54.5f, 77}, -4, 16, 10}, {{57, 77.5f}, -24, 20, -28}}};
    struct SidearmCarry {
        Vector2 grip;
        float barrel, near_forearm;
        Vector2 free_hand;
        float free_forearm;
    };
    static constexpr std::array<SidearmCarry, 3> WEBLEY_CARRY = {{{{59, 77}, 11, 37, {57, 78}, 90},
                                                                  {{57, 79}, 16, 45, {61, 80}, 70},
                                                                  {{55, 79}, 19, 57, {65, 77}, 49}}};

    static constexpr std::string_view GERMAN_ATLAS = "assets/qrv/ger/ger_unarmed_parts.png";
    static constexpr std::string_view GERMAN_HEAD = "assets/qrv/ger/ger_unarmed_head.png";
    static constexpr std::string_view SHOVEL = "assets/dev/rear_train/shovel.png";
    static constexpr std::string_view AXE = "assets/qrv/weapons/wood_axe.png";
    static constexpr Vector2 TOOL_CORNER{-5, -9};

    RigArt();
    explicit RigArt(std::string name);
    ~RigArt() override;
    std::string_view get_class() const override { return "RigArt"; }

    // Shows a sheet pose and frame. `rifle`: the fighter carries a bolt rifle; an empty weapon id means
    // "enfield" for a rifle, else "lewis". Frames are clamped to the pose's sheet (0..3 standing, 0..2
    // running) and the stride frame to 0..2. A present with the same weapon and pose key does nothing.
    void present(bool rifle, Pose pose, int frame, int stride_frame, std::string_view weapon_id = {},
                 float run_progress = 0.0f);
    // The running rig while it shows, else the standing rig; null before the first present.
    Rig* active_rig() const;
    // Eases head and weapon toward a point in art space.
    void look_toward(Vector2 point, double delta);
    // Sets both tracking angles (radians) at once; renders only when something changed.
    void set_tracking_angles(float head, float weapon);
    // The weapon anchor of that id as aimed now, in art space; the feet point before the first present.
    Vector2 point_in_art(std::string_view id) const;
    // Turns the weapon toward a point in art space at once.
    void aim_for_shot(Vector2 point);
    bool start_fall();
    void clear_fall();
    float fall_offset_x() const;
    void present_item_throw(bool underfoot, double time, bool medic, float stride_phase = -1.0f);
    void stop_item_throw();

    // Every British parts-atlas piece of a rig switches to the German atlas; the head takes the
    // German head, unmirrored.
    static void dress_german(Rig& rig);

    // The canvas's picture (a live texture that keeps its last render).
    std::shared_ptr<Texture2D> canvas_texture() const;
    SubViewport* get_canvas() const { return canvas_; }
    // Renders asked for so far (requests within one frame give one picture).
    uint64_t render_requests() const { return render_requests_; }
    // The same pose key as the last present, for callers that only want to know.
    std::array<int, 3> pose_key() const { return last_pose; }

    Rig* standing = nullptr;
    Rig* marching = nullptr;
    std::string assembled_weapon;
    bool sidearm = false;
    std::array<int, 3> last_pose{-1, -1, -1};
    bool falling = false;
    Ragdoll* ragdoll = nullptr;
    float gaze_angle = 0;
    float head_pose_angle = 0;
    float aim_angle = 0;
    std::optional<WeaponAim> weapon_aim;
    AnchorPoints weapon_points;
    float axe_phase = -1.0f;

    Rig* throw_actor = nullptr;
    std::string throw_item;
    bool throw_resume_march = false;

    void _enter_tree() override;

  private:
    void assemble(std::string_view weapon_id, bool rifle);
    Rig* make_rig(std::string_view weapon_id, std::string_view name);
    void present_authored(bool rifle, Pose pose, int frame, int stride_frame, int unarmed_step);
    void mount(Rig& rig, Vector2 grip, float barrel) const;
    void carry(Rig& rig, Vector2 grip, float barrel, float near_forearm, float far_forearm) const;
    void place_hand(Rig& rig, bool near, Vector2 hand, float forearm_degrees) const;
    void hold_tool(Rig& rig, int frame) const;
    void hold_machine_gun(Rig& rig, Pose pose, int frame) const;
    void request_render();
    void begin_fall();
    void free_canvas_children();
    bool throw_showing() const;
    void build_throw_rig();

    SubViewport* canvas_ = nullptr;
    std::unique_ptr<Parts> standing_parts_;
    std::vector<std::vector<ObjectId>> march_parts_;
    RigClip stand_motion_;
    RigClip march_motion_;
    bool rifle_ = false;
    uint64_t render_requests_ = 0;
    // The throw rig's clips, legs and state.
    std::map<std::string, RigClip> throw_clips_;
    RigClip throw_stride_motion_;
    std::vector<std::vector<ObjectId>> throw_march_parts_;
    std::vector<ObjectId> throw_standing_legs_;
};

}  // namespace qrv::rig
