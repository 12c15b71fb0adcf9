#pragma once
// A small skinned model written with tinygltf: two bones ("Root" at the origin, "Arm" 1 m up),
// a quad strip weighted to them, one blend shape, a red material and two clips.
#include <cstdint>
#include <vector>

namespace qrv::test {

// as_binary: .glb, else .gltf text with embedded buffers.
std::vector<uint8_t> two_bone_gltf(bool as_binary = true, bool eight_weights = false);

}  // namespace qrv::test
