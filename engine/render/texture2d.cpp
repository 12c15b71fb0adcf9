/*
 * Gives each new texture its id from one process-wide atomic counter.
 */
#include "engine/render/texture2d.h"

#include <atomic>

namespace qrv {

namespace {
std::atomic<uint64_t> next_rid{1};
}

// Relaxed order is enough: only the uniqueness of the number matters.
Texture2D::Texture2D() : rid_(next_rid.fetch_add(1, std::memory_order_relaxed)) {}

}  // namespace qrv
