// 3D views on the offscreen GL context, judged by pixels read back from the views.
#include <gtest/gtest.h>

#include <numbers>

#include "engine/render/image_texture.h"
#include "engine/render3d/directional_light3d.h"
#include "engine/render3d/gltf_loader.h"
#include "engine/render3d/mesh_instance3d.h"
#include "engine/render3d/shader_material3d.h"
#include "engine/render3d/skeleton3d.h"
#include "engine/render3d/standard_material3d.h"
#include "engine/render3d/world_environment.h"
#include "scene3d_fixture.h"
#include "test_gltf_fixture.h"

namespace qrv {
namespace {

using test::box_mesh;

// Truncates to whole pixels, so a projected point at (75.0, 12.5) reads pixel (75, 12). It does
// not check bounds, so the point must project inside the image.
Color pixel(const Image& img, Vector2 p) {
    return img.get_pixel(int(p.x), int(p.y));
}

float alpha_at(const Image& img, Vector2 p) {
    return pixel(img, p).a;
}

class Scene3DGl : public test::GlScene3DTest {};

// The cube reaches at most 0.8 × √3 ≈ 1.39 m from the origin, about 22 px at 16 px a metre, so the
// corner pixels stay background while the centre is fully covered.
TEST_F(Scene3DGl, LitCubeOnATransparentBackground) {
    Camera3D* cam = nullptr;
    SubViewport* v = view({64, 64}, 4.0f, &cam);
    cam->look_at_from_position({6, 5, 8}, {0, 0, 0});
    auto* cube = v->make_child<MeshInstance3D>("Cube");
    cube->set_mesh(box_mesh({1.6f, 1.6f, 1.6f}, StandardMaterial3D::create(Color(0.8f, 0.6f, 0.3f))));
    auto* env = v->make_child<WorldEnvironment>();
    env->set_environment(Environment3D::create(Color(1, 1, 1), 0.25f));
    auto* sun = v->make_child<DirectionalLight3D>();
    // The direction has length about 1.106, so the cosine to the sun is 1 / 1.106 ≈ 0.90 on the
    // top face but only 0.25 / 1.106 ≈ 0.23 on the +z face. That gap is what the top and front
    // comparison relies on.
    sun->look_at_from_position({0, 0, 0}, {-0.4f, -1.0f, -0.25f});  // from above, a little from +x
    frame();
    Image img = v->get_image();
    ASSERT_EQ(img.get_size(), Vector2i(64, 64));
    test::save_picture(img, "render3d_lit_cube");
    EXPECT_EQ(img.get_pixel(0, 0).a, 0.0f);
    EXPECT_EQ(img.get_pixel(63, 63).a, 0.0f);
    const Color centre = img.get_pixel(32, 32);
    EXPECT_EQ(centre.a, 1.0f);
    // The top face takes the sun almost head on; the +z face barely.
    const Color top = pixel(img, cam->unproject_position({0, 0.8f, 0}));
    // The samples are face centres, half the 1.6 m edge from the origin, projected with the camera
    // that drew the picture so they move with it if the view changes.
    const Color front = pixel(img, cam->unproject_position({0, 0, 0.8f}));
    EXPECT_GT(top.r, front.r + 0.15f);
    EXPECT_GT(front.r, 0.15f);  // ambient keeps the shaded side visible
    EXPECT_GT(top.r, top.b);    // its own colour, not white
    // Rendered once: a second frame draws nothing new until asked.
    const uint64_t count = v->get_render_count();
    frame();
    EXPECT_EQ(v->get_render_count(), count);
    // ONCE asks for a single new render, so the count rises by exactly one after the next frame.
    v->set_update_mode(SubViewport::UpdateMode::ONCE);
    frame();
    EXPECT_EQ(v->get_render_count(), count + 1);
}

// The strip is 0.2 m wide, only about 2.4 px at 12 px a metre, so the probe points must lie close
// to its middle line.
TEST_F(Scene3DGl, SkinnedArmBentShowsItsSilhouetteWhereTheBonesPutIt) {
    GltfLoader::Result r = GltfLoader::load_bytes(test::two_bone_gltf(), "arm.glb");
    ASSERT_TRUE(r.ok()) << r.error;
    Camera3D* cam = nullptr;
    SubViewport* v = view({48, 48}, 4.0f, &cam);
    cam->set_position({0, 1, 10});
    // The view takes ownership of the instance; the returned raw pointer is only for looking up
    // nodes.
    Node3D* model = v->add_child(r.scene->instantiate());
    auto* skeleton = dynamic_cast<Skeleton3D*>(model->find_child("Skeleton3D"));
    // Bone 1 is Arm, whose pivot is at (0, 1, 0). A quarter turn about +z takes the tip of the
    // strip from (0, 2, 0) to (-1, 1, 0).
    skeleton->set_bone_pose_rotation(1, Quaternion({0, 0, 1}, std::numbers::pi_v<float> / 2));
    frame();
    Image img = v->get_image();
    test::save_picture(img, "render3d_bent_arm");
    EXPECT_EQ(alpha_at(img, cam->unproject_position({0, 0.5f, 0})), 1.0f);   // the lower part stays
    EXPECT_EQ(alpha_at(img, cam->unproject_position({-0.7f, 1.0f, 0})), 1.0f);  // the arm lies along −x
    EXPECT_EQ(alpha_at(img, cam->unproject_position({0, 1.7f, 0})), 0.0f);   // nothing left straight up
    EXPECT_EQ(alpha_at(img, cam->unproject_position({0.7f, 1.0f, 0})), 0.0f);
    // The unlit model shows its own red.
    const Color c = pixel(img, cam->unproject_position({0, 0.5f, 0}));
    // The scene has no light, so a lit material would come out dark here instead of nearly full
    // red.
    EXPECT_GT(c.r, 0.9f);
    EXPECT_LT(c.g, 0.1f);
}

TEST_F(Scene3DGl, MultisampledEdgesResolveToPartialCoverage) {
    // Slot 0 counts partly transparent pixels without multisampling, slot 1 those with four
    // samples.
    int partial[2] = {0, 0};
    for (int msaa : {0, 4}) {
        SubViewport* v = view({32, 32}, 4.0f);
        Viewport3D::of(*v).set_msaa_3d(msaa);
        auto* cube = v->make_child<MeshInstance3D>();
        cube->set_mesh(box_mesh({2, 2, 2}));
        // The tilt is needed: at 8 px a metre an upright 2 m box would have its edges exactly on
        // pixel borders 8 and 24, and even four samples would give no partial coverage.
        cube->set_rotation({0, 0, 0.4f});
        frame();
        Image img = v->get_image();
        test::save_picture(img, msaa ? "render3d_msaa4" : "render3d_msaa0");
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const float a = img.get_pixel(x, y).a;
                // Strictly between 0 and 1, so neither background nor fully covered pixels count.
                if (a > 0.0f && a < 1.0f) ++partial[msaa ? 1 : 0];
            }
        v->queue_free();
    }
    EXPECT_EQ(partial[0], 0);
    EXPECT_GT(partial[1], 10);
}

TEST_F(Scene3DGl, ShaderMaterialReadsNamedUniformsAndSamplers) {
    SubViewport* v = view({16, 16}, 4.0f);
    // The gain uniform is never set from C++, so its default in the source must apply: 0.5 × 2.0 =
    // 1 leaves the colour unscaled. Losing the default would turn the picture black.
    auto shader = Shader::create("tint", R"(uniform vec4 tint;
uniform sampler2D pattern;
uniform float gain = 0.5;
void main() { frag_color = vec4((tint * texture(pattern, vec2(0.5))).rgb * gain * 2.0, 1.0); })");
    auto mat = ShaderMaterial3D::create(shader);
    mat->set_shader_parameter("tint", Color(0.2f, 0.4f, 1.0f, 1.0f));
    Image px(1, 1, Image::Format::RGBA8);
    px.set_pixel(0, 0, Color(1, 0.5f, 1, 1));
    // This parameter goes in through parameters() and the tint through the material itself; the
    // result needs both to reach the shader.
    mat->parameters().set_shader_parameter("pattern", ImageTexture::create_from_image(px));
    auto* cube = v->make_child<MeshInstance3D>();
    cube->set_mesh(box_mesh({3, 3, 3}, mat));
    frame();
    const Color c = v->get_image().get_pixel(8, 8);
    EXPECT_NEAR(c.r, 0.2f, 0.02f);
    // Green is the channel that proves the texture was sampled: tint 0.4 × texel 0.5 = 0.2.
    // Without the texture it would be 0.4, while red and blue are multiplied by 1.
    EXPECT_NEAR(c.g, 0.2f, 0.02f);
    EXPECT_NEAR(c.b, 1.0f, 0.02f);
}

TEST_F(Scene3DGl, CullMasksAndSharedWorlds) {
    Camera3D* cam_a = nullptr;
    SubViewport* a = view({16, 16}, 4.0f, &cam_a);
    auto* cube = a->make_child<MeshInstance3D>();
    // At 4 px a metre the 3 m box covers 12 of the 16 pixels, so pixel (8, 8) is well inside it
    // from the front or the back.
    cube->set_mesh(box_mesh({3, 3, 3}));
    // B shares A's world: it shows A's cube with its own camera.
    auto* b = root()->make_child<SubViewport>();
    b->set_size({16, 16});
    b->set_transparent_background(true);
    b->set_update_mode(SubViewport::UpdateMode::ONCE);
    Viewport3D::of(*b).set_world_3d(Viewport3D::of(*a).find_world_3d());
    auto* cam_b = b->make_child<Camera3D>();
    cam_b->set_orthogonal(4.0f, 0.1f, 100.0f);
    // B looks from behind, at −z. The cube lies 8.5 to 11.5 m away, within the 0.1 to 100 m depth
    // range.
    cam_b->set_position({0, 0, -10});
    cam_b->look_at({0, 0, 0});
    // C has a world of its own: it shows nothing.
    SubViewport* c = view({16, 16}, 4.0f);
    frame();
    EXPECT_EQ(a->get_image().get_pixel(8, 8).a, 1.0f);
    EXPECT_EQ(b->get_image().get_pixel(8, 8).a, 1.0f);
    EXPECT_EQ(c->get_image().get_pixel(8, 8).a, 0.0f);
    // On layer 2 the cube leaves A's camera (mask 1) but not B's (all layers).
    cube->set_layer_mask(2);
    // An object is drawn when its layers and the camera's mask share a bit: 2 & 1 is 0, so A drops
    // the cube.
    cam_a->set_cull_mask(1);
    // Both views have already rendered, so each must be asked again or its image would still be
    // the earlier one.
    a->set_update_mode(SubViewport::UpdateMode::ONCE);
    b->set_update_mode(SubViewport::UpdateMode::ONCE);
    frame();
    EXPECT_EQ(a->get_image().get_pixel(8, 8).a, 0.0f);
    EXPECT_EQ(b->get_image().get_pixel(8, 8).a, 1.0f);
}

}  // namespace
}  // namespace qrv
