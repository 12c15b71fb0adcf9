#pragma once
#include "engine/physics/physics_body2d.h"

namespace qrv {

// Scenery: never moves by itself. Any mix of shapes, including segment lists and concave outlines.
class StaticBody2D : public PhysicsBody2D {
  public:
    StaticBody2D() : PhysicsBody2D(Kind::STATIC) {}
    ~StaticBody2D() override;
};

}  // namespace qrv
