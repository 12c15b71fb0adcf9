// The march demo: both rows of one marcher always at the same place and on the same walk frame,
// the rig's pose stepping from key to key like the sheet, the toe guides on the drawn toes, and the
// background following the view's size.
#include "game/labs/qrv_march_demo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/render/sprite2d.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "game/labs/direction_guides.h"
#include "game/rig/clips.h"
#include "game/rig/march.h"
#include "game/rig/rifle.h"
#include "game/rig/rig.h"
#include "game/shell/project_theme.h"

using namespace qrv;
using namespace qrv::labs;
using Demo = qrv_march_demo;

namespace {

struct DemoStage {
    Game game{GameOptions{.make_root = [] { return std::make_unique<Viewport>("root"); }}};
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    SceneTree& tree = game.tree();
    Demo* demo = nullptr;
    DemoStage() {
        tree.get_root()->as_viewport()->set_size({1280, 720});
        demo = tree.get_root()->make_child<Demo>();
    }
};

// The bones' local transforms of a rig.
std::vector<Transform2D> pose_of(const rig::Rig& rig) {
    std::vector<Transform2D> out;
    for (rig::Bone* bone : rig.joints) out.push_back(bone->get_transform());
    return out;
}

bool same_pose(const std::vector<Transform2D>& a, const std::vector<Transform2D>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!a[i].x.is_equal_approx(b[i].x, 1e-4f) || !a[i].y.is_equal_approx(b[i].y, 1e-4f) ||
            !a[i].origin.is_equal_approx(b[i].origin, 1e-4f))
            return false;
    return true;
}

// The pose of walk frame f on a rig of its own, from the walk keys with blending.
std::vector<Transform2D> key_pose(int frame) {
    rig::Rig rig;
    rig.assemble(rig::Rig::MANUAL_ENFIELD);
    rig::RigClip clip = rig::Clips::clip(rig, rig::March::DURATION, true, rig::March::keys(rig));
    rig::Clips::sample_pose(rig, clip, frame * rig::March::FRAME_SECONDS);
    return pose_of(rig);
}

// Both rows of every marcher show frame `frame_of(i)` at the same x.
void expect_rows_agree(const Demo& demo, double t) {
    for (int i = 0; i < Demo::COUNT; ++i) {
        SCOPED_TRACE(::testing::Message() << "marcher " << i << " at " << t << " s");
        const int frame = Demo::marcher_frame(i, t);
        EXPECT_EQ(demo.frame_of(i), frame);
        EXPECT_EQ(demo.sheet_sprite(i)->get_texture(), demo.frame_texture(frame));
        EXPECT_FLOAT_EQ(demo.sheet_sprite(i)->get_position().x, Demo::marcher_x(i, t));
        EXPECT_FLOAT_EQ(demo.sheet_sprite(i)->get_position().y, Demo::UPPER_ROW);
        EXPECT_FLOAT_EQ(demo.marcher_rig(i)->get_position().x, Demo::marcher_x(i, t));
        EXPECT_FLOAT_EQ(demo.marcher_rig(i)->get_position().y, Demo::LOWER_ROW);
        const auto& legs = demo.rig_legs(i);
        ASSERT_EQ(legs.size(), 3u);
        for (int f = 0; f < 3; ++f)
            for (ObjectId id : legs[size_t(f)]) {
                auto* piece = ObjectDB::get_as<Sprite2D>(id);
                ASSERT_NE(piece, nullptr);
                EXPECT_EQ(piece->is_visible(), f == frame);
            }
    }
}

TEST(MarchDemo, StartsWithEachMarcherOneFrameOnFromItsNeighbour) {
    DemoStage stage;
    for (int i = 0; i < Demo::COUNT; ++i) {
        EXPECT_FLOAT_EQ(Demo::marcher_x(i, 0), 145.0f * i - 100.0f);
        EXPECT_EQ(Demo::marcher_frame(i, 0), i % 3);
        EXPECT_TRUE(same_pose(pose_of(*stage.demo->marcher_rig(i)), key_pose(i % 3))) << i;
        EXPECT_FLOAT_EQ(stage.demo->marcher_rig(i)->get_scale().x, Demo::ART_SCALE);
        EXPECT_FLOAT_EQ(stage.demo->sheet_sprite(i)->get_scale().x, Demo::ART_SCALE);
        EXPECT_EQ(stage.demo->marcher_rig(i)->rig::Rig::skin(), rig::Rig::MANUAL_ENFIELD);
        EXPECT_FLOAT_EQ(stage.demo->marcher_rig(i)->get_modulate().a, 0.62f);
    }
    expect_rows_agree(*stage.demo, 0);
    for (const rig::RigClip::Track& track : stage.demo->motion().tracks)
        EXPECT_EQ(track.interpolation, rig::RigClip::Interpolation::NEAREST);
    EXPECT_EQ(stage.demo->guide()->get_z_index(), 20);
}

TEST(MarchDemo, FramesStepEveryFifthOfASecondInBothRows) {
    DemoStage stage;
    struct Case {
        double t;
        int first_frame;  // marcher 0's frame
    };
    const Case cases[] = {{0.0, 0},   {0.1, 0},  {0.199, 0}, {0.2 - 1e-7, 1}, {0.2, 1},
                          {0.39, 1},  {0.4, 2},  {0.59, 2},  {0.6, 0},        {0.8, 1},
                          {12.0, 0},  {12.2, 1}};
    for (const Case& c : cases) {
        stage.demo->place_formation(c.t);
        EXPECT_EQ(Demo::marcher_frame(0, c.t), c.first_frame) << c.t;
        expect_rows_agree(*stage.demo, c.t);
        for (int i = 0; i < Demo::COUNT; ++i)
            EXPECT_TRUE(same_pose(pose_of(*stage.demo->marcher_rig(i)), key_pose(stage.demo->frame_of(i))))
                << "marcher " << i << " at " << c.t;
    }
    // Within a frame the rig holds its pose while it moves on.
    stage.demo->place_formation(0.21);
    auto early = pose_of(*stage.demo->marcher_rig(4));
    float early_x = stage.demo->marcher_rig(4)->get_position().x;
    stage.demo->place_formation(0.39);
    EXPECT_TRUE(same_pose(early, pose_of(*stage.demo->marcher_rig(4))));
    EXPECT_NEAR(stage.demo->marcher_rig(4)->get_position().x - early_x, 0.18f * 108.0f, 1e-3f);
}

TEST(MarchDemo, EveryMarcherIsBackHomeAfterOneLoopAndWrapsAtTheEnd) {
    EXPECT_NEAR(Demo::SPACING * 8, 1160.0f, 0);
    const double loop = 1160.0 / 108.0;
    for (int i = 0; i < Demo::COUNT; ++i) {
        float home = 145.0f * i - 100.0f;
        float back = Demo::marcher_x(i, loop);
        // Either side of the wrap point is the same place on the loop.
        float d = std::fmod(std::fabs(back - home), 1160.0f);
        EXPECT_LT(std::min(d, 1160.0f - d), 1e-2f) << i;
    }
    // The last marcher passes the end of the loop and comes back at x = -100.
    const double to_end = (1160.0 - 145.0 * 7) / 108.0;
    EXPECT_NEAR(Demo::marcher_x(7, to_end - 0.001), 1059.9f, 0.05f);
    EXPECT_NEAR(Demo::marcher_x(7, to_end + 0.001), -99.9f, 0.05f);
    // Negative times keep the modulo non-negative.
    EXPECT_NEAR(Demo::marcher_x(0, -1.0), 1160.0f - 108.0f - 100.0f, 1e-3f);
}

TEST(MarchDemo, TheFrameClockAdvancesTheRowsAndTheGuideRedraws) {
    DemoStage stage;
    for (int n = 0; n < 13; ++n) stage.tree.process_frame(1.0 / 60.0);
    // Each frame places the rows at the time so far, then adds the frame time.
    EXPECT_NEAR(stage.demo->elapsed(), 13.0 / 60.0, 1e-9);
    expect_rows_agree(*stage.demo, 12.0 / 60.0);
}

TEST(MarchDemo, ToeGuidesSitOnTheDrawnToesOfEachFrame) {
    DemoStage stage;
    for (double t : {0.0, 0.2, 0.4}) {
        stage.demo->place_formation(t);
        for (int i = 0; i < 3; ++i) {
            const int frame = stage.demo->frame_of(i);
            SCOPED_TRACE(::testing::Message() << "frame " << frame);
            const std::array<Vector2, 2> toes = Demo::toe_offsets(frame);
            auto shapes = DirectionGuides::shapes(*stage.demo->guide(), *stage.demo->marcher_rig(i), toes);
            const Vector2 feet = stage.demo->marcher_rig(i)->get_position();
            const auto& tips = Demo::TOE_TIPS[size_t(frame)];
            auto on_screen = [&](Vector2 sheet) { return feet + (sheet - rig::Rifle::ART_ORIGIN) * Demo::ART_SCALE; };
            // Within an art pixel of the drawn toe (the rig's ankles are measured to whole pixels).
            EXPECT_LT(shapes.toes[1].tip.distance_to(on_screen(tips.near_tip)), Demo::ART_SCALE);
            EXPECT_LT(shapes.toes[0].tip.distance_to(on_screen(tips.far_tip)), Demo::ART_SCALE);
            ASSERT_TRUE(shapes.nose.has_value());
            // Drawn at 3.6, the arrow is 2.8 x 3.6 long.
            EXPECT_NEAR(shapes.nose->nose.distance_to(shapes.nose->tip), 10.08f, 1e-2f);
        }
    }
    // Frames differ in their toes.
    EXPECT_FALSE(Demo::toe_offsets(0)[0].is_equal_approx(Demo::toe_offsets(1)[0]));
    EXPECT_FALSE(Demo::toe_offsets(1)[1].is_equal_approx(Demo::toe_offsets(2)[1]));
}

TEST(MarchDemo, TheBackgroundCoversAViewThatGrows) {
    DemoStage stage;
    Rect2 before = stage.demo->background()->get_draw_bounds();
    EXPECT_GE(before.size.x, 1280.0f);
    EXPECT_GE(before.size.y, 720.0f);
    stage.tree.get_root()->as_viewport()->set_size({1920, 1080});
    Rect2 after = stage.demo->background()->get_draw_bounds();
    EXPECT_GE(after.size.x, 1920.0f);
    EXPECT_GE(after.size.y, 1080.0f);
}

TEST(MarchDemo, OpensByItsSceneId) {
    Game game;
    qrv::shell::ProjectTheme::install(game);
    Demo::register_scene(game.registry());
    std::unique_ptr<Node> scene = game.registry().instantiate("dev/qrv_march_demo", game);
    EXPECT_NE(dynamic_cast<Demo*>(scene.get()), nullptr);
}

}  // namespace
