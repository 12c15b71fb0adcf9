// A small settings form in the game's look, drawn on the offscreen GLES context: the same control
// tree the headless tests lay out, checked by pixel (borders, fills, the pressed style, text). The
// picture is also written to the build folder as ui_form.png for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/render/renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/h_separator.h"
#include "engine/ui/h_slider.h"
#include "engine/ui/hbox_container.h"
#include "engine/ui/label.h"
#include "engine/ui/option_button.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/vbox_container.h"
#include "engine/ui/ui_fixture.h"
#include "game/shell/project_theme.h"
#include "gl_required.h"

using namespace qrv;

namespace {

constexpr Vector2i SIZE{400, 300};
const Color STRIP = Color::html("#c03030");

struct Form {
    test::UiTree ui{SIZE, [](Game& game) { shell::ProjectTheme::install(game); }};
    PanelContainer* panel = nullptr;
    Label* title = nullptr;
    Button* done = nullptr;
    Button* campaign = nullptr;
    Button* pvp = nullptr;
    CheckBox* lan = nullptr;
    Label* wave = nullptr;
    ScrollContainer* strip = nullptr;

    Form() {
        ui.view->set_clear_color(shell::ProjectTheme::BACKGROUND);
        panel = ui.add<PanelContainer>();
        panel->set_custom_minimum_size({360, 0});
        auto* column = panel->add_child(std::make_unique<VBoxContainer>());
        column->add_theme_constant_override("separation", 8);
        auto* header = column->add_child(std::make_unique<HBoxContainer>());
        title = header->add_child(std::make_unique<Label>("Настройки"));
        title->set_theme_type_variation("TitleLabel");
        title->add_theme_font_size_override("font_size", 26);
        title->set_h_size_flags(Control::SIZE_EXPAND_FILL);
        title->set_vertical_alignment(VerticalAlignment::CENTER);
        done = header->add_child(std::make_unique<Button>("Готово"));
        done->set_theme_type_variation("PrimaryButton");
        done->set_custom_minimum_size({88, 40});
        column->add_child(std::make_unique<HSeparator>());

        auto* modes = column->add_child(std::make_unique<HBoxContainer>());
        auto* caption = modes->add_child(std::make_unique<Label>("Режим"));
        caption->set_theme_type_variation("MutedLabel");
        caption->set_h_size_flags(Control::SIZE_EXPAND_FILL);
        caption->set_vertical_alignment(VerticalAlignment::CENTER);
        auto group = std::make_shared<ButtonGroup>();
        for (const char* name : {"Кампания", "PvP 2×2"}) {
            auto* b = modes->add_child(std::make_unique<Button>(name));
            b->set_toggle_mode(true);
            b->set_button_group(group);
            b->set_custom_minimum_size({0, 39});
            (campaign ? pvp : campaign) = b;
        }
        campaign->set_pressed(true);

        lan = column->add_child(std::make_unique<CheckBox>("Локальная сеть"));
        lan->set_pressed(true);
        auto* volume = column->add_child(std::make_unique<HBoxContainer>());
        volume->add_child(std::make_unique<Label>("Общая громкость"));
        auto* slider = volume->add_child(std::make_unique<HSlider>());
        slider->set_h_size_flags(Control::SIZE_EXPAND_FILL);
        slider->set_v_size_flags(Control::SIZE_SHRINK_CENTER);
        slider->set_range(0, 100, 5);
        slider->set_value(80);
        volume->add_child(std::make_unique<Label>("80%"));
        auto* headgear = column->add_child(std::make_unique<OptionButton>());
        for (const char* s : {"Фуражка", "Без головного убора", "Каска"})
            headgear->add_item(s);
        headgear->select(2);
        // A battlefield line: outlined, pushed to the right.
        wave = column->add_child(std::make_unique<Label>("Волна 3"));
        wave->set_horizontal_alignment(HorizontalAlignment::RIGHT);
        wave->add_theme_constant_override("outline_size", 4);
        wave->add_theme_color_override("font_outline_color", Color::html("#6e1c14"));
        wave->add_theme_color_override("font_color", Color::html("#fff0cd"));

        // A scrolled strip at the left edge, beside the panel: its content is cut at its edges.
        strip = ui.add<ScrollContainer>();
        strip->set_position({2, 40});
        strip->set_size({14, 40});
        strip->set_horizontal_scroll_mode(ScrollContainer::ScrollMode::DISABLED);
        strip->set_vertical_scroll_mode(ScrollContainer::ScrollMode::SHOW_NEVER);
        strip->add_child(std::make_unique<ColorRect>(STRIP))->set_custom_minimum_size({14, 200});

        panel->set_anchors_and_offsets_preset(Control::PRESET_CENTER);
        ui.layout();
        panel->set_anchors_and_offsets_preset(Control::PRESET_CENTER);
        strip->set_v_scroll(60);
    }
};

// Colour distance in 0..255 steps, the largest channel (alpha left out).
int distance(const Color& a, const Color& b) {
    const float d = std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
    return int(std::lround(d * 255.0f));
}

Color over(const Color& top, const Color& under) {
    return {top.r * top.a + under.r * (1 - top.a), top.g * top.a + under.g * (1 - top.a),
            top.b * top.a + under.b * (1 - top.a), 1};
}

Color at(const Image& img, Vector2 p) {
    return img.get_pixel(int(p.x), int(p.y));
}

// Pixels of `rect` within `tolerance` of `c`.
int count_near(const Image& img, const Rect2& rect, const Color& c, int tolerance) {
    int n = 0;
    for (int y = int(rect.position.y); y < int(rect.end().y); ++y)
        for (int x = int(rect.position.x); x < int(rect.end().x); ++x)
            if (distance(img.get_pixel(x, y), c) <= tolerance) ++n;
    return n;
}

}  // namespace

TEST(FormScreenshot, TextBordersAndThePressedStyleByPixel) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Renderer::Options options;
    options.headless = true;
    options.window.size = SIZE;
    std::unique_ptr<Renderer> renderer = Renderer::create(options);
    if (renderer->is_null()) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    Form form;
    renderer->draw_frame(*form.ui.view);
    renderer->draw_frame(*form.ui.view);
    const Image img = renderer->capture_screen();
    ASSERT_EQ(img.get_size(), SIZE);
    if (const char* dir = std::getenv("QRV_BINARY_DIR")) { EXPECT_TRUE(img.save_png(std::string(dir) + "/ui_form.png")); }

    const Color panel_fill = over(shell::ProjectTheme::PANEL, shell::ProjectTheme::BACKGROUND);
    const Rect2 panel = form.panel->get_screen_rect();
    // The panel sits centred with its one-pixel olive frame.
    EXPECT_NEAR(panel.get_center().x, 200.0f, 1.0f);
    EXPECT_LE(distance(at(img, {panel.get_center().x, panel.position.y}), shell::ProjectTheme::PANEL_BORDER), 3);
    EXPECT_LE(distance(at(img, {panel.position.x, panel.get_center().y}), shell::ProjectTheme::PANEL_BORDER), 3);
    EXPECT_LE(distance(at(img, {panel.position.x + 4, panel.end().y - 4}), panel_fill), 3);
    EXPECT_LE(distance(at(img, {panel.position.x - 3, panel.get_center().y}), shell::ProjectTheme::BACKGROUND), 2);

    // The title is gold text on the panel: some pixels gold, most the panel's colour.
    const Rect2 title = form.title->get_screen_rect();
    const int gold_px = count_near(img, title, shell::ProjectTheme::TITLE, 24);
    const int bg_px = count_near(img, title, panel_fill, 3);
    EXPECT_GT(gold_px, 40);
    EXPECT_GT(bg_px, int(title.get_area() / 2));

    // The pressed toggle: gold frame and the pressed fill, gold caption; its neighbour is plain.
    const Rect2 on = form.campaign->get_screen_rect(), off = form.pvp->get_screen_rect();
    EXPECT_LE(distance(at(img, {on.get_center().x, on.position.y}), shell::ProjectTheme::GOLD), 3);
    EXPECT_LE(distance(at(img, {on.position.x + 3, on.get_center().y}), shell::ProjectTheme::BUTTON_PRESSED), 3);
    EXPECT_LE(distance(at(img, {off.get_center().x, off.position.y}),
                       over(shell::ProjectTheme::EDGE.with_alpha(0.55f), panel_fill)),
              4);
    EXPECT_LE(distance(at(img, {off.position.x + 3, off.get_center().y}), shell::ProjectTheme::BUTTON), 3);
    EXPECT_GT(count_near(img, on, shell::ProjectTheme::GOLD, 30), 30);
    EXPECT_EQ(count_near(img, off, shell::ProjectTheme::GOLD, 30), 0);

    // The primary button: a gold fill with dark text.
    const Rect2 done = form.done->get_screen_rect();
    EXPECT_LE(distance(at(img, {done.position.x + 3, done.get_center().y}), shell::ProjectTheme::GOLD), 3);
    EXPECT_GT(count_near(img, done.grow(-4), shell::ProjectTheme::DARK_TEXT, 40), 20);

    // The ticked box shows its gold mark.
    const Rect2 box = form.lan->get_screen_rect();
    EXPECT_GT(count_near(img, {box.position, {30, box.size.y}}, shell::ProjectTheme::GOLD, 3), 30);

    // The outlined line: fill and outline colours both show, all of it in the right part.
    const Rect2 wave = form.wave->get_screen_rect();
    const Rect2 left_part{wave.position, {wave.size.x * 0.6f, wave.size.y}};
    EXPECT_GT(count_near(img, wave, Color::html("#6e1c14"), 12), 20);
    EXPECT_GT(count_near(img, wave, Color::html("#fff0cd"), 12), 10);
    EXPECT_EQ(count_near(img, left_part, Color::html("#6e1c14"), 40), 0);

    // The scrolled strip shows its content inside its rectangle only.
    const Rect2 strip = form.strip->get_screen_rect();
    ASSERT_LT(strip.end().x, panel.position.x);
    EXPECT_LE(distance(at(img, strip.get_center()), STRIP), 2);
    EXPECT_EQ(count_near(img, strip, STRIP, 2), int(strip.get_area()));
    EXPECT_EQ(count_near(img, {{0, 0}, {20, strip.position.y}}, STRIP, 40), 0);
    EXPECT_EQ(count_near(img, {{0, strip.end().y}, {20, float(SIZE.y) - strip.end().y}}, STRIP, 40), 0);

    // Pressing the other toggle by pointer moves the pressed look over to it.
    form.ui.click(off.get_center());
    renderer->draw_frame(*form.ui.view);
    const Image after = renderer->capture_screen();
    EXPECT_LE(distance(at(after, {off.get_center().x, off.position.y}), shell::ProjectTheme::GOLD), 3);
    EXPECT_LE(distance(at(after, {on.position.x + 3, on.get_center().y}), shell::ProjectTheme::BUTTON), 3);
}
