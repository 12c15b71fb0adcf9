// The zombie attack drawn by the real renderer on the offscreen GL context, through its pixel-camera
// frame: a fighter who falls shows its fall on the screen beside the result card.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/canvas_layer.h"
#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "game/combat/runner.h"
#include "game/combat/touch_aim.h"
#include "game/flanders/landscape.h"
#include "game/models/gear.h"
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

// Every building is drawn on the outline its preview shows: hidden again, each placed prop changes
// the picture only within its footprint's width and above its near edge, about its centre.
TEST_F(ZombieAttackRenderTest, BuildingsStandOnTheirPreview) {
    coop->start_field_solo(0, shell::Rules::index(shell::Rules::ZOMBIE_ATTACK), 1,
                           shell::scene_ids::TRIAL_MENU, true);
    draw(10);
    auto* m = dynamic_cast<zombies::zombie_attack*>(lab());
    ASSERT_NE(m, nullptr);
    combat::Runner* fighter = m->runner();
    fighter->vitals.invulnerable = true;
    const Vector2 home = zombies::Supply::snap(fighter->get_global_position());
    struct Placed {
        models::Gear::Buy building;
        Vector2 offset;
        bool turned;
    };
    const Placed placed[] = {{models::Gear::BAGS, {-3, -2}, false},     {models::Gear::BAGS, {-1, 2}, true},
                             {models::Gear::WIRE, {3, -3}, false},      {models::Gear::WIRE, {4.5f, 2.5f}, true},
                             {models::Gear::WIDE_WIRE, {-4, 3}, true},  {models::Gear::WIDE_WIRE, {0, -6}, false},
                             {models::Gear::BARREL, {2, 2}, false}};
    int64_t key = 0;
    for (const Placed& p : placed)
        m->supply().add_structure(key++, models::Gear::id(p.building), home + p.offset, p.turned);
    // The preview over the first wire frames it in the picture.
    m->build_order = models::Gear::id(models::Gear::WIRE);
    const Transform2D canvas = m->get_canvas_transform();
    m->get_viewport()->set_meta(combat::TouchAim::AIM_KEY,
                                canvas.xform(flanders::Landscape::project(home + placed[2].offset)));
    const Image shot = draw(6);
    testing_support::save_picture(shot, "zombie_attack", "buildings");
    Viewport& root = *tree().get_root()->as_viewport();
    for (size_t k = 0; k < std::size(placed); ++k) {
        const Placed& p = placed[k];
        const auto outline = zombies::Supply::polygon(
            zombies::Supply::footprint(models::Gear::id(p.building), home + p.offset, p.turned));
        Rect2 area{canvas.xform(outline[0]), {}};
        for (Vector2 corner : outline) area = area.expand(canvas.xform(corner));
        auto* prop = ObjectDB::get_as<Node2D>(m->supply().structures.at(int64_t(k)).node);
        ASSERT_NE(prop, nullptr);
        // The prop alone over an empty field, so the ground's shimmer does not count.
        std::vector<CanvasItem*> others;
        for (Node* n : prop->get_parent()->get_children())
            if (auto* item = dynamic_cast<CanvasItem*>(n); item && n != prop && item->is_visible()) {
                item->set_visible(false);
                others.push_back(item);
            }
        renderer->draw_frame(root);
        const Image drawn = renderer->capture_screen();
        prop->set_visible(false);
        renderer->draw_frame(root);
        const Image bare = renderer->capture_screen();
        prop->set_visible(true);
        for (CanvasItem* item : others) item->set_visible(true);
        // Only near the footprint: the look-out is wider than the tolerance, so a prop drawn aside shows.
        const Rect2 look = area.grow(80.0f);
        Rect2 changed;
        bool any = false;
        for (int y = std::max(0, int(look.position.y)); y < std::min(shot.get_height(), int(look.end().y)); ++y)
            for (int x = std::max(0, int(look.position.x)); x < std::min(shot.get_width(), int(look.end().x)); ++x) {
                const Color a = drawn.get_pixel(x, y), b = bare.get_pixel(x, y);
                if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= 0.03f) continue;
                changed = any ? changed.expand(Vector2(float(x), float(y))) : Rect2{Vector2(float(x), float(y)), {}};
                any = true;
            }
        const std::string what = std::string(models::Gear::TITLES[models::Gear::index(p.building)]) + (p.turned ? ", turned" : "");
        ASSERT_TRUE(any) << what << " is drawn";
        constexpr float SLACK = 6.0f;
        EXPECT_GE(changed.position.x, area.position.x - SLACK) << what;
        EXPECT_LE(changed.end().x, area.end().x + SLACK) << what;
        EXPECT_LE(changed.end().y, area.end().y + SLACK) << what;
        EXPECT_NEAR(changed.get_center().x, area.get_center().x, area.size.x * 0.1f) << what;
    }
}

}  // namespace
}  // namespace style_lab_test
