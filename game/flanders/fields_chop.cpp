// Rear life's chopping: the swing's choice of tree, the strike, where a felled tree falls and its
// logs lie, the log pickups, and the player and tree rows the sync carries.
#include <algorithm>
#include <cmath>

#include "engine/physics/area2d.h"
#include "engine/physics/circle_shape2d.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/physics/physics_world2d.h"
#include "game/combat/gun_effects.h"
#include "game/combat/runner.h"
#include "game/flanders/fields.h"
#include "game/flanders/harvest_tree.h"
#include "game/flanders/landscape.h"
#include "game/flanders/train.h"
#include "game/flanders/wood_art.h"
#include "game/rig/rig_art.h"
#include "game/shell/arena_walk.h"

namespace qrv::flanders {

using combat::Runner;

namespace {

// Rejects NaN and infinity. A NaN aim would make the comparisons in start_chop false without any
// error, leaving the choice of tree to chance.
bool finite_point(Vector2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

Vector2 clamp_to(const Rect2& bounds, Vector2 p) {
    return {std::clamp(p.x, bounds.position.x, bounds.position.x + bounds.size.x),
            std::clamp(p.y, bounds.position.y, bounds.position.y + bounds.size.y)};
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// The swing

void Fields::start_chop(Vector2 aim, int seat) {
    if (seat < 0 || size_t(seat) >= swings.size()) return;
    Swing& swing = swings[size_t(seat)];
    Runner* p = player(seat);
    Train* job = station();
    // A swing already under way is not restarted, so a repeated call cannot change its target
    // midway. Refused calls leave the swing, the facing and the axe untouched.
    if (swing.running() || !p || p->vitals.downed() || !finite_point(aim)) return;
    if (job && !job->can_chop(seat)) return;

    const Vector2 from = p->get_global_position();
    // The threshold is a squared distance: an aim within 4 units of the chopper is too close to
    // give a direction, so his facing is used. An aim 3 units off gives 9, which is not above 16.
    const Vector2 heading =
        from.distance_squared_to(aim) > 16.0f ? (aim - from).normalized() : Vector2(p->movement.facing, 0.0f);

    // Two candidates are kept in one pass: the tree whose trunk line lies nearest the aim, and the
    // best tree inside the cone ahead. Here -1 means none found.
    int crown = -1, cone = -1;
    // Seeding the gap with the squared limit means a tree counts as aimed at only when its line
    // passes closer than CROWN_GAP.
    float crown_gap = CROWN_GAP * CROWN_GAP, cone_score = 0.0f;
    for (int id = 0; id < tree_count(); ++id) {
        HarvestTree* t = tree(id);
        if (!t || t->get_health() <= 0) continue;
        const Vector2 foot = t->get_global_position();
        const float distance = from.distance_to(foot);
        if (distance > CHOP_REACH) continue;
        // The point of the trunk's line, from the foot up the crown, nearest the aim.
        const float top = foot.y - CROWN_HEIGHT * t->tree_scale;
        // With the foot at y 100 and the top at y 40, an aim at y 20 is measured from y 40, and an
        // aim at y 70 from y 70, so pointing at the crown works as well as at the foot.
        const Vector2 on_line(foot.x, std::clamp(aim.y, top, foot.y));
        const float gap = on_line.distance_squared_to(aim);
        if (gap < crown_gap) {
            crown_gap = gap;
            crown = id;
        }
        // Standing exactly on the foot would divide by zero, so the facing stands in for the
        // direction.
        const Vector2 toward = distance > 0.0f ? (foot - from) / distance : Vector2(p->movement.facing, 0.0f);
        const float alignment = heading.dot(toward);
        if (alignment < CHOP_CONE) continue;
        // Lower is better. A tree dead ahead scores its bare distance, while one at alignment 0.9
        // pays an extra tenth of CONE_WEIGHT. Equal scores keep the lower id.
        const float score = distance + CONE_WEIGHT * (1.0f - alignment);
        if (cone < 0 || score < cone_score) {
            cone_score = score;
            cone = id;
        }
    }
    // The cone wins whenever it holds a living tree in reach; the crown pick is the fallback. With
    // neither, the target stays -1 and the swing still runs.
    swing.target = cone >= 0 ? cone : crown;

    const Vector2 look = swing.target >= 0 ? tree(swing.target)->get_global_position() : aim;
    if (std::abs(look.x - from.x) > 1.0f) p->movement.face(look.x - from.x);
    swing.age = 0.0;
    if (p->rig_art) p->rig_art->axe_phase = 0.0f;
}

// Repeats the health and reach tests of start_chop, because the tree may have been felled or the
// chopper may have moved since the swing began.
void Fields::strike(int tree_id, Vector2 from) {
    HarvestTree* t = tree(tree_id);
    if (!t || t->get_health() <= 0) return;
    const Vector2 foot = t->get_global_position();
    // The chopper walked away before the blade came down.
    if (foot.distance_to(from) > CHOP_REACH) return;
    // The fall is worked out before the chop, and only at one health left. Earlier blows pass and
    // record a zero direction.
    const Vector2 direction = t->get_health() == 1 ? fall_direction(foot, from) : Vector2();
    t->chop(from, direction);
    // This test has to precede the assignment below, which creates the entry. It keeps each id in
    // strike_order once, at the place of its first blow.
    if (!changed_trees.count(tree_id)) strike_order.push_back(tree_id);
    changed_trees[tree_id] = TreeRow{tree_id, t->get_health(), from, direction, 0};
    chop_puff(foot);
}

void Fields::chop_puff(Vector2 foot) {
    if (combat::GunEffects* fx = gun_effects()) fx->add_puff(foot - Vector2(0.0f, 14.0f), {-6.0f, -14.0f}, 0.28f, 6.5f, true);
}

// ------------------------------------------------------------------------------------------------
// The fall and the logs

Vector2 Fields::log_position(Vector2 foot, Vector2 direction, int index) {
    // Along direction (1, 0) from foot (0, 0) the logs lie at (30, -13), (51, 0) and (72, 13). A
    // direction shorter than 1 narrows the sideways spread as well as the reach.
    const float spread = float(index - 1) * 13.0f * std::min(1.0f, direction.length());
    return foot + direction * (30.0f + 21.0f * float(index)) + Vector2(0.0f, spread);
}

// Tests the very spots lay_log will use, so both must go through log_position. One bad log rejects
// the whole direction. Without a physics space the barrier test is skipped, and the edge and bank
// tests still apply.
bool Fields::log_path_clear(Vector2 foot, Vector2 direction) const {
    PhysicsWorld2D* space = PhysicsWorld2D::of(const_cast<Fields&>(*this));
    for (int i = 0; i < 3; ++i) {
        const Vector2 at = log_position(foot, direction, i);
        const Vector2 cell = Landscape::cell_at(at);
        if (std::abs(cell.x) > Landscape::HALF_U - EDGE_INSET || std::abs(cell.y) > Landscape::HALF_V - EDGE_INSET)
            return false;
        if (Landscape::bank_distance(cell, false) < BANK_MARGIN) return false;
        if (space && !shell::ArenaWalk::walk_segment_clear(*space, foot, at, LOG_CLEARANCE, Landscape::BOUNDS_LAYER))
            return false;
    }
    return true;
}

Vector2 Fields::fall_direction(Vector2 foot, Vector2 from) const {
    // Away from the chopper, tipped a little by where along the slope he stands.
    const float side = from.x > foot.x ? -1.0f : 1.0f;
    // A foot 20 units below the chopper tips the fall by 0.16; at 100 units the 0.8 is cut to
    // 0.36. The length stays under 1.07, within the 1.2 limit apply_tree_snapshot puts on it.
    const Vector2 d(side, std::clamp((foot.y - from.y) * 0.008f, -0.32f, 0.36f));
    // Tried in order: away from the chopper, back over him, down the screen, up the screen.
    for (Vector2 candidate : {d, -d, Vector2(0.35f * side, 0.9f), Vector2(0.35f * side, -0.9f)})
        if (log_path_clear(foot, candidate)) return candidate;
    // With every candidate blocked the tree still falls, along a scaled heading that is not tested
    // again.
    return d * SHORT_FALL;
}

void Fields::on_felled(int tree_id, Vector2 foot, int variant, Vector2 direction) {
    if (combat::GunEffects* fx = gun_effects()) fx->add_puff(foot + direction * 76.0f, {8.0f, -21.0f}, 0.55f, 24.0f, true);
    auto row = changed_trees.find(tree_id);
    // Logs already collected stay gone: a mask of 5 has bits 0 and 2 set, so only log 1 is laid.
    const int64_t taken = row == changed_trees.end() ? 0 : row->second.taken;
    for (int i = 0; i < 3; ++i)
        if (!(taken & (int64_t(1) << i))) lay_log(tree_id, i, foot, direction, variant);
}

void Fields::lay_log(int tree_id, int index, Vector2 foot, Vector2 direction, int variant) {
    // Three ids per tree: tree 4, index 2 is log 14. collect_log and apply_tree_snapshot use the
    // same formula, so change them together.
    const int log_id = tree_id * 3 + index;
    if (logs.count(log_id)) return;
    auto pickup = std::make_unique<Area2D>();
    pickup->set_name("Log" + std::to_string(log_id));
    pickup->set_collision_layer(0);
    pickup->set_collision_mask(2);
    pickup->set_position(log_position(foot, direction, index));
    pickup->make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(LOG_RADIUS));
    auto* art = pickup->make_child<WoodArt>();
    art->kind = WoodArt::Kind::LOG;
    art->variant = variant;
    art->set_rotation(LOG_TURN[size_t(index)]);
    art->set_scale({LOG_SCALE[size_t(index)], LOG_SCALE[size_t(index)]});
    Area2D* placed = add_child(std::move(pickup));
    placed->add_to_group(LOG_GROUP);
    // The tree owns the node after the move; this map keeps only its instance id, which remove_log
    // looks up again.
    logs[log_id] = placed->get_instance_id();
    // Only the simulating side collects by touch. Elsewhere a log disappears through the taken
    // bits in the tree rows.
    if (simulates())
        placed->body_entered.connect(this, [this, tree_id, index](PhysicsBody2D* body) {
            collect_log(body, tree_id, index);
        });
}

void Fields::collect_log(PhysicsBody2D* body, int tree_id, int index) {
    const int seat = seat_of(body);
    Train* job = station();
    if (seat < 0 || !job || index < 0 || index > 2) return;
    const int log_id = tree_id * 3 + index;
    if (!log_pickup(log_id)) return;
    // Loading comes before removal, so a log the train refuses stays on the ground for another
    // try.
    if (!job->load_log(seat)) return;
    remove_log(log_id);
    auto row = changed_trees.find(tree_id);
    if (row != changed_trees.end()) row->second.taken |= int64_t(1) << index;
}

// An unknown id is ignored, so snapshots that repeat the same taken bits do no further work.
void Fields::remove_log(int log_id) {
    auto it = logs.find(log_id);
    if (it == logs.end()) return;
    if (auto* pickup = ObjectDB::get_as<Node>(it->second)) pickup->queue_free();
    logs.erase(it);
}

// ------------------------------------------------------------------------------------------------
// Rows

Array Fields::player_snapshot() const {
    Array out;
    for (int seat = 0; seat < player_count(); ++seat) {
        // An absent player still gets a default row, which keeps the array index equal to the
        // seat.
        PlayerRow row;
        if (Runner* p = player(seat)) {
            row.position = p->get_position();
            row.facing = p->movement.facing < 0.0f ? -1.0 : 1.0;
            // A stride of -1 means standing; 0 to 2 is the running frame.
            row.stride = p->get_velocity().length() > 1.0f ? int64_t(std::clamp(p->movement.stride, 0.0f, 2.0f)) : -1;
            row.axe_phase = p->rig_art ? std::clamp(double(p->rig_art->axe_phase), -1.0, 1.0) : -1.0;
        }
        out.push_back(Variant(PLAYER_ROW.to_array(row)));
    }
    return out;
}

Vector2 Fields::apply_player_snapshot(int seat, const Variant& value) {
    Runner* p = player(seat);
    std::optional<PlayerRow> row = PLAYER_ROW.read(value);
    // A row that fails any test changes nothing, and the caller gets NOWHERE.
    if (!p || !row || (row->facing != -1.0 && row->facing != 1.0)) return NOWHERE;
    p->movement.facing = float(row->facing);
    if (p->art) p->art->set_scale({float(row->facing) * Runner::ART_SCALE, Runner::ART_SCALE});
    if (p->rig_art) p->rig_art->axe_phase = float(row->axe_phase);
    if (row->stride >= 0)
        p->set_pose(p->run_sheet, 3, int(std::min<int64_t>(row->stride, 2)));
    else
        p->set_pose(p->stand_sheet, 4, 0);
    // The position is only returned, clamped to the map; moving the player is left to the caller.
    return clamp_to(CAMERA_BOUNDS, row->position);
}

Array Fields::tree_snapshot() const {
    Array out;
    out.reserve(strike_order.size());
    for (int id : strike_order) {
        auto it = changed_trees.find(id);
        if (it != changed_trees.end()) out.push_back(Variant(TREE_ROW.to_array(it->second)));
    }
    return out;
}

void Fields::apply_tree_snapshot(const Variant& value) {
    const Array* rows = value.get_if<Array>();
    if (!rows) return;
    // Caps the work at one row per tree, however long the received array is.
    const size_t looked = std::min(rows->size(), size_t(tree_count()));
    for (size_t i = 0; i < looked; ++i) {
        std::optional<TreeRow> row = TREE_ROW.read((*rows)[i]);
        if (!row || row->id >= tree_count()) continue;
        const int id = int(row->id);
        HarvestTree* t = tree(id);
        if (!t) continue;
        row->origin = clamp_to(CAMERA_BOUNDS, row->origin);
        // A fall is a unit-sized heading; anything longer would lay the logs off the map.
        row->direction = row->direction.limit_length(1.2f);
        if (!changed_trees.count(id)) strike_order.push_back(id);
        // The row first, so a fall that ends on this very frame already knows the taken logs.
        changed_trees[id] = *row;
        // Health only goes down here. A tree at 3 receiving 0 is chopped three times with a single
        // puff. The loop ends only because chop lowers the health on each call.
        if (t->get_health() > row->health) {
            while (t->get_health() > row->health) t->chop(row->origin, row->direction);
            chop_puff(t->get_global_position());
        }
        for (int bit = 0; bit < 3; ++bit)
            if (row->taken & (int64_t(1) << bit)) remove_log(id * 3 + bit);
    }
}

}  // namespace qrv::flanders
