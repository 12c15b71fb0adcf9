#pragma once
// One soldier of the RTS: an object of the depth-sorted world layer that owns a movement motor of
// the trench library and shows it as a model rifleman. The motor steps at the simulation's fixed
// rate in the library's world points; once a frame `present` draws the soldier between its last two
// positions, lifted by the terrain, turned to the motor's heading, running or at the ready, with
// pose renders throttled to the pose rate. It also carries the selection ring in its squad colour.
#include <cstdint>

#include "engine/core/color.h"
#include "engine/core/vector2.h"
#include "engine/render/node2d.h"
#include "game/rts/trench/infantry.h"

namespace qrv {
class Sprite2D;
}
namespace qrv::shell {
class Settings;
}
namespace qrv::rts::trench {
class Navigation;
}

namespace qrv::rts {

class Terrain;
class Visual;

class Unit : public Node2D {
  public:
    static constexpr Color NO_SQUAD{0.937f, 0.82f, 0.557f, 1.0f};  // #efd18e
    static constexpr double STRIDE_OFFSET = 0.113;
    // The run clip's loop: 16 frames at 30 a second.
    static constexpr double RUN_LOOP = 16.0 / 30.0;
    static constexpr Vector2 RING_RADII{17.0f, 8.5f};
    static constexpr float RING_WIDTH = 1.6f;
    static constexpr Vector2 SHADOW_SCALE{0.21f, 0.22f};
    static constexpr Color SHADOW_TINT{0.4f, 0.4f, 0.3f, 0.5f};
    static constexpr Vector2 SHADOW_OFFSET{3.0f, 1.0f};
    static constexpr int SEED = 1914;

    const Terrain* terrain = nullptr;
    trench::Navigation* navigation = nullptr;
    trench::Infantry motor;
    Visual* visual = nullptr;
    Sprite2D* shadow = nullptr;
    Node2D* ring = nullptr;
    int squad_id = 0;
    Color squad_color = NO_SQUAD;
    bool selected = true;
    double clock = 0.0;
    double pose_clock = 0.0;
    bool gait_running = false;
    Vector2 rendered_ground;
    // Pose presentations so far.
    int64_t presentations = 0;
    // Where the art reads its pose rate and facings; the game's store when left null. Set before
    // configure.
    const shell::Settings* settings = nullptr;

    Unit();
    ~Unit() override;
    std::string_view get_class() const override { return "Unit"; }

    // `number`: the unit's index in the screen's list at creation. The unit must be in the world
    // layer already. False when the soldier art could not be built (the unit still moves).
    [[nodiscard]] bool configure(const Terrain& terrain, trench::Navigation& navigation, Vector2 ground,
                                 int number);
    void set_squad(int id, const Color& color);
    void select(bool on);
    void stop();
    // A single move outside any formation, with no facing wanted at the goal.
    void order_to(Vector2 ground);
    // Once a frame after the simulation's steps: alpha in 0..1 between the last two steps.
    void present(double alpha, double delta);
    // The lifted foot in world pixels.
    Vector2 screen_foot() const;
    // Lets go of the motor before the navigation goes.
    void dispose();

    Vector2 ground() const;
    Vector2 target() const;
    bool active() const { return motor.active(); }
};

}  // namespace qrv::rts
