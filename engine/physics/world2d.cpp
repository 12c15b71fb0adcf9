/*
 * Ties a physics space to a scene tree's frame cycle and to an owning node. Attaching registers
 * one callback that opens a step and one that advances the space; detaching removes both.
 * Ownership is recorded on both sides as ids, and find_for accepts a node only when the two agree.
 */
#include "engine/physics/world2d.h"

#include "engine/core/object_db.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"

namespace qrv {

World2D::World2D() = default;

World2D::~World2D() {
    // Both callbacks capture `this`, so they must be gone before the members are destroyed.
    detach_from_tree();
    set_owner(nullptr);
}

void World2D::attach_to_tree(SceneTree& tree, bool run_when_paused) {
    // Without this, attaching twice would leave the first pair of callbacks registered.
    detach_from_tree();
    tree_ = &tree;
    run_when_paused_ = run_when_paused;
    frame_connection_ = tree.physics_frame
                            .connect(this,
                                     [this] {
                                         if (tree_ && (!tree_->is_paused() || run_when_paused_))
                                             space_.begin_step(tree_->get_physics_process_delta_time());
                                     })
                            .id;
    server_step_ =
        tree.add_physics_server_step([this](double delta) { space_.step(delta); }, run_when_paused);
}

void World2D::detach_from_tree() {
    if (!tree_) return;
    // A step opened at physics_frame may still await its server step, which will no longer come
    // once detached.
    if (space_.is_in_step()) space_.end_step();
    tree_->physics_frame.disconnect(Connection{frame_connection_});
    tree_->remove_physics_server_step(server_step_);
    tree_ = nullptr;
    server_step_ = 0;
    frame_connection_ = 0;
}

void World2D::set_owner(Node* owner) {
    // Clearing the old mark first means that setting the same node again still ends with the mark
    // in place.
    if (Node* old = get_owner()) old->remove_meta(OWNER_META);
    owner_ = owner ? owner->get_instance_id() : ObjectId{};
    if (owner) owner->set_meta(OWNER_META, Variant(int64_t(get_instance_id().id)));
}

Node* World2D::get_owner() const {
    return ObjectDB::get_as<Node>(owner_);
}

World2D* World2D::find_for(const Node* node) {
    for (const Node* n = node; n; n = n->get_parent()) {
        if (!n->has_meta(OWNER_META)) continue;
        int64_t id = n->get_meta(OWNER_META).as_int(0);
        if (id <= 0) continue;
        World2D* world = ObjectDB::get_as<World2D>(ObjectId{uint64_t(id)});
        // Only the owner the world itself names counts: a copied meta value claims nothing.
        if (world && world->owner_ == n->get_instance_id()) return world;
    }
    return nullptr;
}

}  // namespace qrv
