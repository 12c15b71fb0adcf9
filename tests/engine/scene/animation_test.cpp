/*
 * Checks keyframe sampling on bare Animation objects first, then playback through an
 * AnimationPlayer that sits in a SceneTree. The sampling tests pass a time straight to the
 * animation, so no tree or frame takes part. The playback tests share a fixture whose animations
 * write metadata on two nodes, and results are read back from that metadata and from a list of
 * signal texts. Playback time advances through process_frame, and each step starts from the state
 * the previous one left, so statement order matters there.
 */
#include "engine/scene/animation.h"

#include <gtest/gtest.h>

#include "engine/scene/animation_player.h"
#include "engine/scene/scene_tree.h"

using namespace qrv;

namespace {

using Interp = Animation::InterpolationType;
using Loop = Animation::LoopMode;

// Length 2; keys 0 at 0.5 s and 10 at 1.5 s.
Animation two_keys(Interp interp, Loop loop, bool wrap = true) {
    // With length 2 the gap across the loop point, from the key at 1.5 s round to the one at 0.5
    // s, is also exactly 1 s.
    Animation a(2.0);
    a.set_loop_mode(loop);
    int t = a.add_track(":value");
    // The later key goes in first on purpose: sampling only gives the expected values if the track
    // orders its keys by time.
    a.track_insert_key(t, 1.5, 10.0);
    a.track_insert_key(t, 0.5, 0.0);
    a.track_set_interpolation_type(t, interp);
    a.track_set_interpolation_loop_wrap(t, wrap);
    return a;
}

}  // namespace

TEST(Animation, ValueTrackSamplingTable) {
    struct Case {
        Interp interp;
        Loop loop;
        bool wrap;
        double time, expect;
    };
    // Looped rows blend across the 1 s gap: 1.75 s is a quarter of the way from 10 to 0, giving
    // 7.5, and 0.25 s is three quarters, giving 2.5. NEAREST holds the key last passed, so 1.49 s
    // still gives 0, and 0.25 s in a loop gives 10 from the previous round. Without wrap the ends
    // are held even though the animation loops.
    const Case cases[] = {
        // Not looping: held before the first and after the last key.
        {Interp::LINEAR, Loop::NONE, true, 0.0, 0.0},
        {Interp::LINEAR, Loop::NONE, true, 1.0, 5.0},
        {Interp::LINEAR, Loop::NONE, true, 1.25, 7.5},
        {Interp::LINEAR, Loop::NONE, true, 1.9, 10.0},
        {Interp::NEAREST, Loop::NONE, true, 0.2, 0.0},
        {Interp::NEAREST, Loop::NONE, true, 1.49, 0.0},
        {Interp::NEAREST, Loop::NONE, true, 1.5, 10.0},
        // Looping: after the last key it blends back towards the first across the loop point.
        {Interp::LINEAR, Loop::LINEAR, true, 1.75, 7.5},
        {Interp::LINEAR, Loop::LINEAR, true, 0.25, 2.5},
        {Interp::LINEAR, Loop::PINGPONG, true, 1.0, 5.0},
        {Interp::NEAREST, Loop::LINEAR, true, 0.25, 10.0},
        {Interp::NEAREST, Loop::LINEAR, true, 1.75, 10.0},
        {Interp::LINEAR, Loop::LINEAR, false, 1.75, 10.0},
        {Interp::LINEAR, Loop::LINEAR, false, 0.25, 0.0},
    };
    for (const Case& c : cases) {
        Animation a = two_keys(c.interp, c.loop, c.wrap);
        EXPECT_DOUBLE_EQ(a.sample_float(0, c.time), c.expect)
            << "interp " << int(c.interp) << " loop " << int(c.loop) << " wrap " << c.wrap << " t " << c.time;
    }
}

TEST(Animation, KeyKindsCurvesAndEditing) {
    Animation a(1.0);
    int pos = a.add_track("Sprite:position");
    a.track_insert_key(pos, 0.0, Vector2(0, 0));
    a.track_insert_key(pos, 1.0, Vector2(10, -4));
    // Each component blends alone: a quarter of 10 is 2.5 and a quarter of -4 is -1.
    EXPECT_EQ(a.sample_vector2(pos, 0.25), Vector2(2.5f, -1.0f));

    int col = a.add_track("Sprite:modulate");
    a.track_insert_key(col, 0.0, Color(1, 1, 1, 1), 2.0);  // ease in (weight t^2)
    a.track_insert_key(col, 1.0, Color(1, 1, 1, 0));
    // The curve of the key that starts the segment applies: 0.5 squared is 0.25, so alpha has
    // dropped by a quarter.
    EXPECT_FLOAT_EQ(a.sample_color(col, 0.5).a, 0.75f);

    int text = a.add_track("Label:text");
    a.track_insert_key(text, 0.0, "one");
    a.track_insert_key(text, 0.5, "two");
    EXPECT_EQ(a.value_track_interpolate(text, 0.49), Variant("one")) << "texts do not blend";
    EXPECT_EQ(a.value_track_interpolate(text, 0.5), Variant("two"));

    int mixed = a.add_track(":frame");
    a.track_insert_key(mixed, 0.0, 0);
    a.track_insert_key(mixed, 1.0, 4);
    // 0.4 of the way from 0 to 4 is 1.6; the result 2 shows rounding to the nearest integer, not
    // truncation.
    EXPECT_EQ(a.value_track_interpolate(mixed, 0.4), Variant(int64_t(2))) << "integers stay integers";
    a.track_insert_key(mixed, 1.0, 4.0);  // same time: replaces
    EXPECT_EQ(a.track_get_key_count(mixed), 2);
    // The pair is now an integer and a float key, and such a mix yields a float.
    EXPECT_EQ(a.value_track_interpolate(mixed, 0.5), Variant(2.0));

    // The lookup returns the last key at or before the time; with the third argument true, a key
    // must lie on the time itself, else -1.
    EXPECT_EQ(a.track_find_key(pos, 0.99), 0);
    EXPECT_EQ(a.track_find_key(pos, 1.0), 1);
    EXPECT_EQ(a.track_find_key(pos, 0.5, true), -1);
    // NaN cannot be ordered among key times, so the insert is refused with -1.
    EXPECT_EQ(a.track_insert_key(pos, NAN, 1.0), -1);
    EXPECT_EQ(a.find_track("Label:text"), text);
    // A track without keys and an index with no track both give nil instead of failing.
    EXPECT_TRUE(a.value_track_interpolate(a.add_track(":empty"), 0.5).is_nil());
    EXPECT_TRUE(a.value_track_interpolate(99, 0.5).is_nil());
}

namespace {

// A parent whose "alpha" metadata the animations drive, with the player as its child.
struct PlayerFixture : ::testing::Test {
    SceneTree tree;
    // Both pointers are borrowed: the tree owns the nodes through the root.
    Node* owner = nullptr;
    AnimationPlayer* player = nullptr;
    std::vector<std::string> events;

    PlayerFixture() {
        owner = tree.get_root()->add_child(std::make_unique<Node>("Owner"));
        owner->set_meta("alpha", 0.0);
        owner->add_child(std::make_unique<Node>("Child"))->set_meta("x", 0.0);
        // Track paths resolve from the player's parent, so the player must hang under Owner for
        // them to reach Owner and Child.
        player = owner->add_child(std::make_unique<AnimationPlayer>());
        player->add_animation("fade", ramp(1.0, Loop::NONE));
        player->add_animation("spin", ramp(1.0, Loop::LINEAR));
        player->add_animation("bounce", ramp(1.0, Loop::PINGPONG));
        // Both signals append to one list, so a single comparison checks which fired, how often
        // and in what order.
        player->animation_finished.connect([this](std::string n) { events.push_back("finished " + n); });
        player->animation_changed.connect(
            [this](std::string a, std::string b) { events.push_back("changed " + a + ">" + b); });
    }
    // alpha 0 -> 1 over `length`, and Child's x 0 -> 100.
    static std::shared_ptr<Animation> ramp(double length, Loop loop) {
        auto a = std::make_shared<Animation>(length);
        a->set_loop_mode(loop);
        // The part before the colon names a node and the rest a property; an empty node part means
        // the player's parent itself.
        int t = a->add_track(":metadata/alpha");
        a->track_insert_key(t, 0.0, 0.0);
        a->track_insert_key(t, length, 1.0);
        int c = a->add_track("Child:metadata/x");
        a->track_insert_key(c, 0.0, 0.0);
        a->track_insert_key(c, length, 100.0);
        return a;
    }
    double alpha() const { return owner->get_meta("alpha").as_float(); }
    double child_x() const { return owner->get_node("Child")->get_meta("x").as_float(); }
};

}  // namespace

TEST_F(PlayerFixture, PlaysToTheEndOnceAndSignalsFinished) {
    // A value other than the start value, so that the write made by play() itself can be seen.
    owner->set_meta("alpha", 0.5);
    player->play("fade");
    EXPECT_DOUBLE_EQ(alpha(), 0.0) << "start values are written at once";
    tree.process_frame(0.25);
    EXPECT_DOUBLE_EQ(alpha(), 0.25);
    EXPECT_DOUBLE_EQ(child_x(), 25.0);
    EXPECT_EQ(player->get_current_animation(), "fade");
    // Five more frames bring the total to 1.5 s, past the 1 s length, so a repeated finished
    // signal would show up in the list.
    for (int i = 0; i < 5; ++i)
        tree.process_frame(0.25);
    EXPECT_DOUBLE_EQ(alpha(), 1.0);
    EXPECT_EQ(events, (std::vector<std::string>{"finished fade"}));
    EXPECT_FALSE(player->is_playing());
    EXPECT_EQ(player->get_current_animation(), "");
    EXPECT_EQ(player->get_assigned_animation(), "fade");

    // Played again after its end it starts over; seek with update writes at once.
    player->play("fade");
    EXPECT_DOUBLE_EQ(alpha(), 0.0);
    player->seek(0.6, true);
    EXPECT_DOUBLE_EQ(alpha(), 0.6);
    // At double speed a 0.1 s frame advances 0.2 s, from 0.6 to 0.8.
    player->set_speed_scale(2.0);
    tree.process_frame(0.1);
    EXPECT_DOUBLE_EQ(alpha(), 0.8);
}

TEST_F(PlayerFixture, LoopingPingPongQueueAndBackwards) {
    player->play("spin");
    for (int i = 0; i < 5; ++i)
        tree.process_frame(0.25);  // 1.25 s: wrapped to 0.25
    EXPECT_DOUBLE_EQ(player->get_current_animation_position(), 0.25);
    EXPECT_DOUBLE_EQ(alpha(), 0.25);
    EXPECT_TRUE(events.empty()) << "a looping animation never finishes";

    // Switching with play() emits neither signal; the comparison after the queued change below
    // relies on it, since the list is not cleared before.
    player->play("bounce");
    tree.process_frame(0.75);
    // On the way back the position is 2 - 1.25 = 0.75.
    tree.process_frame(0.5);  // 1.25 s: reflected to 0.75
    EXPECT_DOUBLE_EQ(alpha(), 0.75);
    tree.process_frame(1.0);  // back down to 0 and up to 0.25
    EXPECT_DOUBLE_EQ(alpha(), 0.25);

    player->play("fade");
    // The queued animation starts when the current one ends, and that hand-over emits changed in
    // place of finished.
    player->queue("spin");
    for (int i = 0; i < 4; ++i)
        tree.process_frame(0.25);
    EXPECT_EQ(events, (std::vector<std::string>{"changed fade>spin"}));
    EXPECT_EQ(player->get_current_animation(), "spin");

    events.clear();
    player->play_backwards("fade");
    EXPECT_DOUBLE_EQ(alpha(), 1.0);
    tree.process_frame(0.25);
    EXPECT_DOUBLE_EQ(alpha(), 0.75);
    // Backwards, the end is position 0; three more quarters reach it and emit finished.
    for (int i = 0; i < 3; ++i)
        tree.process_frame(0.25);
    EXPECT_EQ(events, (std::vector<std::string>{"finished fade"}));
    EXPECT_DOUBLE_EQ(alpha(), 0.0);
}

TEST_F(PlayerFixture, PauseResumeStopAndBoundSetters) {
    // The ramp never yields a negative value, so -1 would mean the setter was not called.
    double bound = -1.0;
    player->bind_track_setter("Child:metadata/x", [&](const Variant& v) { bound = v.as_float(); });
    player->play("fade");
    tree.process_frame(0.5);
    EXPECT_DOUBLE_EQ(bound, 50.0);
    EXPECT_DOUBLE_EQ(child_x(), 0.0) << "the bound setter replaces the property write";
    player->pause();
    tree.process_frame(0.25);
    EXPECT_DOUBLE_EQ(alpha(), 0.5);
    // A paused animation continues from 0.5, whereas one that has ended starts over when played
    // again.
    player->play("fade");  // resumes
    tree.process_frame(0.25);
    EXPECT_DOUBLE_EQ(alpha(), 0.75);
    // Stopping rewinds the position but leaves the last written values on the nodes.
    player->stop();
    EXPECT_DOUBLE_EQ(player->get_current_animation_position(), 0.0);
    tree.process_frame(0.25);
    EXPECT_DOUBLE_EQ(alpha(), 0.75) << "stopped: nothing written";
    player->play("nope");
    EXPECT_FALSE(player->is_playing());
    // The tree pausing stops the player like any pausable node.
    player->play("fade");
    tree.set_pause(true);
    tree.process_frame(0.25);
    // play() has already written the start value 0; an unpaused frame would have moved it to 0.25.
    EXPECT_DOUBLE_EQ(alpha(), 0.0);
}
