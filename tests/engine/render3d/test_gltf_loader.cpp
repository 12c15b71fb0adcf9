/*
 * Checks that glTF data becomes a usable node tree, that damaged input is reported as an error,
 * and that the imported clips move the bones. Most input comes from the generated two-bone model,
 * whose names, positions and key times are the expected values here. A load gives a result whose
 * scene may be used only after ok() has been checked; instantiate() then builds a tree owned by
 * the caller. Nodes found by name are raw pointers into that tree, so it must outlive them. The
 * playback tests select a clip, seek, and read the pose straight from the skeleton.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render3d/animation_player3d.h"
#include "engine/render3d/bone_attachment3d.h"
#include "engine/render3d/gltf_loader.h"
#include "engine/render3d/mesh_instance3d.h"
#include "engine/render3d/skeleton3d.h"
#include "engine/render3d/standard_material3d.h"
#include "test_gltf_fixture.h"
#include "near.h"

namespace qrv {
namespace {

using qrv::testing_support::near;

// The binary and the text form of the same model must give the same tree.
TEST(GltfLoader, ReadsNamesBonesShapesMaterialsAndClips) {
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "glb" : "gltf");
        const std::vector<uint8_t> bytes = test::two_bone_gltf(binary);
        // The name ends in .glb even for the text bytes, so the format has to be recognised from
        // the content. Its stem also becomes the name of the root, in place of the node name
        // "Model".
        GltfLoader::Result r = GltfLoader::load_bytes(bytes, "dev/two_bone.glb");
        ASSERT_TRUE(r.ok()) << r.error;
        std::unique_ptr<Node3D> root = r.scene->instantiate();
        EXPECT_EQ(root->get_name(), "two_bone");
        auto* body = dynamic_cast<MeshInstance3D*>(root->find_child("Body"));
        ASSERT_NE(body, nullptr);
        auto* skeleton = dynamic_cast<Skeleton3D*>(root->find_child("Skeleton3D"));
        ASSERT_NE(skeleton, nullptr);
        // Only the skin's two joints become bones; Tip, a child of Arm but not a joint, stays a
        // node.
        ASSERT_EQ(skeleton->get_bone_count(), 2);
        EXPECT_EQ(skeleton->find_bone("Arm"), 1);
        EXPECT_EQ(skeleton->get_bone_parent(1), 0);
        EXPECT_TRUE(near(skeleton->get_bone_rest(1).origin, {0, 1, 0}));
        EXPECT_TRUE(near(skeleton->get_bone_global_pose(1).origin, {0, 1, 0}));
        EXPECT_EQ(body->get_skeleton(), skeleton);
        EXPECT_EQ(body->find_blend_shape_by_name("Lean"), 0);
        // Twelve indices at three per triangle.
        EXPECT_EQ(body->get_mesh()->get_triangle_count(), 4u);
        auto mat = std::dynamic_pointer_cast<StandardMaterial3D>(body->get_active_material(0));
        ASSERT_NE(mat, nullptr);
        EXPECT_EQ(mat->name, "Red");
        EXPECT_FLOAT_EQ(mat->albedo_color.g, 0.0f);
        // The plain child of a joint follows the joint through an attachment.
        Node* tip = root->find_child("Tip");
        ASSERT_NE(tip, nullptr);
        ASSERT_NE(dynamic_cast<BoneAttachment3D*>(tip->get_parent()), nullptr);
        // Arm's 1 m plus Tip's own 1 m offset from it.
        EXPECT_TRUE(near(static_cast<Node3D*>(tip)->get_global_transform().origin, {0, 2, 0}));
        auto* player = dynamic_cast<AnimationPlayer3D*>(root->find_child("AnimationPlayer"));
        ASSERT_NE(player, nullptr);
        // The extra parentheses are needed: the preprocessor would otherwise split the macro
        // arguments at the comma inside the braces.
        EXPECT_EQ(player->get_animation_list(), (std::vector<std::string>{"bend", "hop"}));
        EXPECT_DOUBLE_EQ(player->get_animation("bend")->get_length(), 1.0);
        // A clip is as long as its last key time, here 1.25 s, with no rounding to whole seconds.
        EXPECT_DOUBLE_EQ(player->get_animation("hop")->get_length(), 1.25);
    }
}

TEST(GltfLoader, ReadsTextFilesWithEmbeddedData) {
    // The fuzzer's seed: a hand-written .gltf with a data URI buffer.
    GltfLoader::Result r = GltfLoader::load_file(QRV_SOURCE_DIR "/fuzz/seeds/render3d_gltf/two_bone.gltf");
    ASSERT_TRUE(r.ok()) << r.error;
    std::unique_ptr<Node3D> root = r.scene->instantiate();
    auto* body = dynamic_cast<MeshInstance3D*>(root->find_child("Body"));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->find_blend_shape_by_name("Lean"), 0);
    EXPECT_NE(root->find_child("Tip"), nullptr);
    EXPECT_TRUE(dynamic_cast<AnimationPlayer3D*>(root->find_child("AnimationPlayer"))->has_animation("bend"));
}

// Each input is damaged in a different way, and all must end in a failed result with a message.
TEST(GltfLoader, BrokenFilesAreErrorsNotCrashes) {
    const std::vector<uint8_t> good = test::two_bone_gltf(true);
    std::vector<std::vector<uint8_t>> cases;
    cases.push_back({});
    // The magic alone, shorter than the 12-byte header of a binary glTF.
    cases.push_back({'g', 'l', 'T', 'F'});
    // The header survives but the data stops half way, so the length it declares is no longer
    // there.
    cases.push_back(std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2)));
    // The buffer points to a file outside the model's folder; loading from bytes must fail here,
    // not fetch it.
    const std::string text = "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"uri\":\"../../etc/passwd\",\"byteLength\":4}]}";
    cases.push_back({text.begin(), text.end()});
    // Nodes 0 and 1 are each other's child, so following children without a check would never end.
    const std::string loop =
        "{\"asset\":{\"version\":\"2.0\"},\"nodes\":[{\"children\":[1]},{\"children\":[0]}]}";
    cases.push_back({loop.begin(), loop.end()});
    // The accessor claims 100 elements of three components, 300 values, from a view of only 4
    // bytes. Trusting the count would read past the buffer.
    const std::string bad_accessor =
        "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"uri\":\"data:application/octet-stream;base64,AAAAAA==\","
        "\"byteLength\":4}],\"bufferViews\":[{\"buffer\":0,\"byteLength\":4}],\"accessors\":[{\"bufferView\":0,"
        "\"componentType\":5126,\"count\":100,\"type\":\"VEC3\"}],\"meshes\":[{\"primitives\":[{\"attributes\":"
        "{\"POSITION\":0}}]}],\"nodes\":[{\"mesh\":0}],\"scenes\":[{\"nodes\":[0]}]}";
    cases.push_back({bad_accessor.begin(), bad_accessor.end()});
    // The position data is well formed here, one element in 12 bytes; only COLOR_0 is wrong,
    // naming accessor 9 when just accessor 0 exists. An optional attribute must therefore be
    // checked too.
    const std::string bad_colour =
        "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"uri\":\"data:application/octet-stream;base64,"
        "AAAAAAAAAAAAAAAA\",\"byteLength\":12}],\"bufferViews\":[{\"buffer\":0,\"byteLength\":12}],\"accessors\":"
        "[{\"bufferView\":0,\"componentType\":5126,\"count\":1,\"type\":\"VEC3\"}],\"meshes\":[{\"primitives\":"
        "[{\"attributes\":{\"POSITION\":0,\"COLOR_0\":9}}]}],\"nodes\":[{\"mesh\":0}],\"scenes\":[{\"nodes\":[0]}]}";
    cases.push_back({bad_colour.begin(), bad_colour.end()});
    for (size_t i = 0; i < cases.size(); ++i) {
        GltfLoader::Result r = GltfLoader::load_bytes(cases[i], "broken.glb");
        // The cases have no names, so the index identifies a failure: 0 is the empty input and 4
        // the node loop.
        EXPECT_FALSE(r.ok()) << "case " << i;
        EXPECT_FALSE(r.error.empty()) << "case " << i;
    }
    EXPECT_FALSE(GltfLoader::load_file("/nonexistent/model.glb").ok());
}

TEST(AnimationPlayer3D, SeekAppliesLinearAndStepKeys) {
    GltfLoader::Result r = GltfLoader::load_bytes(test::two_bone_gltf(), "m.glb");
    ASSERT_TRUE(r.ok()) << r.error;
    std::unique_ptr<Node3D> root = r.scene->instantiate();
    auto* player = dynamic_cast<AnimationPlayer3D*>(root->find_child("AnimationPlayer"));
    auto* skeleton = dynamic_cast<Skeleton3D*>(root->find_child("Skeleton3D"));
    // A clip has to be selected first, since seek takes only a time and works on the current clip.
    ASSERT_TRUE(player->play("bend"));
    player->seek(0.5, true);
    player->pause();
    const float angle = skeleton->get_bone_pose_rotation(1).get_angle();
    // Half way through a 1 s linear turn of 90° is 45°, or π/4.
    EXPECT_NEAR(angle, 3.14159265f / 4, 1e-4f);
    EXPECT_FALSE(player->is_playing());

    ASSERT_TRUE(player->play("hop"));
    // The times lie just before a key, on it, between two keys and on the last one. Linear
    // blending would already give about 0.98 at 0.49 s, where the step clip must still give 0.
    for (auto [t, y] : std::vector<std::pair<double, float>>{{0.49, 0}, {0.5, 1}, {1.0, 1}, {1.25, 2}}) {
        player->seek(t, true);
        EXPECT_NEAR(skeleton->get_bone_pose_position(0).y, y, 1e-5f) << "t=" << t;
    }
    // Advancing past the end stops the clip there.
    player->seek(1.0, true);
    int finished = 0;
    player->animation_finished.connect([&](std::string) { ++finished; });
    // From 1.0 s this would reach 2.0 s. The position must stop at the clip's end, 1.25 s, and the
    // signal must fire once.
    player->advance(1.0);
    EXPECT_FALSE(player->is_playing());
    EXPECT_EQ(finished, 1);
    EXPECT_DOUBLE_EQ(player->get_current_animation_position(), 1.25);
    EXPECT_FALSE(player->play("missing"));
    // A failed play leaves the earlier choice in place.
    EXPECT_EQ(player->get_assigned_animation(), "hop");
}

TEST(AnimationPlayer3D, LibraryFromAnotherModelBindsByBoneName) {
    GltfLoader::Result a = GltfLoader::load_bytes(test::two_bone_gltf(), "a.glb");
    ASSERT_TRUE(a.ok());
    // Two trees from one scene are independent: renaming the skeleton in one leaves the other as
    // it was.
    std::unique_ptr<Node3D> source = a.scene->instantiate();
    std::unique_ptr<Node3D> target = a.scene->instantiate();
    // The target's skeleton node is renamed: the node path no longer fits, the bone names do.
    auto* skeleton = dynamic_cast<Skeleton3D*>(target->find_child("Skeleton3D"));
    skeleton->set_name("Rig");
    auto* src_player = dynamic_cast<AnimationPlayer3D*>(source->find_child("AnimationPlayer"));
    auto* player = dynamic_cast<AnimationPlayer3D*>(target->find_child("AnimationPlayer"));
    auto lib = AnimationLibrary::create();
    // The clip is stored under a new name, and is then played as library name, slash, clip name.
    ASSERT_TRUE(lib->add_animation("walk", src_player->get_animation("bend")));
    ASSERT_TRUE(player->add_animation_library("unarmed", lib));
    ASSERT_TRUE(player->play("unarmed/walk"));
    player->seek(1.0, true);
    // The last key of "bend" is the full quarter turn. Bone 1 of the renamed skeleton reaches it
    // only if the track finds the bone Arm there.
    EXPECT_NEAR(skeleton->get_bone_pose_rotation(1).get_angle(), 3.14159265f / 2, 1e-4f);
}

}  // namespace
}  // namespace qrv
