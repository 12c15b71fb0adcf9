// Drawing order on the null device: tree order, z (relative and absolute), y-sort, layers.
#include <gtest/gtest.h>

#include "canvas_fixture.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/sprite2d.h"

using namespace qrv;

namespace {

// A 4x4 white sprite whose red channel names it.
Sprite2D* sprite(Node* parent, int red, Vector2 pos, const TextureRef& tex) {
    auto* s = parent->make_child<Sprite2D>();
    s->set_texture(tex);
    s->set_position(pos);
    s->set_modulate(Color::from_rgba8(uint8_t(red), 255, 255));
    return s;
}

}  // namespace

TEST(CanvasOrder, SmokeTreeOrder) {
    test::NullCanvas c;
    auto tex = test::solid_texture({4, 4}, {1, 1, 1, 1});
    sprite(c.root, 10, {20, 20}, tex);
    sprite(c.root, 20, {30, 20}, tex);
    c.frame();
    auto* p = c.screen_pass();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(test::NullCanvas::quad_reds(*p), (std::vector<int>{10, 20}));
    EXPECT_EQ(c.renderer.get_frame_stats().draw_calls, 1u);
}
