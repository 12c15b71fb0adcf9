// The arcade march's road and columns: building, the march step, steering, recruits, the officer's
// revolver, casualties, the end and the HUD lines.
#include "game/trials/arcade_march.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/input/input.h"
#include "engine/render/polygon2d.h"
#include "engine/render/renderer.h"
#include "engine/render/shader_material.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/label.h"
#include "engine/ui/progress_bar.h"
#include "game/combat/gun_effects.h"
#include "game/flanders/flanders_shaders.h"
#include "game/combat/runner.h"
#include "game/rig/rig_art.h"
#include "game/shell/coop.h"
#include "game/shell/screens/mobile_controls.h"
#include "game/trials/field_battle.h"
#include "game/trials/hud.h"
#include "game/trials/march_art.h"
#include "game/trials/verge.h"

namespace qrv::trials {

using combat::Runner;

namespace {

// Gives the share of the remaining gap to close this step. Being exponential, two half steps leave
// the same gap as one whole step, so easing does not depend on the frame rate: rate 19 at 1/60 s
// closes about 27%.
float ease(double rate, double delta) {
    return float(1.0 - std::exp(-rate * delta));
}

// The % operator keeps the sign of the dividend, so a plain remainder could yield a negative frame
// or array index: -7 by 3 gives -1, which becomes 2.
int non_negative_mod(int value, int by) {
    const int r = value % by;
    return r < 0 ? r + by : r;
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// The node

void MarchView::_process(double delta) {
    // The pointer is null until build() sets it and again once the march is destroyed, so the node
    // may outlive the march.
    if (march) march->frame(delta);
}

void MarchView::_draw() {
    if (march) march->draw_warnings(*this);
}

// ------------------------------------------------------------------------------------------------
// Building

ArcadeMarch::ArcadeMarch(FieldBattle& battle) : battle_(battle) {}

// The node belongs to the battle's tree, not to the march. It is looked up by id because it may
// already be gone; if it is still there, its back pointer must be cleared before the next frame or
// draw.
ArcadeMarch::~ArcadeMarch() {
    if (MarchView* v = view()) v->march = nullptr;
}

// This and the two lookups below resolve a stored id on each call rather than keeping a raw
// pointer, so callers must be ready for null.
MarchArt* ArcadeMarch::march_art() const {
    return ObjectDB::get_as<MarchArt>(art_);
}

Verge* ArcadeMarch::verge() const {
    return ObjectDB::get_as<Verge>(verge_);
}

MarchView* ArcadeMarch::view() const {
    return ObjectDB::get_as<MarchView>(view_);
}

// Adds the road, the verge and the march's node as children of the battle, at draw orders -3, -2
// and -1, so each layer covers the one before. The ids kept here are what the lookups above
// resolve.
void ArcadeMarch::build() {
    auto* road = battle_.add_child(std::make_unique<Polygon2D>("Road"));
    road->set_polygon({{-1800.0f, -900.0f}, {1800.0f, -900.0f}, {1800.0f, 900.0f}, {-1800.0f, 900.0f}});
    road->set_z_index(-3);
    if (std::shared_ptr<Shader> shader = flanders::FlandersShaders::get(battle_, ROAD_SHADER)) {
        road_material_ = ShaderMaterial::create(shader);
        // The shader gets the same edge constant that frame() passes to the verge, so the two
        // borders meet.
        road_material_->set_shader_parameter("road_edge", double(ROAD_EDGE));
        road->set_material(road_material_);
    } else {
        road->set_color(Color::html("#6f5f45"));
    }
    road_ = road->get_instance_id();

    auto* v = battle_.add_child(std::make_unique<Verge>());
    v->set_z_index(-2);
    verge_ = v->get_instance_id();

    auto* node = battle_.add_child(std::make_unique<MarchView>());
    node->march = this;
    node->set_z_index(-1);
    node->set_process(true);
    view_ = node->get_instance_id();
    art_ = node->add_child(std::make_unique<MarchArt>())->get_instance_id();
}

std::optional<Vector2> ArcadeMarch::spawn(int seat, int count) const {
    // Seats are centred on y = 0: three seats stand at -74, 0 and 74, a single one at 0.
    return Vector2{LEADER_X, (float(seat) - float(count - 1) * 0.5f) * SEAT_SPACING};
}

void ArcadeMarch::setup() {
    formations.clear();
    const shell::Coop* coop = shell::Coop::of(&battle_);
    const bool online = coop && coop->online;
    const std::vector<Runner*> seats = battle_.squad();
    for (size_t seat = 0; seat < seats.size(); ++seat) {
        Formation f;
        if (Runner* officer = seats[seat]) {
            f.leader = officer->get_instance_id();
            // The steering target starts where the officer stands, so the first step does not pull
            // him sideways.
            f.target_y = officer->get_position().y;
            march_pose(*officer, 1);
            if (online && seat < SEAT_COLORS.size()) {
                auto* tag = officer->add_child(std::make_unique<Label>());
                tag->set_name("SeatTag");
                tag->set_text(std::to_string(seat + 1));
                tag->set_position({-6.0f, -80.0f});
                tag->add_theme_color_override("font_color", Color::html(SEAT_COLORS[seat]));
                tag->add_theme_color_override("font_outline_color", Color::html("#212520"));
                tag->add_theme_constant_override("outline_size", 4);
                tag->set_mouse_filter(Control::MouseFilter::IGNORE);
            }
        }
        // A seat without a runner still gets an empty formation, because the index in this list is
        // the seat number used by column() and the remote orders.
        formations.push_back(std::move(f));
    }
    // A zero delta makes the progress bar jump to its value instead of easing there.
    update_hud(0.0);
}

// ------------------------------------------------------------------------------------------------
// Looking up

Runner* ArcadeMarch::leader(const Formation& f) const {
    return ObjectDB::get_as<Runner>(f.leader);
}

std::vector<Runner*> ArcadeMarch::members(const Formation& f) const {
    // Ids that no longer resolve are skipped, so the result can be shorter than f.members while
    // keeping its marching order.
    std::vector<Runner*> out;
    for (ObjectId id : f.members)
        if (Runner* r = ObjectDB::get_as<Runner>(id)) out.push_back(r);
    return out;
}

// Counts the officer too: 0 means the column is out, 1 an officer alone, 11 a full column.
// Followers count for nothing once the officer is down.
int ArcadeMarch::level(const Formation& f) const {
    const Runner* officer = leader(f);
    if (!officer || officer->vitals.downed()) return 0;
    return int(members(f).size()) + 1;
}

// A column that has served its full time is no longer marching although its level stays above 0;
// tick() then neither steers it nor lets it shoot.
bool ArcadeMarch::marching(const Formation& f) const {
    return level(f) > 0 && f.marched < MARCH_SECONDS;
}

ArcadeMarch::Formation* ArcadeMarch::column(int seat) {
    return seat >= 0 && size_t(seat) < formations.size() ? &formations[size_t(seat)] : nullptr;
}

int ArcadeMarch::local_seat() const {
    const shell::Coop* coop = shell::Coop::of(&battle_);
    return coop ? coop->seat : 0;
}

float ArcadeMarch::speed() const {
    // The gain grows with the battle clock and stops at 115, so the speed climbs from 152 to 267
    // in about 70 s.
    return BASE_SPEED + std::min(float(battle_.clock) * SPEED_RAMP, SPEED_GAIN);
}

float ArcadeMarch::file_offset(int file) {
    // Files alternate outward from the officer's line: 0 gives 0, 1 gives +49.45, 2 gives -49.45,
    // 3 gives +98.9.
    if (file <= 0) return 0.0f;
    const float magnitude = float((file + 1) / 2) * COLUMN_WIDTH;
    return file % 2 == 1 ? magnitude : -magnitude;
}

void ArcadeMarch::march_pose(Runner& actor, int facing) const {
    // The frame advances ten times a second and is shifted by the position along the road, so
    // ranks 36.8 apart are not all in step. The officer's x of -128 makes the sum negative early
    // on, hence the non-negative remainder.
    const int frame = non_negative_mod(int(std::floor(10.0 * march_clock + 0.05 * double(actor.get_position().x))), 3);
    actor.movement.stride = float(frame);
    actor.movement.facing = float(facing);
    if (facing > 0) {
        actor.set_pose(actor.run_sheet, 3, frame);
    } else {
        actor.set_pose(GERMAN_WALK, 3, frame);
    }
    // A facing of -1 makes the x scale negative, which mirrors the art.
    if (actor.art) actor.art->set_scale({Runner::ART_SCALE * float(facing), Runner::ART_SCALE});
}

// ------------------------------------------------------------------------------------------------
// Remote and local orders

void ArcadeMarch::set_remote_input(int seat, Vector2 movement) {
    Formation* f = column(seat);
    // The finite test must come before the clamp, since clamping a NaN leaves it NaN and it would
    // then spread into the column's position.
    if (!f || !std::isfinite(movement.y)) return;
    f->remote_y = std::clamp(movement.y, -1.0f, 1.0f);
    // Each order renews a 0.45 s lease that tick() runs down; when it lapses, the column stops
    // steering and a held trigger counts as released.
    f->remote_time = REMOTE_INPUT_SECONDS;
}

void ArcadeMarch::set_remote_fire(int seat, Vector2 aim, bool held, bool tapped) {
    Formation* f = column(seat);
    if (!f || !std::isfinite(aim.x) || !std::isfinite(aim.y)) return;
    // A peer's aim reaches the shot only inside what the march's camera can show.
    f->shot_aim = {std::clamp(aim.x, CAMERA_BOUNDS.position.x, CAMERA_BOUNDS.end().x),
                   std::clamp(aim.y, CAMERA_BOUNDS.position.y, CAMERA_BOUNDS.end().y)};
    f->shot_held = held;
    // A tap is latched until serve_revolver() consumes it, so a later order without a tap,
    // arriving before the next step, cannot erase it.
    f->shot_requested = f->shot_requested || tapped;
}

void ArcadeMarch::request_local_shot() {
    Formation* f = column(local_seat());
    if (!f) return;
    // The aim is taken at the moment of the request; serve_revolver() leaves it alone while the
    // request is pending.
    if (Runner* officer = leader(*f)) f->shot_aim = shell::MobileControls::world_aim(*officer);
    f->shot_requested = true;
}

// ------------------------------------------------------------------------------------------------
// The march step

void ArcadeMarch::tick(double delta, bool started) {
    // Order matters below: columns move and shoot first, then hazards act on the new positions,
    // and the end test comes after the casualties so that it sees this step's losses.
    if (!started || stopped) return;
    march_clock += delta;
    distance += double(speed()) * delta;
    if (distance >= next_recruit_distance) {
        recruit_wave_step();
        // Adding the spacing to the old mark, not to the present distance, keeps any overshoot
        // from accumulating: the marks are 260, 1270, 2280 and so on.
        next_recruit_distance += RECRUIT_SPACING;
    }
    next_wave -= delta;
    if (next_wave <= 0.0) {
        hazard_wave();
        // Waves come closer together as the clock runs: 2.4 s apart at the start, 1.62 s at 60 s,
        // and never under 0.86 s, reached after about 118 s.
        next_wave = std::max(0.86, 2.4 - 0.013 * battle_.clock);
    }
    const int own = local_seat();
    const Input* input = Input::of(battle_.get_tree());
    for (size_t seat = 0; seat < formations.size(); ++seat) {
        Formation& f = formations[seat];
        if (!marching(f)) continue;
        float steer = 0.0f;
        if (int(seat) == own) {
            steer = input ? std::clamp(input->get_axis("move_up", "move_down"), -1.0f, 1.0f) : 0.0f;
        } else {
            // The lease runs down before it is read, so an order that expires in this step no
            // longer steers.
            f.remote_time -= delta;
            steer = f.remote_time > 0.0 ? f.remote_y : 0.0f;
        }
        move_column(f, steer, delta);
        serve_revolver(f, int(seat), delta);
    }
    step_hazards(delta);
    // Walking backward lets an entry be erased without skipping the next one.
    for (size_t i = fallen.size(); i-- > 0;) {
        auto& [id, left] = fallen[i];
        auto* body = ObjectDB::get_as<Runner>(id);
        left -= delta;
        if (!body) {
            fallen.erase(fallen.begin() + std::ptrdiff_t(i));
            continue;
        }
        // The dead do not march, so they drift left with the road at its current speed.
        body->set_position(body->get_position() - Vector2{speed() * float(delta), 0.0f});
        // The fall plays at twelve frames a second and holds frame 3 from 0.25 s until the body is
        // removed.
        body->set_pose(Runner::FALL, 4, std::min(3, int(std::floor((FALLEN_SECONDS - left) * 12.0))));
        if (left <= 0.0) {
            fallen.erase(fallen.begin() + std::ptrdiff_t(i));
            battle_.remove_force(*body);
        }
    }
    end_test(delta);
    update_hud(delta);
    if (MarchView* v = view()) v->queue_redraw();
}

void ArcadeMarch::move_column(Formation& f, float input, double delta) {
    Runner* officer = leader(f);
    if (!officer) return;
    std::vector<Runner*> men = members(f);
    const int n = int(men.size());
    // Counts the extra files on each side of the officer so that the steering limits keep them on
    // the road. With five men both are 0; with six, right becomes 1 and the upper limit drops from
    // 177 to about 127.5.
    const int left = n > 0 ? (n - 1) / 10 : 0;
    const int right = n > 0 ? (n + 4) / 10 : 0;
    f.target_y = std::clamp(f.target_y + input * STEER_SPEED * float(delta), -STEER_LIMIT + float(left) * COLUMN_WIDTH,
                            STEER_LIMIT - float(right) * COLUMN_WIDTH);
    const Vector2 at = officer->get_position();
    // Both axes ease, so an officer who has swapped places with a follower also works his way
    // forward to LEADER_X.
    officer->set_position(at + (Vector2{LEADER_X, f.target_y} - at) * ease(19.0, delta));
    if (!officer->vitals.downed()) march_pose(*officer, 1);
    for (int i = 0; i < n; ++i) {
        const int file = i / RANK_LENGTH, rank = i % RANK_LENGTH;
        // Files are stored one after another, five men each, so the previous index is the man
        // directly ahead: man 7 is file 1, rank 2, and follows man 6. He has already moved this
        // step, and a turn runs down the file with a growing lag.
        const Runner* ahead = rank > 0 ? men[size_t(i - 1)] : officer;
        const Vector2 target{LEADER_X - float(rank + 1) * STEP_LENGTH,
                             ahead->get_position().y + (rank == 0 ? file_offset(file) : 0.0f)};
        Runner* man = men[size_t(i)];
        const Vector2 p = man->get_position();
        // File heads ease more slowly (7.0) than the men behind them (9.2).
        man->set_position(p + (target - p) * ease(rank > 0 ? 9.2 : 7.0, delta));
        march_pose(*man, 1);
    }
}

Runner* ArcadeMarch::add_follower(Formation& f, std::optional<Vector2> at) {
    // Null also comes back when the officer is gone or the battle adds no soldier; in each case
    // the column is left unchanged.
    if (level(f) >= SQUAD_SIZE) return nullptr;
    Runner* officer = leader(f);
    if (!officer) return nullptr;
    std::vector<Runner*> men = members(f);
    const int i = int(men.size());
    const int file = i / RANK_LENGTH, rank = i % RANK_LENGTH;
    const Runner* ahead = rank > 0 ? men[size_t(i - 1)] : officer;
    Vector2 spot = ahead->get_position() + Vector2{-STEP_LENGTH, rank == 0 ? file_offset(file) : 0.0f};
    // The clamp covers the computed place; a position given by the caller replaces it and is used
    // as it is.
    spot.y = std::clamp(spot.y, -180.0f, 180.0f);
    if (at) spot = *at;
    Runner* man = battle_.add_force(FieldBattle::BLUE, spot);
    if (!man) return nullptr;
    // move_column() sets his position from now on, so his own physics step is switched off.
    man->set_physics_process(false);
    f.members.push_back(man->get_instance_id());
    f.peak = std::max(f.peak, level(f));
    march_pose(*man, 1);
    return man;
}

void ArcadeMarch::lose(Formation& f, Runner& soldier) {
    // A soldier already down is ignored, so overlapping hits cannot cost the column a second man.
    if (soldier.vitals.downed()) return;
    Runner* casualty = &soldier;
    const bool officer = soldier.get_instance_id() == f.leader;
    if (officer && !f.members.empty()) {
        // The first follower takes the officer's place in the casualty: the player's fighter falls
        // only when he is alone.
        Runner* first = ObjectDB::get_as<Runner>(f.members.front());
        f.members.erase(f.members.begin());
        if (first) {
            // Both positions are read before either is written, or the swap would put both men on
            // one spot. The follower then falls where the officer was hit, and the steering target
            // moves with the officer so he is not pulled straight back.
            const Vector2 officer_at = soldier.get_position(), follower_at = first->get_position();
            soldier.set_position(follower_at);
            f.target_y = follower_at.y;
            first->set_position(officer_at);
            casualty = first;
        }
    } else if (!officer) {
        std::erase(f.members, soldier.get_instance_id());
    }
    if (casualty->vitals.downed()) return;
    casualty->receive_hit(casualty->get_max_health(), false);
    casualty->set_pose(Runner::FALL, 4, 1);
    // The officer is kept out of this list because tick() removes its bodies from the battle when
    // their time is up.
    if (casualty->get_instance_id() != f.leader) fallen.emplace_back(casualty->get_instance_id(), FALLEN_SECONDS);
}

bool ArcadeMarch::hit_members(Formation& f, const std::function<bool(Vector2)>& test) {
    Runner* officer = leader(f);
    const bool officer_hit = officer && !officer->vitals.downed() && test(officer->get_position());
    bool any = officer_hit;
    // members() returns its own list, so lose() may erase from f.members during this loop.
    for (Runner* man : members(f)) {
        if (!test(man->get_position())) continue;
        any = true;
        lose(f, *man);
    }
    if (officer_hit && officer) lose(f, *officer);
    return any;
}

void ArcadeMarch::serve_revolver(Formation& f, int seat, double delta) {
    f.shot_cooldown = std::max(0.0, f.shot_cooldown - delta);
    const bool local = seat == local_seat();
    const Input* input = Input::of(battle_.get_tree());
    bool held = false;
    if (local) {
        held = input && input->is_action_pressed("fire");
    } else {
        held = f.shot_held && f.remote_time > 0.0;
    }
    Runner* officer = leader(f);
    // Holding the trigger keeps the aim current, but a pending request keeps the aim it was made
    // with.
    if (local && held && !f.shot_requested && officer) f.shot_aim = shell::MobileControls::world_aim(*officer);
    if (f.shot_cooldown <= 0.0 && (held || f.shot_requested)) (void)shoot(f, f.shot_aim);
    // The request is dropped even if no shot went off, so a tap during the cooldown is not saved
    // up for later.
    f.shot_requested = false;
    // For the first 0.16 s after a shot, while the cooldown is above 0.64, the firing pose
    // replaces the walking one. This must follow move_column(), which sets the walk pose each
    // step.
    if (officer && f.shot_cooldown > PISTOL_INTERVAL - PISTOL_POSE_SECONDS) officer->set_pose(officer->run_fire_sheet, 1, 0);
}

namespace {

// The first contact of the segment a → b with a circle, as a fraction of the segment, if any.
std::optional<float> segment_circle(Vector2 a, Vector2 b, Vector2 centre, float radius) {
    const Vector2 d = b - a, m = a - centre;
    const float A = d.dot(d);
    // A segment of zero length has no direction and would divide by zero below.
    if (A <= 0.0f) return std::nullopt;
    const float B = 2.0f * m.dot(d), C = m.dot(m) - radius * radius;
    const float disc = B * B - 4.0f * A * C;
    if (disc < 0.0f) return std::nullopt;
    const float root = std::sqrt(disc);
    // The smaller root of the quadratic is the entry point: from (0, 0) to (600, 0) with a circle
    // of radius 19 at (300, 0) it is 281/600, about 0.468.
    float t = (-B - root) / (2.0f * A);
    // A negative entry with C at or below 0 means the segment starts inside the circle, which
    // counts as contact at 0. Otherwise the circle lies behind the start, the other root is
    // negative too, and the next test rejects it.
    if (t < 0.0f) t = C <= 0.0f ? 0.0f : (-B + root) / (2.0f * A);
    if (t < 0.0f || t > 1.0f) return std::nullopt;
    return t;
}

}  // namespace

bool ArcadeMarch::shoot(Formation& f, Vector2 aim) {
    Runner* officer = leader(f);
    if (!officer || officer->vitals.downed() || !std::isfinite(aim.x) || !std::isfinite(aim.y)) return false;
    officer->set_pose(officer->run_fire_sheet, 1, 0);
    // The rig takes the aim in its own local space, so the world point goes through the inverse
    // transform first.
    if (officer->rig_art) officer->rig_art->aim_for_shot(officer->rig_art->get_global_transform().affine_inverse().xform(aim));
    const Vector2 muzzle = officer->weapon_point("muzzle", 1.0f);
    const Vector2 span = aim - muzzle;
    const float length = span.length();
    // A zero-length aim is no direction at all; and the officer shoots forward only.
    if (!(length > 1e-4f)) return false;
    const Vector2 direction = span / length;
    // The unit direction needs at least 0.1 of forward travel, which allows shots up to about 84
    // degrees off the road's axis.
    if (!(direction.x >= 0.1f)) return false;
    Vector2 end = muzzle + direction * PISTOL_RANGE;
    std::optional<size_t> target;
    // Each hit shortens the segment to its contact point, so a later hazard replaces the target
    // only if it is struck nearer the muzzle. The nearest one wins whatever the list order.
    for (size_t i = 0; i < hazards.size(); ++i) {
        const Hazard& h = hazards[i];
        Vector2 centre;
        float radius = 0.0f;
        if (h.kind == HazardKind::BARREL) {
            // Positions are at ground level, so the circle is raised to the body: 21 up for a
            // barrel, 37 for an enemy.
            centre = h.at + Vector2{0.0f, -21.0f};
            radius = 19.0f;
        } else {
            auto* enemy = ObjectDB::get_as<Runner>(h.enemy);
            if (!enemy || enemy->vitals.downed()) continue;
            centre = enemy->get_position() + Vector2{0.0f, -37.0f};
            radius = 17.0f;
        }
        if (centre.x <= officer->get_position().x) continue;
        if (std::optional<float> t = segment_circle(muzzle, end, centre, radius)) {
            target = i;
            end = muzzle + (end - muzzle) * *t;
        }
    }
    // The cooldown is charged past all the refusals above, so a backward aim costs nothing while a
    // miss costs the full 0.8 s.
    f.shot_cooldown = PISTOL_INTERVAL;
    ++shots_fired;
    if (combat::GunEffects* fx = battle_.gun_effects()) {
        combat::RoundOptions o;
        o.report = Runner::REVOLVER_REPORT;
        o.sidearm = true;
        o.eject_on_fire = false;
        (void)fx->emit_round(muzzle, end, end, muzzle, target.has_value(), o);
    }
    if (!target) return true;
    Hazard& h = hazards[*target];
    h.hits_left -= 1;
    if (h.kind == HazardKind::BARREL) {
        if (h.hits_left <= 0) {
            // The position is copied first because h refers into the hazards list and must not be
            // used once its entry is removed.
            const Vector2 at = h.at;
            remove_hazard(*target);
            blast(at, BARREL_RADIUS, BARREL_SIZE);
        } else {
            flash_barrel(h);
        }
        return true;
    }
    if (auto* enemy = ObjectDB::get_as<Runner>(h.enemy)) {
        // The final hit takes all the health that is left, so the enemy falls exactly when
        // hits_left runs out, whatever half of the maximum would have left him.
        enemy->receive_hit(h.hits_left <= 0 ? enemy->get_health() : enemy->get_max_health() * 0.5f, false);
        if (enemy->vitals.downed()) enemy->set_pose(Runner::GERMAN_FALL, 4, 3);
    }
    return true;
}

void ArcadeMarch::recruit_wave_step() {
    for (size_t seat = 0; seat < formations.size(); ++seat) {
        const Formation& f = formations[seat];
        if (!marching(f) || level(f) >= SQUAD_SIZE) continue;
        // Seats are two entries apart in the lane table, so up to three columns get different
        // lanes: in wave 0 they are 0, 93 and 57.
        const float lane = RECRUIT_LANES[size_t(non_negative_mod(recruit_wave + 2 * int(seat), 7))];
        (void)add_hazard(HazardKind::RECRUIT, {595.0f, lane}, -1, int(seat));
    }
    // The wave number advances even when no column needed men, so the lane pattern follows the
    // distance marched, not the recruits placed.
    recruit_wave += 1;
}

void ArcadeMarch::end_test(double delta) {
    int best = 1, remaining = 0;
    bool done = false;
    for (Formation& f : formations) {
        best = std::max(best, f.peak);
        if (level(f) == 0) continue;
        // Time is credited while the column is full and kept when it loses men, so refilling
        // resumes the count. The cap makes it land on exactly 60, which the next test relies on.
        if (level(f) == SQUAD_SIZE) f.marched = std::min(MARCH_SECONDS, f.marched + delta);
        if (f.marched < MARCH_SECONDS) {
            ++remaining;
        } else {
            done = true;
        }
    }
    if (remaining > 0) return;
    char line[128];
    // One finished column is enough for the success line, even if others fell out; otherwise the
    // line gives the largest strength reached by any column, officer included.
    if (done) {
        std::snprintf(line, sizeof line, MARCH_DONE_FORMAT, battle_.clock);
    } else {
        std::snprintf(line, sizeof line, COLUMN_OUT_FORMAT, best, battle_.clock);
    }
    battle_.finish(line);
}

void ArcadeMarch::stop() {
    // tick() and the client's easing stop on this flag, while frame() goes on updating the road
    // and the verge.
    stopped = true;
}

// ------------------------------------------------------------------------------------------------
// HUD

std::string ArcadeMarch::objective() const {
    // Stays at 1 when the seat has no column or no received row, which selects the pick-up line.
    // Levels 0 and 11 select the other one.
    int stage = 1;
    if (battle_.simulates_battle()) {
        const int seat = local_seat();
        if (seat >= 0 && size_t(seat) < formations.size()) stage = level(formations[size_t(seat)]);
    } else if (size_t seat = size_t(std::max(0, local_seat())); seat < remote_state.size()) {
        stage = remote_state[seat].level;
    }
    return stage >= 1 && stage <= MAX_SOLDIERS ? PICK_UP_TEXT : LEAD_TEXT;
}

void ArcadeMarch::update_hud(double delta) {
    int stage = 0, peak = 1;
    double marched = 0.0;
    const int seat = local_seat();
    // The simulating copy reads its own columns; a client reads the rows it received, as it has no
    // running simulation of its own.
    if (battle_.simulates_battle()) {
        if (seat >= 0 && size_t(seat) < formations.size()) {
            const Formation& f = formations[size_t(seat)];
            stage = level(f);
            peak = f.peak;
            marched = f.marched;
        }
    } else if (seat >= 0 && size_t(seat) < remote_state.size()) {
        stage = remote_state[size_t(seat)].level;
        peak = remote_state[size_t(seat)].peak;
        marched = remote_state[size_t(seat)].marched;
    }
    if (!battle_.online_ready) return;
    Hud* h = battle_.hud();
    if (!h) return;
    if (h->objective) h->objective->set_text(objective());
    char line[128];
    if (stage > 0) {
        // The officer is left out of the count, so a full column of level 11 reads 10/10.
        std::snprintf(line, sizeof line, STRENGTH_FORMAT, stage - 1, MAX_SOLDIERS, int(std::floor(marched)),
                      int(MARCH_SECONDS));
    } else {
        std::snprintf(line, sizeof line, OUT_FORMAT, std::max(0, peak - 1));
    }
    if (h->metrics) h->metrics->set_text(line);
    const float filled = float(std::clamp(marched / MARCH_SECONDS, 0.0, 1.0));
    // The bar jumps when the strength changes, when progress would go backward or on a zero delta;
    // otherwise it eases, closing about 18% of the gap per 1/60 s.
    if (stage != shown_stage || filled < client_progress || delta == 0.0) {
        client_progress = filled;
    } else {
        client_progress += (filled - client_progress) * ease(12.0, delta);
    }
    shown_stage = stage;
    if (h->march_progress) h->march_progress->set_value(double(client_progress));
}

// ------------------------------------------------------------------------------------------------
// Every frame

void ArcadeMarch::frame(double delta) {
    // Easing comes first so that the road and the verge below are drawn from the same, already
    // updated distance.
    if (!battle_.simulates_battle() && !stopped) ease_client(delta);
    if (road_material_) road_material_->set_shader_parameter("distance_travelled", distance);
    Verge* v = verge();
    MarchView* node = view();
    if (!v || !node || !node->get_viewport()) return;
    // Only the null render backend has no display to scroll the verge for.
    SceneTree* tree = battle_.get_tree();
    Game* game = tree ? tree->game() : nullptr;
    const Renderer* renderer = game ? game->service<Renderer>() : nullptr;
    if (!renderer || renderer->is_null()) return;
    (void)v->scroll(distance, node->get_viewport()->get_visible_world_rect(), ROAD_EDGE);
}

}  // namespace qrv::trials
