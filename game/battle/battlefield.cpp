#include "game/battle/battlefield.h"

#include "engine/scene/node.h"

namespace qrv::battle {

Battlefield* Battlefield::of(Node* node) {
    return dynamic_cast<Battlefield*>(node);
}

}  // namespace qrv::battle
