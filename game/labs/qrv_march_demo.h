#pragma once
// The march demo, scene "dev/qrv_march_demo": the British rifleman's hand-drawn three-frame walk
// beside the same walk rebuilt on the bone rig. Eight soldiers of the walk sheet march across the
// upper half; below them eight half-transparent parts-atlas rigs walk the same frames (posed by the
// armed walk clip, its tracks stepping from key to key) with their skeletons, barrel lines and the
// direction guides drawn over them. It has no controls and no other screen opens it.
#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/object_db.h"
#include "engine/render/node2d.h"
#include "engine/render/sprite2d.h"
#include "game/rig/rig_clip.h"

namespace qrv {
class SceneRegistry;
class Texture2D;
}  // namespace qrv
namespace qrv::rig {
class Rig;
}

namespace qrv::labs {

class qrv_march_demo : public Node2D {
  public:
    static constexpr std::string_view SCENE_ID = "dev/qrv_march_demo";

    static constexpr int COUNT = 8;
    static constexpr float SPACING = 145.0f;
    static constexpr float ART_SCALE = 3.6f;
    static constexpr float UPPER_ROW = 210.0f;
    static constexpr float LOWER_ROW = 460.0f;
    static constexpr float LOOP = COUNT * SPACING;
    static constexpr float ENTRY_X = -100.0f;
    static constexpr float RIG_OPACITY = 0.62f;
    static constexpr int GUIDE_DEPTH = 20;
    static constexpr Color INK = Color::from_rgba8(0x20, 0x2c, 0x32);
    static constexpr Color BONE = Color::from_rgba8(0x17, 0x6c, 0x88);
    static constexpr Color WEAPON_BONE = Color::from_rgba8(0xa3, 0x4b, 0x15);
    static constexpr Color DIVIDER = Color::from_rgba8(0xd9, 0xe1, 0xe4);
    static constexpr Color GROUND = Color::from_rgba8(0xe2, 0xe7, 0xe7);
    static constexpr float DIVIDER_Y = 270.0f;
    // The ground under each row lies this many art pixels below its origin.
    static constexpr float GROUND_DROP = 3.0f;
    static constexpr int CAPTION_SIZE = 25;
    static constexpr Vector2 UPPER_CAPTION{32, 52};
    static constexpr Vector2 LOWER_CAPTION{32, 307};
    static constexpr std::string_view UPPER_TITLE = "Оригинал QRV";
    static constexpr std::string_view LOWER_TITLE = "Риг · те же кадры ходьбы";

    // Per walk frame, the toe tips of the near and the far boot in walk-sheet pixels.
    struct ToeTips {
        Vector2 near_tip, far_tip;
    };
    static constexpr std::array<ToeTips, 3> TOE_TIPS = {{{{68.4f, 87.8f}, {46.4f, 90.8f}},
                                                         {{67.4f, 90.3f}, {42.5f, 90.4f}},
                                                         {{67.1f, 90.4f}, {50.2f, 95.0f}}}};
    // A stroke: a white line under a line of its colour.
    static constexpr float STROKE_UNDER_WIDTH = 3.4f;
    static constexpr float STROKE_WIDTH = 1.65f;
    static constexpr float DOT_UNDER_RADIUS = 2.6f;
    static constexpr float DOT_RADIUS = 1.65f;

    qrv_march_demo();
    ~qrv_march_demo() override;
    std::string_view get_class() const override { return "qrv_march_demo"; }

    static void register_scene(SceneRegistry& registry);

    // Where marcher i stands and which walk frame it shows at t seconds after the start.
    static float marcher_x(int i, double t);
    static int marcher_frame(int i, double t);
    // The toe offsets of a walk frame in the boot bones' own spaces, near then far.
    static std::array<Vector2, 2> toe_offsets(int frame);

    double elapsed() const { return elapsed_; }
    // Places both rows for t seconds after the start and redraws the guides.
    void place_formation(double t);

    Sprite2D* sheet_sprite(int i) const;
    rig::Rig* marcher_rig(int i) const;
    int frame_of(int i) const { return frames_shown_[size_t(i)]; }
    const std::vector<std::vector<ObjectId>>& rig_legs(int i) const { return rig_legs_[size_t(i)]; }
    const rig::RigClip& motion() const { return motion_; }
    Node2D* guide() const { return guide_; }
    Node2D* background() const { return background_; }
    // The walk sheet's frame textures, frame i of the sheet each.
    const std::shared_ptr<Texture2D>& frame_texture(int frame) const { return frames_[size_t(frame)]; }

  protected:
    void _ready() override;
    void _process(double delta) override;

  private:
    void draw_background();
    void draw_guides();
    void draw_rig_guides(const rig::Rig& rig, int frame);

    bool built_ = false;
    double elapsed_ = 0.0;
    std::array<std::shared_ptr<Texture2D>, 3> frames_;
    std::array<Sprite2D*, COUNT> sprites_{};
    std::array<rig::Rig*, COUNT> rigs_{};
    std::array<int, COUNT> frames_shown_{};
    std::array<std::vector<std::vector<ObjectId>>, COUNT> rig_legs_;
    rig::RigClip motion_;
    Node2D* background_ = nullptr;
    Node2D* guide_ = nullptr;
};

}  // namespace qrv::labs
