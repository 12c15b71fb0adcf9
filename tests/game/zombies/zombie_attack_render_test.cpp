// The zombie attack drawn by the real renderer on the offscreen GL context, through its pixel-camera
// frame: a fighter who falls shows its fall on the screen beside the result card.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/canvas_layer.h"
#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "game/combat/runner.h"
#include "game/shell/core/rules.h"
#include "game/shell/scene_ids.h"
#include "game/zombies/style_lab_fixture.h"
#include "game/zombies/zombie_attack.h"
#include "gl_required.h"
#include "offscreen_renderer.h"

namespace style_lab_test {
namespace {

class ZombieAttackRenderTest : public StyleLabTest {
  protected:
    Renderer* renderer = nullptr;
    void SetUp() override {
        StyleLabTest::SetUp();
        std::unique_ptr<Renderer> owned = testing_support::offscreen_renderer({1280, 720});
        if (!owned) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
        renderer = game->set_service(std::move(owned));
    }
    Image draw(int n) {
        for (int i = 0; i < n; ++i) {
            frame();
            renderer->draw_frame(*tree().get_root()->as_viewport());
        }
        return renderer->capture_screen();
    }
};

TEST_F(ZombieAttackRenderTest, AFallenFighterShowsItsFallBesideTheResult) {
    coop->start_field_solo(0, shell::Rules::index(shell::Rules::ZOMBIE_ATTACK), 1, shell::scene_ids::TRIAL_MENU, true);
    draw(10);
    auto* m = dynamic_cast<zombies::zombie_attack*>(lab());
    ASSERT_NE(m, nullptr);
    combat::Runner* fighter = m->runner();
    fighter->receive_hit(1000.0f, false);
    Image fallen = draw(40);
    ASSERT_TRUE(m->result_screen()->is_visible());
    testing_support::save_picture(fallen, "zombie_attack", "fallen");
    // The fall is what the fighter's art adds to the picture: drawn again without it, those pixels
    // change; under the result card they would not.
    fighter->art->set_visible(false);
    const Image bare = draw(2);
    const Vector2 feet = m->get_canvas_transform().xform(fighter->get_global_position());
    int changed = 0;
    for (int y = int(feet.y) - 80; y < int(feet.y) + 12; ++y)
        for (int x = int(feet.x) - 50; x < int(feet.x) + 50; ++x) {
            const Color a = fallen.get_pixel(x, y), b = bare.get_pixel(x, y);
            changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.03f;
        }
    EXPECT_GT(changed, 150) << "the fallen fighter shows at its feet";
}

}  // namespace
}  // namespace style_lab_test
