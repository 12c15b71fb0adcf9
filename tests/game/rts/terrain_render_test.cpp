// The RTS ground drawn by the real renderer on the offscreen GL context: grass on the meadow rows,
// the river's water between the banks, and the whole field from afar. The pictures are kept under
// build/rts_render/.
#include <gtest/gtest.h>

#include <cmath>

#include "game/flanders/landscape.h"
#include "gl_required.h"
#include "rts_view.h"

namespace {

using namespace qrv;
using namespace qrv::rts;
using qrv::flanders::Landscape;

bool grassy(const Color& c) {
    return c.g > c.r + 0.03f && c.g > c.b + 0.06f;
}
bool watery(const Color& c) {
    return c.b > c.r + 0.04f && c.g > c.r + 0.04f;
}

TEST(TerrainRender, GrassOnTheMeadowAndWaterInTheRiver) {
    std::unique_ptr<Renderer> renderer = testing_support::offscreen_renderer();
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    test::RtsView v({640, 360});
    const Vector2 meadow(-8.0f, 14.0f);
    const Image near = v.shoot(*renderer, v.terrain->project(meadow), 1.0f, "meadow");
    int grass = 0;
    for (int y = 0; y < near.get_height(); y += 4)
        for (int x = 0; x < near.get_width(); x += 4)
            grass += grassy(near.get_pixel(x, y));
    EXPECT_GT(grass, near.get_width() * near.get_height() / 16 / 2) << "most of the meadow is grass";

    const Vector2 river(float(Landscape::river_center(10.0)), 10.0f);
    const Image water = v.shoot(*renderer, v.terrain->project(river), 1.0f, "river");
    EXPECT_TRUE(watery(v.at(water, v.terrain->project(river)))) << "the river shows its water";
    EXPECT_TRUE(grassy(v.at(water, v.terrain->project(river - Vector2(6.0f, 0.0f))))) << "the meadow bank";

    (void)v.shoot(*renderer, v.terrain->project({30.0f, 10.0f}), 1.0f, "hill");
    (void)v.shoot(*renderer, v.terrain->project({float(Landscape::river_center(0.4)), 0.4f}), 1.0f, "bridge");
    (void)v.shoot(*renderer, Landscape::project({24.0f, 0.0f}), 0.1f, "whole_field");
}

}  // namespace
