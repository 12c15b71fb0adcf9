/*
 * Gives each canvas world an id from one process-wide counter and keeps its viewport list in order
 * of entry, without duplicates.
 */
#include "engine/render/canvas_world2d.h"

#include <algorithm>
#include <atomic>

namespace qrv {

namespace {
std::atomic<uint64_t> next_world_rid{1};
}

CanvasWorld2D::CanvasWorld2D() : rid_(next_world_rid.fetch_add(1, std::memory_order_relaxed)) {}

void CanvasWorld2D::add_viewport(ObjectId id) {
    if (std::find(viewports_.begin(), viewports_.end(), id) == viewports_.end()) viewports_.push_back(id);
}

void CanvasWorld2D::remove_viewport(ObjectId id) {
    std::erase(viewports_, id);
}

}  // namespace qrv
