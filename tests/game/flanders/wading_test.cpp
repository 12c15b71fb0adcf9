// Water depth, pace and waterline at points of both rivers, and the wading overlay on a small
// battlefield of bodies: shadow hidden and waterline set while in water, both back on leaving,
// downed units, ripples only for upright ones, a unit freed mid-river.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/physics/character_body2d.h"
#include "engine/render/node2d.h"
#include "engine/render/polygon2d.h"
#include "engine/render/shader.h"
#include "engine/render/shader_material.h"
#include "engine/render/sprite2d.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/battle_groups.h"
#include "game/combat/hit_receiver.h"
#include "game/flanders/landscape.h"
#include "game/flanders/wading.h"

namespace {

using namespace qrv;
using qrv::flanders::Landscape;
using qrv::flanders::Wading;

// Gives a cell by its distance from the centre line in half-widths: 0 is midstream, 1 and -1 are
// the two banks, and anything beyond is land. At edge 0.6 the cell lies 60 % of the way to the
// bank, whatever the river's width at that v.
Vector2 cell_on_river(int river, double v, double edge) {
    return {float(Landscape::river_center(v, river) + edge * Landscape::half_width(v, river)), float(v)};
}

// One point in cells with the expected depth from 0 to 1, the pace factor and the height of the
// waterline.
struct DepthCase {
    const char* name;
    Vector2 cell;
    double depth, speed, height;
};

TEST(WadingRules, DepthSpeedAndWaterlineAtPointsOfBothRivers) {
    const double v = 9.0;  // well away from the deck
    // Depth is a full 1.0 near the middle, so 0.11 still counts as the centre, and it falls to 0
    // at the bank. The decks count as dry although they lie over the river.
    const DepthCase cases[] = {
        {"first river's centre line", cell_on_river(0, v, 0.0), 1.0, 0.23, 26.0},
        {"second river's centre line", cell_on_river(1, v, 0.0), 1.0, 0.23, 26.0},
        {"within 12 % of the centre", cell_on_river(0, v, 0.11), 1.0, 0.23, 26.0},
        {"first river's bank", cell_on_river(0, v, 1.0), 0.0, 1.0, 9.0},
        {"second river's bank", cell_on_river(1, v, -1.0), 0.0, 1.0, 9.0},
        {"land beyond the bank", cell_on_river(0, v, 1.6), 0.0, 1.0, 9.0},
        {"first deck over the water", {float(Landscape::crossing(0).x), float(Landscape::BRIDGE_V)}, 0.0, 1.0, 9.0},
        {"second deck's edge", {float(Landscape::crossing(1).x), float(Landscape::BRIDGE_V + 0.9)}, 0.0, 1.0, 9.0},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Wading takes projected points, not cells. The trip through float coordinates and back is
        // why the comparisons allow a small tolerance.
        const Vector2 at = Landscape::project(c.cell);
        const double d = Wading::depth(at);
        EXPECT_NEAR(d, c.depth, 1e-4);
        EXPECT_NEAR(Wading::speed(at), c.speed, 1e-4);
        EXPECT_NEAR(Wading::water_height(d), c.height, 1e-3);
    }
    // Halfway to the bank the water is shallower and the pace between the two.
    const double half = Wading::depth(Landscape::project(cell_on_river(0, v, 0.6)));
    EXPECT_GT(half, 0.0);
    EXPECT_LT(half, 1.0);
    // The pace does not ease back to 1 at the edge: at 0.95 of the half-width it is still 0.52 at
    // most, while on the bank itself it is 1.0.
    EXPECT_LE(Wading::speed(Landscape::project(cell_on_river(0, v, 0.95))), 0.52);
    EXPECT_DOUBLE_EQ(Wading::shallows_speed(0.0), 1.0);
    EXPECT_DOUBLE_EQ(Wading::shallows_speed(1.0), 0.54);
    // Probes just above zero, where the pace drops at once from 1.0 to 0.8; from there it falls to
    // 0.54 at depth 1.
    EXPECT_NEAR(Wading::shallows_speed(1e-9), 0.8, 1e-6);
}

// Checks how depth() chooses a river before delegating to depth_in_river(), which takes a cell and
// an explicit river index.
TEST(WadingRules, TheRiverOfAPointAndTheWidthScale) {
    // u = 15 belongs to the first river, just beyond to the second: the second river's centre
    // line moved to u = 15 would be found only past it.
    const Vector2 centre0 = cell_on_river(0, 5.0, 0.0);
    EXPECT_DOUBLE_EQ(Wading::depth_in_river(centre0, 0), 1.0);
    EXPECT_DOUBLE_EQ(Wading::depth_in_river(centre0, 1), 0.0);
    const Vector2 at15 = Landscape::project({15.0f, 5.0f});
    const Vector2 past15 = Landscape::project({15.01f, 5.0f});
    EXPECT_DOUBLE_EQ(Wading::depth(at15), Wading::depth_in_river(Landscape::cell_at(at15), 0));
    EXPECT_DOUBLE_EQ(Wading::depth(past15), Wading::depth_in_river(Landscape::cell_at(past15), 1));

    // A narrowed river is dry where the full one is still wet; a bad scale is no river at all.
    const Vector2 halfway = cell_on_river(0, 5.0, 0.7);
    EXPECT_GT(Wading::depth_in_river(halfway, 0, 1.0), 0.0);
    EXPECT_DOUBLE_EQ(Wading::depth_in_river(halfway, 0, 0.6), 0.0);
    for (double bad : {0.0, -1.0, std::nan(""), double(INFINITY), -double(INFINITY)})
        EXPECT_DOUBLE_EQ(Wading::depth_in_river(centre0, 0, bad), 0.0) << bad;
    // A coordinate that is not a number must give a dry 0 and not spread into the pace and the
    // waterline.
    EXPECT_DOUBLE_EQ(Wading::depth_in_river({NAN, 0.0f}, 0), 0.0);
}

// A soldier as the overlay sees it: a body with "Shadow" and "Artwork" holding one sprite.
class Soldier : public CharacterBody2D, public combat::HitReceiver {
  public:
    bool down = false;
    Sprite2D* sprite = nullptr;
    Polygon2D* shadow = nullptr;

    Soldier() {
        shadow = make_child<Polygon2D>();
        shadow->set_name("Shadow");
        auto* art = make_child<Node2D>();
        art->set_name("Artwork");
        sprite = art->make_child<Sprite2D>();
        // No test hands a soldier to the overlay; step() has to find it in the scene by itself.
        add_to_group(combat::groups::FRIENDLY);
    }
    float default_damage() const override { return 1.0f; }
    // Follows the public flag, so a test can fell or raise a soldier without dealing any damage.
    bool is_downed() const override { return down; }

  protected:
    void take_hit(float, bool) override {}
};

// Members are built in the order they are declared, so the tree must come first: root is taken
// from it and wading is added under root. The tree owns the nodes, and the raw pointers only
// borrow them.
struct Battlefield : ::testing::Test {
    SceneTree tree{std::make_unique<Node2D>()};
    Node* root = tree.get_root();
    Wading* wading = root->add_child(std::make_unique<Wading>());
    Vector2 river = Landscape::project(cell_on_river(0, 9.0, 0.0));
    Vector2 land = Landscape::project(cell_on_river(0, 9.0, 2.5));

    Soldier* soldier(Vector2 at) {
        auto* s = root->add_child(std::make_unique<Soldier>());
        s->set_global_position(at);
        return s;
    }
    // Recognises the overlay's material by its shader's name. A sprite with no material or no
    // shader gives false, which is the normal state on land.
    bool waterline(const Soldier& s) const {
        const MaterialRef& m = s.sprite->get_material();
        return m && m->get_shader() && m->get_shader()->get_name() == Wading::WATERLINE;
    }
    // Needs a sprite that has a material, so it is called after waterline() has been confirmed. A
    // missing or differently typed parameter gives NAN, which fails any EXPECT_NEAR.
    float water_y(const Soldier& s) const {
        const auto* p = s.sprite->get_material()->get_shader_parameter("water_y");
        return p && std::holds_alternative<float>(*p) ? std::get<float>(*p) : NAN;
    }
};

TEST_F(Battlefield, WadersLoseTheirShadowAndGetAWaterlineUntilTheyLeave) {
    Soldier* wader = soldier(river);
    Soldier* walker = soldier(land);
    wading->step(0.1);
    EXPECT_EQ(wading->swimmers().size(), 1u);
    EXPECT_FALSE(wader->shadow->is_visible());
    ASSERT_TRUE(waterline(*wader));
    // The line lies 26 units above the feet, the height for full depth; y grows downwards, so the
    // height is subtracted.
    EXPECT_NEAR(water_y(*wader), river.y - 26.0f, 1e-3f);
    EXPECT_TRUE(walker->shadow->is_visible());
    EXPECT_EQ(walker->sprite->get_material(), nullptr);

    // The hook's height moves the line; the material stays the one it was given.
    wading->submerged_height = [](CharacterBody2D&, double) { return 4.0; };
    // Held to compare identity: a new height must update the parameter in the same material, not
    // swap in another one.
    const MaterialRef given = wader->sprite->get_material();
    wading->step(0.1);
    EXPECT_EQ(wader->sprite->get_material(), given);
    EXPECT_NEAR(water_y(*wader), river.y - 4.0f, 1e-3f);

    wader->set_global_position(land);
    wading->step(0.1);
    EXPECT_TRUE(wading->swimmers().empty());
    EXPECT_TRUE(wader->shadow->is_visible());
    EXPECT_EQ(wader->sprite->get_material(), nullptr);
    // Three steps of 0.1 s add up to 0.3, including the last one, which left nobody in the water.
    EXPECT_NEAR(wading->ripple_time(), 0.3, 1e-9);
}

TEST_F(Battlefield, ASpriteWithItsOwnMaterialIsLeftAlone) {
    Soldier* s = soldier(river);
    // The sprite's own material must neither be replaced nor given a water_y parameter, and
    // leaving the river must not clear it as it clears the overlay's.
    auto own = ShaderMaterial::create(Shader::create("own", "void main() { frag_color = vec4(1.0); }"));
    s->sprite->set_material(own);
    wading->step(0.1);
    EXPECT_EQ(s->sprite->get_material(), own);
    EXPECT_EQ(own->get_shader_parameter("water_y"), nullptr);
    s->set_global_position(land);
    wading->step(0.1);
    EXPECT_EQ(s->sprite->get_material(), own);
    EXPECT_TRUE(s->shadow->is_visible());
}

TEST_F(Battlefield, DownedUnitsLeaveTheWaterUnlessKeptAndNeverRipple) {
    // Both settings run in the same tree, so each pass has to remove its soldier before the next
    // one counts swimmers.
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept submerged" : "default");
        wading->keep_downed_submerged = keep;
        Soldier* s = soldier(river);
        wading->step(0.1);
        ASSERT_TRUE(waterline(*s));
        wading->get_draw_list();
        EXPECT_GT(wading->get_draw_bounds().get_area(), 0.0f);  // the upright wader's rings

        s->down = true;
        wading->step(0.1);
        // Kept submerged, the fallen soldier stays a swimmer with the waterline on and the shadow
        // hidden; by default all three are undone although he still lies in the river.
        EXPECT_EQ(wading->swimmers().size(), keep ? 1u : 0u);
        EXPECT_EQ(waterline(*s), keep);
        EXPECT_EQ(s->shadow->is_visible(), !keep);
        EXPECT_EQ(wading->get_draw_bounds().get_area(), 0.0f);  // no rings for the fallen
        // queue_free() only marks the node; process_frame() carries out the removal. The step of
        // 0.0 then lets the overlay forget it without advancing its time.
        s->queue_free();
        tree.process_frame(0.0);
        wading->step(0.0);
    }
}

TEST_F(Battlefield, AUnitFreedWhileWadingIsSkipped) {
    Soldier* s = soldier(river);
    Soldier* other = soldier(river);
    wading->step(0.1);
    ASSERT_EQ(wading->swimmers().size(), 2u);
    // Destroys the soldier at once while the overlay still lists it from the last step, so the
    // next step meets an entry whose body no longer exists.
    root->remove_child(s).reset();
    wading->step(0.1);
    EXPECT_EQ(wading->swimmers().size(), 1u);
    // Swimmers are keyed by instance id, which can be looked up without touching a body that may
    // be gone.
    EXPECT_EQ(wading->swimmers().count(other->get_instance_id()), 1u);
}

}  // namespace
