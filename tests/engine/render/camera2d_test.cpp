/*
 * Checks how a 2D camera turns its position, zoom, offset, limits and rotation into the root
 * viewport's canvas transform and visible world rectangle. The tests build scenes under a 200 x
 * 100 root viewport on the null device, so results are read as numbers from the viewport and not
 * as pixels. Camera setters run first, then usually a drawn frame, then the viewport is queried;
 * some queries come deliberately before a frame. Later tests cover which camera is current,
 * transforms set by hand from draw signals, and what remains once the camera is gone.
 */
#include "engine/render/camera2d.h"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>

#include "canvas_fixture.h"

using namespace qrv;

TEST(Camera2D, PlacesTheWorldOnTheScreen) {
    struct Case {
        const char* name;
        std::function<void(Camera2D&)> setup;
        Vector2 world;
        Vector2 screen;  // in the 200 x 100 view
    };
    const Case cases[] = {
        {"centred on its position",
         [](Camera2D& c) {
             c.set_position({500, 300});
         },
         {500, 300},
         {100, 50}},
        {"zoom above 1 magnifies",
         [](Camera2D& c) {
             c.set_position({500, 300});
             // Distances from the view's centre are multiplied: the point is 10 units right of the
             // camera, so it lands at 100 + 10 * 2 = 120.
             c.set_zoom({2, 2});
         },
         {510, 300},
         {120, 50}},
        {"offset moves the view",
         [](Camera2D& c) {
             c.set_position({500, 300});
             c.set_offset({10, 0});
         },
         {510, 300},
         {100, 50}},
        {"fixed top-left anchor",
         [](Camera2D& c) {
             c.set_anchor_mode(Camera2D::AnchorMode::FIXED_TOP_LEFT);
             c.set_position({30, 40});
         },
         {30, 40},
         {0, 0}},
        {"kept inside the limits",
         [](Camera2D& c) {
             // A 200 x 100 view centred here would span x -80..120 and y 940..1040. The limits
             // push it to 0..200 and 900..1000, which puts world (0, 1000) at the bottom-left
             // corner.
             c.set_position({20, 990});
             c.set_limit_left(0);
             c.set_limit_top(0);
             c.set_limit_right(1000);
             c.set_limit_bottom(1000);
         },
         {0, 1000},
         {0, 100}},
        {"limits narrower than the view: left and top win",
         [](Camera2D& c) {
             c.set_position({500, 500});
             // The limits span only 50 x 10, so both sides cannot be met; the view's top-left
             // corner settles on (400, 480).
             c.set_limit_left(400);
             c.set_limit_right(450);
             c.set_limit_top(480);
             c.set_limit_bottom(490);
         },
         {400, 480},
         {0, 0}},
        {"limits switched off",
         [](Camera2D& c) {
             c.set_position({20, 20});
             c.set_limit_left(0);
             // With the left limit in force the view would start at x = 0 and the point would show
             // at x = 20, not 100.
             c.set_limit_enabled(false);
         },
         {20, 20},
         {100, 50}},
        {"rotation followed when not ignored",
         [](Camera2D& c) {
             // The view turns opposite to the camera: a quarter turn carries (0, 10) to (10, 0)
             // from the centre, hence (110, 50). An ignored rotation would give (100, 60).
             c.set_rotation(std::numbers::pi_v<float> / 2);
             c.set_ignore_rotation(false);
         },
         {0, 10},
         {110, 50}},
        {"bad zoom ignored",
         [](Camera2D& c) {
             c.set_position({500, 300});
             c.set_zoom({0, 2});
             // Neither call may disturb the zoom of 1, so 10 units stay 10 pixels: 100 + 10 = 110.
             c.set_zoom({-1, -1});
         },
         {510, 300},
         {110, 50}},
    };
    for (const Case& k : cases) {
        // A fresh canvas per case keeps limits, zoom and the current camera from leaking into the
        // next one.
        test::NullCanvas c;
        auto* cam = c.root->make_child<Camera2D>();
        k.setup(*cam);
        c.frame();
        const Vector2 got = c.root->get_canvas_transform().xform(k.world);
        EXPECT_TRUE(got.is_equal_approx(k.screen, 1e-4f)) << k.name << ": " << got.x << ", " << got.y;
    }
}

TEST(Camera2D, CurrentCameraAndStretchedViews) {
    test::NullCanvas c;
    auto* first = c.root->make_child<Camera2D>();
    auto* second = c.root->make_child<Camera2D>();
    second->set_position({1000, 0});
    EXPECT_TRUE(first->is_current());  // the first enabled one to enter
    second->make_current();
    EXPECT_TRUE(second->is_current());
    second->set_enabled(false);
    EXPECT_TRUE(first->is_current());
    c.root->remove_child(first);  // freed on return
    // The second camera is still in the tree but disabled, so it does not take over until it is
    // enabled again.
    EXPECT_EQ(c.root->get_camera_2d(), nullptr);
    second->set_enabled(true);
    EXPECT_TRUE(second->is_current());

    // A 100 x 50 logical view stretched over a 200 x 100 buffer: the camera centres on the logical
    // size and the stretch doubles everything on the way to pixels.
    c.root->set_size_2d_override({100, 50});
    c.root->set_size_2d_override_stretch(true);
    c.frame();
    EXPECT_EQ(second->get_screen_center_position(), Vector2(1000, 0));
    EXPECT_EQ(c.root->get_canvas_transform().xform({1000, 0}), Vector2(50, 25));
    const auto* p = c.screen_pass();
    ASSERT_NE(p, nullptr);
    // The canvas transform stops at logical units; this further step doubles (50, 25) to reach
    // buffer pixels.
    EXPECT_EQ(c.root->get_final_transform().xform(Vector2{50, 25}), Vector2(100, 50));
}

TEST(Camera2D, TheVisibleWorldFollowsTheCameraBetweenPictures) {
    test::NullCanvas c;  // a 200 x 100 view
    auto* holder = c.root->make_child<Node2D>();
    auto* cam = holder->make_child<Camera2D>();
    cam->set_position({500, 300});
    // Before any picture, and after moves of the camera or its parent that no picture saw yet.
    EXPECT_EQ(c.root->get_visible_world_rect(), Rect2(400, 250, 200, 100));
    c.frame();
    cam->set_position({600, 300});
    EXPECT_EQ(c.root->get_visible_world_rect(), Rect2(500, 250, 200, 100));
    holder->set_position({0, 100});
    cam->set_zoom({2, 2});
    // The parent's move puts the camera at (600, 400), and zoom 2 halves the visible size to 100 x
    // 50, so the corner is (600 - 50, 400 - 25).
    EXPECT_EQ(c.root->get_visible_world_rect(), Rect2(550, 375, 100, 50));

    // A transform set by hand for one picture holds through it, then the camera's is back.
    const Transform2D snapped = Transform2D::translation({-550, -375});
    Transform2D seen_after;
    // Captured by reference, so clearing it later silences both hooks without disconnecting them.
    bool hand = true;
    c.root->pre_draw.connect([&] {
        if (hand) c.root->set_canvas_transform(snapped);
    });
    // Read inside the signal because the hand-set transform is only promised to last through the
    // picture.
    c.root->post_draw.connect([&] { seen_after = c.root->get_canvas_transform(); });
    c.frame();
    EXPECT_EQ(seen_after, snapped);
    EXPECT_EQ(c.root->get_visible_world_rect(), Rect2(550, 375, 100, 50));
    // Put back by hand after the frame's pictures, the camera still rules between frames.
    c.renderer.frame_post_draw.connect([&] {
        if (hand) c.root->set_canvas_transform(snapped);
    });
    c.frame();
    cam->set_position({700, 300});
    EXPECT_EQ(c.root->get_visible_world_rect(), Rect2(650, 375, 100, 50));
    // Were the hooks still active, they would set the same transform again and hide whether it
    // persists by itself.
    hand = false;
    // Without a camera a hand-set transform stays.
    holder->remove_child(cam);
    c.root->set_canvas_transform(snapped);
    c.frame();
    EXPECT_EQ(c.root->get_canvas_transform(), snapped);
}

TEST(Camera2D, ALeavingCurrentCameraGivesThePlainCanvasBack) {
    test::NullCanvas c;  // a 200 x 100 view
    auto* cam = c.root->make_child<Camera2D>();
    cam->set_position({500, 300});
    cam->make_current();
    c.frame();
    // Proves the camera really moved the view, so the plain values expected below show a reset.
    ASSERT_EQ(c.root->get_visible_world_rect(), Rect2(400, 250, 200, 100));
    cam->queue_free();
    // The queued deletion happens in this tree step, after which cam must not be used. No picture
    // is drawn before the checks, so the reset cannot depend on one.
    c.tree.process_frame(1.0 / 60.0);
    EXPECT_EQ(c.root->get_canvas_transform(), Transform2D());
    EXPECT_EQ(c.root->get_visible_world_rect(), Rect2(0, 0, 200, 100));
}
