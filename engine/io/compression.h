#pragma once
// Block compression of byte arrays (zstd frames). Decompression is given the most it may produce,
// so a small hostile input cannot expand into a large allocation.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qrv {

struct [[nodiscard]] CompressionResult {
    std::vector<uint8_t> bytes;
    std::string error;  // empty when ok()
    bool ok() const { return error.empty(); }
};

// Levels outside zstd's range are clamped to it; 3 is zstd's usual default.
CompressionResult compress_bytes(std::span<const uint8_t> data, int level = 3);

// Fails cleanly, without allocating past max_output, when the frames would expand beyond it;
// also when the input is not zstd data or is cut short. Several frames in a row are joined.
CompressionResult decompress_bytes(std::span<const uint8_t> data, size_t max_output);

}  // namespace qrv
