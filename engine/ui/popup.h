#pragma once
// A control that shows on demand above the screens: a drop-down list, a menu, a dialog. While one
// is open it takes the pointer and the keys: a press outside closes it (unless it is exclusive, as
// dialogs are), "ui_cancel" closes it first of all, and the keyboard focus comes back to where it
// was when it closes. Put pop-ups in a layer of their own (Control::add_overlay_child) so no
// clipping ancestor cuts them; their rectangles are then in the view's logical pixels.
#include <string>

#include "engine/core/signal.h"
#include "engine/ui/control.h"

namespace qrv {

class Popup : public Control {
  public:
    Popup();
    explicit Popup(std::string name);
    ~Popup() override;
    std::string_view get_class() const override { return "Popup"; }

    // Opens at `screen_rect` (in the view's logical pixels); a size of zero keeps the minimum
    // size. The rectangle is moved inside the view when it would stick out.
    void popup(const Rect2& screen_rect = {});
    // Opens centred in the view, at least `min_size` large.
    void popup_centered(Vector2 min_size = {});
    bool is_open() const { return open_; }
    // An exclusive pop-up stays open when the pointer presses outside it (the press is still used up).
    void set_exclusive(bool exclusive) { exclusive_ = exclusive; }
    bool is_exclusive() const { return exclusive_; }

    // What "ui_cancel" or a press outside does; closes by default.
    virtual void cancel_requested() { hide(); }

    Signal<> about_to_popup;
    Signal<> popup_hide;

  protected:
    // Called just before showing: a pop-up fills itself here (sizes).
    virtual void _about_to_popup() {}
    // Called once shown: takes the keyboard focus (itself when it can, by default).
    virtual void _popped_up();
    // The topmost open pop-up takes "ui_cancel" already in the early input stage, before the
    // screen around it (which comes earlier in tree order) can.
    void _input(InputEvent& event) override;

  private:
    friend class Gui;
    void on_shown_or_hidden();

    ObjectId previous_focus_;
    bool open_ = false;
    bool exclusive_ = false;
};

}  // namespace qrv
