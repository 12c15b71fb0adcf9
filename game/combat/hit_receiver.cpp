/*
 * Finds receivers by runtime cast and filters hits before take_hit sees them.
 */
#include "game/combat/hit_receiver.h"

#include <cmath>

#include "engine/scene/node.h"

namespace qrv::combat {

HitReceiver* HitReceiver::of(Node* node) {
    return dynamic_cast<HitReceiver*>(node);
}

void HitReceiver::receive_hit(float damage, bool use_cover) {
    if (!std::isfinite(damage) || damage < 0.0f) return;
    if (damage == 0.0f) damage = default_damage();
    // Written as a negation so a NaN default is dropped too.
    if (!(damage > 0.0f)) return;
    take_hit(damage, use_cover);
}

}  // namespace qrv::combat
