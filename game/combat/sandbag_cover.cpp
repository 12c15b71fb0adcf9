/*
 * Builds the sandbag post as a node tree and answers whether a world point is at the bags and
 * whether the post is free. The bags are given in layout units, projected to world pixels for the
 * collision outline, then projected back into layout_edges_ when the node enters the tree, so
 * reach is measured on the unprojected ground. The claim is kept as an object id instead of a
 * pointer, so a rifleman deleted without releasing reads as no occupant.
 */
#include "game/combat/sandbag_cover.h"

#include <algorithm>
#include <memory>

#include "engine/core/geometry2d.h"
#include "engine/physics/collision_polygon2d.h"
#include "engine/render/sprite2d.h"
#include "game/combat/hit_receiver.h"
#include "game/rig/rig_pictures.h"
#include "game/shell/core/arena.h"

namespace qrv::combat {

namespace {

using shell::Arena;

// The 2 × 1 post's bags in layout units about the prop's origin: two bags along the layout's
// y (across the field), one deep, so their face looks down the field.
constexpr float HALF_DEPTH = 9.0f;
constexpr float HALF_LENGTH = 22.0f;

// A layout offset as a world offset (the projection without its fixed point).
Vector2 layout_offset_to_world(Vector2 d) {
    return Arena::to_world(Arena::ORIGIN + d) - Arena::ORIGIN;
}

}  // namespace

SandbagCover::SandbagCover() {
    set_name("SandbagCover");
}

std::unique_ptr<SandbagCover> SandbagCover::make_2x1() {
    auto cover = std::make_unique<SandbagCover>();
    cover->set_collision_layer(1);
    cover->set_collision_mask(0);
    cover->add_to_group(GROUP);
    std::vector<Vector2> outline;
    for (Vector2 corner : {Vector2{-HALF_DEPTH, -HALF_LENGTH}, Vector2{HALF_DEPTH, -HALF_LENGTH},
                           Vector2{HALF_DEPTH, HALF_LENGTH}, Vector2{-HALF_DEPTH, HALF_LENGTH}})
        outline.push_back(layout_offset_to_world(corner));
    auto* footprint = cover->make_child<CollisionPolygon2D>(std::move(outline));
    footprint->set_name("Footprint");
    // The rifleman kneels behind the bags, on the side away from the field's far end.
    auto* station = cover->make_child<Node2D>("Station");
    // The station lands at layout x = -9 - 14 = -23, which is 14 units clear of the bags' rear
    // edge.
    station->set_position(layout_offset_to_world({-HALF_DEPTH - 14.0f, 0.0f}));
    auto* art = cover->make_child<Sprite2D>();
    art->set_name("Art");
    rig::RigPictures::show(*art, PICTURE);
    art->set_centered(false);
    art->set_offset(-PICTURE_ORIGIN);
    return cover;
}

int SandbagCover::get_cover_level() const {
    return std::clamp(cover_level, 1, 3);
}

Node2D* SandbagCover::get_station() const {
    return get_node_as<Node2D>("Station");
}

CollisionPolygon2D* SandbagCover::get_footprint() const {
    return get_node_as<CollisionPolygon2D>("Footprint");
}

void SandbagCover::_enter_tree() {
    compute_layout_edges();
}

void SandbagCover::compute_layout_edges() {
    // The old outline goes first, so a re-entry replaces it and a post without a footprint ends up
    // near no point.
    layout_edges_.clear();
    CollisionPolygon2D* footprint = get_footprint();
    if (!footprint) return;
    Transform2D to_global = footprint->get_global_transform();
    for (Vector2 p : footprint->get_polygon())
        layout_edges_.push_back(Arena::to_layout(to_global.xform(p)));
}

bool SandbagCover::near_cover_edge(Vector2 world_point, float reach) const {
    if (layout_edges_.size() < 2) return false;
    Vector2 p = Arena::to_layout(world_point);
    // A point inside counts whatever the reach; two points enclose nothing, so they get just the
    // edge test.
    if (layout_edges_.size() >= 3 && Geometry2D::is_point_in_polygon(p, layout_edges_)) return true;
    for (size_t i = 0; i < layout_edges_.size(); ++i) {
        Vector2 a = layout_edges_[i];
        // The modulo joins the last corner to the first: with four corners, i = 3 pairs corner 3
        // with corner 0.
        Vector2 b = layout_edges_[(i + 1) % layout_edges_.size()];
        if (p.distance_to(Geometry2D::get_closest_point_to_segment(p, a, b)) <= reach) return true;
    }
    return false;
}

Node* SandbagCover::get_occupant() const {
    return ObjectDB::get_as<Node>(occupant_);
}

bool SandbagCover::available() const {
    Node* occupant = get_occupant();
    if (occupant == nullptr || occupant->is_queued_for_deletion()) return true;
    HitReceiver* receiver = HitReceiver::of(occupant);
    // A downed rifleman frees the post without releasing it; an occupant with no receiver holds it
    // until released or deleted.
    return receiver != nullptr && receiver->is_downed();
}

// Overwrites whatever claim stands, so available() has to be asked first; null empties the post.
void SandbagCover::claim(Node* rifleman) {
    occupant_ = rifleman ? rifleman->get_instance_id() : ObjectId();
}

void SandbagCover::release(Node* rifleman) {
    // A rifleman whose post has since gone to another no longer matches, and the new claim stays.
    if (rifleman && rifleman->get_instance_id() == occupant_) occupant_ = ObjectId();
}

}  // namespace qrv::combat
