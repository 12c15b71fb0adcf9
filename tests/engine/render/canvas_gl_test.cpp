// The canvas on the offscreen GL context, judged by the pixels of offscreen views read back.
#include <gtest/gtest.h>

#include "engine/core/log_capture.h"
#include "engine/render/camera2d.h"
#include "engine/render/image_texture.h"
#include "engine/render/mesh_instance2d.h"
#include "engine/render/polygon2d.h"
#include "engine/render/sprite2d.h"
#include "engine/render/sub_viewport.h"
#include "engine/scene/tween.h"
#include "gl_context.h"

using namespace qrv;

namespace {

uint32_t px(const Image& img, int x, int y) {
    return img.get_pixel(x, y).to_rgba32();
}

std::shared_ptr<ImageTexture> solid(Vector2i size, uint32_t rgba) {
    Image img(size.x, size.y, Image::Format::RGBA8);
    img.fill(Color::from_rgba8(rgba >> 24, (rgba >> 16) & 255, (rgba >> 8) & 255, rgba & 255));
    return ImageTexture::create_from_image(std::move(img));
}

class CanvasGl : public test::GlCanvasTest {
  protected:
    SubViewport* view(Vector2i size) {
        auto* v = root()->make_child<SubViewport>();
        v->set_size(size);
        v->set_transparent_background(true);
        v->set_update_mode(SubViewport::UpdateMode::ALWAYS);
        return v;
    }
};

}  // namespace

TEST_F(CanvasGl, SpriteRegionReadsBackExactlyFromAnOffscreenView) {
    // Every texel of the atlas has its own colour; the region's neighbours must never bleed in.
    Image atlas(8, 8, Image::Format::RGBA8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            atlas.set_pixel(x, y, Color::from_rgba8(uint8_t(x * 30), uint8_t(y * 30), 200));
    auto* v = view({16, 16});
    auto* s = v->make_child<Sprite2D>();
    s->set_texture(ImageTexture::create_from_image(atlas));
    s->set_region_enabled(true);
    s->set_region_rect({2, 3, 4, 3});
    s->set_centered(false);
    s->set_position({3, 5});
    s->set_scale({2, 2});
    frame();
    Image out = v->get_image();
    ASSERT_EQ(out.get_size(), Vector2i(16, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 3 && x < 11 && y >= 5 && y < 11;
            const uint32_t want = inside ? atlas.get_pixel(2 + (x - 3) / 2, 3 + (y - 5) / 2).to_rgba32() : 0u;
            ASSERT_EQ(px(out, x, y), want) << x << "," << y;
        }
}

TEST_F(CanvasGl, OverlappingSpritesShowYSortAndZOrder) {
    auto* v = view({20, 20});
    auto* sorted = v->make_child<Node2D>();
    sorted->set_y_sort_enabled(true);
    auto place = [&](uint32_t colour, Vector2 pos) {
        auto* s = sorted->make_child<Sprite2D>();
        s->set_texture(solid({10, 10}, colour));
        s->set_position(pos);
        return s;
    };
    // Added lowest first; y-sort still draws the one higher on screen behind.
    auto* front = place(0xff0000ffu, {10, 12});  // red, lower: in front
    auto* back = place(0x0000ffffu, {12, 8});    // blue, higher: behind
    frame();
    Image out = v->get_image();
    EXPECT_EQ(px(out, 11, 10), 0xff0000ffu);  // the overlap shows red
    EXPECT_EQ(px(out, 16, 4), 0x0000ffffu);   // blue alone above
    // z beats y: blue lifted one z step covers red.
    back->set_z_index(1);
    frame();
    out = v->get_image();
    EXPECT_EQ(px(out, 11, 10), 0x0000ffffu);
    // Moving red below blue's y again with equal z: red is behind.
    back->set_z_index(0);
    front->set_position({10, 6});
    frame();
    EXPECT_EQ(px(v->get_image(), 11, 10), 0x0000ffffu);
}

TEST_F(CanvasGl, RenderOnceViewRendersOnceHoweverOftenAsked) {
    auto* v = view({4, 4});
    v->set_update_mode(SubViewport::UpdateMode::DISABLED);
    auto* s = v->make_child<Sprite2D>();
    s->set_texture(solid({4, 4}, 0x00ff00ffu));
    s->set_centered(false);
    for (int i = 0; i < 4; ++i)
        v->set_update_mode(SubViewport::UpdateMode::ONCE);
    frame();
    EXPECT_EQ(v->get_render_count(), 1u);
    EXPECT_EQ(px(v->get_image(), 1, 1), 0x00ff00ffu);
    // Later changes do not reach the picture until it is asked for again.
    s->set_texture(solid({4, 4}, 0xff00ffffu));
    frame();
    frame();
    EXPECT_EQ(v->get_render_count(), 1u);
    EXPECT_EQ(px(v->get_image(), 1, 1), 0x00ff00ffu);
    v->set_update_mode(SubViewport::UpdateMode::ONCE);
    v->set_update_mode(SubViewport::UpdateMode::ONCE);
    frame();
    EXPECT_EQ(v->get_render_count(), 2u);
    EXPECT_EQ(px(v->get_image(), 1, 1), 0xff00ffffu);
}

TEST_F(CanvasGl, ClipChildrenKeepsChildrenInsideTheParentsPixels) {
    for (auto mode : {CanvasItem::ClipChildrenMode::ONLY, CanvasItem::ClipChildrenMode::AND_DRAW}) {
        auto* v = view({12, 12});
        // A mask over the left half; the child covers most of the view.
        auto* mask = v->make_child<Polygon2D>();
        mask->set_polygon({{0, 0}, {6, 0}, {6, 12}, {0, 12}});
        mask->set_color(Color::from_rgba8(0, 0, 255));
        mask->set_clip_children_mode(mode);
        auto* child = mask->make_child<Sprite2D>();
        child->set_texture(solid({8, 12}, 0xff0000ffu));
        child->set_centered(false);
        child->set_position({2, 0});
        // An item after the group draws everywhere again.
        auto* after = v->make_child<Sprite2D>();
        after->set_texture(solid({1, 1}, 0x00ff00ffu));
        after->set_centered(false);
        after->set_position({10, 10});
        frame();
        Image out = v->get_image();
        const bool drawn = mode == CanvasItem::ClipChildrenMode::AND_DRAW;
        EXPECT_EQ(px(out, 1, 5), drawn ? 0x0000ffffu : 0u) << int(mode);  // the mask alone
        EXPECT_EQ(px(out, 4, 5), 0xff0000ffu) << int(mode);               // the child inside the mask
        EXPECT_EQ(px(out, 8, 5), 0u) << int(mode);                        // the child outside: clipped away
        EXPECT_EQ(px(out, 10, 10), 0x00ff00ffu) << int(mode);
        root()->remove_child(v);
    }
}

TEST_F(CanvasGl, ClipChildrenFollowsTheParentsOpaqueTexels) {
    // The parent's picture: opaque blue on the left half, one faint column, clear on the right.
    Image picture(12, 12, Image::Format::RGBA8);
    picture.fill_rect({0, 0, 6, 12}, Color::from_rgba8(0, 0, 255));
    picture.fill_rect({6, 0, 1, 12}, Color::from_rgba8(0, 0, 255, 64));
    auto texture = ImageTexture::create_from_image(picture);
    auto own_shader = ShaderMaterial::create(
        Shader::create("plain", "void main() { frag_color = texture(u_texture, v_uv) * v_color; }\n"));
    struct Case {
        CanvasItem::ClipChildrenMode mode;
        MaterialRef material;
    };
    const Case cases[] = {{CanvasItem::ClipChildrenMode::ONLY, nullptr},
                          {CanvasItem::ClipChildrenMode::AND_DRAW, nullptr},
                          {CanvasItem::ClipChildrenMode::AND_DRAW, own_shader}};
    for (const Case& c : cases) {
        auto* v = view({12, 12});
        auto* wall = v->make_child<Sprite2D>();
        wall->set_texture(texture);
        wall->set_centered(false);
        wall->set_clip_children_mode(c.mode);
        wall->set_material(c.material);
        auto* child = wall->make_child<Sprite2D>();
        child->set_texture(solid({12, 12}, 0xff0000ffu));
        child->set_centered(false);
        frame();
        Image out = v->get_image();
        const bool drawn = c.mode == CanvasItem::ClipChildrenMode::AND_DRAW;
        const int tag = int(c.mode) * 10 + (c.material ? 1 : 0);
        test::save_picture(out, "clip_by_texels_" + std::to_string(tag));
        EXPECT_EQ(px(out, 3, 5), 0xff0000ffu) << tag;  // over the opaque half
        EXPECT_EQ(px(out, 9, 5), 0u) << tag;           // the clear half lets nothing through
        // The faint column is no part of the mask, yet a parent that is seen keeps it.
        const Color faint = out.get_pixel(6, 5);
        EXPECT_EQ(faint.r, 0.0f) << tag;
        if (drawn) {
            EXPECT_NEAR(faint.a, 64.0f / 255.0f, 0.02f) << tag;
        } else {
            EXPECT_EQ(faint.a, 0.0f) << tag;
        }
        root()->remove_child(v);
    }
}

TEST_F(CanvasGl, TintsAboveOneBrightenAndTweenByName) {
    auto* v = view({8, 4});
    auto* s = v->make_child<Sprite2D>();
    s->set_texture(solid({4, 4}, 0x402010ffu));
    s->set_centered(false);
    auto* lit = v->make_child<Sprite2D>();
    lit->set_texture(solid({4, 4}, 0x402010ffu));
    lit->set_centered(false);
    lit->set_position({4, 0});
    lit->set_self_modulate({8, 8, 8, 1});  // saturates at white
    // A tween by name from the plain tint to three times as bright; halfway is twice as bright.
    Tween t;
    t.tween_property(s, "modulate", Variant(Color{3, 3, 3, 1}), 1.0);
    t.custom_step(0.5);
    EXPECT_EQ(s->get_property("modulate"), Variant(Color{2, 2, 2, 1}));
    frame();
    Image out = v->get_image();
    EXPECT_EQ(px(out, 1, 1), 0x804020ffu);
    EXPECT_EQ(px(out, 5, 1), 0xffff80ffu);
    t.custom_step(0.5);
    frame();
    EXPECT_EQ(px(v->get_image(), 1, 1), 0xc06030ffu);
}

TEST_F(CanvasGl, FloatAndByteTexturesFeedMaterialsAndUpdateInPlace) {
    // A height field (32-bit float) and a mask (one byte) read by a shader on a 2 x 1 sprite.
    Image heights(2, 1, Image::Format::RF), mask(2, 1, Image::Format::L8);
    heights.set_pixel(0, 0, {0.25f, 0, 0});
    heights.set_pixel(1, 0, {1.0f, 0, 0});
    mask.set_pixel(1, 0, Color::from_rgba8(128, 128, 128));
    auto t_heights = ImageTexture::create_from_image(heights);
    auto t_mask = ImageTexture::create_from_image(mask);
    auto m = ShaderMaterial::create(Shader::create("ground", R"(
uniform sampler2D heights; uniform sampler2D mask;
void main() { frag_color = vec4(texture(heights, v_uv).r, texture(mask, v_uv).r, 0.0, 1.0); })"));
    m->set_shader_parameter("heights", t_heights);
    m->set_shader_parameter("mask", t_mask);
    auto* v = view({2, 1});
    auto* s = v->make_child<Sprite2D>();
    s->set_texture(solid({2, 1}, 0xffffffffu));
    s->set_centered(false);
    s->set_material(m);
    frame();
    Image out = v->get_image();
    EXPECT_EQ(px(out, 0, 0), 0x400000ffu);
    EXPECT_EQ(px(out, 1, 0), 0xff8000ffu);
    // New values in the same textures (nothing marked for redraw) reach the next picture.
    heights.set_pixel(0, 0, {0.5f, 0, 0});
    mask.set_pixel(0, 0, Color::from_rgba8(255, 255, 255));
    ASSERT_TRUE(t_heights->update(heights));
    ASSERT_TRUE(t_mask->update(mask));
    frame();
    EXPECT_EQ(px(v->get_image(), 0, 0), 0x80ff00ffu);
}

TEST_F(CanvasGl, LiveViewTextureFeedsSpritesAndShaders) {
    auto* source = view({4, 4});
    auto* fill = source->make_child<Sprite2D>();
    fill->set_texture(solid({4, 4}, 0x336699ffu));
    fill->set_centered(false);
    auto* shown = view({8, 4});
    auto* picture = shown->make_child<Sprite2D>();
    picture->set_texture(source->get_texture());
    picture->set_centered(false);
    // A plain quad whose shader samples the view's texture by name.
    auto* sampled = shown->make_child<Sprite2D>();
    sampled->set_texture(solid({4, 4}, 0xffffffffu));
    sampled->set_centered(false);
    sampled->set_position({4, 0});
    auto m = ShaderMaterial::create(Shader::create("view_probe", R"(
uniform sampler2D picture;
void main() { frag_color = texture(picture, v_uv).bgra; })"));
    m->set_shader_parameter("picture", source->get_texture());
    sampled->set_material(m);
    frame();
    Image out = shown->get_image();
    EXPECT_EQ(px(out, 1, 1), 0x336699ffu);
    EXPECT_EQ(px(out, 5, 1), 0x996633ffu);
    // The next picture of the source shows through the same texture.
    fill->set_self_modulate({0, 1, 0, 1});
    frame();
    EXPECT_EQ(px(shown->get_image(), 1, 1), 0x006600ffu);
}

TEST_F(CanvasGl, BrokenItemShaderIsLoggedByNameAndDrawsUnshaded) {
    auto* v = view({4, 4});
    auto* s = v->make_child<Sprite2D>();
    s->set_texture(solid({4, 4}, 0x123456ffu));
    s->set_centered(false);
    s->set_material(ShaderMaterial::create(Shader::create("scripts/missing_semicolon", "void main() { }}")));
    LogCapture log;
    frame();
    EXPECT_TRUE(log.contains(LogLevel::ERROR, "scripts/missing_semicolon")) << log.lines().size();
    EXPECT_EQ(px(v->get_image(), 2, 2), 0x123456ffu);
    // Once per shader, not once per frame.
    frame();
    EXPECT_EQ(log.count(LogLevel::ERROR), 1u);
}

TEST_F(CanvasGl, CanvasShadersSeeWorldPositionsUnderTheCamera) {
    auto* v = view({8, 1});
    auto* cam = v->make_child<Camera2D>();
    cam->set_anchor_mode(Camera2D::AnchorMode::FIXED_TOP_LEFT);
    cam->set_position({1000, 0});
    auto* s = v->make_child<Sprite2D>();
    s->set_texture(solid({8, 1}, 0xffffffffu));
    s->set_centered(false);
    s->set_position({1000, 0});
    s->set_material(ShaderMaterial::create(Shader::create(
        "world_probe",
        "void main() { frag_color = vec4((v_world_position.x - 1000.0) / 8.0, 0.0, 0.0, 1.0); }")));
    frame();
    Image out = v->get_image();
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(px(out, x, 0), Color((float(x) + 0.5f) / 8.0f, 0, 0, 1).to_rgba32()) << x;
}

TEST_F(CanvasGl, MeshesAndPolygonsCarryUvsAndVertexColours) {
    Image quads(2, 2, Image::Format::RGBA8);
    const uint32_t c[4] = {0xff0000ffu, 0x00ff00ffu, 0x0000ffffu, 0xffff00ffu};
    for (int i = 0; i < 4; ++i)
        quads.set_pixel(i % 2, i / 2, Color::from_rgba8(c[i] >> 24, (c[i] >> 16) & 255, (c[i] >> 8) & 255));
    auto tex = ImageTexture::create_from_image(quads);
    auto* v = view({16, 16});
    // A textured mesh over the top-left 8 x 8: the texture's four texels in its four corners.
    auto mesh = Mesh2D::create();
    ASSERT_TRUE(mesh->set_arrays({{0, 0}, {8, 0}, {8, 8}, {0, 8}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {},
                                 {0, 1, 2, 0, 2, 3}));
    auto* textured = v->make_child<MeshInstance2D>();
    textured->set_mesh(mesh);
    textured->set_texture(tex);
    // Vertex colours on an untextured mesh: one flat triangle per colour.
    auto flat = Mesh2D::create();
    const Color grey{0.5f, 0.5f, 0.5f, 1}, white{1, 1, 1, 1};
    ASSERT_TRUE(flat->set_arrays({{8, 8}, {16, 8}, {16, 16}, {8, 8}, {16, 16}, {8, 16}}, {},
                                 {grey, grey, grey, white, white, white}));
    v->make_child<MeshInstance2D>()->set_mesh(flat);
    // A polygon whose texture coordinates are in texture pixels: it shows texel (1, 1) only.
    auto* poly = v->make_child<Polygon2D>();
    poly->set_polygon({{8, 0}, {16, 0}, {16, 8}, {8, 8}});
    poly->set_uv({{1, 1}, {2, 1}, {2, 2}, {1, 2}});
    poly->set_texture(tex);
    frame();
    Image out = v->get_image();
    EXPECT_EQ(px(out, 1, 1), c[0]);
    EXPECT_EQ(px(out, 6, 1), c[1]);
    EXPECT_EQ(px(out, 1, 6), c[2]);
    EXPECT_EQ(px(out, 6, 6), c[3]);
    EXPECT_EQ(px(out, 14, 10), grey.to_rgba32());
    EXPECT_EQ(px(out, 10, 14), white.to_rgba32());
    EXPECT_EQ(px(out, 9, 1), c[3]);
    EXPECT_EQ(px(out, 15, 7), c[3]);
    // Changing the mesh redraws its node.
    ASSERT_TRUE(flat->set_arrays({{8, 8}, {16, 8}, {16, 16}}, {}, {white, white, white}));
    frame();
    EXPECT_EQ(px(v->get_image(), 14, 10), 0xffffffffu);
    EXPECT_EQ(px(v->get_image(), 10, 14), 0u);
}

TEST_F(CanvasGl, ARenderOnceViewReadsBackItsNewestPictureAfterTheScreenShowedIt) {
    // A view drawn on request and shown on screen, its picture changed in place frame after frame
    // (as a soldier's art is re-posed): each read-back must be the picture just drawn.
    auto* v = view({32, 16});
    v->set_update_mode(SubViewport::UpdateMode::DISABLED);
    auto* mark = v->make_child<Sprite2D>();
    mark->set_texture(solid({4, 4}, 0xd0442cffu));
    mark->set_centered(false);
    auto* shown = root()->make_child<Sprite2D>();
    shown->set_texture(v->get_texture());
    shown->set_centered(false);
    for (int step = 0; step < 24; ++step) {
        const int x = (step * 5) % 28;
        mark->set_position({float(x), float(step % 12)});
        v->set_update_mode(SubViewport::UpdateMode::ONCE);
        frame();
        const Image out = v->get_image();
        ASSERT_EQ(px(out, x + 1, step % 12 + 1), 0xd0442cffu) << "step " << step;
    }
}
