/*
 * Looks overlaps up by address in the area's lists, and leaves the world on destruction.
 */
#include "engine/physics/area2d.h"

#include <algorithm>

namespace qrv {

Area2D::~Area2D() {
    // Must run here, while the lists and signals still exist.
    exit_world();
}

bool Area2D::overlaps_body(const PhysicsBody2D& body) const {
    return std::find(bodies_.begin(), bodies_.end(), &body) != bodies_.end();
}

bool Area2D::overlaps_area(const Area2D& area) const {
    return std::find(areas_.begin(), areas_.end(), &area) != areas_.end();
}

}  // namespace qrv
