// Value controls, text entry, pictures and dialogs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/utf8.h"
#include "engine/render/image_texture.h"
#include "engine/ui/button.h"
#include "engine/ui/check_button.h"
#include "engine/ui/confirmation_dialog.h"
#include "engine/ui/h_slider.h"
#include "engine/ui/item_list.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/progress_bar.h"
#include "engine/ui/scroll_bar.h"
#include "engine/ui/spin_box.h"
#include "engine/ui/texture_rect.h"
#include "ui_fixture.h"

using namespace qrv;

TEST(Range, StepsLimitsExponentialRatiosAndBadNumbers) {
    Range r;
    r.set_range(0, 100, 5);
    std::vector<double> seen;
    r.value_changed.connect([&](double v) { seen.push_back(v); });
    // Values snap to the nearest step of 5: 42 goes down to 40 and 43 up to 45.
    r.set_value(42);
    EXPECT_EQ(r.get_value(), 40.0);
    r.set_value(43);
    EXPECT_EQ(r.get_value(), 45.0);
    r.set_value(1000);
    EXPECT_EQ(r.get_value(), 100.0);
    // NaN and infinity are refused, not clamped: minus infinity would otherwise have given 0.
    // Neither emits a signal, as the list below shows.
    r.set_value(std::nan(""));
    r.set_value(-std::numeric_limits<double>::infinity());
    EXPECT_EQ(r.get_value(), 100.0);
    EXPECT_EQ(seen, (std::vector<double>{40, 45, 100}));
    r.set_value_no_signal(10);
    EXPECT_EQ(r.get_value(), 10.0);
    EXPECT_EQ(seen.size(), 3u);
    // Bounds set quietly keep the value inside without a signal.
    r.set_value(90);
    seen.clear();
    // 90 is outside the new bounds and is pulled to 72. The last argument keeps that change
    // silent.
    r.set_range(-32, 72, 1, false);
    EXPECT_EQ(r.get_value(), 72.0);
    EXPECT_TRUE(seen.empty());
    // A maximum below the minimum is raised to it.
    r.set_min(0);
    // The range shrinks to the single point 0, and the value follows it.
    r.set_max(-5);
    EXPECT_EQ(r.get_max(), 0.0);
    EXPECT_EQ(r.get_value(), 0.0);

    // A zoom from 1 to 48: the middle of the track is the geometric middle.
    Range zoom;
    // A step of 0 turns snapping off, so the exact ratios can be compared.
    zoom.set_range(1, 48, 0);
    zoom.set_exp_ratio(true);
    // The exponential ratio is linear in the logarithm: half of log2(48) is the logarithm of about
    // 6.93, where a linear track would give 24.5.
    zoom.set_as_ratio(0.5);
    EXPECT_NEAR(zoom.get_value(), std::sqrt(48.0), 1e-9);
    EXPECT_NEAR(zoom.get_as_ratio(), 0.5, 1e-9);
    zoom.set_value(5);
    EXPECT_NEAR(zoom.get_as_ratio(), std::log2(5.0) / std::log2(48.0), 1e-9);
    // An exponential range that cannot be one (a negative minimum) stays linear.
    Range odd;
    odd.set_range(-10, 10, 0);
    odd.set_exp_ratio(true);
    // Linear again: -10 + 0.25 * 20 = -5.
    odd.set_as_ratio(0.25);
    EXPECT_EQ(odd.get_value(), -5.0);
}

TEST(Slider, PointerKeysAndWheel) {
    test::UiTree ui;
    auto* s = ui.add<HSlider>();
    s->set_range(0, 100, 5);
    s->set_size({216, 20});  // a 200-pixel track between the grabber's half-widths
    const float g = float(s->get_theme_constant("grabber_size"));
    // The pixel positions below are worked out for this grabber size, so the test stops here if
    // the theme changes it.
    ASSERT_EQ(g, 16.0f);
    // The track starts half a grabber in, at x = 8, so 100 pixels further is half of its 200.
    ui.press({8 + 100, 10});
    EXPECT_EQ(s->get_value(), 50.0);
    EXPECT_TRUE(s->is_dragging());
    // 151 of 200 pixels is 75.5, which snaps to 75.
    ui.move({8 + 151, 10});
    EXPECT_EQ(s->get_value(), 75.0);
    ui.release({8 + 151, 10});
    EXPECT_FALSE(s->is_dragging());
    // Keys go to the control with the focus. One press moves the value by one step of 5.
    s->grab_focus();
    ui.key(Key::RIGHT);
    EXPECT_EQ(s->get_value(), 80.0);
    ui.key(Key::LEFT);
    ui.key(Key::LEFT);
    EXPECT_EQ(s->get_value(), 70.0);
    ui.wheel({50, 10}, MouseButton::WHEEL_UP);
    EXPECT_EQ(s->get_value(), 75.0);
    // Not scrollable: the wheel goes past it to the game.
    s->set_scrollable(false);
    // The result tells whether the interface used the event, so false lets the caller pass it on.
    EXPECT_FALSE(ui.wheel({50, 10}, MouseButton::WHEEL_UP));
    EXPECT_EQ(s->get_value(), 75.0);
    s->set_editable(false);
    // This spot is the start of the track, so an editable slider would have jumped to 0.
    ui.press({8, 10});
    EXPECT_EQ(s->get_value(), 75.0);
}

TEST(SpinBox, ReadsTypedNumbersAndRefusesTheRest) {
    test::UiTree ui;
    auto* spin = ui.add<SpinBox>();
    spin->set_range(-32, 64, 1);
    spin->set_custom_minimum_size({68, 0});
    std::vector<double> seen;
    spin->value_changed.connect([&](double v) { seen.push_back(v); });
    LineEdit* field = spin->get_line_edit();
    EXPECT_EQ(field->get_text(), "0");
    struct Typed {
        const char* text;
        double value;
    };
    // The rows share one box, so a refused text leaves the 3 from the row before it. 1000 is
    // clamped to 64, -7.6 rounds to -8, a comma works as the decimal sign, and 1e400 is too large
    // for a double.
    const Typed cases[] = {{"12", 12}, {"1000", 64}, {"-7.6", -8}, {"3,4", 3},
                           {"abc", 3}, {"nan", 3},   {"1e400", 3}, {"  5 ", 5}};
    for (const Typed& t : cases) {
        SCOPED_TRACE(t.text);
        field->set_text(t.text);
        spin->apply();
        EXPECT_EQ(spin->get_value(), t.value);
        // The field is rewritten from the value even after a refused text, so it never keeps
        // showing what was not accepted.
        EXPECT_EQ(field->get_text(), spin->format_value());
    }
    // Five signals for eight texts: the refused ones emit nothing.
    EXPECT_EQ(seen, (std::vector<double>{12, 64, -8, 3, 5}));
    // Steps decide the decimals shown.
    spin->set_range(-128, 128, 0.25);
    // A step of 0.25 needs two decimals, hence "1.50".
    spin->set_value(1.5);
    EXPECT_EQ(field->get_text(), "1.50");
    // Up and Down step it while typing.
    field->grab_focus();
    // The key is pressed while the inner field has the focus, yet it moves the box by one step.
    ui.key(Key::UP);
    EXPECT_EQ(spin->get_value(), 1.75);
}

TEST(LineEdit, TypingEditingLimitsAndSubmit) {
    test::UiTree ui;
    auto* edit = ui.add<LineEdit>();
    edit->set_size({200, 30});
    // The limit counts characters, not bytes: a Cyrillic letter takes two bytes in UTF-8, so a
    // byte limit of 8 would cut the text below after four letters.
    edit->set_max_length(8);
    std::vector<std::string> changes, submits;
    edit->text_changed.connect([&](const std::string& t) { changes.push_back(t); });
    edit->text_submitted.connect([&](const std::string& t) { submits.push_back(t); });
    edit->grab_focus();
    for (uint32_t c : utf8::decode("Лобби 1"))
        EXPECT_TRUE(ui.type(c));
    EXPECT_EQ(edit->get_text(), "Лобби 1");
    // Leaves six characters with the caret at the end. Two steps left put it at column 4, where
    // the X goes in.
    EXPECT_TRUE(ui.key(Key::BACKSPACE));
    ui.key(Key::LEFT);
    ui.key(Key::LEFT);
    ui.type(U'X');
    EXPECT_EQ(edit->get_text(), "ЛоббXи ");
    ui.key(Key::HOME);
    ui.key(Key::DEL);
    EXPECT_EQ(edit->get_text(), "оббXи ");
    // The limit holds for typing and for text set from code; control characters never get in.
    for (uint32_t c : {U'a', U'b', U'c', U'd'})
        ui.type(c);
    // Six characters were left, so just a and b fit before the limit of 8. They land in front
    // because the caret was still at the start.
    EXPECT_EQ(edit->get_text(), "abоббXи ");
    // The line break is removed first, then the text is cut: six letters of the first word and two
    // of the next.
    edit->set_text("первая\nвторая строка");
    EXPECT_EQ(edit->get_text(), "перваявт");
    EXPECT_TRUE(ui.key(Key::ENTER));
    EXPECT_EQ(submits, std::vector<std::string>{"перваявт"});
    EXPECT_EQ(changes.back(), "abоббXи ");  // set_text emits nothing
    // Shift+arrows select; typing replaces the selection.
    edit->set_caret_column(0);
    ui.key(Key::RIGHT, KEY_MASK_SHIFT);
    ui.key(Key::RIGHT, KEY_MASK_SHIFT);
    EXPECT_EQ(edit->get_selected_text(), "пе");
    // Replacing two selected letters with one brings the text from 8 characters to 7, so the limit
    // does not block it.
    ui.type(U'Я');
    EXPECT_EQ(edit->get_text(), "Ярваявт");
    edit->set_editable(false);
    ui.type(U'z');
    EXPECT_EQ(edit->get_text(), "Ярваявт");
    // Tab is not the field's: the focus moves on.
    auto* next = ui.add<Button>("Готово");
    // Pressing Tab in the field must move the focus here even though the field can no longer be
    // edited.
    next->set_position({0, 100});
    EXPECT_TRUE(ui.key(Key::TAB));
    EXPECT_TRUE(next->has_focus());
}

TEST(Pictures, TextureRectStretchModesAndProgressFill) {
    test::UiTree ui;
    Image img(40, 20, Image::Format::RGBA8);
    auto tex = ImageTexture::create_from_image(img);
    auto* pic = ui.add<TextureRect>();
    pic->set_texture(tex);
    // By default the picture's size is the minimum. IGNORE_SIZE lifts that, so the control's size
    // is then free of the texture.
    EXPECT_EQ(pic->get_combined_minimum_size(), Vector2(40, 20));
    pic->set_expand_mode(TextureRect::ExpandMode::IGNORE_SIZE);
    pic->set_size({100, 100});
    struct StretchCase {
        TextureRect::StretchMode mode;
        Rect2 dest, source;
    };
    using S = TextureRect::StretchMode;
    // Worked out for a 40 × 20 picture in a 100 × 100 box. Centring leaves margins of 30 and 40.
    // Keeping the aspect scales by 2.5 to 100 × 50. Covering scales by 5, so only 20 × 20 of the
    // source fits, cut from the middle at x = 10. Tiling asks for a source as large as the box, so
    // the picture repeats.
    const StretchCase cases[] = {
        {S::SCALE, {0, 0, 100, 100}, {0, 0, 40, 20}},
        {S::TILE, {0, 0, 100, 100}, {0, 0, 100, 100}},
        {S::KEEP, {0, 0, 40, 20}, {0, 0, 40, 20}},
        {S::KEEP_CENTERED, {30, 40, 40, 20}, {0, 0, 40, 20}},
        {S::KEEP_ASPECT, {0, 0, 100, 50}, {0, 0, 40, 20}},
        {S::KEEP_ASPECT_CENTERED, {0, 25, 100, 50}, {0, 0, 40, 20}},
        {S::KEEP_ASPECT_COVERED, {0, 0, 100, 100}, {10, 0, 20, 20}},
    };
    for (const StretchCase& c : cases) {
        pic->set_stretch_mode(c.mode);
        Rect2 dest, source;
        pic->get_draw_rects(dest, source);
        EXPECT_EQ(dest, c.dest) << int(c.mode);
        EXPECT_EQ(source, c.source) << int(c.mode);
    }

    // A list row's icon is scaled down to its box width, keeping its shape.
    auto* row = ui.add<Button>();
    Image wide(76, 44, Image::Format::RGBA8);
    row->set_icon(ImageTexture::create_from_image(wide));
    // The minimum size includes the margins of the theme's box, so they are added to the icon's
    // size in both checks.
    const Vector2 margins = row->get_theme_stylebox("normal")->get_minimum_size();
    EXPECT_EQ(row->get_combined_minimum_size().x, 76.0f + margins.x);
    row->add_theme_constant_override("icon_max_width", 38);
    // The width limit halves the icon from 76 to 38, and the height follows from 44 to 22.
    EXPECT_EQ(row->get_combined_minimum_size(), Vector2(38, 22) + margins);

    auto* bar = ui.add<ProgressBar>();
    bar->set_range(0, 1, 0);
    bar->set_show_percentage(false);
    bar->set_custom_minimum_size({252, 8});
    bar->set_value(0.25);
    // A quarter of the 252 pixels is 63. Filled from the other end, the same part starts at 252 -
    // 63 = 189.
    EXPECT_EQ(bar->get_fill_rect(), Rect2(0, 0, 63, 8));
    bar->set_fill_mode(ProgressBar::FillMode::END_TO_BEGIN);
    EXPECT_EQ(bar->get_fill_rect(), Rect2(189, 0, 63, 8));
}

TEST(Dialogs, ConfirmationByKeysAndButtons) {
    test::UiTree ui;
    auto* dialog = ui.screen->add_overlay_child(std::make_unique<ConfirmationDialog>());
    dialog->set_text("Вернуться к разделам? Несохранённые правки будут потеряны.");
    int confirmed = 0, canceled = 0;
    dialog->confirmed.connect([&] { ++confirmed; });
    dialog->canceled.connect([&] { ++canceled; });
    Button* behind = ui.add<Button>("Сохранить");
    int behind_pressed = 0;
    behind->pressed.connect([&] { ++behind_pressed; });
    // The rectangles used for clicks come from the layout, so it has to run after controls are
    // added or the dialog opens.
    ui.layout();

    dialog->popup_centered({300, 0});
    ui.layout();
    const Rect2 r = dialog->get_screen_rect();
    EXPECT_NEAR(r.get_center().x, 480.0f, 1.0f);
    EXPECT_NEAR(r.get_center().y, 270.0f, 1.0f);
    // The focus starts on the OK button, which is why Enter confirms without any Tab presses later
    // on.
    EXPECT_TRUE(dialog->get_ok_button()->has_focus());
    // It is modal: a press outside changes nothing and stays with the dialog.
    EXPECT_TRUE(ui.click(behind->get_screen_rect().get_center()));
    EXPECT_EQ(behind_pressed, 0);
    EXPECT_TRUE(dialog->is_open());
    ui.key(Key::ESCAPE);
    EXPECT_FALSE(dialog->is_open());
    EXPECT_EQ(canceled, 1);

    // The same dialog is opened again: closing it does not use it up, and its counters go on from
    // the earlier round.
    dialog->popup_centered();
    ui.key(Key::ENTER);
    EXPECT_EQ(confirmed, 1);
    EXPECT_FALSE(dialog->is_open());

    dialog->popup_centered();
    ui.layout();
    ui.click(dialog->get_cancel_button()->get_screen_rect().get_center());
    EXPECT_EQ(canceled, 2);
    // Cancelling by the button must not confirm too: the count is still the one from Enter.
    EXPECT_EQ(confirmed, 1);
}

TEST(Switches, CheckButtonTogglesAndGrowsForItsSwitch) {
    test::UiTree ui;
    auto* sw = ui.add<CheckButton>("Показывать FPS");
    // Has the same text and theme defaults but no switch, so the difference in width is the room
    // taken by the switch.
    Button plain("Показывать FPS");
    EXPECT_GT(sw->get_combined_minimum_size().x, plain.get_combined_minimum_size().x);
    std::vector<bool> seen;
    sw->toggled.connect([&](bool on) { seen.push_back(on); });
    ui.click({5, 5});
    ui.click({5, 5});
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST(ItemList, ChoosesByPointerAndKeysKeepsTheChoiceInViewAndFitsIcons) {
    test::UiTree ui;
    auto* list = ui.add<ItemList>();
    list->add_theme_constant_override("v_separation", 4);
    // A box of 22 plus the spacing of 4 gives the minimum row height of 26 checked below.
    list->set_fixed_icon_size({38, 22});
    Image wide(76, 22, Image::Format::RGBA8);
    auto icon = ImageTexture::create_from_image(wide);
    for (int i = 0; i < 15; ++i) {
        // One row alone has the icon, so its texture identifies a single picture in the draw list.
        list->add_item("Кость " + std::to_string(i), i == 0 ? icon : nullptr);
        list->set_item_tooltip(i, "Подсказка " + std::to_string(i));
    }
    list->set_item_disabled(2, true);
    // Fifteen rows of at least 26 pixels need 390 or more, so a height of 120 forces the scroll
    // bar to appear.
    list->set_size({200, 120});
    std::vector<int32_t> chosen;
    list->item_selected.connect([&](int32_t i) { chosen.push_back(i); });
    // Rows are as tall as the icon box (above the font's line) plus the spacing.
    const float row = list->get_item_rect(1).position.y - list->get_item_rect(0).position.y;
    EXPECT_GE(row, 26.0f);
    ASSERT_TRUE(list->get_v_scroll_bar()->is_visible());

    // Item rectangles are relative to the list and already include the scrolling, so adding the
    // list's screen position gives a point to click.
    auto row_centre = [&](int32_t i) {
        return list->get_screen_rect().position + list->get_item_rect(i).get_center();
    };
    ui.click(row_centre(1));
    ui.click(row_centre(2));  // disabled: no choice
    EXPECT_EQ(chosen, std::vector<int32_t>{1});
    EXPECT_EQ(list->get_selected(), 1);
    EXPECT_EQ(list->get_tooltip(list->get_item_rect(3).get_center()), "Подсказка 3");

    // The wide icon is fitted into its box keeping its shape: 38 × 11, centred on the row.
    Rect2 icon_rect;
    const CanvasDrawList& drawn = list->get_draw_list();
    for (const CanvasDrawList::Command& c : drawn.commands()) {
        if (c.texture != icon) continue;
        const CanvasVertex& v0 = drawn.vertices()[c.first_vertex];
        // Starts from the first vertex with no size and grows over the others. Growing from an
        // empty rectangle at the origin would include the point (0, 0) and give a wrong size.
        icon_rect = {v0.x, v0.y, 0, 0};
        for (uint32_t k = 0; k < c.vertex_count; ++k)
            icon_rect = icon_rect.expand(
                {drawn.vertices()[c.first_vertex + k].x, drawn.vertices()[c.first_vertex + k].y});
    }
    // The smaller of 38 / 76 and 22 / 22 is used for both sides, so 76 × 22 becomes 38 × 11.
    EXPECT_EQ(icon_rect.size, Vector2(38, 11));
    EXPECT_NEAR(icon_rect.get_center().y, list->get_item_rect(0).get_center().y, 1.0f);

    // From code: no signal; brought into view on request.
    list->select(13);
    EXPECT_EQ(chosen.size(), 1u);
    list->ensure_current_is_visible();
    const Rect2 inside = list->get_item_rect(13);
    // The rectangle is relative to the list, so the row is in view when it lies between 0 and the
    // list's height.
    EXPECT_GE(inside.position.y, 0.0f);
    EXPECT_LE(inside.end().y, list->get_size().y);
    EXPECT_EQ(list->get_item_at_position(inside.get_center()), 13);
    // Keys move the choice past disabled rows and stop at the ends, always in view.
    list->grab_focus();
    ui.key(Key::DOWN);
    ui.key(Key::DOWN);
    ui.key(Key::DOWN);  // at the end already
    // Row 13 was selected from code and is missing here. Of the three presses just the first moved
    // the choice, so there is one signal for 14.
    EXPECT_EQ(chosen, (std::vector<int32_t>{1, 14}));
    EXPECT_LE(list->get_item_rect(14).end().y, list->get_size().y);
    list->select(3);
    list->ensure_current_is_visible();
    // Row 2 is disabled, so Up goes from 3 to 1.
    ui.key(Key::UP);
    EXPECT_EQ(list->get_selected(), 1);
    EXPECT_GE(list->get_item_rect(1).position.y, 0.0f);
    // Removing a row above the choice keeps the same row chosen.
    list->remove_item(0);
    // Row 1 was chosen and the row above it is gone, so the index drops to 0 while the text
    // checked next stays the same.
    EXPECT_EQ(list->get_selected(), 0);
    EXPECT_EQ(list->get_item_text(0), "Кость 1");
}
