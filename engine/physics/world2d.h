#pragma once
// A 2D world's physics space placed in a scene tree. The node that owns the world (a viewport, an offscreen
// view with a world of its own) is registered with set_owner; bodies use the world of their nearest ancestor
// that owns one. Attached to a tree, the space opens a step at the tree's physics_frame, so layer changes
// made in the nodes' physics callbacks wait, and advances once per physics step after those callbacks.
#include <memory>

#include "engine/core/object.h"
#include "engine/physics/physics_world2d.h"

namespace qrv {

class Node;
class SceneTree;

class World2D : public Object {
  public:
    World2D();
    ~World2D() override;

    PhysicsWorld2D& get_space() { return space_; }
    const PhysicsWorld2D& get_space() const { return space_; }

    // While the tree is paused the space holds still unless `run_when_paused`.
    void attach_to_tree(SceneTree& tree, bool run_when_paused = false);
    void detach_from_tree();
    SceneTree* get_tree() const { return tree_; }

    // Null clears. The owner keeps a weak reference (the world's id) in its metadata under OWNER_META.
    void set_owner(Node* owner);
    Node* get_owner() const;
    // The world of the nearest ancestor of `node` (itself included) that owns one, or null.
    static World2D* find_for(const Node* node);

    static constexpr const char* OWNER_META = "_world_2d";

  private:
    PhysicsWorld2D space_;
    SceneTree* tree_ = nullptr;
    int server_step_ = 0;
    uint64_t frame_connection_ = 0;
    bool run_when_paused_ = false;
    ObjectId owner_;
};

}  // namespace qrv
