// The vegetation drawn by the real renderer on the offscreen GL context, over the Flanders ground:
// the sown campaign field, a rear-life grove with a felled tree's stump, and the range's belt near
// and zoomed out over its baked tiles. Trunks stand on their feet, a soldier-sized figure behind a
// crown is hidden by it and one in front of a stump shows whole, and grass bends near the player.
// The pictures are kept under build/foliage_render/.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/render/image_texture.h"
#include "engine/render/renderer.h"
#include "engine/render/shader_material.h"
#include "engine/render/sprite2d.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "game/flanders/artillery_plant_lod.h"
#include "game/flanders/bridge.h"
#include "game/flanders/foliage.h"
#include "game/flanders/harvest_tree.h"
#include "game/flanders/landscape.h"
#include "game/flanders/river.h"
#include "offscreen_renderer.h"
#include "game/shell/project_theme.h"

namespace {

using namespace qrv;
using namespace qrv::flanders;

// Full red and blue with no green, which covered() looks for to tell visible figure pixels from
// anything drawn over them.
const Color FIGURE(1.0f, 0.0f, 1.0f, 1.0f);

// A small root window with a SubViewport inside it that holds the map: ground, rivers, bridges and
// an empty foliage layer. Tests set the layer's flags and populate it themselves, may add figures,
// then call shoot() and read colours back by world position.
struct FieldView {
    Game game{[] {
        GameOptions o;
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        return o;
    }()};
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    SubViewport* view = nullptr;
    Node2D* map = nullptr;
    Foliage* foliage = nullptr;
    // Set by the latest shoot() and used by at() and covered(), so a picture must be examined
    // before the next one is taken from another place or zoom.
    Transform2D to_view;

    FieldView(Vector2i size, bool campaign) {
        Viewport* root = game.tree().get_root()->as_viewport();
        root->set_size({64, 48});
        view = root->make_child<SubViewport>("Flanders");
        view->set_size(size);
        // The tests read this viewport's picture directly, so it has to be redrawn in each frame.
        view->set_update_mode(SubViewport::UpdateMode::ALWAYS);
        map = view->make_child<Node2D>("Map");
        // Children are drawn in order of their y, which is what lets a figure pass behind one tree
        // and in front of another.
        map->set_y_sort_enabled(true);
        Landscape::build_ground(*map, campaign);
        for (int river = 0; river < (campaign ? 2 : 1); ++river) {
            // The campaign ground has two rivers and the other has one. The curves are asked for
            // with the same flag as the ground, so water and bridges lie where that ground expects
            // them.
            const LandscapeCurves curves = Landscape::curves(river, campaign);
            River::populate(*map, curves.river_center, curves.half_width);
            Bridge::populate(*map, Landscape::project(Landscape::crossing(river)),
                             Landscape::bridge_half_span(river), Landscape::HALF_DECK);
        }
        foliage = map->make_child<Foliage>();
        foliage->campaign = campaign;
    }

    // A 14 × 40 figure standing on a world point, sorted with the trees by its foot.
    Rect2i figure(Vector2 foot) {
        Image img(14, 40, Image::Format::RGBA8);
        img.fill(FIGURE);
        auto* s = map->make_child<Sprite2D>("Figure");
        s->set_texture(ImageTexture::create_from_image(std::move(img)));
        // With the offset below, the node's position is the middle of the figure's bottom edge, so
        // sorting by y compares feet with feet.
        s->set_centered(false);
        s->set_offset({-7.0f, -40.0f});
        // A whole-pixel foot makes the returned rectangle match the drawn pixels exactly. A foot
        // at (100.4, 200.6) becomes (100, 201), and the rectangle runs from (93, 161) to (107,
        // 201).
        foot = foot.round();
        s->set_position(foot);
        return Rect2i(int(foot.x) - 7, int(foot.y) - 40, 14, 40);
    }

    Image shoot(Renderer& renderer, Vector2 center, float zoom, const std::string& name) {
        const Vector2 half = Vector2(view->get_size()) * 0.5f;
        // Places the wanted world point in the middle of the view. For 960 × 540 at zoom 1 and
        // centre (100, 50), the origin is (380, 220), so the centre lands on (480, 270). The
        // rounding keeps world pixels on view pixels at zoom 1.
        to_view = Transform2D({zoom, 0.0f}, {0.0f, zoom}, (half - center * zoom).round());
        view->set_canvas_transform(to_view);
        // The transform must be set before this step, or the culling would be done for the
        // previous view.
        game.iterate(1.0 / 60.0);  // the layer culls for this view
        for (int i = 0; i < 2; ++i)
            renderer.draw_frame(*game.tree().get_root()->as_viewport());
        Image shot = view->get_image();
        // A fixed format makes pixels of different shots directly comparable.
        shot.convert(Image::Format::RGBA8);
        if (!name.empty()) testing_support::save_picture(shot, "foliage_render", name);
        return shot;
    }
    // Looks up the pixel a world point falls in. Nothing is clamped, so callers pass points that
    // lie inside the view.
    Color at(const Image& shot, Vector2 world) const {
        const Vector2 p = to_view.xform(world);
        return shot.get_pixel(int(std::floor(p.x)), int(std::floor(p.y)));
    }
    // Counts the figure's pixels that show something other than magenta. It samples once per world
    // unit, so the count means pixels only at zoom 1.
    int covered(const Image& shot, const Rect2i& figure) const {
        int n = 0;
        for (int y = figure.position.y; y < figure.end().y; ++y)
            for (int x = figure.position.x; x < figure.end().x; ++x) {
                // The half step aims at the pixel's middle, away from the border where rounding
                // could pick its neighbour.
                const Color c = at(shot, Vector2(float(x) + 0.5f, float(y) + 0.5f));
                n += !(c.r > 0.95f && c.g < 0.05f && c.b > 0.95f);
            }
        return n;
    }
    void still_wind() {
        // Materials that do not exist are skipped. Call this after populating, when the layer's
        // materials are there to be set.
        for (const MaterialPtr& m :
             {foliage->get_verge_material(), foliage->get_meadow_material(), foliage->get_wheat_material()})
            if (m) m->set_shader_parameter("wind_strength", 0.0);
    }
};

// Red must exceed green by more than 8 percent: (0.5, 0.4, 0.3) passes because 0.5 > 0.432. No
// colour passes both this and leafy(), which needs red at or below about 1.03 times green.
bool bark(const Color& c) {
    return c.a > 0.99f && c.r > 1.08f * c.g && c.r > c.b;
}
bool leafy(const Color& c) {
    return c.a > 0.99f && c.g >= 0.97f * c.r && c.g > c.b;
}

TEST(FoliageRender, TheSownCampaignFieldStandsItsTreesOnTheirFeetAndHidesAFigureBehindACrown) {
    std::unique_ptr<Renderer> renderer = testing_support::offscreen_renderer();
    // Without a graphics context the test is skipped, not failed.
    if (!renderer) GTEST_SKIP() << "no GLES 3 context";
    FieldView v({960, 540}, true);
    v.foliage->populate();
    const auto trees = v.foliage->get_trees();
    ASSERT_EQ(trees.size(), 24u);
    // The first poplar site: a figure standing well behind its crown, and one in front of its trunk.
    Node2D* poplar = trees[4];
    const Vector2 foot = poplar->get_position();
    // A smaller y sorts this figure behind the poplar, and its body covers the stretch from 150 to
    // 110 above the foot, where the crown is. The other figure stands 14 lower, so it sorts in
    // front.
    const Rect2i behind = v.figure(foot + Vector2(-6.0f, -110.0f));
    const Rect2i in_front = v.figure(foot + Vector2(6.0f, 14.0f));
    const Image near = v.shoot(*renderer, foot + Vector2(0, -60), 1.0f, "campaign_poplars");
    // Above the grass round its foot, the trunk runs up from it, and the crown above that.
    auto trunk_above = [&](const Image& shot, Vector2 f, float up) {
        // Tries 15 columns from 8 left to 6 right of the foot, since a trunk need not stand
        // exactly over its foot point. One bark pixel is enough.
        for (float dx = -8.0f; dx <= 6.0f; dx += 1.0f)
            if (bark(v.at(shot, f + Vector2(dx, -up)))) return true;
        return false;
    };
    EXPECT_TRUE(trunk_above(near, foot, 24.0f)) << "the poplar's trunk on its foot";
    EXPECT_TRUE(leafy(v.at(near, foot + Vector2(-6.0f, -120.0f)))) << "its crown above";
    EXPECT_TRUE(trunk_above(near, trees[6]->get_position(), 24.0f)) << "the poplar beside it";
    // More than 280 of the figure's 560 pixels must be hidden; gaps between the leaves may show
    // the rest.
    EXPECT_GT(v.covered(near, behind), 14 * 40 / 2) << "the crown hides the figure behind it";
    // Grass in front may hide its boots; the trunk never covers it.
    const Rect2i upper(in_front.position, {in_front.size.x, in_front.size.y - 26});
    // Only the top 14 of the figure's 40 rows are tested, and not one of their pixels may be
    // covered.
    EXPECT_EQ(v.covered(near, upper), 0) << "the figure in front of the trunk shows over it";
    const Vector2 willow = trees[0]->get_position();
    const Image bank = v.shoot(*renderer, willow + Vector2(0, -100), 1.0f, "campaign_willow");
    EXPECT_TRUE(trunk_above(bank, willow, 24.0f)) << "the willow's trunk on its foot";
    EXPECT_TRUE(leafy(v.at(bank, willow + Vector2(0.0f, -150.0f * 0.82f)))) << "its head above";
    // These four shots have no checks; they are taken for the pictures they save.
    v.shoot(*renderer, Landscape::project(Landscape::crossing(0)) + Vector2(-200, 0), 1.0f,
            "campaign_bridge");
    v.shoot(*renderer, Landscape::project({-12.0f, -2.0f}), 1.0f, "campaign_meadow");
    v.shoot(*renderer, Landscape::project({14.0f, -4.0f}), 1.0f, "campaign_wheat");
    v.shoot(*renderer, Landscape::project({8.0f, 0.0f}), 0.35f, "campaign_overview");
}

TEST(FoliageRender, AFiguresDrawsOverTheStumpItStandsInFrontOf) {
    std::unique_ptr<Renderer> renderer = testing_support::offscreen_renderer();
    if (!renderer) GTEST_SKIP() << "no GLES 3 context";
    FieldView v({640, 400}, false);
    // The flags must be set before populating, since the layer reads them while it plants. The
    // search below expects HarvestTree nodes.
    v.foliage->harvestable = true;
    v.foliage->clearings = {{{-22.0f, -16.0f}, {2.0f, 2.0f}}};
    v.foliage->populate();
    v.foliage->add_woodland();
    auto trees = v.foliage->get_trees();
    ASSERT_GT(trees.size(), 18u + 20u);
    // A grove tree with no other crown standing in front of it.
    HarvestTree* felled = nullptr;
    // The search starts at 18, the first index it treats as grove. It rejects a tree if another
    // stands up to 260 lower and less than 90 to the side, because that crown would be drawn over
    // the stump and the figure. A tree of another type gives null, and the search goes on.
    for (size_t i = 18; i < trees.size() && !felled; ++i) {
        const Vector2 f = trees[i]->get_position();
        bool clear = true;
        for (Node2D* other : trees) {
            const Vector2 d = other->get_position() - f;
            if (other != trees[i] && d.y > 0.0f && d.y < 260.0f && std::fabs(d.x) < 90.0f) clear = false;
        }
        if (clear) felled = dynamic_cast<HarvestTree*>(trees[i]);
    }
    ASSERT_NE(felled, nullptr);
    for (int i = 0; i < 5; ++i)
        felled->chop(felled->get_position() + Vector2(-30, 0), {1, 0});
    // Seventy steps, a little over a second of game time, let the fall run to its end before the
    // state is checked.
    for (int i = 0; i < 70; ++i)
        v.game.iterate(1.0 / 60.0);
    ASSERT_TRUE(felled->is_felled());
    const Vector2 stump = felled->get_position();
    // Five lower than the stump puts the figure in front of it, and three to the right leaves the
    // stump's left side visible.
    const Rect2i in_front = v.figure(stump + Vector2(3.0f, 5.0f));
    const Image shot = v.shoot(*renderer, stump + Vector2(0, -80), 1.0f, "rear_life_grove");
    // Grass in front may hide its boots; the stump never covers it.
    const Rect2i upper(in_front.position, {in_front.size.x, in_front.size.y - 26});
    EXPECT_EQ(v.covered(shot, upper), 0) << "a stump never draws over a figure in front of it";
    // The stump shows beside the figure: wood at its cut face or bark at its side.
    const Color side = v.at(shot, stump + Vector2(-8.0f * felled->tree_scale, -4.0f));
    // The figure reaches from 4 left to 10 right of the stump, so a sample 8 × tree_scale to the
    // left misses it for any scale above 0.5.
    EXPECT_GT(side.r, side.b + 0.05f) << "stump bark beside the figure";
}

TEST(FoliageRender, GrassBendsNearThePlayer) {
    std::unique_ptr<Renderer> renderer = testing_support::offscreen_renderer();
    if (!renderer) GTEST_SKIP() << "no GLES 3 context";
    FieldView v({320, 200}, false);
    v.foliage->populate();
    // With wind running, grass would move between the two shots and the difference would no longer
    // come from the player alone.
    v.still_wind();
    const Vector2 spot = Landscape::project({-12.0f, -2.0f});
    // The first picture is the reference: the player is placed so far away that no plant in view
    // reacts.
    v.foliage->update_actor({-100000.0f, 0.0f}, {-100000.0f, 0.0f});
    const Image calm = v.shoot(*renderer, spot, 2.0f, "grass_calm");
    v.foliage->update_actor(spot, spot);
    const Image parted = v.shoot(*renderer, spot, 2.0f, "grass_parted");
    // The player's spot is at the middle of the 320 × 200 picture. At zoom 2, the 40-pixel radius
    // that separates near from far is 20 world units.
    int near = 0, far = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            if (calm.get_pixel(x, y) == parted.get_pixel(x, y)) continue;
            const float d = (Vector2(float(x), float(y)) - Vector2(160, 100)).length();
            (d < 40.0f ? near : far)++;
        }
    EXPECT_GT(near, 40) << "plants around the player moved";
    // The limit grows with the near count: 200 changed pixels near the player allow at most 24 far
    // from him.
    EXPECT_LT(far, near / 10 + 5) << "plants far from the player stayed put";
}

TEST(FoliageRender, TheRangeBeltNearAndFarOverItsBakedTiles) {
    std::unique_ptr<Renderer> renderer = testing_support::offscreen_renderer();
    if (!renderer) GTEST_SKIP() << "no GLES 3 context";
    FieldView v({960, 540}, false);
    const auto trees = v.foliage->populate_artillery_range({{4.0f, -14.0f}, {16.0f, 28.0f}},
                                                           {{-2.0f, -20.0f}, {26.0f, 40.0f}}, 17.86);
    ASSERT_EQ(trees.size(), 130u);
    // The player stands at cell (-8, 0), to one side of the belt, and not among the chunks that
    // are to be baked.
    v.foliage->update_actor(Landscape::project({-8.0f, 0.0f}), Landscape::project({-8.0f, 0.0f}));
    v.shoot(*renderer, Landscape::project({0.0f, 0.0f}), 1.0f, "range_belt");
    ArtilleryPlantLOD* lod = v.foliage->get_artillery_lod();
    // This shot advances the game by one step only, so the baking has begun but cannot be
    // finished.
    v.shoot(*renderer, Landscape::project({8.0f, 0.0f}), 0.3f, "range_far_baking");
    EXPECT_TRUE(lod->pending) << "more chunks than one frame's budget";
    // The limit of 60 steps means that baking which never ends shows up as a failed check below
    // and not as an endless loop.
    for (int i = 0; i < 60 && lod->pending; ++i)
        v.game.iterate(1.0 / 60.0);
    // The same place and zoom as before, now with the baking done, so the two saved pictures can
    // be compared.
    const Image far = v.shoot(*renderer, Landscape::project({8.0f, 0.0f}), 0.3f, "range_far");
    ASSERT_TRUE(lod->distant);
    EXPECT_GT(lod->tiles.size(), 30u);
    EXPECT_FALSE(lod->pending);
    // Wheat still reads as wheat from far off: ochre where the field lies.
    const Color field = v.at(far, Landscape::project({12.0f, -6.0f}));
    // Cell (12, -6) lies inside the first rectangle given to the range, which covers x from 4 to
    // 20 and y from -14 to 14. Red well above blue is enough here; the exact shade is left open.
    EXPECT_GT(field.r, field.b + 0.12f);
}

}  // namespace
