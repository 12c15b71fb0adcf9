// A real fighter, rifleman and squadmate behind a wall, drawn by the real renderer: where the wall
// hides each of them, its silhouette shows over the wall in its side's tint.
#include <gtest/gtest.h>

#include <filesystem>

#include "battle_world.h"
#include "engine/render/image_texture.h"
#include "engine/render/polygon2d.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite2d.h"
#include "engine/render/sub_viewport.h"
#include "game/combat/ally_rifleman.h"
#include "game/combat/battle_occlusion.h"
#include "game/combat/rifleman.h"
#include "gl_required.h"
#include "offscreen_renderer.h"

using namespace combat_test;

namespace {

// The size of the inner view that is read back. The root around it can be smaller, as its own
// picture is not examined.
constexpr Vector2i SIZE{360, 200};
const Color WALL = Color::html("#6b625a");

// Pixels in a box drawn in exactly this colour.
int tinted_in(const Image& img, Rect2i box, Color tint) {
    int n = 0;
    for (int y = box.position.y; y < box.position.y + box.size.y; ++y)
        for (int x = box.position.x; x < box.position.x + box.size.x; ++x) {
            const Color c = img.get_pixel(x, y);
            // The three differences add up to less than 0.03, under 8 steps of 255. Rounding to 8
            // bits costs at most half a step per channel, so an exact tint passes and a blend with
            // the wall's colour does not. Alpha is not compared.
            if (std::fabs(c.r - tint.r) + std::fabs(c.g - tint.g) + std::fabs(c.b - tint.b) < 0.03f) ++n;
        }
    return n;
}

}  // namespace

TEST(BattleOcclusionRender, SoldiersBehindAWallShowAsSilhouettesOverIt) {
    std::unique_ptr<Renderer> renderer = testing_support::offscreen_renderer();
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";

    // Declared after the renderer, so the tree and its nodes are destroyed while the renderer
    // still exists.
    SceneTree tree(std::make_unique<Viewport>("root"));
    Viewport* root = tree.get_root()->as_viewport();
    root->set_size({64, 48});
    auto* view = root->make_child<SubViewport>("Battle");
    view->set_size(SIZE);
    // Has the view drawn with each frame, although nothing on the root shows its picture.
    view->set_update_mode(SubViewport::UpdateMode::ALWAYS);
    auto* grass = view->make_child<Polygon2D>("Grass");
    grass->set_polygon({{0, 0}, {360, 0}, {360, 200}, {0, 200}});
    grass->set_color(Color::html("#56682f"));
    grass->set_z_index(-2);
    // An absolute depth of -2, so the grass stays under the sorted level whatever its parent's
    // depth.
    grass->set_z_as_relative(false);
    auto* level = view->make_child<Node2D>("Level");
    level->set_y_sort_enabled(true);
    // A long wall whose picture covers (20..340, 40..170); it sorts at its foot, y 170.
    auto picture = Image::create(320, 130, Image::Format::RGBA8);
    picture->fill_rect({0, 0, 320, 130}, WALL);
    auto* wall = level->make_child<Sprite2D>("Wall");
    wall->set_texture(ImageTexture::create_from_image(*picture));
    wall->set_centered(false);
    wall->set_offset({-160, -130});
    wall->set_position({180, 170});
    wall->add_to_group("occluding_walls");
    level->make_child<BattleOcclusion>();

    Runner* fighter = level->add_child(Runner::make());
    fighter->remote.controlled = true;
    Rifleman* rifleman = level->add_child(Rifleman::make());
    rifleman->stand_in_formation(-1.0f);
    AllyRifleman* squadmate = level->add_child(AllyRifleman::make());
    squadmate->set_weapon(false);
    const std::pair<Node2D*, Color> units[] = {
        {fighter, BattleOcclusion::ALLIED}, {rifleman, BattleOcclusion::HOSTILE}, {squadmate, BattleOcclusion::ALLIED}};
    // Feet at x 80, 180 and 280 and y 150, above the wall's sort point of 170, so all three are
    // drawn before the wall and covered by it.
    for (int i = 0; i < 3; ++i) units[i].first->set_position({80.0f + 100.0f * float(i), 150.0f});
    // Lets the units settle into their poses and the silhouettes be built before the picture is
    // taken.
    for (int i = 0; i < 3; ++i) tree.process_frame(1.0 / 60.0);

    renderer->draw_frame(*root);
    Image shot = view->get_image();
    ASSERT_EQ(shot.get_size(), SIZE);
    shot.convert(Image::Format::RGBA8);
    testing_support::save_picture(shot, "combat_render", "occlusion_silhouettes");
    for (const auto& [unit, tint] : units) {
        SCOPED_TRACE(unit->get_name());
        const Vector2 feet = unit->get_position();
        // 60 px wide and 100 px up from the feet, so y 50 to 150, inside the wall's 40 to 170. The
        // units stand 100 px apart, so no box takes in a neighbour's silhouette.
        const Rect2i body{int(feet.x) - 30, int(feet.y) - 100, 60, 100};
        EXPECT_GT(tinted_in(shot, body, tint), 150) << "its silhouette shows over the wall";
        // Outside the wall's picture nothing is tinted: the wall clips the copy.
        EXPECT_EQ(tinted_in(shot, {int(feet.x) - 30, 10, 60, 30}, tint), 0);
    }
}
