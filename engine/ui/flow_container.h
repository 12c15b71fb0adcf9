#pragma once
// Children in rows that wrap when the next child does not fit (or, vertical, in columns that wrap
// at the bottom), `h_separation` / `v_separation` apart. Within a line, children that expand along
// it share its free space; the others keep their minimum size, and children that fill across take
// the line's height. Its minimum size is the widest child across and the wrapped lines along.
#include <string>

#include "engine/ui/container.h"

namespace qrv {

class FlowContainer : public Container {
  public:
    enum class AlignmentMode : uint8_t { BEGIN, CENTER, END };

    explicit FlowContainer(bool vertical = false, std::string name = {});
    std::string_view get_class() const override { return vertical_ ? "VFlowContainer" : "HFlowContainer"; }
    std::span<const std::string_view> get_theme_type_chain() const override;

    bool is_vertical() const { return vertical_; }
    void set_alignment(AlignmentMode alignment);
    AlignmentMode get_alignment() const { return alignment_; }
    int32_t get_line_count() const { return line_count_; }

    Vector2 get_minimum_size() const override;

  protected:
    void _sort_children() override;

  private:
    bool vertical_;
    AlignmentMode alignment_ = AlignmentMode::BEGIN;
    float cached_extent_ = 0.0f;  // total size of the lines along the wrapping axis
    int32_t line_count_ = 0;
};

}  // namespace qrv
