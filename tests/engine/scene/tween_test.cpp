/*
 * Checks the easing curves and the Tween that uses them, mostly by calling custom_step with chosen
 * times, without a tree. A tween plays its steps in order: time left over from one step flows into
 * the next, and a property's start value is read when its own step begins. Tweeners joined in
 * parallel share a step, which lasts as long as its longest member. custom_step returns false once
 * the tween is finished or has nothing left to run. One test lets a SceneTree drive the tweens
 * instead, to check pausing and removal.
 */
#include "engine/scene/tween.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"

using namespace qrv;

namespace {

// writes counts setter calls, which tells "not written" apart from "written with the same value".
struct Target : Node {
    float x = 0.0f;
    Vector2 pos;
    Color color;
    int writes = 0;
    Target() : Node("Target") {}
    std::function<float()> get_x() {
        return [this] { return x; };
    }
    // Like the getter, this captures the node itself, so it may run only while the node lives.
    // That is why the tests pass the node to tween_property along with the accessors.
    std::function<void(const float&)> set_x() {
        return [this](const float& v) {
            x = v;
            ++writes;
        };
    }
};

}  // namespace

TEST(TweenEasing, CurvesAtKnownPoints) {
    using T = TransitionType;
    using E = EaseType;
    struct Case {
        T trans;
        E ease;
        double t, expect;
    };
    // OUT mirrors IN: quad at 0.5 gives 1 - 0.5 * 0.5 = 0.75. The mixed modes play two half-size
    // curves at double speed, so at 0.25 IN_OUT gives 0.25 / 2 = 0.125 and OUT_IN gives 0.75 / 2 =
    // 0.375.
    const Case cases[] = {
        {T::LINEAR, E::IN, 0.25, 0.25},
        {T::LINEAR, E::OUT_IN, 0.7, 0.7},
        {T::QUAD, E::IN, 0.5, 0.25},
        {T::QUAD, E::OUT, 0.5, 0.75},
        {T::QUAD, E::IN_OUT, 0.25, 0.125},
        {T::QUAD, E::OUT_IN, 0.25, 0.375},
        {T::CUBIC, E::IN, 0.5, 0.125},
        {T::CUBIC, E::OUT, 0.5, 0.875},
        {T::SINE, E::IN, 0.5, 1.0 - std::cos(M_PI / 4.0)},
        {T::SINE, E::IN_OUT, 0.5, 0.5},
        {T::EXPO, E::OUT, 0.5, 1.0 - std::pow(2.0, -5.0)},
        {T::BACK, E::IN, 0.5, 0.25 * (2.70158 * 0.5 - 1.70158)},  // dips below the start
        {T::CIRC, E::IN, 0.6, 0.2},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ease(c.trans, c.ease, c.t), c.expect, 1e-9)
            << int(c.trans) << "/" << int(c.ease) << " @" << c.t;

    // Every curve starts at 0 and ends at 1; elastic and back overshoot past the end on the way out.
    double elastic_peak = 0.0, back_peak = 0.0;
    // Walks both enums by number, so it covers all curves only while BACK and OUT_IN are the last
    // values. The ends are compared exactly, as a finished tween has to land on its target, and
    // NaN reads as the start.
    for (int tr = 0; tr <= int(T::BACK); ++tr)
        for (int e = 0; e <= int(E::OUT_IN); ++e) {
            EXPECT_EQ(ease(T(tr), E(e), 0.0), 0.0);
            EXPECT_EQ(ease(T(tr), E(e), 1.0), 1.0);
            EXPECT_EQ(ease(T(tr), E(e), NAN), 0.0);
        }
    // Samples the inside of the curve at 0.01 to 0.99; at the ends it is exactly 0 and 1, so a
    // peak above 1 can only come from there.
    for (int i = 1; i < 100; ++i) {
        elastic_peak = std::max(elastic_peak, ease(T::ELASTIC, E::OUT, i / 100.0));
        back_peak = std::max(back_peak, ease(T::BACK, E::OUT, i / 100.0));
    }
    EXPECT_GT(elastic_peak, 1.05);
    EXPECT_GT(back_peak, 1.05);
}

TEST(Tween, SequenceCarriesLeftoverTimeAndReadsEachStartWhenItBegins) {
    Target n;
    Tween t;
    t.tween_property<float>(&n, n.get_x(), n.set_x(), 10.0f, 1.0);
    t.tween_interval(0.5);
    t.tween_property<float>(&n, n.get_x(), n.set_x(), 20.0f, 1.0);  // starts from 10, not from 0
    t.tween_property<float>(&n, n.get_x(), n.set_x(), 5.0f, 1.0)->from(0.0f);
    t.tween_property<float>(&n, n.get_x(), n.set_x(), 3.0f, 1.0)->as_relative();
    struct Sample {
        double step;
        float x;
    };
    // The steps end at 1, 1.5, 2.5, 3.5 and 4.5 s, and the samples stop at 0.25, 1.25, 1.75, 2.5,
    // 3, 3.5 and 4 s. The second sample crosses from the first move into the interval, and the
    // third from the interval into the next move.
    const Sample samples[] = {
        {0.25, 2.5f},  {1.0, 10.0f}, {0.5, 12.5f},  // 0.25 s into the interval, then 0.25 s into the third
        {0.75, 20.0f}, {0.5, 2.5f},  {0.5, 5.0f},   // the fourth starts from 0
        {0.5, 6.5f},                                // relative: 5 -> 8
    };
    for (const Sample& s : samples) {
        t.custom_step(s.step);
        EXPECT_FLOAT_EQ(n.x, s.x) << "after " << t.get_total_elapsed_time();
    }
    EXPECT_TRUE(t.is_valid());
    int finished = 0;
    t.finished.connect([&] { ++finished; });
    // Only 0.5 s remains. The surplus is ignored: the value stops at 8 and finished is emitted
    // once.
    EXPECT_FALSE(t.custom_step(10.0));
    EXPECT_FLOAT_EQ(n.x, 8.0f);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(t.is_valid());
}

TEST(Tween, ParallelStepsTransitionsAndTypedValues) {
    Target n;
    Tween t;
    // Defaults for the tweeners created afterwards; a tweener can override them, as the vector
    // does below.
    t.set_trans(TransitionType::QUAD)->set_ease(EaseType::IN);
    t.tween_property<float>(&n, n.get_x(), n.set_x(), 100.0f, 1.0);
    // Joins the next tweener to the step of the one before. The colour, added without it, begins a
    // new step once both are done at 2 s.
    t.parallel()
        ->tween_property<Vector2>(
            &n, [&] { return n.pos; }, [&](const Vector2& v) { n.pos = v; }, Vector2(10, -10), 2.0)
        ->set_trans(TransitionType::LINEAR);
    t.tween_method<Color>([&](const Color& c) { n.color = c; }, Color(0, 0, 0, 1), Color(1, 0.5f, 0, 1), 1.0);
    // The float is at half time, 0.5 * 0.5 * 100 = 25. The vector has done 0.5 of its 2 s, a
    // linear quarter.
    t.custom_step(0.5);
    EXPECT_FLOAT_EQ(n.x, 25.0f) << "quad in at half time";
    EXPECT_EQ(n.pos, Vector2(2.5f, -2.5f)) << "its own linear transition";
    t.custom_step(1.0);  // the longer parallel one holds the step: the colour has not started
    EXPECT_FLOAT_EQ(n.x, 100.0f);
    EXPECT_EQ(n.pos, Vector2(7.5f, -7.5f));
    EXPECT_EQ(n.color, Color());
    t.custom_step(1.0);  // 0.5 s finishes the vector, 0.5 s into the colour (quad in: 0.25)
    EXPECT_EQ(n.pos, Vector2(10, -10));
    EXPECT_FLOAT_EQ(n.color.r, 0.25f);
    EXPECT_FLOAT_EQ(n.color.g, 0.125f);

    // set_parallel runs all together until chain() starts a new step.
    Tween p;
    std::vector<std::string> calls;
    p.set_parallel();
    p.tween_callback([&] { calls.push_back("a"); });
    p.tween_interval(1.0);
    p.tween_callback([&] { calls.push_back("b"); });
    p.chain()->tween_callback([&] { calls.push_back("after"); });
    // "b" is called at once although an interval stands before it, because all three share one
    // step. The interval still holds back "after" until 1 s has passed.
    p.custom_step(0.5);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    p.custom_step(0.6);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "after"}));
}

TEST(Tween, LoopsDelaysAndAnEndlessLoopWithoutDuration) {
    Target n;
    Tween t;
    std::vector<std::string> events;
    t.set_loops(3);
    // One pass lasts 1.5 s, delay included. from(0) is what makes the later passes move again:
    // without it they would start at 1, where the first one ended.
    t.tween_property<float>(&n, n.get_x(), n.set_x(), 1.0f, 1.0)->from(0.0f)->set_delay(0.5);
    t.tween_callback([&] { events.push_back("cb"); });
    t.loop_finished.connect([&](int i) { events.push_back("loop " + std::to_string(i)); });
    t.finished.connect([&] { events.push_back("done"); });
    t.custom_step(0.25);
    EXPECT_EQ(n.writes, 0) << "still in the delay";
    t.custom_step(0.5);
    EXPECT_FLOAT_EQ(n.x, 0.25f);
    // A single call runs through all the remaining passes. The last pass emits finished instead of
    // loop_finished, so there is no "loop 3".
    t.custom_step(1.5 * 3);
    EXPECT_EQ(events, (std::vector<std::string>{"cb", "loop 1", "cb", "loop 2", "cb", "done"}));
    EXPECT_FLOAT_EQ(n.x, 1.0f);

    Tween endless;
    int calls = 0;
    // Zero means no end. A callback takes no time, so one custom_step could go round forever; the
    // tween notices this and ends itself after a few passes.
    endless.set_loops(0);
    endless.tween_callback([&] { ++calls; });
    EXPECT_FALSE(endless.custom_step(1.0)) << "stopped instead of hanging";
    EXPECT_LE(calls, 3);
    EXPECT_FALSE(endless.is_valid());
}

TEST(Tween, TargetFreedMidwayStopsWritingAndEmptyTweensAreDropped) {
    auto n = std::make_unique<Target>();
    float last = 0.0f;
    Tween t;
    // The setter writes to a local variable, so a write after the node is gone would still be
    // seen.
    t.tween_property<float>(
        n.get(), n->get_x(), [&](const float& v) { last = v; }, 10.0f, 1.0);
    // Bound to the node as well, so after its death nothing is left to run and the tween ends.
    t.tween_callback([] {}, n.get());
    t.custom_step(0.5);
    EXPECT_FLOAT_EQ(last, 5.0f);
    n.reset();
    EXPECT_FALSE(t.custom_step(1.0));
    EXPECT_FLOAT_EQ(last, 5.0f) << "no write after the target is gone";

    Tween empty;
    EXPECT_FALSE(empty.custom_step(0.1));
}

TEST(Tween, TreeRunsBoundTweensWithTheirNodeAndPauseModes) {
    SceneTree tree;
    auto* n = tree.get_root()->add_child(std::make_unique<Target>());
    // Created through the node, which binds it: it follows the node's pausing and ends with it.
    // Those made by the tree are unbound and go by their own pause mode.
    auto bound = n->create_tween();
    bound->tween_property<float>(n, n->get_x(), n->set_x(), 60.0f, 1.0);
    float unbound_x = 0.0f, always_x = 0.0f, physics_x = 0.0f;
    auto stop = tree.create_tween();
    stop->set_pause_mode(Tween::PauseMode::STOP)
        ->tween_method<float>([&](const float& v) { unbound_x = v; }, 0.0f, 60.0f, 1.0);
    auto always = tree.create_tween();
    always->set_pause_mode(Tween::PauseMode::PROCESS)
        ->tween_method<float>([&](const float& v) { always_x = v; }, 0.0f, 60.0f, 1.0);
    auto physics = tree.create_tween();
    physics->set_process_mode(Tween::ProcessMode::PHYSICS)
        ->tween_method<float>([&](const float& v) { physics_x = v; }, 0.0f, 60.0f, 1.0);

    // Each tween covers 60 units in 1 s, so one frame of 1/60 s is worth 1 unit and the expected
    // values simply count frames.
    for (int i = 0; i < 6; ++i)
        tree.process_frame(1.0 / 60.0);
    EXPECT_NEAR(n->x, 6.0f, 1e-4);
    EXPECT_NEAR(unbound_x, 6.0f, 1e-4);
    EXPECT_NEAR(physics_x, 6.0f, 1e-4);

    tree.set_pause(true);
    for (int i = 0; i < 6; ++i)
        tree.process_frame(1.0 / 60.0);
    EXPECT_NEAR(n->x, 6.0f, 1e-4) << "bound: pauses with its node";
    EXPECT_NEAR(unbound_x, 6.0f, 1e-4);
    EXPECT_NEAR(physics_x, 6.0f, 1e-4);
    EXPECT_NEAR(always_x, 12.0f, 1e-4);
    n->set_process_mode(ProcessMode::ALWAYS);
    tree.process_frame(1.0 / 60.0);
    EXPECT_NEAR(n->x, 7.0f, 1e-4) << "the node runs while paused, so does its tween";
    tree.set_pause(false);

    EXPECT_EQ(tree.get_processed_tweens().size(), 4u);
    // The node goes at the end of the next frame; the frame after that gives the tree a pass in
    // which to drop the tween. The local pointer keeps the object alive, so is_valid can still be
    // asked.
    n->queue_free();
    tree.process_frame(1.0 / 60.0);
    tree.process_frame(1.0 / 60.0);
    EXPECT_FALSE(bound->is_valid()) << "dies with its node";
    EXPECT_EQ(tree.get_processed_tweens().size(), 3u);
    // Killing only ends the tween; it leaves the tree's list when the next frame runs.
    stop->kill();
    tree.process_frame(1.0 / 60.0);
    EXPECT_EQ(tree.get_processed_tweens().size(), 2u);
}

TEST(Tween, PropertyByNameThroughObjectProperties) {
    Node n("N");
    n.set_meta("alpha", 1.0);
    Tween t;
    // No accessors here: the start value 1.0 is read through the property name. After a quarter of
    // the 2 s the value is 1 - 0.25 = 0.75.
    t.tween_property(&n, "metadata/alpha", 0.0, 2.0);
    t.custom_step(0.5);
    EXPECT_DOUBLE_EQ(n.get_meta("alpha").as_float(), 0.75);
    t.custom_step(2.0);
    EXPECT_DOUBLE_EQ(n.get_meta("alpha").as_float(), 0.0);
}
