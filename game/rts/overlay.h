#pragma once
// The RTS screen's full-screen drawing over the world: the selection rectangle while a box is
// dragged, and the minimap in the bottom-right corner with a dot per soldier and the outline of
// what the camera shows. It takes no mouse input.
#include <memory>

#include "engine/core/rect2.h"
#include "engine/core/vector2.h"
#include "engine/render/texture2d.h"
#include "engine/ui/control.h"

namespace qrv::rts {

class rts;

class Overlay : public Control {
  public:
    static constexpr Color BACKING{0.05f, 0.08f, 0.07f, 0.85f};
    static constexpr Color VIEW_LINE{0.92f, 0.94f, 0.86f, 0.9f};
    static constexpr Color BOX_FILL{0.91f, 0.81f, 0.57f, 0.12f};
    static constexpr Color BOX_LINE{0.91f, 0.81f, 0.57f, 0.9f};

    rts* scene = nullptr;
    bool dragging = false;
    Vector2 start;
    Vector2 end;
    // Worked out at every draw; empty before the first.
    Rect2 mini_rect;
    TextureRef map_texture;

    Overlay();
    std::string_view get_class() const override { return "Overlay"; }

    // The minimap's place for a view of `size`.
    static Rect2 minimap_rect(Vector2 size);
    // Where a ground point shows on the minimap.
    Vector2 map_point(Vector2 ground) const;

  protected:
    void _draw() override;
};

}  // namespace qrv::rts
