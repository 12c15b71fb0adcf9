#pragma once
// Shows the offscreen views that are its children: each view's live picture fills the container's
// rectangle (0, 0, size), drawn with the container's own material, so a shader on the container works
// on the view's picture. With stretch on, the views' buffers take the container's size (divided by the
// shrink factor). The pointer reaches those views through it: Viewport::get_screen_transform of a
// child view maps through this rectangle, so the view's get_mouse_position is in its own pixels.
// A canvas node rather than a control, so it has no layout of its own; the UI toolkit can wrap it.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/render/node2d.h"

namespace qrv {

class SubViewport;

class SubViewportContainer : public Node2D {
  public:
    SubViewportContainer();
    explicit SubViewportContainer(std::string name);
    std::string_view get_class() const override { return "SubViewportContainer"; }

    // Components below 0 or not finite are ignored; (0, 0) shows each view at its buffer size.
    void set_size(Vector2 size);
    Vector2 get_size() const { return size_; }
    void set_stretch(bool stretch);
    bool is_stretch_enabled() const { return stretch_; }
    // At least 1.
    void set_stretch_shrink(int32_t shrink);
    int32_t get_stretch_shrink() const { return shrink_; }

    // Where a child view's picture lies in the container's space.
    Rect2 get_display_rect(const SubViewport& view) const;
    // A child view's buffer pixels -> the container's space.
    Transform2D get_view_to_local(const SubViewport& view) const;

    bool set_property(std::string_view name, const Variant& value) override;
    Variant get_property(std::string_view name) const override;

  protected:
    void _draw() override;

  private:
    void fit_views();

    Vector2 size_;
    bool stretch_ = false;
    int32_t shrink_ = 1;
};

}  // namespace qrv
