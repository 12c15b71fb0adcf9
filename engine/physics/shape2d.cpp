#include "engine/physics/shape2d.h"

#include "engine/physics/collision_object2d.h"

namespace qrv {

Shape2D::~Shape2D() = default;

void Shape2D::emit_changed() {
    // Copy: a user may drop the shape while rebuilding.
    std::vector<CollisionObject2D*> users = users_;
    for (CollisionObject2D* user : users)
        user->on_shape_changed(this);
}

}  // namespace qrv
