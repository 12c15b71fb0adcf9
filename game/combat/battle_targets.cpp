/*
 * Finds a shooter's target by scanning scene groups and keeps no state between calls. closest()
 * gathers the opponents and passes them to search(), and only when that finds nobody does it scan
 * the objectives, so a distant opponent is preferred to a barracks close by. Two points of each
 * target matter: the aim point decides whether it is on screen, while the ground point serves for
 * distance and line of sight.
 */
#include "game/combat/battle_targets.h"

#include <string_view>
#include <vector>

#include "engine/physics/collision_object2d.h"
#include "engine/physics/collision_polygon2d.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/physics/convex_polygon_shape2d.h"
#include "engine/physics/physics_world2d.h"
#include "engine/physics/polygon_shape2d.h"
#include "engine/render/polygon2d.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/hit_receiver.h"

namespace qrv::combat {

namespace {

// The result points into the node's or shape's own storage, so use it before either changes. Null
// means the node holds no polygon.
const std::vector<Vector2>* polygon_points(const Node2D& node) {
    if (auto* drawn = dynamic_cast<const Polygon2D*>(&node)) return &drawn->get_polygon();
    if (auto* outline = dynamic_cast<const CollisionPolygon2D*>(&node)) return &outline->get_polygon();
    if (auto* shape = dynamic_cast<const CollisionShape2D*>(&node)) {
        if (auto* poly = dynamic_cast<const PolygonShape2D*>(shape->get_shape().get())) return &poly->get_outline();
        if (auto* convex = dynamic_cast<const ConvexPolygonShape2D*>(shape->get_shape().get()))
            return &convex->get_points();
    }
    return nullptr;
}

void append_group(SceneTree& tree, std::string_view group, std::vector<Node*>& out) {
    for (Node* node : tree.get_nodes_in_group(group)) out.push_back(node);
}

// A candidate of one list, or null when it does not qualify at all.
Node2D* search(Node2D& shooter, const std::vector<Node*>& list, float reach, int team, const Rect2& screen,
               bool objectives) {
    PhysicsWorld2D* space = PhysicsWorld2D::of(shooter);
    Vector2 from = shooter.get_global_position();
    // Distances are compared squared, so a reach of 300 starts at 90000. The value shrinks with
    // each winner. A target exactly at the reach is not taken, and of two equally near ones the
    // first in the list stays.
    float best = reach * reach;
    Node2D* winner = nullptr;
    for (Node* node : list) {
        auto* candidate = dynamic_cast<Node2D*>(node);
        // A hidden actor is never a target.
        if (!candidate || candidate == &shooter || !candidate->is_visible_in_tree()) continue;
        auto* area = candidate->get_node_as<CollisionObject2D>("AimTarget");
        // Clearing the layer of its "AimTarget" area takes an actor out of aiming without removing
        // it.
        if (!area || area->get_collision_layer() == 0) continue;
        HitReceiver* receiver = HitReceiver::of(candidate);
        if (team >= 0 && receiver && receiver->get_team() == team) continue;
        // Objectives are ruled out by being destroyed, opponents by being downed. A candidate
        // without a receiver passes both this test and the team test.
        if (receiver && (objectives ? receiver->is_destroyed() : receiver->is_downed())) continue;
        if (screen.has_area() && !screen.has_point(BattleTargets::aim_point(*candidate))) continue;
        Vector2 ground = BattleTargets::ground_point(*candidate);
        float d2 = from.distance_squared_to(ground);
        // Checked before the ray so that a ray is cast only for a candidate that would win.
        if (!(d2 < best)) continue;
        bool visible = true;
        if (space) {
            PhysicsRayQueryParameters2D ray;
            ray.from = from;
            ray.to = ground;
            ray.collision_mask = BattleTargets::WALL_LAYER;
            // A ray that starts inside a wall shape reports that wall instead of passing out of
            // it.
            ray.hit_from_inside = true;
            if (auto* body = dynamic_cast<CollisionObject2D*>(&shooter)) ray.exclude.push_back(body);
            if (auto hit = space->intersect_ray(ray)) {
                Object* owner = ObjectDB::get(hit->collider_id);
                // Meeting the candidate's own collider does not block the view; otherwise a
                // building with a body on the wall layer would hide itself. The collider may be
                // the candidate, be owned by it, or sit below it in the tree.
                visible = owner == candidate || (hit->collider && hit->collider->get_owner_id() ==
                                                                      candidate->get_instance_id()) ||
                          (hit->collider && candidate->is_ancestor_of(hit->collider));
            }
        }
        if (!visible) continue;
        best = d2;
        winner = candidate;
    }
    return winner;
}

}  // namespace

// This is the mean of the corners, not the centre of area. A 10 by 10 square gives (5, 5), but an
// extra point at (5, 0) on its edge moves that to (5, 4).
Vector2 BattleTargets::polygon_center(const Node2D& polygon) {
    const std::vector<Vector2>* points = polygon_points(polygon);
    if (!points || points->empty()) return polygon.get_global_position();
    Vector2 sum;
    for (Vector2 p : *points) sum += p;
    return polygon.get_global_transform().xform(sum / float(points->size()));
}

Vector2 BattleTargets::aim_point(Node2D& target) {
    if (auto* silhouette = target.get_node_as<Node2D>("AimTarget/Silhouette")) return polygon_center(*silhouette);
    if (auto* area = target.get_node_as<Node2D>("AimTarget")) return area->get_global_position();
    return target.get_global_position();
}

Vector2 BattleTargets::ground_point(Node2D& target) {
    if (auto* hull = target.get_node_as<Node2D>("Footprint/Hull")) return polygon_center(*hull);
    if (target.is_in_group("destructible_barracks"))
        if (auto* footprint = target.get_node_as<Node2D>("Footprint")) return polygon_center(*footprint);
    return target.get_global_position();
}

Node2D* BattleTargets::closest(Node2D& shooter, float reach, int team, Rect2 screen) {
    SceneTree* tree = shooter.get_tree();
    // Written as a negation so that a NaN reach is turned away along with zero and negative ones.
    if (!tree || !(reach > 0.0f)) return nullptr;
    std::vector<Node*> opponents;
    if (team >= 0) {
        append_group(*tree, "pvp_fighters", opponents);
        append_group(*tree, "pvp_defenses", opponents);
    } else {
        append_group(*tree, "hostile_infantry", opponents);
    }
    if (Node2D* hit = search(shooter, opponents, reach, team, screen, false)) return hit;
    std::vector<Node*> objectives;
    append_group(*tree, "destructible_barracks", objectives);
    // Tanks are objectives only outside team mode.
    if (team < 0) append_group(*tree, "enemy_tank", objectives);
    return search(shooter, objectives, reach, team, screen, true);
}

}  // namespace qrv::combat
