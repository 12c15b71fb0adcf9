#pragma once
// Shows part of one content child and scrolls it: by the wheel, by its scroll bars, by a finger
// dragged further than the dead zone (the drag then takes the finger away from the control it
// began on, which lets go without firing), and to bring the focused control into view. On an axis
// whose scrolling is DISABLED the content takes the container's size and the container takes the
// content's minimum; otherwise the content keeps at least its minimum size and the container can
// be as small as one likes. The content is clipped to the container.
#include <string>

#include "engine/ui/container.h"

namespace qrv {

class ScrollBar;

class ScrollContainer : public Container {
  public:
    enum class ScrollMode : uint8_t {
        DISABLED,  // no scrolling on this axis
        AUTO,      // a bar shows when the content is larger
        SHOW_ALWAYS,
        SHOW_NEVER,  // scrolls, but shows no bar
    };

    explicit ScrollContainer(std::string name = {});
    ~ScrollContainer() override;
    std::string_view get_class() const override { return "ScrollContainer"; }
    std::span<const std::string_view> get_theme_type_chain() const override;

    void set_horizontal_scroll_mode(ScrollMode mode);
    ScrollMode get_horizontal_scroll_mode() const { return h_mode_; }
    void set_vertical_scroll_mode(ScrollMode mode);
    ScrollMode get_vertical_scroll_mode() const { return v_mode_; }
    // Offsets of the view into the content, kept inside the content.
    void set_h_scroll(float pixels);
    float get_h_scroll() const;
    void set_v_scroll(float pixels);
    float get_v_scroll() const;
    // Keeps the focused control in view when the focus moves inside the content.
    void set_follow_focus(bool follow) { follow_focus_ = follow; }
    bool is_following_focus() const { return follow_focus_; }
    // How far a finger must move before a drag scrolls (pixels, 0 or more).
    void set_scroll_deadzone(float pixels);
    float get_scroll_deadzone() const { return deadzone_; }
    bool is_drag_scrolling() const { return drag_active_; }
    // Scrolls the least needed to show `control` (a descendant) whole.
    void ensure_control_visible(Control* control);

    ScrollBar* get_v_scroll_bar() const;
    ScrollBar* get_h_scroll_bar() const;
    // The content child (the first ordinary visible control), or null.
    Control* get_content() const;

    Vector2 get_minimum_size() const override;

    Signal<> scroll_started;
    Signal<> scroll_ended;

  protected:
    void _sort_children() override;
    void _draw() override;
    void _gui_input(InputEvent& event) override;
    void _enter_tree() override;
    void _exit_tree() override;

  private:
    void place_content();
    void on_focus_changed(Control* focused);
    Rect2 view_rect() const;  // inside the panel, less the bars

    ScrollBar* v_bar_ = nullptr;
    ScrollBar* h_bar_ = nullptr;
    ScrollMode h_mode_ = ScrollMode::AUTO;
    ScrollMode v_mode_ = ScrollMode::AUTO;
    bool follow_focus_ = false;
    float deadzone_ = 0.0f;
    bool drag_touching_ = false;
    bool drag_active_ = false;
    int drag_index_ = -1;
    Vector2 drag_accum_;
    Vector2 drag_from_scroll_;
    Connection focus_connection_;
    bool placing_ = false;
};

}  // namespace qrv
