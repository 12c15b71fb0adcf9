#pragma once
// The wooden practice board the shading lab sets up in front of the fighter's start. It takes part
// in combat like a hostile infantryman that never falls: aim assist picks it, a shot that crosses
// it stops on it and makes it flash, and it is never downed. It has no body, so fighters walk
// through it and rays that look only for solid scenery pass it.
#include <memory>
#include <string_view>

#include "engine/core/color.h"
#include "engine/core/rect2.h"
#include "engine/render/node2d.h"
#include "game/combat/hit_receiver.h"

namespace qrv {
class Area2D;
class SceneRegistry;
}  // namespace qrv

namespace qrv::zombies {

class PracticeTarget : public Node2D, public combat::HitReceiver {
  public:
    static constexpr std::string_view SCENE_ID = "dev/british_trail/practice_target";
    static constexpr const char* SHADOW = "assets/props/shadow.png";
    // Local coordinates: the origin at the board's foot, y down.
    static constexpr Rect2 BOARD{-27.0f, -76.0f, 54.0f, 46.0f};
    static constexpr uint32_t AIM_LAYER = 8;
    static constexpr Color FLASH = Color::from_rgba8(0xff, 0xed, 0xca);
    static constexpr double FLASH_TIME = 0.12;
    // A shot aimed on the board ends where it was aimed when its line passes this near the aim.
    static constexpr float AIM_LINE_TOLERANCE = 0.25f;
    // How deep a tracer that misses its aim point runs into the board, at most.
    static constexpr float MAX_DEPTH = 10.0f;

    PracticeTarget();
    ~PracticeTarget() override;
    std::string_view get_class() const override { return "PracticeTarget"; }
    static void register_scene(SceneRegistry& registry);

    // Where the visible tracer of a shot that entered the hit area at `entry` ends (world points).
    Vector2 projectile_contact_point(Vector2 entry, Vector2 aim_target, Vector2 trace_end) override;
    // The same in the board's own coordinates.
    static Vector2 local_contact_point(Vector2 entry, Vector2 aim_target, Vector2 trace_end);

    float default_damage() const override { return 1.0f; }
    bool is_downed() const override { return false; }

    Area2D* aim_target() const;
    // Seconds of the flash still to run; 0 when the board shows its own colours.
    double flash_left() const { return flash_left_; }
    // Hits taken so far (for the lab's log).
    int hits() const { return hits_; }

  protected:
    void _enter_tree() override;
    void _process(double delta) override;
    void _draw() override;
    void take_hit(float damage, bool use_cover) override;

  private:
    void apply_flash();

    bool entered_ = false;
    double flash_left_ = 0.0;
    int hits_ = 0;
    ObjectId aim_target_;
};

}  // namespace qrv::zombies
