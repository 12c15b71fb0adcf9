/*
 * Checks a benchmark soldier by stepping it with simulated frame times and reading its counters of
 * pose and redraw requests. The fixture writes the pose rate into the shared settings, configures
 * an actor under its own holder node, and can then run it for a number of frames. The other tests
 * cover the staggered start values, picture sharing, triangle counting and the swap to simple
 * materials.
 */
#include "game/labs/benchmark_actor.h"

#include <gtest/gtest.h>

#include "engine/render/sub_viewport.h"
#include "engine/render3d/array_mesh.h"
#include "engine/render3d/mesh_instance3d.h"
#include "engine/render3d/node3d.h"
#include "game/models/model_fixture.h"  // IWYU pragma: keep

namespace qrv::labs {
namespace {

class BenchmarkActorTest : public test::ModelSoldierTest {
  protected:
    // The rate goes into the settings before configure, so the new actor starts with it. The
    // setting is shared by the fixture, so each call overwrites the rate of the one before.
    Actor* actor(int index, bool moving, int64_t rate = 16) {
        settings().set_value(shell::Settings::GLOBAL, shell::Settings::ANIMATION_FPS, Variant(rate));
        auto* a = level()->make_child<Node2D>("Holder")->make_child<Actor>();
        a->settings = &settings();
        EXPECT_TRUE(a->configure(index, models::ModelCatalog::BRITISH, moving));
        return a;
    }
    // Clears both counters first, because configure may already have presented a pose. The caller
    // can read redraw_requests for the same frames afterwards.
    static int64_t presents(Actor& a, int frames, double fps) {
        a.pose_requests = 0;
        a.redraw_requests = 0;
        for (int i = 0; i < frames; ++i) a.advance(1.0 / fps);
        return a.pose_requests;
    }
};

TEST_F(BenchmarkActorTest, PresentsByPoseRateAndFrameRate) {
    struct Case {
        int64_t rate;
        double fps;
        int64_t per_second;
    };
    // A rate of 0 presents on each frame, and a rate above the frame rate is held to one pose per
    // frame. At 16 poses and 60 fps, 120 frames must give 32 poses, give or take one.
    for (const Case c : {Case{16, 60, 16}, {0, 60, 60}, {-1, 60, 30}, {16, 10, 10}}) {
        SCOPED_TRACE(std::to_string(c.rate) + " @" + std::to_string(c.fps));
        Actor* a = actor(0, true, c.rate);
        ASSERT_TRUE(a->is_ready());
        EXPECT_EQ(a->animation_fps, c.rate);
        // Over two seconds, so a remainder that lands a hair short of an interval costs one pose at most.
        const int64_t n = presents(*a, int(2 * c.fps), c.fps);
        EXPECT_NEAR(double(n), 2.0 * double(c.per_second), 1.0);
        // A soldier with its own picture redraws on every pose that differs from the last one.
        EXPECT_LE(a->redraw_requests, n);
        EXPECT_GE(double(a->redraw_requests), 0.9 * double(n));
    }
}

TEST_F(BenchmarkActorTest, AStandingSoldierPresentsOnceAndAFollowerNeverRedraws) {
    Actor* still = actor(0, false);
    // This one request comes from configure, as no frame has been advanced yet.
    EXPECT_EQ(still->pose_requests, 1);
    EXPECT_EQ(presents(*still, 60, 60), 0);
    EXPECT_EQ(still->redraw_requests, 0);

    Actor* source = actor(0, true);
    Actor* follower = actor(16, true);
    follower->share_image(*source);
    EXPECT_TRUE(follower->shared_follower);
    EXPECT_EQ(follower->get_texture(), source->render_view->get_texture());
    // One second at 16 poses is 16 requests, less one for a remainder at the end.
    EXPECT_GE(presents(*follower, 60, 60), 15);
    EXPECT_EQ(follower->redraw_requests, 0);
    EXPECT_EQ(follower->render_view->get_update_mode(), SubViewport::UpdateMode::DISABLED);
}

TEST_F(BenchmarkActorTest, StartValuesStaggerTheSoldiers) {
    Actor* first = actor(0, true);
    Actor* seventeenth = actor(16, true);
    Actor* third = actor(2, true);
    EXPECT_DOUBLE_EQ(first->clock, 0.0);
    EXPECT_DOUBLE_EQ(seventeenth->clock, 0.0);
    // Index 2 starts two sixteenths into the 1/16 s pose interval, which is 2/256 s; index 16 is
    // back at zero, while elapsed keeps growing with the index.
    EXPECT_DOUBLE_EQ(third->clock, 2.0 / 256.0);
    EXPECT_NEAR(seventeenth->elapsed - first->elapsed, 16 * 0.137, 1e-12);
}

TEST_F(BenchmarkActorTest, CountsTheTrianglesOfVisibleFirstLayerMeshes) {
    Actor* a = actor(0, true);
    // Rules out an empty model, for which the comparison below would pass as 0 == 0.
    EXPECT_GT(a->triangle_count, 1000);
    EXPECT_EQ(a->triangle_count, Actor::count_triangles(a->actor));

    struct Case {
        const char* name;
        size_t vertices;
        size_t indices;
        bool visible;
        int layer;
        int64_t triangles;
    };
    for (const Case c : {Case{"indexed", 4, 6, true, 1, 2}, {"without indices", 9, 0, true, 1, 3},
                         {"hidden", 9, 0, false, 1, 0}, {"other layer", 9, 0, true, 2, 0}}) {
        SCOPED_TRACE(c.name);
        Node3D root("Root");
        auto* mesh = root.make_child<MeshInstance3D>("Mesh");
        ArrayMesh::Surface s;
        s.vertices.assign(c.vertices, Vector3{});
        // Indices cycle through the vertices: 4 vertices and 6 indices give 0, 1, 2, 3, 0, 1,
        // which count as two triangles. With no indices, 9 vertices count as three.
        for (size_t i = 0; i < c.indices; ++i) s.indices.push_back(uint32_t(i % c.vertices));
        auto data = ArrayMesh::create();
        ASSERT_TRUE(data->add_surface(s));
        mesh->set_mesh(data);
        mesh->set_visible(c.visible);
        mesh->set_layer_mask(1u << (c.layer - 1));
        EXPECT_EQ(Actor::count_triangles(&root), c.triangles);
    }
}

TEST_F(BenchmarkActorTest, SimpleMaterialsKeepTheSurfaceValues) {
    Actor* a = actor(0, true);
    a->use_simple_materials();
    ASSERT_FALSE(a->palette_surfaces.empty());
    const auto& first = a->palette_surfaces.front();
    auto* plain = dynamic_cast<ShaderMaterial3D*>(first.mesh->get_active_material(first.surface).get());
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain, first.material.get());
    EXPECT_NE(plain->get_shader_parameter("base_color"), nullptr);
    EXPECT_EQ(plain->get_shader_parameter("prop"), nullptr);
}

}  // namespace
}  // namespace qrv::labs
