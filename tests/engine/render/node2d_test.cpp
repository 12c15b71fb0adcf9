#include "engine/render/node2d.h"

#include <gtest/gtest.h>

#include <numbers>

#include "canvas_fixture.h"
#include "near.h"

using namespace qrv;

namespace {

constexpr float PI = std::numbers::pi_v<float>;

using qrv::testing_support::near;

// Draws a 10 x 4 rectangle at its origin through a drawing transform of its own.
class Slanted : public Node2D {
  public:
    Transform2D drawing;

  protected:
    void _draw() override {
        draw_set_transform_matrix(drawing);
        draw_rect({0, 0, 10, 4}, {1, 1, 1, 1});
    }
};

}  // namespace

TEST(Node2D, TransformsWithSkewComeBackWhole) {
    struct Case {
        float rotation, skew;
        Vector2 scale;
        bool parts;  // positive scales: every part comes back, not only the transform
    };
    const Case cases[] = {
        {0, 0.3f, {1, 1}, true},      {0.7f, -0.4f, {2, 0.5f}, true}, {-2.5f, 1.2f, {1.5f, 3}, true},
        {PI * 0.5f, 0.0f, {1, 1}, true}, {0.4f, 0.25f, {-1, 2}, false}, {1.0f, -0.6f, {2, -1}, false},
    };
    for (const Case& c : cases) {
        const Transform2D t(c.rotation, c.scale, c.skew, {12, -3});
        Node2D a;
        a.set_transform(t);
        EXPECT_TRUE(near(a.get_transform(), t)) << c.rotation << " " << c.skew;
        if (c.parts) {
            EXPECT_NEAR(a.get_rotation(), c.rotation, 1e-4f);
            EXPECT_NEAR(a.get_skew(), c.skew, 1e-4f);
            EXPECT_TRUE(a.get_scale().is_equal_approx(c.scale, 1e-4f));
        }
        // Through the parts and through properties by name (what tweens and snapshots use).
        Node2D b;
        b.set_rotation(a.get_rotation());
        b.set_scale(a.get_scale());
        ASSERT_TRUE(b.set_property("skew", a.get_property("skew")));
        b.set_position(a.get_position());
        EXPECT_TRUE(near(b.get_transform(), t)) << c.rotation << " " << c.skew;
    }
    // Global transforms keep the skew through a rotated, scaled parent.
    Node2D parent;
    parent.set_transform(Transform2D(0.3f, {2, 1}, 0.0f, {5, 5}));
    auto* child = parent.make_child<Node2D>();
    const Transform2D wanted(1.1f, {1, 2}, 0.5f, {40, 7});
    child->set_global_transform(wanted);
    EXPECT_TRUE(near(child->get_global_transform(), wanted, 1e-3f));
}

TEST(Node2D, ItsOwnDrawingTransformPlacesAndCullsWhatItDraws) {
    test::NullCanvas c;  // a 200 x 100 view
    auto* item = c.root->make_child<Slanted>();
    item->set_position({1000, 0});  // far outside the view...
    item->drawing = Transform2D(PI * 0.5f, {2, 1}, 0.0f, {-900, 50});  // ...but drawn back inside
    c.frame();
    const auto* pass = c.screen_pass();
    ASSERT_NE(pass, nullptr);
    ASSERT_EQ(pass->vertices.size(), 4u);
    // Corners: the node's place, then the drawing transform (a quarter turn, twice as long).
    EXPECT_TRUE(Vector2(pass->vertices[0].x, pass->vertices[0].y).is_equal_approx({100, 50}, 1e-3f));
    EXPECT_TRUE(Vector2(pass->vertices[1].x, pass->vertices[1].y).is_equal_approx({100, 70}, 1e-3f));
    EXPECT_TRUE(Vector2(pass->vertices[2].x, pass->vertices[2].y).is_equal_approx({96, 70}, 1e-3f));
    EXPECT_EQ(item->get_draw_bounds(), Rect2(-904, 50, 4, 20));
    // A skewed drawing transform, and one that leaves the view: culled by what it draws.
    item->drawing = Transform2D(0.0f, {1, 1}, 0.5f, {-950, 10});
    item->queue_redraw();
    c.frame();
    ASSERT_EQ(c.screen_pass()->vertices.size(), 4u);
    EXPECT_NEAR(c.screen_pass()->vertices[3].x, 50.0f - 4.0f * std::sin(0.5f), 1e-3f);
    item->drawing = Transform2D::translation({-500, 10});
    item->queue_redraw();
    c.frame();
    EXPECT_TRUE(c.screen_pass()->vertices.empty());
    EXPECT_EQ(c.renderer.get_canvas_stats().culled, 1u);
}
