#pragma once
#include "engine/physics/physics_body2d.h"

namespace qrv {

// Scenery: never moves by itself. Any mix of shapes, including segment lists and concave outlines.
class StaticBody2D : public PhysicsBody2D {
  public:
    StaticBody2D() : PhysicsBody2D(Kind::STATIC) {}
    ~StaticBody2D() override;
    std::string_view get_class() const override { return "StaticBody2D"; }
};

}  // namespace qrv
