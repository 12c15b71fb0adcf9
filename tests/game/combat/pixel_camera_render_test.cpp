// The pixel-camera frame drawn by the real renderer on the offscreen GL context: a German rifleman
// and a British one stand behind a brick wall on a striped field while the camera pans by fractions
// of a pixel; the HUD stays crisp and in place, and the hidden parts show as tinted silhouettes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/io/content.h"
#include "engine/physics/character_body2d.h"
#include "engine/render/camera2d.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/image_texture.h"
#include "engine/render/polygon2d.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite2d.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/label.h"
#include "game/combat/battle_occlusion.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/pixel_battle.h"
#include "game/shell/scene_ids.h"
#include "offscreen_renderer.h"
#include "gl_required.h"
#include "game/shell/project_theme.h"

using namespace qrv;
using namespace qrv::combat;
namespace fs = std::filesystem;

namespace {

constexpr Vector2i WINDOW{480, 270};
const Color HUD_PANEL = Color::from_rgba8(0x2b, 0x26, 0x1e);
const Color HUD_BAR = Color::from_rgba8(0xd8, 0xc0, 0x6a);

std::unique_ptr<Renderer> gl_renderer() {
    return testing_support::offscreen_renderer(WINDOW);
}

TextureRef content_picture(const std::string& path) {
    Image img;
    if (!img.load((Content::default_content_dir() / path).string())) return nullptr;
    return ImageTexture::create_from_image(std::move(img));
}

// Red-brown bricks in staggered courses with pale mortar and a darker capstone row.
TextureRef brick_wall(int w, int h) {
    auto img = Image::create(w, h, Image::Format::RGBA8);
    const Color mortar = Color::from_rgba8(0x9a, 0x8f, 0x7c), cap = Color::from_rgba8(0x5d, 0x57, 0x50);
    img->fill_rect({0, 0, w, h}, mortar);
    for (int row = 0; row * 8 < h; ++row) {
        const int offset = (row % 2) * 8;
        for (int x = -offset; x < w; x += 16) {
            const int shade = (x * 7 + row * 13) % 3;
            const Color brick = Color::from_rgba8(uint8_t(0x8e + shade * 9), uint8_t(0x45 + shade * 4), 0x35);
            img->fill_rect({std::max(0, x + 1), row * 8 + 1, std::min(14, w - std::max(0, x + 1)), 6}, brick);
        }
    }
    img->fill_rect({0, 0, w, 5}, cap);
    return ImageTexture::create_from_image(*img);
}

class Rifleman : public CharacterBody2D {};

Rifleman* add_rifleman(Node* level, const char* name, const std::string& picture, int frames, Vector2 at,
                       const char* group) {
    auto unit = std::make_unique<Rifleman>();
    unit->set_name(name);
    unit->set_position(at);
    unit->add_to_group(group);
    auto* art = unit->make_child<Node2D>("Artwork");
    auto* sprite = art->make_child<Sprite2D>("Body");
    sprite->set_texture(content_picture(picture));
    sprite->set_hframes(frames);
    sprite->set_offset({0, -52});
    return level->add_child(std::move(unit));
}

std::unique_ptr<Node> battle_patch() {
    auto level = std::make_unique<Node2D>("Patch");
    level->set_y_sort_enabled(true);
    // A field in broad furrows of two greens, so a pan by a fraction of a pixel shows.
    for (int i = 0; i < 16; ++i) {
        auto* strip = level->make_child<Polygon2D>("Furrow");
        const float x = -200.0f + float(i) * 48.0f;
        strip->set_polygon({{x, -200}, {x + 24, -200}, {x + 84, 500}, {x + 60, 500}});
        strip->set_color(i % 2 ? Color::from_rgba8(0x56, 0x68, 0x2f) : Color::from_rgba8(0x4a, 0x5c, 0x29));
        strip->set_z_index(-2);
    }
    auto* ground = level->make_child<Polygon2D>("Ground");
    ground->set_polygon({{-400, -300}, {900, -300}, {900, 600}, {-400, 600}});
    ground->set_color(Color::from_rgba8(0x62, 0x70, 0x3a));
    ground->set_z_index(-3);
    add_rifleman(level.get(), "German", "assets/qrv/ger/ger_sold_stay_shoot.png", 4, {205, 152}, "hostile_infantry");
    add_rifleman(level.get(), "Tommy", "assets/qrv/uk/rifle/uk_sold_stay_shoot.png", 4, {300, 164}, "friendly_units");
    auto* wall = level->make_child<Sprite2D>("Wall");
    wall->set_texture(brick_wall(220, 88));
    wall->set_centered(false);
    wall->set_offset({-110, -88});
    wall->set_position({250, 200});
    wall->add_to_group("occluding_walls");
    level->make_child<Camera2D>("Camera")->set_position({240, 135});
    level->make_child<BattleOcclusion>();
    // The HUD: an ammunition panel in the window's corner.
    auto* hud = level->make_child<CanvasLayer>("Hud");
    auto* panel = hud->add_child(std::make_unique<ColorRect>(HUD_PANEL, "Panel"));
    panel->set_position({20, 214});
    panel->set_size({140, 36});
    auto* bar = panel->add_child(std::make_unique<ColorRect>(HUD_BAR, "Bar"));
    bar->set_position({8, 24});
    bar->set_size({97, 6});
    auto* label = panel->add_child(std::make_unique<Label>("Патроны 30/30"));
    label->set_position({8, 2});
    return level;
}

bool same(Color a, Color b, float tolerance = 1.5f / 255.0f) {
    return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance && std::fabs(a.b - b.b) <= tolerance;
}

}  // namespace

TEST(PixelCameraRender, HudCrispOverAPanningCameraAndSilhouettesBehindTheWall) {
    std::unique_ptr<Renderer> owned = gl_renderer();
    if (!owned) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    GameOptions options;
    options.make_root = [] { return std::make_unique<Viewport>("root"); };
    Game game(std::move(options));
    qrv::shell::ProjectTheme::install(game);
    Renderer* renderer = game.set_service(std::move(owned));
    game.registry().set_scene(shell::scene_ids::DEPOT_ENTRY, [](Game&) { return battle_patch(); });
    register_combat_scenes(game.registry());
    ASSERT_TRUE(game.start("dev/pixel_camera/depot_entry"));
    auto* frame = dynamic_cast<pixel_battle*>(game.tree().get_current_scene());
    ASSERT_NE(frame, nullptr);
    Viewport* root = game.tree().get_root()->as_viewport();
    auto* camera = frame->get_level()->get_node_as<Camera2D>("Camera");

    const fs::path out = fs::path(::testing::TempDir()) / "pixel_camera";
    fs::create_directories(out);
    // The HUD bar's inside and the pixel just past its end, in window pixels (the HUD view starts at
    // the border, two pixels out of the window).
    const Vector2i bar_inside{20 + 8 + 50 - 2, 214 + 24 + 3 - 2}, bar_end{20 + 8 + 97 - 2, 214 + 24 + 3 - 2};
    Image first;
    int displaced = 0;
    for (int i = 0; i < 6; ++i) {
        camera->set_position({240.0f + 0.37f * float(i), 135.0f + 0.21f * float(i)});
        game.iterate(1.0 / 60.0);
        renderer->draw_frame(*root);
        Image shot = renderer->capture_screen();
        ASSERT_EQ(shot.get_size(), WINDOW);
        EXPECT_TRUE(same(shot.get_pixelv(bar_inside), HUD_BAR)) << "frame " << i;
        EXPECT_TRUE(same(shot.get_pixelv(bar_end - Vector2i{1, 0}), HUD_BAR)) << "frame " << i;
        EXPECT_TRUE(same(shot.get_pixelv(bar_end), HUD_PANEL)) << "crisp edge, frame " << i;
        const auto* d = frame->get_compensation()->get_shader_parameter("displacement");
        if (d && std::get<Vector2>(*d) != Vector2()) ++displaced;
        if (i == 0) first = shot;
        if (i == 0 || i == 5) { EXPECT_TRUE(shot.save_png((out / ("frame_" + std::to_string(i) + ".png")).string())); }
    }
    EXPECT_GT(displaced, 0) << "the camera moved by fractions of a pixel";
    std::printf("pictures in %s\n", out.string().c_str());

    // Silhouettes: the German's hidden legs in the hostile tint over the bricks, the Tommy's in the
    // allied tint; bricks beside them stay bricks.
    auto* occlusion = frame->get_level()->get_node_as<BattleOcclusion>("BattleOcclusion");
    ASSERT_EQ(occlusion->get_copy_count(), 2u);
    auto count_tint = [&](const Image& img, Color tint, Rect2i area) {
        int n = 0;
        for (int y = area.position.y; y < area.end().y; ++y)
            for (int x = area.position.x; x < area.end().x; ++x) n += same(img.get_pixel(x, y), tint, 4.0f / 255.0f);
        return n;
    };
    // The wall spans window x 140..360, y 112..200 (camera centred on 240, 135).
    const int hostile = count_tint(first, BattleOcclusion::HOSTILE, {150, 112, 100, 88});
    const int allied = count_tint(first, BattleOcclusion::ALLIED, {250, 112, 100, 88});
    EXPECT_GT(hostile, 40);
    EXPECT_GT(allied, 40);
    EXPECT_EQ(count_tint(first, BattleOcclusion::HOSTILE, {0, 0, 480, 110}), 0) << "not above the wall";
    EXPECT_EQ(count_tint(first, BattleOcclusion::ALLIED, {0, 0, 480, 110}), 0) << "not above the wall";
}

TEST(PixelCameraRender, TheCompensationShowsTheCamerasSubPixelRest) {
    std::unique_ptr<Renderer> owned = gl_renderer();
    if (!owned) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    GameOptions options;
    options.make_root = [] { return std::make_unique<Viewport>("root"); };
    Game game(std::move(options));
    qrv::shell::ProjectTheme::install(game);
    Renderer* renderer = game.set_service(std::move(owned));
    // Dark ground, white from world x 100 on.
    game.registry().set_scene(shell::scene_ids::DEPOT_ENTRY, [](Game&) -> std::unique_ptr<Node> {
        auto level = std::make_unique<Node2D>("Edge");
        auto* dark = level->make_child<Polygon2D>("Dark");
        dark->set_polygon({{-50, -50}, {600, -50}, {600, 400}, {-50, 400}});
        dark->set_color(Color(0, 0, 0, 1));
        auto* white = level->make_child<Polygon2D>("White");
        white->set_polygon({{100, -50}, {600, -50}, {600, 400}, {100, 400}});
        white->set_color(Color(1, 1, 1, 1));
        return level;
    });
    register_combat_scenes(game.registry());
    ASSERT_TRUE(game.start("dev/pixel_camera/depot_entry"));
    auto* frame = dynamic_cast<pixel_battle*>(game.tree().get_current_scene());
    ASSERT_NE(frame, nullptr);
    frame->get_compensation()->set_shader_parameter("sharpness", 0.0);
    Viewport* root = game.tree().get_root()->as_viewport();
    // The camera puts the edge 0.3 buffer pixels into pixel 100 of the world view (window pixel 98,
    // past the border): drawn on the grid, the shader shows it 70 % white.
    frame->get_world()->set_canvas_transform(Transform2D(0.0f, {1, 1}, 0.0f, {0.3f, 0.0f}));
    game.iterate(1.0 / 60.0);
    renderer->draw_frame(*root);
    Image shot = renderer->capture_screen();
    EXPECT_NEAR(shot.get_pixel(98, 100).r, 0.7f, 0.03f);
    EXPECT_NEAR(shot.get_pixel(97, 100).r, 0.0f, 0.01f);
    EXPECT_NEAR(shot.get_pixel(99, 100).r, 1.0f, 0.01f);
    const auto* d = frame->get_compensation()->get_shader_parameter("displacement");
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(std::get<Vector2>(*d).x, 0.3f, 1e-5);
}

namespace {

// The window's picture as the frame first drew it: every window pixel the world view's picture
// read with four taps at the camera's sub-pixel rest (narrowed by the sharpness), and the whole
// HUD view's picture, its colours premultiplied, laid over it.
Color reference_pixel(const Image& world, const Image& hud, Vector2i at, Vector2 displacement, float sharpness) {
    const Vector2i last = world.get_size() - Vector2i{1, 1};
    auto texel = [&](int x, int y) { return world.get_pixel(std::clamp(x, 0, last.x), std::clamp(y, 0, last.y)); };
    const Vector2 b{float(at.x + pixel_battle::BORDER), float(at.y + pixel_battle::BORDER)};
    const Vector2 q{b.x - displacement.x, b.y - displacement.y};
    const float cx = std::floor(q.x), cy = std::floor(q.y);
    auto narrow = [&](float f) { return std::clamp((f - 0.5f) * (1.0f + sharpness) + 0.5f, 0.0f, 1.0f); };
    const float fx = narrow(q.x - cx), fy = narrow(q.y - cy);
    auto mix = [](Color a, Color c, float t) {
        return Color(a.r + (c.r - a.r) * t, a.g + (c.g - a.g) * t, a.b + (c.b - a.b) * t, a.a + (c.a - a.a) * t);
    };
    const int x = int(cx), y = int(cy);
    const Color seen = mix(mix(texel(x, y), texel(x + 1, y), fx), mix(texel(x, y + 1), texel(x + 1, y + 1), fx), fy);
    const Color h = hud.get_pixel(int(b.x), int(b.y));
    return Color(h.r + seen.r * (1 - h.a), h.g + seen.g * (1 - h.a), h.b + seen.b * (1 - h.a), 1.0f);
}

}  // namespace

TEST(PixelCameraRender, TheWindowShowsWhatTheFirstFormOfTheFrameShowed) {
    // The frame shows a camera on the grid as a plain copy, a camera between pixels through one
    // filtered read, and only the part of the HUD's picture that holds anything: the window must
    // look as the four-tap shader over the whole HUD picture made it look.
    std::unique_ptr<Renderer> owned = gl_renderer();
    if (!owned) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    GameOptions options;
    options.make_root = [] { return std::make_unique<Viewport>("root"); };
    Game game(std::move(options));
    qrv::shell::ProjectTheme::install(game);
    Renderer* renderer = game.set_service(std::move(owned));
    game.registry().set_scene(shell::scene_ids::DEPOT_ENTRY, [](Game&) { return battle_patch(); });
    register_combat_scenes(game.registry());
    ASSERT_TRUE(game.start("dev/pixel_camera/depot_entry"));
    auto* frame = dynamic_cast<pixel_battle*>(game.tree().get_current_scene());
    ASSERT_NE(frame, nullptr);
    Viewport* root = game.tree().get_root()->as_viewport();
    auto* camera = frame->get_level()->get_node_as<Camera2D>("Camera");
    struct Case {
        Vector2 camera;
        float sharpness;
    };
    int on_grid = 0, between = 0;
    for (const Case c : {Case{{240, 135}, 1.0f}, {{240.37f, 135.21f}, 1.0f}, {{241.5f, 134.75f}, 0.0f},
                         {{239.81f, 135.0f}, 0.4f}, {{236, 131}, 0.4f}}) {
        frame->get_compensation()->set_shader_parameter("sharpness", double(c.sharpness));
        camera->set_position(c.camera);
        game.iterate(1.0 / 60.0);
        renderer->draw_frame(*root);
        const Image shot = renderer->capture_screen();
        const Image world = frame->get_world()->get_image();
        const Image hud = frame->get_screen_hud()->get_image();
        ASSERT_FALSE(world.is_empty() || hud.is_empty());
        const auto* d = frame->get_compensation()->get_shader_parameter("displacement");
        const Vector2 displacement = d ? std::get<Vector2>(*d) : Vector2{};
        (displacement == Vector2{} ? on_grid : between) += 1;
        int worst = 0;
        for (int y = 0; y < WINDOW.y; ++y)
            for (int x = 0; x < WINDOW.x; ++x) {
                const Color a = shot.get_pixel(x, y), e = reference_pixel(world, hud, {x, y}, displacement, c.sharpness);
                const float diff = std::max({std::fabs(a.r - e.r), std::fabs(a.g - e.g), std::fabs(a.b - e.b)});
                worst = std::max(worst, int(std::lround(diff * 255.0f)));
            }
        // A filtered read weighs the texels to a 256th, as the 8-bit picture rounds anyway.
        EXPECT_LE(worst, 2) << "camera " << c.camera.x << ", " << c.camera.y;
    }
    EXPECT_GT(on_grid, 0);
    EXPECT_GT(between, 0);
}
