#pragma once
// The pictures the rig, its weapons and its clips are dressed with, read from the game's content
// ("assets/qrv/uk/rifle/enfield_manual_parts.png") and kept for the life of the process, so every
// rig that shows a picture shares one texture and identity tells which picture a sprite shows.
//
// A picture that is missing or cannot be decoded is reported once in the log and replaced by a
// transparent placeholder of PLACEHOLDER_SIZE, so nothing that draws or measures it ever meets a
// null image.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/vector2.h"
#include "engine/render/image.h"
#include "engine/render/image_texture.h"

namespace qrv::rig {

class RigPictures {
  public:
    RigPictures() = delete;

    static constexpr Vector2i PLACEHOLDER_SIZE{16, 16};
    // Pictures larger than this are refused like a broken file.
    static constexpr size_t MAX_FILE_BYTES = size_t(32) << 20;

    // 8-bit RGBA pixels of the picture (never null).
    static std::shared_ptr<const Image> image(std::string_view path);
    // The shared texture of the picture (never null).
    static std::shared_ptr<ImageTexture> texture(std::string_view path);
    // The picture's size in pixels (the placeholder's for a missing one).
    static Vector2i size(std::string_view path);
    // True when the path could not be read and shows the placeholder.
    static bool is_placeholder(std::string_view path);

    // Reads from another content folder from now on (tests); forgets every picture read so far.
    static void set_content_dir(const std::filesystem::path& folder);
    // Back to the game's own content folder; forgets every picture read so far.
    static void reset();
};

}  // namespace qrv::rig
