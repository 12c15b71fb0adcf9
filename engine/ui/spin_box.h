#pragma once
// A number field: a line edit showing the value (with an optional prefix and suffix) and up/down
// arrows on its right. Typed text is read when submitted or when the field loses the focus (or on
// every change, when asked); text that is no finite number puts the old value back. Up/Down keys
// and the wheel step the value.
#include <string>

#include "engine/ui/range.h"

namespace qrv {

class LineEdit;

class SpinBox : public Range {
  public:
    explicit SpinBox(std::string name = {});
    std::string_view get_class() const override { return "SpinBox"; }
    std::span<const std::string_view> get_theme_type_chain() const override;

    LineEdit* get_line_edit() const { return edit_; }
    void set_prefix(std::string prefix);
    void set_suffix(std::string suffix);
    void set_editable(bool editable);
    bool is_editable() const { return editable_; }
    void set_update_on_text_changed(bool on) { update_on_text_changed_ = on; }
    // Reads the field's text now; false when a handler of the change freed the spin box.
    bool apply();
    // The value as the field shows it (decimals from the step).
    std::string format_value() const;

    Vector2 get_minimum_size() const override;

  protected:
    void _value_changed(double value) override;
    void _gui_input(InputEvent& event) override;
    void _draw() override;
    void _notification(int what) override;
    // Its field's size is part of its own.
    void _child_layout_changed() override { update_minimum_size(); }

  private:
    void refresh_text();
    // Reads the field, then moves the value by `steps` steps.
    void step_by(double steps);
    bool parse(const std::string& text, double& out) const;
    float buttons_width() const;

    LineEdit* edit_ = nullptr;
    std::string prefix_, suffix_;
    bool editable_ = true;
    bool update_on_text_changed_ = false;
};

}  // namespace qrv
