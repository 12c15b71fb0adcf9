#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/polygon2d.h"
#include "engine/render/renderer.h"
#include "engine/render/sub_viewport.h"
#include "engine/scene/scene_tree.h"
#include "game/shell/screens/mobile_controls.h"
#include "offscreen_renderer.h"
#include "gl_required.h"
#include "engine/scene/game.h"
#include "game/shell/project_theme.h"

using namespace qrv;
using qrv::shell::MobileControls;

namespace {

Color at(const Image& img, Vector2 p) {
    return img.get_pixel(int(p.x), int(p.y));
}

float brightness(Color c) {
    return (c.r + c.g + c.b) / 3.0f;
}

// An offscreen battle view under a small window root, drawn by the real renderer.
struct Field {
    Game game{GameOptions{.make_root = [] { return std::make_unique<Viewport>("root"); }}};
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    SceneTree& tree = game.tree();
    SubViewport* view = nullptr;

    explicit Field(Vector2i size) {
        Viewport* root = tree.get_root()->as_viewport();
        root->set_size({64, 48});
        view = root->make_child<SubViewport>("Battle");
        view->set_size(size);
        view->set_update_mode(SubViewport::UpdateMode::ALWAYS);
    }
    void ground(const char* name, std::vector<Vector2> outline, const char* colour) {
        auto* patch = view->make_child<Polygon2D>(name);
        patch->set_polygon(std::move(outline));
        patch->set_color(Color::html(colour));
        patch->set_z_index(-2);
        patch->set_z_as_relative(false);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) tree.process_frame(1.0 / 60.0);
    }
    // Draws the frame and saves it under combat_render/ as `name`.png and, 3× larger, `name`_x3.png.
    Image shoot(Renderer& renderer, const std::string& name) {
        renderer.draw_frame(*tree.get_root()->as_viewport());
        Image shot = view->get_image();
        shot.convert(Image::Format::RGBA8);
        testing_support::save_picture(shot, "combat_render", name);
        return shot;
    }
};

}  // namespace

// The touch layer over the field: the stick held to the right, the throw button, the auto-fire
// switch on, and the platform button row.
TEST(CombatRender, TouchControlsOverTheField) {
    std::unique_ptr<Renderer> renderer = testing_support::offscreen_renderer();
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";

    Field field({960, 540});
    field.ground("Grass", {{0, 0}, {960, 0}, {960, 540}, {0, 540}}, "#56682f");
    auto* battle = field.view->make_child<Node2D>("BattleRoot");
    auto controls = std::make_unique<MobileControls>();
    controls->force_enabled = true;
    MobileControls* layer = battle->add_child(std::move(controls));
    field.frames(1);
    layer->touch_down(0, layer->get_stick_center());
    layer->touch_drag(0, layer->get_stick_center() + Vector2{40, -10});
    field.frames(1);

    Image shot = field.shoot(*renderer, "touch_controls");

    const Color grass = at(shot, {480, 100});
    // The stick's dark base and its lit knob pushed to the right of the centre.
    EXPECT_LT(brightness(at(shot, layer->get_stick_center() + Vector2{-40, 0})), brightness(grass));
    Vector2 knob = layer->get_stick_center() + layer->get_stick_value() * (0.6f * MobileControls::STICK_RADIUS);
    EXPECT_GT(brightness(at(shot, knob)), brightness(grass));
    // The throw button and the switch are drawn darker than the grass.
    EXPECT_LT(brightness(at(shot, layer->get_throw_center() + Vector2{0, 25})), brightness(grass));
    EXPECT_NE(at(shot, layer->get_auto_switch_rect().position + Vector2{3, 3}), grass);
}
