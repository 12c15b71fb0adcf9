/*
 * Supplies the lookup and the overridable defaults that battle roots share.
 */
#include "game/battle/battlefield.h"

#include "engine/render/node2d.h"
#include "engine/scene/node.h"

namespace qrv::battle {

Battlefield* Battlefield::of(Node* node) {
    // Node is no base of Battlefield, so only a dynamic_cast can cross between them; a null node
    // gives null.
    return dynamic_cast<Battlefield*>(node);
}

Node2D* Battlefield::medkit_drops() {
    return dynamic_cast<Node2D*>(battle_root().get_node_or_null("MedkitDrops"));
}

Vector2 Battlefield::polygon_center(std::span<const Vector2> points) const {
    if (points.empty()) return {};
    Vector2 sum;
    for (Vector2 p : points) sum += p;
    return sum / float(points.size());
}

}  // namespace qrv::battle
