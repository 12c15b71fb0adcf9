/*
 * Opens one scene, steps it frame by frame and saves the last picture as a PNG. The renderer comes
 * from the game's service slot or is made headless and put there. It has to be in place before the
 * scene starts, and the capture comes after the last drawn frame.
 */
#include "engine/render/screenshot.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"

namespace qrv {

int run_screenshot(Game& game, std::string_view scene_id, int64_t frames, const std::string& path,
                   Vector2i size) {
    Viewport* root = game.tree().get_root()->as_viewport();
    if (!root) {
        log_error("Screenshot: the tree's root is not a viewport");
        return 2;
    }
    Renderer* renderer = game.service<Renderer>();
    if (!renderer) {
        Renderer::Options o;
        o.headless = true;
        o.window.size = size;
        o.window.title = "Quorvel screenshot";
        renderer = game.set_service(Renderer::create(o));
    }
    if (renderer->is_null()) root->set_size(size);
    if (!game.start(scene_id)) {
        // A string_view need not end in a null, so the length is passed with the pointer.
        log_error("Screenshot: could not open scene \"%.*s\"", int(scene_id.size()), scene_id.data());
        return 1;
    }
    // Zero or negative counts become 1, so the loop draws before the capture unless a quit was
    // already requested.
    frames = std::clamp<int64_t>(frames, 1, 1000000);
    for (int64_t i = 0; i < frames && !game.is_quit_requested(); ++i) {
        game.iterate(1.0 / 60.0);
        renderer->draw_frame(*root);
    }
    Image picture = renderer->capture_screen();
    if (renderer->is_null())
        log_warning("Screenshot: no GL context, the picture shows only the clear colour");
    if (picture.is_empty() || !picture.save_png(path)) {
        log_error("Screenshot: could not write %s", path.c_str());
        return 3;
    }
    log_info("Screenshot of \"%.*s\" after %lld frames: %s", int(scene_id.size()), scene_id.data(),
             static_cast<long long>(frames), path.c_str());
    return 0;
}

}  // namespace qrv
