// Batching and draw-call counting on the null device, which sees the very batches the GL device
// would draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas_fixture.h"
#include "engine/render/multi_mesh_instance2d.h"
#include "engine/render/region_texture.h"
#include "engine/render/sprite2d.h"

using namespace qrv;

namespace {

struct Look {
    char texture;  // 'A' or 'B'
    int material;  // 0: none, 1 or 2: two shared materials, 3: a material of its own
    BlendMode blend = BlendMode::MIX;
};

}  // namespace

TEST(Batching, BreaksOnlyWhereTextureMaterialOrBlendChange) {
    auto a = test::solid_texture({8, 8}, {1, 0, 0, 1});
    auto b = test::solid_texture({8, 8}, {0, 1, 0, 1});
    auto m1 = ShaderMaterial::create(), m2 = ShaderMaterial::create();
    auto add = ShaderMaterial::create();
    add->set_blend_mode(BlendMode::ADD);
    struct Case {
        std::vector<Look> sprites;
        uint64_t calls;
    };
    const Case cases[] = {
        {{{'A', 0}, {'A', 0}, {'A', 0}}, 1},
        {{{'A', 0}, {'B', 0}, {'A', 0}}, 3},
        {{{'A', 0}, {'A', 0}, {'B', 0}, {'B', 0}}, 2},
        {{{'A', 1}, {'A', 1}, {'A', 2}}, 2},  // the same material object batches, another does not
        {{{'A', 3}, {'A', 3}}, 2},            // equal but separate materials never batch
        {{{'A', 0}, {'A', 4}, {'A', 0}}, 3},  // a blend change breaks
    };
    for (const Case& k : cases) {
        test::NullCanvas c;
        std::string label;
        float x = 10;
        for (const Look& l : k.sprites) {
            auto* s = c.root->make_child<Sprite2D>();
            s->set_texture(l.texture == 'A' ? a : b);
            s->set_position({x, 50});
            // Transforms and colours differ from sprite to sprite: they never break a batch.
            s->set_rotation(x * 0.01f);
            s->set_modulate({1, x / 100.0f, 1, 1});
            x += 12;
            if (l.material == 1) s->set_material(m1);
            if (l.material == 2) s->set_material(m2);
            if (l.material == 3) s->set_material(ShaderMaterial::create());
            if (l.material == 4) s->set_material(add);
            label += l.texture;
            label += std::to_string(l.material);
            label += ' ';
        }
        c.frame();
        EXPECT_EQ(c.renderer.get_frame_stats().draw_calls, k.calls) << label;
        EXPECT_EQ(c.renderer.get_frame_stats().primitives, 2 * k.sprites.size()) << label;
    }
}

TEST(Batching, TenThousandAtlasSpritesTakeOneCall) {
    test::NullCanvas c;
    c.root->set_size({1000, 1000});
    auto atlas = test::solid_texture({256, 256}, {1, 1, 1, 1});
    for (int i = 0; i < 10000; ++i) {
        // Named: unnamed siblings make the tree search for a free name each time. Appended, not
        // "s" + to_string(i): GCC 12 mis-reports that form as an overlapping copy.
        std::string name = "s";
        name += std::to_string(i);
        auto* s = c.root->make_child<Sprite2D>(name);
        s->set_texture(atlas);
        s->set_region_enabled(true);
        s->set_region_rect({float(i % 16) * 16, float(i / 16 % 16) * 16, 16, 16});
        s->set_position({float(i % 100) * 10, float(i / 100) * 10});
    }
    c.frame();
    EXPECT_EQ(c.renderer.get_frame_stats().draw_calls, 1u);
    EXPECT_EQ(c.renderer.get_frame_stats().primitives, 20000u);
    // The regions reach the vertices: sprite 17 shows the atlas cell (1, 1).
    const auto* p = c.screen_pass();
    EXPECT_FLOAT_EQ(p->vertices[17 * 4].u, 16.0f / 256.0f);
    EXPECT_FLOAT_EQ(p->vertices[17 * 4].v, 16.0f / 256.0f);
}

TEST(Batching, SortingByZRejoinsInterleavedTextures) {
    test::NullCanvas c;
    auto a = test::solid_texture({8, 8}, {1, 0, 0, 1});
    auto b = test::solid_texture({8, 8}, {0, 1, 0, 1});
    for (int i = 0; i < 6; ++i) {
        auto* s = c.root->make_child<Sprite2D>();
        s->set_texture(i % 2 ? b : a);
        s->set_position({10.0f + float(i) * 10, 50});
        s->set_z_index(i % 2);  // every A below every B
    }
    c.frame();
    EXPECT_EQ(c.renderer.get_frame_stats().draw_calls, 2u);
}

TEST(Batching, InstancedQuadsAreOneCallEach) {
    test::NullCanvas c;
    auto mm = MultiMesh::create();
    mm->set_instance_count(500);
    for (int i = 0; i < 500; ++i)
        mm->set_instance_transform_2d(i, Transform2D::translation({float(i % 20), 1}));
    auto* node = c.root->make_child<MultiMeshInstance2D>();
    node->set_multimesh(mm);
    node->set_texture(test::solid_texture({4, 4}, {1, 1, 1, 1}));
    auto* after = c.root->make_child<Sprite2D>();
    after->set_texture(node->get_texture());
    after->set_position({50, 50});
    c.frame();
    // The instances cannot merge with the sprite's triangles: two calls.
    EXPECT_EQ(c.renderer.get_frame_stats().draw_calls, 2u);
    EXPECT_EQ(c.renderer.get_frame_stats().primitives, 1002u);
    mm->set_visible_instance_count(10);
    c.frame();
    EXPECT_EQ(c.renderer.get_frame_stats().primitives, 22u);
    EXPECT_EQ(c.renderer.get_canvas_stats().records, 0u);  // instance changes need no recording
}

TEST(Batching, RegionsOfOneImageBatchWithItAndEachOther) {
    test::NullCanvas c;
    c.root->set_size({1000, 1000});
    auto atlas = test::solid_texture({64, 32}, {1, 1, 1, 1});
    std::vector<TextureRef> regions;
    for (int i = 0; i < 8; ++i) regions.push_back(RegionTexture::create(atlas, {float(i % 4) * 16, float(i / 4) * 16, 16, 16}));
    auto* sorted = c.root->make_child<Node2D>("Sorted");
    sorted->set_y_sort_enabled(true);
    for (int i = 0; i < 400; ++i) {
        std::string name = "s";
        name += std::to_string(i);
        auto* s = sorted->make_child<Sprite2D>(name);
        // Regions in y order interleaved with the whole atlas, some mirrored.
        s->set_texture(i % 9 == 0 ? atlas : regions[size_t(i) % regions.size()]);
        s->set_flip_h(i % 3 == 0);
        s->set_position({float(i * 37 % 900), float(i * 53 % 900)});
    }
    c.frame();
    EXPECT_EQ(c.renderer.get_frame_stats().draw_calls, 1u);
    EXPECT_EQ(c.renderer.get_frame_stats().primitives, 800u);

    // Size, drawn rectangle and coordinates come from the region: region 5 is atlas pixels (16..32, 16..32).
    test::NullCanvas one;
    auto* s = one.root->make_child<Sprite2D>();
    s->set_texture(regions[5]);
    s->set_centered(false);
    EXPECT_EQ(s->get_rect(), Rect2(0, 0, 16, 16));
    one.frame();
    const auto* p = one.screen_pass();
    ASSERT_EQ(p->vertices.size(), 4u);
    EXPECT_FLOAT_EQ(p->vertices[0].u, 16.0f / 64.0f);
    EXPECT_FLOAT_EQ(p->vertices[0].v, 16.0f / 32.0f);
    EXPECT_FLOAT_EQ(p->vertices[2].u, 32.0f / 64.0f);
    EXPECT_FLOAT_EQ(p->vertices[2].v, 32.0f / 32.0f);
    EXPECT_EQ(p->batches[0].texture, atlas.get());
    // A region enabled on the sprite cuts inside the region texture.
    s->set_region_enabled(true);
    s->set_region_rect({4, 2, 8, 8});
    one.frame();
    EXPECT_FLOAT_EQ(one.screen_pass()->vertices[0].u, 20.0f / 64.0f);
    EXPECT_FLOAT_EQ(one.screen_pass()->vertices[0].v, 18.0f / 32.0f);
}

TEST(Batching, RegionTexturesAreCutOnlyFromAPictureAndInsideIt) {
    auto atlas = test::solid_texture({64, 32}, {0, 0, 1, 1});
    EXPECT_EQ(RegionTexture::create(nullptr, {0, 0, 4, 4}), nullptr);
    EXPECT_EQ(RegionTexture::create(atlas, {0, 0, 0, 4}), nullptr);
    EXPECT_EQ(RegionTexture::create(atlas, {70, 0, 4, 4}), nullptr);
    EXPECT_EQ(RegionTexture::create(atlas, {0, 0, std::nanf(""), 4}), nullptr);
    auto region = RegionTexture::create(atlas, {60, 30, 10, 10});
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->get_size(), Vector2i(4, 2));  // clipped to the atlas
    EXPECT_EQ(RegionTexture::create(region, {0, 0, 2, 2}), nullptr);
    EXPECT_EQ(region->get_image().get_size(), Vector2i(4, 2));
    EXPECT_EQ(region->get_image().get_pixel(1, 1), Color(0, 0, 1, 1));
    EXPECT_EQ(drawn_texture(region.get()), atlas.get());
    EXPECT_EQ(drawn_texture(atlas.get()), atlas.get());
}
