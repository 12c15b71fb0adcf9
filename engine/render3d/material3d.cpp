/*
 * Gives each material a distinct process-wide id, counting up from 1.
 */
#include "engine/render3d/material3d.h"

#include <atomic>

namespace qrv {

namespace {
std::atomic<uint64_t> next_material_id{1};
}

Material3D::Material3D() : id_(next_material_id.fetch_add(1)) {}

}  // namespace qrv
