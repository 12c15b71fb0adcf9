#pragma once
// Children in one row (HBoxContainer) or one column (VBoxContainer), `separation` apart (theme
// constant). Children with the EXPAND flag on the main axis share the free space by their stretch
// ratios; a child whose share would be below its minimum keeps its minimum and drops out of the
// sharing. Without expanding children the alignment places the group. Positions are whole pixels.
#include <string>

#include "engine/ui/container.h"

namespace qrv {

class BoxContainer : public Container {
  public:
    enum class AlignmentMode : uint8_t { BEGIN, CENTER, END };

    explicit BoxContainer(bool vertical = false, std::string name = {});
    std::string_view get_class() const override { return vertical_ ? "VBoxContainer" : "HBoxContainer"; }
    std::span<const std::string_view> get_theme_type_chain() const override;

    bool is_vertical() const { return vertical_; }
    void set_alignment(AlignmentMode alignment);
    AlignmentMode get_alignment() const { return alignment_; }
    // Adds an empty control that takes a share of the free space (a spring between children).
    Control* add_spacer(bool begin = false);

    Vector2 get_minimum_size() const override;

  protected:
    void _sort_children() override;

  private:
    bool vertical_;
    AlignmentMode alignment_ = AlignmentMode::BEGIN;
};

}  // namespace qrv
