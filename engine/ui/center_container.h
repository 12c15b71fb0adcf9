#pragma once
// Its children at their minimum size, centred (or centred on its top-left corner).
#include <string>

#include "engine/ui/container.h"

namespace qrv {

class CenterContainer : public Container {
  public:
    explicit CenterContainer(std::string name = {});
    std::string_view get_class() const override { return "CenterContainer"; }
    std::span<const std::string_view> get_theme_type_chain() const override;

    void set_use_top_left(bool top_left);
    bool is_using_top_left() const { return use_top_left_; }

    Vector2 get_minimum_size() const override;

  protected:
    void _sort_children() override;

  private:
    bool use_top_left_ = false;
};

}  // namespace qrv
