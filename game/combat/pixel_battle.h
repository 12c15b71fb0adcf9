#pragma once
// The frame every gameplay scene is shown through. It hosts the level in an offscreen view ("World"
// under the "Display" container) one buffer pixel per screen pixel plus a border; just before each
// picture it snaps the world view's camera to whole buffer pixels (the compensation shader on
// "Display" takes the sub-pixel rest), draws every character body where it would be between the last
// two physics steps, and moves the HUD layers into a second, unsnapped view ("ScreenHud") drawn above.
// Just after the picture everything is put back, so logic, physics and input only ever see true
// positions and the true camera. It also names the level's settings scope and hands the drawn
// positions to the battle camera and the occlusion overlay as they enter.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/core/signal.h"
#include "engine/render/node2d.h"

namespace qrv {
class CanvasLayer;
class Game;
class SceneRegistry;
class ShaderMaterial;
class Sprite2D;
class SubViewport;
class SubViewportContainer;
}  // namespace qrv

namespace qrv::combat {

class pixel_battle : public Node2D {
  public:
    static constexpr int32_t BORDER = 2;
    // Below this many physical pixels on either axis a window keeps its last layout.
    static constexpr int32_t MIN_PHYSICAL = 8;
    // A body that moved farther than this in one physics step is drawn where it is (a jump).
    static constexpr float JUMP_DISTANCE = 32.0f;
    static constexpr std::string_view COMPENSATE_SHADER = "dev/pixel_camera/compensate";
    // What the model-rendered soldiers read their pose rate and facings from.
    static constexpr std::string_view SCOPE_META = "animation_settings_scope";
    // Written onto model soldier art as it enters: its re-pose interval when the pose rate says so.
    static constexpr std::string_view MODEL_POSE_PROPERTY = "pose_interval";
    static constexpr double MODEL_POSE_INTERVAL = 1.0 / 30.0;

    // The frame scene of a gameplay scene: the frame with its "Display" and "Display/World".
    static std::unique_ptr<pixel_battle> make(std::string_view battle_scene, int32_t scenario_override = -1);
    // Registers the frame "dev/pixel_camera/<base name>" of every gameplay scene.
    static void register_frames(SceneRegistry& registry);

    pixel_battle();
    ~pixel_battle() override;
    std::string_view get_class() const override { return "pixel_battle"; }

    std::string battle_scene;
    int32_t scenario_override = -1;

    // Where an object is drawn this frame: a character body between its last two physics steps
    // (unless it jumped), anything else where it is. In canvas (global) space.
    Vector2 actor_visual_position(const Node2D& object) const;

    // The two drawing moments; hooked to the renderer when there is one, public for tests.
    void snap_for_draw();
    void restore_after_draw();
    // Records the tracked bodies' positions (before every physics step).
    void record_positions();
    // Lays the views out for the window as it is now.
    void layout_view();

    Vector2 get_size() const { return size_; }
    Vector2 get_screen_scale() const { return screen_scale_; }
    Vector2 get_logical_to_buffer() const { return logical_to_buffer_; }
    bool is_stabilizing() const { return stabilize_camera_; }
    const std::string& get_scope() const { return scope_; }
    SubViewport* get_world() const;
    SubViewport* get_screen_hud() const;
    SubViewportContainer* get_display() const;
    Sprite2D* get_hud_display() const;
    Node* get_level() const;
    const std::vector<ObjectId>& get_hud_layers() const { return hud_layers_; }
    size_t get_tracked_count() const { return tracked_.size(); }
    bool is_tracked(const Node* node) const;
    const std::shared_ptr<ShaderMaterial>& get_compensation() const { return compensation_; }

  protected:
    void _ready() override;
    void _exit_tree() override;

  private:
    struct Tracked {
        ObjectId id;
        Vector2 previous;
    };

    void bind(Node* node);
    void unbind(Node* node);
    bool in_world(const Node* node) const;

    Vector2 size_;
    Vector2 screen_scale_{1, 1};
    Vector2 logical_to_buffer_{1, 1};
    bool stabilize_camera_ = true;
    bool laid_out_ = false;
    bool snapped_ = false;
    std::string scope_;
    ObjectId world_;
    ObjectId display_;
    ObjectId screen_hud_;
    ObjectId hud_display_;
    ObjectId level_;
    std::shared_ptr<ShaderMaterial> compensation_;
    std::vector<ObjectId> hud_layers_;
    std::vector<Tracked> tracked_;
    std::unordered_map<uint64_t, size_t> tracked_index_;
    Transform2D saved_canvas_;
    std::vector<Connection> tree_hooks_;
    std::vector<Connection> renderer_hooks_;
    Connection root_resized_;
};

}  // namespace qrv::combat
