// The port drawn by the real renderer on the offscreen GL context: the whole ground from above, and
// close views of a crane on the quay with its reflection, the beach where the squad lands and the
// yard with the fuel platform and the wagons on their tracks.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/renderer.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "game/battle/coastal_depot.h"
#include "game/battle/coastal_water.h"
#include "game/shell/core/arena.h"
#include "offscreen_renderer.h"
#include "gl_required.h"
#include "game/shell/project_theme.h"

namespace {

using namespace qrv;
using namespace qrv::battle;
using shell::Arena;

struct PortView {
    Game game{[] {
        GameOptions o;
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        return o;
    }()};
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    SubViewport* view = nullptr;
    Node2D* depot = nullptr;

    explicit PortView(Vector2i size) {
        Viewport* root = game.tree().get_root()->as_viewport();
        root->set_size({64, 48});
        view = root->make_child<SubViewport>("Port");
        view->set_size(size);
        view->set_update_mode(SubViewport::UpdateMode::ALWAYS);
        depot = view->add_child(CoastalDepot::make_coastal_depot(game));
        game.iterate(1.0 / 60.0);
    }
    // Looks at `center` (world) with `zoom` world pixels to a view pixel.
    Image shoot(Renderer& renderer, Vector2 center, float zoom, const std::string& name) {
        Vector2 half = Vector2(view->get_size()) * 0.5f;
        // Whole pixels, as the pixel camera keeps them.
        view->set_canvas_transform(Transform2D({zoom, 0.0f}, {0.0f, zoom}, (half - center * zoom).round()));
        for (int i = 0; i < 2; ++i) renderer.draw_frame(*game.tree().get_root()->as_viewport());
        Image shot = view->get_image();
        shot.convert(Image::Format::RGBA8);
        testing_support::save_picture(shot, "port_render", name);
        return shot;
    }
};

bool greenish_sea(const Color& c) { return c.g > c.r + 0.05f && c.b > c.r + 0.04f; }
bool sandy(const Color& c) { return c.r > c.b + 0.12f && c.g > c.b + 0.06f; }

TEST(CoastalDepotRender, QuayBeachYardAndTheWholePort) {
    std::unique_ptr<Renderer> renderer = testing_support::offscreen_renderer();
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    PortView port({960, 540});
    auto* water = port.depot->get_node_as<coastal_water>("CoastalWater");
    ASSERT_NE(water, nullptr);
    ASSERT_NE(water->water_material(), nullptr);

    const Vector2 crane = Arena::to_world({1480.0f, -400.0f});
    Image quay = port.shoot(*renderer, crane + Vector2(-120.0f, -90.0f), 1.0f, "quay");
    // Out at sea, up and left of the crane, the water shows; on the deck below it, timber.
    EXPECT_TRUE(greenish_sea(quay.get_pixel(120, 60)));
    // The reflections were drawn once into their view.
    auto* reflections = water->get_node_as<SubViewport>(coastal_water::REFLECTIONS);
    ASSERT_NE(reflections, nullptr);
    EXPECT_GE(reflections->get_render_count(), 1u);

    Image beach = port.shoot(*renderer, Arena::to_world({300.0f, -330.0f}), 1.0f, "beach");
    EXPECT_TRUE(sandy(beach.get_pixel(700, 400)));
    port.shoot(*renderer, Arena::to_world({1050.0f, 420.0f}), 1.0f, "yard");
    port.shoot(*renderer, Arena::to_world({980.0f, -300.0f}), 1.0f, "sheds");

    PortView overview({1213, 648});
    const Rect2 bounds = Arena::CAMERA_BOUNDS;
    overview.shoot(*renderer, bounds.get_center(), 0.25f, "overview");
}

}  // namespace
