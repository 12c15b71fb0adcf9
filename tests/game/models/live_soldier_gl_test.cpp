// The model soldier drawn on llvmpipe in the game's look: feet on the owner's origin, a figure of
// the game's colours with a dark outline, and a transparent frame around it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/render/gl_render_device.h"
#include "engine/render/renderer.h"
#include "engine/render/sub_viewport.h"
#include "engine/ui/color_rect.h"
#include "engine/render/gl_context.h"
#include "game/models/figure_measure.h"
#include "game/models/live_soldier.h"
#include "game/models/model_fixture.h"  // IWYU pragma: keep
#include "gl_required.h"

namespace qrv::models {
namespace {

class LiveSoldierGlTest : public test::ModelSoldierTest {
  protected:
    void SetUp() override {
        test::ModelSoldierTest::SetUp();
        if (!test::GlContext::get().device) QRV_GL_UNAVAILABLE() << "no GLES 3 context: " << test::GlContext::get().error;
        renderer_ = std::make_unique<Renderer>(*test::GlContext::get().device, test::GlContext::get().window.get());
    }
};


TEST_F(LiveSoldierGlTest, FeetOnTheOwnerInTheGameLook) {
    // A screen of trench mud where the owner stands at (80, 100); the sprite sits at −ground_offset.
    const Color ground = Color::html("#6b5e45");
    auto* screen = tree_->get_root()->make_child<SubViewport>("Screen");
    screen->set_size({160, 120});
    screen->set_update_mode(SubViewport::UpdateMode::ALWAYS);
    auto* mud = screen->make_child<ColorRect>();
    mud->set_size({160, 120});
    mud->set_color(ground);
    auto* owner = screen->make_child<Node2D>("Owner");
    owner->set_position({80, 100});
    auto* art = owner->make_child<live_soldier>();
    art->settings = settings_.get();
    ASSERT_TRUE(art->setup({244, 218}, 0.3096, live_soldier::PORT_STYLE));
    art->set_style_controls(0.5, 0.0, 1.2, 1.0, 1.0);
    const char* out = std::getenv("QRV_PICTURE_DIR");
    int index = 0;
    for (Vector2 facing : {Vector2{1, 0.5f}, Vector2{-1, 0.3f}}) {
        art->face_screen_direction(facing);
        art->present("rifle_walk", 0.25, "enfield");
        frame();
        frame();
        const Image image = screen->get_image();
        ASSERT_EQ(image.get_size(), Vector2i(160, 120));
        if (out) (void)image.save_png(std::string(out) + "/live_soldier_" + std::to_string(index) + ".png");
        const test::Figure p = test::measure_figure(image, ground, {0, 0, 160, 120});
        EXPECT_GT(p.opaque, 400) << index;
        EXPECT_GT(p.dark, 20) << "the outline shows" << index;
        EXPECT_GT(p.colours, 6) << "a shaded figure, not a flat blob" << index;
        // The feet stand on the owner's origin, give or take the outline and a texel.
        EXPECT_NEAR(p.low.y, 100, 3) << index;
        EXPECT_NEAR(p.low.x, 80, 14) << index;
        ++index;
    }
    EXPECT_EQ(art->get_render_count(), 2u);
}

}  // namespace
}  // namespace qrv::models
