// The screenshot tool on a scene that uses most of the canvas: the picture is checked at a few
// points and kept in the build folder ("render_check.png") for a person to look at.
#include "engine/render/screenshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <numbers>

#include "engine/io/content.h"
#include "engine/render/camera2d.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/font.h"
#include "engine/render/image_texture.h"
#include "engine/render/line2d.h"
#include "engine/render/polygon2d.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite2d.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/tile_map_layer.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "gl_required.h"

using namespace qrv;

namespace {

// An 80x40 diamond tile in two shades, the lighter one upper left.
std::shared_ptr<ImageTexture> diamond_tiles() {
    // Both tiles share one 160 x 40 sheet, tile t starting at x = t * 80, which matches the 80 x
    // 40 regions the atlas in build_check_scene cuts out. Pixels outside the diamonds are left as
    // the new image holds them.
    Image img(160, 40, Image::Format::RGBA8);
    const Color shades[2][2] = {{Color::html("#74873d"), Color::html("#56682f")},
                                {Color::html("#7d7a55"), Color::html("#656344")}};
    for (int t = 0; t < 2; ++t)
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 80; ++x) {
                // Distances from the tile's centre (40, 20) to the pixel's centre, scaled so that
                // the diamond's edge is where they add up to 1. The corner pixel (0, 0) gives
                // 0.9875 + 0.975 and is skipped.
                float dx = std::abs(x + 0.5f - 40.0f) / 40.0f, dy = std::abs(y + 0.5f - 20.0f) / 20.0f;
                if (dx + dy > 1.0f) continue;
                // The line x + 2y = 80 runs from the upper right corner through the centre to the
                // lower left one. Pixel (20, 20) gives 60 and takes the light shade, (60, 20)
                // gives 100 and takes the dark one.
                img.set_pixel(t * 80 + x, y, shades[t][(x + 2 * y) > 80 ? 1 : 0]);
            }
    return ImageTexture::create_from_image(std::move(img));
}

// A little soldier-like figure: khaki body, helmet, dark outline.
std::shared_ptr<ImageTexture> figure(const Color& body) {
    // Paints the body first, then puts the outline on empty pixels that touch it. The torso spans
    // x 2 to 9, so the 12-pixel width leaves room for the outline on both sides.
    Image img(12, 20, Image::Format::RGBA8);
    const Color outline = body.darkened(0.6f);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 12; ++x) {
            bool head = y < 6 && x >= 3 && x < 9;
            bool torso = y >= 6 && y < 14 && x >= 2 && x < 10;
            bool legs = y >= 14 && (x == 3 || x == 4 || x == 7 || x == 8);
            if (head || torso || legs) img.set_pixel(x, y, y < 3 ? Color::html("#55553b") : body);
        }
    // The outline goes into a copy while neighbours are read from the untouched figure. Writing
    // into the same image would make fresh outline pixels count as body, and the outline would
    // spread as the scan moves on.
    Image out = img;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 12; ++x) {
            if (img.get_pixel(x, y).a > 0) continue;
            bool near = false;
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                near |= img.get_pixel(x + dx, y + dy).a > 0;
            if (near) out.set_pixel(x, y, outline);
        }
    return ImageTexture::create_from_image(std::move(out));
}

class Badge : public Node2D {
  protected:
    // Everything is drawn around the node's origin and reaches 30 units each way, plus half the
    // frame's line width. The filled circle's red is the colour the test looks for at the badge's
    // centre.
    void _draw() override {
        draw_circle({0, 0}, 18, Color::html("#a12a1c"));
        draw_arc({0, 0}, 24, 0.0f, std::numbers::pi_v<float> * 1.5f, 24, Color::html("#efcf8f"), 3.0f, true);
        draw_rect({-30, -30, 60, 60}, Color::html("#e4ece0"), false, 2.0f);
    }
};

class Caption : public Node2D {
    FontRef font_ = Font::load((Content::default_content_dir() / "fonts/PTS55F.ttf").string());

  protected:
    void _draw() override {
        // The outline colour is the dark ink the test counts, so the two must change together.
        draw_string_outlined(font_, {0, 0}, "Фландрия, 1917 — Quorvel",
                             HorizontalAlignment::LEFT, -1, 24, Color::html("#efcf8f"), 6,
                             Color::html("#172621"));
    }
};

std::unique_ptr<Node> build_check_scene(Game&) {
    auto root = std::make_unique<Node2D>("RenderCheck");
    auto* ground = root->make_child<TileMapLayer>("Ground");
    auto set = TileSet::create();
    set->set_tile_shape(TileSet::TileShape::ISOMETRIC);
    set->set_tile_layout(TileSet::TileLayout::DIAMOND_DOWN);
    set->set_tile_size({80, 40});
    set->add_custom_data_layer("surface", VariantType::STRING);
    auto atlas = TileSetAtlasSource::create();
    atlas->set_texture(diamond_tiles());
    atlas->set_texture_region_size({80, 40});
    for (int i = 0; i < 2; ++i) {
        atlas->create_tile({i, 0});
        atlas->get_tile_data({i, 0})->set_custom_data("surface", i == 0 ? "Grass" : "Mud");
    }
    set->add_source(atlas, 0);
    ground->set_tile_set(set);
    // Fills 16 x 16 cells in a fixed pattern, so each run gives the same picture. Cell (1, 2)
    // gives 33, a multiple of 3, and becomes mud; (1, 0) gives 7 and stays grass. Negative cells
    // work too, since only a zero remainder matters.
    for (int y = -8; y < 8; ++y)
        for (int x = -8; x < 8; ++x)
            ground->set_cell({x, y}, 0, {(x * 7 + y * 13) % 3 == 0 ? 1 : 0, 0});
    ground->set_z_index(-5);

    auto* trench = root->make_child<Line2D>("Trench");
    trench->set_points({{-200, 80}, {-120, 40}, {-40, 90}, {60, 50}, {160, 100}});
    trench->set_width(10);
    trench->set_default_color(Color::html("#4a3220"));
    trench->set_joint_mode(Line2D::JointMode::ROUND);
    trench->set_end_cap_mode(Line2D::CapMode::ROUND);
    trench->set_begin_cap_mode(Line2D::CapMode::BOX);

    auto* crater = root->make_child<Polygon2D>("Crater");
    crater->set_polygon({{0, -20}, {30, -10}, {20, 0}, {34, 18}, {0, 12}, {-30, 20}, {-20, 0}, {-32, -14}});
    crater->set_color(Color::html("#3a2414"));
    crater->set_position({-150, -60});

    auto* squad = root->make_child<Node2D>("Squad");
    // The figures' y values go -10, 20, 8, -4, 26, 14, 2, -10, out of step with the order they are
    // added in, so y-sorting has real work to do.
    squad->set_y_sort_enabled(true);
    auto khaki = figure(Color::html("#857a48")), grey = figure(Color::html("#68705f"));
    for (int i = 0; i < 8; ++i) {
        auto* s = squad->make_child<Sprite2D>();
        s->set_texture(i % 2 ? grey : khaki);
        s->set_offset({0, -10});
        s->set_scale({2, 2});
        s->set_position({-60.0f + float(i) * 14.0f, -10.0f + float((i * 5) % 7) * 6.0f});
        s->set_flip_h(i % 2 == 1);
    }

    // An offscreen view rendered once, shown twice by sprites.
    auto* holder = root->make_child<Node2D>("ViewHolder");
    auto* view = holder->make_child<SubViewport>("Badge");
    view->set_size({64, 64});
    view->set_transparent_background(true);
    view->set_update_mode(SubViewport::UpdateMode::ONCE);
    // Moves the badge to the middle of the 64 x 64 view. Left at the origin, most of it would fall
    // outside the view's upper left corner.
    view->make_child<Badge>()->set_position({32, 32});
    for (int i = 0; i < 2; ++i) {
        auto* shown = holder->make_child<Sprite2D>();
        shown->set_texture(view->get_texture());
        shown->set_position({140.0f + 70.0f * float(i), -80});
        shown->set_rotation(float(i) * 0.3f);
    }

    auto* hud = root->make_child<CanvasLayer>("Hud");
    hud->set_layer(10);
    hud->make_child<Caption>()->set_position({24, 40});

    // With a 480 x 270 picture this camera maps world to screen as world * 1.5 + (240, 135). World
    // (120, -10) lands on pixel (420, 120) and (140, -80) on (450, 15), the points the test
    // samples. Changing the zoom, position or picture size means working them out again.
    auto* cam = root->make_child<Camera2D>("Camera");
    cam->set_position({0, 0});
    cam->set_zoom({1.5f, 1.5f});
    return root;
}

}  // namespace

TEST(Screenshot, WritesTheRenderedSceneAsPng) {
    // Set before run_screenshot, because SDL picks its video driver when video starts. The
    // offscreen driver needs no display.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    GameOptions o;
    o.make_root = [] { return std::make_unique<Viewport>("root"); };
    Game game(std::move(o));
    game.registry().register_scene("dev/render_check", build_check_scene);
    const std::string path = std::string(QRV_BINARY_DIR) + "/render_check.png";
    // Clears the picture of an earlier run, so that the load below can succeed only with a file
    // written now.
    std::filesystem::remove(path);

    // An unknown scene gives exit code 1, and the same game must still be usable for the real run
    // that follows.
    EXPECT_EQ(run_screenshot(game, "dev/no_such_scene", 1, path, {480, 270}), 1);
    ASSERT_EQ(run_screenshot(game, "dev/render_check", 3, path, {480, 270}), 0);
    Image shot;
    ASSERT_TRUE(shot.load(path));
    ASSERT_EQ(shot.get_size(), Vector2i(480, 270));
    auto* renderer = game.service<Renderer>();
    ASSERT_NE(renderer, nullptr);
    // The file and size checks above hold without GL as well; the colour checks below need a scene
    // that was really drawn.
    if (renderer->is_null()) QRV_GL_UNAVAILABLE() << "no GL context: only the clear colour was drawn";
    // World (120, -10), seen at zoom 1.5 around the screen's centre, is bare ground: grass or mud.
    const Color centre = shot.get_pixel(420, 120);
    // The comparison is exact, so this spot must stay clear of the squad, the trench and the
    // badges.
    EXPECT_TRUE(centre == Color::html("#74873d") || centre == Color::html("#56682f") ||
                centre == Color::html("#7d7a55") || centre == Color::html("#656344"))
        << centre.to_rgba32();
    // The badge drawn once into its offscreen view shows through the sprite at world (140, -80).
    EXPECT_EQ(shot.get_pixel(450, 15), Color::html("#a12a1c"));
    // The caption (a HUD layer, unmoved by the camera) is outlined in the dark ink.
    int ink = 0;
    // The search area surrounds the start of the caption, which is placed at screen position (24,
    // 40).
    for (int y = 10; y < 50; ++y)
        for (int x = 20; x < 200; ++x)
            ink += shot.get_pixel(x, y) == Color::html("#172621");
    EXPECT_GT(ink, 100);
}
