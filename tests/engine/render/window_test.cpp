// The window on SDL's offscreen driver: what the game reads and sets about it.
#include "engine/render/window.h"

#include <gtest/gtest.h>

#include "gl_context.h"

using namespace qrv;

class WindowGl : public test::GlCanvasTest {};

TEST_F(WindowGl, SizeTitleAndDisplayReachTheRootView) {
    EXPECT_TRUE(window().is_offscreen());
    window().set_title("Фландрия");
    EXPECT_EQ(window().get_title(), "Фландрия");
    window().set_size({96, 40});
    EXPECT_EQ(window().get_size(), Vector2i(96, 40));
    EXPECT_EQ(window().get_drawable_size(), Vector2i(96, 40));
    EXPECT_FLOAT_EQ(window().get_content_scale(), 1.0f);
    // The root view takes the buffer size at every frame.
    frame();
    EXPECT_EQ(root()->get_size(), Vector2i(96, 40));
    EXPECT_EQ(renderer().capture_screen().get_size(), Vector2i(96, 40));
    const Rect2i usable = window().get_usable_display_bounds();
    EXPECT_TRUE(usable.has_area());
    const Rect2i display = window().get_display_bounds();
    EXPECT_LE(usable.size.x, display.size.x);
    window().set_size({64, 48});
}
