// The main menu and the settings panel rendered on the offscreen GL context at a desktop and a
// portrait phone size. The pictures are kept in the build folder ("menu_*.png") for a person to look
// at; the checks are properties: something is drawn where the play button is, every control lies
// across the window, and no text is cut off at the edge of its control.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/render/font.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/option_button.h"
#include "engine/ui/panel_container.h"
#include "game/shell/project_theme.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/style_box_flat.h"
#include "game/shell/screens/main_menu.h"
#include "game/shell/screens/role_card.h"
#include "game/shell/screens/settings_panel.h"
#include "menu_fixture.h"
#include "gl_required.h"

using qrv::Control;
using qrv::Rect2;
using qrv::Vector2;
using qrv::shell::Coop;
using qrv::shell::MainMenu;

namespace {

std::string without_spaces(std::string s) {
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\n'; }), s.end());
    return s;
}

bool clipped_away(const Control& c) {
    for (const Control* p = c.get_parent_control(); p; p = p->get_parent_control())
        if (dynamic_cast<const qrv::ScrollContainer*>(p) &&
            !p->get_global_rect().intersects(c.get_global_rect()))
            return true;
    return false;
}

bool inside_scroll(const Control& c) {
    for (const Control* p = c.get_parent_control(); p; p = p->get_parent_control())
        if (dynamic_cast<const qrv::ScrollContainer*>(p)) return true;
    return false;
}

// Every visible control of `node` on a window of `window` logical pixels: it lies inside the window
// (across only, for what a scroll area holds), a label shows all of its text within its width, and
// a button's caption fits between its style's margins.
void expect_readable(qrv::Node& node, Vector2 window) {
    for (int i = 0; i < node.get_child_count(); ++i) {
        qrv::Node* child = node.get_child(i);
        auto* c = dynamic_cast<Control*>(child);
        if (c && (!c->is_visible_in_tree() || clipped_away(*c))) continue;
        if (c && c->get_size().x > 0) {
            const Rect2 r = c->get_global_rect();
            const std::string name(c->get_name());
            EXPECT_GE(r.position.x, -0.5f) << name;
            EXPECT_LE(r.end().x, window.x + 0.5f) << name;
            if (!inside_scroll(*c)) {
                EXPECT_GE(r.position.y, -0.5f) << name;
                EXPECT_LE(r.end().y, window.y + 0.5f) << name;
            }
            if (auto* label = dynamic_cast<qrv::Label*>(c); label && !label->get_text().empty()) {
                const qrv::FontRef font = label->get_theme_font("font");
                const int32_t size = label->get_theme_font_size("font_size");
                std::string shown;
                for (const std::string& line : label->get_shown_lines()) {
                    shown += line;
                    ASSERT_TRUE(font);
                    EXPECT_LE(font->get_string_size(line, size).x, r.size.x + 0.5f) << line;
                }
                EXPECT_EQ(without_spaces(shown), without_spaces(label->get_text())) << name;
                EXPECT_LE(float(label->get_line_count()) * label->get_line_height(), r.size.y + 1.0f)
                    << label->get_text();
            }
            auto* button = dynamic_cast<qrv::Button*>(c);
            if (button && !button->get_text().empty() && !dynamic_cast<qrv::shell::RoleCard*>(c)) {
                const qrv::FontRef font = button->get_theme_font("font");
                float room = r.size.x;
                if (qrv::StyleBoxRef s = button->get_theme_stylebox("normal"))
                    room -= s->get_minimum_size().x;
                if (dynamic_cast<qrv::OptionButton*>(c))
                    if (qrv::TextureRef arrow = button->get_theme_icon("arrow"))
                        room -= float(arrow->get_width());
                ASSERT_TRUE(font);
                EXPECT_LE(
                    font->get_string_size(button->get_text(), button->get_theme_font_size("font_size")).x,
                    room + 0.5f)
                    << button->get_text();
            }
        }
        expect_readable(*child, window);
    }
}

float distance(const qrv::Color& a, const qrv::Color& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

class MenuScreenshotTest : public menu_test::MenuFixture {
  public:
    // Renders the menu in a window of `window` pixels; false (and a skipped test) without GL.
    bool shoot(qrv::Vector2i window, qrv::shell::MenuView::Platform platform, const std::string& file) {
        make_game(platform);
        path = std::string(QRV_BINARY_DIR) + "/" + file;
        EXPECT_EQ(qrv::run_screenshot(*game, Coop::MENU, 4, path, window), 0);
        renderer = game->service<qrv::Renderer>();
        menu = dynamic_cast<MainMenu*>(tree().get_current_scene());
        if (!renderer || renderer->is_null() || !menu) return false;
        picture = renderer->capture_screen();
        return true;
    }

    // The picture again after a few more frames.
    void redraw(const std::string& file) {
        for (int i = 0; i < 3; ++i) {
            game->iterate(1.0 / 60.0);
            renderer->draw_frame(*tree().get_root()->as_viewport());
        }
        picture = renderer->capture_screen();
        path = std::string(QRV_BINARY_DIR) + "/" + file;
        EXPECT_TRUE(picture.save_png(path));
    }

    // The picture's colour at a point of the menu (logical pixels to device pixels).
    qrv::Color at(Vector2 p) const {
        const Vector2 logical = Vector2(menu->scale().logical_size);
        return picture.get_pixel(int(p.x * float(picture.get_width()) / logical.x),
                                 int(p.y * float(picture.get_height()) / logical.y));
    }
    qrv::Color at_centre(const Control& c) const { return at(c.get_global_rect().get_center()); }

    std::string path;
    qrv::Renderer* renderer = nullptr;
    qrv::Image picture;
};

}  // namespace

TEST_F(MenuScreenshotTest, MenuAndSettingsAreReadableOnDesktopAndPortraitPhone) {
    struct Case {
        const char* name;
        qrv::Vector2i window;
        qrv::shell::MenuView::Platform platform;
    };
    const Case cases[] = {
        {"menu_1600x900", {1600, 900}, qrv::shell::MenuView::Platform::DESKTOP},
        {"menu_phone_1080x2340", {1080, 2340}, qrv::shell::MenuView::Platform::ANDROID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!shoot(c.window, c.platform, std::string(c.name) + ".png")) QRV_GL_UNAVAILABLE() << "no GL context";
        ASSERT_EQ(picture.get_width(), c.window.x);
        ASSERT_EQ(picture.get_height(), c.window.y);
        const Vector2 logical(menu->scale().logical_size);
        expect_readable(*menu, logical);
        // The gold play button and the dark page are both in the picture.
        const qrv::Color play = at_centre(*menu->first_action());
        EXPECT_GT(distance(play, qrv::shell::ProjectTheme::BACKGROUND), 0.6f)
            << play.r << "," << play.g << "," << play.b;
        EXPECT_LT(distance(picture.get_pixel(2, c.window.y / 2), qrv::shell::ProjectTheme::BACKGROUND), 0.05f);

        // The settings panel over it: inside the window, every text whole, and it covers the page.
        menu->open_settings();
        redraw(std::string(c.name) + "_settings.png");
        qrv::shell::SettingsPanel* panel = menu->settings_panel();
        ASSERT_NE(panel, nullptr);
        expect_readable(*panel, logical);
        const Rect2 box = panel->panel()->get_global_rect();
        EXPECT_GT(box.size.x, std::min(300.0f, logical.x - 40.0f));
        // The play button's gold is gone from the picture: under the panel its colour is the panel's;
        // where the page still shows beside the panel the backdrop dims it, darker but not yet the
        // page's own colour.
        const Rect2 action = menu->first_action()->get_global_rect();
        const Vector2 edge{action.position.x + 4.0f, action.get_center().y};
        const qrv::Color seen = at(edge);
        EXPECT_GT(distance(seen, play), 0.3f) << seen.r << "," << seen.g << "," << seen.b;
        if (!box.has_point(edge)) {
            EXPECT_LT(seen.r + seen.g + seen.b, play.r + play.g + play.b);
            EXPECT_GT(distance(seen, qrv::shell::ProjectTheme::BACKGROUND), 0.15f)
                << seen.r << "," << seen.g << "," << seen.b;
        }
        EXPECT_GT(distance(at_centre(*panel->done_button()), play), 0.05f);
    }
}
