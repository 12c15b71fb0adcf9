// The nose arrow and toe strokes placed on a rig's bones in the drawing item's own space.
#include "game/labs/direction_guides.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/render/canvas_draw_list.h"
#include "engine/render/node2d.h"
#include "game/rig/rig.h"

using namespace qrv;
using namespace qrv::labs;

namespace {

// Compares each axis on its own, not the distance. A NaN coordinate fails the comparison, so a
// broken point does not count as near.
bool near(Vector2 a, Vector2 b, float tolerance = 1e-3f) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

// A drawing layer and, beside it under one parent, a rig at a place and scale.
struct Stage {
    // Owns the layer and the rig as its children; the two pointers below are valid as long as the
    // stage lives.
    Node2D world{"World"};
    Node2D* layer = nullptr;
    rig::Rig* rig = nullptr;

    explicit Stage(Vector2 rig_scale, int skin = rig::Rig::MANUAL_ENFIELD, Vector2 layer_place = {},
                   Vector2 layer_scale = {1, 1}) {
        layer = world.make_child<Node2D>("Layer");
        layer->set_position(layer_place);
        layer->set_scale(layer_scale);
        rig = world.make_child<rig::Rig>("Rig");
        // The rig stands away from the origin, so a point left in rig or world space by mistake
        // will not match one in the layer's space.
        rig->set_position({120, 90});
        rig->set_scale(rig_scale);
        rig->assemble(skin);
    }
    DirectionGuides::Shapes shapes(std::span<const Vector2> toes = {}) const {
        return DirectionGuides::shapes(*layer, *rig, toes);
    }
    Vector2 in_layer(rig::Joint joint, Vector2 local) const {
        // Goes from the joint's space to global and then into the layer's, which gives the tests
        // an expected place worked out apart from DirectionGuides.
        return layer->to_local(rig->joint(joint)->to_global(local));
    }
};

TEST(DirectionGuides, ArrowLengthFollowsTheHeadsScaleWithinItsLimits) {
    struct Case {
        Vector2 rig_scale;
        Vector2 layer_scale;
        float length;
        float direction;
    };
    // The length is 2.8 times the head's scale as seen from the layer, held between 8 and 17. A
    // scale of 7 would give 19.6 and is cut to 17; a rig at 12 in a layer at 2 counts as 6 and
    // gives 16.8.
    const Case cases[] = {
        {{1, 1}, {1, 1}, 8.0f, 1},      // 2.8 is below the minimum
        {{3, 3}, {1, 1}, 8.4f, 1},      // 2.8 x the scale
        {{7, 7}, {1, 1}, 17.0f, 1},     // capped
        {{-3, 3}, {1, 1}, 8.4f, -1},    // mirrored: the head's axis turns with the rig
        {{6, 6}, {2, 2}, 8.4f, 1},      // a scale of 3 in the layer's own space
        {{-12, 12}, {2, 2}, 16.8f, -1}, // 6 in the layer's space, mirrored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rig scale " << c.rig_scale.x << ", layer " << c.layer_scale.x);
        // The layer is also moved, which must shift the arrow's points without changing its length
        // or direction.
        Stage stage(c.rig_scale, rig::Rig::MANUAL_ENFIELD, {15, -7}, c.layer_scale);
        auto shapes = stage.shapes();
        ASSERT_TRUE(shapes.nose.has_value());
        const auto& a = *shapes.nose;
        EXPECT_TRUE(near(a.nose, stage.in_layer(rig::HEAD, DirectionGuides::MANUAL_NOSE)));
        EXPECT_NEAR(a.nose.distance_to(a.tip), c.length, 1e-3f);
        // The sign shows the mirroring, since the distance checked above is the same either way.
        EXPECT_NEAR((a.tip - a.nose).x, c.length * c.direction, 1e-3f);
        EXPECT_NEAR((a.tip - a.nose).y, 0.0f, 1e-3f);
        // The head is always 4.5 long and 5.4 wide, its base on the shaft.
        EXPECT_NEAR(a.tip.distance_to(a.base), 4.5f, 1e-3f);
        EXPECT_NEAR(a.left.distance_to(a.right), 5.4f, 1e-3f);
        EXPECT_TRUE(near((a.left + a.right) * 0.5f, a.base));
        // With the base midway between the corners, a zero dot product means that the back edge is
        // square to the shaft.
        EXPECT_NEAR((a.left - a.right).dot(a.tip - a.base), 0.0f, 1e-3f);
    }
}

TEST(DirectionGuides, ArrowFollowsATurnedHead) {
    Stage stage({3, 3});
    // Only the head joint turns and the rig stays upright, so the arrow has to take its direction
    // from the head's own transform. At scale 3 its length is still 8.4.
    stage.rig->joint(rig::HEAD)->set_rotation_degrees(90);
    auto shapes = stage.shapes();
    ASSERT_TRUE(shapes.nose.has_value());
    // Clockwise on screen: forward now points down.
    EXPECT_TRUE(near(shapes.nose->tip - shapes.nose->nose, {0, 8.4f}));
}

TEST(DirectionGuides, AHeadWithNoLengthOnTheCanvasHasNoArrow) {
    // The second scale flattens only x, the axis the arrow points along. Height alone is not
    // enough to give it a direction.
    for (Vector2 scale : {Vector2{0, 0}, Vector2{0, 3}}) {
        Stage stage(scale);
        auto shapes = stage.shapes();
        EXPECT_FALSE(shapes.nose.has_value());
        // The toes are still returned without an arrow, and a flattened rig must not put NaN or
        // infinity into them.
        for (const auto& toe : shapes.toes) EXPECT_TRUE(toe.tip.is_finite() && toe.ankle.is_finite());
    }
}

TEST(DirectionGuides, ToesAreTheSkinsOwnUnlessGivenAndTheFarFootComesFirst) {
    struct Case {
        int skin;
        std::vector<Vector2> given;
        // Expected points, each in the space of its own joint: the boot, the rear boot and the
        // head.
        Vector2 near_toe, far_toe, nose;
    };
    // Given toes are listed near foot first, while the shapes come back far foot first. The pair
    // (-5, 0), (-4, 1) therefore ends up with (-4, 1) in toes[0].
    const Case cases[] = {
        {rig::Rig::MANUAL_ENFIELD, {}, {6.5f, 1.5f}, {-3.5f, 1.5f}, {6, -2}},
        {2, {}, {6.5f, 2.5f}, {-3.5f, 2.5f}, {5.5f, 1}},
        {3, {}, {6.5f, 2.5f}, {-3.5f, 2.5f}, {5.5f, 1}},
        {rig::Rig::MANUAL_ENFIELD, {{-5, 0}, {-4, 1}}, {-5, 0}, {-4, 1}, {6, -2}},
        {2, {{2, 3}, {4, 5}}, {2, 3}, {4, 5}, {5.5f, 1}},
        // Anything but a pair falls back on the skin's own.
        {rig::Rig::MANUAL_ENFIELD, {{9, 9}}, {6.5f, 1.5f}, {-3.5f, 1.5f}, {6, -2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "skin " << c.skin << ", " << c.given.size() << " toes");
        Stage stage({2, 2}, c.skin);
        // The two boots turn by different angles, so a toe placed with the other foot's joint
        // would miss its expected point.
        stage.rig->joint(rig::BOOT)->set_rotation_degrees(-22);
        stage.rig->joint(rig::REAR_BOOT)->set_rotation_degrees(35);
        auto shapes = stage.shapes(c.given);
        EXPECT_EQ(shapes.toes[0].color, DirectionGuides::FAR_TOE_COLOR);
        EXPECT_EQ(shapes.toes[1].color, DirectionGuides::NEAR_TOE_COLOR);
        // The empty vector is the joint's own origin, so the ankle end of each stroke sits right
        // on the boot's pivot.
        EXPECT_TRUE(near(shapes.toes[0].ankle, stage.in_layer(rig::REAR_BOOT, {})));
        EXPECT_TRUE(near(shapes.toes[0].tip, stage.in_layer(rig::REAR_BOOT, c.far_toe)));
        EXPECT_TRUE(near(shapes.toes[1].ankle, stage.in_layer(rig::BOOT, {})));
        EXPECT_TRUE(near(shapes.toes[1].tip, stage.in_layer(rig::BOOT, c.near_toe)));
        ASSERT_TRUE(shapes.nose.has_value());
        EXPECT_TRUE(near(shapes.nose->nose, stage.in_layer(rig::HEAD, c.nose)));
    }
}

// The recorded drawing: the index of the first vertex of each guide colour (-1 when none).
int first_vertex_of(const CanvasDrawList& list, const Color& colour) {
    // Vertices are searched in recorded order, so a lower index means drawn earlier and covered by
    // what comes later. Those with alpha of 0.5 or less are passed over even when their colour
    // matches.
    const auto& v = list.vertices();
    for (size_t i = 0; i < v.size(); ++i)
        if (std::fabs(v[i].r - colour.r) < 1e-3f && std::fabs(v[i].g - colour.g) < 1e-3f &&
            std::fabs(v[i].b - colour.b) < 1e-3f && v[i].a > 0.5f)
            return int(i);
    return -1;
}

TEST(DirectionGuides, TheFarToeIsDrawnFirstAndANoLengthHeadDrawsNoArrow) {
    for (Vector2 scale : {Vector2{3, 3}, Vector2{0, 0}}) {
        SCOPED_TRACE(::testing::Message() << "scale " << scale.x);
        Stage stage(scale);
        // The guides are drawn from inside the layer's draw signal, and queue_redraw() marks the
        // layer so that the list read below includes them.
        stage.layer->draw.connect(stage.layer, [&] { DirectionGuides::draw(*stage.layer, *stage.rig); });
        stage.layer->queue_redraw();
        const CanvasDrawList& list = stage.layer->get_draw_list();
        const int far = first_vertex_of(list, DirectionGuides::FAR_TOE_COLOR);
        const int near_toe = first_vertex_of(list, DirectionGuides::NEAR_TOE_COLOR);
        const int nose = first_vertex_of(list, DirectionGuides::NOSE_COLOR);
        // Holds at scale 0 too: the toe strokes shrink to a point but still leave vertices, and
        // only the arrow is dropped.
        ASSERT_GE(far, 0);
        EXPECT_GT(near_toe, far);
        if (scale.x > 0)
            EXPECT_GT(nose, near_toe);
        else
            EXPECT_EQ(nose, -1);
        // A stroke without length has no direction to widen along, so this checks that the
        // collapsed toes still give finite vertices.
        for (const auto& vertex : list.vertices()) EXPECT_TRUE(std::isfinite(vertex.x) && std::isfinite(vertex.y));
    }
}

}  // namespace
