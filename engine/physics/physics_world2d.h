#pragma once
// One 2D physics space: a Box2D world plus the rules the game relies on.
//
// Collision rule: two bodies block each other when either's mask includes the other's layer, so a static
// wall with mask 0 still stops a character whose mask includes the wall's layer. Queries only test
// `query mask & collider layer`. Areas never block; a monitoring area reports the bodies whose layer its mask
// includes, and the monitorable areas likewise.
//
// A physics step runs from begin_step to the end of step(); collision layer and mask changes made meanwhile
// take effect when step() ends, in the order made, composed (two bit changes both hold), and on the object
// itself wherever it is by then (it may have left the space or re-entered it under a new serial). In a scene
// tree, the space of a World2D opens its step at the tree's physics_frame (before the nodes' physics
// callbacks) and steps in the tree's physics server hook (after them), once per physics step, for as long as
// any of its objects is inside that tree.
#include <box2d/b2_world.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/physics/kinematic_collision2d.h"
#include "engine/physics/physics_queries.h"

namespace qrv {

class CollisionObject2D;
class Node;
class SceneTree;
class PhysicsBody2D;
class Area2D;
class PinJoint2D;

class PhysicsWorld2D {
  public:
    static constexpr double DEFAULT_STEP = 1.0 / 60.0;
    static constexpr int DEFAULT_MAX_RESULTS = 32;

    PhysicsWorld2D();
    // The space of the World2D of `node`'s viewport, made on first use; null outside any viewport.
    static PhysicsWorld2D* of(Node& node);

    PhysicsWorld2D(const PhysicsWorld2D&) = delete;
    PhysicsWorld2D& operator=(const PhysicsWorld2D&) = delete;
    ~PhysicsWorld2D();

    // Pixels per second squared; the default pulls down at 980.
    void set_gravity(Vector2 gravity);
    Vector2 get_gravity() const;
    // Box2D's solver passes per step, 1 to 100 each. The defaults (40 and 10, against Box2D's usual 8 and 3)
    // keep a ragdoll's light limbs within their limits when the whole figure lands on one; they cost little
    // as resting bodies sleep, and nothing in a space without rigid bodies.
    void set_solver_iterations(int velocity, int position);

    // Opens a step of `delta` seconds: character moves use it, and layer changes wait for step() to end.
    // Objects moved through their nodes since the last step are brought up to date first.
    void begin_step(double delta);
    // Advances rigid bodies (and moves their nodes), refreshes area overlaps (emitting their notices),
    // closes the step and applies the layer and mask changes made during it. A negative or non-finite
    // delta is refused.
    bool step(double delta);
    // Closes an open step without advancing (a paused or detached space): deferred changes apply now.
    void end_step();
    bool is_in_step() const { return in_step_; }
    double get_step_delta() const { return step_delta_; }
    uint64_t get_step_count() const { return step_count_; }

    // Closest hit of the segment from -> to, or nothing.
    std::optional<PhysicsRayResult2D> intersect_ray(const PhysicsRayQueryParameters2D& query) const;
    // Colliders containing the point, each shape once, in registration order, at most max_results.
    std::vector<PhysicsShapeResult2D> intersect_point(const PhysicsPointQueryParameters2D& query,
                                                      int max_results = DEFAULT_MAX_RESULTS) const;
    // Colliders overlapping the placed shape, each shape once, in registration order, at most max_results.
    std::vector<PhysicsShapeResult2D> intersect_shape(const PhysicsShapeQueryParameters2D& query,
                                                      int max_results = DEFAULT_MAX_RESULTS) const;
    // For each placement, 1 when the query's shape placed there overlaps something, as
    // intersect_shape with that transform would find (its transform is not used): one broadphase walk
    // answers a whole grid of placements.
    std::vector<uint8_t> overlaps_at(const PhysicsShapeQueryParameters2D& query,
                                     std::span<const Transform2D> placements) const;

    // The collision rule between two objects (areas never block; collision exceptions are honoured).
    static bool blocks(const CollisionObject2D& a, const CollisionObject2D& b);

    // Motion of a body's shapes from `from` by `motion` (pixels): first pushed out of anything nearer than
    // `margin`, then swept until it would come nearer than `margin` to something it is blocked by. Returns
    // whether it hit; `out` gets the travel (including the push out) and the hit.
    bool body_test_motion(const PhysicsBody2D& body, const Transform2D& from, Vector2 motion, float margin,
                          bool recovery_as_collision, KinematicCollision2D& out) const;

    size_t get_object_count() const { return objects_.size(); }
    // Null when no object of this world has the serial (it left or never was).
    CollisionObject2D* find_by_serial(uint64_t serial) const;
    b2World& get_b2_world() { return world_; }

  private:
    friend class CollisionObject2D;
    friend class PinJoint2D;
    class Filter;
    class JointListener;

    void tree_object_entered(SceneTree& tree);
    void tree_object_exited();
    void detach_from_tree();
    void sync_from_nodes();
    void sweep_fast_bodies(double delta);
    void register_object(CollisionObject2D& object);
    void unregister_object(CollisionObject2D& object);
    // Keeps `on_layer_` in step with an object's layer bits.
    void index_layers(CollisionObject2D& object, uint32_t removed, uint32_t added);
    bool few_on(uint32_t mask) const;
    // Each object carrying a bit of `mask`, once, in no particular order.
    template <class Fn>
    void for_each_on(uint32_t mask, Fn&& fn) const;
    enum class FilterOp { SET, SET_BITS, CLEAR_BITS };
    void defer_filter(CollisionObject2D& object, bool layer, FilterOp op, uint32_t bits);
    void flush_deferred();
    void update_areas();
    void register_joint(PinJoint2D& joint);
    void unregister_joint(PinJoint2D& joint);
    void refresh_joints();

    struct DeferredFilter {
        ObjectId object;
        bool layer;
        FilterOp op;
        uint32_t bits;
    };

    b2World world_;
    std::unique_ptr<Filter> filter_;
    std::unique_ptr<JointListener> joint_listener_;
    std::vector<CollisionObject2D*> objects_;  // by serial
    std::vector<Area2D*> areas_;               // by serial
    std::vector<CollisionObject2D*> rigids_;   // the rigid bodies, by serial
    std::array<std::vector<CollisionObject2D*>, 32> on_layer_;  // by layer bit, in no order
    std::vector<PinJoint2D*> joints_;
    std::vector<DeferredFilter> deferred_;
    uint64_t next_serial_ = 1;
    uint64_t step_count_ = 0;
    double step_delta_ = DEFAULT_STEP;
    bool in_step_ = false;
    bool opened_ = false;  // by begin_step, which already brought the objects up to date
    SceneTree* tree_ = nullptr;
    int tree_objects_ = 0;
    int server_step_ = 0;
    uint64_t frame_connection_ = 0;
    int velocity_iterations_ = 40;
    int position_iterations_ = 10;
};

}  // namespace qrv
