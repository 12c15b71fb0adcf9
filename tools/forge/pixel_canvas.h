#pragma once
// A small grid of material cells that the forge paints pixel art on. Shapes name a material; the
// shading pass lights every shape from the upper left (its upper and left edges one step lighter,
// its lower and right edges one step darker) and draws a one-pixel outline in the material's
// darkened shade around the silhouette. Details (eyes, buttons, seams) are exact colours laid over
// the shaded result. Everything is integer work on pixel centres, so the same calls give the same
// bytes every run.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/core/vector2.h"
#include "engine/render/image.h"
#include "tools/forge/palette.h"

namespace qrv::forge {

class PixelCanvas {
  public:
    static constexpr int8_t AUTO = -1;

    PixelCanvas(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    // Shapes. Each pixel whose centre lies in the shape takes the material; `group` separates
    // shapes of one material that must shade apart; `step` fixes the ramp step (AUTO: lit).
    void px(int x, int y, Mat m, int8_t step = AUTO, uint8_t group = 0);
    // Inclusive corners.
    void rect(int x0, int y0, int x1, int y1, Mat m, int8_t step = AUTO, uint8_t group = 0);
    void poly(std::initializer_list<Vector2> points, Mat m, int8_t step = AUTO, uint8_t group = 0);
    void poly(const std::vector<Vector2>& points, Mat m, int8_t step = AUTO, uint8_t group = 0);
    void ellipse(float cx, float cy, float rx, float ry, Mat m, int8_t step = AUTO, uint8_t group = 0);
    // Every pixel centre within r of the segment a-b.
    void capsule(Vector2 a, Vector2 b, float r, Mat m, int8_t step = AUTO, uint8_t group = 0);
    // A one-pixel line through pixel centres (x0, y0) to (x1, y1).
    void line(int x0, int y0, int x1, int y1, Mat m, int8_t step = AUTO, uint8_t group = 0);
    // Removes material (cuts holes, trims shapes).
    void erase(int x, int y);
    void erase_rect(int x0, int y0, int x1, int y1);
    // Sets the step of pixels already painted, keeping their material.
    void tone(int x, int y, int8_t step);
    void tone_rect(int x0, int y0, int x1, int y1, int8_t step);

    // An exact colour over the shaded picture; on an empty cell it stands alone (no outline).
    void detail(int x, int y, Rgb c);
    void detail_step(int x, int y, Mat m, int step) { detail(x, y, ramp_of(m).steps[size_t(step)]); }

    Mat material(int x, int y) const { return inside(x, y) ? cells_[index(x, y)].mat : Mat::NONE; }
    bool filled(int x, int y) const { return material(x, y) != Mat::NONE; }

    // The shaded, outlined picture (RGBA8; alpha 0 or 255). The `lifted` material is lit one step
    // lighter (a piece nearer the viewer than the ones of that material it overlaps).
    Image render(bool outline = true, Mat lifted = Mat::NONE) const;
    // Mirrors the grid left to right (for pictures stored facing the other way).
    void flip_x();

  private:
    struct Cell {
        Mat mat = Mat::NONE;
        int8_t step = AUTO;
        uint8_t group = 0;
        bool has_detail = false;
        Rgb detail{0, 0, 0};
    };
    size_t index(int x, int y) const { return size_t(y) * size_t(width_) + size_t(x); }
    bool same_shape(int x, int y, const Cell& c) const;

    int width_;
    int height_;
    std::vector<Cell> cells_;
};

}  // namespace qrv::forge
