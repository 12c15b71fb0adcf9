#pragma once
// The small banner on a pole on the roof of a barracks that sends out soldiers. Drawn in code with
// flat shapes in art pixels and waved as cloth in 18 frames a second loop; flags at different places
// wave out of step. The cloth is recomputed and redrawn only when the frame number changes.
#include <array>
#include <memory>
#include <span>
#include <string_view>

#include "engine/core/color.h"
#include "engine/render/node2d.h"

namespace qrv::battle {

class barracks_spawn_marker : public Node2D {
  public:
    static constexpr const char* SCENE_ID = "scenes/barracks_spawn_marker";

    enum class Design : uint8_t { CURRENT = 0, SWORD = 1, SHIELD = 2, TALL_SHIELD = 3 };

    static const Color OUTLINE;
    static const Color CLOTH;
    static const Color HELMET;
    static constexpr double FRAME_RATE = 15.0;
    static constexpr int FRAME_COUNT = 18;
    static constexpr double LOOP_DURATION = FRAME_COUNT / FRAME_RATE;
    static constexpr float COLUMN_WIDTH = 3.0f;
    static constexpr int COLUMN_COUNT = 13;
    static const std::array<Color, 4> EMBLEM_PALETTE;
    static const std::array<std::string_view, 14> SWORD_EMBLEM;
    static const std::array<std::string_view, 13> SHIELD_EMBLEM;
    static const std::array<std::string_view, 13> TALL_SHIELD_EMBLEM;

    barracks_spawn_marker();
    ~barracks_spawn_marker() override;
    std::string_view get_class() const override { return "barracks_spawn_marker"; }

    static std::unique_ptr<barracks_spawn_marker> make();

    Design get_design() const { return design_; }
    void set_design(Design design);

    double elapsed = 0.0;
    Color team_cloth{0.0f, 0.0f, 0.0f, 0.0f};
    int current_frame = -1;
    std::array<int, COLUMN_COUNT> column_lift{};

    // Picks the frame of `elapsed` and, when it changed, recomputes the cloth and redraws.
    void update_cloth_frame();
    // A point of the unwarped flag as the waving cloth shows it.
    Vector2 cloth_point(Vector2 point) const;
    // How many times the cloth was recomputed (tests look at the redraw budget).
    int get_cloth_updates() const { return cloth_updates_; }

  protected:
    void _enter_tree() override;
    void _process(double delta) override;
    void _draw() override;

  private:
    void draw_cloth_polygon(std::span<const Vector2> points, const Color& color);
    void draw_cloth_rect(float x, float y, float w, float h, const Color& color);
    void draw_pixel_emblem(std::span<const std::string_view> grid, Vector2 origin);
    void follow_visibility();

    Design design_ = Design::TALL_SHIELD;
    int cloth_updates_ = 0;
    bool watching_ = false;
};

}  // namespace qrv::battle
