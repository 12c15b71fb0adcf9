#pragma once
// Base of everything that lives in a physics world: a set of shapes placed on one Box2D body, a collision
// layer and mask, a global transform in pixels and the id of the object that owns it (every collider maps
// back to its owner). Objects can be configured before they enter a world; entering builds the Box2D body
// and fixtures, leaving destroys them but keeps the configuration.
#include <box2d/b2_body.h>
#include <box2d/b2_collision.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/core/transform2d.h"
#include "engine/physics/collider_piece2d.h"
#include "engine/physics/shape2d.h"

class b2Fixture;

namespace qrv {

class PhysicsWorld2D;

class CollisionObject2D {
  public:
    enum class Kind { STATIC, CHARACTER, RIGID, AREA };

    // One shape of the object and the Box2D fixtures it became; every fixture points back to its slot.
    struct ShapeSlot {
        CollisionObject2D* owner = nullptr;
        std::shared_ptr<Shape2D> shape;
        Transform2D local;
        bool disabled = false;
        int index = 0;
        std::vector<b2Fixture*> fixtures;
    };

    CollisionObject2D(const CollisionObject2D&) = delete;
    CollisionObject2D& operator=(const CollisionObject2D&) = delete;
    virtual ~CollisionObject2D();

    Kind get_kind() const { return kind_; }
    bool is_area() const { return kind_ == Kind::AREA; }

    // Entering another world leaves the current one first.
    void enter_world(PhysicsWorld2D& world);
    void exit_world();
    PhysicsWorld2D* get_world() const { return world_; }
    // Position in the world's registration order (the stable tie-breaker of every list); 0 outside a world.
    uint64_t get_serial() const { return serial_; }

    // Rotation and translation go to Box2D; scale and skew are baked into the fixtures. A non-finite
    // transform is refused (the old one stays) and reported as false.
    virtual bool set_global_transform(const Transform2D& xform);
    virtual Transform2D get_global_transform() const;
    // Moves without touching rotation, scale or skew.
    bool set_global_position(Vector2 position);
    Vector2 get_global_position() const { return get_global_transform().origin; }
    float get_global_rotation() const { return get_global_transform().get_rotation(); }

    // The object (node) this collider belongs to; queries and collisions report it.
    void set_owner_id(ObjectId id) { owner_id_ = id; }
    ObjectId get_owner_id() const { return owner_id_; }

    // Inside a physics step (PhysicsWorld2D::begin_step until step ends) a change waits until the step is
    // over; the getters return the value in force until then.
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
    void set_shape_disabled(int index, bool disabled);
    bool is_shape_disabled(int index) const;
    const ShapeSlot* get_slot(int index) const;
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

    b2Body* body_ = nullptr;
    float rotation_ = 0.0f;
    Vector2 position_;

  private:
    friend class PhysicsWorld2D;
    friend class Shape2D;

    void on_shape_changed(Shape2D* shape);
    void fixtures_changed();
    void wake_neighbours();
    void build_slot(ShapeSlot& slot);
    void destroy_slot(ShapeSlot& slot);
    void rebuild_all();
    void refilter();
    void apply_layer(uint32_t layer);
    void apply_mask(uint32_t mask);
    void create_body();
    void destroy_body();
    void unlink_shape(Shape2D* shape);

    Kind kind_;
    PhysicsWorld2D* world_ = nullptr;
    uint64_t serial_ = 0;
    ObjectId owner_id_;
    uint32_t layer_ = 1;
    uint32_t mask_ = 1;
    float friction_ = 1.0f;
    float bounce_ = 0.0f;
    Transform2D shape_basis_;
    std::vector<std::unique_ptr<ShapeSlot>> slots_;
    b2AABB last_box_{};
    bool has_last_box_ = false;
};

}  // namespace qrv
