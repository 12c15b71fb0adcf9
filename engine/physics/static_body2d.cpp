/*
 * Takes the body out of its world before the base destructors run.
 */
#include "engine/physics/static_body2d.h"

namespace qrv {

StaticBody2D::~StaticBody2D() {
    exit_world();
}

}  // namespace qrv
