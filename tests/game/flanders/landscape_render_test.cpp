// The Flanders grounds drawn by the real renderer on the offscreen GL context: the one-river field
// and the campaign's two rivers with their water, footbridges and a soldier-sized figure on the deck
// behind a rail and one in front of it; and the artillery range's churned earth, shown only where
// its mask says. The pictures are kept under build/flanders_render/.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "engine/render/image_texture.h"
#include "engine/render/mesh_instance2d.h"
#include "engine/render/renderer.h"
#include "engine/render/shader_material.h"
#include "engine/render/sprite2d.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/tile_map_layer.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "game/flanders/bridge.h"
#include "game/flanders/landscape.h"
#include "game/flanders/river.h"
#include "offscreen_renderer.h"
#include "gl_required.h"
#include "game/shell/project_theme.h"

namespace {

using namespace qrv;
using namespace qrv::flanders;

// Full magenta, a colour that fails every colour test below, so covered() can tell a figure's own
// pixel from whatever was drawn over it.
const Color FIGURE(1.0f, 0.0f, 1.0f, 1.0f);

// A scene and its camera. The constructor builds ground, rivers and bridges under the map node,
// figure() adds sprites to that same node, shoot() renders and stores the view transform, and at()
// samples a picture through it. The raw pointers lead into the tree held by game, so they are good
// only while this object lives.
struct FlandersView {
    Game game{[] {
        GameOptions o;
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        return o;
    }()};
    // Members initialise in declaration order, so this has to stay below game, which it uses, and
    // it runs before the constructor body builds any node.
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    SubViewport* view = nullptr;
    Node2D* map = nullptr;
    TileMapLayer* ground = nullptr;

    FlandersView(Vector2i size, bool campaign, bool water = true) {
        Viewport* root = game.tree().get_root()->as_viewport();
        root->set_size({64, 48});
        view = root->make_child<SubViewport>("Flanders");
        view->set_size(size);
        view->set_update_mode(SubViewport::UpdateMode::ALWAYS);
        map = view->make_child<Node2D>("Map");
        // Children are drawn in the order of their y, which lets a rail cover a figure standing
        // behind it and be covered by one standing in front.
        map->set_y_sort_enabled(true);
        ground = Landscape::build_ground(*map, campaign);
        // With water false the loop never runs, leaving bare ground without river or bridge nodes.
        for (int river = 0; water && river < (campaign ? 2 : 1); ++river) {
            const LandscapeCurves curves = Landscape::curves(river, campaign);
            River::populate(*map, curves.river_center, curves.half_width);
            Bridge::populate(*map, Landscape::project(Landscape::crossing(river)),
                             Landscape::bridge_half_span(river), Landscape::HALF_DECK);
        }
        game.iterate(1.0 / 60.0);
    }

    // A 14 × 40 figure standing on `cell`, sorted with the bridge's rails by its foot.
    Rect2i figure(Vector2 cell) {
        Image img(14, 40, Image::Format::RGBA8);
        img.fill(FIGURE);
        auto* s = map->make_child<Sprite2D>("Figure");
        s->set_texture(ImageTexture::create_from_image(std::move(img)));
        s->set_centered(false);
        s->set_offset({-7.0f, -40.0f});
        // Rounded to whole pixels so the sprite fills exactly the rectangle returned. Cell (2.5,
        // -1) has its foot at (140, 30), so the rectangle starts at (133, -10) and ends at the
        // foot's row.
        const Vector2 foot = Landscape::project(cell).round();
        s->set_position(foot);
        return Rect2i(int(foot.x) - 7, int(foot.y) - 40, 14, 40);
    }

    // Looks at `center` (world) with `zoom` view pixels per world pixel; returns the picture and the
    // world-to-picture transform.
    Image shoot(Renderer& renderer, Vector2 center, float zoom, const std::string& name) {
        const Vector2 half = Vector2(view->get_size()) * 0.5f;
        // Puts center in the middle of the picture: with a 640 × 360 view, center (100, 50) and
        // zoom 1 the offset is (220, 130). Rounding it keeps world pixels on picture pixels at
        // zoom 1. Only the latest transform is kept, so sample a picture before shooting another
        // place with the same view.
        to_view = Transform2D({zoom, 0.0f}, {0.0f, zoom}, (half - center * zoom).round());
        view->set_canvas_transform(to_view);
        for (int i = 0; i < 2; ++i)
            renderer.draw_frame(*game.tree().get_root()->as_viewport());
        Image shot = view->get_image();
        shot.convert(Image::Format::RGBA8);
        testing_support::save_picture(shot, "flanders_render", name);
        return shot;
    }
    Color at(const Image& shot, Vector2 world) const {
        const Vector2 p = to_view.xform(world);
        // Floor rather than a bare cast, because a cast turns -0.3 into pixel 0 and would hide a
        // point just outside the picture.
        return shot.get_pixel(int(std::floor(p.x)), int(std::floor(p.y)));
    }
    Transform2D to_view;
};

// Both blue and green must beat red. That rules out mud, whose red and green lie within 0.035 of
// each other.
bool watery(const Color& c) {
    return c.b > c.r + 0.04f && c.g > c.r + 0.04f;
}
bool grassy(const Color& c) {
    return c.g > c.r + 0.05f && c.g > c.b + 0.08f;
}
bool muddy(const Color& c) {
    return std::fabs(c.r - c.g) < 0.035f && c.r > c.b + 0.05f;
}
// Red over green by 0.06 keeps timber apart from mud, which allows only 0.035 between them.
bool timber(const Color& c) {
    return c.r > c.g + 0.06f && c.g > c.b + 0.04f && c.a > 0.99f;
}
// The churned-earth ramp, which nothing else on this ground shows.
bool earthy(const Color& c) {
    // Each entry is packed as 0xRRGGBB. The tolerance of 0.006 is about one and a half steps of
    // 1/255, so a channel may be one step off but not two: 42 in red matches 41 to 43.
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
        for (int x = 0; x < shot.get_width(); ++x)
            n += earthy(shot.get_pixel(x, y));
    return n;
}

// How many of the figure's pixels show something else drawn over it.
int covered(const Image& shot, const FlandersView& v, const Rect2i& figure) {
    int n = 0;
    for (int y = figure.position.y; y < figure.end().y; ++y)
        for (int x = figure.position.x; x < figure.end().x; ++x) {
            // The half pixel aims at the pixel's centre, so the floor in at() can't slip to a
            // neighbour. The whole rectangle must lie inside the picture.
            const Color c = v.at(shot, Vector2(float(x) + 0.5f, float(y) + 0.5f));
            if (!(c.r > 0.95f && c.g < 0.05f && c.b > 0.95f)) ++n;
        }
    return n;
}

TEST(LandscapeRender, OneRiverFieldWithWaterBridgeRoadAndFiguresByTheRail) {
    std::unique_ptr<Renderer> renderer = testing_support::offscreen_renderer();
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    FlandersView v({640, 360}, false);
    ASSERT_NE(v.ground->get_material()->get_shader(), nullptr);
    const Vector2 c0 = Landscape::crossing(0);
    // One on the deck close behind the +v rail, one just in front of it.
    const Rect2i behind = v.figure({c0.x - 1.0f, 0.4f + 0.65f});
    // The deck's middle is at v 0.4 and its rails' collision lines lie 0.92 to either side, so v
    // 1.05 is still on the deck and v 1.5 is beyond the rail.
    const Rect2i in_front = v.figure({c0.x + 1.2f, 0.4f + 1.1f});
    v.game.iterate(1.0 / 60.0);
    const Image bridge = v.shoot(*renderer, Landscape::project(c0), 1.0f, "one_river_bridge");
    EXPECT_TRUE(timber(v.at(bridge, Landscape::project({c0.x + 0.5f, 0.3f})))) << "the deck over the water";
    EXPECT_GT(covered(bridge, v, behind), 20) << "the rail in front hides part of the figure behind it";
    EXPECT_EQ(covered(bridge, v, in_front), 0) << "the figure in front of the rail shows whole";
    for (float v_cell : {-3.0f, 3.0f}) {
        const Vector2 centre = Landscape::project({float(Landscape::river_center(v_cell)), v_cell});
        EXPECT_TRUE(watery(v.at(bridge, centre))) << "water on the centre line at v " << v_cell;
    }

    // The water flows: a moment later only pixels inside the river have changed.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // The game isn't iterated between the two pictures, so no node has moved and a changed pixel
    // can only come from time passing in the drawing. Centre and zoom must equal the first shot's,
    // or the pixel by pixel comparison means nothing.
    const Image later = v.shoot(*renderer, Landscape::project(c0), 1.0f, "one_river_bridge_later");
    int moved = 0, elsewhere = 0;
    const Transform2D to_world = v.to_view.affine_inverse();
    for (int y = 0; y < later.get_height(); ++y)
        for (int x = 0; x < later.get_width(); ++x) {
            // Changed pixels are sorted by the cell under them. bank_distance is negative in the
            // water, and the 0.05 allows for pixels right on the bank line.
            if (later.get_pixel(x, y) == bridge.get_pixel(x, y)) continue;
            const Vector2 cell =
                Landscape::cell_at(to_world.xform(Vector2(float(x) + 0.5f, float(y) + 0.5f)));
            (Landscape::bank_distance(cell, false) < 0.05 ? moved : elsewhere) += 1;
        }
    EXPECT_GT(moved, 200) << "the current moves the water's streaks and foam";
    EXPECT_EQ(elsewhere, 0) << "the ground, the bridge and the figures stay still";

    const Image road = v.shoot(*renderer, Landscape::project({-10.0f, 0.0f}), 1.0f, "one_river_road");
    for (float u : {-14.0f, -10.0f, -6.0f}) {
        const Color c = v.at(road, Landscape::project({u, float(Landscape::trail_center(u))}));
        EXPECT_TRUE(muddy(c)) << "road colour on the road at u " << u << ": " << c.r << " " << c.g << " "
                              << c.b;
    }
    EXPECT_TRUE(grassy(v.at(road, Landscape::project({-10.0f, -4.0f})))) << "meadow beside the road";
    const Image wheat = v.shoot(*renderer, Landscape::project({14.0f, -5.0f}), 1.0f, "one_river_wheat");
    const Color field = v.at(wheat, Landscape::project({14.0f, -6.0f}));
    EXPECT_GT(field.r, field.b + 0.15f) << "ochre wheat";
    // At zoom 0.25 the 640 × 360 picture spans 2560 × 1440 world pixels. It is kept for looking at
    // and nothing is asserted on it.
    v.shoot(*renderer, {0.0f, 0.0f}, 0.25f, "one_river_overview");
}

TEST(LandscapeRender, CampaignRiversBridgesAndTheRoadBetween) {
    std::unique_ptr<Renderer> renderer = testing_support::offscreen_renderer();
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    FlandersView v({960, 540}, true);
    for (int river : {0, 1}) {
        const Vector2 c = Landscape::crossing(river);
        const Image shot =
            v.shoot(*renderer, Landscape::project(c), 1.0f, "campaign_bridge_" + std::to_string(river));
        EXPECT_TRUE(timber(v.at(shot, Landscape::project({c.x + 0.5f, 0.3f})))) << "deck of bridge " << river;
        const Vector2 centre = Landscape::project({float(Landscape::river_center(-6.0, river)), -6.0f});
        EXPECT_TRUE(watery(v.at(shot, centre))) << "river " << river;
        // Five cells before the second bridge is u 25.48, already past the blend that ends at 23,
        // so the road there follows that bridge's own curve.
        const Vector2 road =
            Landscape::project({c.x - 5.0f, float(Landscape::trail_center(c.x - 5.0f, true))});
        EXPECT_TRUE(muddy(v.at(shot, road))) << "road before bridge " << river;
    }
    // u 17.5 is the middle of the blend from 12 to 23, where the road follows neither bridge's
    // curve alone.
    const Image between = v.shoot(*renderer, Landscape::project({17.5f, 0.0f}), 1.0f, "campaign_blend");
    EXPECT_TRUE(
        muddy(v.at(between, Landscape::project({17.5f, float(Landscape::trail_center(17.5, true))}))));
    v.shoot(*renderer, Landscape::project({20.0f, 0.0f}), 0.2f, "campaign_overview");
}

TEST(LandscapeRender, ChurnedEarthOnlyWhereTheRangeMaskSaysSo) {
    std::unique_ptr<Renderer> renderer = testing_support::offscreen_renderer();
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    FlandersView plain({480, 270}, false);
    const Vector2 spot = Landscape::project({-12.0f, 8.0f});
    const Image before = plain.shoot(*renderer, spot, 1.0f, "range_unset_mask");
    EXPECT_EQ(earth_pixels(before), 0) << "no churned earth without the range's parameters";

    FlandersView range({480, 270}, false);
    // A 64 × 64 mask over (-2010, -1110, 4020, 2220) with one blast at the spot.
    Image mask(64, 64, Image::Format::L8);
    const Rect2 bounds(-2010.0f, -1110.0f, 4020.0f, 2220.0f);
    // World to mask texels: the spot is (-800, -80), so this gives about (19.26, 29.69). A texel
    // spans about 63 × 35 world pixels, and the 2.5 texel radius thus reaches some 157 pixels
    // sideways and 87 up or down.
    const Vector2 at = (spot - bounds.position) / bounds.size * 64.0f;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (Vector2(float(x) + 0.5f, float(y) + 0.5f).distance_to(at) < 2.5f)
                mask.set_pixel(x, y, Color(1, 1, 1, 1));
    auto material = range.ground->get_material();
    // These go in after the plain picture was taken. The bounds must repeat the rectangle used to
    // place the blast, otherwise the mask lands elsewhere on the ground.
    material->set_shader_parameter("artillery_ground", true);
    material->set_shader_parameter("artillery_damage", ImageTexture::create_from_image(std::move(mask)));
    material->set_shader_parameter("artillery_bounds",
                                   std::array<float, 4>{-2010.0f, -1110.0f, 4020.0f, 2220.0f});
    const Image churned = range.shoot(*renderer, spot, 1.0f, "range_churned");
    int earth = 0, probes = 0;
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx, ++probes)
            earth += earthy(range.at(churned, spot + Vector2(float(dx), float(dy))));
    EXPECT_GT(earth, probes / 3) << "churned earth in the blast";
    EXPECT_GT(earth_pixels(churned), 10000);
    // In mask texels these points lie about 3.5, 4.5 and 3.6 from the blast, all beyond its 2.5
    // radius. Both views share size, centre and zoom, so the same world point falls on the same
    // pixel and exact equality is fair.
    for (Vector2 away : {Vector2(220.0f, 0.0f), Vector2(-220.0f, 100.0f), Vector2(0.0f, 125.0f)})
        EXPECT_EQ(range.at(churned, spot + away), plain.at(before, spot + away))
            << "the ground beyond the blast is untouched";
}

TEST(LandscapeRender, DefenseRoadAndTheRearLifeClearing) {
    std::unique_ptr<Renderer> renderer = testing_support::offscreen_renderer();
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    // The defense map's own cells: (depth, across) projected as the trials ground does.
    auto defense = [](float d, float across) { return Vector2(40.0f * (d + across), 20.0f * (across - d)); };
    // No water, since this map has its own layout. Its (depth, across) equals the landscape's cell
    // (across, -depth): defense(-4, 4) and project(4, 4) both give (0, 160).
    FlandersView v({480, 270}, false, false);
    auto material = v.ground->get_material();
    material->set_shader_parameter("defense_map", true);
    material->set_shader_parameter("road_verge", 1.38);
    material->set_shader_parameter("wheat_field", Landscape::shader_rect(Rect2(-16.5f, 4.1f, 20.0f, 7.0f)));
    material->set_shader_parameter("second_wheat_field",
                                   Landscape::shader_rect(Rect2(6.0f, -10.9f, 11.4f, 7.3f)));
    const Image road = v.shoot(*renderer, defense(-4.0f, 4.0f), 1.0f, "defense_road");
    for (float d : {-5.0f, -4.0f, -3.0f}) {
        // The defense road has its own curve, written out here instead of taken from trail_center.
        // At depth -4 it gives 0.531 - 0.216, about 0.315 across.
        const float across = 0.54f * std::sin((d + 11.0f) * 0.25f) + 0.23f * std::sin(0.48f * d);
        EXPECT_TRUE(muddy(v.at(road, defense(d, across)))) << "the defense road at depth " << d;
    }
    // Depth -6, across 7.5 lies inside the first field set above, which runs from -16.5 to 3.5 and
    // from 4.1 to 11.1.
    const Color wheat = v.at(road, defense(-6.0f, 7.5f));
    EXPECT_GT(wheat.r, wheat.b + 0.15f) << "the defense wheat";

    FlandersView rear({480, 270}, false);
    // Covers u -14 to -9 and v 4 to 8 with its centre at (-11.5, 6). The last check steps 4.5
    // cells along u to -7, two cells past the edge.
    const Rect2 clearing(-14.0f, 4.0f, 5.0f, 4.0f);
    rear.ground->get_material()->set_shader_parameter("practice_start_cut", Landscape::shader_rect(clearing));
    const Image cut =
        rear.shoot(*renderer, Landscape::project(clearing.get_center()), 1.0f, "rear_life_clearing");
    int earth = 0;
    const Vector2 middle = Landscape::project(clearing.get_center());
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx)
            earth += earthy(rear.at(cut, middle + Vector2(float(dx), float(dy))));
    // The loops probe 9 × 9 = 81 pixels, and more than a third must be earth, which leaves room
    // for other colours in the texture.
    EXPECT_GT(earth, 81 / 3) << "trodden earth in the clearing";
    EXPECT_FALSE(earthy(rear.at(cut, Landscape::project(clearing.get_center() + Vector2(4.5f, 0.0f)))));
}

}  // namespace
