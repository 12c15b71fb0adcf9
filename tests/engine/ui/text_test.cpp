// Measuring and cutting text, labels, and the rich text's markup and tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/utf8.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text_label.h"
#include "engine/ui/scroll_bar.h"
#include "engine/ui/text_layout.h"
#include "ui_fixture.h"

using namespace qrv;

namespace {

// Measures text with the same font the controls use and checks cutting, wrapping and layout
// against those widths rather than against fixed glyph sizes. The first two tests call TextLayout
// directly. The label and rich text tests put a control into a UiTree, change it step by step and
// read back its lines, pieces and sizes, so a step starts from the state that the steps before it
// left. The measuring font is loaded once, on first use, and kept until the program ends.
const Font& font() {
    static FontRef f = test::pt_sans();
    return *f;
}

// Compares bytes, which is enough for a UTF-8 tail such as the ellipsis. The size check has to
// come first: the subtraction is unsigned, so a tail longer than the text would wrap to a huge
// offset and compare() would throw.
bool ends_with(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// A trimming mode with the two marks its result must show: an ellipsis at the end, and a cut that
// falls only at the end of a word.
struct TrimCase {
    const char* name;
    TextOverrunBehavior mode;
    bool ellipsis;
    bool whole_words;
};

TEST(TextLayout, CutsToTheWidthByCharacterOrWordWithOrWithoutEllipsis) {
    ASSERT_TRUE(test::pt_sans());
    const std::string text = "Enfield с оптикой и штыком";
    const float full = TextLayout::width(font(), text, 16);
    // Six tenths of the full width forces a cut in every mode and still leaves room for some text
    // before the ellipsis.
    const float width = std::floor(full * 0.6f);
    const TrimCase cases[] = {
        {"by character", TextOverrunBehavior::TRIM_CHAR, false, false},
        {"by word", TextOverrunBehavior::TRIM_WORD, false, true},
        {"by character with ellipsis", TextOverrunBehavior::TRIM_ELLIPSIS, true, false},
        {"by word with ellipsis", TextOverrunBehavior::TRIM_WORD_ELLIPSIS, true, true},
    };
    for (const TrimCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cut = TextLayout::trim(font(), text, width, 16, c.mode);
        EXPECT_LE(TextLayout::width(font(), cut, 16), width);
        EXPECT_LT(cut.size(), text.size());
        EXPECT_EQ(ends_with(cut, TextLayout::ELLIPSIS), c.ellipsis);
        // The ellipsis is no part of the source text, so it is taken off by its byte length before
        // the rest is compared as a prefix.
        const std::string body = c.ellipsis ? cut.substr(0, cut.size() - TextLayout::ELLIPSIS.size()) : cut;
        ASSERT_EQ(text.compare(0, body.size(), body), 0) << "a prefix of the text";
        if (c.whole_words) {
            // The cut falls at a word's end: the original goes on with a space there.
            EXPECT_EQ(text[body.size()], ' ');
        }
    }
    // Fitting text is left alone, and so is every text without trimming.
    EXPECT_EQ(TextLayout::trim(font(), text, full + 1, 16, TextOverrunBehavior::TRIM_ELLIPSIS), text);
    // Without trimming the width has no say: 5 pixels are far too few for this text, yet it comes
    // back whole.
    EXPECT_EQ(TextLayout::trim(font(), text, 5, 16, TextOverrunBehavior::TRIM_NONE), text);
    // Too narrow even for the ellipsis: nothing.
    EXPECT_EQ(TextLayout::trim(font(), text, 1, 16, TextOverrunBehavior::TRIM_ELLIPSIS), "");
    // Cyrillic is cut between characters, never inside one.
    const std::string ru = "Вернуться в главное меню";
    // Steps through 28 widths, from 4 to 193, so that the limit falls at many different places
    // within the letters.
    for (float w = 4; w < 200; w += 7) {
        const std::string cut = TextLayout::trim(font(), ru, w, 16, TextOverrunBehavior::TRIM_CHAR);
        // char_starts gives one entry more than there are characters, the end of the text
        // included, so an empty cut must still give one entry.
        EXPECT_EQ(utf8::decode(cut).size(), TextLayout::char_starts(cut).size() - 1);
        // A Cyrillic letter takes two bytes in UTF-8. A cut between them would leave a broken
        // sequence, which shows up as U+FFFD, the replacement character.
        for (uint32_t cp : utf8::decode(cut))
            EXPECT_NE(cp, 0xFFFDu);
    }
}

TEST(TextLayout, WrapsByWordOrAnywhere) {
    const std::string text = "Испытание Death Run";
    const float w =
        std::max(TextLayout::width(font(), "Испытание", 16), TextLayout::width(font(), "Death Run", 16)) + 2;
    // The width holds the wider of the two expected lines plus 2 pixels, so the break must come
    // after the first word. The space at the break belongs to neither line.
    const std::vector<std::string> words = TextLayout::wrap(font(), text, w, 16, AutowrapMode::WORD);
    EXPECT_EQ(words, (std::vector<std::string>{"Испытание", "Death Run"}));
    const std::vector<std::string> any = TextLayout::wrap(
        font(), "abcdefghij", TextLayout::width(font(), "abcd", 16), 16, AutowrapMode::ARBITRARY);
    // Ten letters in lines about four letters wide need at least three lines, for example 4 + 4 +
    // 2.
    ASSERT_GE(any.size(), 3u);
    std::string joined;
    for (const std::string& l : any) {
        EXPECT_LE(TextLayout::width(font(), l, 16), TextLayout::width(font(), "abcd", 16));
        joined += l;
    }
    // Joined again, the lines give the source exactly: a break inside a word neither drops nor
    // adds a character.
    EXPECT_EQ(joined, "abcdefghij");
    // With wrapping off, line breaks in the text still split it, and the empty line between two of
    // them is kept.
    EXPECT_EQ(TextLayout::wrap(font(), "a\n\nb", 100, 16, AutowrapMode::OFF),
              (std::vector<std::string>{"a", "", "b"}));
}

TEST(Label, EllipsisLineLimitsAndMinimumSizes) {
    test::UiTree ui;
    auto* label = ui.add<Label>("Снайпер · Enfield с оптикой");
    const float natural = label->get_combined_minimum_size().x;
    // Makes sure that the 90 pixels set below are too few for the text, so that the label really
    // has to trim.
    EXPECT_GT(natural, 100.0f);
    label->set_text_overrun_behavior(TextOverrunBehavior::TRIM_ELLIPSIS);
    EXPECT_EQ(label->get_combined_minimum_size().x, 0.0f);  // it may be narrower than its text now
    label->set_size({90, 24});
    ASSERT_EQ(label->get_shown_lines().size(), 1u);
    const std::string shown = label->get_shown_lines()[0];
    EXPECT_TRUE(ends_with(shown, TextLayout::ELLIPSIS));
    EXPECT_LE(TextLayout::width(font(), shown, 16), 90.0f);
    // Widening the label brings the whole text back, so trimming must work from the stored text
    // and not from the line shown before.
    label->set_size({natural + 4, 24});
    EXPECT_EQ(label->get_shown_lines()[0], "Снайпер · Enfield с оптикой");

    // Wrapped, at most two lines: the second ends with an ellipsis as lines were left out.
    label->set_text("Для старта вдвоём нужны по одному игроку с каждой стороны в актуальной версии игры.");
    label->set_autowrap_mode(AutowrapMode::WORD);
    label->set_max_lines_visible(2);
    // The height of 10 is no limit on the lines here: two are still expected, as max_lines_visible
    // sets. The ellipsis mode chosen above is still in force.
    label->set_size({160, 10});
    ASSERT_EQ(label->get_shown_lines().size(), 2u);
    // get_line_count counts the lines of the whole wrapped text, get_shown_lines just those within
    // the limit.
    EXPECT_GT(label->get_line_count(), 2);
    EXPECT_TRUE(ends_with(label->get_shown_lines()[1], TextLayout::ELLIPSIS));
    EXPECT_FALSE(ends_with(label->get_shown_lines()[0], TextLayout::ELLIPSIS));

    // Upper case for both alphabets.
    auto* caps = ui.add<Label>("Тыловая жизнь rear");
    caps->set_uppercase(true);
    EXPECT_EQ(caps->get_shown_lines()[0], "ТЫЛОВАЯ ЖИЗНЬ REAR");
}

TEST(RichText, BoldColourTablesAndUnknownTags) {
    test::UiTree ui;
    auto* rich = ui.add<RichTextLabel>();
    rich->set_size({600, 300});
    rich->set_text(
        "[b]Результаты[/b] на [color=#efcf8f]этом[/color] устройстве\n"
        "[table=3][cell expand=1][b]Бойцов[/b][/cell][cell expand=1][b]FPS[/b][/cell][cell "
        "expand=1]Draw[/cell]"
        "[cell expand=1]10[/cell][cell expand=1]59.8[/cell][cell expand=1]14[/cell][/table]\n"
        "[wave]a[lb]b[rb]");
    // Known tags vanish, cells are joined by tabs and table rows by line breaks. [lb] and [rb]
    // turn into plain brackets, while the unknown [wave] stays as it was written.
    EXPECT_EQ(rich->get_parsed_text(),
              "Результаты на этом устройстве\nБойцов\tFPS\tDraw\n10\t59.8\t14\n[wave]a[b]");
    const auto& pieces = rich->get_pieces();
    // Finds the first piece whose whole text matches, so a word is found only if it forms a piece
    // of its own; null if there is none.
    auto find = [&](const std::string& text) -> const RichTextLabel::Piece* {
        for (const auto& p : pieces)
            if (p.text == text) return &p;
        return nullptr;
    };
    const auto* bold = find("Результаты");
    ASSERT_NE(bold, nullptr);
    EXPECT_TRUE(bold->bold);
    const auto* gold = find("этом");
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->color, Color::html("#efcf8f"));
    // Equal shares: three columns of (600 − 2 × separation) / 3, heads and values aligned.
    const float sep = float(rich->get_theme_constant("table_h_separation"));
    // The share is rounded down to whole pixels. With a separation of 10, 580 / 3 gives 193, and
    // the columns start at 0, 203 and 406.
    const float col = std::floor((600.0f - 2.0f * sep) / 3.0f);
    const auto* fps = find("FPS");
    const auto* value = find("59.8");
    ASSERT_NE(fps, nullptr);
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(fps->bold);
    EXPECT_FALSE(value->bold);
    EXPECT_EQ(fps->position.x, col + sep);
    EXPECT_EQ(value->position.x, fps->position.x);
    EXPECT_GT(value->position.y, fps->position.y);
    EXPECT_EQ(find("14")->position.x, 2.0f * (col + sep));
    // One line of text, two table rows and the line with the unknown tag.
    EXPECT_EQ(rich->get_line_count(), 4);

    // Content taller than the label scrolls; fit_content makes the label as tall instead.
    rich->set_size({600, 30});
    EXPECT_TRUE(rich->get_v_scroll_bar()->is_visible());
    rich->set_fit_content(true);
    EXPECT_FALSE(rich->get_v_scroll_bar()->is_visible());
    EXPECT_EQ(rich->get_combined_minimum_size().y, rich->get_content_height());
    // No set_size call follows the 30 pixels above, so fit_content itself must have raised the
    // height.
    EXPECT_GE(rich->get_size().y, rich->get_content_height());
}
