/*
 * Looks up a bot's stored object ids afresh on each call, so callers must test every result for
 * null before use.
 */
#include "game/battle/bot.h"

#include "engine/render/node2d.h"
#include "game/combat/runner.h"

namespace qrv::battle {

combat::Runner* Bot::driven() const {
    return ObjectDB::get_as<combat::Runner>(fighter);
}

Node2D* Bot::objective_node() const {
    return ObjectDB::get_as<Node2D>(objective);
}

Node2D* Bot::target_node() const {
    return ObjectDB::get_as<Node2D>(target);
}

}  // namespace qrv::battle
