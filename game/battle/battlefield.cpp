#include "game/battle/battlefield.h"

#include "engine/render/node2d.h"
#include "engine/scene/node.h"

namespace qrv::battle {

Battlefield* Battlefield::of(Node* node) {
    return dynamic_cast<Battlefield*>(node);
}

Node2D* Battlefield::medkit_drops() {
    return dynamic_cast<Node2D*>(battle_root().get_node_or_null("MedkitDrops"));
}

}  // namespace qrv::battle
