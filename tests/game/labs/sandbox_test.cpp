// The developer page: its sizing by the content-scale rule, the scaling it gives back, and where
// each of its buttons and the cancel key lead.
#include "game/labs/sandbox.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/platform/fake_web_page_bridge.h"
#include "engine/scene/input_event.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/labs/animation_lab.h"
#include "game/labs/animation_trail.h"
#include "game/labs/benchmark.h"
#include "game/labs/qrv_march_demo.h"
#include "game/labs/weapon_lab.h"
#include "game/shell/placeholder_card.h"
#include "game/shell/screens/boot.h"
#include "game/shell/screens/main_menu.h"
#include "game/shell/screens/platform_buttons.h"
#include "game/zombies/flanders_style_lab.h"
#include "lab_fixture.h"
#include "game/shell/project_theme.h"

namespace labs_test {
namespace {

using qrv::ContentScale;
using qrv::Vector2i;
using qrv::labs::sandbox;
using Platform = ContentScale::Platform;

// Drives the developer page through a running game and checks three things: how the page sizes
// itself, what view scaling it leaves behind, and which scene each exit leads to. Tests either
// build the page directly for a chosen window and device, or open it by scene id when the route to
// and from it matters. They all share the fixture's one scene tree, so a scene change or size
// override made early in a test is the starting state of its later steps. Scene changes are
// followed by a couple of frames before anything is read. The last test also boots a second,
// separate game to follow the command-line route.
class SandboxTest : public LabFixture {
  public:
    // The page as the scene builds it, with force_touch set, on a device of `os` (a browser page of
    // `css_width` CSS pixels for the web).
    sandbox* open_page(Vector2i size, Platform platform, bool force_touch, double css_width, bool classic = false) {
        start(size);
        qrv::shell::PlatformButtons::Device device;
        device.os = platform == Platform::ANDROID ? qrv::OsKind::ANDROID
                    : platform == Platform::WEB   ? qrv::OsKind::WEB
                                                  : qrv::OsKind::LINUX;
        // Only the web case gets a bridge, which carries the CSS width; on other platforms
        // css_width has no effect on the device.
        if (platform == Platform::WEB) {
            auto web = std::make_shared<qrv::FakeWebPageBridge>();
            web->css_inner_width = css_width;
            device.web = web;
        }
        // The device is registered before the page is built, so the page finds the pretended
        // platform and not the machine running the test.
        game->set_service(std::make_unique<qrv::shell::PlatformButtons::Device>(device));
        std::unique_ptr<sandbox> page = sandbox::make_scene(classic);
        // Set while the page is still held here, before the tree takes ownership and the page lays
        // itself out.
        page->force_touch = force_touch;
        tree().change_scene_to_node(std::move(page));
        frames(2);
        // The tree owns the page, so the pointer holds only until the next scene change. It is
        // null if the current scene is not this page, which is why callers assert on it first.
        return dynamic_cast<sandbox*>(tree().get_current_scene());
    }

    // Looks the button up in whatever scene is current, so call it after the frames that finish a
    // scene change. The result is null when the node found is not a Button.
    qrv::Button* button(const std::string& name) {
        return dynamic_cast<qrv::Button*>(tree().get_current_scene()->find_child(name));
    }
};

// One window and device with the layout expected for it. The logical size is the window divided by
// the scale in whole units; a css_width of 0 stands for no known CSS width.
struct LayoutCase {
    Vector2i window;
    Platform platform;
    bool force_touch;
    double css_width;
    double scale;
    Vector2i logical;
    int title_font, button_font;
    float sections;
};

TEST_F(SandboxTest, LaysItselfOutByTheContentScaleRuleAndGivesTheScalingBack) {
    // On a desktop the scale is the smaller of width/960 and height/540, but at least 1: 1920x1080
    // gives min(2, 2) = 2, while 640x360 would give 0.67 and stays at 1. Touch devices measure the
    // short side against 390, so 1080/390 = 2.77 and 1920/2.77 = 693. On the web a known CSS width
    // decides: 1920/960 = 2. With width 0 the desktop rule returns: min(2, 600/540) = 1.11. The
    // section widths fit the logical width less 32, held between 0 and 560: 500 gives 468, 640
    // gives 560, 20 gives 0.
    const std::vector<LayoutCase> cases = {
        {{1920, 1080}, Platform::DESKTOP, false, 0, 2.0, {960, 540}, 30, 22, 560},
        {{1280, 720}, Platform::DESKTOP, false, 0, 4.0 / 3.0, {960, 540}, 30, 22, 560},
        {{640, 360}, Platform::DESKTOP, false, 0, 1.0, {640, 360}, 30, 22, 560},  // never below 1
        {{500, 900}, Platform::DESKTOP, false, 0, 1.0, {500, 900}, 24, 20, 468},  // portrait
        {{1920, 1080}, Platform::ANDROID, false, 0, 1080.0 / 390.0, {693, 390}, 30, 22, 560},
        {{1920, 1080}, Platform::DESKTOP, true, 0, 1080.0 / 390.0, {693, 390}, 30, 22, 560},
        {{1920, 600}, Platform::WEB, false, 960, 2.0, {960, 300}, 30, 22, 560},
        {{1920, 600}, Platform::WEB, false, 0, 600.0 / 540.0, {1728, 540}, 30, 22, 560},
        {{20, 300}, Platform::DESKTOP, false, 0, 1.0, {20, 300}, 24, 20, 0},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.window.x) + "x" + std::to_string(c.window.y) + " platform " +
                     std::to_string(int(c.platform)) + (c.force_touch ? " touch" : "") + " css " +
                     std::to_string(c.css_width));
        // The pure calculation is checked first, without a scene, so a failure here points at the
        // rule and one further down at how the page applies it.
        const sandbox::Layout l = sandbox::layout_for(c.window, c.platform, c.force_touch, c.css_width);
        EXPECT_NEAR(l.scale, c.scale, 1e-9);
        EXPECT_EQ(l.logical_size, c.logical);
        EXPECT_EQ(l.title_font, c.title_font);
        EXPECT_EQ(l.button_font, c.button_font);
        EXPECT_FLOAT_EQ(l.sections_width, c.sections);

        // The live page applies it to the view and its nodes.
        sandbox* page = open_page(c.window, c.platform, c.force_touch, c.css_width);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(root()->get_size_2d_override(), c.logical);
        // The override sets the logical size, and stretching is what enlarges it to fill the
        // window, so both have to be on.
        EXPECT_TRUE(root()->is_size_2d_override_stretch_enabled());
        EXPECT_NEAR(page->layout().scale, c.scale, 1e-9);
        EXPECT_EQ(page->get_size(), qrv::Vector2(c.logical));
    }
}

// Checks the nodes themselves, where the previous test compares the computed numbers: the layout's
// fonts and widths must actually reach the title, the tool buttons and the sections box.
TEST_F(SandboxTest, FontsSectionsAndTouchSizingFollowTheWindow) {
    for (bool narrow : {false, true}) {
        SCOPED_TRACE(narrow ? "portrait" : "desktop");
        sandbox* page = open_page(narrow ? Vector2i{500, 900} : Vector2i{1920, 1080}, Platform::DESKTOP, false, 0);
        ASSERT_NE(page, nullptr);
        auto* title = dynamic_cast<qrv::Label*>(page->find_child("Title"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->get_theme_font_size("font_size"), narrow ? 24 : 30);
        // Both panels are checked although the page shows just one of them, so the hidden one must
        // be themed too.
        for (const char* panel : {"MainTools", "ClassicTools"}) {
            auto* p = dynamic_cast<qrv::Control*>(page->find_child(panel));
            ASSERT_NE(p, nullptr);
            ASSERT_GT(p->get_child_count(), 0);
            for (int i = 0; i < p->get_child_count(); ++i)
                EXPECT_EQ(dynamic_cast<qrv::Control*>(p->get_child(i))->get_theme_font_size("font_size"),
                          narrow ? 20 : 22);
        }
        auto* sections = dynamic_cast<qrv::Control*>(page->find_child("Sections"));
        // The portrait window has scale 1 and is 500 wide, hence 500 - 32 = 468; the wide one
        // reaches the 560 limit.
        EXPECT_EQ(sections->get_custom_minimum_size().x, narrow ? 468.0f : 560.0f);
        // Every tool button lies inside the logical view.
        for (const char* name : {"Shaders", "Weapons", "Benchmark", "Classics", "Back"}) {
            qrv::Rect2 r = button(name)->get_global_rect();
            EXPECT_GE(r.position.x, 0.0f) << name;
            EXPECT_LE(r.position.x + r.size.x, float(page->layout().logical_size.x)) << name;
        }
        // No touch sizing on a desktop without force_touch.
        EXPECT_LT(button("Back")->get_custom_minimum_size().y, 64.0f);
    }
    // Same window as the first pass of the loop, so force_touch alone accounts for the larger
    // buttons. The scale also rises from 2 to 2.77 here.
    sandbox* touch = open_page({1920, 1080}, Platform::DESKTOP, true, 0);
    ASSERT_NE(touch, nullptr);
    EXPECT_GE(button("Weapons")->get_custom_minimum_size().y, 64.0f);
    EXPECT_GE(button("Back")->get_custom_minimum_size().x, 64.0f);
}

// The override belongs to the root view, which outlives the page, so the page must remember what
// it found and restore it on the way out. Each target starts afresh, so one exit cannot hide a
// failure of another.
TEST_F(SandboxTest, LeavingForAnyScreenPutsTheSavedScalingBack) {
    for (const char* target : {"open_weapons", "open_benchmark", "open_shaders", "open_classics"}) {
        SCOPED_TRACE(target);
        start({1920, 1080});
        // What the page finds: the scaling some earlier screen left (the menu gives its own back).
        tree().change_scene_to("dev/field_tests/menu");
        // Lets the menu settle first; otherwise its own handling of the scaling could overwrite
        // the values planted next.
        frames(2);
        // 800x450 without stretch differs from everything the page sets itself, so finding it
        // again later proves a real restore.
        root()->set_size_2d_override({800, 450});
        root()->set_size_2d_override_stretch(false);
        sandbox* page = open_scene<sandbox>(sandbox::SCENE_ID);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(root()->get_size_2d_override(), (Vector2i{960, 540}));
        EXPECT_TRUE(root()->is_size_2d_override_stretch_enabled());
        // It follows the window while shown.
        root()->set_size({1280, 1024});
        frames(1);
        // min(1280/960, 1024/540) = min(1.33, 1.90), so the width decides and 1024/1.33 = 768.
        EXPECT_EQ(root()->get_size_2d_override(), (Vector2i{960, 768}));
        // Copied into a string so that the comparisons below compare text and not pointers.
        const std::string t = target;
        if (t == "open_weapons") page->open_weapons();
        if (t == "open_benchmark") page->open_benchmark();
        if (t == "open_shaders") page->open_shaders();
        if (t == "open_classics") page->open_classics();
        frames(2);
        // Classics leads to another page of the same class, so the scaling is handed over twice.
        // Had the second page saved 960x768 instead of the original 800x450, the check after this
        // block would fail.
        if (t == "open_classics") {
            // The classic page applies the rule again and, leaving, gives back what it found.
            auto* classic = dynamic_cast<sandbox*>(tree().get_current_scene());
            ASSERT_NE(classic, nullptr);
            EXPECT_EQ(root()->get_size_2d_override(), (Vector2i{960, 768}));
            classic->open_animations();
            frames(2);
        }
        EXPECT_EQ(root()->get_size_2d_override(), (Vector2i{800, 450}));
        EXPECT_FALSE(root()->is_size_2d_override_stretch_enabled());
        // A later window change no longer reaches the page that left.
        root()->set_size({1000, 1000});
        frames(1);
        // A page still listening would have set 960x960 here, since min(1000/960, 1000/540) =
        // 1.04.
        EXPECT_EQ(root()->get_size_2d_override(), (Vector2i{800, 450}));
    }
}

// One way out of a page. The action is matched against "escape" and "ui_cancel" first, and
// anything else is taken as the name of a button node.
struct Step {
    std::string from;    // the page's scene
    std::string action;  // a button's name, or "escape"
    std::string to;      // the scene shown after it
    std::string hosted;  // the scene in its pixel-camera frame, if any
};

TEST_F(SandboxTest, EveryButtonAndTheCancelKeyLeadWhereTheyShould) {
    const std::vector<Step> steps = {
        {"dev/sandbox", "Shaders", "dev/pixel_camera/flanders_style_lab", "dev/british_trail/flanders_style_lab"},
        {"dev/sandbox", "Weapons", "dev/weapon_lab", ""},
        {"dev/sandbox", "Benchmark", "dev/benchmark/benchmark", ""},
        {"dev/sandbox", "Classics", "dev/classic_animations", ""},
        {"dev/sandbox", "Back", "coop/menu", ""},
        {"dev/sandbox", "escape", "coop/menu", ""},
        {"dev/sandbox", "ui_cancel", "coop/menu", ""},
        {"dev/classic_animations", "Animations", "dev/animation_lab", ""},
        {"dev/classic_animations", "AnimationTrail", "dev/animation_trail", ""},
        {"dev/classic_animations", "Back", "dev/sandbox", ""},
        {"dev/classic_animations", "escape", "dev/sandbox", ""},
    };
    // Every step opens its page anew, so the rows do not depend on one another's order.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.from + " " + s.action);
        sandbox* page = open_scene<sandbox>(s.from);
        ASSERT_NE(page, nullptr);
        const bool classic = s.from == "dev/classic_animations";
        // The same class serves both scene ids, and this flag is what tells them apart.
        EXPECT_EQ(page->classic_animations, classic);
        // Only the page's own panel shows; the classic page names itself and its way back.
        EXPECT_EQ(dynamic_cast<qrv::Control*>(page->find_child("MainTools"))->is_visible(), !classic);
        EXPECT_EQ(dynamic_cast<qrv::Control*>(page->find_child("ClassicTools"))->is_visible(), classic);
        EXPECT_EQ(dynamic_cast<qrv::Label*>(page->find_child("Title"))->get_text(),
                  classic ? "Классические 2D-анимации" : "Редактор/Песочница");
        EXPECT_EQ(button("Back")->get_text(), classic ? "К разделам" : "В меню");
        if (s.action == "escape") {
            tree().push_input(qrv::InputEventKey::make(qrv::Key::ESCAPE, true));
        } else if (s.action == "ui_cancel") {
            // Sends the action itself without a key, so leaving has to work for other sources of
            // cancel as well as for Escape.
            tree().push_input(qrv::InputEventAction::make("ui_cancel", true));
        } else {
            ASSERT_NE(button(s.action), nullptr);
            // Emits the signal directly, which tests where the button leads but not whether a
            // pointer can reach it.
            button(s.action)->pressed.emit();
        }
        frames(2);
        EXPECT_EQ(scene(), s.to);
        // The current scene is the pixel-camera frame, so its id alone would not show that the lab
        // was loaded. The lab is therefore searched for by type among the frame's descendants.
        if (s.hosted == "dev/british_trail/flanders_style_lab") {
            // The shading lab itself, inside its frame.
            qrv::Node* frame = tree().get_current_scene();
            ASSERT_NE(frame, nullptr);
            bool hosted = false;
            for (qrv::Node* n : frame->find_children("*"))
                hosted = hosted || dynamic_cast<qrv::zombies::flanders_style_lab*>(n);
            EXPECT_TRUE(hosted);
        } else if (!s.hosted.empty()) {
            ASSERT_NE(level(), nullptr);
            EXPECT_EQ(level()->get_scene_id(), s.hosted);
        }
    }
}

// The typed open_scene checks that each id yields the expected class, which comparing ids could
// not show.
TEST_F(SandboxTest, EveryLabOpensItsOwnScreenAndTheTrailLeadsBackToItsPage) {
    ASSERT_NE(open_scene<qrv::labs::AnimationTrail>("dev/animation_trail"), nullptr);
    tree().push_input(qrv::InputEventKey::make(qrv::Key::ESCAPE, true));
    frames(2);
    EXPECT_EQ(scene(), "dev/classic_animations");
    EXPECT_NE(open_scene<qrv::labs::WeaponLab>("dev/weapon_lab"), nullptr);
    EXPECT_NE(open_scene<qrv::labs::qrv_march_demo>("dev/qrv_march_demo"), nullptr);
    EXPECT_NE(open_scene<qrv::labs::AnimationLab>("dev/animation_lab"), nullptr);
    EXPECT_NE(open_scene<qrv::labs::Benchmark>("dev/benchmark/benchmark"), nullptr);
}

TEST_F(SandboxTest, TheMenuButtonAndTheSandboxArgumentOpenThePage) {
    // No scene is opened first: the test relies on the fixture having the main menu up already.
    auto* menu = dynamic_cast<qrv::shell::MainMenu*>(tree().get_current_scene());
    ASSERT_NE(menu, nullptr);
    // The footer's button, pressed as the player does.
    qrv::Button* footer = nullptr;
    // The footer button is found by its visible text, so renaming the label means changing this
    // string too.
    for (qrv::Node* n : menu->find_children("*"))
        if (auto* b = dynamic_cast<qrv::Button*>(n); b && b->get_text() == "Редактор/Песочница") footer = b;
    ASSERT_NE(footer, nullptr);
    footer->pressed.emit();
    frames(2);
    EXPECT_NE(dynamic_cast<sandbox*>(tree().get_current_scene()), nullptr);
    // While the session is busy the menu opens nothing.
    tree().change_scene_to(Coop::MENU);
    frames(2);
    // Fetched again because the earlier menu was replaced when the sandbox opened, and its pointer
    // must not be reused.
    menu = dynamic_cast<qrv::shell::MainMenu*>(tree().get_current_scene());
    ASSERT_NE(menu, nullptr);
    coop->busy = true;
    menu->open_scene(sandbox::SCENE_ID);
    frames(2);
    // Two frames have passed, enough for a scene change to show, so still being on the menu means
    // the request was refused.
    EXPECT_EQ(scene(), "coop/menu");
    coop->busy = false;

    // "--sandbox" among the user arguments: the first screen switches to the real page.
    qrv::GameOptions options;
    options.args = {"--sandbox"};
    options.make_root = [] { return std::make_unique<qrv::Viewport>("root"); };
    // A game of its own, because the argument has to be there from the first screen on, and the
    // fixture's game is already running.
    qrv::Game boot_game(std::move(options));
    qrv::shell::ProjectTheme::install(boot_game);
    // Placeholders are registered first and the real boot and lab scenes after them, so that the
    // real ones stand under their ids.
    coop_test::PlaceholderScene::register_all(boot_game.registry());
    boot_game.registry().set_scene(qrv::shell::Boot::SCENE_ID,
                                   [](qrv::Game&) { return std::make_unique<qrv::shell::Boot>(); });
    qrv::labs::register_lab_scenes(boot_game.registry());
    ASSERT_TRUE(boot_game.start(qrv::shell::Boot::SCENE_ID));
    for (int i = 0; i < 3; ++i)
        boot_game.iterate(coop_test::FRAME);
    EXPECT_EQ(boot_game.tree().get_current_scene_id(), "dev/sandbox");
    // The id alone would also match a placeholder registered under it; the cast proves that the
    // real page was built.
    EXPECT_NE(dynamic_cast<sandbox*>(boot_game.tree().get_current_scene()), nullptr);
}

}  // namespace
}  // namespace labs_test
