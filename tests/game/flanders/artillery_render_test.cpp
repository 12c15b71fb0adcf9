// The artillery range drawn by the real renderer on the offscreen GL context: a fresh range and the
// same range after its whole barrage and a fire line, seen from above at its lowest zoom and close to
// the poplar belt. The pictures are kept under build/flanders_render/.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/render/renderer.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "game/combat/depot_camera.h"
#include "game/flanders/artillery.h"
#include "game/flanders/debris.h"
#include "game/flanders/landscape.h"
#include "gl_required.h"
#include "offscreen_renderer.h"
#include "game/shell/project_theme.h"

namespace {

using namespace qrv;
using namespace qrv::flanders;

struct RangeView {
    Game game{[] {
        GameOptions o;
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        return o;
    }()};
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    SubViewport* view = nullptr;
    Artillery* range = nullptr;

    explicit RangeView(Vector2i size) {
        Viewport* root = game.tree().get_root()->as_viewport();
        root->set_size({64, 48});
        view = root->make_child<SubViewport>("Range");
        view->set_size(size);
        view->set_update_mode(SubViewport::UpdateMode::ALWAYS);
        range = view->add_child(Artillery::make());
        game.iterate(1.0 / 60.0);
        // The test places the view itself.
        range->camera()->set_enabled(false);
        range->camera()->set_process(false);
    }

    Image shoot(Renderer& renderer, Vector2 center, float zoom, const std::string& name) {
        const Vector2 half = Vector2(view->get_size()) * 0.5f;
        to_view = Transform2D({zoom, 0.0f}, {0.0f, zoom}, (half - center * zoom).round());
        // A few frames, so the far vegetation's tiles bake.
        for (int i = 0; i < 40; ++i) {
            view->set_canvas_transform(to_view);
            game.iterate(1.0 / 60.0);
            view->set_canvas_transform(to_view);
            renderer.draw_frame(*game.tree().get_root()->as_viewport());
        }
        Image shot = view->get_image();
        shot.convert(Image::Format::RGBA8);
        testing_support::save_picture(shot, "flanders_render", name);
        return shot;
    }
    Color at(const Image& shot, Vector2 world) const {
        const Vector2 p = to_view.xform(world);
        return shot.get_pixel(int(std::floor(p.x)), int(std::floor(p.y)));
    }
    Transform2D to_view;
};

// The churned-earth ramp of the ground shader, which nothing else on the range shows.
bool earthy(const Color& c) {
    for (uint32_t e : {0x2a2218u, 0x44382au, 0x5e4e38u, 0x7a6648u})
        if (std::fabs(c.r - float(e >> 16) / 255.0f) < 0.006f &&
            std::fabs(c.g - float((e >> 8) & 0xff) / 255.0f) < 0.006f &&
            std::fabs(c.b - float(e & 0xff) / 255.0f) < 0.006f)
            return true;
    return false;
}

int earth_pixels(const Image& shot) {
    int n = 0;
    for (int y = 0; y < shot.get_height(); ++y)
        for (int x = 0; x < shot.get_width(); ++x) n += earthy(shot.get_pixel(x, y));
    return n;
}

bool watery(const Color& c) {
    return c.b > c.r + 0.04f && c.g > c.r + 0.04f;
}

TEST(ArtilleryRender, TheRangeBeforeAndAfterItsBarrageAndALine) {
    std::unique_ptr<Renderer> renderer = testing_support::offscreen_renderer();
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    const Vector2 middle = Landscape::project({0.0f, 0.0f});
    RangeView fresh({960, 540});
    const Image before = fresh.shoot(*renderer, middle, 0.24f, "artillery_fresh");
    EXPECT_EQ(earth_pixels(before), 0) << "untouched ground";
    // The one-river ground without its river: the belt stands where river 0 would run.
    for (float v : {-12.0f, -4.0f, 6.0f, 14.0f})
        EXPECT_FALSE(watery(fresh.at(before, Landscape::project({float(Landscape::river_center(v)), v})))) << v;

    RangeView shelled({960, 540});
    const Variant line(Array{Variant(int64_t(1)), Variant(int64_t(9021)), Variant(int64_t(30)), Variant(false)});
    shelled.range->apply_shells(30.0, Artillery::INITIAL_SHELLS, line);
    for (int i = 0; i < 90; ++i) shelled.game.iterate(1.0 / 60.0);
    ASSERT_TRUE(shelled.range->debris()->get_airborne().empty());
    const Image after = shelled.shoot(*renderer, middle, 0.24f, "artillery_shelled");
    EXPECT_GT(earth_pixels(after), 2000) << "churned earth where the mask is high";
    const Image belt = shelled.shoot(*renderer, Landscape::project({0.0f, 4.0f}), 1.0f, "artillery_belt");
    EXPECT_GT(earth_pixels(belt), 1000);
}

}  // namespace
