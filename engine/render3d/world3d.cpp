/*
 * Keeps an ordered list of view ids without duplicates, and drops the ids of freed views when the
 * list is read.
 */
#include "engine/render3d/world3d.h"

#include <algorithm>

namespace qrv {

void World3D::add_view(ObjectId view) {
    if (std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void World3D::remove_view(ObjectId view) {
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}

std::vector<ObjectId> World3D::get_views() {
    views_.erase(std::remove_if(views_.begin(), views_.end(), [](ObjectId id) { return !ObjectDB::is_alive(id); }),
                 views_.end());
    // A copy, so callers may add or remove views while iterating.
    return views_;
}

}  // namespace qrv
