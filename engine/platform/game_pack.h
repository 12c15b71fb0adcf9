#pragma once
// The game pack: the game's whole content in one zip file, mounted over the packaged content so its
// files replace those of the same path. Its first four bytes are the zip local-header signature.
//
// Packs are built deterministically (entries sorted by path, fixed time stamps, no extra fields), so
// the same folder always gives the same bytes and the same SHA-256.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/io/files.h"

namespace qrv {

class GamePack {
  public:
    static constexpr std::array<uint8_t, 4> SIGNATURE = {0x50, 0x4b, 0x03, 0x04};  // "PK\3\4"
    // The largest pack the update service accepts.
    static constexpr uint64_t MAX_PACK_SIZE = 536870912;

    struct Built {
        FileStatus status;
        uint64_t size_bytes = 0;
        std::string sha256;  // lower-case hexadecimal
        size_t files = 0;
        bool ok() const { return status.ok(); }
    };

    GamePack() = delete;

    // Packs every file below `folder` (paths relative to it, '/'-separated) into `pack`, written
    // under the name with ".next" added and then renamed over it. Hidden files and folders (names
    // starting with '.', such as build stamps) are left out. Refused: a folder with nothing to pack,
    // links (they could pull in files from elsewhere), and a pack above MAX_PACK_SIZE.
    static Built build(const std::filesystem::path& folder, const std::filesystem::path& pack);

    // The file opens and begins with SIGNATURE.
    static bool has_signature(const std::filesystem::path& file);
};

}  // namespace qrv
