// The campaign world as the environment builder lays it on its ground, drawn by the real renderer
// on the offscreen GL context, with a soldier-sized figure wading in the first river and one on
// the bank: the wader is cut at the waterline with rings around him, the other stands whole. The
// pictures are kept under build/flanders_render/.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/physics/character_body2d.h"
#include "engine/render/image_texture.h"
#include "engine/render/polygon2d.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite2d.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "game/combat/battle_groups.h"
#include "game/flanders/fields.h"
#include "game/flanders/foliage.h"
#include "game/flanders/landscape.h"
#include "game/flanders/wading.h"
#include "gl_required.h"
#include "offscreen_renderer.h"
#include "game/shell/project_theme.h"

namespace {

using namespace qrv;
using namespace qrv::flanders;

// Two figures are painted pure magenta, a colour told apart by loose channel limits, and the drawn
// picture is sampled at points given in world coordinates. The test builds ground, environment and
// wading layer under a sub-viewport, places the figures and steps the game before drawing. One
// view transform serves both for drawing and for finding the pixel to read, so it must stay the
// same between the close-up frame and its samples. The last picture is only saved and checks
// nothing.
bool magenta(const Color& c) { return c.r > 0.9f && c.g < 0.1f && c.b > 0.9f; }

TEST(FieldsRender, TheCampaignWorldWithAWaderCutAtTheWaterline) {
    // Declared before the game, so it is destroyed after it and outlives the whole scene tree.
    std::unique_ptr<Renderer> renderer = testing_support::offscreen_renderer();
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    Game game{[] {
        GameOptions o;
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        return o;
    }()};
    qrv::shell::ProjectTheme::install(game);
    Viewport* root = game.tree().get_root()->as_viewport();
    root->set_size({64, 48});
    auto* view = root->make_child<SubViewport>("Flanders");
    view->set_size({960, 540});
    view->set_update_mode(SubViewport::UpdateMode::ALWAYS);
    auto* map = view->make_child<Node2D>("Map");
    Landscape::build_ground(*map, true);
    Foliage* plants = Fields::build_environment(*map, true);
    ASSERT_NE(plants, nullptr);
    auto* wading = map->add_child(std::make_unique<Wading>());

    // 14 × 40 magenta figures standing on their feet.
    auto figure = [&](Vector2 cell) {
        auto* body = map->add_child(std::make_unique<CharacterBody2D>());
        body->add_to_group(combat::groups::FRIENDLY);
        auto* shadow = body->make_child<Polygon2D>();
        shadow->set_name("Shadow");
        shadow->set_polygon({{-10, -3}, {10, -3}, {10, 3}, {-10, 3}});
        shadow->set_color({0.0f, 0.0f, 0.0f, 0.4f});
        auto* art = body->make_child<Node2D>();
        art->set_name("Artwork");
        Image img(14, 40, Image::Format::RGBA8);
        img.fill(Color(1.0f, 0.0f, 1.0f, 1.0f));
        auto* s = art->make_child<Sprite2D>();
        s->set_texture(ImageTexture::create_from_image(std::move(img)));
        s->set_centered(false);
        // The uncentred 14 × 40 art, moved by (-7, -40), covers x -7 to 7 and y -40 to 0, so the
        // body's position is the middle of the feet.
        s->set_offset({-7.0f, -40.0f});
        body->set_position(Landscape::project(cell).round());
        return body;
    };
    const double v = -6.0;
    CharacterBody2D* wader = figure({float(Landscape::river_center(v)), float(v)});
    // Half the river's width plus 1.5 cells from the centre line leaves this figure 1.5 cells
    // clear of the water's edge.
    CharacterBody2D* dry = figure({float(Landscape::river_center(v) + Landscape::half_width(v) + 1.5), float(v)});
    for (int i = 0; i < 3; ++i) game.iterate(1.0 / 60.0);
    ASSERT_EQ(wading->swimmers().size(), 1u);

    const Vector2 centre = (wader->get_position() + dry->get_position()) * 0.5f;
    // The midpoint of the two bodies lands on (480, 270), the middle of the view, at double size.
    // Rounding the shift keeps world pixels on view pixels: a body at a whole x, sampled at +0.5,
    // is read one view pixel further on, inside the two columns that world pixel covers.
    const Transform2D to_view({2.0f, 0.0f}, {0.0f, 2.0f}, (Vector2(480, 270) - centre * 2.0f).round());
    view->set_canvas_transform(to_view);
    for (int i = 0; i < 2; ++i) renderer->draw_frame(*root);
    Image shot = view->get_image();
    shot.convert(Image::Format::RGBA8);
    testing_support::save_picture(shot, "flanders_render", "campaign_wader");
    auto at = [&](Vector2 world) {
        const Vector2 p = to_view.xform(world);
        return shot.get_pixel(int(std::floor(p.x)), int(std::floor(p.y)));
    };
    const Vector2 w = wader->get_position(), d = dry->get_position();
    // The waterline at full depth is 26 pixels above the foot.
    EXPECT_TRUE(magenta(at(w + Vector2(0.5f, -34.5f)))) << "the wader above the water";
    // The art reaches 40 above the foot and the waterline lies at 26, so this point is 15.5 below
    // the line. The dry figure, sampled at the same offset, shows that the art itself is magenta
    // there.
    EXPECT_FALSE(magenta(at(w + Vector2(0.5f, -10.5f)))) << "the wader below the waterline is cut";
    EXPECT_TRUE(magenta(at(d + Vector2(0.5f, -10.5f)))) << "the figure on land shows whole";
    EXPECT_TRUE(magenta(at(d + Vector2(0.5f, -34.5f))));

    // At a fifth of the size the 960 × 540 view takes in 4800 × 2700 world units around cell (20,
    // 0).
    view->set_canvas_transform(Transform2D({0.2f, 0.0f}, {0.0f, 0.2f}, Vector2(480, 270) - Landscape::project({20.0f, 0.0f}) * 0.2f));
    for (int i = 0; i < 2; ++i) renderer->draw_frame(*root);
    Image overview = view->get_image();
    overview.convert(Image::Format::RGBA8);
    testing_support::save_picture(overview, "flanders_render", "campaign_environment_overview");
}

}  // namespace
