#pragma once
// Bakes the zombie's sprite atlas from the model soldier: every pose of the layout table in each of
// the eight screen directions, rendered once on a GL device, checked to fit its cell, scaled into it.
// The walk, swing and wait poses lay the zombie's own arm poses over the unarmed walk clip; the
// falls are the shared death fall. It bakes with the pose rate and headgear at their defaults, never
// a developer's own settings, so every machine makes the same atlas.
#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/rect2.h"
#include "engine/core/vector2.h"
#include "engine/render/image.h"

namespace qrv {
class Renderer;
class SceneTree;
}  // namespace qrv

namespace qrv::zombies {

class AtlasBake {
  public:
    static constexpr const char* WALK_CLIP = "unarmed_walk";
    static constexpr Rect2i RENDER_CROP{49, 79, 314, 275};
    static constexpr Vector2i FRAME_SIZE{244, 376};
    static constexpr int SIDE_MARGIN = 84;
    static constexpr int FIT_MARGIN = 2;
    static constexpr int DEFAULT_POSE_RATE = 16;

    enum class Outcome { SAVED, BLANK_OR_CLIPPED, NO_MODEL, SAVE_FAILED };

    struct Result {
        Outcome outcome = Outcome::NO_MODEL;
        int pose = -1;       // the failing pose, for BLANK_OR_CLIPPED
        int direction = -1;  // its direction
        Vector2 anchor;      // the cell's ground anchor
        std::string message;
        int exit_code() const;
        // The one line the tool prints.
        std::string line() const;
    };

    // The crop of the rendered view that becomes a cell; a test narrows it to make figures clip.
    Rect2i crop = RENDER_CROP;
    // How many directions are baked, from 0; a test bakes fewer, the tool all of them.
    int directions = 8;

    // Bakes into `image` (made here) with the tree's root drawn by `renderer`; a level for the model
    // soldier is made under the root and removed again.
    [[nodiscard]] Result bake(SceneTree& tree, Renderer& renderer, Image& image) const;
    // Bakes and writes the atlas to `path` atomically: a failed bake or save keeps the old file.
    [[nodiscard]] Result bake_to(SceneTree& tree, Renderer& renderer, const std::filesystem::path& path) const;
};

}  // namespace qrv::zombies
