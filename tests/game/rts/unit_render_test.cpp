// RTS soldiers drawn by the real renderer over the generated ground: a soldier's khaki stands above
// its feet, and a soldier behind a tree is hidden by it where one in front shows whole. The pictures
// are kept under build/rts_render/.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/canvas_item.h"
#include "game/flanders/landscape.h"
#include "game/rts/trench/navigation.h"
#include "game/rts/unit.h"
#include "game/rts/visual.h"
#include "gl_required.h"
#include "rts_view.h"

namespace {

using namespace qrv;
using namespace qrv::rts;

struct Changed {
    int count = 0;
    Rect2i box;
    Color mean;
};

// The pixels of `after` that differ from `before`.
Changed difference(const Image& before, const Image& after) {
    Changed c;
    double r = 0, g = 0, b = 0;
    Vector2i low{1 << 20, 1 << 20}, high{-1, -1};
    for (int y = 0; y < after.get_height(); ++y)
        for (int x = 0; x < after.get_width(); ++x) {
            const Color p = after.get_pixel(x, y), q = before.get_pixel(x, y);
            if (std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b) < 0.08f) continue;
            ++c.count;
            r += p.r;
            g += p.g;
            b += p.b;
            low = {std::min(low.x, x), std::min(low.y, y)};
            high = {std::max(high.x, x), std::max(high.y, y)};
        }
    if (c.count > 0) {
        c.mean = Color(float(r / c.count), float(g / c.count), float(b / c.count));
        c.box = Rect2i(low, high - low + Vector2i(1, 1));
    }
    return c;
}

struct SoldierView : test::RtsView {
    trench::Navigation navigation;
    std::vector<Unit*> units;
    SoldierView() : test::RtsView({320, 240}) { navigation.configure(*terrain); }
    ~SoldierView() {
        for (Unit* u : units)
            u->dispose();
    }
    Unit* soldier(Vector2 ground) {
        auto* u = world->make_child<Unit>();
        EXPECT_TRUE(u->configure(*terrain, navigation, ground, int(units.size())));
        u->select(false);
        units.push_back(u);
        return u;
    }
};

TEST(UnitRender, KhakiStandsAboveTheFeetAndATreeHidesASoldierBehindIt) {
    std::unique_ptr<Renderer> renderer = testing_support::offscreen_renderer();
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    SoldierView v;
    // On the hill's far flank, where the drawing is lifted well above the flat position. (On a near
    // flank steeper than the view, the ground just behind a soldier sorts after him and hides his
    // boots, as depth follows the flat position.)
    const Vector2 hill(31.5f, 18.5f);
    ASSERT_GT(v.terrain->height_at(hill), 120.0);
    const Vector2 look = v.terrain->project(hill);
    const Image bare = v.shoot(*renderer, look, 1.0f, "soldier_bare");
    Unit* u = v.soldier(hill);
    const Image shown = v.shoot(*renderer, look, 1.0f, "soldier_on_hill");
    const Changed drawn = difference(bare, shown);
    ASSERT_GT(drawn.count, 300);
    const Vector2 foot = v.to_view.xform(u->screen_foot());
    EXPECT_LE(drawn.box.end().y, int(foot.y) + 6) << "nothing below the feet but the shadow";
    EXPECT_GE(drawn.box.end().y, int(foot.y) - 3);
    EXPECT_LT(drawn.box.position.y, int(foot.y) - 40) << "a standing figure above them";
    EXPECT_GT(drawn.mean.r, drawn.mean.b + 0.06f) << "khaki, not grass";
    EXPECT_GT(drawn.mean.r, drawn.mean.g - 0.05f) << "khaki, not grass";
    v.units.back()->dispose();
    v.units.pop_back();
    v.world->remove_child(u);

    // A tree of the woods: one soldier half a cell behind its foot, one half a cell in front.
    ASSERT_FALSE(v.terrain->tree_sites.empty());
    const Vector2 tree = v.terrain->tree_sites.front();
    // The crowns held still, so two pictures differ only by the soldier, not by the wind.
    for (Node* canopy : v.world->find_children("Canopy"))
        if (auto* c = dynamic_cast<CanvasItem*>(canopy)) c->set_material(nullptr);
    int hidden[2] = {0, 0};
    for (int side = 0; side < 2; ++side) {
        const Vector2 at = tree + (side == 0 ? Vector2(-0.6f, -0.6f) : Vector2(0.6f, 0.6f));
        const Vector2 centre = v.terrain->project(tree) - Vector2(0.0f, 40.0f);
        const Image without = v.shoot(*renderer, centre, 1.0f, side == 0 ? "tree_bare" : "tree_bare_2");
        Unit* s = v.soldier(at);
        const Image with = v.shoot(*renderer, centre, 1.0f, side == 0 ? "soldier_behind_tree" : "soldier_before_tree");
        hidden[side] = difference(without, with).count;
        v.units.back()->dispose();
        v.units.pop_back();
        v.world->remove_child(s);
    }
    EXPECT_LT(hidden[0] * 2, hidden[1]) << "the crown covers most of the soldier behind it";
}

}  // namespace
