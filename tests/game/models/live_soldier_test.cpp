/*
 * Checks live_soldier by its state and its render counters, without looking at pixels. The fixture
 * supplies the settings, the level node and make(), and frame() advances the tree so that
 * requested pictures get drawn. A request raises get_render_requests() at once, while
 * get_render_count() rises only when a frame draws, so several requests in one frame end as one
 * render. Two things are called scope here: the settings scope, read from a level's meta, and the
 * rifle sight that set_scope() mounts on a prop.
 */
#include "game/models/live_soldier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "engine/render/gl_render_device.h"
#include "engine/render/null_render_device.h"
#include "engine/render/renderer.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/window.h"
#include "engine/render3d/animation_player3d.h"
#include "engine/render3d/camera3d.h"
#include "engine/render3d/mesh_instance3d.h"
#include "engine/render3d/skeleton3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/render/gl_context.h"
#include "game/models/model_fixture.h"  // IWYU pragma: keep

namespace qrv::models {
namespace {

constexpr double PI = std::numbers::pi;

// Time is cut down to a whole step, with a tiny allowance for rounding error: 0.0624999 × 16 =
// 0.9999984 counts as step 1, but 0.06 × 16 = 0.96 stays at step 0 and 0.999 × 12 = 11.988 at step
// 11. A rate of 0 or below leaves the time as it is.
TEST(LiveSoldierMath, PoseTimeQuantisation) {
    struct Case {
        double time;
        int64_t rate;
        double sampled;
    };
    for (const Case c : {Case{0.0624999, 16, 0.0625}, {0.06, 16, 0.0}, {0.06, 0, 0.06}, {0.06, -1, 0.06},
                         {1.0, 16, 1.0}, {0.999, 12, 11.0 / 12.0}, {0.0, 16, 0.0}}) {
        EXPECT_NEAR(live_soldier::quantized_time(c.time, c.rate), c.sampled, 1e-12) << c.time << " @" << c.rate;
    }
}

class LiveSoldierTest : public test::ModelSoldierTest {};

TEST_F(LiveSoldierTest, FacingsSnapAndScreenDirections) {
    live_soldier* art = make();
    ASSERT_TRUE(art->is_ready());
    EXPECT_EQ(art->facing_steps, 16);
    // Sixteen facings lie π/8 ≈ 0.393 apart, so the border to the next one is π/16 ≈ 0.196: 0.2 is
    // just past it and the next row's angle just short of it.
    EXPECT_NEAR(art->snapped_yaw(0.2), PI / 8, 1e-9);
    EXPECT_NEAR(art->snapped_yaw(PI / 16 - 1e-4), 0.0, 1e-9);
    EXPECT_NEAR(art->snapped_yaw(-PI * 0.49), -PI / 2, 1e-9);
    // A negative count is stored as 0, which means free facing: the yaw passes through unsnapped.
    art->set_facing_steps(-3);
    EXPECT_EQ(art->facing_steps, 0);
    EXPECT_DOUBLE_EQ(art->snapped_yaw(0.2), 0.2);

    struct Dir {
        Vector2 d;
        double yaw;
    };
    // Screen y points down and the ground is seen foreshortened to half its depth, so y counts
    // double: {1, 0.5} is a true diagonal, -π/4. Length does not matter, as {3, 0} shows.
    for (const Dir c : {Dir{{1, 0}, 0.0}, {{0, 1}, -PI / 2}, {{1, 0.5f}, -PI / 4}, {{-1, 0}, PI}, {{0, -1}, PI / 2},
                        {{3, 0}, 0.0}}) {
        // The remainder makes π and -π equal, since either may come back for straight left.
        EXPECT_NEAR(std::remainder(art->screen_direction_yaw(c.d) - c.yaw, 2 * PI), 0.0, 1e-5)
            << c.d.x << "," << c.d.y;
    }
    art->set_facing_steps(16);
    // The yaw is -atan(2 × 0.45) ≈ -0.733, about 1.87 steps of π/8, which snaps to two steps,
    // -π/4.
    art->face_screen_direction({1, 0.45f});
    EXPECT_NEAR(art->actor->get_rotation().y, -PI / 4, 1e-5);
    // Broken directions leave the facing alone.
    for (Vector2 bad : {Vector2{0, 0}, Vector2{NAN, 1}, Vector2{INFINITY, 0}}) {
        art->face_screen_direction(bad);
        EXPECT_NEAR(art->actor->get_rotation().y, -PI / 4, 1e-5);
    }
}

// Each count is taken relative to the first frame, so a picture drawn by that frame does not
// matter. The order of the calls counts, because present() compares with what was shown last.
TEST_F(LiveSoldierTest, RendersOncePerChange) {
    live_soldier* art = make();
    ASSERT_TRUE(art->is_ready());
    frame();
    const uint64_t start = art->get_render_count();
    EXPECT_EQ(art->get_render_requests(), 0u) << "set-up alone asks for no picture";
    art->present("rifle_walk", 0.10, "enfield");
    frame();
    // The second frame proves that a request is used up by one render and does not repeat.
    frame();
    EXPECT_EQ(art->get_render_count(), start + 1);
    // The same pose, and a pose within the same 1/16 s step, draw nothing.
    art->present("rifle_walk", 0.10, "enfield");
    // At 16 steps a second 0.10 gives 1.6 and 0.12 gives 1.92, both step 1, while 0.13 below gives
    // 2.08, step 2.
    art->present("rifle_walk", 0.12, "enfield");
    frame();
    EXPECT_EQ(art->get_render_count(), start + 1);
    // Posing and turning alone draw nothing either.
    art->sample_pose("rifle_walk", 0.5);
    // Neither call asks for a picture, so the old one stays until a later request.
    art->face_screen_direction({0, 1});
    frame();
    EXPECT_EQ(art->get_render_count(), start + 1);
    // A new step, a new prop and a new facing each draw once; several changes in one frame once.
    art->present("rifle_walk", 0.13, "enfield");
    frame();
    art->present("rifle_walk", 0.13, "spade");
    // Two prop changes before one frame merge into a single render.
    art->present("rifle_walk", 0.13, "mauser");
    frame();
    EXPECT_EQ(art->get_render_count(), start + 3);
    art->set_headgear(int64_t(shell::Settings::HELMET));
    frame();
    EXPECT_EQ(art->get_render_count(), start + 4);
    // A pose set directly (as the death fall does) is replaced by the next present, even the same one.
    art->sample_pose("rifle_aim", 0.0);
    // The arguments equal the last ones presented, so without sample_pose() marking the pose as
    // replaced this call would be skipped and the aiming pose would stay.
    art->present("rifle_walk", 0.13, "mauser");
    frame();
    EXPECT_EQ(art->get_render_count(), start + 5);
    // Broken times and pitches are refused.
    const uint64_t requests = art->get_render_requests();
    art->present("rifle_walk", NAN, "spade");
    art->present("rifle_walk", 0.5, "spade", INFINITY);
    EXPECT_EQ(art->get_render_requests(), requests);
}

TEST_F(LiveSoldierTest, PresentShowsOnlyTheHeldPropAtTheSocket) {
    live_soldier* art = make();
    ASSERT_TRUE(art->is_ready());
    ASSERT_EQ(art->props.size(), 4u);
    art->present("rifle_aim", 0.0, "mauser");
    for (const auto& [key, prop] : art->props) EXPECT_EQ(prop->is_visible(), key == "mauser") << key;
    // Read from the right: the socket's axis correction, then the bone's pose in skeleton space,
    // then the skeleton's place in the world. Swapping the factors would put the prop elsewhere.
    const Transform3D expected = art->skeleton->get_global_transform() *
                                 art->skeleton->get_bone_global_pose(art->socket) * art->socket_axes;
    EXPECT_LT((art->props.at("mauser")->get_global_transform().origin - expected.origin).length(), 1e-4f);
    const uint64_t requests = art->get_render_requests();
    art->present_prop("");
    for (const auto& [key, prop] : art->props) EXPECT_FALSE(prop->is_visible()) << key;
    // Emptying the hands is a visible change and costs one request, though four props are hidden.
    EXPECT_EQ(art->get_render_requests(), requests + 1);
}

// The level overrides the two rates but not the headgear, so the helmet must come from the global
// scope even while the level's scope is active.
TEST_F(LiveSoldierTest, LevelScopeGivesRatesWhileHeadgearStaysGlobal) {
    settings().set_value("global", shell::Settings::HEADGEAR, Variant(int64_t(shell::Settings::HELMET)));
    settings().set_override("zombie_attack", shell::Settings::ANIMATION_FPS, true);
    settings().set_value("zombie_attack", shell::Settings::ANIMATION_FPS, Variant(int64_t(24)));
    settings().set_override("zombie_attack", shell::Settings::FACING_STEPS, true);
    settings().set_value("zombie_attack", shell::Settings::FACING_STEPS, Variant(int64_t(8)));
    // The meta has to be on the level before make(), because the soldier takes its scope during
    // set-up.
    level()->set_meta(live_soldier::SCOPE_META, Variant(std::string("zombie_attack")));
    live_soldier* art = make();
    ASSERT_TRUE(art->is_ready());
    EXPECT_EQ(art->animation_settings_scope, "zombie_attack");
    EXPECT_EQ(art->animation_fps, 24);
    EXPECT_EQ(art->facing_steps, 8);
    ASSERT_TRUE(art->helmet && art->cap);
    EXPECT_TRUE(art->helmet->is_visible());
    EXPECT_FALSE(art->cap->is_visible());
    // The body's hair is shaped to the headgear worn: the helmet's blend shape is fully on and the
    // cap's is off.
    EXPECT_EQ(art->fitted_body->get_blend_shape_value(art->helmet_hair), 1.0f);
    EXPECT_EQ(art->fitted_body->get_blend_shape_value(art->cap_hair), 0.0f);

    level()->remove_meta(live_soldier::SCOPE_META);
    // With the meta gone a new soldier falls back to the global scope and its 16 and 16; the
    // overrides stored for the level no longer reach it.
    live_soldier* plain = make();
    EXPECT_EQ(plain->animation_settings_scope, "global");
    EXPECT_EQ(plain->animation_fps, 16);
    EXPECT_EQ(plain->facing_steps, 16);
}

TEST_F(LiveSoldierTest, StyleControlSizes) {
    struct Case {
        int margin;
        double pixelation;
        Vector2i size;
    };
    // Pixelation divides both sides, rounding up: 84 × 75 over 1.2 gives 70 × 63, from 62.5. The
    // margin is added left and right only, so 244 + 2 × 30 = 304 source pixels need 105 across
    // while the height stays 75.
    for (const Case c : {Case{0, 1.0, {84, 75}}, {0, 1.2, {70, 63}}, {30, 1.0, {105, 75}}, {30, 1.2, {88, 63}}}) {
        live_soldier* art = make({244, 218}, 1.0, live_soldier::PORT_STYLE, c.margin);
        ASSERT_TRUE(art->is_ready());
        EXPECT_EQ(art->render_view->get_size(), Vector2i(c.margin ? 105 : 84, 75)) << "before any controls";
        art->set_style_controls(0.5, 0.0, c.pixelation, 1.0, 1.0);
        EXPECT_EQ(art->render_view->get_size(), c.size) << c.margin << " " << c.pixelation;
        if (c.margin) {
            // The camera's extent must not follow the pixelation, or the figure would change size
            // along with its texels.
            EXPECT_NEAR(art->camera->get_size(), 3.0898, 1e-3);
        }
        // The sprite covers the source frame whatever the render size.
        EXPECT_NEAR(art->get_scale().x * float(c.size.x), 244.0f + 2.0f * float(c.margin), 1e-3);
        EXPECT_EQ(art->get_position(), -art->ground_offset());
    }
    // Own materials add the neutral preview light once; a native step counts as pixelated.
    live_soldier* art = make({244, 218}, 1.0, live_soldier::PORT_STYLE);
    art->set_style_controls(0, 0, 1.0, 1.0);
    // The repeated call must find the light already there; the count below would be 2 if it added
    // another.
    art->set_style_controls(0, 0, 1.0, 1.0);
    EXPECT_TRUE(art->preview_lighting);
    EXPECT_EQ(art->render_view->find_children("PreviewSun", false).size(), 1u);
    // With the first control at 0 each surface gets its own material back instead of the restyled
    // one.
    for (const auto& s : art->palette_surfaces) EXPECT_EQ(s.mesh->get_surface_override_material(s.surface), s.own);
    art->set_native_pixel_step(3.0);
    art->set_style_controls(0.5, 0, 0.0, 0.0);
    // Pixelation is 0 here, so the size comes from the native step: 244 / 3 ≈ 81.3, rounded up to
    // 82.
    EXPECT_EQ(art->render_view->get_size().x, int(std::ceil(244.0 / 3.0)));
    EXPECT_EQ(art->get_texture_filter(), CanvasItem::TextureFilterMode::NEAREST);
    EXPECT_EQ(art->get_material(), art->pixel_material);
}

// Each case renames one thing that set-up looks up by name. Renaming, unlike erasing, leaves the
// lists and the indices into them intact, so the missing name is the only difference.
TEST_F(LiveSoldierTest, MissingNamesHideTheArt) {
    struct Case {
        const char* what;
        std::function<void(ModelScene&)> cut;
    };
    const Case cases[] = {
        {"socket", [](ModelScene& s) {
             for (auto& b : s.bones)
                 if (b.name == "WeaponSocket") b.name = "Elsewhere";
         }},
        {"props", [](ModelScene& s) {
             for (auto& n : s.nodes)
                 if (n.name.starts_with("Trail") || n.name.starts_with("Port")) n.name += "Gone";
         }},
        {"body", [](ModelScene& s) {
             for (auto& n : s.nodes)
                 if (n.name == "BritishBody") n.name = "OtherBody";
         }},
    };
    for (const Case& c : cases) {
        live_soldier* art = make_with([&](ModelScene& s) { c.cut(s); });
        EXPECT_FALSE(art->is_ready()) << c.what;
        EXPECT_FALSE(art->is_visible()) << c.what;
        // Calls after a failed set-up must do nothing, since the owner may go on presenting poses
        // to a hidden soldier.
        art->present("rifle_aim", 0.0, "enfield");
        art->set_headgear(int64_t(shell::Settings::CAP));
        frame();
        EXPECT_EQ(art->get_render_requests(), 0u) << c.what;
        EXPECT_EQ(art->get_render_count(), 0u) << c.what;
    }
}

TEST_F(LiveSoldierTest, ScopeIsBuiltOnceAndMovesBetweenProps) {
    live_soldier* art = make();
    ASSERT_TRUE(art->is_ready());
    EXPECT_EQ(art->scope, nullptr);
    art->set_scope("enfield", false);
    EXPECT_EQ(art->scope, nullptr) << "disabling builds nothing";
    art->set_scope("enfield", true);
    ASSERT_NE(art->scope, nullptr);
    EXPECT_EQ(art->scope->get_parent(), art->props.at("enfield"));
    EXPECT_EQ(art->scope->get_children().size(), 3u);
    EXPECT_TRUE(art->scope->is_visible());
    // The same sight is moved to the other prop; the search of the Enfield below shows that no
    // copy stays behind.
    art->set_scope("mauser", true);
    EXPECT_EQ(art->scope->get_parent(), art->props.at("mauser"));
    EXPECT_LT((art->scope->get_position() - live_soldier::SCOPE_POSITION).length(), 1e-6f);
    EXPECT_EQ(art->props.at("enfield")->find_children("PortScope", true).size(), 0u);
    // Switching off hides the sight but keeps the node, ready for the next use.
    art->set_scope("mauser", false);
    EXPECT_FALSE(art->scope->is_visible());
    // The sight keeps apart from the restyled surfaces, and follows own materials.
    for (const auto& s : art->palette_surfaces) EXPECT_NE(s.mesh->get_parent(), art->scope);
    art->set_style_controls(0, 0, 1.0, 1.0);
    auto* tube = dynamic_cast<MeshInstance3D*>(art->scope->get_children().front());
    ASSERT_NE(tube, nullptr);
    EXPECT_TRUE(tube->get_surface_override_material(0)->is_standard());
}

}  // namespace
}  // namespace qrv::models
