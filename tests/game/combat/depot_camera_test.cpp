/*
 * Checks a camera that eases after a runner, zooms by mouse wheel, keeps its view inside world
 * bounds and gives way to fixed cinematic shots. A zoom request moves a target at once, while the
 * shown zoom follows over the next frames, so several checks read the target without running any.
 * Window points used here assume a 1280 by 720 view, with {640, 360} as its centre.
 */
#include "game/combat/depot_camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "battle_world.h"
#include "engine/scene/input_event.h"

using namespace combat_test;

namespace {

struct CameraWorld : BattleWorld {
    Node2D* runner = battle->make_child<Node2D>("Runner");
    DepotCamera* camera = nullptr;

    explicit CameraWorld(Vector2 runner_at = {1000, 0}) {
        runner->set_position(runner_at);
        auto cam = std::make_unique<DepotCamera>();
        // The path and the runner's position are set before the camera is added, because the tests
        // expect it to have found the runner and to stand on it without a frame being run.
        cam->runner_path = "../Runner";
        camera = battle->add_child(std::move(cam));
    }
    bool wheel(MouseButton button, Vector2 at, float factor = 1.0f) {
        auto event = InputEventMouseButton::make(button, true, at);
        event->factor = factor;
        return game.tree().push_input(event);
    }
};

}  // namespace

TEST(BattleCamera, StartsOnTheRunnerAndFollowsItWithEasing) {
    CameraWorld w;
    EXPECT_EQ(w.camera->get_runner(), w.runner);
    EXPECT_FLOAT_EQ(w.camera->get_current_zoom(), 0.85f);
    // The camera aims 34 above the runner; the same offset gives 66 for a runner at y 100 in the
    // cinematic test.
    EXPECT_EQ(w.camera->get_position(), (Vector2{1000, -34}));
    w.runner->set_position({1100, 0});
    w.frames(1, 0.1);
    float moved = w.camera->get_position().x - 1000.0f;
    // The gap shrinks by exp(-11 * t): after 0.1 s about 66.7 of the 100 px are covered.
    EXPECT_NEAR(moved, 100.0f * (1.0f - std::exp(-1.1f)), 0.01f);
    w.frames(60, 0.1);
    EXPECT_NEAR(w.camera->get_position().x, 1100.0f, 0.01f);
}

TEST(BattleCamera, ZoomTargetIsClampedAndOnlyAChangeIsReported) {
    CameraWorld w;
    int zoomed = 0;
    w.camera->wheel_zoomed.connect([&] { ++zoomed; });
    w.camera->zoom_by(1.5f / 0.85f, {640, 360});
    EXPECT_FLOAT_EQ(w.camera->get_target_zoom(), 1.5f);
    // One notch multiplies the target by 1.12, so 1.5 would become 1.68 and is held at 1.55.
    EXPECT_TRUE(w.wheel(MouseButton::WHEEL_UP, {640, 360}));
    EXPECT_FLOAT_EQ(w.camera->get_target_zoom(), 1.55f);
    EXPECT_EQ(zoomed, 2);
    EXPECT_TRUE(w.wheel(MouseButton::WHEEL_UP, {640, 360}));  // already at the limit
    EXPECT_EQ(zoomed, 2);
    for (int i = 0; i < 20; ++i) w.camera->zoom_by(1.0f / 1.12f, {640, 360});
    EXPECT_FLOAT_EQ(w.camera->get_target_zoom(), 0.82f);
    // A wider ground lowers the floor and the zoom at once.
    w.camera->widen_view(1.25f);
    // No frame has run, so the shown zoom is still 0.85 before this and becomes 0.68, while the
    // floor drops from 0.82 to 0.656.
    EXPECT_FLOAT_EQ(w.camera->get_current_zoom(), 0.85f / 1.25f);
    w.camera->zoom_by(0.1f, {640, 360});
    EXPECT_FLOAT_EQ(w.camera->get_target_zoom(), 0.82f / 1.25f);
    // Other buttons pass on.
    EXPECT_FALSE(w.wheel(MouseButton::LEFT, {640, 360}));
}

TEST(BattleCamera, AnchoredZoomKeepsThePointUnderThePointer) {
    CameraWorld w;
    w.camera->set_runner(nullptr);  // a free view: only the zoom moves it
    Vector2 pointer{1200, 80};      // near the window's corner
    Vector2 world_before = w.camera->world_at(pointer);
    ASSERT_TRUE(w.wheel(MouseButton::WHEEL_UP, pointer, 2.0f));
    EXPECT_NEAR(w.camera->get_target_zoom(), 0.85f * 1.12f * 1.12f, 1e-5f);
    for (int i = 0; i < 30; ++i) {
        w.frames(1, 1.0 / 60.0);
        Vector2 under = w.camera->world_at(pointer);
        EXPECT_NEAR(under.x, world_before.x, 0.05f);
        EXPECT_NEAR(under.y, world_before.y, 0.05f);
    }
    EXPECT_FLOAT_EQ(w.camera->get_current_zoom(), w.camera->get_target_zoom());
}

TEST(BattleCamera, ViewStaysInsideTheBounds) {
    CameraWorld w({-2000, -3000});  // far outside the top-left corner
    Rect2 b = DepotCamera::WORLD_BOUNDS;
    Vector2 half = Vector2{1280, 720} * (0.5f / 0.85f);
    // Half the window at zoom 0.85 covers about 753 by 424 world units, so the centre can come no
    // closer to the corner than that.
    EXPECT_NEAR(w.camera->get_position().x, b.position.x + half.x, 0.01f);
    EXPECT_NEAR(w.camera->get_position().y, b.position.y + half.y, 0.01f);
    // A view larger than the bounds is centred on them.
    w.camera->world_bounds = Rect2(0, 0, 400, 300);
    w.frames(1);
    EXPECT_EQ(w.camera->get_position(), (Vector2{200, 150}));
    // Without a followed object the view stays put, bounded and zoomable.
    w.camera->world_bounds = DepotCamera::WORLD_BOUNDS;
    w.camera->set_runner(nullptr);
    w.camera->set_position({1500, 0});
    w.frames(5);
    EXPECT_EQ(w.camera->get_position(), (Vector2{1500, 0}));
    w.camera->zoom_by(1.12f, {640, 360});
    EXPECT_GT(w.camera->get_target_zoom(), 0.85f);
}

TEST(BattleCamera, CinematicShotHoldsTheViewAndIgnoresZoomInput) {
    CameraWorld w;
    w.camera->zoom_by(1.2f, {640, 360});
    float gameplay = w.camera->get_target_zoom();
    w.camera->begin_cinematic();
    w.camera->show_cinematic({2000, -500}, 1.3f);
    EXPECT_FLOAT_EQ(w.camera->get_current_zoom(), 1.3f);
    EXPECT_EQ(w.camera->get_position(), (Vector2{2000, -500}));
    EXPECT_FALSE(w.wheel(MouseButton::WHEEL_UP, {640, 360}));
    w.camera->zoom_by(1.2f, {640, 360});
    w.runner->set_position({500, 100});
    w.frames(10);
    EXPECT_EQ(w.camera->get_position(), (Vector2{2000, -500}));
    w.camera->end_cinematic();
    // No frame runs after the shot ends: the zoom returns to the target of 0.85 * 1.2 = 1.02 and
    // the view to the runner in one jump.
    EXPECT_FLOAT_EQ(w.camera->get_current_zoom(), gameplay);
    EXPECT_EQ(w.camera->get_position(), (Vector2{500, 66}));
}
