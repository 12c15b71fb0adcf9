// The shading lab drawn by the real renderer on the offscreen GL context, through its pixel-camera
// frame: the khaki model soldier at the start, the practice board's rings, and the inner contours
// drawing lines over the uniform.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/viewport.h"
#include "game/combat/depot_camera.h"
#include "game/zombies/arm_outline.h"
#include "game/zombies/practice_target.h"
#include "game/zombies/style_lab_fixture.h"
#include "gl_required.h"
#include "offscreen_renderer.h"

namespace style_lab_test {
namespace {

using zombies::ArmOutline;
using zombies::PracticeTarget;

float distance(Color a, Color b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

bool near_any(Color c, std::initializer_list<const char*> ramp, float within = 0.08f) {
    for (const char* r : ramp)
        if (distance(c, Color::html(r)) < within) return true;
    return false;
}

class StyleLabRenderTest : public StyleLabTest {
  protected:
    Renderer* renderer = nullptr;
    void SetUp() override {
        StyleLabTest::SetUp();
        std::unique_ptr<Renderer> owned = testing_support::offscreen_renderer({1280, 720});
        if (!owned) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
        renderer = game->set_service(std::move(owned));
    }
    Image draw(int n = 3) {
        for (int i = 0; i < n; ++i) {
            frame();
            renderer->draw_frame(*tree().get_root()->as_viewport());
        }
        return renderer->capture_screen();
    }
    // Where a world point of the lab shows in the window.
    static Vector2 on_screen(const flanders_style_lab& l, Vector2 world) { return l.get_canvas_transform().xform(world); }
};

TEST_F(StyleLabRenderTest, KhakiSoldierAtTheStartAndTheBoardsRings) {
    flanders_style_lab* l = open();
    ASSERT_NE(l, nullptr);
    Image shot = draw(8);
    testing_support::save_picture(shot, "style_lab", "start");
    const Vector2 feet = on_screen(*l, l->runner()->get_global_position());
    const Rect2i box(int(feet.x) - 28, int(feet.y) - 70, 56, 76);
    // The figure is what the art adds over the ground: drawn again without it, those pixels change.
    l->soldier()->set_modulate(Color(1, 1, 1, 0));
    Image bare = draw(2);
    int changed = 0, khaki = 0;
    for (int y = box.position.y; y < box.position.y + box.size.y; ++y)
        for (int x = box.position.x; x < box.position.x + box.size.x; ++x) {
            const Color c = shot.get_pixel(x, y);
            if (distance(c, bare.get_pixel(x, y)) < 0.02f) continue;
            ++changed;
            khaki += near_any(c, {"#3b3520", "#5e5532", "#857a48", "#a89c63", "#4f4a30", "#6f6842"});
        }
    EXPECT_GT(changed, 250) << "a figure stands on the start";
    EXPECT_GT(khaki, changed / 4) << "in British khaki";

    // The board: from its centre outward the five rings, the light wood and the dark frame.
    PracticeTarget* board = l->practice_target();
    ASSERT_NE(board, nullptr);
    const Vector2 centre = on_screen(*l, board->get_global_position() + PracticeTarget::BOARD.get_center());
    Vector2i found(-1, -1);
    for (int dy = -3; dy <= 3 && found.x < 0; ++dy)
        for (int dx = -3; dx <= 3 && found.x < 0; ++dx) {
            const Vector2i p(int(std::lround(centre.x)) + dx, int(std::lround(centre.y)) + dy);
            if (distance(shot.get_pixel(p.x, p.y), Color::html("#ebd3a4")) < 0.02f) found = p;
        }
    ASSERT_GE(found.x, 0) << "the bull's-eye at the board's centre";
    std::vector<std::string> seen;
    const char* order[] = {"#ebd3a4", "#aa5139", "#e3cc9a", "#974e3b", "#eee0b1", "#d5b484", "#755034"};
    for (int x = found.x; x < found.x + 30; ++x)
        for (const char* c : order)
            if (distance(shot.get_pixel(x, found.y), Color::html(c)) < 0.02f && (seen.empty() || seen.back() != c))
                seen.emplace_back(c);
    EXPECT_EQ(seen, std::vector<std::string>(std::begin(order), std::end(order)));
}

TEST_F(StyleLabRenderTest, InnerContoursChangeTheArmPixels) {
    flanders_style_lab* l = open();
    ASSERT_NE(l, nullptr);
    // Up close, so the figure's texels are several pixels wide.
    combat::DepotCamera* cam = l->camera();
    cam->zoom_by(1.55f / cam->get_current_zoom(), cam->get_screen_center_position());
    // Until the camera has settled back on the fighter.
    for (int i = 0; i < 150; ++i) draw(1);
    ArmOutline* mask = l->arm_outline();
    ASSERT_NE(mask, nullptr);
    ASSERT_TRUE(mask->active);
    Image with = draw(3);
    testing_support::save_picture(with, "style_lab", "contours_on");
    mask->set_parts(false, false, false);
    Image without = draw(3);
    if (SubViewport* view = mask->viewport()) {
        Image m = view->get_image();
        testing_support::save_picture(m, "style_lab", "mask");
    }
    testing_support::save_picture(without, "style_lab", "contours_off");
    const Vector2 feet = on_screen(*l, l->runner()->get_global_position());
    int darker = 0, lighter = 0;
    for (int y = int(feet.y) - 120; y < int(feet.y) + 10; ++y)
        for (int x = int(feet.x) - 60; x < int(feet.x) + 60; ++x) {
            const Color a = with.get_pixel(x, y), b = without.get_pixel(x, y);
            if (distance(a, b) < 0.03f) continue;
            (a.get_luminance() < b.get_luminance() ? darker : lighter) += 1;
        }
    EXPECT_GT(darker, 20) << "inner lines darken the uniform where arms, belt and tunic meet";
    EXPECT_LT(lighter, darker / 4);
}

}  // namespace
}  // namespace style_lab_test
