// The pixel-camera frame on the null device: layout for the window's density, the camera on whole
// buffer pixels, bodies drawn between physics steps, HUD layers lent to the unsnapped view for one
// picture, and what the frame hands to the objects entering its level.
#include "game/combat/pixel_battle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/physics/character_body2d.h"
#include "engine/render/camera2d.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/null_render_device.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite2d.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/sub_viewport_container.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/base_button.h"
#include "engine/ui/control.h"
#include "game/combat/battle_occlusion.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/depot_camera.h"
#include "game/shell/coop.h"
#include "game/shell/placeholder_scene.h"
#include "game/shell/scene_ids.h"
#include "game/shell/project_theme.h"

using namespace qrv;
using namespace qrv::combat;

namespace {

// One physics step; the tests pass fractions of it to iterate to stop between two steps.
constexpr double STEP = 1.0 / 60.0;

// The name is set before the body enters, so whatever reacts to its entry already sees it. The
// parent owns the body and the returned pointer does not.
CharacterBody2D* named_body(Node* parent, std::string_view name) {
    auto body = std::make_unique<CharacterBody2D>();
    body->set_name(name);
    return parent->add_child(std::move(body));
}

// A level with a body, a HUD layer, a world-following layer, the battle camera and the overlay.
std::unique_ptr<Node> test_level() {
    auto level = std::make_unique<Node2D>("Level");
    auto* body = named_body(level.get(), "Runner");
    body->set_position({100, 100});
    body->make_child<Sprite2D>("Art");
    level->make_child<CanvasLayer>("Hud");
    auto* parallax = level->make_child<CanvasLayer>("Clouds");
    // Following the viewport is what sets this layer apart from Hud: it moves with the world and
    // is never lent to the HUD view.
    parallax->set_follow_viewport_enabled(true);
    level->make_child<DepotCamera>();
    level->make_child<BattleOcclusion>();
    return level;
}

// Stands in for the model soldier art, which takes its re-pose interval by name.
class PoseTimedArt : public Sprite2D {
  public:
    double pose_interval = 1.0 / 15.0;
    // Catches just the one name and reports it as handled; all others go on to Sprite2D, so the
    // art otherwise behaves like a plain sprite.
    bool set_property(std::string_view name, const Variant& value) override {
        if (name != "pose_interval") return Sprite2D::set_property(name, value);
        pose_interval = value.as_float();
        return true;
    }
};

// A game with a Viewport as root, the theme, a renderer on the null device and the test level
// registered. The member order matters: game is built first because look installs the theme into
// it while the members are initialised. The raw pointers are owned by the game or its tree.
struct FrameGame {
    Game game;
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    Viewport* root = nullptr;
    Renderer* renderer = nullptr;
    pixel_battle* frame = nullptr;

    // A logical size of zero leaves the window without an override, so one unit is one pixel.
    // Without a renderer the renderer pointer stays null.
    explicit FrameGame(Vector2i window, Vector2i logical = {}, bool with_renderer = true)
        : game([] {
              GameOptions o;
              // The root has to be a Viewport, since the constructor sizes it through as_viewport
              // right after.
              o.make_root = [] { return std::make_unique<Viewport>("root"); };
              return o;
          }()) {
        root = game.tree().get_root()->as_viewport();
        root->set_size(window);
        if (logical.x > 0) {
            root->set_size_2d_override(logical);
            root->set_size_2d_override_stretch(true);
        }
        if (with_renderer)
            renderer = game.set_service(std::make_unique<Renderer>(std::make_unique<NullRenderDevice>(), nullptr));
        game.registry().set_scene(shell::scene_ids::DEPOT_ENTRY, [](Game&) { return test_level(); });
        register_combat_scenes(game.registry());
    }
    // Returns false both when the scene does not start and when it is not a pixel_battle. level()
    // and body() use frame without a check, so they may be called only after this has succeeded.
    bool open(std::string_view frame_id = "dev/pixel_camera/depot_entry") {
        if (!game.start(frame_id)) return false;
        frame = dynamic_cast<pixel_battle*>(game.tree().get_current_scene());
        return frame != nullptr;
    }
    Node* level() const { return frame->get_level(); }
    CharacterBody2D* body() const { return level()->get_node_as<CharacterBody2D>("Runner"); }
};

// Frame ids are built from the base name of each gameplay scene, so a new entry in GAMEPLAY
// without a frame fails here. The second half also builds a frame outside any tree and finds its
// world view already in place.
TEST(PixelBattle, EveryGameplaySceneHasItsFrame) {
    SceneRegistry registry;
    pixel_battle::register_frames(registry);
    for (std::string_view id : shell::scene_ids::GAMEPLAY) {
        const std::string frame = "dev/pixel_camera/" + std::string(shell::scene_ids::base_name(id));
        ASSERT_TRUE(registry.has_scene(frame)) << frame;
    }
    Game game;
    qrv::shell::ProjectTheme::install(game);
    auto built = game.registry().instantiate("dev/pixel_camera/fields", game);
    ASSERT_EQ(built, nullptr) << "nothing registered yet";
    pixel_battle::register_frames(game.registry());
    built = game.registry().instantiate("dev/pixel_camera/fields", game);
    auto* frame = dynamic_cast<pixel_battle*>(built.get());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->battle_scene, shell::scene_ids::REAR_LIFE);
    // -1 stands for no forced trial: the session's own choice is kept.
    EXPECT_EQ(frame->scenario_override, -1);
    EXPECT_NE(frame->get_node_as<SubViewport>("Display/World"), nullptr);
}

TEST(PixelBattle, LayoutOnADoubleDensityScreenAndTheCameraOnHalfUnits) {
    // 1920 × 1080 buffer pixels showing 960 × 540 logical ones: two physical pixels per unit.
    FrameGame g({1920, 1080}, {960, 540});
    ASSERT_TRUE(g.open());
    pixel_battle& f = *g.frame;
    EXPECT_EQ(f.get_screen_scale(), Vector2(2, 2));
    EXPECT_EQ(f.get_size(), Vector2(960, 540));
    SubViewport* world = f.get_world();
    // Two buffer pixels of border on every side: 1920 + 4 and 1080 + 4. Divided by the scale of 2
    // this gives the 962 × 542 units below.
    EXPECT_EQ(world->get_size(), Vector2i(1924, 1084));
    EXPECT_EQ(world->get_size_2d_override(), Vector2i(962, 542));
    EXPECT_EQ(f.get_logical_to_buffer(), Vector2(2, 2));
    SubViewportContainer* display = f.get_display();
    EXPECT_EQ(display->get_size(), Vector2(1924, 1084));
    EXPECT_EQ(display->get_scale(), Vector2(0.5f, 0.5f));
    // The border hangs outside the window: two buffer pixels at a scale of 0.5 are one unit, so
    // the display starts at -1 and the picture itself at 0.
    EXPECT_EQ(display->get_position(), Vector2(-1, -1));
    // The HUD view has to match the world view in size and place, or layers lent to it would shift
    // on screen.
    EXPECT_EQ(f.get_screen_hud()->get_size(), world->get_size());
    EXPECT_EQ(f.get_screen_hud()->get_size_2d_override(), world->get_size_2d_override());
    EXPECT_EQ(f.get_hud_display()->get_position(), display->get_position());

    // The pointer goes through the frame: a window point lands on the world view's same logical point,
    // one unit in from the border.
    const Transform2D screen = world->get_screen_transform();
    const Vector2 buffer_point = screen.xform(Vector2{101, 51});
    EXPECT_NEAR(buffer_point.x, 200.0f, 1e-3);
    EXPECT_NEAR(buffer_point.y, 100.0f, 1e-3);

    // A camera translation of 10.3 units is 20.6 buffer pixels: drawn at 21 (10.5 units), and the
    // shader shows the other -0.4.
    world->set_canvas_transform(Transform2D(0.0f, {1, 1}, 0.0f, {10.3f, -7.2f}));
    f.snap_for_draw();
    EXPECT_NEAR(world->get_canvas_transform().origin.x, 10.5f, 1e-5);
    // The same rounding for a negative value: -7.2 units are -14.4 buffer pixels, drawn at -14,
    // which is -7.0 units with -0.4 left for the shader.
    EXPECT_NEAR(world->get_canvas_transform().origin.y, -7.0f, 1e-5);
    const auto* displacement = f.get_compensation()->get_shader_parameter("displacement");
    ASSERT_NE(displacement, nullptr);
    EXPECT_NEAR(std::get<Vector2>(*displacement).x, -0.4f, 1e-4);
    EXPECT_NEAR(std::get<Vector2>(*displacement).y, -0.4f, 1e-4);
    // Snapping lasts for the picture only. If the rounded transform stayed, the next frame would
    // start from it and lose the true camera position.
    f.restore_after_draw();
    EXPECT_NEAR(world->get_canvas_transform().origin.x, 10.3f, 1e-5);
}

// The least size of 8 applies only while there is no earlier layout. Afterwards a window with one
// side under 8 changes nothing, not even the side that is large enough.
TEST(PixelBattle, ATinyWindowGetsTheLeastLayoutAndLaterKeepsTheLastOne) {
    FrameGame g({3, 5});
    ASSERT_TRUE(g.open());
    SubViewport* world = g.frame->get_world();
    EXPECT_EQ(world->get_size(), Vector2i(12, 12)) << "8 pixels and the border, never an empty view";
    g.root->set_size({640, 360});
    EXPECT_EQ(world->get_size(), Vector2i(644, 364));
    g.root->set_size({640, 7});
    EXPECT_EQ(world->get_size(), Vector2i(644, 364)) << "below 8 keeps the previous layout";
    EXPECT_EQ(g.frame->get_size(), Vector2(640, 360));
}

// A move of up to 32 px between two records counts as motion and is blended; 33 px counts as a
// jump. With a fraction of 0.5 a move of 10 is drawn at 105, while the jump is drawn at 133 at
// once, so a teleported body does not slide across the screen.
TEST(PixelBattle, BodiesAreDrawnBetweenStepsUnlessTheyJumped) {
    FrameGame g({640, 360});
    ASSERT_TRUE(g.open());
    CharacterBody2D* body = g.body();
    ASSERT_TRUE(g.frame->is_tracked(body));
    struct Case {
        float moved;
        bool interpolated;
    };
    for (Case c : {Case{10.0f, true}, Case{32.0f, true}, Case{33.0f, false}}) {
        body->set_position({100, 100});
        g.game.iterate(STEP);  // a step records (100, 100)
        body->set_position({100 + c.moved, 100});
        // Half a step: no physics step, so the record stays and the fraction is about one half.
        g.game.iterate(STEP * 0.5);
        const float f = float(g.game.tree().get_physics_interpolation_fraction());
        ASSERT_GT(f, 0.2f);
        ASSERT_LT(f, 0.8f);
        const Vector2 drawn = g.frame->actor_visual_position(*body);
        const float want = c.interpolated ? 100 + c.moved * f : 100 + c.moved;
        EXPECT_NEAR(drawn.x, want, 1e-3) << "moved " << c.moved;
        // During the picture the body (and its art) is drawn there; after it, nothing is left.
        g.frame->snap_for_draw();
        ASSERT_TRUE(body->get_draw_transform_override().has_value());
        EXPECT_NEAR(body->get_draw_transform_override()->origin.x, want, 1e-3);
        EXPECT_EQ(body->get_position(), Vector2(100 + c.moved, 100)) << "logic sees the true position";
        g.frame->restore_after_draw();
        EXPECT_FALSE(body->get_draw_transform_override().has_value());
        // The other half completes the step, so the next case starts from a whole step again and
        // its own half falls between two.
        g.game.iterate(STEP * 0.5);
    }
    // Something that is not a body is drawn where it is.
    auto* camera = g.level()->get_node_as<Node2D>("DepotCamera");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(g.frame->actor_visual_position(*camera), camera->get_global_position());
}

// Bodies are noticed as they enter the world view, however late, and dropped when they are gone.
// The count of 2 is Runner and Late.
TEST(PixelBattle, LateBodiesAreTrackedAndFreedOnesForgotten) {
    FrameGame g({640, 360});
    ASSERT_TRUE(g.open());
    auto* late = named_body(g.level(), "Late");
    late->set_position({5, 5});
    EXPECT_TRUE(g.frame->is_tracked(late));
    EXPECT_EQ(g.frame->get_tracked_count(), 2u);
    // A body outside the world view is not the frame's.
    auto* elsewhere = named_body(g.game.tree().get_root(), "Elsewhere");
    EXPECT_FALSE(g.frame->is_tracked(elsewhere));
    late->queue_free();
    g.game.iterate(STEP);
    EXPECT_EQ(g.frame->get_tracked_count(), 1u);
    // Freed in the middle of a picture: the restore and the next record never touch it.
    g.frame->snap_for_draw();
    // Deletes the body at once, between snap and restore, while the frame still has it in its list
    // for this picture. queue_free would wait and not test this.
    delete g.level()->remove_child(g.body()).release();
    g.frame->restore_after_draw();
    g.game.iterate(STEP);
    EXPECT_EQ(g.frame->get_tracked_count(), 0u);
    // The frame's own draw moments run through the renderer without touching freed objects.
    g.renderer->draw_frame(*g.root);
}

// A HUD layer is lent to ScreenHud while the world draws and handed back afterwards, so outside a
// picture it always reports the world view. Layers added later join the list, and removed ones
// leave it.
TEST(PixelBattle, HudLayersDrawUnsnappedAndReturnAfterThePicture) {
    FrameGame g({640, 360});
    ASSERT_TRUE(g.open());
    auto* hud = g.level()->get_node_as<CanvasLayer>("Hud");
    auto* clouds = g.level()->get_node_as<CanvasLayer>("Clouds");
    ASSERT_EQ(g.frame->get_hud_layers().size(), 1u) << "the following layer belongs to the world";
    auto* late = g.level()->make_child<CanvasLayer>("Menu");
    ASSERT_EQ(g.frame->get_hud_layers().size(), 2u);
    EXPECT_EQ(g.frame->get_hud_layers()[1], late->get_instance_id());
    int seen_in_hud = 0;
    g.frame->get_world()->post_draw.connect([&] {
        // Adds 1 when the layer is lent at the moment the world has finished drawing. A total of 1
        // therefore shows both the loan and that the world drew once.
        seen_in_hud += hud->get_drawing_viewport() == g.frame->get_screen_hud();
    });
    g.renderer->draw_frame(*g.root);
    EXPECT_EQ(seen_in_hud, 1) << "lent to ScreenHud while the world drew";
    EXPECT_EQ(hud->get_drawing_viewport(), g.frame->get_world());
    EXPECT_EQ(clouds->get_drawing_viewport(), g.frame->get_world());
    g.level()->remove_child(late).reset();
    EXPECT_EQ(g.frame->get_hud_layers().size(), 1u);
}

// The frame hooks into objects as they enter: it names the level through a meta value, hands the
// camera and the occlusion a function for drawn positions, and sets the pose interval on art.
// Objects outside the world view are left alone.
TEST(PixelBattle, ObjectsEnteringAreConfiguredAndTheLevelNamed) {
    FrameGame g({640, 360});
    ASSERT_TRUE(g.open());
    Node* level = g.level();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->get_parent(), g.frame->get_world());
    EXPECT_EQ(level->get_meta(pixel_battle::SCOPE_META), Variant("depot_entry"));
    EXPECT_EQ(level->get_process_mode(), ProcessMode::PAUSABLE);
    auto* camera = level->get_node_as<DepotCamera>("DepotCamera");
    ASSERT_TRUE(camera->follow_visual_position);
    auto* occlusion = level->get_node_as<BattleOcclusion>("BattleOcclusion");
    ASSERT_TRUE(occlusion->actor_visual_position);
    // Both read the drawn position.
    CharacterBody2D* body = g.body();
    g.game.iterate(STEP);
    // 8 px is under the jump limit, so half a step later the drawn place differs from the true one
    // and the last check can tell which of them the functions return.
    body->set_position(body->get_position() + Vector2{8, 0});
    g.game.iterate(STEP * 0.5);
    EXPECT_EQ(camera->follow_visual_position(*body), g.frame->actor_visual_position(*body));
    EXPECT_EQ(occlusion->actor_visual_position(*body), g.frame->actor_visual_position(*body));
    EXPECT_NE(camera->follow_visual_position(*body), body->get_global_position());
    // Model soldier art entering later re-poses at the frame's interval; art outside it does not.
    auto* art = body->add_child(std::make_unique<PoseTimedArt>());
    EXPECT_DOUBLE_EQ(art->pose_interval, 1.0 / 30.0);
    auto* outside = g.root->add_child(std::make_unique<PoseTimedArt>());
    // Added under the root and not in the world view, so it keeps its own 1/15 s.
    EXPECT_DOUBLE_EQ(outside->pose_interval, 1.0 / 15.0);
}

// Settings are read per scope: the file holds a defense section only, so that trial loses
// stabilization and gets a sharpness of 40 / 100 = 0.4, while the others keep true and 1.0.
TEST(PixelBattle, TheSessionOpensItsScenesInsideFramesWithTheScopesSettings) {
    namespace fs = std::filesystem;
    // The process id keeps test processes that run side by side out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("pixel_battle_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "game_settings.cfg")
        << "[defense]\ncamera_stabilization = false\ncamera_sharpness = 40\n";
    FrameGame g({640, 360});
    shell::CoopOptions options;
    options.settings_file = dir / "game_settings.cfg";
    shell::Coop* coop = shell::Coop::install(g.game, std::move(options));
    shell::PlaceholderScene::register_all(g.game.registry());
    ASSERT_TRUE(g.game.start(shell::Coop::MENU));
    struct Case {
        int scenario;
        const char* scope;
        bool stabilized;
    };
    for (Case c : {Case{0, "wall_battle", true}, Case{1, "defense", false}, Case{5, "rear_life", true}}) {
        coop->start_field_solo(1, c.scenario, 1, shell::Coop::MENU);
        // A step is run before the current scene is read, so that the change of scene has taken
        // place.
        g.game.iterate(STEP);
        auto* frame = dynamic_cast<pixel_battle*>(g.game.tree().get_current_scene());
        ASSERT_NE(frame, nullptr) << c.scope;
        EXPECT_EQ(frame->get_scope(), c.scope);
        EXPECT_EQ(frame->is_stabilizing(), c.stabilized);
        EXPECT_EQ(qrv::shell::Rules::index(coop->field_scenario), c.scenario) << "no override leaves the session's trial";
        ASSERT_NE(frame->get_level(), nullptr);
        EXPECT_EQ(frame->get_level()->get_class(), "PlaceholderScene");
        const auto* sharpness = frame->get_compensation()->get_shader_parameter("sharpness");
        ASSERT_NE(sharpness, nullptr);
        EXPECT_NEAR(std::get<float>(*sharpness), c.stabilized ? 1.0f : 0.4f, 1e-6);
    }
    // A frame that forces its trial writes it into the session.
    g.game.registry().set_scene("dev/pixel_camera/forced",
                                [](Game&) -> std::unique_ptr<Node> { return pixel_battle::make(shell::scene_ids::FIELD_BATTLE, 3); });
    ASSERT_TRUE(g.game.tree().change_scene_to("dev/pixel_camera/forced"));
    g.game.iterate(STEP);
    // The forced trial, 3, replaces the 5 left by the last case, and the scope follows it.
    EXPECT_EQ(qrv::shell::Rules::index(coop->field_scenario), 3);
    EXPECT_EQ(dynamic_cast<pixel_battle*>(g.game.tree().get_current_scene())->get_scope(), "arcade");
    fs::remove_all(dir);
}

}  // namespace

namespace {

// A click travels from window pixels through the root, the frame's border and scale, and into the
// world view. get_screen_rect includes that whole way and get_global_rect stops at the world view,
// so the two must differ.
TEST(PixelBattle, AStandInsButtonIsClickedThroughTheFrame) {
    // A 1600 × 900 window laid out for 960 × 540: the card's button inside the world view takes a
    // click at its place on the window.
    FrameGame g({1600, 900}, {960, 540});
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("pixel_click_" + std::to_string(getpid()));
    shell::CoopOptions options;
    options.settings_file = dir / "game_settings.cfg";
    shell::Coop::install(g.game, std::move(options));
    shell::PlaceholderScene::register_all(g.game.registry());
    ASSERT_TRUE(g.open("dev/pixel_camera/battle"));
    g.game.iterate(STEP);
    auto* card = dynamic_cast<Control*>(g.level()->find_child("Leave"));
    ASSERT_NE(card, nullptr);
    const Rect2 on_screen = card->get_screen_rect();
    const Rect2 in_world = card->get_global_rect();
    EXPECT_NE(on_screen.position, in_world.position) << "the border and scale of the frame apply";
    bool pressed = false;
    dynamic_cast<BaseButton*>(card)->pressed.connect([&] { pressed = true; });
    const float middle = on_screen.get_center().y;
    // Just outside the button's left edge on the window misses it; just inside hits it.
    auto click_at = [&](float x) {
        for (bool down : {true, false}) {
            auto click = std::make_shared<InputEventMouseButton>();
            click->button_index = MouseButton::LEFT;
            click->pressed = down;
            click->position = g.root->get_final_transform().xform(Vector2(x, middle));  // window pixels
            g.game.tree().push_input(click);
        }
        g.game.iterate(STEP);
    };
    // Half a unit is less than the border's shift of two buffer pixels, 1.2 units at this scale.
    // Leaving the border out of the pointer's path would therefore flip one of the two results.
    click_at(on_screen.position.x - 0.5f);
    EXPECT_FALSE(pressed);
    click_at(on_screen.position.x + 0.5f);
    EXPECT_TRUE(pressed);
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// The wheel point is halved to logical units and moved by the border: 400 / 2 + 1 = 201 and 300 /
// 2 + 1 = 151. No step is run in between, so the anchor and the target zoom are set while the
// event is handled.
TEST(PixelBattle, TheWheelZoomsAboutThePointerInTheWorldViewsPixels) {
    FrameGame g({1920, 1080}, {960, 540});
    ASSERT_TRUE(g.open());
    auto* camera = g.level()->get_node_as<DepotCamera>("DepotCamera");
    auto wheel = std::make_shared<InputEventMouseButton>();
    wheel->button_index = MouseButton::WHEEL_UP;
    wheel->pressed = true;
    wheel->position = {400, 300};  // window pixels: (200, 150) on the window's logical canvas
    g.game.tree().push_input(wheel);
    // One unit in from the frame's border of two buffer pixels.
    EXPECT_EQ(camera->get_wheel_anchor(), Vector2(201, 151));
    EXPECT_GT(camera->get_target_zoom(), DepotCamera::DEFAULT_ZOOM);
}

}  // namespace

namespace {

// Stands in for the artillery range's root, known to the frame by its class.
class RangeRoot : public Node2D {
  public:
    bool smooth_camera_shake = false;
    // The class name is how the frame recognizes the range, so a plain Node2D root would not get
    // the property.
    std::string_view get_class() const override { return "Artillery"; }
    bool set_property(std::string_view name, const Variant& value) override {
        // The comma returns true after the assignment; without it a value of false would be
        // reported as an unknown property. A value that is no bool goes on to Node2D.
        if (name == "smooth_camera_shake" && value.is<bool>()) return smooth_camera_shake = value.get<bool>(), true;
        return Node2D::set_property(name, value);
    }
};

TEST(PixelBattle, TheArtilleryRangeShakesItsCameraSmoothlyInsideTheFrame) {
    FrameGame g({640, 360});
    // Registered before the frame is opened, because the frame builds its level from this id.
    g.game.registry().set_scene(shell::scene_ids::ARTILLERY_LANDSCAPE,
                                [](Game&) -> std::unique_ptr<Node> { return std::make_unique<RangeRoot>(); });
    ASSERT_TRUE(g.open("dev/pixel_camera/artillery_landscape"));
    auto* range = dynamic_cast<RangeRoot*>(g.level());
    ASSERT_NE(range, nullptr);
    EXPECT_TRUE(range->smooth_camera_shake);
    EXPECT_EQ(g.frame->get_scope(), "artillery_landscape");
}

}  // namespace
