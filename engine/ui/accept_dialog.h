#pragma once
// A modal message: a text, room for more content, and an OK button, centred in the view. It stays
// open when the pointer presses outside it; "ui_cancel" cancels it. OK closes it and then emits
// confirmed (so a handler may free the dialog); cancelling closes it and emits canceled. The OK button has
// the focus when it opens, so Enter confirms. Theme: the `panel` style of AcceptDialog, `separation`,
// `buttons_separation`.
#include <string>

#include "engine/core/signal.h"
#include "engine/ui/popup.h"

namespace qrv {

class Button;
class HBoxContainer;
class Label;
class PanelContainer;
class VBoxContainer;

class AcceptDialog : public Popup {
  public:
    static constexpr float BUTTON_MIN_WIDTH = 88.0f;
    static constexpr float WRAP_WIDTH = 380.0f;

    explicit AcceptDialog(std::string name = {});
    std::string_view get_class() const override { return "AcceptDialog"; }
    std::span<const std::string_view> get_theme_type_chain() const override;

    void set_text(std::string text);
    const std::string& get_text() const;
    // Long texts wrap at a comfortable width.
    void set_autowrap(bool wrap);
    void set_ok_button_text(std::string text);
    Button* get_ok_button() const { return ok_; }
    Label* get_label() const { return label_; }
    // Where extra controls go, between the text and the buttons.
    VBoxContainer* get_content_box() const { return content_; }
    HBoxContainer* get_button_box() const { return buttons_; }
    // Adds a button after the others; pressing it emits custom_action with `action`.
    Button* add_button(std::string text, std::string action);
    void set_hide_on_ok(bool hide) { hide_on_ok_ = hide; }

    void cancel_requested() override;
    Vector2 get_minimum_size() const override;

    Signal<> confirmed;
    Signal<> canceled;
    Signal<const std::string&> custom_action;

  protected:
    void _popped_up() override;
    void _child_layout_changed() override;

  private:
    PanelContainer* panel_ = nullptr;
    VBoxContainer* content_ = nullptr;
    HBoxContainer* buttons_ = nullptr;
    Label* label_ = nullptr;
    Button* ok_ = nullptr;
    bool hide_on_ok_ = true;
};

}  // namespace qrv
