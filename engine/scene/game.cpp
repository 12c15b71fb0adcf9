/*
 * Ties one scene tree to its game, matches command-line arguments exactly, and opens the first
 * scene by requesting a change and flushing it at once, so the outcome is known when start
 * returns.
 */
#include "engine/scene/game.h"

namespace qrv {

Game::Game(GameOptions options) : args_(std::move(options.args)) {
    std::unique_ptr<Node> root = options.make_root ? options.make_root() : nullptr;
    tree_ = std::make_unique<SceneTree>(std::move(root));
    tree_->set_game(this);
    if (options.clock) tree_->set_clock(std::move(options.clock));
}

Game::~Game() {
    // Nodes may still talk to the services while they leave the tree.
    tree_.reset();
    // Popped by hand because the vector's own destructor doesn't promise an order.
    while (!services_.empty())
        services_.pop_back();
}

bool Game::has_arg(std::string_view arg) const {
    for (const std::string& a : args_)
        if (a == arg) return true;
    return false;
}

bool Game::start(std::string_view scene_id) {
    if (!tree_->change_scene_to(scene_id)) return false;
    tree_->flush_pending_scene_change();
    return tree_->get_current_scene() != nullptr;
}

}  // namespace qrv
