// The trials ground: its projection, the trench lines, the patches, the wire and the rim.
#include "game/trials/ground.h"

#include <gtest/gtest.h>

#include "engine/physics/collision_shape2d.h"
#include "engine/physics/static_body2d.h"
#include "game/battle/barbed_wire.h"
#include "game/shell/core/arena.h"
#include "game/trials/field_battle.h"
#include "trials_fixture.h"

namespace {

using namespace qrv;
using qrv::trials::Ground;

// Compares each axis within 0.001 to allow for float rounding, and prints both points whole
// whichever axis fails.
void expect_near(Vector2 got, Vector2 want) {
    EXPECT_NEAR(got.x, want.x, 0.001f) << "got (" << got.x << ", " << got.y << ") want (" << want.x << ", " << want.y << ")";
    EXPECT_NEAR(got.y, want.y, 0.001f) << "got (" << got.x << ", " << got.y << ") want (" << want.x << ", " << want.y << ")";
}

TEST(TrialsGround, ProjectsLayoutPointsBothWaysAsTheArenaDoes) {
    struct Case {
        Vector2 layout, world;
    };
    // All four pairs follow from world x = x + y and world y = (y - x) / 2. For (-528, -54) that
    // is -582 and (-54 + 528) / 2 = 237.
    for (const Case& c : {Case{{100, 0}, {100, -50}}, Case{{0, 100}, {100, 50}}, Case{{-528, -54}, {-582, 237}},
                          Case{{566, 0}, {566, -283}}}) {
        expect_near(Ground::project(c.layout), c.world);
        expect_near(Ground::unproject(c.world), c.layout);
        // The arena's projection with the layout's origin at the world origin.
        expect_near(Ground::project(c.layout),
                    shell::Arena::to_world(shell::Arena::ORIGIN + c.layout) - shell::Arena::ORIGIN);
    }
}

TEST(TrialsGround, OffenseTrenchesZigZagAcrossAndEndOnTheirEdge) {
    struct Case {
        float depth, width;
        size_t zigzag;
        float last_zigzag;
    };
    // Points start at -width and go on by 56 while they stay within the width. For 460 the 17th is
    // at -460 + 16 * 56 = 436, as 492 would be past the edge; for 590 the 22nd is at 586.
    for (const Case& c : {Case{-515.0f, 460.0f, 17, 436.0f}, Case{265.0f, 590.0f, 22, 586.0f}}) {
        SCOPED_TRACE(c.depth);
        std::vector<Vector2> points = Ground::trench_points(c.depth, c.width);
        // One more than the zigzag: a closing point is added on the edge itself, at the plain
        // depth with no offset.
        ASSERT_EQ(points.size(), c.zigzag + 1);
        // The zigzag repeats after six points, so the offset depends on the index alone.
        const float offsets[6] = {0, 7, 7, -6, -6, 0};
        for (size_t k = 0; k < c.zigzag; ++k) {
            EXPECT_FLOAT_EQ(points[k].y, -c.width + 56.0f * float(k));
            EXPECT_FLOAT_EQ(points[k].x, c.depth + offsets[k % 6]);
        }
        EXPECT_FLOAT_EQ(points[c.zigzag - 1].y, c.last_zigzag);
        EXPECT_FLOAT_EQ(points.back().x, c.depth);
        EXPECT_FLOAT_EQ(points.back().y, c.width);
    }
}

// A ground built in a game whose registry holds the props, under a parent that takes them.
struct GroundWorld {
    // Declared first and so destroyed last. The two pointers below are borrowed from nodes that
    // the tree owns.
    trials_test::Trial t;
    Node2D* parent = nullptr;
    Ground* ground = nullptr;

    // The ground is put under its parent before any build, because wire and sandbags are added to
    // that parent and not to the ground.
    GroundWorld() {
        parent = t.game.tree().get_root()->add_child(std::make_unique<Node2D>("Field"));
        ground = parent->add_child(std::make_unique<Ground>());
    }
};

TEST(TrialsGround, PatchesAreTheSameOnEveryBuildAndTheRimClosesTheField) {
    // Two separate games, so equal patches cannot come from shared state.
    GroundWorld a, b;
    a.ground->build(false);
    b.ground->build(false);
    // Stops the test on a wrong count, since the loop below indexes 48 patches in both grounds.
    ASSERT_EQ(a.ground->art->diamonds.size(), 48u);
    for (size_t i = 0; i < 48; ++i)
        for (size_t k = 0; k < 4; ++k) expect_near(a.ground->art->diamonds[i].points[k], b.ground->art->diamonds[i].points[k]);
    // Every patch lies inside the field; its tint is the dirt's.
    for (const auto& d : a.ground->art->diamonds) {
        // Points 0 and 2 are opposite corners, so their middle is the patch's centre, taken back
        // to layout units to compare with the bounds.
        const Vector2 mid = Ground::unproject((d.points[0] + d.points[2]) * 0.5f);
        EXPECT_LE(std::abs(mid.x), 690.0f);
        EXPECT_LE(std::abs(mid.y), 690.0f);
        EXPECT_FLOAT_EQ(d.tint.a, 0.22f);
    }
    // Four segments on the solid layer along the projected corners of the bounds.
    ASSERT_NE(a.ground->walls, nullptr);
    EXPECT_EQ(a.ground->walls->get_collision_layer(), 1u);
    EXPECT_EQ(a.ground->walls->get_child_count(), 4);
    EXPECT_NE(a.ground->get_node_or_null("Ground"), nullptr) << "the Flanders tiles lie under the art";
}

// The first flag of build leaves out both rim and patches; the second, set alone, keeps all 48
// patches and four segments.
TEST(TrialsGround, TheArcadeGroundHasNeitherRimNorPatches) {
    GroundWorld arcade, meadow;
    arcade.ground->build(true);
    EXPECT_TRUE(arcade.ground->art->diamonds.empty());
    EXPECT_EQ(arcade.ground->walls->get_child_count(), 0);
    meadow.ground->build(false, true);
    EXPECT_EQ(meadow.ground->art->diamonds.size(), 48u);
    EXPECT_EQ(meadow.ground->walls->get_child_count(), 4);
}

TEST(TrialsGround, WireStandsBesideItsPointAlongOrAcrossTheFront) {
    GroundWorld w;
    w.ground->build(false);
    struct Case {
        bool along;
        bool wide;
        Vector2 layout;
        float scale_x;
    };
    // From the point (145, 0) the section stands 100 to one side: at -100 when along the front, at
    // 100 and mirrored when across it. The wide section keeps the same place and scale as the
    // narrow one.
    for (const Case& c : {Case{true, false, {145, -100}, 1.0f}, Case{false, false, {145, 100}, -1.0f},
                          Case{false, true, {145, 100}, -1.0f}}) {
        Node2D* wire = w.ground->wire(145.0f, 0.0f, c.wide, c.along);
        ASSERT_NE(wire, nullptr);
        EXPECT_EQ(wire->get_parent(), w.parent) << "the section joins the terrain's parent";
        expect_near(wire->get_position(), Ground::project(c.layout));
        EXPECT_FLOAT_EQ(wire->get_scale().x, c.scale_x);
        EXPECT_NE(dynamic_cast<battle::barbed_wire*>(wire), nullptr);
    }
    Node2D* bags = w.ground->sandbags({228, -230});
    ASSERT_NE(bags, nullptr);
    EXPECT_FLOAT_EQ(bags->get_scale().x, -1.0f);
    // The second argument turns the bags the other way, from a scale of -1 to 1.
    EXPECT_FLOAT_EQ(w.ground->sandbags({0, 0}, true)->get_scale().x, 1.0f);
}

TEST(TrialsGround, AFlagIsAPoleWithAPennantAboveTheGround) {
    GroundWorld w;
    w.ground->build(false);
    trials::MarkerFlag* flag = w.ground->mark_flag({566, 0}, Color::html("#a9e397"));
    ASSERT_NE(flag, nullptr);
    const Vector2 at = Ground::project({566, 0});
    // World y grows downward. The point projects to (566, -283), so the foot is at (566, -282),
    // the top at (566, -348) and the pennant's tip at (593, -342).
    expect_near(flag->points()[0], at + Vector2{0, 1});
    expect_near(flag->points()[1], at - Vector2{0, 65});
    expect_near(flag->points()[2], at - Vector2{0, 65} + Vector2{27, 6});
    EXPECT_EQ(flag->get_z_index(), 1);
    // An absolute z index, so the flag's layer stays 1 whatever the ground's own is.
    EXPECT_FALSE(flag->is_z_relative());
    EXPECT_EQ(flag->get_parent(), w.ground);
}

}  // namespace
