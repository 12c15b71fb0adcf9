#pragma once
// A game tree on the null device for the rig art's tests: frames are stepped and drawn by hand, so a
// test can count the canvas's renders.
#include <memory>

#include "engine/render/renderer.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "game/rig/rig_art.h"

namespace qrv::rig::fixtures {

struct ArtStage {
    SceneTree tree{std::make_unique<Viewport>("root")};
    std::unique_ptr<Renderer> renderer;

    explicit ArtStage(std::unique_ptr<Renderer> with = nullptr) : renderer(std::move(with)) {
        if (!renderer) {
            Renderer::Options options;
            options.null_device = true;
            renderer = Renderer::create(options);
        }
        tree.get_root()->as_viewport()->set_size({64, 48});
    }
    Viewport& root() { return *tree.get_root()->as_viewport(); }
    RigArt* add_art(const char* name = "CharacterRig") { return root().make_child<RigArt>(name); }
    // One frame: logic (deferred calls and physics included), then the pictures.
    void frame(int count = 1) {
        for (int i = 0; i < count; ++i) {
            tree.process_frame(1.0 / 60.0);
            renderer->draw_frame(root());
        }
    }
    static uint64_t renders(const RigArt& art) { return art.get_canvas()->get_render_count(); }
};

}  // namespace qrv::rig::fixtures
