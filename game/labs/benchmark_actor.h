#pragma once
// The benchmark soldier: a model soldier as the rendering benchmark shows up to 200 of them. No
// fighter, AI or physics: it configures itself in one call, runs or stands, counts its model's
// triangles once, counts every pose and every request to redraw its own view, and can wear plain
// materials or show another soldier's picture instead of drawing its own.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/vector2.h"
#include "game/models/live_soldier.h"

namespace qrv::labs {

class Actor : public models::live_soldier {
  public:
    static constexpr std::string_view SCRIPT = "dev/benchmark/soldier";
    static constexpr Vector2i FRAME{244, 218};
    static constexpr std::string_view SIMPLE_BODY = "dev/benchmark/simple_body";
    static constexpr std::string_view SIMPLE_SPRITE = "dev/benchmark/simple_sprite";
    static constexpr double SCREEN_SCALE = 0.45;
    static constexpr double PHASE_STEP = 0.137;
    // The run loop: 16 frames at 30 a second.
    static constexpr double RUN_LOOP = 16.0 / 30.0;

    Actor();
    std::string_view get_class() const override { return "Actor"; }

    // `index`: the place in the benchmark's list; `model`: the body. The soldier must be in the tree.
    // False when the model art could not be built (logged by the art).
    [[nodiscard]] bool configure(int index, models::ModelCatalog::Model model, bool moving);
    void use_simple_materials();
    void share_image(Actor& source);
    void present(std::string_view clip, double time, std::string_view held, double pitch = 0.0) override;
    // One frame of the soldier's own clock (what its per-frame update does).
    void advance(double dt);

    // Triangles of the visible layer-1 meshes under `root`: indices / 3 per surface, vertices / 3
    // without indices.
    static int64_t count_triangles(Node* root);

    double elapsed = 0.0;
    double clock = 0.0;
    std::string clip = "rifle_run";
    bool animated = true;
    int64_t triangle_count = 0;
    int64_t pose_requests = 0;
    int64_t redraw_requests = 0;
    bool shared_follower = false;

  protected:
    void _process(double delta) override { advance(delta); }
};

}  // namespace qrv::labs
