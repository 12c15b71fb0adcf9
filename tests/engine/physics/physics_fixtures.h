/*
 * Builds a physics space without a scene tree and fills it with bodies, so a test can state
 * positions, layers and masks and little else. The wall, character and area helpers append a body
 * to a container and pass it to place, which sets it up completely and then enters it into the
 * shared world. Tests keep the returned references and act on them inside tick, between the
 * opening and the end of a step.
 */
#pragma once
// Small worlds for the physics tests: bodies are owned by the fixture and built in one line each.
#include <deque>
#include <memory>

#include "engine/physics/area2d.h"
#include "engine/physics/character_body2d.h"
#include "engine/physics/circle_shape2d.h"
#include "engine/physics/physics_world2d.h"
#include "engine/physics/rectangle_shape2d.h"
#include "engine/physics/rigid_body2d.h"
#include "engine/physics/static_body2d.h"

namespace qrv::test {

inline constexpr double STEP = 1.0 / 60.0;

struct PhysicsScene {
    // Declared first and so destroyed last: the bodies below are gone before the space they
    // entered.
    PhysicsWorld2D world;
    // A deque keeps references to its elements valid when more are appended at the end, which the
    // returned references depend on. A vector would move its elements as it grew.
    std::deque<StaticBody2D> statics;
    std::deque<CharacterBody2D> characters;
    std::deque<Area2D> areas;
    std::deque<RigidBody2D> rigids;

    template <class Body>
    Body& place(Body& body, std::shared_ptr<Shape2D> shape, Transform2D xform, uint32_t layer, uint32_t mask,
                uint64_t owner) {
        body.add_shape(std::move(shape));
        body.set_global_transform(xform);
        body.set_collision_layer(layer);
        body.set_collision_mask(mask);
        body.set_owner_id(ObjectId{owner});
        // Entering comes last, so the space receives a body with its shape, place and filter
        // already set.
        body.enter_world(world);
        return body;
    }

    StaticBody2D& wall(Vector2 centre, Vector2 size, uint32_t layer = 1, uint32_t mask = 0,
                       uint64_t owner = 0) {
        return place(statics.emplace_back(), std::make_shared<RectangleShape2D>(size),
                     Transform2D::translation(centre), layer, mask, owner);
    }
    StaticBody2D& wall(std::shared_ptr<Shape2D> shape, Transform2D xform, uint32_t layer = 1,
                       uint32_t mask = 0, uint64_t owner = 0) {
        return place(statics.emplace_back(), std::move(shape), xform, layer, mask, owner);
    }
    CharacterBody2D& character(Vector2 at, float radius = 8.0f, uint32_t layer = 2, uint32_t mask = 1,
                               uint64_t owner = 0) {
        return place(characters.emplace_back(), std::make_shared<CircleShape2D>(radius),
                     Transform2D::translation(at), layer, mask, owner);
    }
    CharacterBody2D& character(std::shared_ptr<Shape2D> shape, Vector2 at, uint32_t layer = 2,
                               uint32_t mask = 1) {
        return place(characters.emplace_back(), std::move(shape), Transform2D::translation(at), layer, mask,
                     0);
    }
    Area2D& area(std::shared_ptr<Shape2D> shape, Vector2 at, uint32_t layer, uint32_t mask,
                 uint64_t owner = 0) {
        return place(areas.emplace_back(), std::move(shape), Transform2D::translation(at), layer, mask,
                     owner);
    }

    // One physics step the way the tree runs it: open, move the characters, then step the world.
    template <class Fn>
    void tick(Fn&& during) {
        world.begin_step(STEP);
        during();
        world.step(STEP);
    }
};

}  // namespace qrv::test
