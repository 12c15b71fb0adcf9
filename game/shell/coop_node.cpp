#include "game/shell/coop_node.h"

#include "game/shell/coop.h"

namespace qrv::shell {

CoopNode::CoopNode(Coop& coop) : Node("Coop"), coop_(&coop) {
    // The connection must be served while the game is paused, or the relay drops it as silent.
    set_process_mode(ProcessMode::ALWAYS);
    set_process(false);
}

void CoopNode::detach() {
    coop_ = nullptr;
    set_process(false);
}

void CoopNode::_enter_tree() {
    if (coop_) coop_->on_node_entered(*this);
}

void CoopNode::_process(double) {
    if (coop_) coop_->poll();
}

}  // namespace qrv::shell
