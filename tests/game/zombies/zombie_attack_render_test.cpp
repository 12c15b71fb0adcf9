// The zombie attack drawn by the real renderer on the offscreen GL context, through its pixel-camera
// frame: a fighter who falls shows its fall on the screen beside the result card; buildings stand on
// their preview and sort with the bodies around them by the ground under each picture.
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
#include "game/zombies/zombie.h"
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

// A body just in front of a building is drawn over it and one just behind a wire is partly hidden
// by it, all along the building's length: its pictures sort by the ground under them, not the whole
// building by one point at its far end or its centre.
TEST_F(ZombieAttackRenderTest, ABodyInFrontOfABuildingIsDrawnOverItAndOneBehindUnderIt) {
    coop->start_field_solo(0, shell::Rules::index(shell::Rules::ZOMBIE_ATTACK), 1,
                           shell::scene_ids::TRIAL_MENU, true);
    draw(10);
    auto* m = dynamic_cast<zombies::zombie_attack*>(lab());
    ASSERT_NE(m, nullptr);
    m->runner()->vitals.invulnerable = true;
    const Vector2 cell = zombies::Supply::snap(m->runner()->get_global_position());
    // Standing still (no target), its soft shadow off so that only its body counts.
    zombies::Zombie* z = m->add_zombie(900, flanders::Landscape::project(cell), nullptr);
    z->shadow->set_visible(false);
    struct Kind {
        models::Gear::Buy building;
        bool turned;
        // Cells between the footprint's side and the zombie's feet.
        float clear;
        // The bags are too low to hide a body standing behind them.
        bool hides_behind;
    };
    const Kind kinds[] = {{models::Gear::WIRE, false, 0.15f, true},
                          {models::Gear::WIRE, true, 0.15f, true},
                          {models::Gear::WIDE_WIRE, false, 0.15f, true},
                          {models::Gear::BAGS, false, 0.05f, false},
                          {models::Gear::BAGS, true, 0.05f, false}};
    Viewport& root = *tree().get_root()->as_viewport();
    // Two frames: the pixel-camera frame draws a moved body between its last two physics positions.
    const auto shot = [&] {
        frames(2);
        renderer->draw_frame(root);
        return renderer->capture_screen();
    };
    const auto distance = [](const Color& a, const Color& b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    };
    int64_t key = 0;
    for (const Kind& k : kinds) {
        const int64_t id = models::Gear::id(k.building);
        m->supply().add_structure(key, id, cell, k.turned);
        auto* prop = ObjectDB::get_as<Node2D>(m->supply().structures.at(key++).node);
        ASSERT_NE(prop, nullptr);
        // The building and the zombie alone, so the ground's shimmer does not count.
        std::vector<CanvasItem*> others;
        for (Node* n : m->get_children())
            if (auto* item = dynamic_cast<CanvasItem*>(n); item && n != prop && n != z && item->is_visible()) {
                item->set_visible(false);
                others.push_back(item);
            }
        const Transform2D canvas = m->get_canvas_transform();
        const Rect2 area = zombies::Supply::footprint(id, cell, k.turned);
        const bool along_u = area.size.x >= area.size.y;
        const Vector2 length = along_u ? Vector2{area.size.x, 0} : Vector2{0, area.size.y};
        const Vector2 across = along_u ? Vector2{0, 1} : Vector2{1, 0};
        const float half_depth = (along_u ? area.size.y : area.size.x) * 0.5f;
        z->set_visible(false);
        const Image building = shot();
        prop->set_visible(false);
        const Image bare = shot();
        for (const float along : {-0.3f, -0.1f, 0.0f, 0.05f, 0.1f, 0.2f, 0.3f, 0.4f})
            for (const bool front : {true, false}) {
                if (!front && !k.hides_behind) continue;
                const Vector2 at = cell + length * along + across * ((half_depth + k.clear) * (front ? 1.0f : -1.0f));
                z->set_position(flanders::Landscape::project(at));
                z->set_visible(true);
                const Image body = shot();
                prop->set_visible(true);
                const Image both = shot();
                z->set_visible(false);
                prop->set_visible(false);
                // Where the zombie and the building each draw a pixel of their own, unlike the other's,
                // the one drawn is the nearer's (a soft edge blends, leaning to the nearer).
                const Vector2 feet = canvas.xform(flanders::Landscape::project(at));
                int overlap = 0, covered = 0;
                for (int y = std::max(0, int(feet.y) - 120); y < std::min(both.get_height(), int(feet.y) + 8); ++y)
                    for (int x = std::max(0, int(feet.x) - 60); x < std::min(both.get_width(), int(feet.x) + 60); ++x) {
                        const Color b = body.get_pixel(x, y), w = building.get_pixel(x, y), g = bare.get_pixel(x, y);
                        if (distance(b, g) < 0.3f || distance(w, g) < 0.3f || distance(b, w) < 0.15f) continue;
                        ++overlap;
                        const Color drawn = both.get_pixel(x, y);
                        covered += distance(drawn, w) < distance(drawn, b);
                    }
                const std::string what = std::string(models::Gear::TITLES[size_t(id)]) + (k.turned ? ", turned" : "") +
                                         (front ? ", in front" : ", behind") + " at " + std::to_string(along);
                if (key == 1 && along == 0.0f)
                    testing_support::save_picture(both, "zombie_attack", front ? "wire_zombie_in_front" : "wire_zombie_behind");
                ASSERT_GE(overlap, 8) << what << ": the zombie stands where the building is drawn";
                // A few pixels inside the zombie's own picture are see-through.
                if (front)
                    EXPECT_LE(covered * 10, overlap) << what << ": " << covered << " of " << overlap << " hidden";
                else
                    EXPECT_GE(covered * 2, overlap) << what << ": " << covered << " of " << overlap << " hidden";
            }
        for (CanvasItem* item : others) item->set_visible(true);
    }
}

}  // namespace
}  // namespace style_lab_test
