/*
 * Runs one Box2D world for a CanvasWorld2D: it steps the bodies, tells areas what entered and
 * left, and answers ray, point, shape and motion queries in pixels. A tick goes through
 * begin_step, which syncs moved nodes, then step, which sweeps fast bodies, runs the solver, syncs
 * rigid bodies back, updates areas and applies deferred filter changes. Each fixture leads to its
 * shape slot and owner through slot_of. Serials handed out at registration, then shape and piece
 * index, settle the order, so result lists do not follow the broadphase's own order.
 */
#include "engine/physics/physics_world2d.h"

#include <box2d/b2_fixture.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_world_callbacks.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <type_traits>

#include "engine/physics/area2d.h"
#include "engine/physics/character_body2d.h"
#include "engine/physics/collision_geometry.h"
#include "engine/physics/physics_body2d.h"
#include "engine/physics/physics_units.h"
#include "engine/physics/pin_joint2d.h"
#include "engine/physics/rigid_body2d.h"
#include "engine/render/canvas_world2d.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"

namespace qrv {
namespace {

using Slot = CollisionObject2D::ShapeSlot;

// Pixels per second squared; to_b2 in the constructor makes it 30.625 metres per second squared.
const Vector2 DEFAULT_GRAVITY{0.0f, 980.0f};
constexpr int MAX_RECOVERY_PASSES = 4;
// Bodies moving less than this in a step (pixels) cannot pass through anything: not swept.
constexpr float MIN_SWEEP_PX = 0.5f;

// Returning true keeps the query going. The broadphase reports boxes, not fixtures, so a chain
// with several links in range is listed several times. What it lists are candidates by box only;
// callers test the real shapes.
struct FixtureCollector : b2QueryCallback {
    std::vector<b2Fixture*> fixtures;
    bool ReportFixture(b2Fixture* fixture) override {
        fixtures.push_back(fixture);
        return true;
    }
};

// Place of the fixture within its slot, needed only to break ties. A fixture the slot does not
// hold also gives 0.
int piece_index(const Slot& slot, const b2Fixture* fixture) {
    for (size_t i = 0; i < slot.fixtures.size(); ++i)
        if (slot.fixtures[i] == fixture) return int(i);
    return 0;
}

// Registration order, then shape, then piece: the one order every result list and tie uses.
struct Candidate {
    const b2Fixture* fixture;
    const Slot* slot;
    uint64_t serial;
    int piece;
    // A later key counts only between equals: serial 3 with shape 1 comes before serial 5 with
    // shape 0.
    bool operator<(const Candidate& o) const {
        if (serial != o.serial) return serial < o.serial;
        if (slot->index != o.slot->index) return slot->index < o.slot->index;
        return piece < o.piece;
    }
};

// The order of Candidate without the piece, for lists that name a slot once however many of its
// pieces matched.
bool slot_less(const Slot* a, const Slot* b) {
    if (a->owner->get_serial() != b->owner->get_serial())
        return a->owner->get_serial() < b->owner->get_serial();
    return a->index < b->index;
}

// The mask is tested one way, against the collider's layer; the collider's own mask plays no part.
// The exclude list is searched linearly, so it comes last, for objects that passed the cheaper
// tests.
bool accepts(const CollisionObject2D& object, uint32_t mask, bool bodies, bool areas,
             const std::vector<const CollisionObject2D*>& exclude) {
    if (object.is_area() ? !areas : !bodies) return false;
    if ((mask & object.get_collision_layer()) == 0) return false;
    return std::find(exclude.begin(), exclude.end(), &object) == exclude.end();
}

bool slot_contains(const Slot& slot, const b2Vec2& p) {
    for (const b2Fixture* f : slot.fixtures)
        if (f->TestPoint(p)) return true;
    return false;
}

// A query whose mask at most this many objects carry tests those objects itself rather than walking
// the broadphase (the same answer: only the work differs).
constexpr size_t FEW_ON_LAYERS = 24;

// QueryAABB takes a box, so the point gets 1e-4 m, about 0.003 px, on each side. That only widens
// the candidates: the callers still run TestPoint on the exact point.
b2AABB tiny_box(const b2Vec2& p) {
    constexpr float E = 1e-4f;
    b2AABB box;
    box.lowerBound = p - b2Vec2(E, E);
    box.upperBound = p + b2Vec2(E, E);
    return box;
}

std::vector<PhysicsShapeResult2D> to_results(std::vector<const Slot*>& slots, int max_results) {
    // A slot hit through several pieces is in the list several times. Sorting puts the copies side
    // by side, as unique needs, and doing it before the cut makes max_results keep the lowest
    // serials.
    std::sort(slots.begin(), slots.end(), slot_less);
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    std::vector<PhysicsShapeResult2D> out;
    for (const Slot* slot : slots) {
        if (int(out.size()) >= max_results) break;
        out.push_back({slot->owner, slot->owner->get_owner_id(), slot->index});
    }
    return out;
}

Vector2 velocity_of(const CollisionObject2D& object) {
    // A collider of another kind counts as standing still.
    switch (object.get_kind()) {
        case CollisionObject2D::Kind::CHARACTER:
            return static_cast<const CharacterBody2D&>(object).get_real_velocity();
        case CollisionObject2D::Kind::RIGID:
            return static_cast<const RigidBody2D&>(object).get_linear_velocity();
        default:
            return {};
    }
}

}  // namespace

// Box2D asks this before it makes a contact, and again after a Refilter, which is how a changed
// exception reaches bodies that already touch. Sensors are refused because areas find their
// overlaps in update_areas, not through contacts.
class PhysicsWorld2D::Filter : public b2ContactFilter {
  public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        if (a->IsSensor() || b->IsSensor()) return false;
        const Slot* sa = CollisionObject2D::slot_of(a);
        const Slot* sb = CollisionObject2D::slot_of(b);
        return sa && sb && PhysicsWorld2D::blocks(*sa->owner, *sb->owner);
    }
};

class PhysicsWorld2D::JointListener : public b2DestructionListener {
  public:
    // Box2D destroys the joints of a body it destroys; the pin must not keep the stale pointer.
    void SayGoodbye(b2Joint* joint) override {
        if (auto* pin = reinterpret_cast<PinJoint2D*>(joint->GetUserData().pointer)) pin->joint_ = nullptr;
    }
    // Pure virtual in the base, so it has to be defined; a dying fixture needs no action here.
    void SayGoodbye(b2Fixture*) override {}
};

PhysicsWorld2D::PhysicsWorld2D()
    : world_(to_b2(DEFAULT_GRAVITY)),
      filter_(std::make_unique<Filter>()),
      joint_listener_(std::make_unique<JointListener>()) {
    // Box2D keeps only raw pointers to both helpers; filter_ and joint_listener_ own them.
    world_.SetContactFilter(filter_.get());
    world_.SetDestructionListener(joint_listener_.get());
    // Box2D's own continuous collision moves a hitting body back to its time of impact alone, ignoring its
    // joints: a pinned limb landing fast ends up past its turn limit. Fast bodies are swept before the step
    // instead (sweep_fast_bodies).
    world_.SetContinuousPhysics(false);
}

PhysicsWorld2D* PhysicsWorld2D::of(Node& node) {
    // The space is made on first use and stored in the CanvasWorld2D, so viewports that share that
    // world share one space. A node without a viewport, or a viewport without a world, gives null.
    Viewport* viewport = node.get_viewport();
    if (!viewport || !viewport->get_world_2d()) return nullptr;
    CanvasWorld2D& world = *viewport->get_world_2d();
    // Only this module stores a space there.
    if (auto* space = world.get_physics_space_as<PhysicsWorld2D>()) return space;
    auto space = std::make_shared<PhysicsWorld2D>();
    world.set_physics_space(space);
    return space.get();
}

void PhysicsWorld2D::tree_object_entered(SceneTree& tree) {
    // The count decides when to hook up and when to let go: the first object in connects the space
    // to its tree, the last one out detaches it.
    ++tree_objects_;
    if (tree_) return;
    tree_ = &tree;
    // Two hooks drive a tick: physics_frame opens the step unless the tree is paused, and the
    // server step runs it. The lambdas capture this, so both must be removed before the space
    // dies, which detach_from_tree does.
    frame_connection_ = tree.physics_frame
                            .connect([this] {
                                if (!tree_->is_paused()) begin_step(tree_->get_physics_process_delta_time());
                            })
                            .id;
    server_step_ = tree.add_physics_server_step([this](double delta) { step(delta); });
}

void PhysicsWorld2D::tree_object_exited() {
    // The last object leaving is also how a dying tree lets go of its spaces.
    if (tree_objects_ > 0 && --tree_objects_ == 0) detach_from_tree();
}

void PhysicsWorld2D::detach_from_tree() {
    // The destructor comes here too, perhaps after the last object has already detached the space;
    // a null tree_ makes the repeat do nothing.
    if (!tree_) return;
    tree_->physics_frame.disconnect(Connection{frame_connection_});
    tree_->remove_physics_server_step(server_step_);
    tree_ = nullptr;
    server_step_ = 0;
    frame_connection_ = 0;
    // With the hooks gone no server step will close the step that begin_step opened, so it is
    // closed here and its deferred filter changes are applied.
    if (in_step_) end_step();
}

PhysicsWorld2D::~PhysicsWorld2D() {
    detach_from_tree();
    // Needed besides the call above, which returns early when no tree is attached.
    if (in_step_) end_step();
    // Joints go first, since Box2D destroys a body's joints along with the body. Both loops rely
    // on detach and exit_world taking the entry off the list; otherwise they would not end.
    while (!joints_.empty())
        joints_.back()->detach();
    while (!objects_.empty())
        objects_.back()->exit_world();
}

void PhysicsWorld2D::set_gravity(Vector2 gravity) {
    // A NaN or infinite gravity is ignored and the old one stays.
    if (gravity.is_finite()) world_.SetGravity(to_b2(gravity));
}

Vector2 PhysicsWorld2D::get_gravity() const {
    return from_b2(world_.GetGravity());
}

void PhysicsWorld2D::set_solver_iterations(int velocity, int position) {
    // Each count is taken or refused on its own: (8, 0) sets the velocity count to 8 and keeps the
    // old position count.
    if (velocity >= 1 && velocity <= 100) velocity_iterations_ = velocity;
    if (position >= 1 && position <= 100) position_iterations_ = position;
}

void PhysicsWorld2D::begin_step(double delta) {
    // A bad delta leaves the previous step_delta_ in place, but the step is still opened; step
    // checks its own delta again.
    if (std::isfinite(delta) && delta >= 0.0) step_delta_ = delta;
    in_step_ = true;
    // Tells step that the nodes have been synced for this tick already.
    opened_ = true;
    sync_from_nodes();
}

void PhysicsWorld2D::sync_from_nodes() {
    // Objects may rebuild their fixtures; none joins or leaves meanwhile. Those nothing moved since
    // they were last given to Box2D are skipped; the rest go in registration order.
    for (size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i]->needs_sync()) objects_[i]->force_update_transform();
}

bool PhysicsWorld2D::step(double delta) {
    if (!std::isfinite(delta) || delta < 0.0) {
        // No step is run, but one that begin_step opened is still closed, so deferred filter
        // changes do not stay queued. A delta of zero is valid and goes on.
        end_step();
        return false;
    }
    step_delta_ = delta;
    in_step_ = true;
    // Syncs here only when no begin_step came first, such as when step is called directly.
    if (!opened_) sync_from_nodes();
    opened_ = false;
    // Comes after the sync, because it starts from the bodies' positions in Box2D, and before
    // Step, because it corrects the velocity that Step will integrate.
    sweep_fast_bodies(delta);
    for (PinJoint2D* joint : joints_)
        joint->before_step();
    world_.Step(float(delta), velocity_iterations_, position_iterations_);
    for (PinJoint2D* joint : joints_)
        joint->after_step();
    // Done before update_areas, so that handlers of the area signals meet nodes already synced
    // with the solver's result. The size is read again on each turn, so the loop stays in range if
    // a sync changes the list.
    for (size_t i = 0; i < rigids_.size(); ++i)
        rigids_[i]->sync_to_node();
    update_areas();
    // Area signals went out with in_step_ still set; filter changes queued up to here are applied
    // only now, after the overlaps of this step are settled.
    in_step_ = false;
    flush_deferred();
    ++step_count_;
    return true;
}

void PhysicsWorld2D::sweep_fast_bodies(double delta) {
    if (delta <= 0.0) return;
    for (CollisionObject2D* object : rigids_) {
        auto& body = static_cast<RigidBody2D&>(*object);
        if (!body.is_continuous_cd() || body.is_freeze_enabled() || !body.body_ || !body.body_->IsAwake())
            continue;
        const Vector2 velocity = body.get_linear_velocity();
        const Vector2 motion = velocity * float(delta);
        if (motion.length() < MIN_SWEEP_PX) continue;
        // Where the swept shapes would meet something this step, the part of the motion past the contact
        // that goes into it is taken off: the body arrives at the contact and Box2D's solver takes over.
        KinematicCollision2D hit;
        const Transform2D from(body.body_->GetAngle(), from_b2(body.body_->GetPosition()));
        if (!body_test_motion(body, from, motion, PhysicsBody2D::DEFAULT_SAFE_MARGIN, false, hit)) continue;
        // The remainder runs into the surface and the normal out of it, so the minus sign gives a
        // positive length. Falling at 6000 px/s with a delta of 1/60 s, a body would move 100 px;
        // if contact comes after 30, into is 70 and the speed drops by 70 * 60 = 4200 to 1800
        // px/s, which is 30 px this step. Motion along the surface is kept.
        const float into = -hit.remainder.dot(hit.normal);
        // The rest of the motion runs along the surface or away from it, so nothing has to be
        // taken off.
        if (into <= 0.0f) continue;
        body.set_linear_velocity(velocity + hit.normal * (into / float(delta)));
    }
}

void PhysicsWorld2D::end_step() {
    in_step_ = false;
    opened_ = false;
    flush_deferred();
}

bool PhysicsWorld2D::blocks(const CollisionObject2D& a, const CollisionObject2D& b) {
    if (&a == &b || a.is_area() || b.is_area()) return false;
    // One side seeing the other is enough. A body on layer 1 with mask 0 still blocks with one on
    // layer 2 whose mask is 1.
    if ((a.mask_ & b.layer_) == 0 && (b.mask_ & a.layer_) == 0) return false;
    // Areas were ruled out above; the casts rely on every other object being a PhysicsBody2D.
    const auto& pa = static_cast<const PhysicsBody2D&>(a);
    const auto& pb = static_cast<const PhysicsBody2D&>(b);
    // Asking pa alone covers exceptions both ways, because they are stored in the lists of both
    // bodies.
    return !pa.has_collision_exception_with(pb) && !pa.is_pinned_without_collision_to(pb);
}

// The binary search works because serials only grow, register_object appends, and erasing keeps
// the order. A serial whose object has left gives null.
CollisionObject2D* PhysicsWorld2D::find_by_serial(uint64_t serial) const {
    auto it = std::lower_bound(objects_.begin(), objects_.end(), serial,
                               [](const CollisionObject2D* o, uint64_t s) { return o->serial_ < s; });
    return it != objects_.end() && (*it)->serial_ == serial ? *it : nullptr;
}

void PhysicsWorld2D::register_object(CollisionObject2D& object) {
    object.world_ = this;
    // An object that leaves and comes back gets a new serial, so it moves to the end of the order
    // used for results and ties.
    object.serial_ = next_serial_++;
    objects_.push_back(&object);
    if (object.is_area()) areas_.push_back(static_cast<Area2D*>(&object));
    if (object.get_kind() == CollisionObject2D::Kind::RIGID) rigids_.push_back(&object);
    index_layers(object, 0, object.layer_);
}

// on_layer_ holds one list per layer bit. bits &= bits - 1 clears the lowest set bit, so 0b1010
// visits bit 1, then bit 3. Bits in both masks are left alone: removed 0b011 with added 0b110
// takes the object off list 0 and puts it on list 2.
void PhysicsWorld2D::index_layers(CollisionObject2D& object, uint32_t removed, uint32_t added) {
    for (uint32_t bits = removed & ~added; bits != 0; bits &= bits - 1) {
        std::vector<CollisionObject2D*>& list = on_layer_[size_t(std::countr_zero(bits))];
        auto it = std::find(list.begin(), list.end(), &object);
        if (it == list.end()) continue;
        *it = list.back();
        // The last entry has just filled the gap, which is cheap but leaves the lists in no fixed
        // order; to_results sorts what is found through them.
        list.pop_back();
    }
    for (uint32_t bits = added & ~removed; bits != 0; bits &= bits - 1)
        on_layer_[size_t(std::countr_zero(bits))].push_back(&object);
}

// An object on two layers of the mask is counted twice, so the sum can only be too high: 15
// objects on both layers count as 30 and send the query to the broadphase. That changes the work,
// not the answer.
bool PhysicsWorld2D::few_on(uint32_t mask) const {
    size_t count = 0;
    for (uint32_t bits = mask; bits != 0; bits &= bits - 1) count += on_layer_[size_t(std::countr_zero(bits))].size();
    return count <= FEW_ON_LAYERS;
}

// Calls fn once for each object that carries a bit of the mask. fn must not change layers or
// register objects, since that would alter the lists being walked.
template <class Fn>
void PhysicsWorld2D::for_each_on(uint32_t mask, Fn&& fn) const {
    for (uint32_t bits = mask; bits != 0; bits &= bits - 1) {
        const int bit = std::countr_zero(bits);
        // The mask bits below the current one. With mask 0b110 and an object on both layers, bit 1
        // has no earlier bits and calls fn; at bit 2 earlier is 0b010, which the object carries,
        // so it is passed over.
        const uint32_t earlier = mask & ((uint32_t(1) << bit) - 1);
        for (CollisionObject2D* object : on_layer_[size_t(bit)])
            if ((object->layer_ & earlier) == 0) fn(*object);  // met already under a lower bit
    }
}

void PhysicsWorld2D::unregister_object(CollisionObject2D& object) {
    // Done first, while layer_ still names the lists that hold the object.
    index_layers(object, object.layer_, 0);
    auto it = std::find(objects_.begin(), objects_.end(), &object);
    if (it != objects_.end()) objects_.erase(it);
    if (object.get_kind() == CollisionObject2D::Kind::RIGID)
        rigids_.erase(std::remove(rigids_.begin(), rigids_.end(), &object), rigids_.end());
    if (object.is_area()) {
        auto* area = static_cast<Area2D*>(&object);
        areas_.erase(std::remove(areas_.begin(), areas_.end(), area), areas_.end());
        area->bodies_.clear();
        area->areas_.clear();
    }
    // Areas keep raw pointers to what they overlapped last step, and update_areas reads serials
    // through them, so the object must go from these lists now. No exit notice is made here.
    for (Area2D* area : areas_) {
        area->bodies_.erase(std::remove(area->bodies_.begin(), area->bodies_.end(), &object),
                            area->bodies_.end());
        area->areas_.erase(std::remove(area->areas_.begin(), area->areas_.end(), &object),
                           area->areas_.end());
    }
    object.world_ = nullptr;
    object.serial_ = 0;
}

void PhysicsWorld2D::defer_filter(CollisionObject2D& object, bool layer, FilterOp op, uint32_t bits) {
    // Named by instance id because the object may be freed before the flush, which then finds
    // nothing and goes on.
    deferred_.push_back({object.get_instance_id(), layer, op, bits});
    object.deferred_in_ = this;
}

void PhysicsWorld2D::flush_deferred() {
    std::vector<DeferredFilter> pending;
    // Swapped out first, so that a change queued while these are applied lands in the fresh list
    // instead of growing the one being walked.
    pending.swap(deferred_);
    for (const DeferredFilter& d : pending) {
        // By id, not serial: the change belongs to the object even after it left this space.
        auto* object = ObjectDB::get_as<CollisionObject2D>(d.object);
        if (!object) continue;
        object->deferred_in_ = nullptr;
        object->apply_filter(d.layer, d.op, d.bits);
    }
}

void PhysicsWorld2D::register_joint(PinJoint2D& joint) {
    joints_.push_back(&joint);
}

void PhysicsWorld2D::unregister_joint(PinJoint2D& joint) {
    joints_.erase(std::remove(joints_.begin(), joints_.end(), &joint), joints_.end());
}

void PhysicsWorld2D::refresh_joints() {
    for (PinJoint2D* joint : joints_)
        joint->rebuild();
}

// Works in two phases. The first compares what each area overlaps now with what its lists held
// after the last step, and stores the new lists; the second emits the signals. Handlers may free
// objects, so a notice holds serials instead of pointers and no signal goes out while areas_ is
// being walked.
void PhysicsWorld2D::update_areas() {
    struct Notice {
        uint64_t area;
        uint64_t other;
        bool entered;
    };
    std::vector<Notice> notices;
    FixtureCollector collector;
    for (Area2D* area : areas_) {
        std::vector<CollisionObject2D*> found;
        // An area that does not monitor, or has no Box2D body, leaves found empty, so whatever its
        // lists still hold gets an exit notice.
        if (area->monitoring_ && area->body_) {
            const b2Transform& xa = area->body_->GetTransform();
            for (const auto& slot : area->slots_) {
                for (const b2Fixture* mine : slot->fixtures) {
                    b2AABB box;
                    mine->GetShape()->ComputeAABB(&box, xa, 0);
                    collector.fixtures.clear();
                    // The broadphase works with enlarged boxes, so what it returns can lie clear
                    // of the area; the overlap test below decides.
                    world_.QueryAABB(&collector, box);
                    for (const b2Fixture* theirs : collector.fixtures) {
                        const Slot* other_slot = CollisionObject2D::slot_of(theirs);
                        CollisionObject2D* other = other_slot->owner;
                        // Detection is one way: the area's mask against the other's layer. The
                        // other's mask does not matter.
                        if (other == area || (area->mask_ & other->layer_) == 0) continue;
                        if (other->is_area() && !static_cast<Area2D*>(other)->monitorable_) continue;
                        if (collision_geometry::overlap(*mine->GetShape(), xa, *theirs->GetShape(),
                                                        theirs->GetBody()->GetTransform(), 0.0f))
                            found.push_back(other);
                    }
                }
            }
        }
        // Sorted by serial for two users: unique needs equal pointers side by side, and contains
        // does a binary search by serial.
        std::sort(found.begin(), found.end(), [](const CollisionObject2D* a, const CollisionObject2D* b) {
            return a->serial_ < b->serial_;
        });
        found.erase(std::unique(found.begin(), found.end()), found.end());

        // Run once for bodies_ and once for areas_, whose element types differ, hence the generic
        // lambda. Kept entries stay in their old order and newcomers follow by serial. With a list
        // of {A, B} and now at {B, C}, A gets an exit, C an entry, and the list becomes {B, C}.
        auto refresh = [&](auto& list, bool want_areas) {
            using Ptr = typename std::remove_reference_t<decltype(list)>::value_type;
            std::vector<CollisionObject2D*> now;
            for (CollisionObject2D* o : found)
                if (o->is_area() == want_areas) now.push_back(o);
            auto contains = [](const std::vector<CollisionObject2D*>& v, const CollisionObject2D* o) {
                return std::binary_search(v.begin(), v.end(), o,
                                          [](const CollisionObject2D* a, const CollisionObject2D* b) {
                                              return a->serial_ < b->serial_;
                                          });
            };
            std::remove_reference_t<decltype(list)> kept;
            for (Ptr o : list) {
                if (contains(now, o))
                    kept.push_back(o);
                else
                    notices.push_back({area->serial_, o->serial_, false});
            }
            for (CollisionObject2D* o : now) {
                if (std::find(list.begin(), list.end(), o) != list.end()) continue;
                kept.push_back(static_cast<Ptr>(o));
                notices.push_back({area->serial_, o->serial_, true});
            }
            list = std::move(kept);
        };
        // Marks where this area's notices begin, so that the partition below leaves those of
        // earlier areas in place.
        size_t first = notices.size();
        refresh(area->bodies_, false);
        refresh(area->areas_, true);
        // Exits before entries within one area.
        std::stable_partition(notices.begin() + std::ptrdiff_t(first), notices.end(),
                              [](const Notice& n) { return !n.entered; });
    }

    // By now the lists of all areas are up to date, so a handler that asks an area sees the state
    // after the step, not a half-changed one.
    for (const Notice& n : notices) {
        // The cast holds because a serial is not handed out twice: it finds the same area or
        // nothing.
        auto* area = static_cast<Area2D*>(find_by_serial(n.area));
        CollisionObject2D* other = find_by_serial(n.other);
        if (!area || !other) continue;  // freed by an earlier notice
        if (other->is_area())
            (n.entered ? area->area_entered : area->area_exited).emit(static_cast<Area2D*>(other));
        else
            (n.entered ? area->body_entered : area->body_exited).emit(static_cast<PhysicsBody2D*>(other));
    }
}

std::optional<PhysicsRayResult2D> PhysicsWorld2D::intersect_ray(const PhysicsRayQueryParameters2D& q) const {
    if (!q.from.is_finite() || !q.to.is_finite()) return std::nullopt;
    const b2Vec2 p1 = to_b2(q.from), p2 = to_b2(q.to);

    // Box2D skips shapes that contain the start: find them first when they are wanted.
    if (q.hit_from_inside) {
        std::vector<const Slot*> inside;
        FixtureCollector collector;
        world_.QueryAABB(&collector, tiny_box(p1));
        for (const b2Fixture* f : collector.fixtures) {
            const Slot* slot = CollisionObject2D::slot_of(f);
            if (!accepts(*slot->owner, q.collision_mask, q.collide_with_bodies, q.collide_with_areas,
                         q.exclude))
                continue;
            if (f->TestPoint(p1)) inside.push_back(slot);
        }
        if (!inside.empty()) {
            // When several shapes contain the start, the lowest serial, then the lowest shape
            // index, is the hit.
            const Slot* s = *std::min_element(inside.begin(), inside.end(), slot_less);
            return PhysicsRayResult2D{q.from, {}, s->owner, s->owner->get_owner_id(), s->index};
        }
    }
    // A ray without length has no direction, and Box2D asserts on one. The test above has already
    // run, so with hit_from_inside such a ray can still report the shape it lies in.
    if (b2DistanceSquared(p1, p2) <= b2_epsilon * b2_epsilon) return std::nullopt;

    // ReportFixture steers Box2D through its return value: -1 passes over the fixture and leaves
    // the ray as it was, while t cuts the ray at this hit so that farther ones drop out.
    struct Ray : b2RayCastCallback {
        const PhysicsRayQueryParameters2D* q;
        b2Vec2 start;
        const b2Fixture* best = nullptr;
        b2Vec2 point, normal;
        // Hit fractions lie between 0 and 1, so the first accepted hit is nearer than this start
        // value.
        float fraction = 2.0f;
        float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float t) override {
            const Slot* slot = CollisionObject2D::slot_of(f);
            if (!accepts(*slot->owner, q->collision_mask, q->collide_with_bodies, q->collide_with_areas,
                         q->exclude))
                return -1.0f;
            // A ray leaving a shape it started in passes the whole shape: Box2D skips the piece holding the
            // start, the other pieces of the shape are skipped here.
            if (slot->fixtures.size() > 1 && slot_contains(*slot, start)) return -1.0f;
            bool better = t < fraction;
            // Equal fractions can come up where shapes or pieces meet. Which one the tree reports
            // first is not fixed by the scene, so the order of Candidate decides.
            if (!better && t == fraction && best) {
                Candidate mine{f, slot, slot->owner->get_serial(), piece_index(*slot, f)};
                const Slot* bs = CollisionObject2D::slot_of(best);
                Candidate theirs{best, bs, bs->owner->get_serial(), piece_index(*bs, best)};
                better = mine < theirs;
            }
            if (better) {
                best = f;
                point = p;
                normal = n;
                fraction = t;
            }
            return t;
        }
    } ray;
    ray.q = &q;
    ray.start = p1;
    world_.RayCast(&ray, p1, p2);
    if (!ray.best) return std::nullopt;
    const Slot* s = CollisionObject2D::slot_of(ray.best);
    // Only the point is scaled to pixels; the normal is a direction and keeps its length of one.
    return PhysicsRayResult2D{from_b2(ray.point), Vector2{ray.normal.x, ray.normal.y}, s->owner,
                              s->owner->get_owner_id(), s->index};
}

std::vector<PhysicsShapeResult2D> PhysicsWorld2D::intersect_point(const PhysicsPointQueryParameters2D& q,
                                                                  int max_results) const {
    if (max_results <= 0 || !q.position.is_finite()) return {};
    const b2Vec2 p = to_b2(q.position);
    FixtureCollector collector;
    world_.QueryAABB(&collector, tiny_box(p));
    std::vector<const Slot*> hits;
    for (const b2Fixture* f : collector.fixtures) {
        const Slot* slot = CollisionObject2D::slot_of(f);
        if (!accepts(*slot->owner, q.collision_mask, q.collide_with_bodies, q.collide_with_areas, q.exclude))
            continue;
        if (f->TestPoint(p)) hits.push_back(slot);
    }
    return to_results(hits, max_results);
}

std::vector<PhysicsShapeResult2D> PhysicsWorld2D::intersect_shape(const PhysicsShapeQueryParameters2D& q,
                                                                  int max_results) const {
    if (max_results <= 0 || !q.shape || !q.transform.is_finite() || !std::isfinite(q.margin) ||
        q.margin < 0.0f)
        return {};
    std::vector<ShapePiece> pieces;
    q.shape->build_pieces(q.transform, pieces);
    if (pieces.empty()) return {};
    // The pieces come out already placed by q.transform, hence the identity transform in the tests
    // below.
    const b2Transform identity{b2Vec2{0.0f, 0.0f}, b2Rot{0.0f}};
    const float margin = px_to_m(q.margin);
    b2AABB box;
    // A b2AABB starts uninitialised, so piece 0 has to set it before Combine can widen it.
    pieces[0].shape().ComputeAABB(&box, identity, 0);
    for (size_t i = 1; i < pieces.size(); ++i) {
        b2AABB other;
        pieces[i].shape().ComputeAABB(&other, identity, 0);
        box.Combine(other);
    }
    // Grown by the margin, or the broadphase would drop colliders that count only because of it:
    // 16 px adds 0.5 m on each side.
    box.lowerBound -= b2Vec2(margin, margin);
    box.upperBound += b2Vec2(margin, margin);

    std::vector<const Slot*> hits;
    // Returns at the first piece that overlaps, so one test adds the slot once at most. A slot
    // with several matching fixtures is still added several times, which to_results clears up.
    auto test = [&](const b2Fixture* f) {
        const Slot* slot = CollisionObject2D::slot_of(f);
        if (!accepts(*slot->owner, q.collision_mask, q.collide_with_bodies, q.collide_with_areas, q.exclude))
            return;
        const b2Transform& xf = f->GetBody()->GetTransform();
        for (const ShapePiece& piece : pieces) {
            if (collision_geometry::overlap(piece.shape(), identity, *f->GetShape(), xf, margin)) {
                hits.push_back(slot);
                return;
            }
        }
    };
    if (few_on(q.collision_mask)) {
        // The broadphase would report every fixture whose fattened box meets the query's; a fixture's
        // own box grown by the same extension stands in for it (the overlap test decides either way).
        b2AABB near = box;
        near.lowerBound -= b2Vec2(b2_aabbExtension, b2_aabbExtension);
        near.upperBound += b2Vec2(b2_aabbExtension, b2_aabbExtension);
        for_each_on(q.collision_mask, [&](const CollisionObject2D& object) {
            for (const auto& slot : object.slots_)
                for (const b2Fixture* f : slot->fixtures) {
                    // A disabled body has no boxes in the broadphase, so QueryAABB would not
                    // report it and GetAABB has nothing to read. This path must leave it out too.
                    if (!f->GetBody()->IsEnabled()) continue;
                    // A chain has one box per link. The first that meets the query is enough, and
                    // the break keeps the fixture from being tested once per link.
                    const int32 children = f->GetShape()->GetChildCount();
                    for (int32 c = 0; c < children; ++c)
                        if (b2TestOverlap(f->GetAABB(c), near)) {
                            test(f);
                            break;
                        }
                }
        });
    } else {
        FixtureCollector collector;
        world_.QueryAABB(&collector, box);
        for (const b2Fixture* f : collector.fixtures) test(f);
    }
    return to_results(hits, max_results);
}

// Asks for many placements of one shape what intersect_shape asks for one, with a single
// broadphase query. Each placement gets 1 if an accepted collider overlaps it and 0 if not. The
// placements stand in for q.transform, which is not read; one that is not finite or gives no
// pieces stays 0.
std::vector<uint8_t> PhysicsWorld2D::overlaps_at(const PhysicsShapeQueryParameters2D& q,
                                                 std::span<const Transform2D> placements) const {
    std::vector<uint8_t> out(placements.size(), 0);
    if (placements.empty() || !q.shape || !std::isfinite(q.margin) || q.margin < 0.0f) return out;
    const b2Transform identity{b2Vec2{0.0f, 0.0f}, b2Rot{0.0f}};
    const float margin = px_to_m(q.margin);
    // Each placement's pieces and box, as intersect_shape makes them.
    std::vector<std::vector<ShapePiece>> pieces(placements.size());
    std::vector<b2AABB> boxes(placements.size());
    std::optional<b2AABB> all;
    float reach = 0.0f;
    for (size_t i = 0; i < placements.size(); ++i) {
        if (!placements[i].is_finite()) continue;
        q.shape->build_pieces(placements[i], pieces[i]);
        if (pieces[i].empty()) continue;
        b2AABB& box = boxes[i];
        pieces[i][0].shape().ComputeAABB(&box, identity, 0);
        for (size_t p = 1; p < pieces[i].size(); ++p) {
            b2AABB other;
            pieces[i][p].shape().ComputeAABB(&other, identity, 0);
            box.Combine(other);
        }
        box.lowerBound -= b2Vec2(margin, margin);
        box.upperBound += b2Vec2(margin, margin);
        const b2Vec2 size = box.upperBound - box.lowerBound;
        // The longest side of any placement's box, which sets the bucket size below.
        reach = std::max({reach, size.x, size.y});
        if (all)
            all->Combine(box);
        else
            all = box;
    }
    if (!all) return out;

    // The colliders near any placement, each piece (a chain's links one by one) with its box grown
    // as the broadphase grows it (the overlap test decides either way), sorted into square buckets
    // of a few placements.
    FixtureCollector collector;
    world_.QueryAABB(&collector, *all);
    // Sorted by address just to drop the repeats that a chain's links cause. The order cannot show
    // in the result, because each placement only gets a yes or no.
    std::sort(collector.fixtures.begin(), collector.fixtures.end());
    collector.fixtures.erase(std::unique(collector.fixtures.begin(), collector.fixtures.end()),
                             collector.fixtures.end());
    std::vector<const b2Fixture*> fixtures;
    struct Near {
        uint32_t fixture;
        b2AABB box;
    };
    std::vector<Near> near;
    for (const b2Fixture* f : collector.fixtures) {
        const Slot* slot = CollisionObject2D::slot_of(f);
        if (!accepts(*slot->owner, q.collision_mask, q.collide_with_bodies, q.collide_with_areas, q.exclude))
            continue;
        for (int32 c = 0; c < f->GetShape()->GetChildCount(); ++c) {
            b2AABB box = f->GetAABB(c);
            box.lowerBound -= b2Vec2(b2_aabbExtension, b2_aabbExtension);
            box.upperBound += b2Vec2(b2_aabbExtension, b2_aabbExtension);
            // fixtures.size() is the index that f takes after this loop, so the boxes of a chain's
            // links all name the same fixture.
            near.push_back({uint32_t(fixtures.size()), box});
        }
        fixtures.push_back(f);
    }
    if (near.empty()) return out;
    // A bucket is twice as wide as the largest placement box, so a placement reaches into two
    // columns and two rows at most. With a reach of 3 m and a span of 20 m, buckets are 6 m wide
    // and there are int(3.33) + 1 = 4 columns. The lower limit keeps the division valid when the
    // boxes have no size.
    const float bucket = std::max(2.0f * reach, 1e-3f);
    const b2Vec2 span = all->upperBound - all->lowerBound;
    const int columns = std::clamp(int(span.x / bucket) + 1, 1, 256);
    const int rows = std::clamp(int(span.y / bucket) + 1, 1, 256);
    // Colliders can stick out of the placements' common box, and a long span can need more than
    // 256 columns; the clamp puts both into the border buckets. Boxes of colliders and placements
    // go through the same functions, so they still meet there.
    auto column_of = [&](float x) { return std::clamp(int((x - all->lowerBound.x) / bucket), 0, columns - 1); };
    auto row_of = [&](float y) { return std::clamp(int((y - all->lowerBound.y) / bucket), 0, rows - 1); };
    std::vector<std::vector<uint32_t>> buckets(size_t(columns) * size_t(rows));
    // A box is entered in each bucket it touches, so a placement need only look through the
    // buckets under its own box.
    for (size_t n = 0; n < near.size(); ++n) {
        const b2AABB& box = near[n].box;
        for (int r = row_of(box.lowerBound.y); r <= row_of(box.upperBound.y); ++r)
            for (int c = column_of(box.lowerBound.x); c <= column_of(box.upperBound.x); ++c)
                buckets[size_t(r) * size_t(columns) + size_t(c)].push_back(uint32_t(n));
    }
    // Holds the last placement that tested each fixture, so one met again through another bucket
    // or link is not tested twice. SIZE_MAX matches no placement, and storing the index saves a
    // reset between placements.
    std::vector<size_t> tested(fixtures.size(), SIZE_MAX);
    for (size_t i = 0; i < placements.size(); ++i) {
        if (pieces[i].empty()) continue;
        const b2AABB& box = boxes[i];
        // A lambda, so that the first overlap leaves all the nested loops at once.
        auto hit = [&] {
            for (int r = row_of(box.lowerBound.y); r <= row_of(box.upperBound.y); ++r)
                for (int c = column_of(box.lowerBound.x); c <= column_of(box.upperBound.x); ++c)
                    for (uint32_t n : buckets[size_t(r) * size_t(columns) + size_t(c)]) {
                        // A box that misses is passed over before the fixture is marked as tested,
                        // because another link of the same chain may still meet this placement.
                        if (!b2TestOverlap(near[n].box, box) || tested[near[n].fixture] == i) continue;
                        tested[near[n].fixture] = i;
                        const b2Fixture* f = fixtures[near[n].fixture];
                        const b2Transform& xf = f->GetBody()->GetTransform();
                        for (const ShapePiece& piece : pieces[i])
                            if (collision_geometry::overlap(piece.shape(), identity, *f->GetShape(), xf, margin))
                                return true;
                    }
            return false;
        };
        out[i] = hit() ? 1 : 0;
    }
    return out;
}

// Works on a transform and leaves the body and the world as they are. It first pushes the
// transform out of what is too near, then sweeps the motion from there. out.travel is the push
// plus the free part of the motion. The result is true for a contact in the sweep or, with
// recovery_as_collision, for a push alone.
bool PhysicsWorld2D::body_test_motion(const PhysicsBody2D& body, const Transform2D& from, Vector2 motion,
                                      float margin, bool recovery_as_collision,
                                      KinematicCollision2D& out) const {
    out = {};
    out.travel = motion;
    if (!body.body_ || body.world_ != this || !from.is_finite() || !motion.is_finite()) {
        out.travel = {};
        return false;
    }
    if (!std::isfinite(margin)) margin = PhysicsBody2D::DEFAULT_SAFE_MARGIN;
    // Clamped in pixels, then converted: the default of 0.08 px becomes 0.0025 m.
    const float margin_m = px_to_m(std::clamp(margin, 0.001f, 16.0f));
    // Pushes of up to a quarter of the margin are left out, 0.02 px at the default, so a body
    // resting about a margin away from a floor is not nudged again at every call.
    const float tolerance = 0.25f * margin_m;

    std::vector<const b2Fixture*> mine;
    for (const auto& slot : body.slots_)
        for (const b2Fixture* f : slot->fixtures)
            mine.push_back(f);
    // Without fixtures nothing can be hit; out.travel already holds the whole motion.
    if (mine.empty()) return false;

    // Only position and rotation are taken over, since a b2Transform has no scale.
    b2Transform xf{to_b2(from.origin), b2Rot{from.get_rotation()}};
    const b2Vec2 motion_m = to_b2(motion);
    FixtureCollector collector;

    // Lists the blocking fixtures near the path, in Candidate order. The box covers each own
    // fixture at both ends of the sweep, which is enough for a straight move without turning, and
    // grows by twice the margin. xf is captured by reference, so the box starts from wherever xf
    // is at the time of the call.
    auto gather = [&](b2Vec2 sweep) {
        b2AABB box;
        bool first = true;
        b2Transform end = xf;
        end.p += sweep;
        for (const b2Fixture* f : mine) {
            b2AABB a, b;
            f->GetShape()->ComputeAABB(&a, xf, 0);
            f->GetShape()->ComputeAABB(&b, end, 0);
            a.Combine(b);
            if (first)
                box = a;
            else
                box.Combine(a);
            first = false;
        }
        const float grow = 2.0f * margin_m;
        box.lowerBound -= b2Vec2(grow, grow);
        box.upperBound += b2Vec2(grow, grow);
        collector.fixtures.clear();
        world_.QueryAABB(&collector, box);
        std::vector<Candidate> cands;
        for (const b2Fixture* f : collector.fixtures) {
            if (f->GetBody() == body.body_ || f->IsSensor()) continue;
            const Slot* slot = CollisionObject2D::slot_of(f);
            if (!blocks(body, *slot->owner)) continue;
            cands.push_back({f, slot, slot->owner->get_serial(), piece_index(*slot, f)});
        }
        std::sort(cands.begin(), cands.end());
        return cands;
    };

    // 1. Recovery: push out of anything nearer than the margin, in a fixed order.
    b2Vec2 recovered{0.0f, 0.0f};
    KinematicCollision2D recovery;
    bool recovered_any = false;
    float deepest = 0.0f;
    {
        std::vector<Candidate> cands = gather({0.0f, 0.0f});
        // A push out of one collider can lead into another, so the passes repeat until one moves
        // nothing or the limit is reached. Each push shifts xf for the pairs after it, which makes
        // the result depend on the order of cands; that is why the order is fixed.
        for (int pass = 0; pass < MAX_RECOVERY_PASSES && !cands.empty(); ++pass) {
            bool moved = false;
            for (const Candidate& c : cands) {
                const b2Transform& xc = c.fixture->GetBody()->GetTransform();
                for (const b2Fixture* f : mine) {
                    b2Vec2 n;
                    float depth;
                    if (!collision_geometry::penetration(*c.fixture->GetShape(), xc, *f->GetShape(), xf,
                                                         margin_m, n, depth) ||
                        depth <= tolerance)
                        continue;
                    xf.p += depth * n;
                    recovered += depth * n;
                    moved = true;
                    // All pushes are applied, but only the deepest one is described.
                    if (!recovered_any || depth > deepest) {
                        deepest = depth;
                        recovery.normal = {n.x, n.y};
                        // depth counts from the edge of the margin, so taking the margin off
                        // leaves the real overlap. It is negative for a body that was merely near:
                        // 0.001 m with a margin of 0.0025 m gives -0.048 px.
                        recovery.depth = m_to_px(depth - margin_m);
                        recovery.position = from_b2(xf.p);
                        recovery.collider = c.slot->owner;
                        recovery.collider_id = c.slot->owner->get_owner_id();
                        recovery.collider_shape = c.slot->index;
                        recovery.collider_velocity = velocity_of(*c.slot->owner);
                    }
                    recovered_any = true;
                }
            }
            if (!moved) break;
        }
    }

    // 2. Sweep: the earliest blocking contact over all pairs; ties keep the first in the fixed order.
    std::vector<Candidate> cands = gather(motion_m);
    bool hit = false;
    collision_geometry::CastHit best;
    const Candidate* best_cand = nullptr;
    for (const Candidate& c : cands) {
        const b2Transform& xc = c.fixture->GetBody()->GetTransform();
        for (const b2Fixture* f : mine) {
            collision_geometry::CastHit h;
            if (!collision_geometry::cast(*c.fixture->GetShape(), xc, *f->GetShape(), xf, motion_m, margin_m,
                                          h))
                continue;
            if (!hit || h.t < best.t) {
                best = h;
                // Points into cands, which must stay unchanged until the result is read below.
                best_cand = &c;
                hit = true;
            }
        }
    }

    const Vector2 pushed = from_b2(recovered);
    if (!hit) {
        out.travel = pushed + motion;
        // A push is reported only when the sweep met nothing; a contact in the sweep takes
        // precedence. recovery has no travel of its own, so it is filled in before it replaces
        // out.
        if (recovery_as_collision && recovered_any) {
            recovery.travel = out.travel;
            out = recovery;
            return true;
        }
        return false;
    }
    const float t = std::clamp(best.t, 0.0f, 1.0f);
    // The push counts as travel but not as motion: with motion (0, 100) and contact at 0.3, travel
    // is the push plus (0, 30) and the remainder is (0, 70).
    out.travel = pushed + motion * t;
    out.remainder = motion * (1.0f - t);
    out.position = from_b2(best.point);
    out.normal = Vector2{best.normal.x, best.normal.y}.normalized();
    out.collider = best_cand->slot->owner;
    out.collider_id = out.collider->get_owner_id();
    out.collider_shape = best_cand->slot->index;
    out.collider_velocity = velocity_of(*out.collider);
    return true;
}

}  // namespace qrv
