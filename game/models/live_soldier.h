#pragma once
// A sprite whose picture is a skinned soldier model drawn in an offscreen view of its own, through
// a palette material and a pixel-and-outline screen shader, so it reads as the game's pixel art.
// It draws on demand: posing never renders; the view draws once after a change that can alter the
// picture and keeps its last frame otherwise. Pose time is floored to the pose rate and the yaw
// snapped to the facings, so most frames draw nothing.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/core/transform3d.h"
#include "engine/core/vector2.h"
#include "engine/core/vector3.h"
#include "engine/render/shader_material.h"
#include "engine/render/sprite2d.h"
#include "engine/render3d/model_scene.h"
#include "engine/render3d/shader_material3d.h"
#include "game/models/model_catalog.h"
#include "game/models/soldier_atlas.h"
#include "game/shell/settings.h"

namespace qrv {
class SubViewport;
class Camera3D;
class Node3D;
class AnimationPlayer3D;
class Skeleton3D;
class MeshInstance3D;
class Shader;
}  // namespace qrv

namespace qrv::models {

class live_soldier : public Sprite2D {
  public:
    static constexpr int PORT_STYLE = 2;
    static constexpr int BASE_VIEW = -1;
    static constexpr int RAW_VIEW = -2;
    static constexpr double PORT_BASE_ART_SCALE = 0.258;
    static constexpr double PORT_SIZE_FACTOR = 1.2;
    static constexpr int STYLE_WIDTH = 84;
    static constexpr std::string_view MODEL = "assets/dev/british_trail/british_trail.glb";
    static constexpr std::string_view PIXEL_SHADER = "dev/british_trail/pixel_soldier";
    static constexpr std::string_view QRV_MATERIAL = "dev/british_trail/qrv_soldier_material";
    static constexpr std::string_view SOCKET_BONE = "WeaponSocket";
    static constexpr std::string_view BODY_MESH = "BritishBody";
    // Prop node names with their item keys.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> PROPS = {
        std::pair{"TrailSpade", "spade"}, {"TrailMauser", "mauser"}, {"PortEnfield", "enfield"}, {"TrailColt", "colt"}};
    // Muzzle points of the two rifle props, in the prop's own space (metres).
    static inline const std::array<std::pair<std::string_view, Vector3>, 2> RIFLE_MUZZLES = {
        std::pair<std::string_view, Vector3>{"enfield", {0.02f, 0.141f, 1.262f}},
        std::pair<std::string_view, Vector3>{"mauser", {0.021f, 0.134f, 1.263f}}};
    static constexpr std::string_view SCOPE_NAME = "PortScope";
    static inline const Vector3 SCOPE_POSITION{0.02f, 0.223f, 0.32f};
    static constexpr std::string_view SCOPE_META = "animation_settings_scope";
    static constexpr std::string_view VIEW_NAME = "Live3D";

    live_soldier();
    explicit live_soldier(std::string name);
    ~live_soldier() override;
    std::string_view get_class() const override { return "live_soldier"; }

    // Builds the view, the model, the camera and the sprite. The sprite must be inside its level
    // already, so its settings scope is found. A model missing a name the art needs is logged and
    // leaves the art hidden and never drawn (false).
    [[nodiscard]] bool setup(Vector2i frame_size, double screen_scale, int profile, int side_margin = 0);
    virtual ModelSceneRef model_scene();

    void set_headgear(int64_t selected);
    void add_preview_lighting(bool neutral);
    void set_native_pixel_step(double value);
    // Shows or hides the telescopic sight on the prop of that key; built on first use.
    void set_scope(std::string_view item, bool enabled);
    void set_style_controls(double palette, double smoothing, double pixelation, double outline,
                            double outline_width = 1.0);
    Vector2 ground_offset() const;
    void face_screen_direction(Vector2 direction);
    double snapped_yaw(double yaw) const;
    virtual void set_facing_steps(int64_t steps);
    virtual void set_animation_fps(int64_t rate);
    double screen_direction_yaw(Vector2 direction) const;
    Vector2 project_weapon_point(std::string_view item, Vector3 point) const;
    virtual void present(std::string_view clip, double time, std::string_view held, double pitch = 0.0);
    virtual void sample_pose(std::string_view clip, double time);
    virtual void present_prop(std::string_view held);

    // The pose time that a rate gives: floored to 1 / rate for rates above 0.
    static double quantized_time(double time, int64_t rate);
    // Asks the view for one picture at the next frame (nothing on a broken art).
    void request_render();
    bool is_ready() const { return ready_; }
    // Requests made and pictures drawn so far.
    uint64_t get_render_requests() const { return render_requests_; }
    uint64_t get_render_count() const;
    // Whether the sprite shows its finished picture from the game's soldier atlas (the pixel and
    // outline work done once per picture) rather than its own view through the material.
    bool is_baked() const { return baked_; }
    // The pixel material's values were changed from outside: the finished picture is made again.
    void restyled();

    // Where settings come from; the Coop's store when left null.
    const shell::Settings* settings = nullptr;

    SubViewport* render_view = nullptr;
    Camera3D* camera = nullptr;
    Node3D* actor = nullptr;
    AnimationPlayer3D* animator = nullptr;
    Skeleton3D* skeleton = nullptr;
    int socket = -1;
    Transform3D socket_axes;
    std::map<std::string, Node3D*, std::less<>> props;
    int aim_spine = -1;
    Node3D* scope = nullptr;
    bool spine_overridden = false;
    bool stylized = false;
    // The pixel-and-outline look; whoever changes its values calls restyled() afterwards.
    MaterialRef pixel_material;
    struct PaletteSurface {
        MeshInstance3D* mesh = nullptr;
        int surface = 0;
        std::shared_ptr<ShaderMaterial3D> material;
        Material3DRef own;
    };
    std::vector<PaletteSurface> palette_surfaces;
    bool preview_lighting = false;
    ModelCatalog::Model character_model = ModelCatalog::BRITISH;
    MeshInstance3D* fitted_body = nullptr;
    MeshInstance3D* cap = nullptr;
    MeshInstance3D* helmet = nullptr;
    int cap_hair = -1;
    int helmet_hair = -1;
    Vector2i source_frame_size;
    int stylized_frame_width = STYLE_WIDTH;
    double display_scale = 1.0;
    int64_t animation_fps = 16;
    int64_t facing_steps = 16;
    std::string animation_settings_scope{shell::Settings::GLOBAL};
    double native_pixel_step = 0.0;
    double base_camera_size = 2.48;

  protected:
    // The first node of that type at or below `node`, in tree order.
    template <class T>
    static T* find_type(Node* node) {
        if (auto* t = dynamic_cast<T*>(node)) return t;
        for (Node* child : node->get_children())
            if (T* found = find_type<T>(child)) return found;
        return nullptr;
    }
    // Loads a model (or a shader) through the game's content, once per path and game.
    ModelSceneRef load_model(std::string_view path) const;
    std::shared_ptr<Shader> load_shader(std::string_view id) const;
    void restyle(Node* root, bool stable_shading);
    // An asset the art needs is missing or broken: logs it, hides the art for good, gives false.
    bool fail(const char* what);

  private:
    const shell::Settings* find_settings() const;
    [[nodiscard]] bool fit_body();
    void apply_render_size(int width);
    // Shows the view's picture through `material` (none: plainly): baked into the atlas where the
    // result is the same, else the view's own texture drawn through the material every frame.
    void show_picture(MaterialRef material);
    bool bakes_exactly(const MaterialRef& material) const;
    void queue_bake();

    bool ready_ = false;
    uint64_t render_requests_ = 0;
    // The last presented pose, so a repeated one draws nothing.
    std::tuple<std::string, double, std::string, double, double> last_present_;
    bool presented_ = false;
    bool presenting_ = false;
    std::shared_ptr<Shader> material_shader_;
    Material3DRef scope_plain_;
    std::shared_ptr<ShaderMaterial3D> scope_palette_;
    bool own_materials_ = false;
    MaterialRef shown_material_;
    bool baked_ = false;
    SoldierAtlas::Cell cell_;
    MaterialRef bake_material_;
    uint64_t bake_source_version_ = 0;
};

}  // namespace qrv::models
