// The pointer's whole road into the menu as the game wires it: SDL's own event queue on the offscreen
// driver, the window's units and its drawable buffer, the menu's content scale, the controls. Events
// are pushed at window coordinates, computed from where a control is drawn, never in the UI's units.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "engine/input/input.h"
#include "engine/render/render_frame_source.h"
#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/render/window.h"
#include "engine/render/window_input.h"
#include "engine/scene/main_loop.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/scroll_container.h"
#include "game/shell/screens/main_menu.h"
#include "game/shell/screens/role_card.h"
#include "game/shell/screens/menu_fixture.h"
#include "gl_required.h"

using qrv::Vector2;

namespace {

class MenuPointerTest : public menu_test::MenuFixture {
  public:
    void SetUp() override {
        make_game(qrv::shell::MenuView::Platform::DESKTOP);
        qrv::Renderer::Options o;
        o.headless = true;
        o.window.size = {1280, 720};
        o.window.vsync = false;
        renderer = game->set_service(qrv::Renderer::create(o));
        window = renderer->get_window();
        if (!window) QRV_GL_UNAVAILABLE() << "no GL window on this machine";
        input = game->set_service(std::make_unique<qrv::Input>(game->tree()));
        pump = std::make_shared<qrv::WindowInput>(*window, *input);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        ASSERT_TRUE(game->start(qrv::shell::Coop::MENU));
        run(3);
        menu = dynamic_cast<qrv::shell::MainMenu*>(tree().get_current_scene());
        ASSERT_NE(menu, nullptr);
    }

    // Frames as the game runs them: the window's events pumped first, then the tree, then a picture.
    void run(int n) {
        qrv::RenderFrameSource source(*renderer, n);
        qrv::WindowInput::attach(pump, source);
        qrv::run_main_loop(*game, source);
    }

    // Where SDL would report the pointer over the middle of `c`: its logical rectangle through the
    // root view's stretch into buffer pixels, then into window units.
    Vector2 window_point(const qrv::Control& c) const {
        const auto* root = game->tree().get_root()->as_viewport();
        const Vector2 buffer = root->get_final_transform().xform(c.get_global_rect().get_center());
        const Vector2 units(window->get_size()), pixels(window->get_drawable_size());
        return {buffer.x * units.x / pixels.x, buffer.y * units.y / pixels.y};
    }

    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    static void motion(Vector2 at) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = int(at.x);
        e.motion.y = int(at.y);
        push(e);
    }
    static void button(Vector2 at, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = int(at.x);
        e.button.y = int(at.y);
        push(e);
    }
    void click(const qrv::Control& c) {
        const Vector2 at = window_point(c);
        motion(at);
        button(at, true);
        button(at, false);
        run(1);
    }
    void tap(const qrv::Control& c) {
        const Vector2 at = window_point(c), size(window->get_size());
        for (Uint32 type : {Uint32(SDL_FINGERDOWN), Uint32(SDL_FINGERUP)}) {
            SDL_Event e{};
            e.type = type;
            e.tfinger.touchId = 7;
            e.tfinger.fingerId = 1;
            e.tfinger.x = at.x / size.x;
            e.tfinger.y = at.y / size.y;
            push(e);
        }
        run(1);
    }
    // The window as the session leaves it after fitting it to a screen, and frames for it to settle.
    void resize(qrv::Vector2i size) {
        window->set_size(size);
        run(3);
    }

    qrv::Renderer* renderer = nullptr;
    qrv::Window* window = nullptr;
    qrv::Input* input = nullptr;
    std::shared_ptr<qrv::WindowInput> pump;
};

bool within(const qrv::Node* node, const qrv::Node* ancestor) {
    return node && (node == ancestor || ancestor->is_ancestor_of(node));
}

TEST_F(MenuPointerTest, ClicksHoverWheelAndTouchHitWhatIsDrawnBeforeAndAfterTheWindowIsFitted) {
    for (qrv::Vector2i size : {qrv::Vector2i{1280, 720}, qrv::Vector2i{1600, 900}, qrv::Vector2i{1000, 800}}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        resize(size);
        ASSERT_EQ(window->get_size(), size);
        // The content is scaled: a pointer in window units would miss by that factor.
        ASSERT_GT(menu->scale().scale, 1.0);

        click(*menu->mode_button(1));
        EXPECT_TRUE(menu->mode_button(1)->is_pressed());
        EXPECT_EQ(coop->mode, "pvp");
        click(*menu->mode_button(0));
        EXPECT_TRUE(menu->mode_button(0)->is_pressed());
        EXPECT_EQ(coop->mode, "coop");

        // Hovering the last card hovers that card, not a control a content scale away.
        qrv::shell::RoleCard* card = menu->cards()[3];
        motion(window_point(*card));
        run(1);
        qrv::Gui* gui = qrv::Gui::find(&tree());
        ASSERT_NE(gui, nullptr);
        EXPECT_TRUE(within(gui->get_hovered_control(), card));

        // A finger picks a card just as the mouse does.
        tap(*menu->cards()[2]);
        EXPECT_TRUE(menu->cards()[2]->is_pressed());
        click(*menu->cards()[0]);
        EXPECT_TRUE(menu->cards()[0]->is_pressed());
    }
}

TEST_F(MenuPointerTest, TheWheelScrollsThePageUnderThePointer) {
    resize({1000, 400});  // short enough that the page scrolls
    auto* scroll = dynamic_cast<qrv::ScrollContainer*>(menu->find_child("Scroll"));
    ASSERT_NE(scroll, nullptr);
    const Vector2 at = window_point(*menu->cards()[1]);
    motion(at);
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = -3;
    e.wheel.preciseY = -3.0f;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    e.wheel.mouseX = int(at.x);
    e.wheel.mouseY = int(at.y);
    push(e);
    run(2);
    EXPECT_GT(scroll->get_v_scroll(), 0);
}

}  // namespace
