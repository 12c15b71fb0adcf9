// The vegetation layer: sowing from fixed seeds (the same on every call), trees by option set, clumps
// kept off the road and out of the water, chunk keys and culling, blast clearing and the wind
// materials' parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/random_number_generator.h"
#include "engine/physics/static_body2d.h"
#include "engine/render/region_texture.h"
#include "engine/render/shader_material.h"
#include "engine/render/sprite2d.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "game/flanders/foliage.h"
#include "game/flanders/harvest_tree.h"
#include "game/flanders/landscape.h"
#include "game/shell/project_theme.h"

namespace {

using namespace qrv;
using namespace qrv::flanders;

// A running game with one empty Foliage layer under its root. The members are built in order: the
// game first, then the theme, which is installed into that game, then the layer, which needs the
// game's tree. The constructor does not populate, so a test can set options such as campaign or
// clearings first; populate() reads them when it sows. The layer belongs to the tree, so the raw
// pointer holds only as long as the game does.
struct Map {
    Game game{[] {
        GameOptions o;
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        return o;
    }()};
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    Foliage* layer = nullptr;
    Map() { layer = game.tree().get_root()->make_child<Foliage>(); }
    Foliage& operator*() { return *layer; }
    Foliage* operator->() const { return layer; }
};

// What can be seen of one clump, copied out of its sprite so that it can be compared after the
// sprite is gone. The defaulted comparison is exact, with no tolerance on the floats, so two
// layers match only if their sowing gives the same bits.
struct Clump {
    Vector2 position;
    Vector2 scale;
    bool flip;
    Color tint;
    int frame;
    bool operator==(const Clump&) const = default;
};

// The frame index a clump shows (the frames are regions of one picture, 26 pixels apart).
int frame_of(const Sprite2D& s) {
    // Frame 0 starts at x = 2, so x = 106 gives (106 − 2) / 26 = 4. A sprite with no texture, or
    // one whose texture is not a region, gives −1, which matches none of the frames the tests look
    // for.
    const auto* region = dynamic_cast<const RegionTexture*>(s.get_texture().get());
    return region ? int(std::lround((region->get_region().position.x - 2.0f) / 26.0f)) : -1;
}

// Copies out the clumps in chunk order and then child order, so comparing two results also
// compares the order of sowing. Sprites already queued for deletion are left out, which lets a
// test see the effect of clear_blast() at once, without running a frame.
std::vector<Clump> clumps(const Foliage& layer) {
    std::vector<Clump> out;
    for (const auto& [key, chunk] : layer.get_chunks())
        for (Node* n : chunk->get_children())
            if (auto* s = dynamic_cast<Sprite2D*>(n); s && !s->is_queued_for_deletion())
                out.push_back(
                    {s->get_position(), s->get_scale(), s->is_flipped_h(), s->get_modulate(), frame_of(*s)});
    return out;
}

struct Tree {
    std::string name;
    Vector2 foot;
    bool collides;
};

// Lists the trees in the layer's own order, which the tests index into. A tree counts as colliding
// only if it is a static body with a non-zero collision layer; a plain node and a body with layer
// 0 both count as not colliding.
std::vector<Tree> trees(const Foliage& layer) {
    std::vector<Tree> out;
    for (Node2D* t : layer.get_trees()) {
        auto* body = dynamic_cast<StaticBody2D*>(t);
        out.push_back({t->get_name(), t->get_position(), body && body->get_collision_layer() != 0});
    }
    return out;
}

TEST(FoliageSowing, TwoLayersSownAlikeAreIdentical) {
    for (bool campaign : {false, true}) {
        // Both layers live in one process and are populated one after the other, so random state
        // carried over from the first sowing into the second would show up here as a difference.
        Map a, b;
        a->campaign = b->campaign = campaign;
        a->populate();
        b->populate();
        const auto ca = clumps(*a), cb = clumps(*b);
        // Without this floor, two layers that sowed nothing would pass as identical.
        EXPECT_GT(ca.size(), 3000u);
        ASSERT_EQ(ca.size(), cb.size());
        EXPECT_TRUE(ca == cb) << "campaign " << campaign;
        const auto ta = trees(*a), tb = trees(*b);
        // This has to stop the test on a mismatch, because the loop below indexes both lists by
        // the size of the first.
        ASSERT_EQ(ta.size(), tb.size());
        for (size_t i = 0; i < ta.size(); ++i)
            EXPECT_EQ(ta[i].foot, tb[i].foot);
        // Every clump shares one of the layer's three materials and the one frame picture.
        for (const auto& [key, chunk] : a->get_chunks())
            for (Node* n : chunk->get_children()) {
                auto* s = static_cast<Sprite2D*>(n);
                const auto& m = s->get_material();
                ASSERT_TRUE(m == a->get_verge_material() || m == a->get_meadow_material() ||
                            m == a->get_wheat_material());
            }
    }
}

TEST(FoliageSowing, TreesByOptionSet) {
    struct Case {
        const char* label;
        std::function<void(Foliage&)> options;
        // Expected counts. A poplar count of −1 means the exact number is not checked. In the
        // first four cases colliders equals willows plus poplars, for example 4 + 14 = 18; the
        // border row adds poplars but no colliders, so its count stays at 18.
        int willows, poplars, colliders;
    };
    const Case cases[] = {
        {"defaults", [](Foliage&) {}, 4, 14, 18},
        {"campaign", [](Foliage& f) { f.campaign = true; }, 4, 20, 24},
        // The first bank willow and the first poplar site are cleared.
        {"clearings",
         [](Foliage& f) {
             // Works out the first bank willow's place from the river itself: 1.8 cells beyond the
             // left bank at 6.05 along. The 0.2 square below runs from u − 0.1 to u + 0.1 and from
             // 5.95 to 6.15, so the site lies at its middle. The other rectangle is centred in the
             // same way on the poplar site (−9.4, −3.9).
             const float u = float(Landscape::river_center(6.05) - Landscape::half_width(6.05) - 1.8);
             f.clearings = {{{-9.6f, -4.1f}, {0.4f, 0.4f}}, {{u - 0.1f, 5.95f}, {0.2f, 0.2f}}};
         },
         3, 13, 16},
        // A custom field over the poplars at (7.8, −12.0) and (11.4, −12.6), far beyond the wheat verge;
        // the default fields hold poplar sites too, and keep them.
        {"custom wheat",
         [](Foliage& f) {
             // The field covers 7 to 13 across and −13.5 to −10.5 along, so both sites fall inside
             // it and 14 − 2 = 12 poplars remain.
             f.wheat_fields = {{{7.0f, -13.5f}, {6.0f, 3.0f}}};
         },
         4, 12, 16},
        {"border rows", [](Foliage& f) { f.border_tree_rows = {-18.8}; }, 4, -1, 18},
    };
    for (const Case& k : cases) {
        Map m;
        k.options(*m);
        m->populate();
        const auto t = trees(*m);
        int willows = 0, poplars = 0, colliders = 0;
        for (const Tree& tree : t) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. Names may therefore carry any suffix after the kind of tree.
            willows += tree.name.rfind("Willow", 0) == 0;
            poplars += tree.name.rfind("Poplar", 0) == 0;
            colliders += tree.collides;
        }
        EXPECT_EQ(willows, k.willows) << k.label;
        if (k.poplars >= 0) { EXPECT_EQ(poplars, k.poplars) << k.label; }
        EXPECT_EQ(colliders, k.colliders) << k.label;
        // Willows first, then poplars, in site order.
        for (size_t i = 0; i < t.size(); ++i)
            EXPECT_EQ(t[i].name.rfind("Willow", 0) == 0, int(i) < willows) << k.label << " tree " << i;
        if (std::string(k.label) == "defaults") {
            // With four willows first, index 4 is the first poplar and index 17 the last of the 18
            // trees, so these two lines pin both ends of the poplar site list.
            EXPECT_EQ(t[4].foot, Landscape::project({-9.4f, -3.9f}));
            EXPECT_EQ(t[17].foot, Landscape::project({19.2f, 15.6f}));
        }
        if (std::string(k.label) == "border rows") {
            EXPECT_GT(poplars, 14 + 10) << "a row of border poplars";
            // The 4 willows and 14 regular poplars fill indices 0 to 17, so the border poplars
            // start at 18. This holds only while they are added after the regular trees.
            for (size_t i = 18; i < t.size(); ++i) {
                EXPECT_FALSE(t[i].collides) << "outside the field: no collider";
                EXPECT_GT(Landscape::bank_distance(Landscape::cell_at(t[i].foot), false), 1.0);
            }
        }
    }
}

TEST(FoliageSowing, AClearedTreeStillKeepsClumpsFromItsFoot) {
    Map m;
    const Vector2 site = {-9.4f, -3.9f};
    // A 0.4 square centred on the first poplar site, enough to drop that tree. The gap around its
    // foot must not depend on the tree having been built, or a clearing would change the clumps
    // sown there.
    m->clearings = {{site - Vector2(0.2f, 0.2f), {0.4f, 0.4f}}};
    m->populate();
    for (const Tree& t : trees(*m))
        EXPECT_NE(t.foot, Landscape::project(site));
    const Vector2 foot = Landscape::project(site);
    // Measured in pixels between projected positions, not in cells: a squared distance of 210 is a
    // radius of about 14.5 pixels.
    for (const auto& [key, chunk] : m->get_chunks())
        for (Node* n : chunk->get_children())
            EXPECT_GE((static_cast<Sprite2D*>(n)->get_position() - foot).length_squared(), 210.0f);
}

TEST(FoliageSowing, NoClumpOnTheRoadOrInTheWaterAndReedsByTheBanks) {
    for (bool campaign : {false, true}) {
        Map m;
        m->campaign = campaign;
        m->populate();
        int reeds = 0;
        for (const auto& [key, chunk] : m->get_chunks())
            for (Node* n : chunk->get_children()) {
                auto* s = static_cast<Sprite2D*>(n);
                // Sprites stand at projected pixel positions, so each is turned back into a cell
                // before it is measured. The road and bank functions take the same campaign flag
                // as the layer; with the other flag they would describe a different map.
                const Vector2 cell = Landscape::cell_at(s->get_position());
                const double road = std::fabs(cell.y - Landscape::trail_center(cell.x, campaign));
                const double bank = Landscape::bank_distance(cell, campaign);
                // The road distance is taken straight along the second cell axis, not at right
                // angles to the trail. The 0.01 is a tolerance on the limits of 0.79 and 0.17, and
                // an assertion is used so that one bad rule does not report thousands of clumps.
                ASSERT_GT(road, 0.79 - 0.01) << "on the road at " << cell.x << ", " << cell.y;
                ASSERT_GT(bank, 0.17 - 0.01) << "in the water at " << cell.x << ", " << cell.y;
                // Frames 4 and 5 are the reeds. They have an upper limit as well as the lower one,
                // so they stand in a band from about 0.17 to 0.74 from the bank.
                if (frame_of(*s) == 4 || frame_of(*s) == 5) {
                    ++reeds;
                    EXPECT_LT(bank, 0.74 + 0.01) << "a reed away from the banks";
                }
            }
        // Makes sure the band check above really had reeds to look at.
        EXPECT_GT(reeds, 50) << campaign;
    }
}

TEST(FoliageSowing, TheZombieMapSowsNoMeadowOrPatchesAndWheatOnOneSide) {
    Map m;
    // All options must be in place before populate(). The verge of 1.08 set here is the same
    // number the wheat check below uses, so the two have to change together.
    m->wheat_fields = {{{-24.0f, 2.0f}, {20.0f, 12.0f}}, {{4.0f, -14.0f}, {18.0f, 26.0f}}};
    m->wheat_side = 1;
    m->wheat_verge = 1.08;
    m->roadside_meadow = {{-31.0f, -24.0f}, {62.0f, 26.3f}};
    m->soft_map_edge = true;
    m->border_tree_rows = {-16.5, -18.8};
    m->populate();
    int wheat = 0, poppies = 0;
    for (const auto& [key, chunk] : m->get_chunks())
        for (Node* n : chunk->get_children()) {
            auto* s = static_cast<Sprite2D*>(n);
            const int f = frame_of(*s);
            const Vector2 cell = Landscape::cell_at(s->get_position());
            poppies += f >= 12 && f <= 14;
            // Wheat is recognised by its material and poppies by frames 12 to 14, since a clump
            // carries no other mark of its kind.
            if (s->get_material() == m->get_wheat_material()) {
                ++wheat;
                EXPECT_GT(m->wheat_distance(cell), 1.08 - 1e-3) << "wheat on the −v side or on the verge";
            }
            EXPECT_NE(s->get_material(), nullptr);
        }
    EXPECT_GT(wheat, 500);
    EXPECT_EQ(poppies, 0) << "no poppy patches beside a roadside meadow";
    // Grass fades out past the field edge: far less beyond it than inside.
    int inside = 0, beyond = 0;
    for (const auto& [key, chunk] : m->get_chunks())
        for (Node* n : chunk->get_children()) {
            const Vector2 c = Landscape::cell_at(static_cast<Sprite2D*>(n)->get_position());
            // The two counts leave a gap: a clump at 25 across falls in neither, so the fading
            // zone does not blur the comparison. If nothing grows beyond 30, the check below still
            // requires at least one clump inside.
            if (std::fabs(c.x) < 20 && std::fabs(c.y) < 14) ++inside;
            if (std::fabs(c.x) > 30) ++beyond;
        }
    EXPECT_GT(inside, 10 * beyond);
    // The default map has 18 trees, so a count above 30 shows that the border rows were planted.
    EXPECT_GT(trees(*m).size(), 30u);
}

TEST(FoliageLayer, ChunkKeysAtTheirEdges) {
    // Chunks are 120 pixels square and keys round down, not toward zero: −0.5 / 120 must give −1.
    // Truncation would put both sides of the origin into chunk 0.
    EXPECT_EQ(Foliage::chunk_key({-0.5f, 119.9f}), Vector2i(-1, 0));
    EXPECT_EQ(Foliage::chunk_key({120.0f, 0.0f}), Vector2i(1, 0));
    EXPECT_EQ(Foliage::chunk_key({0.0f, -0.001f}), Vector2i(0, -1));
    EXPECT_EQ(Foliage::chunk_key({239.99f, -120.0f}), Vector2i(1, -1));
    // The far corner is (−10 + 250, 0 + 120) = (240, 120), which lies exactly on chunk borders and
    // so has the key (2, 1). The rectangle takes in the chunks that its far edge only touches.
    const ChunkRect r = Foliage::_chunk_rect({{-10.0f, 0.0f}, {250.0f, 120.0f}});
    EXPECT_EQ(r.from, Vector2i(-1, 0));
    EXPECT_EQ(r.to, Vector2i(2, 1));
}

TEST(FoliageLayer, CullingRewritesVisibilityOnlyOnANewRectangleAndNeverHidesTrees) {
    Map m;
    m->populate();
    const Rect2 view{{-200.0f, -100.0f}, {400.0f, 200.0f}};
    m->cull(view, 1.0f);
    // Copied, not referenced, because later calls to cull() replace the stored rectangle and the
    // test compares against this one.
    const ChunkRect cells = *m->get_previous_cells();
    EXPECT_EQ(cells, Foliage::_chunk_rect(view.grow(Foliage::PLANT_MARGIN)));
    int shown = 0;
    for (const auto& [key, chunk] : m->get_chunks()) {
        EXPECT_EQ(chunk->is_visible(), cells.has(key));
        shown += chunk->is_visible();
    }
    EXPECT_GT(shown, 4);
    EXPECT_LT(shown, int(m->get_chunks().size()) / 4);
    // The same rectangle again leaves the chunks alone (a chunk shown by hand stays shown).
    Node2D* far = nullptr;
    for (const auto& [key, chunk] : m->get_chunks())
        if (!chunk->is_visible()) far = chunk;
    ASSERT_NE(far, nullptr);
    // Used as a marker: a second pass that rewrote visibility would hide this chunk again, since
    // its key lies outside the rectangle.
    far->show();
    m->cull(view.grow(3.0f), 1.0f);  // a view a little larger, in the same chunks
    EXPECT_TRUE(far->is_visible());
    // A view far from the first gives a new rectangle, so visibility is rewritten this time, yet
    // the trees must all stay visible.
    m->cull({{2000.0f, 400.0f}, {400.0f, 200.0f}}, 1.0f);
    EXPECT_NE(*m->get_previous_cells(), cells);
    for (Node2D* t : m->get_trees())
        EXPECT_TRUE(t->is_visible());
    // In a real frame the layer takes its view from the canvas.
    m.game.iterate(1.0 / 60.0);
    const Rect2 screen = m->get_viewport_rect();
    EXPECT_EQ(*m->get_previous_cells(), Foliage::_chunk_rect(screen.grow(Foliage::PLANT_MARGIN)));
}

TEST(FoliageLayer, BlastsClearTheSameClumpsOnEveryLayerAndRefuseBadSizes) {
    Map a, b;
    a->populate();
    b->populate();
    const size_t before = clumps(*a).size();
    const int trees_before = int(a->get_trees().size());
    // Each refused size must leave the layer untouched. Infinity is refused too, while the very
    // large finite size at the end of this test is accepted.
    for (double size : {0.0, -40.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        a->clear_blast({-300.0f, 40.0f}, size);
        EXPECT_EQ(clumps(*a).size(), before) << size;
    }
    a->clear_blast({std::nanf(""), 0.0f}, 100.0);
    EXPECT_EQ(clumps(*a).size(), before);
    // The ragged edge lies between 0.74 r and r; both layers lose the same clumps.
    const Vector2 centre{-400.0f, 60.0f};
    a->clear_blast(centre, 200.0);
    b->clear_blast(centre, 200.0);
    const auto ca = clumps(*a), cb = clumps(*b);
    EXPECT_TRUE(ca == cb);
    EXPECT_LT(ca.size(), before);
    // The radius is 0.4 of the size, here 80 pixels, and heights are divided by 0.68, so the blast
    // is an ellipse 80 pixels to the side and 54.4 up and down. A clump 40.8 pixels below the
    // centre counts as 40.8 / 0.68 = 60, or 0.75 of the radius: just inside the ragged band, so it
    // may survive.
    const double r = 0.4 * 200.0;
    int ragged = 0;
    for (const Clump& c : ca) {
        const Vector2 d = c.position - centre;
        const double dist = std::sqrt(double(d.x) * d.x + double(d.y / 0.68f) * (d.y / 0.68f)) / r;
        EXPECT_GE(dist, 0.74 - 1e-4) << "a clump left well inside the blast";
        ragged += dist < 1.0;
    }
    EXPECT_GT(ragged, 0) << "the edge is ragged, not a clean circle";
    // A clump exactly at the centre goes with any positive size.
    RandomNumberGenerator random(3);
    const auto frames = Foliage::_grass_frames();
    // Placed far from the sown map, so that its chunk, key (41, 41), holds this one clump and can
    // be checked for being empty.
    a->_add_clump({5000.0f, 5000.0f}, frames[0].art, a->get_verge_material(), 1.0f, random);
    a->clear_blast({5000.0f, 5000.0f}, 1e-3);
    // The child count includes sprites that are only queued for deletion, so a frame has to run
    // before it can reach 0. The emptied chunk itself stays in the layer.
    a.game.iterate(1.0 / 60.0);
    EXPECT_EQ(a->get_chunk(Foliage::chunk_key({5000.0f, 5000.0f}))->get_child_count(), 0);
    // A huge blast takes what the layer holds and no more; trees stay.
    a->clear_blast({0.0f, 0.0f}, 1e30);
    a.game.iterate(1.0 / 60.0);
    EXPECT_TRUE(clumps(*a).empty());
    EXPECT_EQ(int(a->get_trees().size()), trees_before);
}

TEST(FoliageLayer, UpdateActorMovesOnlyTheMaterialsThatExist) {
    Map m;
    m->update_actor({1, 2}, {3, 4});  // before populating: nothing to set
    m->populate_open_meadow({{-25.0f, -25.0f}, {50.0f, 50.0f}});
    ASSERT_NE(m->get_meadow_material(), nullptr);
    EXPECT_EQ(m->get_verge_material(), nullptr);
    EXPECT_EQ(m->get_wheat_material(), nullptr);
    m->update_actor({10, 20}, {30, 40});
    // Reading the parameter as a Vector2 throws if another type was stored, so this checks the
    // type as well as the value.
    EXPECT_EQ(std::get<Vector2>(*m->get_meadow_material()->get_shader_parameter("actor_position")),
              Vector2(10, 20));
    EXPECT_EQ(std::get<Vector2>(*m->get_meadow_material()->get_shader_parameter("wake_position")),
              Vector2(30, 40));
    EXPECT_EQ(std::get<float>(*m->get_meadow_material()->get_shader_parameter("wind_strength")), 1.05f);
    EXPECT_EQ(std::get<float>(*m->get_meadow_material()->get_shader_parameter("interaction_strength")), 0.9f);
}

TEST(FoliageLayer, ALayerOutsideTheSceneStillBuildsTreesThatCanMove) {
    Game game;
    qrv::shell::ProjectTheme::install(game);
    Foliage loose;
    // The layer is in no tree here, so the trunk and its crown must be built without one. The
    // crown's picture is checked only after the move below.
    Node2D* trunk = loose._add_tree(1, Foliage::_shadow_texture(), {40, 80}, 0.75f, false);
    ASSERT_NE(trunk, nullptr);
    auto* canopy = dynamic_cast<Sprite2D*>(trunk->get_node_or_null("Canopy"));
    ASSERT_NE(canopy, nullptr);
    // Shifting the picture by minus its foot point puts the foot at the trunk's origin, so scaling
    // the crown keeps it standing on the same spot.
    EXPECT_EQ(canopy->get_offset(), -Foliage::TREE_FOOT);
    EXPECT_EQ(canopy->get_scale(), Vector2(0.75f, 0.75f));
    EXPECT_TRUE(canopy->is_in_group("occluding_trees"));
    EXPECT_EQ(std::get<float>(*canopy->get_material()->get_shader_parameter("straightening")), 0.0f);
    EXPECT_EQ(std::get<float>(*canopy->get_material()->get_shader_parameter("crown_sway")), 2.8f);
    // Moved into a real tree, the crown gets its picture.
    trunk->reparent(game.tree().get_root());
    ASSERT_NE(canopy->get_texture(), nullptr);
    EXPECT_EQ(canopy->get_texture()->get_size(), Vector2i(352, 320));
}

}  // namespace
