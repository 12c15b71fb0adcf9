// The choppable tree in a real tree: hits, the shake, the bar, the fall, the stump and the felled
// event; and the wood art's colours and sizes read from what it records.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <string>

#include "engine/render/canvas_draw_list.h"
#include "engine/render/shader_material.h"
#include "engine/render/sprite2d.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "game/flanders/foliage.h"
#include "game/flanders/harvest_tree.h"
#include "game/flanders/wood_art.h"
#include "game/shell/project_theme.h"

namespace {

using namespace qrv;
using namespace qrv::flanders;

// A game with one choppable tree at (200, 100) and a record of its felled event. The canopy and
// long_shadow pointers are taken at the start, and both nodes are freed when the fall ends; after
// that a test must ask the tree or look up the id, as the first test does. The contact shadow
// outlives the fall.
struct Grove {
    Game game{[] {
        GameOptions o;
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        return o;
    }()};
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    Foliage* layer = nullptr;
    HarvestTree* tree = nullptr;
    Sprite2D* canopy = nullptr;
    Sprite2D* long_shadow = nullptr;
    Sprite2D* contact_shadow = nullptr;
    int felled = 0;
    Vector2 felled_at, felled_direction;
    int felled_variant = -1;

    explicit Grove(int variant = 2, float size = 0.8f) {
        layer = game.tree().get_root()->make_child<Foliage>();
        // Must be set before the tree is added: the cast below expects a HarvestTree, and this
        // flag is what asks the layer for one.
        layer->harvestable = true;
        tree = dynamic_cast<HarvestTree*>(
            layer->_add_tree(variant, Foliage::_shadow_texture(), {200, 100}, size));
        canopy = tree->get_canopy();
        long_shadow = ObjectDB::get_as<Sprite2D>(tree->long_shadow);
        contact_shadow = ObjectDB::get_as<Sprite2D>(tree->contact_shadow);
        // The handler captures this Grove by address, so a Grove has to stay where it was built.
        tree->felled.connect([this](Vector2 at, int v, Vector2 direction) {
            ++felled;
            felled_at = at;
            felled_variant = v;
            felled_direction = direction;
        });
        step();
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            game.iterate(1.0 / 60.0);
    }
    // The bar's fill width as drawn, or 0 when nothing is drawn.
    float bar_fill() {
        // Reads the bar from its recorded drawing, not from the health, so it tests what a player
        // would see. Each quad is two triangles, hence six indices.
        const CanvasDrawList& list = tree->get_health_indicator()->get_draw_list();
        Rect2 fill;
        int rects = 0;
        for (const CanvasDrawList::Command& c : list.commands())
            rects += int(c.index_count / 6);
        if (rects == 0) return 0.0f;
        // The fill is the last quad drawn.
        const auto& v = list.vertices();
        const size_t n = v.size();
        // The last four vertices belong to the fill, and the first two of those span its width. At
        // four of five health that is 44 × 4 / 5 = 35.2.
        return std::fabs(v[n - 3].x - v[n - 4].x);
    }
};

TEST(HarvestTree, FiveHitsShakeFillTheBarFellOnceAndLeaveAStumpUnderTheCrown) {
    Grove g(3, 0.8f);
    ASSERT_NE(g.tree, nullptr);
    ASSERT_NE(g.canopy, nullptr);
    EXPECT_TRUE(g.tree->is_in_group("harvest_trees"));
    EXPECT_EQ(g.tree->get_collision_layer(), 1u);
    EXPECT_FALSE(g.tree->is_physics_processing());
    EXPECT_EQ(g.bar_fill(), 0.0f) << "no bar at full health";
    // Each round runs 22 frames: two to catch the crown in mid-shake and twenty to let it settle.
    // The chopper stands at x = 150, left of the trunk at 200, so the crown moves to positive x.
    // The bar goes through 35.2, 26.4, 17.6 and 8.8.
    for (int hit = 1; hit <= 4; ++hit) {
        g.tree->chop({150, 100}, {});  // from the left: the crown shakes right
        g.step(2);
        EXPECT_EQ(g.tree->get_health(), 5 - hit);
        EXPECT_GT(g.canopy->get_position().x, 0.0f) << "shaking away from the chopper, hit " << hit;
        g.step(20);
        EXPECT_FLOAT_EQ(g.canopy->get_position().x, 0.0f) << "back in place after the shake";
        EXPECT_FLOAT_EQ(g.bar_fill(), 44.0f * float(5 - hit) / 5.0f) << "hit " << hit;
    }
    // The blow comes from the right but carries its own direction, and it is this direction,
    // unnormalised, that the felled event must report later.
    g.tree->chop({250, 100}, {1.0f, 0.2f});
    g.step();
    EXPECT_EQ(g.tree->get_health(), 0);
    EXPECT_TRUE(g.tree->is_falling());
    EXPECT_EQ(g.bar_fill(), 0.0f) << "no bar once felled";
    // The crown turns about the cut 13 image pixels up the trunk, its picture unmoved at first.
    EXPECT_FLOAT_EQ(g.canopy->get_position().y, -13.0f * 0.8f);
    // The node moves up 13 × 0.8 = 10.4 pixels while its picture moves down 13 image pixels, which
    // at scale 0.8 is the same 10.4. The two cancel, so the pivot changes without a visible jump.
    EXPECT_EQ(g.canopy->get_offset(), -Foliage::TREE_FOOT + Vector2(0, 13));
    EXPECT_EQ(std::get<float>(*g.canopy->get_material()->get_shader_parameter("crown_sway")), 0.0f);
    // The stump already exists while the crown is falling, and being the first child it is drawn
    // beneath the crown.
    WoodArt* stump = g.tree->get_stump();
    ASSERT_NE(stump, nullptr);
    EXPECT_EQ(g.tree->get_child(0), stump) << "drawn before the crown";
    EXPECT_EQ(stump->get_z_index(), 0) << "sorted by the trunk's foot, never over a soldier in front";
    EXPECT_EQ(stump->variant, 3);
    EXPECT_EQ(stump->get_scale(), Vector2(0.8f, 0.8f));

    // Falling: the long shadow fades and the collision holds until the fall ends.
    float last_alpha = 1.0f;
    // Stops 0.02 s short of the end. A frame lasts about 0.0167 s, so the last step taken here
    // cannot finish the fall, and the checks inside see only a tree that is still falling and
    // still solid. The four frames after the loop then carry it past the end.
    while (g.tree->is_falling() && g.tree->get_fall_age() < HarvestTree::FALL_TIME - 0.02) {
        EXPECT_EQ(g.tree->get_collision_layer(), 1u);
        EXPECT_EQ(g.felled, 0);
        if (g.long_shadow) {
            EXPECT_LE(g.long_shadow->get_modulate().a, last_alpha);
            last_alpha = g.long_shadow->get_modulate().a;
        }
        g.step();
    }
    // Also fails if there was no long shadow to watch, since the value would still be 1.
    EXPECT_LT(last_alpha, 0.2f);
    g.step(4);
    EXPECT_TRUE(g.tree->is_felled());
    EXPECT_EQ(g.felled, 1);
    EXPECT_EQ(g.felled_at, Vector2(200, 100));
    EXPECT_EQ(g.felled_variant, 3);
    EXPECT_EQ(g.felled_direction, Vector2(1.0f, 0.2f));
    EXPECT_EQ(g.tree->get_canopy(), nullptr) << "the crown is freed";
    EXPECT_EQ(ObjectDB::get(g.tree->long_shadow), nullptr);
    EXPECT_FLOAT_EQ(g.contact_shadow->get_modulate().a, 0.5f);
    EXPECT_EQ(g.tree->get_collision_layer(), 0u);
    EXPECT_FALSE(g.tree->is_physics_processing());

    // A sixth hit does nothing.
    g.tree->chop({150, 100}, {-1, 0});
    // Seventy frames are longer than a whole fall, which the tests below see finished within
    // sixty, so a second fall would have time to send its event and be counted.
    g.step(70);
    EXPECT_EQ(g.felled, 1);
    EXPECT_EQ(g.tree->get_health(), 0);
    EXPECT_EQ(g.tree->get_stump(), stump);
}

TEST(HarvestTree, AFallWithNoSidewaysDirectionShrinksAndFadesWithoutTurning) {
    Grove g(0, 1.0f);
    // The direction has no x part, so there is no side to turn to. All five blows land before a
    // frame runs, and the fall starts from the last one.
    for (int i = 0; i < 5; ++i)
        g.tree->chop({150, 100}, {0.0f, 1.0f});
    // About halfway through the fall: far enough for the shrinking and fading to show, early
    // enough that the crown and the shadow still exist to be read.
    g.step(30);
    ASSERT_TRUE(g.tree->is_falling());
    EXPECT_EQ(g.canopy->get_rotation(), 0.0f);
    EXPECT_LT(g.canopy->get_scale().y, 1.0f);
    EXPECT_LT(g.long_shadow->get_modulate().a, 1.0f);
    g.step(30);
    EXPECT_EQ(g.felled, 1);
}

TEST(HarvestTree, ChopsBackToBackInOneFrameEachStopThePreviousShake) {
    Grove g(1, 0.9f);
    // A client catching up: three hits and then the felling blow, all before a frame runs.
    for (int i = 0; i < 3; ++i)
        g.tree->chop({250, 100}, {});
    EXPECT_EQ(g.tree->get_health(), 2);
    // No frame has run yet, so the crown has not moved. A shake started from an already shifted
    // crown would leave it out of place for good, which is why each chop first puts it back.
    EXPECT_FLOAT_EQ(g.canopy->get_position().x, 0.0f);
    g.step(3);
    EXPECT_LT(g.canopy->get_position().x, 0.0f) << "one shake runs, away from a chopper on the right";
    // The fourth and fifth blows arrive while a shake is running. The crown must be back at 0
    // before the fall begins, without waiting for a frame.
    g.tree->chop({250, 100}, {});
    g.tree->chop({250, 100}, {-1, 0});
    EXPECT_FLOAT_EQ(g.canopy->get_position().x, 0.0f) << "the shake stopped and the crown put back";
    g.step(60);
    EXPECT_EQ(g.felled, 1);
    EXPECT_EQ(g.felled_direction, Vector2(-1, 0));
    // Turned a quarter and a little more toward the fall's side just before it was freed.
}

TEST(HarvestTree, FallTurnsTheCrownTowardTheFallsSide) {
    Grove g(2, 0.7f);
    for (int i = 0; i < 5; ++i)
        g.tree->chop({150, 100}, {-0.5f, 0.5f});
    g.step(50);  // phase just under 1
    ASSERT_TRUE(g.tree->is_falling());
    const double phase = std::min(1.0, g.tree->get_fall_age() / HarvestTree::FALL_TIME);
    // Only the sign of the direction's x counts: −0.5 still gives the full 0.53π, about 95
    // degrees, at the end. The squared phase makes the fall start slowly; at phase 0.9 the turn is
    // 0.53π × 0.81, about 77 degrees, and the height is 0.7 × (1 − 0.17 × 0.81), about 0.604.
    EXPECT_NEAR(g.canopy->get_rotation(), -0.53 * std::numbers::pi * phase * phase, 1e-4);
    EXPECT_NEAR(g.canopy->get_scale().y, 0.7 * (1.0 - 0.17 * phase * phase), 1e-5);
}

// Colours of everything the wood art records, as hex text.
std::set<std::string> colours_of(WoodArt& art) {
    // A set, because a test asks only whether a colour occurs, not how often. Alpha is left out,
    // so a translucent shape counts under its plain colour.
    std::set<std::string> out;
    for (const CanvasVertex& v : art.get_draw_list().vertices()) {
        char text[8];
        std::snprintf(text, sizeof text, "%02x%02x%02x", int(std::lround(v.r * 255)),
                      int(std::lround(v.g * 255)), int(std::lround(v.b * 255)));
        out.insert(text);
    }
    return out;
}

TEST(WoodArt, LogsAndStumpsTakeTheirVariantsWoodAndWidth) {
    Game game;
    qrv::shell::ProjectTheme::install(game);
    auto* log = game.tree().get_root()->make_child<WoodArt>();
    log->kind = WoodArt::Kind::LOG;
    log->variant = 3;
    // No frame runs between setting the kind and variant and reading the drawing, so the list has
    // to reflect the fields as they stand now.
    const std::set<std::string> colours = colours_of(*log);
    EXPECT_TRUE(colours.count("736449")) << "bark of variant 3";
    EXPECT_TRUE(colours.count("ccb58a")) << "cut face of variant 3";
    EXPECT_FALSE(colours.count("554730")) << "no bark of variant 0";

    auto* stump = game.tree().get_root()->make_child<WoodArt>();
    stump->variant = 3;
    // With w = 8 the bark spans −13 to 12 and the shadow −14 to 14, so it is the shadow that sets
    // both edges.
    const Rect2 bounds = stump->get_draw_bounds();
    // The outer bark reaches from −w − 5 to w + 4 and the shadow ellipse to ±(w + 6): w = 8.
    EXPECT_NEAR(bounds.position.x, -14.0f, 1.0f);
    EXPECT_NEAR(bounds.end().x, 14.0f, 1.0f);
    auto* wide = game.tree().get_root()->make_child<WoodArt>();
    wide->variant = 0;
    // Here 13 + 6 = 19. The tolerance of 1 is well below the 5 pixels between the two variants, so
    // a stump drawn with the wrong width fails.
    EXPECT_NEAR(wide->get_draw_bounds().end().x, 19.0f, 1.0f) << "w = 13 for a willow's stump";
}

}  // namespace
