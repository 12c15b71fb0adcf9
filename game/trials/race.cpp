// The death run's course: the ground with both rivers and the campaign road, the footbridges, the
// wading, the bounds, the meadow, the markings and flags, the crowd along the sandbag lines, the
// wire, the nests, the crates and the medkits; the water and speed hooks; the drawing of the strikes.
#include "game/trials/race.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/log.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/physics/segment_shape2d.h"
#include "engine/physics/static_body2d.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "game/battle/defense.h"
#include "game/battle/machine_gun.h"
#include "game/combat/medkit.h"
#include "game/combat/runner.h"
#include "game/flanders/bridge.h"
#include "game/flanders/foliage.h"
#include "game/flanders/landscape.h"
#include "game/flanders/river.h"
#include "game/flanders/wading.h"
#include "game/shell/coop.h"
#include "game/shell/fresh_seed.h"
#include "game/trials/field_battle.h"
#include "game/trials/ground.h"
#include "game/trials/hud.h"
#include "game/trials/race_progress.h"
#include "game/trials/spectators.h"

namespace qrv::trials {

using flanders::Landscape;
using flanders::Wading;

namespace {

constexpr int DRAW_ORDER = -1;
constexpr int FLAG_ORDER = 1;
constexpr int CIRCLE_POINTS = 32;
constexpr int CHECKER_SQUARES = 22;
constexpr double CHECKER_DEPTH = 0.34;
// The checkered line begins 0.35 cells ahead of START, the row on which spawn puts the runners.
constexpr double START_LINE = Race::START + 0.35;
constexpr double CHEVRON_STEP = 8.0;
constexpr double CHEVRON_INSET = 0.85;
constexpr double FLAG_INSET = 0.3;
// Points from the foot of the pole at the origin, 68 up (y grows downward), out to the pennant's
// tip at 27 and back to the pole.
constexpr std::array<Vector2, 4> FLAG_SHAPE = {{{0, 0}, {0, -68}, {27, -61}, {0, -52}}};

// A flag of the finish line: a pole with a pennant, drawn above the ground.
class FinishFlag : public Node2D {
  public:
    FinishFlag() : Node2D("FinishFlag") {
        // The flag's draw order stands by itself and doesn't add to its parent's.
        set_z_as_relative(false);
        set_z_index(FLAG_ORDER);
    }

  protected:
    void _draw() override { draw_polyline(FLAG_SHAPE, Color::html("#f3dfad"), 3.5f, true); }
};

// Walks a circle in cell space and projects each point, so the ring lies on the ground like the
// rest of the course. The 32 points are 11.25 degrees apart and the first isn't repeated at the
// end.
std::array<Vector2, CIRCLE_POINTS> ring(Vector2 cell, double radius) {
    std::array<Vector2, CIRCLE_POINTS> out;
    for (int k = 0; k < CIRCLE_POINTS; ++k) {
        const double a = double(k) * 2.0 * std::numbers::pi / CIRCLE_POINTS;
        out[size_t(k)] = Race::project(cell + Vector2{float(radius * std::cos(a)), float(radius * std::sin(a))});
    }
    return out;
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// Nodes

RaceView::RaceView() : Node2D("Race") {
    set_z_index(DRAW_ORDER);
}

// Hands the HUD the local seat's trip time each frame. The button is offered only to a runner who
// is up, not stumbling and not yet finished, in a battle that has started and not ended.
void RaceView::_process(double delta) {
    if (!race) return;
    FieldBattle& b = race->battle();
    Hud* hud = b.hud();
    combat::Runner* me = b.player();
    const int seat = race->local_seat();
    if (!hud || !me) return;
    const bool available = b.online_ready && b.started && !b.battle_finished() && !me->vitals.downed() &&
                           !race->finished[size_t(seat)] && !(me->movement.stumble_left > 0.0f);
    hud->update_trip(race->trips[size_t(seat)], available, delta);
}

void RaceView::_draw() {
    if (!race) return;
    const Color area(0.94f, 0.32f, 0.19f, 0.105f);
    const Color outline = Color::html("#ef7456");
    const Color growing(0.99f, 0.32f, 0.17f, 0.23f);
    const Color mark = Color::html("#ffca93");
    for (const Vector3& w : race->warnings) {
        const Vector2 cell{w.x, w.y};
        const auto outer = ring(cell, Race::BLAST_RADIUS);
        draw_colored_polygon(outer, area);
        draw_polyline_styled(outer, outline, 2.0f, true, CanvasDrawList::JointMode::SHARP, CanvasDrawList::CapMode::NONE,
                             CanvasDrawList::CapMode::NONE, true);
        // The inner disc grows to fill the ring as the impact nears: with 1.3 s left the share is
        // held at 0.05, at 0.65 s it is 0.5, and at zero it is 1. The lower limit keeps the
        // polygon from shrinking to a point.
        const double grown = std::clamp(1.0 - double(w.z) / Race::WARNING, 0.05, 1.0);
        draw_colored_polygon(ring(cell, Race::BLAST_RADIUS * grown), growing);
        const Vector2 at = Race::project(cell);
        draw_line(at + Vector2{-6, 0}, at + Vector2{6, 0}, mark, 2.0f);
        draw_line(at + Vector2{0, -4}, at + Vector2{0, 4}, mark, 2.0f);
    }
}

CourseMarkings::CourseMarkings() : Node2D("CourseMarkings") {
    set_z_index(DRAW_ORDER);
}

void CourseMarkings::_draw() {
    // The squares share out the full width between the edges: 14.8 cells over 22 squares is about
    // 0.67 each.
    const double width = 2.0 * Race::EDGE / CHECKER_SQUARES;
    for (double u : {START_LINE, Race::FINISH})
        for (int i = 0; i < CHECKER_SQUARES; ++i) {
            const float v0 = float(-Race::EDGE + width * i), v1 = float(-Race::EDGE + width * (i + 1));
            const float u0 = float(u), u1 = float(u + CHECKER_DEPTH);
            const std::array<Vector2, 4> square = {Race::project({u0, v0}), Race::project({u1, v0}),
                                                   Race::project({u1, v1}), Race::project({u0, v1})};
            draw_colored_polygon(square, Color::html(i % 2 == 0 ? "#e8dbc0" : "#544b35"));
        }
    const Color chevron = Color::html("#efe0a980");
    // Chevrons run from u = -8 to 128 in steps of 8, at v = 6.55 on either side. The middle point
    // lies further along u than the two ends, so they point to the finish.
    for (double u = Race::START + CHEVRON_STEP; u < Race::FINISH; u += CHEVRON_STEP)
        for (int side : {-1, 1}) {
            const float v = float(side * (Race::EDGE - CHEVRON_INSET));
            const std::array<Vector2, 3> points = {Race::project({float(u - 0.5), v - 0.28f}),
                                                   Race::project({float(u + 0.25), v}),
                                                   Race::project({float(u - 0.5), v + 0.28f})};
            draw_polyline(points, chevron, 2.0f, true);
        }
}

// ------------------------------------------------------------------------------------------------
// Geometry and hooks

Vector2 Race::project(Vector2 cell) {
    return Landscape::project(cell);
}

Vector2 Race::cell_at(Vector2 world) {
    return Landscape::cell_at(world);
}

// Gives half the river's width, measured from its centre line, despite the name. Only the first
// river (index 0) is narrowed, to 0.57 of the landscape's value; depth, bridges and banks have to
// use the same scale to agree.
double Race::river_width(double v, int river) {
    return Landscape::half_width(v, river) * (river == 1 ? 1.0 : FIRST_RIVER_SCALE);
}

double Race::depth_at(Vector2 cell) {
    // The point halfway to the second river decides which river a cell is tested against.
    const int river = cell.x > Landscape::SECOND_RIVER * 0.5 ? 1 : 0;
    return Wading::depth_in_river(cell, river, river == 1 ? 1.0 : FIRST_RIVER_SCALE);
}

double Race::water_depth(Vector2 world) {
    return depth_at(cell_at(world));
}

// Weight is 1 within 0.57 cells of the trail's centre and falls smoothly to 0 at 0.96; halfway
// between, at 0.765, it is 0.5.
double Race::road_weight(Vector2 cell) {
    return 1.0 - Landscape::smoothstep(0.57, 0.96, std::abs(double(cell.y) - Landscape::trail_center(cell.x, true)));
}

// Speed factor for a cell. Water is tested before the road, so a wet cell gets no road bonus, and
// a cell that isn't finite counts as plain ground.
double Race::speed_at(Vector2 cell) {
    if (!cell.is_finite()) return 1.0;
    const double immersion = depth_at(cell);
    if (immersion > 0.0) {
        if (cell.x < Landscape::SECOND_RIVER * 0.5) return Wading::shallows_speed(immersion);
        // In the second river the factor slides from 0.52 at the brink to 0.23 at full immersion;
        // half immersed gives 0.375.
        return 0.52 + (0.23 - 0.52) * immersion;
    }
    // Dry ground runs from 1.0 on the meadow to 1.1 on the road, so a road weight of 0.5 gives
    // 1.05.
    return 1.0 + (ROAD_SPEED - 1.0) * road_weight(cell);
}

float Race::terrain_speed(Vector2 world) {
    return float(speed_at(cell_at(world)));
}

double Race::first_river_far_bank(double v) {
    return Landscape::river_center(v, 0) + river_width(v, 0);
}

bool Race::sandbag_spot(double u, int side) {
    return Landscape::bank_distance({float(u), float(EDGE * side)}, true, FIRST_RIVER_SCALE) >= BANK_CLEARANCE;
}

// Share of the course covered, held to 0..1 so ground behind the start or past the finish doesn't
// count: u = 59.4 gives 75.4 / 150.8 = 0.5.
double Race::progress_at(double u) {
    return std::clamp((u - START) / (FINISH - START), 0.0, 1.0);
}

std::optional<Vector2> Race::spawn(int seat, int count) const {
    // Seats are spread evenly about the middle, 1.5 cells apart: with eight, seat 0 stands at v =
    // -5.25 and seat 7 at 5.25, inside the 7.4 edge.
    return project({float(START), float((double(seat) - double(count - 1) * 0.5) * 1.5)});
}

std::optional<Rect2> Race::camera_bounds() const {
    // The last two values are sizes, not corners. With 154.8 for FINISH + 20, the width of 7472
    // puts the right side at 6192 and the height of 4596 puts the bottom at 3636.
    return Rect2(-1280.0f, -960.0f, float((FINISH + 20.0) * 40.0 + 1280.0), float((FINISH + 20.0) * 20.0 + 1500.0));
}

std::string Race::objective() const {
    return FieldBattle::DEATH_RUN_TEXT;
}

// ------------------------------------------------------------------------------------------------
// Building

Race::Race(FieldBattle& battle) : battle_(battle) {}

Race::~Race() {
    // The view belongs to the battle's tree and can outlive the race. Clearing its pointer makes
    // its _process and _draw return at once instead of reading a destroyed race.
    if (RaceView* v = view()) v->race = nullptr;
}

int Race::local_seat() const {
    const shell::Coop* coop = shell::Coop::of(&battle_);
    // The seat indexes the per-racer arrays, so it is clamped to them; without a co-op session it
    // is 0.
    return std::clamp(coop ? coop->seat : 0, 0, RACER_COUNT - 1);
}

// Places a scene on a cell under the battle node, which then owns it. Returns null if the scene is
// not registered or its root isn't a Node2D, so callers that use the result must test it.
Node2D* Race::place_prop(const char* scene, Vector2 cell, bool mirrored) {
    SceneTree* tree = battle_.get_tree();
    Game* game = tree ? tree->game() : nullptr;
    if (!game || !game->registry().has_scene(scene)) {
        log_warning("Death run: no scene \"%s\" to place", scene);
        return nullptr;
    }
    std::unique_ptr<Node> made = game->registry().instantiate(scene, *game);
    // The typed pointer is taken before ownership moves to the battle, since made is empty
    // afterwards.
    auto* prop = dynamic_cast<Node2D*>(made.get());
    if (!prop) return nullptr;
    prop->set_position(project(cell));
    if (mirrored) prop->set_scale({-1.0f, 1.0f});
    battle_.add_child(std::move(made));
    return prop;
}

// The prop is set 2.5 cells back in v from the given centre, while wire_centers keeps the centre
// itself. It is recorded even if the prop could not be placed.
void Race::add_wire(Vector2 center, bool wide) {
    (void)place_prop(wide ? WIDE_WIRE : WIRE, center - Vector2{0.0f, float(WIRE_SHIFT)}, true);
    wire_centers.push_back(center);
}

// Runs once; later calls return. The generator is seeded before anything draws from it, and the
// view is registered before build_course, which hangs the bounds on it.
void Race::build() {
    if (built_) return;
    built_ = true;
    shell::FreshSeed::apply(rng, battle_);
    auto* v = battle_.add_child(std::make_unique<RaceView>());
    v->race = this;
    view_ = v->get_instance_id();
    build_course();
    place_nests();
    for (Vector2 cell : BOX_POINTS) (void)place_prop(CRATES, cell);
    // Medkits are made only where the battle is simulated, so pickup_positions stays empty
    // elsewhere.
    if (battle_.simulates_battle())
        if (Node2D* drops = battle_.medkit_drops())
            for (size_t i = 0; i < SUPPLY_POINTS.size(); ++i) {
                std::unique_ptr<combat::Medkit> kit = combat::Medkit::make();
                kit->set_name("Supply" + std::to_string(i));
                kit->set_position(project(SUPPLY_POINTS[i]));
                combat::Medkit* added = drops->add_child(std::move(kit));
                // Remembers the cell by node id, so the position is at hand in cells without
                // turning world coordinates back.
                pickup_positions[added->get_instance_id()] = SUPPLY_POINTS[i];
            }
    draw_tables();
    if (Hud* h = battle_.hud(); h && h->race_progress) {
        std::array<Color, RACER_COUNT> palette;
        for (size_t i = 0; i < palette.size(); ++i) palette[i] = Color::html(PALETTE[i]);
        h->race_progress->configure(palette, local_seat());
    }
    v->set_process(true);
}

void Race::build_course() {
    if (Ground* g = battle_.ground())
        (void)Landscape::build_ground(*g, true, LAST_U, false, false, FIRST_RIVER_SCALE);
    for (int r = 0; r < 2; ++r) {
        flanders::River::populate(battle_, [r](double v) { return Landscape::river_center(v, r); },
                                  [r](double v) { return river_width(v, r); });
        // The bridge is sized from the same river_width as the water, so the narrowed first river
        // gets a shorter one.
        flanders::Bridge::populate(battle_, project(Landscape::crossing(r)),
                                   river_width(Landscape::BRIDGE_V, r) + BRIDGE_SPAN_MARGIN, Landscape::HALF_DECK);
    }
    auto* wading = battle_.add_child(std::make_unique<Wading>());
    // Wading measures with the same depth function as terrain_speed. It is static and keeps no tie
    // to this race object.
    wading->measure_depth = &Race::water_depth;

    auto* bounds = view()->add_child(std::make_unique<StaticBody2D>());
    bounds->set_name("CourseBounds");
    bounds->set_collision_layer(BOUNDS_LAYER);
    // The walls look for nothing themselves; bodies that test layer 32, which WALK_MASK includes,
    // run into them.
    bounds->set_collision_mask(0);
    // The box leaves room to run out: 4 cells behind the start and 3 past the finish, so u goes
    // from -20 to 137.8.
    const std::array<Vector2, 4> corners = {project({float(START - 4), float(-EDGE)}),
                                            project({float(FINISH + 3), float(-EDGE)}),
                                            project({float(FINISH + 3), float(EDGE)}),
                                            project({float(START - 4), float(EDGE)})};
    for (size_t i = 0; i < corners.size(); ++i) {
        auto segment = std::make_shared<SegmentShape2D>();
        segment->set_a(corners[i]);
        // The index wraps, so the fourth segment joins the last corner to the first and closes the
        // outline.
        segment->set_b(corners[(i + 1) % corners.size()]);
        bounds->add_child(std::make_unique<CollisionShape2D>())->set_shape(std::move(segment));
    }

    auto* plants = battle_.add_child(std::make_unique<flanders::Foliage>());
    plants->set_name("Foliage");
    plants->populate_open_meadow(MEADOW, EDGE, FIRST_RIVER_SCALE);

    battle_.add_child(std::make_unique<CourseMarkings>());
    for (int side : {-1, 1}) {
        auto* flag = battle_.add_child(std::make_unique<FinishFlag>());
        flag->set_position(project({float(FINISH), float(side * (EDGE - FLAG_INSET))}));
    }
    auto* crowd = battle_.add_child(std::make_unique<Spectators>());
    for (int side : {-1, 1})
        for (double u = SANDBAG_FROM; u <= SANDBAG_TO; u += SANDBAG_STEP) {
            if (!sandbag_spot(u, side)) continue;
            // The bags mark the edge of the course, so they leave the group that the prop's scene
            // may put them in.
            if (Node2D* bags = place_prop(SANDBAGS, {float(u), float(EDGE * side)})) bags->remove_from_group(RIFLE_COVER);
            if (std::fmod(u, double(SPECTATOR_EVERY)) == 0.0)
                crowd->place(project({float(u), float((EDGE + SPECTATOR_OFFSET) * side)}), float(side));
        }
    for (const WireSpot& w : WIRE_POINTS) add_wire(w.cell, w.wide);
    add_wire(BRIDGE_EXIT_WIRE, true);
    // Road blocks take their v from the trail's centre at their own u, so they follow the road's
    // bends.
    for (float u : ROAD_BLOCKS) add_wire({u, float(Landscape::trail_center(u, true))}, true);
}

// Sets a crew on each site and tunes its gun to a fixed sector. machine_guns gets one entry per
// row of GUN_SITES, in order.
void Race::place_nests() {
    for (const GunSite& site : GUN_SITES) {
        const Vector2 gun_point = project(site.gun);
        const float aim_v = site.aim_v ? *site.aim_v : float(Landscape::trail_center(site.aim_u, true));
        const Vector2 aim_point = project({site.aim_u, aim_v});
        battle::Defense* crew = battle_.place_crew(FieldBattle::RED, battle::Defense::Weapon::MG08, gun_point, true);
        battle::MachineGun* gun = crew ? crew->machine_gun : nullptr;
        if (!gun) {
            // An empty id holds the row's place when no gun was made, so the later entries keep
            // matching their sites.
            machine_guns.push_back(ObjectId());
            continue;
        }
        gun->fixed_sector = true;
        gun->target_group = TARGETS;
        // The angle is taken between projected points, as angles in cells differ from those in the
        // world.
        gun->warning_angle = (aim_point - gun_point).angle();
        gun->set_zone_angle(gun->warning_angle);
        // The reach goes 112 past the aim point, so runners there are well inside it: an aim point
        // 300 away gives 412.
        gun->reach = gun->zone_origin.distance_to(aim_point) + GUN_REACH_MARGIN;
        // Scales the value the gun came with, so this may run only once per gun: 10 degrees would
        // become 11.8.
        gun->half_angle *= GUN_HALF_ANGLE_FACTOR;
        gun->warning_seconds = GUN_WARNING;
        gun->reload_seconds = GUN_RELOAD;
        gun->burst_size = 2 * battle::MachineGun::BURST_SIZE;
        gun->round_damage = GUN_ROUND_DAMAGE;
        // The crew's art is mirrored to the way its gun faces.
        crew->facing = gun->facing;
        if (crew->art) crew->art->set_scale({crew->facing * battle::Defense::ART_SCALE, battle::Defense::ART_SCALE});
        machine_guns.push_back(gun->get_instance_id());
    }
}

// Looks the guns up by id, in the order of GUN_SITES. An entry is null where no gun was made or it
// has since gone, so callers must test each one.
std::vector<battle::MachineGun*> Race::guns() const {
    std::vector<battle::MachineGun*> out;
    for (ObjectId id : machine_guns) out.push_back(ObjectDB::get_as<battle::MachineGun>(id));
    return out;
}

// Clears the strikes and asks for a redraw, since rings already drawn would otherwise stay on the
// ground.
void Race::stop() {
    stopped_ = true;
    warnings.clear();
    redraw();
}

// Does nothing once the view is gone, so it can be called late in the battle's teardown.
void Race::redraw() {
    if (RaceView* v = view()) v->queue_redraw();
}

}  // namespace qrv::trials
