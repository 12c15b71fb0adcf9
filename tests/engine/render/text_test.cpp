// Text with the game's PT Sans from the built content folder.
#include "engine/render/font.h"

#include <gtest/gtest.h>

#include "engine/io/content.h"
#include "engine/render/node2d.h"
#include "engine/render/sub_viewport.h"
#include "gl_context.h"

using namespace qrv;

namespace {

// PT Sans with DejaVu Sans behind it for the symbols it lacks, as the game sets its text.
FontRef font() {
    FontRef f = Font::load((Content::default_content_dir() / "fonts/PTS55F.ttf").string());
    EXPECT_NE(f, nullptr) << "PT Sans missing from " << Content::default_content_dir();
    if (FontRef symbols = Font::load((Content::default_content_dir() / "fonts/DejaVuSans.ttf").string()); f && symbols) {
        EXPECT_TRUE(f->add_fallback(std::move(symbols)));
    }
    return f;
}

size_t quads(const CanvasDrawList& list) {
    return list.vertices().size() / 4;
}

}  // namespace

TEST(Text, FontsLoadThroughTheContentOrRefuseWhatIsNoFont) {
    Content content;
    ASSERT_TRUE(content.mount_folder(Content::default_content_dir()).ok());
    EXPECT_NE(Font::load_from_content(content, "fonts/PTS75F.ttf"), nullptr);
    EXPECT_EQ(Font::load_from_content(content, "fonts/missing.ttf"), nullptr);
    EXPECT_EQ(Font::load_from_memory({'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'}), nullptr);
    EXPECT_EQ(Font::load_from_memory({}), nullptr);
}

TEST(Text, MeasuresAndWrapsLikeItDraws) {
    FontRef f = font();
    ASSERT_TRUE(f);
    const int size = 16;
    EXPECT_GT(f->get_height(size), f->get_ascent(size));
    EXPECT_EQ(f->get_string_size("", size).x, 0.0f);
    const float word = f->get_string_size("окоп", size).x;
    EXPECT_GT(word, 0.0f);
    EXPECT_GT(f->get_string_size("окоп окоп", size).x, 2 * word);

    struct Case {
        std::string text;
        float width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"Вы вышли из сессии.", 1000, {"Вы вышли из сессии."}},
        {"окоп окоп окоп", word * 2.5f, {"окоп окоп", "окоп"}},
        {"  окоп  окоп  ", word * 1.5f, {"  окоп", "окоп"}},  // a paragraph keeps its indent
        {"первая\n\nвторая", 1000, {"первая", "", "вторая"}},
        {"первая\nвторая", 0, {"первая", "вторая"}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(f->wrap_lines(k.text, k.width, size), k.lines) << k.text;
    // A word wider than the line is cut between letters, and no line is wider than asked.
    const float narrow = word * 0.6f;
    std::vector<std::string> cut = f->wrap_lines("окоп", narrow, size);
    ASSERT_GE(cut.size(), 2u);
    std::string joined;
    for (const auto& l : cut) {
        joined += l;
        EXPECT_LE(f->get_string_size(l, size).x, narrow);
    }
    EXPECT_EQ(joined, "окоп");

    // Every letter is drawn from the font's own glyphs (Cyrillic included): one quad each, none for spaces.
    CanvasDrawList list;
    f->draw_string(list, {0, 20}, "Не все игроки", HorizontalAlignment::LEFT, -1, size, {1, 1, 1, 1});
    EXPECT_EQ(quads(list), 11u);
    CanvasDrawList outlined;
    f->draw_string(outlined, {0, 20}, "Не все игроки", HorizontalAlignment::LEFT, -1, size, {1, 1, 1, 1}, 4,
                   {0, 0, 0, 1});
    EXPECT_EQ(quads(outlined), 22u);
    EXPECT_EQ(outlined.commands().size(), 1u);  // outline and fill from one atlas page
    // Alignment inside a width moves the whole line.
    CanvasDrawList right;
    const float w = f->get_string_size("игроки", size).x;
    f->draw_string(right, {0, 20}, "игроки", HorizontalAlignment::RIGHT, 200, size, {1, 1, 1, 1});
    CanvasDrawList left;
    f->draw_string(left, {0, 20}, "игроки", HorizontalAlignment::LEFT, 200, size, {1, 1, 1, 1});
    EXPECT_NEAR(right.vertices()[0].x - left.vertices()[0].x, 200 - w, 1.0f);
}

TEST(Text, SymbolsPtSansLacksComeFromTheFallbackFont) {
    FontRef f = font();
    ASSERT_TRUE(f);
    ASSERT_EQ(f->get_fallbacks().size(), 1u) << "DejaVu Sans missing from " << Content::default_content_dir();
    FontRef plain = Font::load((Content::default_content_dir() / "fonts/PTS55F.ttf").string());
    ASSERT_TRUE(plain);
    const int size = 16;
    for (uint32_t cp : {0x21BBu, 0x21A9u, 0x25BEu, 0x2192u, 0x2190u, 0xFFFDu}) {
        EXPECT_FALSE(plain->has_glyph(cp)) << std::hex << cp;
        EXPECT_TRUE(f->has_glyph(cp)) << std::hex << cp;
    }
    // Each symbol is its own glyph, not the "?" a lone PT Sans draws: other sizes, other places.
    auto quad = [&](const FontRef& font, const char* text) {
        CanvasDrawList list;
        font->draw_string(list, {0, 20}, text, HorizontalAlignment::LEFT, -1, size, {1, 1, 1, 1});
        EXPECT_EQ(quads(list), 1u) << text;
        return list.get_bounds();
    };
    const Rect2 question = quad(plain, "?");
    EXPECT_EQ(quad(plain, "→"), question);
    for (const char* symbol : {"↻", "↩", "▾", "→", "←"})
        EXPECT_NE(quad(f, symbol), question) << symbol;
    // Set on the same baseline: an arrow sits between the digits' top and bottom.
    CanvasDrawList line;
    f->draw_string(line, {0, 20}, "0 → 200", HorizontalAlignment::LEFT, -1, size, {1, 1, 1, 1});
    ASSERT_EQ(quads(line), 5u);
    const Rect2 digit = quad(f, "0"), arrow = quad(f, "→");
    EXPECT_GT(arrow.position.y, digit.position.y);
    EXPECT_LT(arrow.end().y, digit.end().y);
    // Text measures with the fallback's advance.
    EXPECT_GT(f->get_string_size("→", size).x, 0.0f);
    // A chain that loops is refused.
    EXPECT_FALSE(f->add_fallback(f));
    EXPECT_FALSE(f->get_fallbacks().front()->add_fallback(f));
    EXPECT_FALSE(f->add_fallback(nullptr));
}

namespace {

class Label2D : public Node2D {
  public:
    std::string text;
    int outline = 6;
    FontRef face = font();

  protected:
    void _draw() override {
        draw_string_outlined(face, {6, 40}, text, HorizontalAlignment::LEFT, -1, 32,
                             Color::from_rgba8(255, 255, 255), outline, Color::from_rgba8(0, 0, 255));
    }
};

class TextGl : public test::GlCanvasTest {};

}  // namespace

TEST_F(TextGl, OutlinedTextHasOpaquePixelsInTheOutlineColour) {
    ASSERT_TRUE(font());
    auto* view = root()->make_child<SubViewport>();
    view->set_size({120, 56});
    view->set_transparent_background(true);
    view->set_update_mode(SubViewport::UpdateMode::ALWAYS);
    auto* label = view->make_child<Label2D>();
    label->text = "Жук";
    frame();
    auto count = [](const Image& img, uint32_t rgba) {
        int n = 0;
        for (int y = 0; y < img.get_height(); ++y)
            for (int x = 0; x < img.get_width(); ++x)
                n += img.get_pixel(x, y).to_rgba32() == rgba;
        return n;
    };
    Image out = view->get_image();
    const int outline = count(out, 0x0000ffffu), fill = count(out, 0xffffffffu);
    EXPECT_GT(outline, 150);
    EXPECT_GT(fill, 100);
    // The outline surrounds the letters: the leftmost and topmost covered pixels are outline, not fill.
    for (int x = 0; x < out.get_width(); ++x) {
        bool any = false;
        for (int y = 0; y < out.get_height() && !any; ++y)
            any = out.get_pixel(x, y).a > 0;
        if (!any) continue;
        for (int y = 0; y < out.get_height(); ++y)
            EXPECT_NE(out.get_pixel(x, y).to_rgba32(), 0xffffffffu) << x;
        break;
    }
    // Without an outline not one pixel has the outline colour.
    label->outline = 0;
    label->queue_redraw();
    frame();
    EXPECT_EQ(count(view->get_image(), 0x0000ffffu), 0);

    // Symbols from the fallback font get the same outline, on the same baseline.
    label->text = "0 → ▾";
    label->outline = 6;
    label->queue_redraw();
    frame();
    out = view->get_image();
    test::save_picture(out, "symbols");
    EXPECT_GT(count(out, 0x0000ffffu), 300);
    EXPECT_GT(count(out, 0xffffffffu), 100);
}
