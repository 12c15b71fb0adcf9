/*
 * Keeps one Box2D body and its fixtures in step with a scene node that carries a list of shape
 * slots. Entering a space stores the node's transform, registers the object, then creates the body
 * and builds fixtures from the slots; leaving undoes this but keeps slots, layer, mask and
 * materials. Box2D holds only position and angle, so scale and skew go into shape_basis_ and are
 * baked into the fixtures, which are rebuilt when that basis changes. Changes to the slots funnel
 * into fixtures_changed, which wakes bodies near static scenery and then calls the subclass hook.
 * Transform setters write to the node first, then push the result to Box2D and to the collision
 * objects below.
 */
#include "engine/physics/collision_object2d.h"

#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>
#include <box2d/b2_world_callbacks.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_units.h"
#include "engine/physics/physics_world2d.h"
#include "engine/scene/scene_tree.h"

namespace qrv {
namespace {

// Compares only the two axis columns and ignores the origin, since the callers compare bases that
// hold scale and skew.
bool near(const Transform2D& a, const Transform2D& b) {
    constexpr float E = 1e-6f;
    return std::fabs(a.x.x - b.x.x) <= E && std::fabs(a.x.y - b.x.y) <= E && std::fabs(a.y.x - b.y.x) <= E &&
           std::fabs(a.y.y - b.y.y) <= E;
}

// The range test comes first because a shift by a negative count or by 32 and more is undefined.
// Bit 1 tests value 1, bit 32 tests the top bit, and bit 0 or 33 gives false.
bool has_bit(uint32_t bits, int bit) {
    return bit >= 1 && bit <= 32 && (bits & (uint32_t(1) << (bit - 1))) != 0;
}

}  // namespace

CollisionObject2D::CollisionObject2D(Kind kind) : kind_(kind), owner_id_(get_instance_id()) {
    // Through the node's own signals, so a subclass overriding _enter_tree cannot break the wiring.
    tree_entered.connect([this] { on_tree_entered(); });
    tree_exiting.connect([this] { on_tree_exiting(); });
}

CollisionObject2D::~CollisionObject2D() {
    // Subclasses have already left the world in their own destructors (their hooks are gone by now);
    // this is the last line of defence for direct subclasses that did not.
    exit_world();
    // Shapes are shared and may outlive this object, so the raw pointers to it in their users_
    // lists have to go.
    for (auto& slot : slots_)
        unlink_shape(slot->shape.get());
}

// The walk goes on past the first collision ancestor, because each one caches its whole subtree
// and not just its nearest objects.
void CollisionObject2D::mark_nested_changed() {
    nested_stale_ = true;
    for (Node* n = get_parent(); n; n = n->get_parent())
        if (CollisionObject2D* above = n->as_collision_object()) above->nested_stale_ = true;
}

void CollisionObject2D::on_tree_entered() {
    mark_nested_changed();
    if (world_) return;  // placed in a space by hand
    PhysicsWorld2D* space = PhysicsWorld2D::of(*this);
    if (!space) return;
    enter_world(*space);
    // Set only for a space joined here, so on_tree_exiting leaves alone a space that was entered
    // by hand. Such an object is not watched either, and needs_sync then asks for a comparison
    // every step.
    tree_world_ = true;
    watch();
    space->tree_object_entered(*get_tree());
}

void CollisionObject2D::watch() {
    if (watched_) return;
    watched_ = true;
    poll_ = false;
    // Entering gave Box2D the node, not yet the shape nodes that moved before: compared once.
    moved_ = true;
    // Only a Node2D tells when it moves; any other item above may move silently.
    for (CanvasItem* item = this; item; item = item->get_parent_item()) {
        item->add_transform_watchers(1);
        if (!dynamic_cast<Node2D*>(item)) poll_ = true;
    }
}

void CollisionObject2D::unwatch() {
    if (!watched_) return;
    watched_ = false;
    // The items above are those counted: they change only by leaving the tree, after this.
    for (CanvasItem* item = this; item; item = item->get_parent_item())
        item->add_transform_watchers(-1);
}

// Only sets flags. The work is left to force_update_transform, which clears the flag of the object
// it runs on.
void CollisionObject2D::transform_moved() {
    moved_ = true;
    for (CollisionObject2D* object : nested_objects())
        object->moved_ = true;
}

// The ancestors are marked first, while get_parent still leads up to them.
void CollisionObject2D::on_tree_exiting() {
    mark_nested_changed();
    if (tree_world_) exit_world();
}

// The transform is applied while there is no body, so it only fills the stored position, angle and
// basis that create_body reads next. Registration comes before create_body, which reaches the
// Box2D world through world_. Entering the current space again does nothing.
void CollisionObject2D::enter_world(PhysicsWorld2D& world) {
    if (world_ == &world) return;
    exit_world();
    node_transform_ = get_global_transform();
    apply_physics_transform(node_transform_);
    world.register_object(*this);
    create_body();
    world.refresh_joints();
}

void CollisionObject2D::exit_world() {
    if (!world_) return;
    unwatch();
    PhysicsWorld2D* world = world_;
    if (tree_world_) {
        tree_world_ = false;
        world->tree_object_exited();
    }
    // destroy_body still needs world_, so unregistering comes after it.
    destroy_body();
    world->unregister_object(*this);
}

void CollisionObject2D::create_body() {
    b2BodyDef def;
    switch (kind_) {
        case Kind::STATIC:
            def.type = b2_staticBody;
            break;
        case Kind::RIGID:
            def.type = b2_dynamicBody;
            break;
        // Box2D never pushes a kinematic body through contacts or gravity; it moves only by its
        // velocity or by SetTransform.
        case Kind::CHARACTER:
        case Kind::AREA:
            def.type = b2_kinematicBody;
            break;
    }
    def.position = to_b2(body_position_);
    def.angle = body_rotation_;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    // Runs after the defaults are filled in, so a subclass can override any of them.
    configure_body_def(def);
    body_ = world_->get_b2_world().CreateBody(&def);
    for (auto& slot : slots_)
        build_slot(*slot);
    // The fixtures already exist when this hook runs, and on_fixtures_changed follows it.
    on_body_created();
    fixtures_changed();
}

void CollisionObject2D::destroy_body() {
    if (!body_) return;
    // The hook runs while the body and its fixtures are still valid. DestroyBody frees the
    // fixtures too, so the slots drop their pointers without destroying them one by one.
    on_body_destroying();
    for (auto& slot : slots_)
        slot->fixtures.clear();
    world_->get_b2_world().DestroyBody(body_);
    body_ = nullptr;
    // A box from this space must not widen the first wake query in the next one.
    has_last_box_ = false;
}

void CollisionObject2D::apply_physics_transform(const Transform2D& xform) {
    if (!xform.is_finite()) return;
    float rotation = xform.get_rotation();
    // Turning the axes back by the rotation leaves scale and skew. With x = (0, 2) and y = (-3, 0)
    // the rotation is 90 degrees and the basis becomes (2, 0) and (0, 3): the body gets the angle,
    // the fixtures the factors 2 and 3.
    Transform2D basis = Transform2D(-rotation, Vector2{}) * Transform2D(xform.x, xform.y, {});
    // Rounding in the turn back would otherwise leave an unscaled object with a basis slightly off
    // identity.
    if (near(basis, Transform2D{})) basis = Transform2D{};
    bool basis_changed = !near(basis, shape_basis_);
    shape_basis_ = basis;
    body_rotation_ = rotation;
    body_position_ = xform.origin;
    if (body_) {
        body_->SetTransform(to_b2(body_position_), body_rotation_);
        body_->SetAwake(true);
        // A plain move or turn keeps the fixtures. The rebuild wakes the neighbours itself through
        // fixtures_changed, so only the other branch calls wake_neighbours directly.
        if (basis_changed)
            rebuild_all();
        else
            wake_neighbours();
    }
}

Transform2D CollisionObject2D::get_physics_transform() const {
    return Transform2D(body_rotation_, body_position_) * shape_basis_;
}

void CollisionObject2D::force_update_transform() {
    moved_ = false;
    // Shapes added by CollisionShape2D children sit where those nodes are.
    for (size_t i = 0; i < slots_.size(); ++i) {
        const ShapeSlot& slot = *slots_[i];
        // Changing the local transform rebuilds the slot's fixtures, so a shape node that has not
        // moved costs only this comparison. It runs before the early return below because a shape
        // node can move while the object stays put.
        if (slot.source_node && slot.source_node->get_transform() != slot.local)
            set_shape_transform(int(i), slot.source_node->get_transform());
    }
    Transform2D xform = get_global_transform();
    // Without this return, each comparison of a resting object would wake its body, and for static
    // scenery the bodies around it.
    if (xform == node_transform_) return;
    node_transform_ = xform;
    apply_physics_transform(xform);
}

const std::vector<CollisionObject2D*>& CollisionObject2D::nested_objects() {
    // The lambda receives itself as `self` because it has no name to call. A parent is listed
    // before its children, and the walk also descends below the collision objects it finds.
    auto walk = [](auto& self, const Node* node, std::vector<CollisionObject2D*>& out) -> void {
        for (int i = 0; i < node->get_child_count(); ++i) {
            Node* child = node->get_child(i);
            if (CollisionObject2D* object = child->as_collision_object()) out.push_back(object);
            self(self, child, out);
        }
    };
    // A moved body walks its whole art every step otherwise; the list keeps the walk's order. Outside
    // a tree nothing tells it of changes below, so it is made again each time.
    SceneTree* tree = get_tree();
    if (!tree || nested_stale_ || nested_order_ != tree->get_order_changes()) {
        nested_.clear();
        walk(walk, this, nested_);
        nested_stale_ = !tree;
        nested_order_ = tree ? tree->get_order_changes() : 0;
    }
    // The reference is to the cache itself, so a loop over it must not cause this object's list to
    // be rebuilt.
    return nested_;
}

// Each object compares its own global transform, so those that did not move return early.
void CollisionObject2D::update_collision_descendants() {
    for (CollisionObject2D* object : nested_objects())
        object->force_update_transform();
}

// The node is written first because force_update_transform reads the transform back from it, and
// the descendants come last because their global transforms depend on this one. The setters below
// keep the same order.
void CollisionObject2D::set_position(Vector2 position) {
    Node2D::set_position(position);
    force_update_transform();
    update_collision_descendants();
}

void CollisionObject2D::set_rotation(float radians) {
    Node2D::set_rotation(radians);
    force_update_transform();
    update_collision_descendants();
}

void CollisionObject2D::set_scale(Vector2 scale) {
    Node2D::set_scale(scale);
    force_update_transform();
    update_collision_descendants();
}

void CollisionObject2D::set_transform(const Transform2D& xform) {
    Node2D::set_transform(xform);
    force_update_transform();
    update_collision_descendants();
}

void CollisionObject2D::set_global_position(Vector2 position) {
    Node2D::set_global_position(position);
    force_update_transform();
    update_collision_descendants();
}

void CollisionObject2D::set_global_rotation(float radians) {
    Node2D::set_global_rotation(radians);
    force_update_transform();
    update_collision_descendants();
}

void CollisionObject2D::set_global_transform(const Transform2D& xform) {
    Node2D::set_global_transform(xform);
    force_update_transform();
    update_collision_descendants();
}

bool CollisionObject2D::set_property(std::string_view name, const Variant& value) {
    if ((name == "collision_layer" || name == "collision_mask") && value.is_number()) {
        int64_t bits = value.as_int(-1);
        // Both ends are checked before the cast to 32 bits, which would otherwise wrap: 4294967296
        // is refused and does not become 0.
        if (bits < 0 || bits > int64_t(UINT32_MAX)) return false;
        if (name == "collision_layer")
            set_collision_layer(uint32_t(bits));
        else
            set_collision_mask(uint32_t(bits));
        return true;
    }
    if (!Node2D::set_property(name, value)) return false;
    // Any property Node2D accepts may have changed the transform; if none did, these calls find
    // nothing to move.
    force_update_transform();
    update_collision_descendants();
    return true;
}

// An object with a change still queued keeps using that queue even after it has left the space.
// Applied at once, a later call would be overwritten when the older change is finally carried out.
void CollisionObject2D::change_filter(bool layer, PhysicsWorld2D::FilterOp op, uint32_t bits) {
    // Behind changes still waiting for another space's step, so the last call always wins.
    PhysicsWorld2D* queue = deferred_in_ ? deferred_in_ : (world_ && world_->is_in_step() ? world_ : nullptr);
    if (queue) {
        queue->defer_filter(*this, layer, op, bits);
        return;
    }
    apply_filter(layer, op, bits);
}

void CollisionObject2D::apply_filter(bool layer, PhysicsWorld2D::FilterOp op, uint32_t bits) {
    // The operation works on the value in force when it is applied, not when it was requested, so
    // queued bit changes build on each other.
    uint32_t value = layer ? layer_ : mask_;
    switch (op) {
        case PhysicsWorld2D::FilterOp::SET:
            value = bits;
            break;
        case PhysicsWorld2D::FilterOp::SET_BITS:
            value |= bits;
            break;
        case PhysicsWorld2D::FilterOp::CLEAR_BITS:
            value &= ~bits;
            break;
    }
    if (value == (layer ? layer_ : mask_)) return;
    // The index needs both the old and the new bits, so it is told before layer_ is overwritten.
    // Only layers are indexed; a mask change goes straight to the refilter.
    if (layer && world_) world_->index_layers(*this, layer_, value);
    (layer ? layer_ : mask_) = value;
    refilter();
}

void CollisionObject2D::set_collision_layer(uint32_t layer) {
    change_filter(true, PhysicsWorld2D::FilterOp::SET, layer);
}

void CollisionObject2D::set_collision_mask(uint32_t mask) {
    change_filter(false, PhysicsWorld2D::FilterOp::SET, mask);
}

// Passes on the single bit and not a finished value. With layer 1, turning on bits 2 and 3 during
// a step ends as 1 | 2 | 4 = 7; whole values computed from the getter would both start from 1, and
// the last would win with 5.
void CollisionObject2D::set_collision_layer_value(int bit, bool on) {
    if (bit < 1 || bit > 32) return;
    change_filter(true, on ? PhysicsWorld2D::FilterOp::SET_BITS : PhysicsWorld2D::FilterOp::CLEAR_BITS,
                  uint32_t(1) << (bit - 1));
}
void CollisionObject2D::set_collision_mask_value(int bit, bool on) {
    if (bit < 1 || bit > 32) return;
    change_filter(false, on ? PhysicsWorld2D::FilterOp::SET_BITS : PhysicsWorld2D::FilterOp::CLEAR_BITS,
                  uint32_t(1) << (bit - 1));
}
bool CollisionObject2D::get_collision_layer_value(int bit) const {
    return has_bit(layer_, bit);
}
bool CollisionObject2D::get_collision_mask_value(int bit) const {
    return has_bit(mask_, bit);
}

// Refilter makes Box2D check the fixtures' existing contacts again and look for new pairs in its
// next step.
void CollisionObject2D::refilter() {
    for (auto& slot : slots_)
        for (b2Fixture* f : slot->fixtures)
            f->Refilter();
}

// The value is also stored, so fixtures built later get it from build_slot. Contacts that already
// exist in Box2D keep the friction mixed when they began.
void CollisionObject2D::set_friction(float friction) {
    if (!std::isfinite(friction) || friction < 0.0f) return;
    friction_ = friction;
    for (auto& slot : slots_)
        for (b2Fixture* f : slot->fixtures)
            f->SetFriction(friction);
}

void CollisionObject2D::set_bounce(float bounce) {
    if (!std::isfinite(bounce) || bounce < 0.0f) return;
    bounce_ = bounce;
    for (auto& slot : slots_)
        for (b2Fixture* f : slot->fixtures)
            f->SetRestitution(bounce);
}

int CollisionObject2D::find_shape_from(ObjectId source) const {
    // Slots added by hand hold an empty id, so an empty search would match the first of them.
    if (!source) return -1;
    for (const auto& slot : slots_)
        if (slot->source == source) return slot->index;
    return -1;
}

// A null node clears both fields; the slot then keeps its last local transform and no longer
// follows anything.
void CollisionObject2D::set_shape_source(int index, const Node2D* node) {
    if (index < 0 || index >= int(slots_.size())) return;
    slots_[size_t(index)]->source = node ? node->get_instance_id() : ObjectId{};
    slots_[size_t(index)]->source_node = node;
}

void CollisionObject2D::set_shape(int index, std::shared_ptr<Shape2D> shape) {
    if (index < 0 || index >= int(slots_.size()) || !shape) return;
    ShapeSlot& slot = *slots_[size_t(index)];
    destroy_slot(slot);
    // The old shape is unlinked before the assignment, which may release its last reference.
    unlink_shape(slot.shape.get());
    slot.shape = std::move(shape);
    slot.shape->users_.push_back(this);
    build_slot(slot);
    fixtures_changed();
}

int CollisionObject2D::add_shape(std::shared_ptr<Shape2D> shape, const Transform2D& local) {
    if (!shape || !local.is_finite()) return -1;
    // Fixtures store the slot's address, so each slot is allocated on its own and stays put when
    // the vector grows or shifts. That also allows building it before it is added to the list.
    auto slot = std::make_unique<ShapeSlot>();
    slot->owner = this;
    slot->shape = std::move(shape);
    slot->local = local;
    slot->index = int(slots_.size());
    slot->shape->users_.push_back(this);
    build_slot(*slot);
    slots_.push_back(std::move(slot));
    fixtures_changed();
    return int(slots_.size()) - 1;
}

// The fixtures go before the slot they point to. The stored indices are then rewritten to match
// the list: removing 1 from slots 0, 1, 2 turns the old slot 2 into slot 1.
void CollisionObject2D::remove_shape(int index) {
    if (index < 0 || index >= int(slots_.size())) return;
    destroy_slot(*slots_[size_t(index)]);
    unlink_shape(slots_[size_t(index)]->shape.get());
    slots_.erase(slots_.begin() + index);
    for (size_t i = 0; i < slots_.size(); ++i)
        slots_[i]->index = int(i);
    fixtures_changed();
}

void CollisionObject2D::clear_shapes() {
    for (auto& slot : slots_) {
        destroy_slot(*slot);
        unlink_shape(slot->shape.get());
    }
    slots_.clear();
    fixtures_changed();
}

std::shared_ptr<Shape2D> CollisionObject2D::get_shape(int index) const {
    const ShapeSlot* slot = get_slot(index);
    return slot ? slot->shape : nullptr;
}

const CollisionObject2D::ShapeSlot* CollisionObject2D::get_slot(int index) const {
    if (index < 0 || index >= int(slots_.size())) return nullptr;
    return slots_[size_t(index)].get();
}

const CollisionObject2D::ShapeSlot* CollisionObject2D::slot_of(const b2Fixture* fixture) {
    // Box2D only offers the user data of a mutable fixture; reading it changes nothing.
    return reinterpret_cast<const ShapeSlot*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}

// Uses the node's transform and not Box2D's, so it also works outside a space and shows a move not
// yet carried over. A disabled slot still returns its pieces.
std::vector<ColliderPiece2D> CollisionObject2D::get_shape_in_world(int index) const {
    std::vector<ColliderPiece2D> out;
    const ShapeSlot* slot = get_slot(index);
    if (!slot || !slot->shape) return out;
    std::vector<ShapePiece> pieces;
    slot->shape->build_pieces(get_global_transform() * slot->local, pieces);
    for (const ShapePiece& p : pieces) {
        ColliderPiece2D piece;
        switch (p.kind) {
            case ShapePiece::Kind::CIRCLE:
                piece.kind = ColliderPiece2D::Kind::CIRCLE;
                piece.points = {from_b2(p.circle.m_p)};
                piece.radius = m_to_px(p.circle.m_radius);
                break;
            // Only circles copy m_radius: for polygons and edges Box2D keeps its skin there, not a
            // size of the shape.
            case ShapePiece::Kind::POLYGON:
                piece.kind = ColliderPiece2D::Kind::POLYGON;
                for (int i = 0; i < p.polygon.m_count; ++i)
                    piece.points.push_back(from_b2(p.polygon.m_vertices[i]));
                break;
            case ShapePiece::Kind::EDGE:
                piece.kind = ColliderPiece2D::Kind::SEGMENT;
                piece.points = {from_b2(p.edge.m_vertex1), from_b2(p.edge.m_vertex2)};
                break;
        }
        out.push_back(std::move(piece));
    }
    return out;
}

void CollisionObject2D::set_shape_transform(int index, const Transform2D& local) {
    if (index < 0 || index >= int(slots_.size()) || !local.is_finite()) return;
    ShapeSlot& slot = *slots_[size_t(index)];
    slot.local = local;
    destroy_slot(slot);
    build_slot(slot);
    fixtures_changed();
}

Transform2D CollisionObject2D::get_shape_transform(int index) const {
    const ShapeSlot* slot = get_slot(index);
    return slot ? slot->local : Transform2D{};
}

void CollisionObject2D::set_shape_disabled(int index, bool disabled) {
    if (index < 0 || index >= int(slots_.size())) return;
    ShapeSlot& slot = *slots_[size_t(index)];
    if (slot.disabled == disabled) return;
    slot.disabled = disabled;
    // Serves both directions: build_slot returns early for a disabled slot, leaving it without
    // fixtures, and fills the list again once it is enabled.
    destroy_slot(slot);
    build_slot(slot);
    fixtures_changed();
}

bool CollisionObject2D::is_shape_disabled(int index) const {
    const ShapeSlot* slot = get_slot(index);
    return slot && slot->disabled;
}

// Appends to slot.fixtures, so a slot that already has fixtures must go through destroy_slot
// first. Without a body nothing is built, and create_body does it later from the same slot.
void CollisionObject2D::build_slot(ShapeSlot& slot) {
    if (!body_ || slot.disabled || !slot.shape) return;
    std::vector<ShapePiece> pieces;
    // The basis adds the object's scale and skew to the slot's own placement; position and angle
    // are left out because the body supplies them.
    slot.shape->build_pieces(shape_basis_ * slot.local, pieces);
    for (const ShapePiece& piece : pieces) {
        b2FixtureDef def;
        // CreateFixture clones the shape, so the pieces may go out of scope afterwards.
        def.shape = &piece.shape();
        def.isSensor = is_area();
        def.density = fixture_density();
        def.friction = friction_;
        def.restitution = bounce_;
        def.userData.pointer = reinterpret_cast<uintptr_t>(&slot);
        slot.fixtures.push_back(body_->CreateFixture(&def));
    }
}

void CollisionObject2D::destroy_slot(ShapeSlot& slot) {
    if (body_)
        for (b2Fixture* f : slot.fixtures)
            body_->DestroyFixture(f);
    slot.fixtures.clear();
}

// All slots are rebuilt before the single fixtures_changed, so the subclass hook never sees a
// half-built set.
void CollisionObject2D::rebuild_all() {
    for (auto& slot : slots_) {
        destroy_slot(*slot);
        build_slot(*slot);
    }
    fixtures_changed();
}

// Without a body the waking does nothing, but the hook still runs.
void CollisionObject2D::fixtures_changed() {
    wake_neighbours();
    on_fixtures_changed();
}

void CollisionObject2D::wake_neighbours() {
    // Box2D does not wake a sleeping body when the scenery under it moves or changes; it would hover.
    if (kind_ != Kind::STATIC || !body_) return;
    b2AABB box;
    bool any = false;
    for (const auto& slot : slots_) {
        for (const b2Fixture* f : slot->fixtures) {
            b2AABB a;
            // Circles, polygons and edges have a single child, so index 0 covers the whole shape.
            f->GetShape()->ComputeAABB(&a, body_->GetTransform(), 0);
            if (any)
                box.Combine(a);
            else
                box = a;
            any = true;
        }
    }
    // Covers the old place as well as the new one. A floor moved from x 0..10 to 20..30 is queried
    // as 0..30, so bodies left hanging over the old place wake and fall. When no fixtures remain,
    // box was never filled and only the old box is used.
    b2AABB query = box;
    if (has_last_box_) {
        if (any)
            query.Combine(last_box_);
        else
            query = last_box_;
    }
    // Kept because the flag is overwritten before the test below needs it.
    bool had_last = has_last_box_;
    last_box_ = box;
    has_last_box_ = any;
    if (!any && !had_last) return;
    struct Waker : b2QueryCallback {
        bool ReportFixture(b2Fixture* f) override {
            if (f->GetBody()->GetType() == b2_dynamicBody) f->GetBody()->SetAwake(true);
            // Returning false would end the query at the first fixture.
            return true;
        }
    } waker;
    world_->get_b2_world().QueryAABB(&waker, query);
}

// One shape may fill several slots, so the scan does not stop at the first match.
void CollisionObject2D::on_shape_changed(Shape2D* shape) {
    bool any = false;
    for (auto& slot : slots_) {
        if (slot->shape.get() != shape) continue;
        destroy_slot(*slot);
        build_slot(*slot);
        any = true;
    }
    if (any) fixtures_changed();
}

// Removes one entry only, as users_ has one per slot. A shape added twice stays linked through its
// other slot when one is removed.
void CollisionObject2D::unlink_shape(Shape2D* shape) {
    if (!shape) return;
    auto it = std::find(shape->users_.begin(), shape->users_.end(), this);
    if (it != shape->users_.end()) shape->users_.erase(it);
}

}  // namespace qrv
