/*
 * Builds a centred panel with the title, the given lines, a note and a leave button. Where leaving
 * leads is not decided here: the button runs the callback handed to the constructor.
 */
#include "game/shell/placeholder_card.h"

#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/center_container.h"
#include "engine/ui/label.h"
#include "engine/ui/panel_container.h"
#include "game/shell/project_theme.h"

namespace qrv::shell {

PlaceholderCard::PlaceholderCard(std::string title, std::vector<std::string> lines,
                                 std::function<void()> leave)
    : Control("PlaceholderCard"),
      title_(std::move(title)),
      lines_(std::move(lines)),
      leave_(std::move(leave)) {}

void PlaceholderCard::_ready() {
    // A second _ready() would otherwise add another panel and another button connection.
    if (built_) return;
    built_ = true;
    ProjectTheme::dress_page(*this);
    auto* center = add_child(std::make_unique<CenterContainer>("Center"));
    center->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    // The container covers the whole page, so it must not catch the mouse itself.
    center->set_mouse_filter(MouseFilter::IGNORE);
    auto* panel = center->add_child(std::make_unique<PanelContainer>("Panel"));
    // Only the width has a minimum; the height follows the number of lines.
    panel->set_custom_minimum_size({420, 0});
    auto* box = panel->add_child(std::make_unique<BoxContainer>(true, "Box"));
    box->add_theme_constant_override("separation", 10);
    auto* title = box->add_child(std::make_unique<Label>(title_));
    title->set_theme_type_variation("TitleLabel");
    for (const std::string& line : lines_) {
        auto* label = box->add_child(std::make_unique<Label>(line));
        label->add_theme_font_size_override("font_size", 16);
    }
    auto* hint = box->add_child(std::make_unique<Label>("Эта сцена ещё строится."));
    hint->add_theme_color_override("font_color", ProjectTheme::MUTED);
    hint->add_theme_font_size_override("font_size", 14);
    auto* leave = box->add_child(std::make_unique<Button>("Выйти (Esc)"));
    leave->set_name("Leave");
    leave->set_custom_minimum_size({180, 44});
    leave->set_h_size_flags(SIZE_SHRINK_BEGIN);
    leave->set_default_cursor_shape(CursorShape::POINTING_HAND);
    leave->pressed.connect(this, [this] {
        // Calling an empty std::function throws, so a card made without a callback has a button
        // that does nothing.
        if (leave_) leave_();
    });
    // With the focus here, the button can be pressed from the keyboard straight away.
    leave->grab_focus();
}

}  // namespace qrv::shell
