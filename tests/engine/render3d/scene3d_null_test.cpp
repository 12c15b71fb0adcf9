// 3D views without GL: cameras, projection and what a picture would draw.
#include <gtest/gtest.h>

#include <numbers>

#include "engine/render3d/cylinder_mesh.h"
#include "engine/render3d/mesh_instance3d.h"
#include "engine/render3d/sphere_mesh.h"
#include "scene3d_fixture.h"

namespace qrv {
namespace {

using test::box_mesh;

class Scene3DNull : public test::NullScene3DTest {};

TEST_F(Scene3DNull, UnprojectKnownPoints) {
    Camera3D* cam = nullptr;
    view({100, 50}, 4.0f, &cam);
    // 4 m across 100 px, so 2 m across 50 px high: 25 px a metre, origin in the middle.
    const Vector2 p = cam->unproject_position({1, 0.5f, 0});
    EXPECT_NEAR(p.x, 75.0f, 1e-3f);
    EXPECT_NEAR(p.y, 12.5f, 1e-3f);
    // A camera 30° above the horizon looking along +x: screen right is +z, the ground toward the
    // camera shows foreshortened by a half.
    const float s3 = std::sqrt(3.0f);
    cam->look_at_from_position(Vector3{-2.5f * s3, 2.5f, 0} + Vector3{0, 0.84f, 0}, {0, 0.84f, 0});
    const Vector2 c = cam->unproject_position({0, 0.84f, 0});
    EXPECT_NEAR(c.x, 50.0f, 1e-3f);
    EXPECT_NEAR(c.y, 25.0f, 1e-3f);
    EXPECT_NEAR(cam->unproject_position({0, 0.84f, 1}).x - c.x, 25.0f, 1e-3f);
    EXPECT_NEAR(cam->unproject_position({-1, 0.84f, 0}).y - c.y, 12.5f, 1e-3f);
    const Basis b = cam->get_camera_transform().basis;
    EXPECT_NEAR(b.get_column(0).z, 1.0f, 1e-5f);  // camera right is world +z
    // Perspective: a point at the centre of the view stays there at any depth.
    cam->set_projection(Camera3D::Projection::PERSPECTIVE);
    cam->look_at_from_position({0, 0, 10}, {0, 0, 0});
    EXPECT_NEAR(cam->unproject_position({0, 0, -20}).x, 50.0f, 1e-3f);
    EXPECT_TRUE(cam->is_position_behind({0, 0, 20}));
}

TEST_F(Scene3DNull, PicturesCountTheirTrianglesAndRenderOnlyOnRequest) {
    SubViewport* v = view({84, 75});
    auto* a = v->make_child<MeshInstance3D>();
    a->set_mesh(box_mesh({1, 1, 1}));
    auto* hidden = v->make_child<MeshInstance3D>();
    hidden->set_mesh(box_mesh({1, 1, 1}));
    hidden->hide();
    frame();
    EXPECT_EQ(renderer_->get_frame_stats().draw_calls, 1u);
    EXPECT_EQ(renderer_->get_frame_stats().primitives, 12u);
    EXPECT_EQ(v->get_render_count(), 1u);
    frame();
    EXPECT_EQ(v->get_render_count(), 1u);
    EXPECT_EQ(renderer_->get_frame_stats().draw_calls, 0u);
    // A view without a camera draws no 3D.
    v->get_node_as<Camera3D>("Camera")->queue_free();
    tree_->process_frame(0.016);
    v->set_update_mode(SubViewport::UpdateMode::ONCE);
    frame();
    EXPECT_EQ(renderer_->get_frame_stats().primitives, 0u);
}

TEST(ProceduralMeshes, CylindersAndSpheresHaveTheirSizeAndSegments) {
    auto c = CylinderMesh::create();
    c->set_top_radius(0.03f);
    c->set_bottom_radius(0.03f);
    c->set_height(0.266f);
    c->set_radial_segments(10);
    c->set_rings(1);
    // 3 rows of side quads between 3 rings of vertices, plus two capped fans.
    EXPECT_EQ(c->get_triangle_count(), size_t(10 * 2 * 2 + 10 * 2));
    Aabb3 box = c->get_aabb();
    EXPECT_NEAR(box.size.y, 0.266f, 1e-6f);
    EXPECT_NEAR(box.size.z, 0.06f, 1e-5f);
    c->set_height(-1.0f);  // refused
    EXPECT_FLOAT_EQ(c->get_height(), 0.266f);
    auto s = SphereMesh::create();
    s->set_radius(0.045f);
    s->set_height(0.11f);
    s->set_radial_segments(8);
    s->set_rings(5);
    box = s->get_aabb();
    EXPECT_NEAR(box.size.y, 0.11f, 1e-5f);
    EXPECT_NEAR(box.size.x, 0.09f, 1e-3f);
    // Pole fans plus quads: 8 + 8 + 2 × 8 × 4.
    EXPECT_EQ(s->get_triangle_count(), size_t(8 + 8 + 2 * 8 * 4));
}

}  // namespace
}  // namespace qrv
