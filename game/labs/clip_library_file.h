#pragma once
// The animation lab's clip library file: one JSON document of plain data, versioned, holding every
// clip of one skin's library with its tracks and keys.
//
//   {"format": "quorvel_clip_library", "version": 1, "clips": [
//     {"id": "idle", "length": 1.2, "loop": "linear", "step": 0.0333…, "tracks": [
//       {"path": "Skeleton/Root:position", "interpolation": "linear", "update": "continuous",
//        "enabled": true, "loop_wrap": true, "keys": [[time, x, y], …]},
//       {"path": "Skeleton/Root:rotation_degrees", …, "keys": [[time, degrees], …]}, …]}, …]}
//
// A key may carry its transition as one more number (written only when it is not 1). The reader
// accepts a document only whole: within the size and count limits below, every clip with exactly the
// rig's thirty tracks on their bones in joint order, the kinds and settings it knows, at least one
// key a track and as many keys on a joint's two tracks at the same times, every number finite. So an
// accepted library can drive the rig as it stands, whoever wrote the file.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "game/rig/clip_library.h"

namespace qrv::labs {

class ClipLibraryFile {
  public:
    ClipLibraryFile() = delete;

    static constexpr std::string_view EXTENSION = ".json";
    static constexpr std::string_view FORMAT = "quorvel_clip_library";
    static constexpr int64_t VERSION = 1;
    static constexpr size_t MAX_BYTES = 4u << 20;
    static constexpr size_t MAX_CLIPS = 256;
    static constexpr size_t MAX_ID_LENGTH = 64;
    static constexpr size_t MAX_KEYS = 4096;

    // An id a file may hold: 1 to 64 ASCII letters, digits, '_' or '-'.
    static bool plain_id(std::string_view id);

    // The document of a library; empty when the library cannot be written as one that reads back
    // (an id that is not plain, a non-finite number, a value of another kind, over a limit).
    static std::string encode(const rig::ClipLibrary& library);
    // The library of a document; none unless every check holds.
    static std::optional<rig::ClipLibrary> decode(std::string_view text);
};

}  // namespace qrv::labs
