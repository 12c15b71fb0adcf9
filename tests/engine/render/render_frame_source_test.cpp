#include "engine/render/render_frame_source.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/null_render_device.h"
#include "engine/render/polygon2d.h"
#include "engine/render/sub_viewport.h"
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

TEST(FramePacer, AFrameLastsOneRefreshOrTheCapWhicheverIsLonger) {
    struct Case {
        double refresh;
        bool pacing;
        int32_t max_fps;
        double budget;
    } cases[] = {
        {60.0, true, 0, 1.0 / 60.0},
        {144.0, true, 0, 1.0 / 144.0},
        {0.0, true, 0, 1.0 / 60.0},  // unknown display: 60 Hz
        {-5.0, true, 0, 1.0 / 60.0},
        {std::nan(""), true, 0, 1.0 / 60.0},
        {60.0, true, 30, 1.0 / 30.0},   // a cap below the refresh still applies
        {60.0, true, 240, 1.0 / 60.0},  // one above it does not make frames come faster
        {60.0, false, 0, 0.0},          // lifted: as fast as it comes
        {60.0, false, 30, 1.0 / 30.0},
        {60.0, true, 5000, 1.0 / 60.0},  // the cap is clamped to 1000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.refresh << " Hz, pacing " << c.pacing << ", cap " << c.max_fps);
        FramePacer pacer;
        pacer.set_refresh_rate(c.refresh);
        pacer.set_pacing(c.pacing);
        pacer.set_max_fps(c.max_fps);
        EXPECT_DOUBLE_EQ(pacer.get_frame_budget(), c.budget);
    }
    FramePacer pacer;
    EXPECT_NEAR(pacer.get_sleep(0.010), 1.0 / 60.0 - 0.010, 1e-12);  // a swap that did not wait
    EXPECT_EQ(pacer.get_sleep(0.020), 0.0);                          // one that waited a whole refresh
    EXPECT_NEAR(pacer.get_sleep(-1.0), 1.0 / 60.0, 1e-12);
    EXPECT_EQ(pacer.get_sleep(std::nan("")), 0.0);
}

TEST(Renderer, AnUnchangedPictureIsNotDrawnOrShownAgain) {
    SceneTree tree(std::make_unique<Viewport>("root"));
    Viewport* root = tree.get_root()->as_viewport();
    root->set_size({64, 64});
    auto* shape = root->add_child(std::make_unique<Polygon2D>());
    shape->set_polygon({{0, 0}, {20, 0}, {20, 20}});
    Renderer renderer(std::make_unique<NullRenderDevice>(), nullptr);
    auto drew = [&] { return renderer.draw_frame_if_changed(*root); };
    EXPECT_TRUE(drew());
    EXPECT_FALSE(drew());
    EXPECT_EQ(renderer.get_frame_stats().draw_calls, 0u);
    shape->set_color(Color(1, 0, 0));  // a changed colour
    EXPECT_TRUE(drew());
    EXPECT_FALSE(drew());
    shape->set_position({3, 0});  // a moved item
    EXPECT_TRUE(drew());
    root->set_size({80, 64});
    EXPECT_TRUE(drew());
    EXPECT_FALSE(drew());
    renderer.force_redraw();
    EXPECT_TRUE(drew());
    // draw_frame always draws.
    renderer.draw_frame(*root);
    EXPECT_GT(renderer.get_frame_stats().draw_calls, 0u);

    // An offscreen view that draws every frame may change what the window shows through it.
    auto* view = root->add_child(std::make_unique<SubViewport>());
    view->set_size({8, 8});
    view->set_update_mode(SubViewport::UpdateMode::ALWAYS);
    EXPECT_TRUE(drew());
    EXPECT_TRUE(drew());
}
