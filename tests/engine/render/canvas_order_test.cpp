// Drawing order and what reaches the device, on the null device: tree order, z (relative and
// absolute), nested y-sort, canvas layers, visibility, modulation, per-picture overrides, culling.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "canvas_fixture.h"
#include "engine/render/camera2d.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/sprite2d.h"
#include "engine/render/sub_viewport.h"

using namespace qrv;

namespace {

// A 4x4 white sprite whose red channel names it.
Sprite2D* sprite(Node* parent, int red, Vector2 pos = {50, 50}) {
    static auto tex = test::solid_texture({4, 4}, {1, 1, 1, 1});
    auto* s = parent->make_child<Sprite2D>();
    s->set_texture(tex);
    s->set_position(pos);
    s->set_self_modulate(Color::from_rgba8(uint8_t(red), 255, 255));
    return s;
}

std::vector<int> order_of(test::NullCanvas& c) {
    c.frame();
    auto* p = c.screen_pass();
    return p ? test::NullCanvas::quad_reds(*p) : std::vector<int>{};
}

}  // namespace

TEST(CanvasOrder, TreeOrderBehindParentAndZ) {
    struct Case {
        const char* name;
        std::function<void(Node*)> build;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"parents before children, siblings in order",
         [](Node* r) {
             auto* p = sprite(r, 10);
             sprite(p, 20, {0, 0});
             sprite(p, 30, {0, 0});
         },
         {10, 20, 30}},
        {"show behind parent",
         [](Node* r) {
             auto* p = sprite(r, 10);
             sprite(p, 20, {0, 0})->set_show_behind_parent(true);
             sprite(p, 30, {0, 0});
         },
         {20, 10, 30}},
        {"lower z first across the canvas",
         [](Node* r) {
             sprite(r, 10)->set_z_index(2);
             sprite(r, 20);
             sprite(r, 30)->set_z_index(-1);
         },
         {30, 20, 10}},
        {"relative z adds the parent's",
         [](Node* r) {
             auto* p = sprite(r, 10);
             p->set_z_index(5);
             sprite(p, 20, {0, 0})->set_z_index(-1);  // 4
             sprite(r, 30)->set_z_index(4);           // ties keep tree order
         },
         {20, 30, 10}},
        {"absolute z ignores the parent's",
         [](Node* r) {
             auto* p = sprite(r, 10);
             p->set_z_index(5);
             auto* c = sprite(p, 20, {0, 0});
             c->set_z_as_relative(false);
             c->set_z_index(1);
             sprite(r, 30)->set_z_index(3);
         },
         {20, 30, 10}},
        {"z is clamped",
         [](Node* r) {
             auto* p = sprite(r, 10);
             p->set_z_index(4000);
             sprite(p, 20, {0, 0})->set_z_index(4000);  // 4096, not 8000
             sprite(r, 30)->set_z_index(CanvasItem::Z_MAX);
         },
         {10, 20, 30}},
    };
    for (const Case& k : cases) {
        test::NullCanvas c;
        k.build(c.root);
        EXPECT_EQ(order_of(c), k.expected) << k.name;
    }
}

TEST(CanvasOrder, NestedYSortSortsByHeightWithZFirst) {
    test::NullCanvas c;
    auto* r = sprite(c.root, 1, {100, 40});
    r->set_y_sort_enabled(true);
    sprite(r, 30, {0, 30});  // A
    auto* b = sprite(r, 10, {0, 10});
    b->set_y_sort_enabled(true);  // B's children join R's sort, placed relative to R
    sprite(b, 35, {0, 25});       // B1 at 35
    sprite(b, 5, {0, -5});        // B2 at 5
    auto* cc = sprite(r, 20, {0, 20});
    sprite(cc, 21, {5, -25});  // C1 is not sorted: it is drawn with C, above it
    sprite(r, 99, {0, -10});   // D, above R's own origin
    EXPECT_EQ(order_of(c), (std::vector<int>{99, 1, 5, 10, 20, 21, 30, 35}));

    // z wins over height: A moves to the front of the canvas, B1 to the back.
    r->get_child(0)->set_property("z_index", -1);
    static_cast<CanvasItem*>(b->get_child(0))->set_z_index(1);
    EXPECT_EQ(order_of(c), (std::vector<int>{30, 99, 1, 5, 10, 20, 21, 35}));

    // Equal heights keep tree order; moving a sprite re-sorts without any redraw.
    static_cast<Node2D*>(r->get_child(3))->set_position({0, 40});
    EXPECT_EQ(order_of(c), (std::vector<int>{30, 1, 5, 10, 20, 21, 99, 35}));
    EXPECT_EQ(c.renderer.get_canvas_stats().records, 0u);
}

TEST(CanvasOrder, LayersStackByNumberAndFollowTheCameraOnlyWhenAsked) {
    test::NullCanvas c;
    auto* cam = c.root->make_child<Camera2D>();
    cam->set_anchor_mode(Camera2D::AnchorMode::FIXED_TOP_LEFT);
    cam->set_position({1000, 0});
    sprite(c.root, 10, {1050, 50});
    auto* hud = c.root->make_child<CanvasLayer>();
    hud->set_layer(3);
    sprite(hud, 30, {50, 50});
    auto* back = c.root->make_child<CanvasLayer>();
    back->set_layer(-1);
    back->set_follow_viewport_enabled(true);
    sprite(back, 5, {1050, 50});
    auto* hidden = c.root->make_child<CanvasLayer>();
    hidden->hide();
    sprite(hidden, 77);
    EXPECT_EQ(order_of(c), (std::vector<int>{5, 10, 30}));

    const auto* p = c.screen_pass();
    ASSERT_EQ(p->batches.size(), 3u);  // one per canvas: each has its own transform
    auto origin_of = [&](size_t batch) { return p->transforms[p->batches[batch].state.transform].origin; };
    EXPECT_EQ(origin_of(0), Vector2(-1000, 0));  // following layer
    EXPECT_EQ(origin_of(1), Vector2(-1000, 0));  // the default canvas
    EXPECT_EQ(origin_of(2), Vector2(0, 0));      // the HUD stays put
}

TEST(CanvasOrder, VisibilityAndModulationPropagate) {
    test::NullCanvas c;
    auto* p = sprite(c.root, 10);
    p->set_modulate({1, 0.5f, 1, 1});
    p->set_self_modulate({1, 1, 0.5f, 1});
    auto* child = sprite(p, 20, {0, 0});
    auto* hidden = sprite(c.root, 30);
    sprite(hidden, 40, {0, 0});
    hidden->hide();
    c.frame();
    const auto* pass = c.screen_pass();
    ASSERT_EQ(pass->vertices.size(), 8u);
    // The parent: modulate times self_modulate; the child: the parent's modulate only, times its own.
    EXPECT_FLOAT_EQ(pass->vertices[0].g, 0.5f);
    EXPECT_FLOAT_EQ(pass->vertices[0].b, 0.5f);
    EXPECT_FLOAT_EQ(pass->vertices[4].g, 0.5f);
    EXPECT_FLOAT_EQ(pass->vertices[4].b, 1.0f);
    EXPECT_FALSE(hidden->is_visible_in_tree());
    EXPECT_TRUE(child->is_visible_in_tree());
}

TEST(CanvasOrder, DrawTransformOverrideMovesOnlyThePicture) {
    test::NullCanvas c;
    auto* body = sprite(c.root, 10, {20, 20});
    auto* arm = sprite(body, 20, {10, 0});
    body->set_draw_transform_override(Transform2D::translation({60, 20}));
    c.frame();
    const auto* pass = c.screen_pass();
    // Sprites are 4x4 and centred: the first vertex is the top-left corner.
    EXPECT_EQ(Vector2(pass->vertices[0].x, pass->vertices[0].y), Vector2(58, 18));
    EXPECT_EQ(Vector2(pass->vertices[4].x, pass->vertices[4].y), Vector2(68, 18));  // the child follows
    EXPECT_EQ(body->get_global_position(), Vector2(20, 20));  // logic sees the true place
    EXPECT_EQ(arm->get_global_position(), Vector2(30, 20));
    body->clear_draw_transform_override();
    c.frame();
    EXPECT_EQ(c.screen_pass()->vertices[0].x, 18.0f);
}

TEST(CanvasOrder, ItemsOutsideTheViewAreCulledAndRecordOnlyWhenMarked) {
    test::NullCanvas c;  // 200 x 100
    sprite(c.root, 10, {50, 50});
    auto* far = sprite(c.root, 20, {5000, 50});
    sprite(far, 30, {-4950, 0});  // a child of a culled item can still be on screen
    EXPECT_EQ(order_of(c), (std::vector<int>{10, 30}));
    EXPECT_EQ(c.renderer.get_canvas_stats().culled, 1u);
    EXPECT_EQ(c.renderer.get_canvas_stats().records, 3u);

    c.frame();
    EXPECT_EQ(c.renderer.get_canvas_stats().records, 0u);
    far->set_offset({1, 1});  // marks it
    c.frame();
    EXPECT_EQ(c.renderer.get_canvas_stats().records, 1u);
}

TEST(CanvasOrder, FrameHooksBracketEveryPicture) {
    // The pattern of a pixel-snapping frame: before the pictures, snap the camera and move a body's
    // picture; after them, put both back. Logic between frames sees none of it.
    test::NullCanvas c;
    auto* view = c.root->make_child<SubViewport>();
    view->set_update_mode(SubViewport::UpdateMode::ALWAYS);
    auto* cam = view->make_child<Camera2D>();
    cam->set_anchor_mode(Camera2D::AnchorMode::FIXED_TOP_LEFT);
    cam->set_position({10.4f, 0});
    auto* body = sprite(view, 10, {100, 100});
    std::vector<std::string> moments;
    Transform2D saved;
    c.renderer.frame_pre_draw.connect([&] {
        moments.push_back("pre");
        saved = view->get_canvas_transform();  // the camera has already set it
        view->set_canvas_transform(Transform2D::translation(saved.origin.round()));
        body->set_draw_transform_override(Transform2D::translation({90, 100}));
    });
    view->pre_draw.connect([&] { moments.push_back("view pre"); });
    view->post_draw.connect([&] { moments.push_back("view post"); });
    c.renderer.frame_post_draw.connect([&] {
        moments.push_back("post");
        view->set_canvas_transform(saved);
        body->clear_draw_transform_override();
    });
    c.frame();
    EXPECT_EQ(moments, (std::vector<std::string>{"pre", "view pre", "view post", "post"}));
    const auto* pass = c.pass_for(view->get_texture().get());
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->transforms[0].origin, Vector2(-10, 0));              // snapped while drawing
    EXPECT_EQ(pass->vertices[0].x, 88.0f);                               // drawn at the override
    EXPECT_EQ(view->get_canvas_transform().origin, Vector2(-10.4f, 0));  // true again afterwards
    EXPECT_EQ(body->get_position(), Vector2(100, 100));
    EXPECT_FALSE(body->get_draw_transform_override().has_value());
}
