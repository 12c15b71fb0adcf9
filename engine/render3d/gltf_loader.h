#pragma once
// Reads glTF 2.0 models (binary .glb or text .gltf with embedded data) into a ModelScene. Every
// number and index from the file is checked before use; a broken file gives an error, never an
// abort, and parts that cannot be used (a non-triangle primitive, a track of a missing node) are
// skipped with a warning. External files referenced by the model are refused: models carry their
// data inside.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render3d/model_scene.h"

namespace qrv {

class Content;

class GltfLoader {
  public:
    struct [[nodiscard]] Result {
        std::shared_ptr<ModelScene> scene;  // null on error
        std::string error;
        std::vector<std::string> warnings;
        bool ok() const { return scene != nullptr; }
    };

    // Files larger than this are refused.
    static constexpr size_t MAX_BYTES = size_t(64) << 20;

    // `name` becomes the instance root's name (and is used in messages).
    [[nodiscard]] static Result load_bytes(std::span<const uint8_t> bytes, std::string_view name);
    [[nodiscard]] static Result load_file(const std::string& path);
    [[nodiscard]] static Result load_from_content(const Content& content, std::string_view path);
};

}  // namespace qrv
