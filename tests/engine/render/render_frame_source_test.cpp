#include "engine/render/render_frame_source.h"

#include <gtest/gtest.h>

#include "engine/render/null_render_device.h"
#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/main_loop.h"

using namespace qrv;

TEST(RenderFrameSource, RunsTheTreeThenDrawsEveryFrame) {
    GameOptions o;
    o.make_root = [] { return std::make_unique<Viewport>("root"); };
    Game game(std::move(o));
    game.registry().register_scene("dev/empty", [](Game&) { return std::make_unique<Node>(); });
    ASSERT_TRUE(game.start("dev/empty"));
    Renderer renderer(std::make_unique<NullRenderDevice>(), nullptr);
    std::vector<uint64_t> drawn_after_process;
    game.tree().idle_frame.connect([&] { drawn_after_process.push_back(renderer.get_frame()); });
    RenderFrameSource source(renderer, 3);
    int pumped = 0;
    source.set_event_pump([&](Game&) { ++pumped; });
    EXPECT_EQ(run_main_loop(game, source), 0);
    EXPECT_EQ(renderer.get_frame(), 3u);
    EXPECT_EQ(pumped, 3);
    // Each frame's tree work comes before that frame's picture.
    EXPECT_EQ(drawn_after_process, (std::vector<uint64_t>{0, 1, 2}));

    // A quit asked during a frame ends the loop after it.
    RenderFrameSource endless(renderer);
    endless.set_event_pump([](Game& g) { g.tree().quit(4); });
    EXPECT_EQ(run_main_loop(game, endless), 4);
    EXPECT_EQ(endless.get_frames_run(), 1);
}
