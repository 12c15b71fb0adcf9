#pragma once
// The settings overlay: edits the settings store for all modes and, per mode, the overrides of the
// values a mode may change. Every change goes through the store at once; the panel keeps no value
// of its own. A screen-space layer above the platform buttons; closes by "Готово" or the cancel
// action (an open picker list takes the cancel first).
#include <array>
#include <memory>

#include "engine/core/signal.h"
#include "engine/render/canvas_layer.h"
#include "game/shell/screens/settings_form.h"

namespace qrv {
class Button;
class CheckBox;
class CheckButton;
class Control;
class HSlider;
class Label;
class OptionButton;
class PanelContainer;
class BoxContainer;
class InputEvent;
}  // namespace qrv

namespace qrv::shell {

class SettingsPanel : public CanvasLayer {
  public:
    static constexpr int LAYER = 20;
    static constexpr Color SHADE = Color::from_rgba8(0x0a, 0x12, 0x15, 0xb8);
    static constexpr float MAX_WIDTH = 540.0f;
    static constexpr float MAX_HEIGHT = 470.0f;

    explicit SettingsPanel(Settings& store);
    ~SettingsPanel() override;

    Signal<> closed;

    // Shows the store's values in the current scope.
    void refresh();
    // Hides, emits closed once and removes itself.
    void close();
    bool is_closed() const { return closed_; }

    // Looking in (tests, screenshots).
    SettingsForm& form() { return form_; }
    OptionButton* scope_picker() const { return scope_; }
    CheckButton* camera_switch() const { return camera_; }
    HSlider* sharpness_slider() const { return sharpness_; }
    Label* sharpness_label() const { return sharpness_text_; }
    OptionButton* animation_picker() const { return animation_; }
    OptionButton* facing_picker() const { return facing_; }
    CheckBox* override_box(int i) const { return overrides_[size_t(i)]; }
    CheckButton* fps_switch() const { return fps_; }
    HSlider* volume_slider() const { return volume_; }
    OptionButton* headgear_picker() const { return headgear_; }
    Button* reset_button() const { return reset_; }
    Button* done_button() const { return done_; }
    Label* error_line() const { return error_; }
    Control* global_group() const { return global_group_; }
    PanelContainer* panel() const { return panel_; }

  protected:
    void _ready() override;
    void _input(InputEvent& event) override;

  private:
    void build();
    void fit_to_view();
    bool any_list_open() const;
    // Brings the focus back inside when it moved to a control outside the panel.
    void keep_focus(Control* control);

    SettingsForm form_;
    bool built_ = false;
    bool closed_ = false;
    bool refreshing_ = false;
    Control* shade_ = nullptr;
    PanelContainer* panel_ = nullptr;
    OptionButton* scope_ = nullptr;
    CheckButton* camera_ = nullptr;
    HSlider* sharpness_ = nullptr;
    Label* sharpness_text_ = nullptr;
    OptionButton* animation_ = nullptr;
    OptionButton* facing_ = nullptr;
    std::array<CheckBox*, 4> overrides_{};
    CheckButton* fps_ = nullptr;
    HSlider* volume_ = nullptr;
    Label* volume_text_ = nullptr;
    OptionButton* headgear_ = nullptr;
    Button* reset_ = nullptr;
    Button* done_ = nullptr;
    Label* error_ = nullptr;
    Control* global_group_ = nullptr;
    ObjectId last_focus_;
};

}  // namespace qrv::shell
