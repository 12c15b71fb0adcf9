// The death ragdoll of a posed rig: lift clear of the floor, turn limits, no self-collision, the head
// drawn near the spine, and the held weapon kept above the floor.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/rigid_body2d.h"
#include "engine/render/sub_viewport.h"
#include "game/rig/bone.h"
#include "game/rig/clips.h"
#include "game/rig/ragdoll.h"
#include "game/rig/rifle.h"
#include "game/rig/rig.h"
#include "engine/scene/input_event.h"
#include "game/rig/rig_art_fixtures.h"

using namespace qrv;
using namespace qrv::rig;
using fixtures::ArtStage;

namespace {

constexpr float DEG = 3.14159265358979323846f / 180.0f;

struct Fall {
    ArtStage stage;
    SubViewport* canvas = nullptr;
    Rig* rig = nullptr;
    Ragdoll* ragdoll = nullptr;
    float start_head = 0;
    explicit Fall(float drop = 0.0f, bool armed = true, float motion = 0.24f) {
        canvas = stage.root().make_child<SubViewport>("Canvas");
        canvas->set_size({256, 160});
        rig = canvas->make_child<Rig>("Soldier");
        rig->set_position({128, 109 + drop});
        rig->assemble(Rig::MANUAL_ENFIELD);
        rig->fit_enfield_art_to_qrv(true, false);
        Clips::sample_pose(*rig, Clips::clip(*rig, 0.64, false, Rifle::keys(*rig, Rifle::FIRST_CLIP)), 0.0);
        if (!armed) dynamic_cast<Sprite2D*>(rig->joint(WEAPON)->get_child(0))->hide();
        start_head = std::remainder(rig->joint(HEAD)->get_global_rotation() - rig->joint(SPINE)->get_global_rotation(),
                                    2.0f * 3.14159265f);
        ragdoll = canvas->make_child<Ragdoll>("DeathRagdoll");
        ragdoll->start(*rig, {256, 160}, 112, motion);
    }
    float lowest() const {
        float low = -1e9f;
        for (RigidBody2D* b : ragdoll->bodies)
            if (b)
                for (const auto& piece : b->get_shape_in_world(0))
                    for (Vector2 v : piece.points) low = std::max(low, v.y + piece.radius);
        return low;
    }
};

}  // namespace

TEST(Ragdoll, LiftsClearOfTheFloorBeforePinning) {
    Fall standing;
    const float rest = standing.ragdoll->bodies[PELVIS]->get_position().y;
    ASSERT_LT(standing.lowest(), 112.0f);  // standing clear: nothing lifted
    // Sunk so that the lowest capsule starts 3 px below the floor: every body is lifted by 3.5 px.
    const float drop = 115.0f - standing.lowest();
    Fall sunk(drop);
    EXPECT_NEAR(sunk.ragdoll->bodies[PELVIS]->get_position().y, rest + drop - 3.5f, 0.01f);
    EXPECT_NEAR(sunk.lowest(), 111.5f, 0.01f);
    EXPECT_NEAR(sunk.rig->joint(ROOT)->get_global_position().y, 109 + drop - 3.5f, 0.01f);
}

TEST(Ragdoll, FallsWithinItsLimitsAndNeverHitsItself) {
    for (float motion : {0.24f, 1.0f}) {
        SCOPED_TRACE(motion);
        Fall fall(0.0f, true, motion);
        Ragdoll& r = *fall.ragdoll;
        // Pinned pairs and pairs that overlap at the start never collide; the knee rule allows the
        // start pose and a bend either way.
        for (Joint j : joints_from(PELVIS)) {
            if (!r.pinned[j]) continue;
            EXPECT_LE(r.limits[j].x, 0.0f);
            EXPECT_GE(r.limits[j].y, 0.0f);
            EXPECT_TRUE(r.bodies[j]->is_pinned_without_collision_to(*r.bodies[*PARENTS[j]]));
        }
        // Capsules that touch where they start are excepted from each other; the head and a boot lie
        // clear of each other and are not.
        int excepted = 0;
        for (Joint a : joints_from(PELVIS))
            for (Joint b : joints_from(a).subspan(1))
                if (r.bodies[a] && r.bodies[b] && r.bodies[a]->has_collision_exception_with(*r.bodies[b]))
                    ++excepted;
        EXPECT_GT(excepted, 5);
        EXPECT_FALSE(r.bodies[HEAD]->has_collision_exception_with(*r.bodies[BOOT]));
        EXPECT_NEAR(r.limits[HEAD].y, 34 * DEG, 1e-5f);
        EXPECT_NEAR(r.limits[SPINE].x, -25 * DEG, 1e-5f);
        EXPECT_GT(r.limits[SHIN].y - r.limits[SHIN].x, 60 * DEG);
        float worst = 0, head_worst = 0;
        for (int step = 0; step < 360; ++step) {
            fall.stage.frame();
            for (Joint j : joints_from(PELVIS)) {
                if (!r.pinned[j]) continue;
                const float a = std::remainder(
                    r.bodies[j]->get_global_rotation() - r.bodies[*PARENTS[j]]->get_global_rotation(),
                    2.0f * 3.14159265f);
                worst = std::max({worst, r.limits[j].x - a, a - r.limits[j].y});
            }
            // The head is drawn within its limit of the drawn spine.
            const float head = std::remainder(fall.rig->joint(HEAD)->get_global_rotation() -
                                                  fall.rig->joint(SPINE)->get_global_rotation() - fall.start_head,
                                              2.0f * 3.14159265f);
            head_worst = std::max(head_worst, std::fabs(head));
            EXPECT_LE(fall.lowest(), 113.0f) << step;
        }
        EXPECT_LT(worst, 0.1f);
        EXPECT_LE(head_worst, 34 * DEG + 1e-3f);
        // Landed and still: something rests on the floor.
        EXPECT_GT(fall.lowest(), 110.0f);
        // The held weapon stays above the floor.
        ASSERT_NE(r.held_weapon(), nullptr);
        const Transform2D weapon = fall.rig->joint(WEAPON)->get_global_transform();
        for (Vector2 p : r.held_weapon()->outline)
            EXPECT_LE((weapon.xform(p + r.held_weapon()->weapon_grip)).y, 112.5f);
    }
}

TEST(Ragdoll, UnarmedFallsWithoutAHeldWeapon) {
    Fall fall(0.0f, false);
    EXPECT_EQ(fall.ragdoll->held_weapon(), nullptr);
    fall.stage.frame(60);
    EXPECT_NE(fall.ragdoll->bodies[FOREARM]->get_position(), Vector2());
}

TEST(Ragdoll, TheLabDragsTheNearestBody) {
    Fall fall(0.0f, true, 1.0f);
    Ragdoll& r = *fall.ragdoll;
    const Vector2 head = r.bodies[HEAD]->get_position();
    r.drag(*InputEventMouseButton::make(MouseButton::LEFT, true, head + Vector2(0, -4)), Transform2D());
    RigidBody2D* held = r.grabbed;
    ASSERT_NE(held, nullptr);
    const Vector2 from = held->get_position();
    r.drag(*InputEventMouseMotion::make(head + Vector2(60, -30)), Transform2D());
    fall.stage.frame(20);
    EXPECT_GT(held->get_position().x, from.x + 20);
    r.drag(*InputEventMouseButton::make(MouseButton::LEFT, false, head), Transform2D());
    EXPECT_EQ(r.grabbed, nullptr);
    // Nothing within reach: nothing grabbed.
    r.drag(*InputEventMouseButton::make(MouseButton::LEFT, true, {5, 5}), Transform2D());
    EXPECT_EQ(r.grabbed, nullptr);
}
