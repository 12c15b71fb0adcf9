#include "engine/render/sub_viewport_container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/input/input.h"
#include "engine/render/camera2d.h"
#include "engine/render/null_render_device.h"
#include "engine/render/renderer.h"
#include "engine/render/sub_viewport.h"
#include "engine/scene/game.h"

using namespace qrv;

namespace {

void expect_near(Vector2 seen, Vector2 want, const char* what) {
    EXPECT_NEAR(seen.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(seen.y, want.y, 1e-3f) << what;
}

// The screen rectangle (buffer pixels) covered by the batches that sample `texture`.
Rect2 drawn_rect_of(const NullRenderDevice::RecordedPass& pass, const Texture2D* texture) {
    Rect2 out;
    bool any = false;
    for (const DrawBatch& b : pass.batches) {
        if (b.texture != texture) continue;
        for (uint32_t i = b.first_index; i < b.first_index + b.index_count; ++i) {
            const CanvasVertex& v = pass.vertices[pass.indices[i]];
            const Vector2 p = pass.transforms[b.state.transform].xform({v.x, v.y});
            out = any ? out.expand(p) : Rect2{p, {}};
            any = true;
        }
    }
    return out;
}

}  // namespace

TEST(SubViewportContainer, ShowsItsViewAndTakesThePointerIntoItsWorld) {
    GameOptions options;
    options.make_root = [] { return std::make_unique<Viewport>("root"); };
    Game game(std::move(options));
    Input* input = game.set_service(std::make_unique<Input>(game.tree()));
    Renderer renderer{std::make_unique<NullRenderDevice>(), nullptr};
    auto& device = static_cast<NullRenderDevice&>(renderer.get_device());

    // A window of 800 × 600 buffer pixels showing 400 × 300 logical ones.
    Viewport* root = game.tree().get_root()->as_viewport();
    root->set_size({800, 600});
    root->set_size_2d_override({400, 300});
    root->set_size_2d_override_stretch(true);
    auto* display = root->make_child<SubViewportContainer>();
    display->set_position({50.0f, 20.0f});
    display->set_scale({0.5f, 0.5f});
    display->set_size({200.0f, 100.0f});
    display->set_stretch(true);
    auto* world = display->make_child<SubViewport>();
    world->set_size_2d_override({100, 50});
    world->set_size_2d_override_stretch(true);
    world->make_child<Camera2D>()->set_position({1000.0f, 1000.0f});
    auto* soldier = world->make_child<Node2D>();
    soldier->set_position({970.0f, 985.0f});
    soldier->set_scale({2.0f, 2.0f});
    auto* elsewhere = root->make_child<SubViewport>();  // shown by no container

    EXPECT_EQ(world->get_size(), Vector2i(200, 100));  // stretched to the container
    for (int i = 0; i < 3; ++i)
        renderer.draw_frame(*root);
    EXPECT_EQ(world->get_render_count(), 3u);  // shown every frame, so drawn every frame
    const NullRenderDevice::RecordedPass* screen = nullptr;
    for (const auto& p : device.recorded())
        if (!p.target) screen = &p;
    ASSERT_NE(screen, nullptr);
    const Rect2 shown = drawn_rect_of(*screen, world->get_texture().get());
    expect_near(shown.position, {100.0f, 40.0f}, "picture's corner");
    expect_near(shown.size, {200.0f, 100.0f}, "picture's size");

    // The pointer at buffer pixel (160, 60): logical (80, 30) in the window, (60, 20) in the container,
    // which is buffer and logical (30, 10) of the world view; its camera shows 950..1050 × 975..1025.
    input->parse_input_event(InputEventMouseMotion::make({160.0f, 60.0f}));
    expect_near(root->get_mouse_position(), {80.0f, 30.0f}, "window");
    expect_near(world->get_mouse_position(), {30.0f, 10.0f}, "world view");
    expect_near(soldier->get_global_mouse_position(), {980.0f, 985.0f}, "in the world");
    expect_near(soldier->get_local_mouse_position(), {5.0f, 0.0f}, "in the soldier");
    expect_near(elsewhere->get_mouse_position(), {80.0f, 30.0f}, "view without a container");

    // A shrunk buffer shows the same world under the same pointer, only coarser.
    display->set_stretch_shrink(2);
    EXPECT_EQ(world->get_size(), Vector2i(100, 50));
    expect_near(soldier->get_global_mouse_position(), {980.0f, 985.0f}, "shrunk");
}
