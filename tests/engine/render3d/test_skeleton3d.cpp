#include <gtest/gtest.h>

#include <numbers>

#include "engine/render3d/bone_attachment3d.h"
#include "engine/render3d/gltf_loader.h"
#include "engine/render3d/mesh_instance3d.h"
#include "engine/render3d/skeleton3d.h"
#include "engine/render3d/standard_material3d.h"
#include "test_gltf_fixture.h"
#include "near.h"

namespace qrv {
namespace {

constexpr float HALF_PI = std::numbers::pi_v<float> / 2;

using qrv::testing_support::near;

// Root at the origin, Arm 1 m up, Hand 1 m further.
std::unique_ptr<Skeleton3D> chain() {
    auto s = std::make_unique<Skeleton3D>("Skeleton3D");
    EXPECT_EQ(s->add_bone("Root", -1, {}), 0);
    EXPECT_EQ(s->add_bone("Arm", 0, Transform3D({}, {0, 1, 0})), 1);
    EXPECT_EQ(s->add_bone("Hand", 1, Transform3D({}, {0, 1, 0})), 2);
    return s;
}

TEST(Skeleton3D, BonesRefuseBadParentsAndNames) {
    auto s = chain();
    EXPECT_EQ(s->add_bone("Arm", 0, {}), -1);
    EXPECT_EQ(s->add_bone("Late", 7, {}), -1);
    EXPECT_EQ(s->add_bone("", -1, {}), -1);
    EXPECT_EQ(s->add_bone("Nan", -1, Transform3D({}, {NAN, 0, 0})), -1);
    EXPECT_EQ(s->find_bone("Hand"), 2);
    EXPECT_EQ(s->find_bone("Foot"), -1);
}

TEST(Skeleton3D, GlobalPosesFollowParentsAndResetToRest) {
    auto s = chain();
    s->set_bone_pose_rotation(1, Quaternion({0, 0, 1}, HALF_PI));
    // Arm turns 90° about z: the hand swings from +y to −x.
    EXPECT_TRUE(near(s->get_bone_global_pose(2).origin, {-1, 1, 0}));
    // Putting the hand at a skeleton-space place goes through the parent's pose.
    s->set_bone_global_pose(2, Transform3D({}, {-2, 1, 0}));
    EXPECT_TRUE(near(s->get_bone_pose_position(2), {0, 2, 0}));
    EXPECT_TRUE(near(s->get_bone_global_pose(2).origin, {-2, 1, 0}));
    s->reset_bone_poses();
    EXPECT_TRUE(near(s->get_bone_global_pose(2).origin, {0, 2, 0}));
    EXPECT_TRUE(s->get_bone_pose_rotation(1).is_equal_approx(Quaternion{}));
}

TEST(Skeleton3D, GlobalPoseOverrideWeightsPersistenceAndClearing) {
    auto s = chain();
    const Transform3D moved({}, {3, 1, 0});
    s->set_bone_global_pose_override(1, moved, 1.0f, true);
    EXPECT_TRUE(near(s->get_bone_global_pose(1).origin, {3, 1, 0}));
    EXPECT_TRUE(near(s->get_bone_global_pose(2).origin, {3, 2, 0}));  // the child follows
    EXPECT_TRUE(near(s->get_bone_global_pose_no_override(1).origin, {0, 1, 0}));
    s->set_bone_global_pose_override(1, moved, 0.5f, true);
    EXPECT_TRUE(near(s->get_bone_global_pose(1).origin, {1.5f, 1, 0}));
    // Weight 0 clears it.
    s->set_bone_global_pose_override(1, moved, 0.0f, true);
    EXPECT_TRUE(near(s->get_bone_global_pose(1).origin, {0, 1, 0}));
    // A one-shot override lasts for one update.
    s->set_bone_global_pose_override(1, moved, 1.0f, false);
    EXPECT_TRUE(near(s->get_bone_global_pose(1).origin, {3, 1, 0}));
    s->set_bone_pose_position(0, {0, 0, 0});  // any change updates again
    EXPECT_TRUE(near(s->get_bone_global_pose(1).origin, {0, 1, 0}));
    s->set_bone_global_pose_override(1, moved, 1.0f, true);
    s->clear_bones_global_pose_override();
    EXPECT_TRUE(near(s->get_bone_global_pose(1).origin, {0, 1, 0}));
}

TEST(Skeleton3D, AttachmentFollowsItsBone) {
    auto s = chain();
    auto* a = s->make_child<BoneAttachment3D>("Socket");
    a->set_bone_name("Hand");
    auto* prop = a->make_child<Node3D>("Prop");
    prop->set_position({0, 0, 0.5f});
    s->set_bone_pose_rotation(1, Quaternion({0, 0, 1}, HALF_PI));
    s->force_update_all_bone_transforms();
    EXPECT_EQ(a->get_bone_idx(), 2);
    EXPECT_TRUE(near(prop->get_global_transform().origin, {-1, 1, 0.5f}));
}

TEST(MeshSkinning, BentArmPutsVerticesWhereTheWeightsSay) {
    for (bool eight : {false, true}) {
        SCOPED_TRACE(eight ? "8 weights" : "4 weights");
        GltfLoader::Result r = GltfLoader::load_bytes(test::two_bone_gltf(true, eight), "m.glb");
        ASSERT_TRUE(r.ok()) << r.error;
        std::unique_ptr<Node3D> root = r.scene->instantiate();
        auto* body = dynamic_cast<MeshInstance3D*>(root->find_child("Body"));
        auto* skeleton = dynamic_cast<Skeleton3D*>(root->find_child("Skeleton3D"));
        ASSERT_EQ(body->get_mesh()->get_surface(0).influences, eight ? 8 : 4);
        skeleton->set_bone_pose_rotation(1, Quaternion({0, 0, 1}, HALF_PI));
        std::vector<Vector3> p, n;
        body->get_deformed_surface(0, p, n);
        ASSERT_EQ(p.size(), 6u);
        // Row 0 on Root: unmoved.
        EXPECT_TRUE(near(p[0], {-0.1f, 0, 0}));
        // Row 2 (x ±0.1 at y 2) fully on Arm: turned about (0, 1, 0) by 90°.
        EXPECT_TRUE(near(p[4], {-1, 0.9f, 0}));
        EXPECT_TRUE(near(p[5], {-1, 1.1f, 0}));
        // Row 1 half on each: the mean of the unmoved and the turned place.
        EXPECT_TRUE(near(p[2], (Vector3{-0.1f, 1, 0} + Vector3{0, 0.9f, 0}) * 0.5f));
        // The blend shape pushes every vertex 0.5 m along z, before skinning.
        body->set_blend_shape_value(body->find_blend_shape_by_name("Lean"), 1.0f);
        body->get_deformed_surface(0, p, n);
        EXPECT_TRUE(near(p[0], {-0.1f, 0, 0.5f}));
        EXPECT_TRUE(near(p[4], {-1, 0.9f, 0.5f}));
    }
}

}  // namespace
}  // namespace qrv

namespace qrv {
namespace {

TEST(MeshInstance3D, BodyFittedOntoAnotherModelFollowsThatSkeleton) {
    GltfLoader::Result r = GltfLoader::load_bytes(test::two_bone_gltf(), "m.glb");
    ASSERT_TRUE(r.ok()) << r.error;
    std::unique_ptr<Node3D> model = r.scene->instantiate();
    std::unique_ptr<Node3D> asset = r.scene->instantiate();
    auto* target = dynamic_cast<MeshInstance3D*>(model->find_child("Body"));
    auto* source = dynamic_cast<MeshInstance3D*>(asset->find_child("Body"));
    auto* skeleton = dynamic_cast<Skeleton3D*>(model->find_child("Skeleton3D"));
    // The asset's mesh data and skin go to the model's mesh, and a piece of the asset is moved
    // under it and bound to the model's skeleton.
    auto swapped = ArrayMesh::create();
    ArrayMesh::Surface s = source->get_mesh()->get_surface(0);
    for (Vector3& v : s.vertices) v.z += 0.25f;
    swapped->add_blend_shape("Lean");
    ASSERT_TRUE(swapped->add_surface(std::move(s)));
    target->set_mesh(swapped);
    target->set_skin(source->get_skin());
    auto piece = std::make_unique<MeshInstance3D>("Piece");
    piece->set_mesh(source->get_mesh());
    piece->set_skin(source->get_skin());
    auto* moved = target->add_child(std::move(piece));
    moved->set_skeleton_path("../../Skeleton3D");
    ASSERT_EQ(moved->get_skeleton(), skeleton);
    asset.reset();  // the rest of the asset goes
    skeleton->set_bone_pose_rotation(1, Quaternion({0, 0, 1}, HALF_PI));
    std::vector<Vector3> p, n;
    target->get_deformed_surface(0, p, n);
    EXPECT_TRUE(near(p[4], {-1, 0.9f, 0.25f}));
    moved->get_deformed_surface(0, p, n);
    EXPECT_TRUE(near(p[4], {-1, 0.9f, 0}));
    // Override materials win over the mesh's own, per surface.
    auto red = target->get_active_material(0);
    auto blue = std::make_shared<StandardMaterial3D>(Color(0, 0, 1));
    target->set_surface_override_material(0, blue);
    EXPECT_EQ(target->get_active_material(0), blue);
    target->set_surface_override_material(0, nullptr);
    EXPECT_EQ(target->get_active_material(0), red);
    target->set_surface_override_material(5, blue);  // no such surface: ignored
    EXPECT_EQ(target->get_surface_override_material(5), nullptr);
}

}  // namespace
}  // namespace qrv
