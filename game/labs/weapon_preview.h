#pragma once
// The weapon lab's pixel preview: a background, and over it the picture canvas with a grid and an
// axis line, the picture drawn texel-sharp in its box (mirrored when asked) and the anchor points as
// rings in their kinds' colours. It clips what it holds, the canvas and the test fire over it, to its
// rectangle. The mouse is reported to the lab, which owns the points: a press, motion, a release.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/render/texture2d.h"
#include "engine/ui/control.h"
#include "game/labs/preview_geometry.h"

namespace qrv::labs {

class WeaponPreview : public Control {
  public:
    static constexpr float PICK_RADIUS = 13.0f;
    static constexpr Color BACKGROUND = Color::from_rgba8(0x12, 0x1d, 0x19);
    static constexpr Color GRID = Color::from_rgba8(0x1f, 0x2e, 0x28);
    static constexpr Color AXIS = Color::from_rgba8(0x3a, 0x4d, 0x41);
    static constexpr Color DISC = Color::from_rgba8(0x0b, 0x11, 0x0f, 0xe0);

    struct Point {
        std::string kind;
        Vector2 at;  // preview pixels
        Color color;
    };

    // The index of the point nearest `pointer` and strictly closer than PICK_RADIUS, ties to the
    // earlier; -1 for none.
    static int nearest_point(const std::vector<Point>& points, Vector2 pointer);

    WeaponPreview();
    std::string_view get_class() const override { return "WeaponPreview"; }

    // Draws everything again after a change of what it shows.
    void refresh();
    // The child the picture and the points are drawn on.
    Control* canvas() const { return canvas_; }

    // What to draw; the lab sets all of it and redraws.
    TextureRef texture;
    PreviewGeometry geometry;
    std::vector<Point> points;
    int chosen = -1;
    bool show_points = true;

    // The lab's handlers, with the pointer in preview pixels; `pressed` answers whether it took the
    // press.
    std::function<bool(Vector2)> pressed;
    std::function<void(Vector2)> moved;
    std::function<void()> released;

  protected:
    void _draw() override;
    void _gui_input(InputEvent& event) override;

  private:
    void draw_canvas();

    Control* canvas_ = nullptr;
};

}  // namespace qrv::labs
