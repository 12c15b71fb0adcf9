/*
 * Joins a soldier's motor to its picture. configure() places the motor and builds the shadow, ring
 * and art as child nodes; orders then go to the motor in world points, while present() reads its
 * last two positions back and moves the node and its children. The ground position drawn last is
 * kept in rendered_ground, which screen_foot() uses and which stands in for the motor's position
 * while there is no navigation.
 */
#include "game/rts/unit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/sprite2d.h"
#include "game/flanders/foliage.h"
#include "game/flanders/landscape.h"
#include "game/rts/terrain.h"
#include "game/rts/trench/navigation.h"
#include "game/rts/visual.h"

namespace qrv::rts {

namespace {

// The selection ring, drawn under the soldier's feet.
class Ring : public Node2D {
  public:
    explicit Ring(const Unit& unit) : Node2D("Ring"), unit_(unit) {}
    std::string_view get_class() const override { return "UnitRing"; }

  protected:
    void _draw() override {
        if (!unit_.selected) return;
        std::vector<Vector2> points;
        // Runs to 32 inclusive, so the last of the 33 points falls on the first and closes the
        // ring.
        for (int i = 0; i <= 32; ++i) {
            const double a = 2.0 * 3.14159265358979323846 * i / 32.0;
            points.push_back({float(Unit::RING_RADII.x * std::cos(a)), float(Unit::RING_RADII.y * std::sin(a))});
        }
        draw_polyline(points, unit_.squad_color, Unit::RING_WIDTH, true);
    }

  private:
    const Unit& unit_;
};

Vector2 flat(trench::Ground g) {
    return {float(g.u), float(g.v)};
}

}  // namespace

Unit::Unit() : Node2D("Unit") {}

Unit::~Unit() = default;

void Unit::dispose() {
    motor.dispose();
}

bool Unit::configure(const Terrain& ground_model, trench::Navigation& nav, Vector2 start, int number) {
    terrain = &ground_model;
    navigation = &nav;
    motor.configure(nav.finder, nav.grid.to_world({double(start.x), double(start.y)}), SEED + number);

    shadow = make_child<Sprite2D>("Shadow");
    shadow->set_texture(flanders::Foliage::_shadow_texture());
    shadow->set_scale(SHADOW_SCALE);
    shadow->set_modulate(SHADOW_TINT);
    ring = add_child(std::make_unique<Ring>(*this));
    visual = make_child<Visual>();
    visual->settings = settings;
    const bool drawn = visual->configure();

    // Offsets each unit's stride so that a squad does not run in step: unit 3 starts 0.339 s into
    // its clock.
    clock = double(number) * STRIDE_OFFSET;
    present(1.0, 0.0);
    return drawn;
}

void Unit::set_squad(int id, const Color& color) {
    squad_id = id;
    squad_color = color;
    // The ring reads the colour and the selection from the unit only while drawing, so a change
    // shows after a redraw.
    if (ring) ring->queue_redraw();
}

void Unit::select(bool on) {
    selected = on;
    if (ring) ring->queue_redraw();
}

void Unit::stop() {
    motor.stop();
}

void Unit::order_to(Vector2 goal) {
    if (!navigation) return;
    motor.group = nullptr;
    motor.desired_orient = -1;
    motor.order_move(navigation->grid.to_world({double(goal.x), double(goal.y)}), trench::Infantry::Order::GOAL);
}

Vector2 Unit::ground() const {
    return navigation ? flat(navigation->grid.to_ground(motor.pos)) : rendered_ground;
}

Vector2 Unit::target() const {
    return navigation ? flat(navigation->grid.to_ground(motor.final)) : rendered_ground;
}

Vector2 Unit::screen_foot() const {
    return terrain ? terrain->project(rendered_ground) : flanders::Landscape::project(rendered_ground);
}

void Unit::present(double alpha, double delta) {
    if (!navigation || !terrain) return;
    // A NaN would pass through clamp, so a non-finite alpha is replaced by 1, the motor's latest
    // position.
    alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0;
    if (!std::isfinite(delta) || delta < 0.0) delta = 0.0;
    const trench::Vec2 from = motor.previous_pos, to = motor.pos;
    const auto a = float(alpha);
    // Blends the last two steps: from x 10 to x 14 with alpha 0.25 gives 11.
    rendered_ground = flat(navigation->grid.to_ground(from + (to - from) * a));
    // The unit sorts by its flat position, like the ground rows and the trees.
    set_position(flanders::Landscape::project(rendered_ground));

    gait_running = motor.num_work == trench::Infantry::Work::MOVING && !motor.is_stopped;
    // The clock stands still while the soldier does, so the next run picks up the stride where it
    // stopped.
    if (gait_running) clock += delta;
    if (visual) {
        const double heading = double(motor.angle);
        // Heading 0 gives (0, -1) and a quarter turn gives (-1, 0).
        visual->face_screen_direction({float(-std::sin(heading)), float(-std::cos(heading))});
        pose_clock += delta;
        const int64_t rate = visual->animation_fps;
        // Poses are rendered only when a full interval has built up, and the surplus is dropped:
        // at rate 30 with 0.02 s frames, every second frame renders. A rate of 0 or less renders
        // on each call.
        if (rate <= 0 || pose_clock >= 1.0 / double(rate)) {
            pose_clock = 0.0;
            ++presentations;
            if (gait_running) {
                visual->present(Visual::RUN, std::fmod(clock, RUN_LOOP), Visual::RIFLE);
            } else {
                visual->present(Visual::READY, 0.0, Visual::RIFLE);
            }
        }
    }

    // Height moves only the children; the node keeps its flat position, so a hill does not change
    // the depth order.
    const auto lift = float(terrain->height_at(rendered_ground) - Terrain::BASE_HEIGHT);
    if (visual) visual->set_position(-visual->ground_offset() - Vector2(0.0f, lift));
    if (ring) ring->set_position({0.0f, -lift});
    if (shadow) shadow->set_position(SHADOW_OFFSET - Vector2(0.0f, lift));
}

}  // namespace qrv::rts
