// The GL device on hand-built passes: what it must get right whatever the canvas above it does.
#include "engine/render/gl_render_device.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <optional>

#include "engine/render/canvas_batcher.h"
#include "engine/render/image_texture.h"
#include "engine/render/multi_mesh.h"
#include "gl_context.h"

using namespace qrv;

namespace {

// A draw list together with the state it is drawn under. A material in the state is a raw pointer
// taken with get(), so whatever owns that material must stay alive until draw() has returned.
struct Drawn {
    CanvasDrawList list;
    ItemState state;
};

class GlDevice : public test::GlTest {
  protected:
    // Draws the lists in order into a fresh target and reads it back.
    Image draw(Vector2i size, std::initializer_list<const Drawn*> items, Color clear = {0, 0, 0, 0},
               int32_t msaa = 0, Transform2D canvas = {}) {
        // Each call makes its own target, so no pixel from an earlier draw can satisfy a later
        // check. Textures, shaders and the device itself do carry over between calls, which is
        // what the tests of updates and resets rely on.
        auto target = std::make_shared<ViewportTexture>();
        target->set_buffer_size(size);
        target->set_msaa(msaa);
        CanvasPass pass;
        pass.target = target;
        pass.size = size;
        pass.clear_color = clear;
        pass.transforms = {canvas};
        // The batcher holds on to the pass and fills it as lists are added, so size, clear colour
        // and transforms are set before it is built and the pass is rendered only after the last
        // add. The order of the items is the order in which they cover each other.
        CanvasBatcher batcher(pass);
        for (const Drawn* d : items)
            batcher.add(d->list, {}, {}, d->state);
        device().begin_frame();
        device().render_pass(pass);
        return target->get_image();
    }
    // Packs a pixel as 0xRRGGBBAA, so the expected values below read left to right: (10, 20, 30,
    // 255) is 0x0a141eff.
    static uint32_t px(const Image& img, int x, int y) { return img.get_pixel(x, y).to_rgba32(); }
};

}  // namespace

TEST_F(GlDevice, TexturesOfEveryFormatSampleAndUpdateInPlace) {
    Image colour(2, 1, Image::Format::RGBA8);
    colour.set_pixel(0, 0, Color::from_rgba8(10, 20, 30, 255));
    colour.set_pixel(1, 0, Color::from_rgba8(200, 100, 50, 255));
    Image grey(2, 1, Image::Format::L8);
    // Only the second pixel is written. The first keeps its initial zero and must come out as
    // opaque black, 0x000000ff, which shows that alpha does not come from the grey value.
    grey.set_pixel(1, 0, Color::from_rgba8(77, 77, 77));
    Image height(2, 1, Image::Format::RF);
    height.set_pixel(0, 0, {0.5f, 0, 0});
    height.set_pixel(1, 0, {1.0f, 0, 0});
    auto t_colour = ImageTexture::create_from_image(colour);
    auto t_grey = ImageTexture::create_from_image(grey);
    auto t_height = ImageTexture::create_from_image(height);

    // One texture per output row, all in a single pass, so three formats have to work next to each
    // other without one disturbing how the next is read.
    Drawn a, b, c;
    a.list.add_texture(t_colour, {0, 0});
    b.list.add_texture(t_grey, {0, 1});
    c.list.add_texture(t_height, {0, 2});
    Image out = draw({2, 3}, {&a, &b, &c});
    EXPECT_EQ(px(out, 0, 0), 0x0a141eff);
    EXPECT_EQ(px(out, 1, 0), 0xc86432ff);
    EXPECT_EQ(px(out, 0, 1), 0x000000ff);
    EXPECT_EQ(px(out, 1, 1), 0x4d4d4dff);  // grey reads as an opaque grey
    EXPECT_EQ(px(out, 0, 2), 0x800000ff);  // a float height reads as red
    EXPECT_EQ(px(out, 1, 2), 0xff0000ff);

    // The list in a was recorded before the update and is drawn again as it is. It shows the new
    // texels because the texture keeps its rid while its contents are replaced.
    const uint64_t rid = t_colour->rid();
    colour.set_pixel(0, 0, Color::from_rgba8(1, 2, 3, 255));
    ASSERT_TRUE(t_colour->update(colour));
    EXPECT_EQ(t_colour->rid(), rid);
    EXPECT_EQ(px(draw({2, 3}, {&a}), 0, 0), 0x010203ff);
    // The same size in another format needs new storage: grey must read as grey, and back.
    ASSERT_TRUE(t_colour->update(grey));
    // Pixel 1 of the grey image holds 77, which is 0x4d, in all three colour channels and is
    // opaque.
    EXPECT_EQ(px(draw({2, 3}, {&a}), 1, 0), 0x4d4d4dff);
    ASSERT_TRUE(t_colour->update(colour));
    EXPECT_EQ(px(draw({2, 3}, {&a}), 1, 0), 0xc86432ff);
}

// The target is cleared to the lower colour and one half-transparent pixel is drawn over it. For
// red, MIX gives 1.0 * 0.5 + 0.2 * 0.5 = 0.6 and ADD gives 0.2 + 1.0 * 0.5 = 0.7. SUB gives 0.2 -
// 0.5, held at 0. PREMULT_ALPHA does not scale the source by its alpha: 1.0 + 0.2 * 0.5 is held at
// 1, and green is 0.5 + 0.4 * 0.5 = 0.7.
TEST_F(GlDevice, BlendModesCombineWithTheTarget) {
    const Color below{0.2f, 0.4f, 0.6f, 1.0f};
    const Color src{1.0f, 0.5f, 0.0f, 0.5f};
    struct Case {
        BlendMode mode;
        // Alpha is part of the expectation: MUL multiplies it too, 1.0 * 0.5 = 0.5, and DISABLED
        // copies the source's 0.5, while the other modes leave the opaque target at 1.
        Color expected;
    };
    const Case cases[] = {
        {BlendMode::MIX, {0.6f, 0.45f, 0.3f, 1.0f}},          {BlendMode::ADD, {0.7f, 0.65f, 0.6f, 1.0f}},
        {BlendMode::SUB, {0.0f, 0.15f, 0.6f, 1.0f}},          {BlendMode::MUL, {0.2f, 0.2f, 0.0f, 0.5f}},
        {BlendMode::PREMULT_ALPHA, {1.0f, 0.7f, 0.3f, 1.0f}}, {BlendMode::DISABLED, src},
    };
    for (const Case& c : cases) {
        Drawn d;
        d.list.add_rect({0, 0, 1, 1}, src);
        d.state.blend = c.mode;
        Color got = draw({1, 1}, {&d}, below).get_pixel(0, 0);
        // The target stores 8 bits a channel, in steps of about 0.004, so a tolerance of 0.01
        // allows for rounding but not for a wrong blend equation.
        EXPECT_NEAR(got.r, c.expected.r, 0.01f) << int(c.mode);
        EXPECT_NEAR(got.g, c.expected.g, 0.01f) << int(c.mode);
        EXPECT_NEAR(got.b, c.expected.b, 0.01f) << int(c.mode);
        EXPECT_NEAR(got.a, c.expected.a, 0.01f) << int(c.mode);
    }
}

// Four items share one pass, and their order is the test: write the mask over the left two
// columns, draw red through it, erase it, then try green through what is left.
TEST_F(GlDevice, StencilLimitsDrawingToTheMaskUntilErased) {
    Drawn mask, inside, erase, after;
    mask.list.add_rect({0, 0, 2, 4}, {1, 1, 1, 1});
    mask.state.stencil = StencilOp::WRITE;
    mask.state.stencil_ref = 1;
    // Without this the white mask rectangle would itself show up in the target.
    mask.state.color_write = false;
    inside.list.add_rect({0, 0, 4, 4}, {1, 0, 0, 1});
    inside.state.stencil = StencilOp::TEST;
    inside.state.stencil_ref = 1;
    // The erasing item covers exactly the mask's area and keeps color_write off, so it changes the
    // stencil and no pixel.
    erase.list = mask.list;
    erase.state = mask.state;
    erase.state.stencil = StencilOp::ERASE;
    after.list.add_rect({0, 0, 4, 4}, {0, 1, 0, 1});
    after.state = inside.state;
    Image out = draw({4, 4}, {&mask, &inside, &erase, &after});
    for (int y = 0; y < 4; ++y) {
        // Red here proves two things: the test let the first rectangle through, and the erase
        // worked, since a mask still in place would have let the later green overwrite it.
        EXPECT_EQ(px(out, 0, y), 0xff0000ffu);
        EXPECT_EQ(px(out, 1, y), 0xff0000ffu);
        EXPECT_EQ(px(out, 2, y), 0u);  // the mask itself drew nothing, the erased mask lets nothing through
        EXPECT_EQ(px(out, 3, y), 0u);
    }
}

// The list's transform applies on top of each instance's own. With the list moved by (1, 1),
// instance 0 covers x 1 to 3 and y 1 to 3, instance 1 covers x 5 to 7 and y 1 to 3, and instance
// 2, stretched to four wide, covers x 1 to 5 and y 5 to 7, the upper bounds being exclusive.
TEST_F(GlDevice, InstancedQuadsPlaceAndTintEachInstance) {
    auto mm = MultiMesh::create();
    mm->set_instance_count(3);
    mm->set_quad_rect({0, 0, 2, 2});
    mm->set_instance_transform_2d(0, Transform2D::translation({0, 0}));
    mm->set_instance_transform_2d(1, Transform2D::translation({4, 0}));
    mm->set_instance_transform_2d(2, Transform2D(0.0f, {2, 1}, 0.0f, {0, 4}));  // twice as wide
    mm->set_instance_color(1, {0, 0, 1, 1});
    mm->set_instance_color(2, {0, 1, 0, 1});
    Drawn d;
    d.list.set_transform(Transform2D::translation({1, 1}));
    d.list.add_multimesh(mm, nullptr);
    Image out = draw({8, 8}, {&d});
    // Instance 0 was given no colour and must read as white.
    EXPECT_EQ(px(out, 1, 1), 0xffffffffu);
    EXPECT_EQ(px(out, 2, 2), 0xffffffffu);
    EXPECT_EQ(px(out, 3, 1), 0u);
    EXPECT_EQ(px(out, 5, 2), 0x0000ffffu);
    EXPECT_EQ(px(out, 1, 5), 0x00ff00ffu);
    // Column 4 is reached only because instance 2 is twice as wide; column 5, checked next, lies
    // just past its edge.
    EXPECT_EQ(px(out, 4, 6), 0x00ff00ffu);
    EXPECT_EQ(px(out, 5, 6), 0u);

    // The recorded list is not rebuilt, so the new count must take effect on a list that already
    // holds the multimesh. Instance 1 then vanishes although its transform and colour are still
    // stored.
    mm->set_visible_instance_count(1);
    Image one = draw({8, 8}, {&d});
    EXPECT_EQ(px(one, 1, 1), 0xffffffffu);
    EXPECT_EQ(px(one, 5, 2), 0u);
}

TEST_F(GlDevice, MultisampledTargetResolvesSoftEdges) {
    if (device().max_samples() < 2) GTEST_SKIP() << "no multisampling";
    Drawn tri;
    // The slanted edge runs along x + y = 16 and cuts through the 16 pixels of that diagonal. With
    // one sample a pixel is either in or out; with several, the cut pixels get a fraction.
    const Vector2 pts[3] = {{0, 0}, {16, 0}, {0, 16}};
    const Color white[1] = {{1, 1, 1, 1}};
    tri.list.add_triangles(nullptr, pts, {}, white, {});
    // Counts the pixels whose alpha is strictly between 0 and 1, that is, those only partly
    // covered. The triangle is opaque white, so nothing but coverage can produce such a value.
    auto partial = [&](const Image& img) {
        int n = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                float a = img.get_pixel(x, y).a;
                n += a > 0.0f && a < 1.0f;
            }
        return n;
    };
    Image plain = draw({16, 16}, {&tri});
    Image smooth = draw({16, 16}, {&tri}, {0, 0, 0, 0}, 4);
    EXPECT_EQ(partial(plain), 0);
    EXPECT_GT(partial(smooth), 8);
    EXPECT_EQ(px(smooth, 2, 2), 0xffffffffu);
    EXPECT_EQ(px(smooth, 14, 14), 0u);
}

TEST_F(GlDevice, MaterialParametersReachTheirUniforms) {
    // Each output pixel shows one uniform; the canvas is moved by (-100, 0), so the world position
    // differs from the pixel position.
    auto shader = Shader::create("probe", R"(
uniform float f; uniform int i; uniform bool flag; uniform vec2 v2; uniform vec3 v3; uniform vec4 tint;
uniform float arr[3]; uniform sampler2D extra;
void main() {
    int x = int(gl_FragCoord.x);
    if (x == 0) frag_color = vec4(f, float(i) / 10.0, flag ? 1.0 : 0.0, 1.0);
    else if (x == 1) frag_color = vec4(v2, 0.0, 1.0);
    else if (x == 2) frag_color = vec4(v3, 1.0);
    else if (x == 3) frag_color = tint;
    else if (x == 4) frag_color = vec4(arr[0], arr[1], arr[2], 1.0);
    else if (x == 5) frag_color = texture(extra, vec2(0.5));
    else frag_color = vec4((v_world_position.x - 100.0) / 8.0, 0.0, 0.0, 1.0);
})");
    // The numbers are chosen to tell channels apart after rounding to 8 bits: 0.25 becomes 0x40,
    // and 5 / 10.0 becomes 0x80, so pixel 0 reads 0x4080ffff.
    auto m = ShaderMaterial::create(shader);
    m->set_shader_parameter("f", 0.25);
    m->set_shader_parameter("i", 5);
    m->set_shader_parameter("flag", true);
    m->set_shader_parameter("v2", Vector2{0.5f, 1.0f});
    m->set_shader_parameter("v3", Vector3{1.0f, 0.0f, 0.5f});
    m->set_shader_parameter("tint", Color{0, 1, 0, 1});
    m->set_shader_parameter("arr", std::vector<float>{0.0f, 0.5f, 1.0f});
    Image blue(1, 1, Image::Format::RGBA8);
    blue.fill({0, 0, 1, 1});
    m->set_shader_parameter("extra", ImageTexture::create_from_image(blue));

    Drawn d;
    // The rectangle lies at x 100 to 108 and the canvas transform brings it to 0 to 8. Without
    // that transform it would fall wholly outside the target.
    d.list.add_rect({100, 0, 8, 1}, {1, 1, 1, 1});
    d.state.material = m.get();
    const Transform2D canvas = Transform2D::translation({-100, 0});
    Image out = draw({8, 1}, {&d}, {0, 0, 0, 0}, 0, canvas);
    EXPECT_EQ(px(out, 0, 0), 0x4080ffffu);
    EXPECT_EQ(px(out, 1, 0), 0x80ff00ffu);
    EXPECT_EQ(px(out, 2, 0), 0xff0080ffu);
    EXPECT_EQ(px(out, 3, 0), 0x00ff00ffu);
    EXPECT_EQ(px(out, 4, 0), 0x0080ffffu);
    EXPECT_EQ(px(out, 5, 0), 0x0000ffffu);
    // The centre of pixel 6 is at 6.5, which is world position 106.5, so red is (106.5 - 100) / 8
    // = 0.8125. A position taken after the canvas transform would give a negative value and read
    // as 0.
    EXPECT_EQ(px(out, 6, 0), Color((6.5f) / 8.0f, 0, 0, 1).to_rgba32());

    // A second material on the same shader sees zero for what it leaves unset, not the first's values.
    auto bare = ShaderMaterial::create(shader);
    Drawn e = d;
    e.state.material = bare.get();
    Image reset = draw({8, 1}, {&e}, {0, 0, 0, 0}, 0, canvas);
    // The 1.0 in alpha is written by the shader itself; f, i and flag all read as zero. Pixel 3
    // shows tint, whose alpha is a uniform as well, so there even alpha drops to 0.
    EXPECT_EQ(px(reset, 0, 0), 0x000000ffu);
    EXPECT_EQ(px(reset, 3, 0), 0x00000000u);
    EXPECT_EQ(px(reset, 5, 0), 0xffffffffu);  // an unset sampler reads white
}

// Two materials share one shader, one setting some parameters and one setting none, so that values
// left in the program by the first would show in the second.
TEST_F(GlDevice, UnsetParametersReadTheShadersDefaults) {
    auto shader = Shader::create("defaults", R"(
uniform float f = 0.25; uniform int i = 5; uniform bool flag = true;
uniform vec2 v2 = vec2(0.5, 1.0); uniform vec4 tint = vec4(0.0, 1.0, 0.0, 1.0); uniform float bare;
void main() {
    int x = int(gl_FragCoord.x);
    if (x == 0) frag_color = vec4(f, float(i) / 10.0, flag ? 1.0 : 0.0, 1.0);
    else if (x == 1) frag_color = vec4(v2, bare, 1.0);
    else frag_color = tint;
})");
    auto set = ShaderMaterial::create(shader);
    set->set_shader_parameter("f", 1.0);
    set->set_shader_parameter("tint", Color{1, 0, 0, 1});
    set->set_shader_parameter("bare", 1.0);
    auto unset = ShaderMaterial::create(shader);
    Drawn a, b;
    a.list.add_rect({0, 0, 3, 1}, {1, 1, 1, 1});
    // Both items cover the same three pixels. Drawn after a, the opaque result of b replaces it,
    // so the final picture shows only what b's material saw.
    b.list = a.list;
    a.state.material = set.get();
    b.state.material = unset.get();
    Image out = draw({3, 1}, {&a});
    EXPECT_EQ(px(out, 0, 0), 0xff80ffffu);  // f set, i and flag from their defaults
    EXPECT_EQ(px(out, 1, 0), 0x80ffffffu);
    EXPECT_EQ(px(out, 2, 0), 0xff0000ffu);
    // After another material's values, an unset parameter is the default again (zero without one).
    out = draw({3, 1}, {&a, &b});
    // f falls from the 1.0 set by the other material back to 0.25, which is 0x40. In the next
    // pixel bare, which has no default, goes from 1.0 back to 0.
    EXPECT_EQ(px(out, 0, 0), 0x4080ffffu);
    EXPECT_EQ(px(out, 1, 0), 0x80ff00ffu);
    EXPECT_EQ(px(out, 2, 0), 0x00ff00ffu);
}

TEST_F(GlDevice, ConstantBoolsBuildAProgramForEachSetOfValues) {
    // Materials on one shader asking for different bools draw side by side in one frame, each with
    // its own values; unset bools keep their defaults, and a bool set as a number counts too.
    auto shader = Shader::create("constants", R"(#pragma qrv_constant_bools
uniform bool red = true; uniform bool green; uniform float blue;
void main() { frag_color = vec4(red ? 1.0 : 0.0, green ? 1.0 : 0.0, blue, 1.0); })");
    // Only the two bools count; blue is a float and stays an ordinary uniform.
    ASSERT_EQ(shader->get_constant_bools().size(), 2u);
    struct Case {
        // An empty optional means the parameter is never set on the material. The first case
        // therefore reads red's default of true and false for green, which has none: 0xff0080ff.
        std::optional<bool> red;
        std::optional<int> green;
        uint32_t want;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, 0xff0080ffu},
        {false, std::nullopt, 0x000080ffu},
        {false, 1, 0x00ff80ffu},
        {true, 1, 0xffff80ffu},
    };
    std::vector<std::shared_ptr<ShaderMaterial>> materials;
    Drawn drawn[std::size(cases)];
    for (size_t k = 0; k < std::size(cases); ++k) {
        auto m = ShaderMaterial::create(shader);
        if (cases[k].red) m->set_shader_parameter("red", *cases[k].red);
        if (cases[k].green) m->set_shader_parameter("green", *cases[k].green);
        m->set_shader_parameter("blue", 0.5);
        drawn[k].list.add_rect({float(k), 0, 1, 1}, {1, 1, 1, 1});
        drawn[k].state.material = m.get();
        // The draw states hold raw pointers, so this vector is what keeps the materials alive
        // through both draws.
        materials.push_back(m);
    }
    const std::initializer_list<const Drawn*> all = {&drawn[0], &drawn[1], &drawn[2], &drawn[3]};
    Image out = draw({4, 1}, all);
    for (size_t k = 0; k < std::size(cases); ++k) EXPECT_EQ(px(out, int(k), 0), cases[k].want) << k;
    // Asked after drawing, because a shader is built when something is drawn with it.
    EXPECT_FALSE(device().shader_failed(*shader));
    // A material changing its bool is drawn with the other program at once.
    materials[0]->set_shader_parameter("red", false);
    out = draw({4, 1}, all);
    EXPECT_EQ(px(out, 0, 0), 0x000080ffu);
}

TEST_F(GlDevice, EachSamplerParameterHasItsOwnFilterAndRepeat) {
    // Two texels, red and blue; the shader reads past the right edge and on the texel boundary.
    Image pair(2, 1, Image::Format::RGBA8);
    pair.set_pixel(0, 0, {1, 0, 0, 1});
    pair.set_pixel(1, 0, {0, 0, 1, 1});
    auto shader = Shader::create("sampling", R"(
uniform sampler2D mask;
void main() {
    frag_color = int(gl_FragCoord.x) == 0 ? texture(mask, vec2(1.25, 0.5)) : texture(mask, vec2(0.5, 0.5));
})");
    struct Case {
        std::optional<TextureFilter> filter;
        std::optional<TextureRepeat> repeat;
        // Output pixel 0 samples at u = 1.25, beyond the texture, and pixel 1 at u = 0.5, exactly
        // between the two texels. Clamping turns 1.25 into the blue edge, repeating turns it into
        // 0.25 on red, and mirroring into 0.75 on blue. Nearest filtering at 0.5 picks the
        // right-hand texel, blue.
        uint32_t past_edge, on_boundary;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, 0x0000ffffu, 0x0000ffffu},                // clamped, nearest
        {std::nullopt, TextureRepeat::ENABLED, 0xff0000ffu, 0x0000ffffu},      // wraps to the red texel
        {std::nullopt, TextureRepeat::MIRROR, 0x0000ffffu, 0x0000ffffu},       // mirrors back onto blue
        {TextureFilter::LINEAR, std::nullopt, 0x0000ffffu, 0x800080ffu},       // blended on the boundary
    };
    for (const Case& c : cases) {
        auto m = ShaderMaterial::create(shader);
        m->set_shader_parameter("mask", ImageTexture::create_from_image(pair));
        if (c.filter) m->set_sampler_filter("mask", *c.filter);
        if (c.repeat) m->set_sampler_repeat("mask", *c.repeat);
        Drawn d;
        d.list.add_rect({0, 0, 2, 1}, {1, 1, 1, 1});
        d.state.material = m.get();
        Image out = draw({2, 1}, {&d});
        // A label for failure messages only: 10 is added when a filter is set, and -1 stands for
        // no repeat mode.
        const int tag = (c.filter ? 10 : 0) + (c.repeat ? int(*c.repeat) : -1);
        EXPECT_EQ(px(out, 0, 0), c.past_edge) << tag;
        // An even blend of 0 and 255 falls between two 8-bit values, so the boundary pixel is
        // compared with a tolerance, while the pixel past the edge must match exactly.
        const Color got = out.get_pixel(1, 0), want = Color::from_rgba8(uint8_t(c.on_boundary >> 24), uint8_t(c.on_boundary >> 16),
                                                                uint8_t(c.on_boundary >> 8), uint8_t(c.on_boundary));
        EXPECT_NEAR(got.r, want.r, 0.02f) << tag;
        EXPECT_NEAR(got.b, want.b, 0.02f) << tag;
    }
}

// Each line is drawn at alpha 0.5 on a transparent target. Any place where two segments, or a
// segment and its joint, overlap would be blended twice and come out denser than the rest.
TEST_F(GlDevice, TranslucentPolylinesBlendOnceAtTheirJoints) {
    using Joint = CanvasDrawList::JointMode;
    // A cone's two sides meeting at a sharp apex, a right-angled zig-zag and a closed triangle.
    const std::vector<Vector2> cone{{4, 4}, {30, 28}, {56, 4}};
    const std::vector<Vector2> zigzag{{4, 26}, {20, 10}, {36, 26}, {52, 10}};
    const std::vector<Vector2> triangle{{10, 4}, {50, 8}, {28, 28}};
    struct Case {
        const std::vector<Vector2>* points;
        Joint joint;
        bool closed;
        Vector2i joint_pixel;  // covered by the line near a turn
    };
    const Case cases[] = {
        {&cone, Joint::SHARP, false, {30, 26}},   {&cone, Joint::BEVEL, false, {30, 26}},
        {&cone, Joint::ROUND, false, {30, 27}},   {&zigzag, Joint::SHARP, false, {20, 11}},
        {&zigzag, Joint::ROUND, false, {36, 25}}, {&triangle, Joint::BEVEL, true, {28, 26}},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        Drawn d;
        d.list.add_polyline(*c.points, {1, 1, 1, 0.5f}, 6.0f, false, c.joint, CanvasDrawList::CapMode::NONE,
                            CanvasDrawList::CapMode::NONE, c.closed);
        Image out = draw({60, 32}, {&d});
        test::save_picture(out, "polyline_" + std::to_string(k));
        // The densest pixel of the whole picture is checked, so an overlap is found wherever it
        // lies and not only at the listed joint.
        float most = 0.0f;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 60; ++x)
                most = std::max(most, out.get_pixel(x, y).a);
        EXPECT_NEAR(most, 0.5f, 0.01f) << k;  // twice blended would read 0.75
        // The maximum alone would also accept a line with a gap at its turn; this pixel must
        // really be covered.
        EXPECT_NEAR(out.get_pixel(c.joint_pixel.x, c.joint_pixel.y).a, 0.5f, 0.01f) << k;
    }
}

TEST_F(GlDevice, BrokenShaderDrawsUnshaded) {
    // The missing semicolon keeps this from compiling. Had it run, it would have painted white, so
    // the rectangle's own blue proves the shader was left out.
    auto broken = Shader::create("broken_probe", "void main() { frag_color = vec4(1.0) }");
    auto m = ShaderMaterial::create(broken);
    Drawn d;
    d.list.add_rect({0, 0, 2, 2}, {0, 0, 1, 1});
    d.state.material = m.get();
    Image out = draw({2, 2}, {&d});
    EXPECT_TRUE(device().shader_failed(*broken));
    EXPECT_EQ(px(out, 1, 1), 0x0000ffffu);

    // Mended code builds on the next draw.
    broken->set_code("void main() { frag_color = vec4(1.0, 0.0, 0.0, 1.0); }");
    EXPECT_EQ(px(draw({2, 2}, {&d}), 1, 1), 0xff0000ffu);
    EXPECT_FALSE(device().shader_failed(*broken));
}

// The pass has no target, so it draws to the window. GL counts window rows from the bottom, and
// the check is that read_screen() hands them back from the top: the red band is drawn at y 0 to 2
// and must be in the first rows, with the clear colour in the last.
TEST_F(GlDevice, WindowBufferReadsBackTopRowFirst) {
    // The size is asked of the window, as the drawable may differ from the size requested at
    // creation.
    const Vector2i size = window().get_drawable_size();
    CanvasPass pass;
    pass.size = size;
    pass.clear_color = {0, 0, 0, 1};
    pass.transforms = {Transform2D()};
    CanvasDrawList list;
    list.add_rect({0, 0, float(size.x), 2}, {1, 0, 0, 1});
    CanvasBatcher(pass).add(list, {}, {}, {});
    device().begin_frame();
    device().render_pass(pass);
    Image out = device().read_screen();
    ASSERT_EQ(out.get_size(), size);
    EXPECT_EQ(px(out, 0, 0), 0xff0000ffu);
    EXPECT_EQ(px(out, size.x - 1, 1), 0xff0000ffu);
    EXPECT_EQ(px(out, 0, size.y - 1), 0x000000ffu);
}
