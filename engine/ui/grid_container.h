#pragma once
// Children in a grid of `columns` columns, filled row by row, `h_separation` and `v_separation`
// apart (theme constants). A column is as wide as its widest child, a row as tall as its tallest;
// columns holding a child that expands horizontally (rows: vertically) share the free space evenly,
// except those whose minimum is larger than an even share.
#include <string>

#include "engine/ui/container.h"

namespace qrv {

class GridContainer : public Container {
  public:
    static constexpr int32_t MAX_COLUMNS = 1024;

    explicit GridContainer(std::string name = {});
    std::string_view get_class() const override { return "GridContainer"; }
    std::span<const std::string_view> get_theme_type_chain() const override;

    // Clamped to 1..MAX_COLUMNS; the children are placed again at once.
    void set_columns(int32_t columns);
    int32_t get_columns() const { return columns_; }

    Vector2 get_minimum_size() const override;

  protected:
    void _sort_children() override;

  private:
    int32_t columns_ = 1;
};

}  // namespace qrv
