// The arcade march's hazards: wire, barrels, patrols, shells, guard posts and recruits coming down
// the road, their waves, how they touch and hurt the columns, the blasts and shell warnings, and the
// "march" record with a client's easing between records.
#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/random_number_generator.h"
#include "engine/io/integral_value.h"
#include "engine/physics/collision_object2d.h"
#include "engine/physics/circle_shape2d.h"
#include "engine/physics/collision_polygon2d.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/render/canvas_item.h"
#include "engine/render/sprite2d.h"
#include "engine/scene/tween.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/gun_effects.h"
#include "game/combat/runner.h"
#include "game/rig/rig_art.h"
#include "game/shell/coop.h"
#include "game/trials/arcade_march.h"
#include "game/trials/field_battle.h"
#include "game/trials/march_art.h"

namespace qrv::trials {

using combat::Runner;

namespace {

constexpr const char* WIRE_SCENE = "props/barbed_wire_1x5";
constexpr const char* BARREL_SCENE = "props/explosive_barrel";
constexpr const char* SANDBAG_SCENE = "props/sandbag_cover_2x1";

bool inside(Vector2 p, const std::vector<Vector2>& polygon) {
    bool in = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Vector2 a = polygon[i], b = polygon[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Projects p onto the line and clamps the fraction t, so beyond an end the distance is to that
// end. With a (0, 0), b (10, 0) and p (13, 4), t is 1.3, clamped to 1, and the distance is 5. A
// segment of zero length takes t = 0 instead of dividing by zero.
float distance_to_segment(Vector2 p, Vector2 a, Vector2 b) {
    const Vector2 ab = b - a;
    const float l = ab.dot(ab);
    const float t = l > 0.0f ? std::clamp((p - a).dot(ab) / l, 0.0f, 1.0f) : 0.0f;
    return p.distance_to(a + ab * t);
}

// The axes are half-lengths and must not be zero; the rim counts as inside. An offset of (9, 0)
// against axes (18, 15) gives 0.25 and is in.
bool in_ellipse(Vector2 offset, Vector2 axes) {
    const float x = offset.x / axes.x, y = offset.y / axes.y;
    return x * x + y * y <= 1.0f;
}

// Contact with a march hazard is worked out from its outline in touches, so the prop's own body
// and its aim target are taken off the collision layers and stay as art.
void clear_collisions(Node& node) {
    if (auto* body = dynamic_cast<CollisionObject2D*>(&node)) {
        body->set_collision_layer(0);
        body->set_collision_mask(0);
    }
    if (auto* aim = node.get_node_as<CollisionObject2D>("AimTarget")) aim->set_collision_layer(0);
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// Hazards and their art

Node2D* ArcadeMarch::make_prop(HazardKind kind, Vector2 point, std::vector<Vector2>& outline) {
    // The guard post is the fall-through case here and in the scale below, so another kind of prop
    // needs its own branch in both.
    const char* scene = kind == HazardKind::WIRE ? WIRE_SCENE : kind == HazardKind::BARREL ? BARREL_SCENE : SANDBAG_SCENE;
    const Vector2 scale = kind == HazardKind::WIRE     ? Vector2{0.37f, 0.76f}
                          : kind == HazardKind::BARREL ? Vector2{1.18f, 1.18f}
                                                       : Vector2{0.81f, 0.86f};
    auto root = std::make_unique<Node2D>("Hazard");
    root->set_y_sort_enabled(true);
    root->set_position(point);
    std::unique_ptr<Node> made = battle_.instance(scene);
    // If the scene's root is not a Node2D, the bare root node is still added and the outline stays
    // as it was passed in; touches finds no area in an outline of under three points.
    if (auto* prop = dynamic_cast<Node2D*>(made.get())) {
        // flash_barrel finds the artwork by the path "ExplosiveBarrel/Artwork", so this name must
        // match it.
        if (kind == HazardKind::BARREL) prop->set_name("ExplosiveBarrel");
        prop->set_scale(scale);
        // Ownership passes to root here, and prop stays usable because it points at the same node.
        auto* placed = root->add_child(std::move(made));
        clear_collisions(*placed);
        if (kind == HazardKind::GUARD_POST) placed->remove_from_group("rifle_cover");
        std::vector<Vector2> points;
        if (auto* footprint = placed->get_node_as<CollisionPolygon2D>("Footprint")) {
            points = footprint->get_polygon();
            // The polygon is stored in the footprint node's own space; its transform brings the
            // points into the prop's space, where the scale is applied further down.
            const Transform2D local = footprint->get_transform();
            for (Vector2& p : points) p = local.xform(p);
        } else if (auto* round = placed->get_node_as<CollisionShape2D>("Footprint")) {
            // A round footprint (the barrel's) as the polygon of its circle.
            if (auto* circle = dynamic_cast<const CircleShape2D*>(round->get_shape().get())) {
                const Transform2D local = round->get_transform();
                // Sixteen points, 22.5 degrees apart: i = 4 lands at a quarter turn, about (0,
                // radius) before the transform.
                for (int i = 0; i < 16; ++i) {
                    const float a = 6.2831853f * float(i) / 16.0f;
                    points.push_back(local.xform(Vector2{std::cos(a), std::sin(a)} * circle->get_radius()));
                }
            }
        }
        // The centre is the mean of the corner points, not the centre of area. With no points it
        // stays at zero and the prop is not shifted.
        Vector2 centre;
        for (Vector2 p : points) centre += p;
        if (!points.empty()) centre /= float(points.size());
        // Moves the prop so that the footprint's centre sits on the root's origin, and the outline
        // is stored in that same frame, relative to the hazard's position. For a wire with its
        // centre at (10, -5) the prop goes to (-3.7, 3.8), and a corner at (20, -5) becomes (3.7,
        // 0).
        prop->set_position(-centre * scale);
        outline.clear();
        for (Vector2 p : points) outline.push_back((p - centre) * scale);
    }
    return battle_.add_child(std::move(root));
}

// The recruit's disc, ring and plus sign in its column's tint, with the standing rifleman above.
class RecruitMarker : public Node2D {
  public:
    RecruitMarker() : Node2D("Recruit") {}
    // make_recruit_marker sets this after construction and then queues a redraw; _draw reads it
    // for the disc, the ring and the plus.
    Color tint;

  protected:
    void _draw() override {
        // Flattens the disc and ring to look as if they lie on the ground: the radius of 21
        // becomes 11.55 in height. The transform is reset before the plus sign, which would
        // otherwise be squashed and drawn lower than intended.
        draw_set_transform({0.0f, 0.0f}, 0.0f, {1.0f, 0.55f});
        draw_circle({0.0f, 0.0f}, 21.0f, Color(tint.r, tint.g, tint.b, 0.18f));
        draw_arc({0.0f, 0.0f}, 21.0f, 0.0f, 6.2831853f, 28, tint, 2.0f);
        draw_set_transform({0.0f, 0.0f}, 0.0f, {1.0f, 1.0f});
        draw_line({-6.0f, -74.0f}, {6.0f, -74.0f}, tint, 3.0f);
        draw_line({0.0f, -80.0f}, {0.0f, -68.0f}, tint, 3.0f);
    }
};

Node2D* ArcadeMarch::make_recruit_marker(Vector2 point, int seat) {
    auto* marker = battle_.add_child(std::make_unique<RecruitMarker>());
    marker->set_position(point);
    const shell::Coop* coop = shell::Coop::of(&battle_);
    const bool online = coop && coop->online;
    // A seat colour is used just for online play with a seat inside SEAT_COLORS; the sign is
    // tested before the cast, so -1 cannot turn into a huge index.
    marker->tint = Color::html(online && seat >= 0 && size_t(seat) < SEAT_COLORS.size() ? SEAT_COLORS[size_t(seat)]
                                                                                        : OFFLINE_RECRUIT_COLOR);
    // Without the march art the marker is still made, with its ring and plus but no figure.
    if (MarchArt* art = march_art(); art && art->recruit_idle) {
        auto* figure = marker->add_child(std::make_unique<Sprite2D>());
        figure->set_name("Figure");
        figure->set_texture(art->recruit_idle);
        // With centring off, the negative offset puts the texture's floor point on the marker's
        // origin, and the scale then grows the figure from its feet.
        figure->set_centered(false);
        figure->set_offset(-rig::RigArt::FLOOR_ORIGIN);
        figure->set_scale({Runner::ART_SCALE, Runner::ART_SCALE});
        figure->set_texture_filter(CanvasItem::TextureFilterMode::NEAREST);
    }
    marker->queue_redraw();
    return marker;
}

// A replica of zero or more is an id taken from the host's record; a negative one means a local
// hazard, which takes the next serial. The returned pointer goes into the hazards vector, so it
// holds just until the next hazard is added or removed.
ArcadeMarch::Hazard* ArcadeMarch::add_hazard(HazardKind kind, Vector2 point, int64_t replica, int seat) {
    Hazard h;
    hazard_serial += 1;
    h.id = replica >= 0 ? replica : hazard_serial;
    h.kind = kind;
    // Position and destination start equal, so a new hazard does not slide in from elsewhere when
    // ease_client runs.
    h.at = h.destination = point;
    // Set for every kind, but step_hazards counts it down for shells alone.
    h.timer = SHELL_WARNING;
    h.seat = seat;
    if (kind == HazardKind::WIRE || kind == HazardKind::BARREL || kind == HazardKind::GUARD_POST) {
        if (Node2D* art = make_prop(kind, point, h.outline)) h.art = art->get_instance_id();
    } else if (kind == HazardKind::RECRUIT) {
        if (Node2D* art = make_recruit_marker(point, seat)) h.art = art->get_instance_id();
    }
    // Replicas get no enemy runner from here: a client's guard post is sandbags and outline as far
    // as this hazard is concerned.
    if (replica < 0 && (kind == HazardKind::PATROL || kind == HazardKind::GUARD_POST)) {
        const Vector2 at = kind == HazardKind::GUARD_POST ? point + GUARD_OFFSET : point;
        if (Runner* enemy = battle_.add_force(FieldBattle::RED, at)) {
            // The hazard code places and poses this runner through set_enemy_pose, so its own
            // physics step is turned off.
            enemy->set_physics_process(false);
            h.enemy = enemy->get_instance_id();
            if (kind == HazardKind::GUARD_POST) {
                enemy->set_pose(GERMAN_GUARD, 4, 0);
                // The negative x scale mirrors the guard's art.
                if (enemy->art) enemy->art->set_scale({-Runner::ART_SCALE, Runner::ART_SCALE});
            } else {
                march_pose(*enemy, -1);
            }
        }
    }
    hazards.push_back(std::move(h));
    return &hazards.back();
}

// An index past the end is ignored. Art and enemy are looked up by id, so ones already gone are
// passed over. Both must be dealt with before the erase, since h refers into the vector and the
// erase shifts every later hazard down by one.
void ArcadeMarch::remove_hazard(size_t index) {
    if (index >= hazards.size()) return;
    Hazard& h = hazards[index];
    if (Node* art = ObjectDB::get_as<Node>(h.art)) art->queue_free();
    if (auto* enemy = ObjectDB::get_as<Runner>(h.enemy)) battle_.remove_force(*enemy);
    hazards.erase(hazards.begin() + std::ptrdiff_t(index));
}

// Waves repeat in a cycle of six by the running wave count. The lane is drawn before the switch,
// even for the shell wave that does not use it, so each wave takes at least one number from the
// battle's random generator.
void ArcadeMarch::hazard_wave() {
    const int lane = battle_.random.randi_range(-3, 3);
    const float y = float(LANE_SPACING * lane);
    switch (wave % 6) {
        case 0: (void)add_hazard(HazardKind::WIRE, {START_X, y}); break;
        case 1:
            // Three men in a slant: x grows by 29 a man and y steps by -23, 0 and 23 about the
            // lane. The clamp keeps them on the road, so about a y of 170 they would stand at 147,
            // 170 and 180.
            for (int j = 0; j < 3; ++j)
                (void)add_hazard(HazardKind::PATROL,
                                 {START_X + 29.0f * float(j), std::clamp(y + 23.0f * float(j - 1), -180.0f, 180.0f)});
            break;
        case 2: (void)add_hazard(HazardKind::BARREL, {START_X, y}); break;
        case 3: {
            std::vector<const Formation*> marching_columns;
            for (const Formation& f : formations)
                if (marching(f)) marching_columns.push_back(&f);
            // With no column marching no shell falls, but the wave still counts and the cycle
            // moves on.
            if (marching_columns.empty()) break;
            const Formation& f =
                *marching_columns[size_t(battle_.random.randi_range(0, int(marching_columns.size()) - 1))];
            // Aims behind the leader by one step length for each rank the followers fill, up to
            // RANK_LENGTH, on the line the column is heading for at this moment. The mark then
            // stays put while the timer runs, so a column can steer away from it.
            const int ranks = std::min(int(members(f).size()), RANK_LENGTH);
            (void)add_hazard(HazardKind::SHELL, {LEADER_X - STEP_LENGTH * float(ranks), f.target_y});
            break;
        }
        case 4: (void)add_hazard(HazardKind::GUARD_POST, {START_X, y}); break;
        case 5:
            (void)add_hazard(HazardKind::WIRE, {START_X, y});
            // The later barrel takes the lane mirrored across the road's middle, for example lane
            // -2 when the wire is in lane 2. Lane 0 would mirror onto the wire itself, so it uses
            // 105 instead.
            if (battle_.clock >= SECOND_BARREL_FROM) (void)add_hazard(HazardKind::BARREL, {739.0f, lane == 0 ? 105.0f : -y});
            break;
    }
    wave += 1;
}

// Does nothing without an enemy, as for a client's replicas. A downed man is held in the fall pose
// yet still moves with the road; a standing guard keeps the pose add_hazard gave him, so just
// patrols are posed again.
void ArcadeMarch::set_enemy_pose(const Hazard& h) const {
    auto* enemy = ObjectDB::get_as<Runner>(h.enemy);
    if (!enemy) return;
    enemy->set_position(h.kind == HazardKind::GUARD_POST ? h.at + GUARD_OFFSET : h.at);
    if (enemy->vitals.downed()) {
        enemy->set_pose(Runner::GERMAN_FALL, 4, 3);
    } else if (h.kind == HazardKind::PATROL) {
        march_pose(*enemy, -1);
    }
}

void ArcadeMarch::step_hazards(double delta) {
    // Runs from the back, so removing entry i shifts just hazards that have already been stepped.
    for (size_t i = hazards.size(); i-- > 0;) {
        Hazard& h = hazards[i];
        if (h.kind == HazardKind::SHELL) {
            h.timer -= delta;
            if (h.timer <= 0.0) {
                // The position is copied first because h no longer refers to this shell once it is
                // removed.
                const Vector2 at = h.at;
                remove_hazard(i);
                blast(at, SHELL_RADIUS, SHELL_SIZE);
            }
            // A shell's mark is fixed in place: it skips the road's movement, the exit test and
            // the contact test.
            continue;
        }
        // The road carries hazards towards smaller x, and a patrol adds its own walking speed to
        // that.
        h.at.x -= (speed() + (h.kind == HazardKind::PATROL ? PATROL_SPEED : 0.0f)) * float(delta);
        h.destination = h.at;
        if (auto* art = ObjectDB::get_as<Node2D>(h.art)) art->set_position(h.at);
        set_enemy_pose(h);
        if (h.at.x < EXIT_X) {
            remove_hazard(i);
            continue;
        }
        // Barrels, patrols and recruits are used up by a contact. Wire and guard posts stay on the
        // road until they pass EXIT_X.
        if (contact(h) &&
            (h.kind == HazardKind::BARREL || h.kind == HazardKind::PATROL || h.kind == HazardKind::RECRUIT)) {
            // A barrel's blast may already have changed the list.
            if (i < hazards.size()) remove_hazard(i);
        }
    }
}

// Tests one man's position p. A patrol has no outline and counts just while its man is standing; a
// guard post counts through its standing guard or its sandbags, so the sandbags still hurt after
// the guard is down.
bool ArcadeMarch::touches(const Hazard& h, Vector2 p) const {
    // The outline is stored relative to the hazard's position, so p is brought into that frame.
    const Vector2 o = p - h.at;
    if (h.kind == HazardKind::PATROL) {
        const auto* enemy = ObjectDB::get_as<Runner>(h.enemy);
        return enemy && !enemy->vitals.downed() && in_ellipse(o, {18.0f, 15.0f});
    }
    if (h.kind == HazardKind::GUARD_POST)
        if (const auto* guard = ObjectDB::get_as<Runner>(h.enemy); guard && !guard->vitals.downed())
            if (in_ellipse(o - GUARD_OFFSET, {15.0f, 12.0f})) return true;
    // A cheap rejection before the edge walk. Anything beyond CONTACT_REACH is never tested, so a
    // larger prop outline needs a larger reach.
    if (o.length() > CONTACT_REACH || h.outline.size() < 3) return false;
    if (inside(o, h.outline)) return true;
    // Widens the outline by CONTACT_MARGIN, which also settles points on an edge, where the
    // crossing test may go either way.
    for (size_t i = 0, j = h.outline.size() - 1; i < h.outline.size(); j = i++)
        if (distance_to_segment(o, h.outline[j], h.outline[i]) <= CONTACT_MARGIN) return true;
    return false;
}

// Returns true when something was touched, and applies the effect itself: a follower joins, a
// barrel goes off or men are hit. Removing the hazard is left to step_hazards.
bool ArcadeMarch::contact(Hazard& h) {
    if (h.kind == HazardKind::RECRUIT) {
        Formation* f = column(h.seat);
        if (!f) return false;
        const int l = level(*f);
        const Runner* officer = leader(*f);
        // The column needs a level from 1 to MAX_SOLDIERS, road still to march and a leader;
        // otherwise the recruit stays on the road. Just the leader can pick him up, and just for
        // the column of the recruit's seat.
        if (l < 1 || l > MAX_SOLDIERS || f->marched >= MARCH_SECONDS || !officer) return false;
        if (!in_ellipse(officer->get_position() - h.at, RECRUIT_RADIUS)) return false;
        (void)add_follower(*f, h.at);
        return true;
    }
    // In the loop below hit_members stands to the left of the || so that it runs for every
    // marching column. The other way round, a hit on the first column would spare the rest.
    bool any = false;
    for (Formation& f : formations) {
        if (!marching(f)) continue;
        if (h.kind == HazardKind::BARREL) {
            bool touched = false;
            if (const Runner* officer = leader(f)) touched = touches(h, officer->get_position());
            for (const Runner* man : members(f)) touched = touched || touches(h, man->get_position());
            // One touch sets the barrel off, and the blast itself goes through the marching
            // columns. Returning at once keeps a second touching column from exploding the same
            // barrel again.
            if (touched) {
                blast(h.at, BARREL_RADIUS, BARREL_SIZE);
                return true;
            }
            continue;
        }
        // Losing men touches no hazard, so the test may read this one in place.
        any = hit_members(f, [this, &h](Vector2 p) { return touches(h, p); }) || any;
    }
    return any;
}

// The axes decide who is hit; size goes to the visible explosion alone. Without gun effects the
// men are still hit.
void ArcadeMarch::blast(Vector2 at, Vector2 axes, float size) {
    if (combat::GunEffects* fx = battle_.gun_effects()) fx->explode(at, size, combat::GunEffects::GRENADE_REPORT);
    for (Formation& f : formations) {
        if (!marching(f)) continue;
        (void)hit_members(f, [at, axes](Vector2 p) { return in_ellipse(p - at, axes); });
    }
}

void ArcadeMarch::flash_barrel(const Hazard& h) const {
    auto* art = ObjectDB::get_as<Node>(h.art);
    auto* artwork = art ? art->get_node_as<CanvasItem>("ExplosiveBarrel/Artwork") : nullptr;
    if (!artwork) return;
    // Channels above 1 brighten the artwork past its normal colours; the tween then fades it to
    // its resting tint in 0.2 seconds.
    artwork->set_modulate(Color(1.38f, 1.08f, 0.87f, 1.0f));
    if (!artwork->is_inside_tree()) return;
    std::shared_ptr<Tween> tween = artwork->create_tween();
    tween->tween_property<Color>(
        artwork, [artwork] { return artwork->get_modulate(); }, [artwork](const Color& c) { artwork->set_modulate(c); },
        Color::html("#cebab0"), 0.2);
}

// ------------------------------------------------------------------------------------------------
// Drawing

void ArcadeMarch::draw_warnings(CanvasItem& on) const {
    for (const Hazard& h : hazards) {
        if (h.kind != HazardKind::SHELL) continue;
        // Runs from 0 for a fresh warning to 1 at the blast: with a quarter of the time left it is
        // 0.75. The clamp also covers timers from a record, which are checked just for being
        // finite.
        const float progress = float(std::clamp(1.0 - h.timer / SHELL_WARNING, 0.0, 1.0));
        auto ellipse = [&](Vector2 axes) {
            std::vector<Vector2> points;
            for (int i = 0; i < 24; ++i) {
                const float a = 6.2831853f * float(i) / 24.0f;
                points.push_back(h.at + Vector2{std::cos(a) * axes.x, std::sin(a) * axes.y});
            }
            return points;
        };
        // The same axes are passed to blast when the shell lands, so the ring marks the area that
        // will be hit.
        std::vector<Vector2> outer = ellipse(SHELL_RADIUS);
        on.draw_colored_polygon(outer, Color(0.93f, 0.36f, 0.2f, 0.15f));
        std::vector<Vector2> closed = outer;
        // The first point is repeated so that the line closes into a ring.
        closed.push_back(outer.front());
        on.draw_polyline(closed, Color::html("#fa7959"), 2.0f, true);
        // The inner ellipse grows to fill the ring as the timer runs out. The floor of 0.03 keeps
        // it from shrinking to a single point at the start.
        on.draw_colored_polygon(ellipse(SHELL_RADIUS * std::max(0.03f, progress)), Color(0.94f, 0.38f, 0.22f, 0.31f));
        const Color cross = Color::html("#ffd29b");
        on.draw_line(h.at + Vector2{-5.0f, 0.0f}, h.at + Vector2{5.0f, 0.0f}, cross, 1.5f);
        on.draw_line(h.at + Vector2{0.0f, -5.0f}, h.at + Vector2{0.0f, 5.0f}, cross, 1.5f);
    }
}

// ------------------------------------------------------------------------------------------------
// The "march" record

Variant ArcadeMarch::snapshot() const {
    // The entry order and the row sizes, four for a column and six for a hazard, are what
    // apply_snapshot checks, so both sides must change together.
    Array columns;
    for (const Formation& f : formations)
        columns.push_back(Variant(Array{Variant(int64_t(level(f))), Variant(int64_t(f.peak)), Variant(f.marched),
                                        Variant(f.shot_cooldown)}));
    Array rows;
    for (const Hazard& h : hazards) {
        // Patrols stay out of the record, and apply_snapshot refuses rows of that kind.
        if (h.kind == HazardKind::PATROL) continue;
        rows.push_back(Variant(Array{Variant(h.id), Variant(int64_t(h.kind)), Variant(h.at), Variant(h.timer),
                                     Variant(int64_t(h.seat)), Variant(int64_t(h.hits_left))}));
    }
    return Variant(Array{Variant(distance), Variant(std::move(columns)), Variant(std::move(rows))});
}

// A record of the wrong shape changes nothing, a bad column row ends the call before any hazard is
// touched, and a bad hazard row is skipped by itself.
void ArcadeMarch::apply_snapshot(const Variant& state) {
    const Array* record = state.get_if<Array>();
    if (!record || record->size() != 3) return;
    const std::optional<double> road = finite_real((*record)[0]);
    const Array* columns = (*record)[1].get_if<Array>();
    const Array* rows = (*record)[2].get_if<Array>();
    if (!road || !columns || !rows) return;
    road_target = *road;
    // A small gap is left for ease_client to close smoothly; past ROAD_JUMP the road is set at
    // once.
    if (std::fabs(distance - road_target) > ROAD_JUMP) distance = road_target;

    remote_state.clear();
    for (size_t i = 0; i < columns->size() && i < formations.size(); ++i) {
        const Array* row = (*columns)[i].get_if<Array>();
        // The size is tested before the entry is read, so a short row gives null here and fails
        // the check below.
        const int64_t* l = row && row->size() == 4 ? (*row)[0].get_if<int64_t>() : nullptr;
        const int64_t* p = row && row->size() == 4 ? (*row)[1].get_if<int64_t>() : nullptr;
        const std::optional<double> m = row && row->size() == 4 ? finite_real((*row)[2]) : std::nullopt;
        const std::optional<double> c = row && row->size() == 4 ? finite_real((*row)[3]) : std::nullopt;
        if (!l || !p || !m || !c) return;
        // Values are held to a squad's range: a level of -3 becomes 0, while a peak is at least 1.
        remote_state.push_back({int(std::clamp<int64_t>(*l, 0, SQUAD_SIZE)), int(std::clamp<int64_t>(*p, 1, SQUAD_SIZE)),
                                std::clamp(*m, 0.0, MARCH_SECONDS)});
    }

    // Ids accepted from this record; hazards whose id is missing at the end are removed, so a
    // record lists the full set and not changes to it.
    std::set<int64_t> seen;
    for (size_t r = 0; r < rows->size() && r < MAX_HAZARD_ROWS; ++r) {
        const Array* row = (*rows)[r].get_if<Array>();
        if (!row || row->size() != 6) continue;
        const int64_t* id = (*row)[0].get_if<int64_t>();
        const int64_t* kind = (*row)[1].get_if<int64_t>();
        const Vector2* at = (*row)[2].get_if<Vector2>();
        const std::optional<double> timer = finite_real((*row)[3]);
        const int64_t* seat = (*row)[4].get_if<int64_t>();
        const int64_t* hits = (*row)[5].get_if<int64_t>();
        // A skipped row does not enter seen, so a hazard already held under that id is dropped
        // below.
        if (!id || !kind || !at || !std::isfinite(at->x) || !std::isfinite(at->y) || !timer || !seat || !hits) continue;
        // The number is checked against the enum's range before it is cast.
        if (*kind < 0 || *kind > int64_t(HazardKind::RECRUIT) || *kind == int64_t(HazardKind::PATROL)) continue;
        const HazardKind k = HazardKind(*kind);
        // A recruit's seat picks a column in contact, so it must name an existing one.
        if (k == HazardKind::RECRUIT && (*seat < 0 || size_t(*seat) >= formations.size())) continue;
        Hazard* h = nullptr;
        for (Hazard& existing : hazards)
            if (existing.id == *id) h = &existing;
        // A hazard not held yet appears straight at its recorded place. The pointer is used just
        // within this pass, before another add can move the vector's contents.
        if (!h) h = add_hazard(k, *at, *id, int(std::clamp<int64_t>(*seat, -1, 2)));
        // Just the target moves here; ease_client brings the drawn position to it.
        h->destination = *at;
        h->timer = *timer;
        // Flashes on a drop: a count of 1 against a held 2 stores 1 and flashes, and the next
        // record with 1 is no longer lower.
        if (h->kind == HazardKind::BARREL && *hits < h->hits_left) {
            h->hits_left = int(std::clamp<int64_t>(*hits, 1, 2));
            flash_barrel(*h);
        }
        seen.insert(*id);
    }
    for (size_t i = hazards.size(); i-- > 0;)
        if (!seen.count(hazards[i].id)) remove_hazard(i);
}

void ArcadeMarch::ease_client(double delta) {
    // The exponential makes the easing independent of the frame rate: two half steps cover the
    // same share of the gap as one full step. With EASE_RATE * delta at 0.5, about 39 percent of
    // the gap closes.
    const float f = float(1.0 - std::exp(-EASE_RATE * delta));
    distance += (road_target - distance) * double(f);
    for (Hazard& h : hazards) {
        h.at += (h.destination - h.at) * f;
        if (auto* art = ObjectDB::get_as<Node2D>(h.art)) art->set_position(h.at);
    }
    update_hud(delta);
    if (MarchView* v = view()) v->queue_redraw();
}

}  // namespace qrv::trials
