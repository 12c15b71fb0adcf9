#pragma once
// A value shown as a filled bar (`background`, `fill`), with the percentage as text when asked.
#include <string>

#include "engine/ui/range.h"

namespace qrv {

class ProgressBar : public Range {
  public:
    enum class FillMode : uint8_t { BEGIN_TO_END, END_TO_BEGIN, TOP_TO_BOTTOM, BOTTOM_TO_TOP };

    explicit ProgressBar(std::string name = {});
    std::string_view get_class() const override { return "ProgressBar"; }
    std::span<const std::string_view> get_theme_type_chain() const override;

    void set_show_percentage(bool show);
    bool is_percentage_shown() const { return show_percentage_; }
    void set_fill_mode(FillMode mode);
    FillMode get_fill_mode() const { return fill_mode_; }
    // The rectangle the fill covers now (local).
    Rect2 get_fill_rect() const;

    Vector2 get_minimum_size() const override;

  protected:
    void _draw() override;

  private:
    bool show_percentage_ = true;
    FillMode fill_mode_ = FillMode::BEGIN_TO_END;
};

}  // namespace qrv
