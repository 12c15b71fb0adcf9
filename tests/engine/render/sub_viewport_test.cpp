// Offscreen views on the null device: their own world, when they draw, their sizes, moving a layer
// into another view, sharing a world.
#include "engine/render/sub_viewport.h"

#include <gtest/gtest.h>

#include "canvas_fixture.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/sprite2d.h"

using namespace qrv;

namespace {

Sprite2D* sprite(Node* parent, Vector2 pos, TextureRef tex = nullptr) {
    static auto white = test::solid_texture({4, 4}, {1, 1, 1, 1});
    auto* s = parent->make_child<Sprite2D>();
    s->set_texture(tex ? tex : white);
    s->set_position(pos);
    return s;
}

}  // namespace

TEST(SubViewport, DrawsItsOwnWorldOnlyWhenItsModeSays) {
    using Mode = SubViewport::UpdateMode;
    struct Case {
        Mode mode;
        bool shown;                    // a sprite in the root view shows the view's texture
        bool parent_visible;           // the view's parent item is visible
        std::vector<uint64_t> counts;  // render count after frames 1, 2, 3
    };
    const Case cases[] = {
        {Mode::DISABLED, true, true, {0, 0, 0}},
        {Mode::ONCE, true, true, {1, 1, 1}},
        {Mode::ALWAYS, false, true, {1, 2, 3}},
        {Mode::WHEN_VISIBLE, true, true, {1, 2, 3}},
        {Mode::WHEN_VISIBLE, false, true, {1, 1, 1}},  // its first picture, then nobody looks
        {Mode::WHEN_PARENT_VISIBLE, false, true, {1, 2, 3}},
        {Mode::WHEN_PARENT_VISIBLE, false, false, {0, 0, 0}},
    };
    for (const Case& k : cases) {
        test::NullCanvas c;
        auto* holder = sprite(c.root, {50, 50});
        holder->set_visible(k.parent_visible);
        auto* view = holder->make_child<SubViewport>();
        view->set_size({32, 32});
        view->set_update_mode(k.mode);
        sprite(view, {10, 10});
        if (k.shown) sprite(c.root, {100, 50}, view->get_texture());
        for (size_t f = 0; f < k.counts.size(); ++f) {
            c.frame();
            EXPECT_EQ(view->get_render_count(), k.counts[f]) << int(k.mode) << " frame " << f + 1;
        }
        // What is under the view never reaches the window's picture.
        const auto* screen = c.screen_pass();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->vertices.size(), (k.parent_visible ? 4u : 0u) + (k.shown ? 4u : 0u)) << int(k.mode);
    }
}

TEST(SubViewport, RenderOnceRequestsCoalesceWithinAFrame) {
    test::NullCanvas c;
    auto* view = c.root->make_child<SubViewport>();
    view->set_update_mode(SubViewport::UpdateMode::DISABLED);
    sprite(view, {10, 10});
    c.frame();
    EXPECT_EQ(view->get_render_count(), 0u);
    for (int i = 0; i < 5; ++i)
        view->set_update_mode(SubViewport::UpdateMode::ONCE);
    c.frame();
    EXPECT_EQ(view->get_render_count(), 1u);
    EXPECT_EQ(view->get_update_mode(), SubViewport::UpdateMode::DISABLED);
    c.frame();
    EXPECT_EQ(view->get_render_count(), 1u);
    view->set_update_mode(SubViewport::UpdateMode::ONCE);
    c.frame();
    EXPECT_EQ(view->get_render_count(), 2u);
}

TEST(SubViewport, BufferAndLogicalSizesAndBackground) {
    test::NullCanvas c;
    auto* view = c.root->make_child<SubViewport>();
    int size_changes = 0;
    view->size_changed.connect([&] { ++size_changes; });
    view->set_update_mode(SubViewport::UpdateMode::ALWAYS);
    view->set_size({64, 32});
    view->set_size_2d_override({32, 16});
    view->set_size_2d_override_stretch(true);
    view->set_transparent_background(true);
    sprite(view, {4, 4});
    auto* shown = sprite(c.root, {50, 50}, view->get_texture());
    c.frame();
    EXPECT_EQ(size_changes, 2);
    EXPECT_EQ(view->get_texture()->get_size(), Vector2i(64, 32));
    const auto* pass = c.pass_for(view->get_texture().get());
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->size, Vector2i(64, 32));
    EXPECT_EQ(pass->clear_color.a, 0.0f);
    EXPECT_EQ(pass->transforms[0].get_scale(), Vector2(2, 2));  // logical 32 x 16 fills 64 x 32
    EXPECT_EQ(shown->get_rect().size, Vector2(64, 32));

    // A bigger buffer: the sprite that shows the view records again on its own.
    view->set_size({128, 64});
    c.frame();
    EXPECT_EQ(shown->get_rect().size, Vector2(128, 64));
    EXPECT_EQ(c.screen_pass()->vertices[2].x - c.screen_pass()->vertices[0].x, 128.0f);
    view->set_size({-5, 100000});
    EXPECT_EQ(view->get_size(), Vector2i(1, Image::MAX_SIDE));
}

TEST(SubViewport, LayersMoveBetweenViewsAndWorldsCanBeShared) {
    test::NullCanvas c;
    auto* view = c.root->make_child<SubViewport>();
    view->set_update_mode(SubViewport::UpdateMode::ALWAYS);
    auto* hud = c.root->make_child<CanvasLayer>();
    hud->set_layer(5);
    sprite(hud, {8, 8});
    sprite(c.root, {20, 20});
    c.frame();
    EXPECT_EQ(c.screen_pass()->vertices.size(), 8u);
    EXPECT_EQ(c.pass_for(view->get_texture().get())->vertices.size(), 0u);

    hud->set_custom_viewport(view);
    c.frame();
    EXPECT_EQ(c.screen_pass()->vertices.size(), 4u);
    EXPECT_EQ(c.pass_for(view->get_texture().get())->vertices.size(), 4u);
    hud->set_custom_viewport(nullptr);
    c.frame();
    EXPECT_EQ(c.screen_pass()->vertices.size(), 8u);

    // A second view on the first one's world shows its items through its own camera transform.
    auto* mirror = c.root->make_child<SubViewport>();
    mirror->set_update_mode(SubViewport::UpdateMode::ALWAYS);
    mirror->set_world_2d(view->get_world_2d());
    sprite(view, {10, 10});
    c.frame();
    EXPECT_EQ(c.pass_for(mirror->get_texture().get())->vertices.size(), 4u);
    EXPECT_NE(c.root->get_world_2d(), view->get_world_2d());
}

TEST(SubViewport, TracksThePixelsItsLastPictureDrewOn) {
    test::NullCanvas c;
    auto* view = c.root->make_child<SubViewport>();
    view->set_size({64, 48});
    view->set_update_mode(SubViewport::UpdateMode::ALWAYS);
    view->set_track_drawn_rect(true);
    c.frame();
    EXPECT_FALSE(view->get_drawn_rect().has_area()) << "nothing drawn, nothing to show";
    // A 4 x 4 sprite centred on (10.5, 20): pixels 8..12 across, 18..21 down, one more around.
    Sprite2D* s = sprite(view, {10.5f, 20});
    c.frame();
    EXPECT_EQ(view->get_drawn_rect(), Rect2i(7, 17, 7, 6));
    // Clipped to the picture, and following what is drawn now.
    s->set_position({62, 46});
    c.frame();
    EXPECT_EQ(view->get_drawn_rect(), Rect2i(59, 43, 5, 5));
    s->hide();
    c.frame();
    EXPECT_FALSE(view->get_drawn_rect().has_area());
    // Not asked for: left alone.
    auto* other = c.root->make_child<SubViewport>();
    other->set_update_mode(SubViewport::UpdateMode::ALWAYS);
    sprite(other, {5, 5});
    c.frame();
    EXPECT_FALSE(other->get_drawn_rect().has_area());
}
