#pragma once
// Base of every body and area node: a set of shapes placed on one Box2D body, a collision layer and mask,
// and the id of the object it stands for (itself unless set; every collider maps back to it).
//
// Inside a scene tree the object joins the physics space of its viewport's World2D when it enters the tree
// and leaves it when it exits. Outside a tree it can be put into a space by hand (enter_world). Entering
// builds the Box2D body and fixtures; leaving destroys them but keeps the configuration.
//
// The node's transform is the truth. The setters below carry a change to Box2D at once; a move made another
// way (through a parent, or through Node2D's own interface) reaches it at the start of the next physics
// step, or at once with force_update_transform. Rigid bodies write Box2D's result back after every step.
// Inside a tree an object watches its node and the Node2D items above it, so a step carries over only
// the objects something moved; one below another kind of item is compared every step.
#include <box2d/b2_body.h>
#include <box2d/b2_collision.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/core/transform2d.h"
#include "engine/physics/collider_piece2d.h"
#include "engine/physics/physics_world2d.h"
#include "engine/physics/shape2d.h"
#include "engine/render/node2d.h"

class b2Fixture;

namespace qrv {

class CollisionObject2D : public Node2D {
  public:
    enum class Kind { STATIC, CHARACTER, RIGID, AREA };

    // One shape of the object and the Box2D fixtures it became; every fixture points back to its slot.
    struct ShapeSlot {
        CollisionObject2D* owner = nullptr;
        std::shared_ptr<Shape2D> shape;
        Transform2D local;
        bool disabled = false;
        int index = 0;
        ObjectId source;                      // the CollisionShape2D node that added it, if any
        const Node2D* source_node = nullptr;  // the same node; it removes the slot before it goes
        std::vector<b2Fixture*> fixtures;
    };

    ~CollisionObject2D() override;
    std::string_view get_class() const override { return "CollisionObject2D"; }
    CollisionObject2D* as_collision_object() final { return this; }

    Kind get_kind() const { return kind_; }
    bool is_area() const { return kind_ == Kind::AREA; }

    // Entering another world leaves the current one first.
    void enter_world(PhysicsWorld2D& world);
    void exit_world();
    PhysicsWorld2D* get_world() const { return world_; }
    // Position in the world's registration order (the stable tie-breaker of every list); 0 outside a world.
    uint64_t get_serial() const { return serial_; }

    // Node2D's setters, carrying the change to Box2D at once. Rotation and translation go to Box2D; scale
    // and skew are baked into the fixtures. Non-finite values are ignored.
    void set_position(Vector2 position);
    void set_rotation(float radians);
    void set_scale(Vector2 scale);
    void set_transform(const Transform2D& xform);
    void set_global_position(Vector2 position);
    void set_global_rotation(float radians);
    void set_global_transform(const Transform2D& xform);
    bool set_property(std::string_view name, const Variant& value) override;
    // Brings Box2D to where the node is now.
    void force_update_transform();
    // Where Box2D has the object (equal to the node's global transform once synchronised).
    virtual Transform2D get_physics_transform() const;

    // The object this collider stands for; queries and collisions report it. Itself by default.
    void set_owner_id(ObjectId id) { owner_id_ = id; }
    ObjectId get_owner_id() const { return owner_id_; }

    // Inside a physics step (PhysicsWorld2D::begin_step until step ends) a change waits until the step is
    // over, even when the object leaves the space meanwhile; changes compose in call order. The getters
    // return the value in force until then.
    void set_collision_layer(uint32_t layer);
    void set_collision_mask(uint32_t mask);
    uint32_t get_collision_layer() const { return layer_; }
    uint32_t get_collision_mask() const { return mask_; }
    // Bits are numbered 1 to 32; other numbers are ignored.
    void set_collision_layer_value(int bit, bool on);
    void set_collision_mask_value(int bit, bool on);
    bool get_collision_layer_value(int bit) const;
    bool get_collision_mask_value(int bit) const;

    // Friction and bounce of the fixtures, used by Box2D's contacts with rigid bodies.
    void set_friction(float friction);
    void set_bounce(float bounce);
    float get_friction() const { return friction_; }
    float get_bounce() const { return bounce_; }

    // Shapes are numbered in the order added; removing one renumbers the later ones. A null shape or an
    // out-of-range index is ignored (add_shape then returns -1).
    int add_shape(std::shared_ptr<Shape2D> shape, const Transform2D& local = {});
    void remove_shape(int index);
    void clear_shapes();
    int get_shape_count() const { return int(slots_.size()); }
    std::shared_ptr<Shape2D> get_shape(int index) const;
    void set_shape_transform(int index, const Transform2D& local);
    Transform2D get_shape_transform(int index) const;
    // Replaces the shape of slot `index`, keeping its place, transform and disabled state.
    void set_shape(int index, std::shared_ptr<Shape2D> shape);
    void set_shape_disabled(int index, bool disabled);
    bool is_shape_disabled(int index) const;
    const ShapeSlot* get_slot(int index) const;
    // The slot a CollisionShape2D node added, or -1.
    int find_shape_from(ObjectId source) const;
    // Marks slot `index` as added by `node`: its local transform then follows the node's.
    void set_shape_source(int index, const Node2D* node);
    // Shape `index` placed by the object's global transform and its own, as the convex pieces the physics
    // uses (a capsule is a box and two circles, a large polygon several fans); empty for a bad index.
    std::vector<ColliderPiece2D> get_shape_in_world(int index) const;
    static const ShapeSlot* slot_of(const b2Fixture* fixture);

    // The part of the global transform that Box2D cannot hold: scale and skew, without rotation or origin.
    const Transform2D& get_shape_basis() const { return shape_basis_; }
    b2Body* get_b2_body() const { return body_; }

  protected:
    explicit CollisionObject2D(Kind kind);

    // Hooks for subclasses around the Box2D body's life.
    virtual void configure_body_def(b2BodyDef& def) const {}
    virtual void on_body_created() {}
    virtual void on_body_destroying() {}
    virtual void on_fixtures_changed() {}
    virtual float fixture_density() const { return 0.0f; }
    // After a world step: rigid bodies move their node to where Box2D put them.
    virtual void sync_to_node() {}
    // Marks this object and the ones below it for the next step's carry-over.
    void transform_moved() override;
    // Moves every collision object below this one to where its node now is (after this one moved).
    void update_collision_descendants();
    // The node's global transform last given to Box2D.
    Transform2D node_transform_;

    b2Body* body_ = nullptr;
    // Where Box2D has the body (for rigid bodies: had, when it last left a world).
    float body_rotation_ = 0.0f;
    Vector2 body_position_;

  private:
    friend class PhysicsWorld2D;
    friend class Shape2D;
    friend class CollisionShapeNode2D;

    void on_shape_changed(Shape2D* shape);
    void fixtures_changed();
    void wake_neighbours();
    void build_slot(ShapeSlot& slot);
    void destroy_slot(ShapeSlot& slot);
    void rebuild_all();
    void refilter();
    // Changes the layer or the mask now, or queues it behind the step in force.
    void change_filter(bool layer, PhysicsWorld2D::FilterOp op, uint32_t bits);
    void apply_filter(bool layer, PhysicsWorld2D::FilterOp op, uint32_t bits);
    void create_body();
    void destroy_body();
    void apply_physics_transform(const Transform2D& xform);
    void on_tree_entered();
    void on_tree_exiting();
    // This object's and its collision ancestors' lists of collision descendants are out of date.
    void mark_nested_changed();
    // The collision objects below this one in tree order (cached inside a tree).
    const std::vector<CollisionObject2D*>& nested_objects();
    // Counts this object as a watcher on its node and the items above it (undone by unwatch).
    void watch();
    void unwatch();
    // Whether the next step must compare the node with Box2D.
    bool needs_sync() const { return !watched_ || poll_ || moved_; }
    void unlink_shape(Shape2D* shape);

    Kind kind_;
    PhysicsWorld2D* world_ = nullptr;
    uint64_t serial_ = 0;
    PhysicsWorld2D* deferred_in_ = nullptr;  // the space whose step end still owes this object changes
    ObjectId owner_id_;
    uint32_t layer_ = 1;
    uint32_t mask_ = 1;
    float friction_ = 1.0f;
    float bounce_ = 0.0f;
    Transform2D shape_basis_;
    std::vector<std::unique_ptr<ShapeSlot>> slots_;
    b2AABB last_box_{};
    bool has_last_box_ = false;
    bool tree_world_ = false;  // the space was joined on entering the tree
    bool watched_ = false;     // counted as a watcher on the items above
    bool poll_ = false;        // an item above moves without telling: compare every step
    bool moved_ = false;       // moved since the node was last given to Box2D
    // Inside a tree: the collision objects below this one in tree order, good while no collision
    // object entered or left below and no children moved anywhere in the tree.
    std::vector<CollisionObject2D*> nested_;
    bool nested_stale_ = true;
    uint64_t nested_order_ = 0;
};

}  // namespace qrv
