#pragma once
// Records text into a canvas item from the font's glyph atlas, optionally cut to a rectangle: glyph
// quads that cross the rectangle's edge are trimmed (texture coordinates too), so a clipped label
// needs no clipping pass of its own and stays in the same batch as the rest of its screen.
#include <cstdint>
#include <string_view>

#include "engine/core/color.h"
#include "engine/core/rect2.h"
#include "engine/render/canvas_draw_list.h"
#include "engine/render/font.h"

namespace qrv {

class CanvasItem;

class TextPainter {
  public:
    // One line, `baseline` at its left end. An outline is drawn under the fill when outline_size > 0.
    static void draw_line(CanvasItem& item, const Font& font, Vector2 baseline, std::string_view text,
                          int32_t size, const Color& color, int32_t outline_size = 0,
                          const Color& outline_color = {0, 0, 0, 1}, const Rect2* clip = nullptr);
    // The same into a draw list (what draw_line records), for callers without an item.
    static void record_line(CanvasDrawList& list, const Font& font, Vector2 baseline, std::string_view text,
                            int32_t size, const Color& color, int32_t outline_size,
                            const Color& outline_color, const Rect2* clip);
};

}  // namespace qrv
